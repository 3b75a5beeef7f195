// Stock-media search over a local service: addresses, cache keys, records, errors, escaping.
#include "ContentBackendFixture.hpp"

#include "media/MNTStockSearch.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/NRVUtilities.hpp"

namespace {

// Checks stock searches against a local server: the address each one asks for, the key its answer
// is cached under, the records made from the hits and the errors that come back. SetUp replaces
// the global stock environment with one that points at the fake server, and TearDown takes it away
// again. The search() helper turns the callback into a plain return value. Since a cached answer
// sends nothing, the request count tells cache and server apart.
constexpr const char* kKey = "1234567-0123456789abcdef012345678";

// The height is JSON rather than a number so that a test can also pass it as text.
nlohmann::json rendition(const std::string& url, nlohmann::json height, const std::string& thumbnail) {
    return { { "url", url }, { "height", height }, { "thumbnail", thumbnail } };
}
nlohmann::json videoHit(nlohmann::json large, nlohmann::json medium, nlohmann::json small) {
    return { { "videos", { { "large", large }, { "medium", medium }, { "small", small } } } };
}

class StockSearchTest : public ContentBackendTest {
protected:
    void SetUp() override {
        ContentBackendTest::SetUp();
        MNTStockEnvironment e;
        e.baseURL = fake.baseURL() + "/";
        e.apiKey = kKey;
        e.http = http;
        e.cache = cache;
        // Short enough that the reply held back for 3.0 seconds in the failure test runs into the
        // limit.
        e.timeoutSeconds = 0.5;
        // Reads the fixture's field at the time of the call, so a test can change the language
        // between searches. It holds this fixture's address, which is why TearDown must clear the
        // environment.
        e.languageCode = [this] { return language; };
        mntSetStockEnvironmentForTesting(e);
    }
    void TearDown() override {
        mntSetStockEnvironmentForTesting(std::nullopt);
        ContentBackendTest::TearDown();
    }
    // One of the two is filled: records on success, even when they are an empty list, and error on
    // failure.
    struct Found {
        std::optional<nlohmann::json> records;
        std::optional<foundation::Error> error;
    };
    Found search(bool video, const std::string& term, int32_t type, int32_t count, int32_t page = 0) {
        // Shared with the callback, so that one arriving after the wait has given up still writes
        // to live memory.
        auto found = std::make_shared<Found>();
        auto done = std::make_shared<bool>(false);
        auto completion = [found, done](auto records, auto error) {
            EXPECT_TRUE(foundation::dispatch::isMainThread());
            found->records = std::move(records);
            found->error = std::move(error);
            *done = true;
        };
        if (video)
            MNTContentManager::searchVideoWithSearchTerm(term, type, page, count, completion);
        else
            MNTContentManager::searchImageWithSearchTerm(term, type, page, count, completion);
        EXPECT_TRUE(testsupport::waitFor(*done, 10));
        return *found;
    }
    // Needs at least one recorded request, as back() on an empty list is undefined.
    std::string lastTarget() { return fake.server().requests().back().target; }
    // The path part is common to image and video searches, so both are counted.
    size_t stockRequests() { return fake.count("/api/"); }

