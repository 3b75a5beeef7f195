// Stock-media search: request address, cache key, answer mapping and the result records.
#include "media/MNTStockSearch.hpp"

#include <algorithm>
#include <mutex>

#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/NRVUtilities.hpp"
#include "system/ContentBackend.hpp"
#include "system/Device.hpp"
#include "system/Reachability.hpp"
#include "system/Tasks.hpp"

namespace {

// 24 hours of 3600 seconds. It applies to whatever runSearch stores, including an empty list from
// a successful answer with no hits.
constexpr double kResultsCacheSeconds = 86400;
constexpr const char* kLanguages[] = { "cs", "da", "de", "en", "es", "fr", "id", "it", "hu", "nl", "no", "pl", "pt",
                                       "ro", "sk", "fi", "sv", "tr", "vi", "th", "bg", "ru", "el", "ja", "ko", "zh" };

// Guards gTestEnvironment, which may be replaced while another thread asks for the environment.
std::mutex gEnvironmentMutex;
std::optional<MNTStockEnvironment> gTestEnvironment;

sys::TaskGroup& searchTasks() {
    static auto* tasks = new sys::TaskGroup();  // never destroyed: a search may still end at exit
    return *tasks;
}

// The match is exact: "de" is sent as it is, while "DE" or "de-AT" becomes "en". An unset
// languageCode function gives an empty code and so "en" too.
std::string requestLanguage(const MNTStockEnvironment& environment) {
    std::string code = environment.languageCode ? environment.languageCode() : std::string();
    for (const char* known : kLanguages)
        if (code == known)
            return code;
    return "en";
}

// A number outside 1 to 3 gives "all", so 0 means no restriction. The word goes into both the
// address and the cache key.
std::string imageTypeName(int32_t type) {
    switch (type) {
    case 1: return "photo";
    case 2: return "illustration";
    case 3: return "vector";
    default: return "all";
    }
}

// The numbers are separate from those for images: 1 is "photo" there and "film" here, and 3 falls
// to "all".
std::string videoTypeName(int32_t type) {
    switch (type) {
    case 1: return "film";
    case 2: return "animation";
    default: return "all";
    }
}

// The term goes into the address unescaped, so it must already have been through
// escapedSearchTerm. A raw "&" in it would end the term and begin another parameter.
std::string searchPart(const std::string& term) {
    return term == "editors_choice" ? std::string("&editors_choice=true") : "&q=" + term;
}

// The address to ask, the key its records are cached under, and which mapping recordsOf applies to
// the hits.
struct StockQuery {
    std::string url;
    std::string cacheKey;
    bool video { false };
};

StockQuery imageQuery(const MNTStockEnvironment& e, const std::string& term, int32_t type, int32_t results) {
    const std::string lang = requestLanguage(e);
    const std::string typeName = imageTypeName(type);
    StockQuery q;
    q.url = e.baseURL + "api/" + "?key=" + e.apiKey + "&response_group=high_resolution" + searchPart(term) + "&image_type=" + typeName +
            foundation::format("&per_page=%d", results) + "&min_width=1080&min_height=1080" + "&safesearch=true" + "&lang=" + lang;
    // For "cat", type 1, 50 results and "de" the key before encoding is
    // "type=image&q=cat&image_type=photo&per_page=50&lang=de". It holds what varies between
    // searches. The fixed limits are left out, so changing one of them in the address still yields
    // records cached under the old limit until they expire.
    q.cacheKey = sys::percentEncoded("type=image" + searchPart(term) + "&image_type=" + typeName +
                                     foundation::format("&per_page=%d", results) + "&lang=" + lang);
    return q;
}

StockQuery videoQuery(const MNTStockEnvironment& e, const std::string& term, int32_t type, int32_t results) {
    const std::string lang = requestLanguage(e);
    const std::string typeName = videoTypeName(type);
    StockQuery q;
    q.video = true;
    q.url = e.baseURL + "api/videos/" + "?key=" + e.apiKey + searchPart(term) + "&lang=" + lang + "&video_type=" + typeName +
            foundation::format("&min_width=%d&min_height=%d", 540, 540) + "&safesearch=true" + "&order=popular" +
            foundation::format("&per_page=%d", results);
    // "type=movie" keeps a video search apart from an image search for the same term; their
    // records have different fields.
    q.cacheKey = sys::percentEncoded("type=movie" + searchPart(term) + "&lang=" + lang + "&video_type=" + typeName +
                                     foundation::format("&per_page=%d", results));
    return q;
}

// A value that is no object, a missing key and a JSON null all give a null pointer, so an oddly
// shaped answer does not throw. The pointer leads into the object passed in and is valid while
// that object lives unchanged.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string urlOf(const nlohmann::json* rendition) {
    const nlohmann::json* url = rendition ? member(*rendition, "url") : nullptr;
    return url && url->is_string() ? url->get<std::string>() : std::string();
}

