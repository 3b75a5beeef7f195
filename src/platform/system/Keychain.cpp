/*
 * Picks which store holds ordinary items and which holds secrets, and implements the in-memory and
 * the on-disk store. Both pickers look at an override first, then at the detected desktop service,
 * and only then part ways in their fallback. The override slots are shared by the whole process
 * under one mutex, while each store object guards its own state with its own mutex. On disk, an
 * operation takes that lock, checks the folder and only then touches the item's file; changes go
 * through one write routine that swaps in a complete new file.
 */
#include "system/Keychain.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "foundation/Files.hpp"

namespace sys::keychain {

// ---- Default stores ------------------------------------------------------------------------

namespace {

std::mutex& storesMutex() {
    static std::mutex m;
    return m;
}
// An empty pointer means no override. Read or assign the slot only with storesMutex() held, since
// a reference to it leaves the function.
StorePtr& overrideStore() {
    static StorePtr s;
    return s;
}
StorePtr& overrideSecretStore() {
    static StorePtr s;
    return s;
}

struct DetectedStores {
    StorePtr secretService;
    StorePtr sessionSecrets;
};

// Detection runs once, on the first call, and its result stays for the life of the process: a
// service that appears later is not picked up. The session store is created here so that every
// caller gets the same object; a new one per call would lose the secrets already put in it. The
// struct is never freed, so it outlives static destruction.
DetectedStores& detected() {
    static DetectedStores* stores = [] {
        auto* s = new DetectedStores();
        s->secretService = makeSecretServiceStore();
        s->sessionSecrets = std::make_shared<MemoryStore>();
        return s;
    }();
    return *stores;
}

}  // namespace

// The choice is made anew on each call, so a caller that keeps the returned pointer does not see a
// later override. The file store is also built per call.
StorePtr defaultStore() {
    std::lock_guard lock(storesMutex());
    if (overrideStore())
        return overrideStore();
    if (auto service = detected().secretService)
        return service;
    // The folder follows the data folder, which tests move per test.
    return std::make_shared<FileStore>(foundation::files::join(foundation::paths::supportFolder(), "Keychain"));
}

StorePtr secretStore() {
    std::lock_guard lock(storesMutex());
    if (overrideSecretStore())
        return overrideSecretStore();
    if (auto service = detected().secretService)
        return service;
    return detected().sessionSecrets;
}

void setDefaultStores(StorePtr store) {
    std::lock_guard lock(storesMutex());
    // The copy has to come before the move on the next line, which leaves `store` empty.
    overrideSecretStore() = store;
    overrideStore() = std::move(store);
}

void setDefaultStores(StorePtr store, StorePtr secrets) {
    std::lock_guard lock(storesMutex());
    overrideStore() = std::move(store);
    overrideSecretStore() = std::move(secrets);
}

// ---- Memory store --------------------------------------------------------------------------

Status MemoryStore::injected(Operation operation) {
    // Takes no lock itself, so the caller must hold m_mutex. The count goes up before the failure
    // lookup, so calls made to fail are counted too.
    ++m_calls[operation];
    auto it = m_failures.find(operation);
    return it == m_failures.end() ? kSuccess : it->second;
}

Status MemoryStore::add(const Query& query, const std::string& data, Accessibility accessibility) {
    std::lock_guard lock(m_mutex);
    if (Status s = injected(Operation::Add); s != kSuccess)
        return s;
    // One empty field is accepted; only a query with both empty is refused.
    if (query.service.empty() && query.account.empty())
        return kParam;
    Key key { query.service, query.account };
    if (m_items.count(key))
        return kDuplicateItem;
    m_items[key] = Item { data, accessibility };
    return kSuccess;
}

Status MemoryStore::update(const Query& query, const std::string& data) {
    std::lock_guard lock(m_mutex);
    if (Status s = injected(Operation::Update); s != kSuccess)
        return s;
    auto it = m_items.find({ query.service, query.account });
    if (it == m_items.end())
        return kItemNotFound;
    // Only the data changes; the accessibility given to add stays.
    it->second.data = data;
    return kSuccess;
}

Status MemoryStore::read(const Query& query, std::string& data) {
    std::lock_guard lock(m_mutex);
    if (Status s = injected(Operation::Read); s != kSuccess)
        return s;
    auto it = m_items.find({ query.service, query.account });
    if (it == m_items.end())
        return kItemNotFound;
    data = it->second.data;
    return kSuccess;
}

Status MemoryStore::remove(const Query& query) {
    std::lock_guard lock(m_mutex);
    if (Status s = injected(Operation::Remove); s != kSuccess)
        return s;
    return m_items.erase({ query.service, query.account }) ? kSuccess : kItemNotFound;
}

void MemoryStore::setFailure(Operation operation, Status status) {
    std::lock_guard lock(m_mutex);
    if (status == kSuccess)
        m_failures.erase(operation);
    else
        m_failures[operation] = status;
}

void MemoryStore::put(const Query& query, const std::string& data) {
    std::lock_guard lock(m_mutex);
    // An item that doesn't exist yet is created with the default AfterFirstUnlock; an existing one
    // keeps its accessibility. Neither call counts nor injected failures apply here.
    m_items[{ query.service, query.account }].data = data;
}

std::optional<std::string> MemoryStore::peek(const Query& query) const {
    std::lock_guard lock(m_mutex);
    auto it = m_items.find({ query.service, query.account });
    if (it == m_items.end())
        return std::nullopt;
    return it->second.data;
}

int MemoryStore::callCount(Operation operation) const {
    std::lock_guard lock(m_mutex);
    auto it = m_calls.find(operation);
    return it == m_calls.end() ? 0 : it->second;
}

std::optional<Accessibility> MemoryStore::accessibility(const Query& query) const {
    std::lock_guard lock(m_mutex);
    auto it = m_items.find({ query.service, query.account });
    if (it == m_items.end())
        return std::nullopt;
    return it->second.accessibility;
}

// ---- File store ----------------------------------------------------------------------------

namespace {

// Gives 64 lowercase hex characters, high half of each byte first: 0xAF becomes "af". The result
// has no slash, whatever the service and account contain, so it can serve as a file name.
std::string hexDigest(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string base64Encode(const std::string& data) {
    // Each started group of 3 bytes takes 4 characters: 5 bytes give 4 * ((5 + 2) / 3) = 8.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(n < 0 ? 0 : n);
    return out;
}

bool base64Decode(const std::string& text, std::string& out) {
    if (text.size() % 4 != 0)
        return false;
    out.assign(3 * text.size() / 4, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here. For 5 bytes
    // stored as 8 characters it returns 6, and the single '=' brings that back to 5.
    size_t pad = 0;
    if (!text.empty() && text.back() == '=')
        pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    out.resize(static_cast<size_t>(n) - pad);
    return true;
}

// This number is stored in the item files, so the enum's values must stay as they are. A new value
// also needs the 1 to 3 range in update widened.
int accessibilityCode(Accessibility a) { return static_cast<int>(a); }

}  // namespace

FileStore::FileStore(std::string folder) : m_folder(std::move(folder)) {}

std::string FileStore::itemPath(const Query& query) const {
    // The newline keeps pairs such as "ab" + "c" and "a" + "bc" from sharing a digest.
    return foundation::files::join(m_folder, hexDigest(query.service + '\n' + query.account) + ".item");
}

Status FileStore::prepareFolder() const {
    if (m_folder.empty())
        return kParam;
    if (auto parent = foundation::files::parentPath(m_folder); !parent.empty())
        if (!foundation::files::createDirectory(parent).ok())
            return kIO;
    // Only the last folder gets the private mode from mkdir; one that already exists goes on to
    // the checks below.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST)
        return kIO;
    struct stat st {};
    // lstat doesn't follow a link, so a link fails the directory test. This must come before
    // chmod, which would follow it.
    if (::lstat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return kIO;
    if ((st.st_mode & 0777) != 0700 && ::chmod(m_folder.c_str(), 0700) != 0)
        return kIO;
    return kSuccess;
}

Status FileStore::read(const Query& query, std::string& data) {
    std::lock_guard lock(m_mutex);
    if (Status s = prepareFolder(); s != kSuccess)
        return s;
    int fd = ::open(itemPath(query).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? kItemNotFound : kIO;
    struct stat st {};
    // The checks use the open descriptor, so they hold for the very file that is read next. The
    // size limit of 1 MiB bounds the allocation below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_size > (1 << 20)) {
        ::close(fd);
        return kIO;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(text.size()))
        return kIO;
    // With exceptions off, broken JSON yields a discarded value, which fails is_object(); that
    // test must stay first because value() throws on anything but an object. The stored service
    // and account must match the query too.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("data") || !json["data"].is_string() || json.value("service", "") != query.service ||
        json.value("account", "") != query.account)
        return kDecode;
    if (!base64Decode(json["data"].get<std::string>(), data))
        return kDecode;
    return kSuccess;
}

// Expects m_mutex held and the folder prepared by the caller. Replaces an existing item without
// asking, so add does its duplicate check beforehand. Data is base64 because it may be any bytes,
// while JSON text must be valid UTF-8.
Status FileStore::write(const Query& query, const std::string& data, Accessibility accessibility) {
    nlohmann::json json = {
        { "service", query.service },
        { "account", query.account },
        { "accessibility", accessibilityCode(accessibility) },
        { "data", base64Encode(data) },
    };
    std::string text = json.dump();
    std::string path = itemPath(query);
    // The temporary file sits in the same folder so that rename stays on one file system and
    // replaces the item in one step. A failure before that leaves the old item untouched.
    std::string temp = foundation::files::uniqueTemporaryPath(m_folder, ".item-", ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return kIO;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // close comes first in the expression so that a failed write can't skip it.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return kIO;
    }
    // Syncing the folder makes the rename itself last through a crash. It is best effort: the item
    // is already in place, so a failure here isn't reported.
    if (int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return kSuccess;
}

Status FileStore::add(const Query& query, const std::string& data, Accessibility accessibility) {
    std::lock_guard lock(m_mutex);
    if (Status s = prepareFolder(); s != kSuccess)
        return s;
    struct stat st {};
    // Anything at the path counts as a duplicate, even a file that read would reject.
    if (::lstat(itemPath(query).c_str(), &st) == 0)
        return kDuplicateItem;
    return write(query, data, accessibility);
}

Status FileStore::update(const Query& query, const std::string& data) {
    std::lock_guard lock(m_mutex);
    if (Status s = prepareFolder(); s != kSuccess)
        return s;
    std::string path = itemPath(query);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return kItemNotFound;
    // The caller passes no accessibility, so it is recovered from the old file. If that can't be
    // read or parsed, or holds a code such as 7, this default is used and the update still goes
    // ahead, replacing the damaged item.
    Accessibility accessibility = Accessibility::AfterFirstUnlock;
    if (auto text = foundation::files::readFile(path, 1 << 20); text.ok()) {
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object() && json.contains("accessibility") && json["accessibility"].is_number_integer()) {
            int code = json["accessibility"].get<int>();
            if (code >= 1 && code <= 3)
                accessibility = static_cast<Accessibility>(code);
        }
    }
    return write(query, data, accessibility);
}

Status FileStore::remove(const Query& query) {
    std::lock_guard lock(m_mutex);
    if (Status s = prepareFolder(); s != kSuccess)
        return s;
    if (::unlink(itemPath(query).c_str()) != 0)
        return errno == ENOENT ? kItemNotFound : kIO;
    return kSuccess;
}

}  // namespace sys::keychain