    std::string language { "de" };
};

TEST_F(StockSearchTest, EditorsChoiceVideoAddressAndCacheKey) {
    // This term is not searched for as text: it turns into a flag of its own and the address
    // carries no q value.
    auto found = search(true, "editors_choice", 0, 50);
    ASSERT_FALSE(found.error);
    EXPECT_EQ(lastTarget(), std::string("/api/videos/?key=") + kKey +
                                "&editors_choice=true&lang=de&video_type=all&min_width=540&min_height=540&safesearch=true&order=popular&per_page=50");
    // Unescaped, the key reads type=movie&editors_choice=true&lang=de&video_type=all&per_page=50.
    // It holds no page number, which is why page 2 below gets the same records.
    EXPECT_TRUE(cache->contains("type%3Dmovie%26editors%5Fchoice%3Dtrue%26lang%3Dde%26video%5Ftype%3Dall%26per%5Fpage%3D50"));
    // The same search again, another page included, is answered from the cache.
    EXPECT_EQ(search(true, "editors_choice", 0, 50, 2).records, found.records);
    EXPECT_EQ(stockRequests(), 1u);
}

TEST_F(StockSearchTest, ImageAddressesByTypeAndLanguage) {
    struct Case {
        std::string language;
        int32_t type;
        std::string term;
        std::string query;
    };
    // Types 1, 2 and 3 ask for photo, illustration and vector, while 0 and 4 both ask for all. The
    // languages de, zh and fr pass through; ca and an empty code fall back to en. The term "a+b"
    // goes out unchanged, so the caller has to escape it beforehand.
    for (const auto& c : std::vector<Case> {
             { "de", 2, "cat", "&response_group=high_resolution&q=cat&image_type=illustration&per_page=200&min_width=1080&min_height=1080&safesearch=true&lang=de" },
             { "ca", 4, "cat", "&response_group=high_resolution&q=cat&image_type=all&per_page=200&min_width=1080&min_height=1080&safesearch=true&lang=en" },
             { "zh", 0, "editors_choice", "&response_group=high_resolution&editors_choice=true&image_type=all&per_page=200&min_width=1080&min_height=1080&safesearch=true&lang=zh" },
             { "", 1, "dog", "&response_group=high_resolution&q=dog&image_type=photo&per_page=200&min_width=1080&min_height=1080&safesearch=true&lang=en" },
             { "fr", 3, "a+b", "&response_group=high_resolution&q=a+b&image_type=vector&per_page=200&min_width=1080&min_height=1080&safesearch=true&lang=fr" },
         }) {
        language = c.language;
        ASSERT_FALSE(search(false, c.term, c.type, 200).error) << c.query;
        EXPECT_EQ(lastTarget(), std::string("/api/?key=") + kKey + c.query);
    }
    EXPECT_TRUE(cache->contains(sys::percentEncoded("type=image&q=cat&image_type=illustration&per_page=200&lang=de")));
}

TEST_F(StockSearchTest, RecordsOfHits) {
    fake.setStockReply({ 200, nlohmann::json { { "hits", { { { "fullHDURL", "https://full/1" }, { "previewURL", "https://prev/1" } } } } }.dump() });
    auto images = search(false, "cat", 1, 10);
    ASSERT_TRUE(images.records);
    EXPECT_EQ(*images.records, (nlohmann::json::array({ { { "imageURL", "https://full/1" }, { "thumbnailURL", "https://prev/1" } } })));

    // The large rendition wins while its height is under 2160: 2159 is kept, but the second hit,
    // at 2160, yields no record at all. If large has no address, medium is taken, then small. The
    // low-resolution address is the small one, or the medium one if small is empty, as in the
    // fifth hit. The thumbnail is small's, except when medium is the main video. A hit without
    // renditions still gives a record with two empty addresses.
    nlohmann::json hits = nlohmann::json::array({
        videoHit(rendition("L", 2159, "lt"), rendition("M", 1080, "mt"), rendition("S", 360, "st")),
        videoHit(rendition("L", 2160, "lt"), rendition("M", 1080, "mt"), rendition("S", 360, "st")),
        videoHit(rendition("", 0, "lt"), rendition("m", 720, "mt"), rendition("s", 360, "st")),
        videoHit(rendition("", 0, "lt"), rendition("", 0, "mt"), rendition("s", "480", "st")),
        videoHit(rendition("L", 1080, "lt"), rendition("M", 720, "mt"), rendition("", 0, "st")),
        nlohmann::json { { "id", 9 } },
    });
    fake.setStockReply({ 200, nlohmann::json { { "hits", hits } }.dump() });
    auto videos = search(true, "cat", 1, 10);
    ASSERT_TRUE(videos.records);
    EXPECT_EQ(*videos.records, (nlohmann::json::array({
                                   { { "videoURL", "L" }, { "videoURLLowResulotion", "S" }, { "thumbnailURL", "st" }, { "videoHeight", 2159 } },
                                   { { "videoURL", "m" }, { "videoURLLowResulotion", "s" }, { "thumbnailURL", "mt" }, { "videoHeight", 720 } },
                                   { { "videoURL", "s" }, { "videoURLLowResulotion", "s" }, { "thumbnailURL", "st" }, { "videoHeight", "480" } },
                                   { { "videoURL", "L" }, { "videoURLLowResulotion", "M" }, { "thumbnailURL", "st" }, { "videoHeight", 1080 } },
                                   { { "videoURL", "" }, { "videoURLLowResulotion", "" } },
                               })));
    EXPECT_TRUE(search(true, "cat", 1, 10).records);  // from the cache
    // One request for images and one for videos: the same term under another media type does not
    // share a cache entry.
    EXPECT_EQ(stockRequests(), 2u);

    fake.setStockReply({ 200, "not json" });
    // A new term is needed, as "cat" would be answered from the cache and never meet the broken
    // reply.
    auto broken = search(true, "other", 1, 10);
    EXPECT_EQ(broken.records, nlohmann::json::array());  // kept for a day like any answer
    EXPECT_FALSE(broken.error);
}

TEST_F(StockSearchTest, FailuresAreErrorsAndAreNotCached) {
    struct Case {
        const char* name;
        testsupport::ScriptedReply reply;
        foundation::Error expected;
    };
    // The rate limit is known by its text and gets its own error, while other bad statuses become
    // the unknown error. The status decides before the body: the 500 reply carries a usable hit
    // and still fails. The slow reply has status 200 but comes too late.
    for (const auto& c : std::vector<Case> {
             { "RateLimit", { 429, "[ERROR 429] Too many requests. Identical requests must be cached for 24 hours.", "text/plain" },
               MNTConstants::createErrorWithText(std::string("Identical requests must be cached")) },
             { "ServerFault", { 500, R"({"hits":[{"fullHDURL":"x"}]})" }, nrv_Error(NRVErrorUnknown) },
             { "BadKey", { 400, "[ERROR 400] Invalid or missing API key", "text/plain" }, nrv_Error(NRVErrorUnknown) },
             { "Slow", { 200, R"({"hits":[]})", "application/json", {}, 3.0 },
               foundation::Error("com.company", -1001, MNTConstants::getLocalizedString(kMNTStockSearchDownText)) },
         }) {
        SCOPED_TRACE(c.name);
        fake.server().clearRequests();
        fake.setStockReply(c.reply);
        // The second, identical search must reach the server again, which makes two requests per
        // case; a stored failure would leave it at one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto found = search(true, "cat", 0, 5);
            EXPECT_FALSE(found.records);
            ASSERT_TRUE(found.error);
            EXPECT_EQ(found.error->domain, c.expected.domain);
            EXPECT_EQ(found.error->code, c.expected.code);
            EXPECT_EQ(found.error->message, c.expected.message) << found.error->description();
        }
        EXPECT_EQ(stockRequests(), 2u);
    }
    // Checked first because the loop below would pass without looking at anything if no line had
    // been logged. The addresses contain the key, the log must not.
    ASSERT_FALSE(lines().empty());
    for (const auto& line : lines())
        EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

TEST_F(StockSearchTest, EscapedTermStaysOneQueryValue) {
    EXPECT_EQ(MNTContentManager::escapedSearchTerm("cat&per_page=3&key=X"), "cat%26per_page%3D3%26key%3DX");
    // A space becomes "+", so a real plus has to become %2B. The accented letter is escaped byte
    // by byte from its UTF-8 form, C3 A9, and "~" stays as it is.
    EXPECT_EQ(MNTContentManager::escapedSearchTerm("red car+é ;~"), "red+car%2B%C3%A9+%3B~");
    // The search does not escape again; if it did, %26 would go out as %2526.
    search(true, MNTContentManager::escapedSearchTerm("cat&per_page=3&key=X"), 0, 50);
    std::string target = lastTarget();
    auto query = target.substr(target.find('?') + 1);
    std::vector<std::string> names;
    // Splits the query at "&". A failed find gives npos, which min turns into the length, so the
    // last pair is cut too and the next start lies beyond the end. For "key=K&q=c", nine
    // characters, the pairs start at 0 and 6, and 10 ends the loop.
    for (size_t at = 0; at <= query.size();) {
        size_t end = std::min(query.find('&', at), query.size());
        std::string pair = query.substr(at, end - at);
        names.push_back(pair.substr(0, pair.find('=')));
        if (pair.rfind("q=", 0) == 0)
            EXPECT_EQ(pair, "q=cat%26per_page%3D3%26key%3DX");
        at = end + 1;
    }
    // An unescaped "&" in the term would have added a second key and a second per_page.
    EXPECT_EQ(std::count(names.begin(), names.end(), "key"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "per_page"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "q"), 1);
}

}  // namespace