// Leaves the key out when there is no value, so a reader sees a missing field and not a null.
void copyIfPresent(nlohmann::json& record, const char* key, const nlohmann::json* value) {
    if (value)
        record[key] = *value;
}

// A hit with neither address still gives an empty record, so image records match the hits one for
// one.
nlohmann::json imageRecord(const nlohmann::json& hit) {
    nlohmann::json record = nlohmann::json::object();
    copyIfPresent(record, "imageURL", member(hit, "fullHDURL"));
    copyIfPresent(record, "thumbnailURL", member(hit, "previewURL"));
    return record;
}

// The large rendition, else medium, else small; the low address small, else medium, else
// large. A missing address counts as an empty one. Nothing of 2160 lines or more.
std::optional<nlohmann::json> videoRecord(const nlohmann::json& hit) {
    const nlohmann::json* videos = member(hit, "videos");
    const nlohmann::json* large = videos ? member(*videos, "large") : nullptr;
    const nlohmann::json* medium = videos ? member(*videos, "medium") : nullptr;
    const nlohmann::json* small = videos ? member(*videos, "small") : nullptr;
    auto field = [](const nlohmann::json* rendition, const char* key) { return rendition ? member(*rendition, key) : nullptr; };

    const nlohmann::json* chosen = large;
    // While the large rendition is chosen, the thumbnail comes from the small one. The fallback
    // below replaces it with the thumbnail of the rendition it picks.
    const nlohmann::json* thumbnail = field(small, "thumbnail");
    if (urlOf(large).empty()) {
        // With no medium address either, the small one is taken even if it is absent; field and
        // urlOf accept null, and videoURL is then empty.
        chosen = urlOf(medium).empty() ? small : medium;
        thumbnail = field(chosen, "thumbnail");
    }
    // If just the medium rendition has an address, both this and videoURL hold the medium one.
    std::string low = urlOf(small);
    if (low.empty())
        low = urlOf(medium).empty() ? urlOf(large) : urlOf(medium);
    // The test is on the chosen rendition: a large one of 2160 lines drops the whole hit, with no
    // fall back to medium, while 1080 passes. A hit without a height is kept.
    const nlohmann::json* height = field(chosen, "height");
    if (height && mntIntegerValue(*height) > 2159)
        return std::nullopt;

    nlohmann::json record = nlohmann::json::object();
    record["videoURL"] = urlOf(chosen);
    // These key names are also in the cached records, so after a rename the readers still meet the
    // old names for up to a day.
    record["videoURLLowResulotion"] = low;
    copyIfPresent(record, "thumbnailURL", thumbnail);
    copyIfPresent(record, "videoHeight", height);
    return record;
}

// Parsing is told not to throw. A body that is not JSON, or has no "hits" array, gives an empty
// list. Order is kept, but a video list can be shorter than the hits, as videoRecord may refuse
// some.
nlohmann::json recordsOf(const std::string& body, bool video) {
    nlohmann::json records = nlohmann::json::array();
    auto answer = nlohmann::json::parse(body, nullptr, false);
    const nlohmann::json* hits = answer.is_discarded() ? nullptr : member(answer, "hits");
    if (!hits || !hits->is_array())
        return records;
    for (const auto& hit : *hits) {
        if (!video)
            records.push_back(imageRecord(hit));
        else if (auto record = videoRecord(hit))
            records.push_back(std::move(*record));
    }
    return records;
}

foundation::Error transportError(const foundation::Error& error) {
    foundation::logMessage("Stock search failed: " + error.description());
    // Tested before reachability, so a time-out is reported as the service being down even if the
    // device has meanwhile gone offline.
    if (error.code == sys::kURLErrorTimedOut)
        return foundation::Error("com.company", sys::kURLErrorTimedOut, MNTConstants::getLocalizedString(kMNTStockSearchDownText));
    if (!sys::Reachability::shared().isReachable())
        return nrv_Error(NRVErrorNoInternetConnection);
    return nrv_Error(NRVErrorUnknown);
}

