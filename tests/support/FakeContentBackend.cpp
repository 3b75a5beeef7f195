/*
 * Turns each recorded request into a scripted reply by matching its path: sign-in, database reads,
 * remote configuration, stock media, and 404 for the rest. The local server calls the answer
 * function on its own threads while tests change the fixtures through the setters, so both sides
 * take the same mutex. Database paths are stored in the encoded form in which they arrive, which
 * lets a read look them up without decoding anything.
 */
#include "support/FakeContentBackend.hpp"

namespace testsupport {
namespace {

// "SoundEffects/SirensSoundFX" as the client puts it in a URL (each segment encoded alone).
std::string encodeSegments(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, so both hex lookups stay within 0 to 15. A
    // space (0x20) becomes %20, while the slash is kept as the separator between segments.
    for (unsigned char c : path) {
        bool plain = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Gives the value of the first matching pair as it stands, still percent-encoded. A missing name
// and an empty value both give an empty string. Matching on the name plus "=" keeps "auth" from
// matching "author=x".
std::string queryValue(const std::string& query, const std::string& name) {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        std::string pair = query.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

}  // namespace

FakeContentBackend::FakeContentBackend() {
    m_server.setHandler([this](const RecordedRequest& request) { return answer(request); });
}

// An empty optional removes the fixture, after which the path reads as null.
void FakeContentBackend::setPath(const std::string& path, std::optional<nlohmann::json> value) {
    std::lock_guard lock(m_mutex);
    if (value)
        m_paths[encodeSegments(path)] = *value;
    else
        m_paths.erase(encodeSegments(path));
}

void FakeContentBackend::setRemoteConfig(nlohmann::json value) {
    std::lock_guard lock(m_mutex);
    m_remoteConfig = std::move(value);
}

void FakeContentBackend::setStockReply(ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    m_stockReply = std::move(reply);
}

void FakeContentBackend::setDatabaseStatus(int status) {
    std::lock_guard lock(m_mutex);
    m_databaseStatus = status;
}

void FakeContentBackend::setRefuseSignIn(bool refuse) {
    std::lock_guard lock(m_mutex);
    m_refuseSignIn = refuse;
}

void FakeContentBackend::setDatabaseDelay(double seconds) {
    std::lock_guard lock(m_mutex);
    m_databaseDelay = seconds;
}

// The target includes the query, and the match is by prefix, so "/db/Products" also counts
// "/db/ProductsOld.json".
size_t FakeContentBackend::count(const std::string& targetPrefix) const {
    size_t n = 0;
    for (const auto& r : m_server.requests())
        if (r.target.rfind(targetPrefix, 0) == 0)
            ++n;
    return n;
}

ScriptedReply FakeContentBackend::answer(const RecordedRequest& request) {
    // The lock is held for the whole answer, so a reply never mixes old and new settings. A delay
    // is only noted in the reply and waited out by the server later, which keeps the setters from
    // blocking on it.
    std::lock_guard lock(m_mutex);
    const std::string& target = request.target;
    auto question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);

    if (path == "/auth/signin" && request.method == "POST") {
        // With exceptions turned off, a malformed body gives a value that is not an object and
        // ends in the 401 below.
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        bool matches = body.is_object() && body.value("email", "") == kEmail && body.value("password", "") == kPassword;
        if (m_refuseSignIn || !matches)
            return { 401, R"({"error":"INVALID_LOGIN_CREDENTIALS"})" };
        return { 200, nlohmann::json { { "idToken", kToken }, { "localId", "reader-1" } }.dump() };
    }
    // The 9 is "/db/" plus ".json", so at least one character must lie between them.
    // "/db/Products.json" has 17 characters, and the 8 left after the prefix are "Products".
    if (path.rfind("/db/", 0) == 0 && path.size() > 9 && path.substr(path.size() - 5) == ".json") {
        ScriptedReply reply { m_databaseStatus, "null" };
        reply.delaySeconds = m_databaseDelay;
        // The token is checked before the scripted status, so a read without it gets 401 even when
        // another status is set. The text must match the token that sign-in hands out.
        if (queryValue(query, "auth") != "tok.en-123") {
            reply.status = 401;
            reply.body = R"({"error":"Permission denied"})";
            return reply;
        }
        if (m_databaseStatus != 200) {
            reply.body = R"({"error":"refused"})";
            return reply;
        }
        auto it = m_paths.find(path.substr(4, path.size() - 9));
        if (it == m_paths.end())
            return reply;
        nlohmann::json value = it->second;
        // The quotes are compared as %22 because queryValue does not decode. The filter applies
        // only to an object of rows; rows that are not objects or lack the flag are dropped.
        if (queryValue(query, "orderBy") == "%22isActive%22" && queryValue(query, "equalTo") == "true" && value.is_object()) {
            nlohmann::json active = nlohmann::json::object();
            for (auto& [k, row] : value.items())
                if (row.is_object() && row.value("isActive", false) == true)
                    active[k] = row;
            value = active;
        }
        reply.body = value.dump();
        return reply;
    }
    if (path == "/remoteconfig.json")
        return { 200, m_remoteConfig.dump() };
    if (path == "/api/" || path == "/api/videos/")
        return m_stockReply;
    return { 404, R"({"error":"not found"})" };
}

}  // namespace testsupport