std::string lowercase(std::string s) {
    // The unsigned char matters: std::tolower is undefined for the negative values a plain char
    // may hold in UTF-8 text.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The answer of one search: the records, or the error the screens show.
foundation::Result<nlohmann::json> runSearch(const MNTStockEnvironment& e, const StockQuery& query, const sys::Cancellation& cancellation) {
    // The cache holds finished records, not the raw body, so a hit skips both the request and
    // recordsOf. An entry that does not parse to an array falls through to the network and is
    // overwritten on success.
    if (auto cached = e.cache->read(query.cacheKey)) {
        auto records = nlohmann::json::parse(*cached, nullptr, false);
        if (records.is_array())
            return records;
    }
    sys::HttpRequest request;
    request.url = query.url;
    request.timeoutSeconds = e.timeoutSeconds;
    request.headers = { { "Cache-Control", "no-cache" } };
    auto response = e.http->perform(request, &cancellation);
    if (!response.ok())
        return transportError(response.error());
    // Looked for before the status is tested, so this message is reported whatever status came
    // with it. The phrase must stay in lower case to match the lowered body.
    if (lowercase(response->body).find("identical requests must be cached") != std::string::npos)
        return MNTConstants::createErrorWithText(std::string(kMNTIdenticalRequestsText));
    // A refusal (a bad key, a server fault) is an error, never an empty result for a day.
    if (response->status < 200 || response->status > 299)
        return nrv_Error(NRVErrorUnknown);
    nlohmann::json records = recordsOf(response->body, query.video);
    // Reached by successful answers alone; after an error the same search asks the service again.
    e.cache->store(query.cacheKey, records.dump(), kResultsCacheSeconds);
    return records;
}

void search(StockQuery query, MNTJSONCompletion completion) {
    // Copied before the task starts, so replacing the environment later does not affect a search
    // already under way.
    auto environment = mntStockEnvironment();
    searchTasks().spawn([environment, query = std::move(query), completion](const sys::Cancellation& cancellation) {
        auto result = runSearch(environment, query, cancellation);
        // The completion runs later on the main queue, even for a cache hit, and gets either the
        // records or an error, the other being empty.
        foundation::dispatch::asyncMain([result = std::move(result), completion] {
            if (result.ok())
                completion(*result, std::nullopt);
            else
                completion(std::nullopt, result.error());
        });
    });
}

}  // namespace

MNTStockEnvironment MNTStockEnvironment::standard() {
    auto& settings = foundation::Settings::shared();
    MNTStockEnvironment e;
    e.baseURL = settings.stringValue("stock.baseURL", "https://stock-media.invalid/api-base/");
    e.apiKey = settings.stringValue("stock.apiKey", "0000000-00000000000000000000000000");
    e.http = sys::HttpClient::shared();
    e.cache = sys::DiskCache::shared();
    e.languageCode = [] {
        // Read at each request, so a changed device language takes effect with the next search.
        // With no preferred language the code is empty and requestLanguage picks "en".
        auto locale = sys::device::currentLocale();
        return locale.preferredLanguages.empty() ? std::string() : sys::device::languageCode(locale.preferredLanguages.front());
    };
    return e;
}

MNTStockEnvironment mntStockEnvironment() {
    std::lock_guard lock(gEnvironmentMutex);
    // Returns a copy, usable after the lock is released. standard() runs with the lock held, and
    // the mutex is not recursive, so nothing it calls may come back to this function or to the
    // setter.
    return gTestEnvironment ? *gTestEnvironment : MNTStockEnvironment::standard();
}

void mntSetStockEnvironmentForTesting(std::optional<MNTStockEnvironment> environment) {
    std::lock_guard lock(gEnvironmentMutex);
    gTestEnvironment = std::move(environment);
}

void MNTContentManager::searchImageWithSearchTerm(const std::string& term, int32_t imageType, int32_t pageNumber, int32_t resultNumber,
                                                  MNTJSONCompletion completion) {
    (void)pageNumber;  // the service's first page is always asked for
    search(imageQuery(mntStockEnvironment(), term, imageType, resultNumber), std::move(completion));
}

void MNTContentManager::searchVideoWithSearchTerm(const std::string& term, int32_t videoType, int32_t pageNumber, int32_t resultNumber,
                                                  MNTJSONCompletion completion) {
    (void)pageNumber;
    search(videoQuery(mntStockEnvironment(), term, videoType, resultNumber), std::move(completion));
}

// Works byte by byte, so each byte of a multi-byte UTF-8 character is encoded on its own. "a & b"
// becomes "a+%26+b". Apply it once: a second pass would encode the percent signs again.
std::string MNTContentManager::escapedSearchTerm(const std::string& term) {
    std::string out;
    for (unsigned char c : term) {
        if (c == ' ')
            out += '+';
        else
            out += sys::percentEncoded(std::string(1, static_cast<char>(c)), "-._~");
    }
    return out;
}
