/*
 * Archives object graphs to binary property lists and reads them back, checking values, layout,
 * object identity and the refusal of bad input. Sample has fields for the various kinds of key,
 * while Raw writes whatever keys a test gives it under a class name of the test's choice, so its
 * output can be decoded as a Sample. The class name stored in the archive picks the decoder, so a
 * name has to be registered before its archive is read. archive() does the encoding, Parsed opens
 * the result with libplist, and corruptArchives() derives broken variants from intact archives or
 * builds them from raw bytes.
 */
#include <cmath>
#include <dirent.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"

using namespace foundation;

namespace {

// A model-like class that uses every kind of key.
class Sample : public Archivable {
public:
    bool flag { false };
    int32_t count { 0 };
    int64_t big { 0 };
    float ratio { 0 };
    double precise { 0 };
    std::optional<std::string> name;
    // Starts out invalid rather than zero, because zero is a real time; an absent key decodes to
    // the same invalid state.
    Time start = Time::invalid();
    TimeRange range = TimeRange::invalid();
    Point position;
    Size size;
    Rect frame;
    std::optional<Color> color;
    std::optional<Data> bytes;
    float volume { 0 };
    std::shared_ptr<Sample> child;
    std::vector<std::shared_ptr<Sample>> children;
    std::map<std::string, std::shared_ptr<Sample>> byKey;
    ArchiveValue units;

    std::string className() const override { return "TestSample"; }
    // Ends up in the archive's $classes list, where the archiver adds NSObject after these two.
    std::vector<std::string> classHierarchy() const override { return { "TestSample", "TestBase" }; }
    void encodeWithCoder(KeyedArchiver& c) const override {
        c.encodeBool("flag", flag);
        c.encodeInt32("count", count);
        c.encodeInt64("big", big);
        c.encodeFloat("ratio", ratio);
        c.encodeDouble("precise", precise);
        c.encodeString("name", name);
        c.encodeTime("start", start);
        c.encodeTimeRange("range", range);
        c.encodePoint("position", position);
        c.encodeSize("size", size);
        c.encodeRect("frame", frame);
        c.encodeColor("color", color);
        c.encodeData("bytes", bytes);
        // Written through a different call than ratio, yet read back with the same decodeFloat,
        // which has to accept both forms.
        c.encodeFloatNumber("volume", volume);
        c.encodeObject("child", child);
        c.encodeObjects("children", children);
        c.encodeObjectDictionary("byKey", byKey);
        c.encodeValue("units", units);
    }
    // Registered as the decoder for "TestSample". Key names and kinds have to match
    // encodeWithCoder, as a key that is not found reads as a default without an error. Nothing is
    // checked for failure here: a value of the wrong kind makes the whole unarchive call fail,
    // which corruptArchives() relies on.
    static ArchivablePtr decode(KeyedUnarchiver& c) {
        auto s = std::make_shared<Sample>();
        s->flag = c.decodeBool("flag");
        s->count = c.decodeInt32("count");
        s->big = c.decodeInt64("big");
        s->ratio = c.decodeFloat("ratio");
        s->precise = c.decodeDouble("precise");
        s->name = c.decodeString("name");
        s->start = c.decodeTime("start");
        s->range = c.decodeTimeRange("range");
        s->position = c.decodePoint("position");
        s->size = c.decodeSize("size");
        s->frame = c.decodeRect("frame");
        s->color = c.decodeColor("color");
        s->bytes = c.decodeData("bytes");
        s->volume = c.decodeFloat("volume");
        s->child = c.decodeObjectOfClass<Sample>("child");
        // An absent list becomes an empty one, so the field does not tell the two apart.
        s->children = c.decodeObjects<Sample>("children").value_or(std::vector<std::shared_ptr<Sample>> {});
        s->byKey = c.decodeObjectDictionary<Sample>("byKey").value_or(std::map<std::string, std::shared_ptr<Sample>> {});
        s->units = c.decodeValue("units");
        return s;
    }
};

// A class whose keys are given by the test, to write archives of any shape.
class Raw : public Archivable {
public:
    // Stored as the class name in the archive. Setting it to "TestSample" sends the hand-written
    // keys through Sample::decode.
    std::string name { "TestRaw" };
    std::function<void(KeyedArchiver&)> write;
    std::string className() const override { return name; }
    void encodeWithCoder(KeyedArchiver& c) const override {
        // Calling an empty std::function throws; with the guard, a Raw without a writer gives an
        // object that has a class but no keys.
        if (write)
            write(c);
    }
};

class KeyedArchiveTest : public testing::Test {
protected:
    // Runs before each test of the fixture, so registering the same name again has to be harmless.
    void SetUp() override { registerArchivableClass("TestSample", &Sample::decode); }
};

std::shared_ptr<Sample> richSample() {
    auto s = std::make_shared<Sample>();
    s->flag = true;
    s->count = -42;
    // Needs all 64 bits: doubles of this size are 1024 apart, so a detour through double would
    // lose the 7.
    s->big = INT64_MIN + 7;
    s->ratio = 0.1f;
    s->precise = 0.1;
    s->name = "Überblendung \"1\"";
    s->start = Time::make(300, 600);
    // A negative value, a nonzero epoch and an infinite duration, so that each part of a time has
    // to survive and not just the seconds it stands for.
    s->range = TimeRange::make(Time::makeWithEpoch(-1, 30, 2), Time::positiveInfinity());
    s->position = { -0.5, 1e-300 };
    s->size = { 853.33, 480 };
    s->frame = Rect::make(1, 2, 2560.0 / 3, -4);
    s->color = Color { 0.2, 0.4, 0.6, 0.5 };
    s->bytes = Data { 0, 1, 2, 255 };
    s->volume = 0.7f;
    s->child = std::make_shared<Sample>();
    s->child->name = "child";
    s->children = { std::make_shared<Sample>(), std::make_shared<Sample>() };
    s->children[1]->count = 2;
    s->byKey = { { "-1", std::make_shared<Sample>() }, { "0", std::make_shared<Sample>() } };
    s->units = ArchiveValue::list({ ArchiveValue::integer(16), ArchiveValue::real(9.5), ArchiveValue::string("x") });
    return s;
}

// Encodes one root object. A failure is recorded against the running test and gives an empty
// string, so the caller goes on and fails at its own checks.
std::string archive(const Archivable& root) {
    auto bytes = KeyedArchiver::archivedData(root);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().description());
    return bytes.ok() ? bytes.value() : std::string();
}

// Parses the archive with libplist for layout checks.
struct Parsed {
    // Owns the parsed tree. The nodes returned by objects() and object() are borrowed from it and
    // must not be used after the Parsed is gone. root stays null when the bytes do not parse.
    plist_t root { nullptr };
    explicit Parsed(const std::string& bytes) { plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root); }
    ~Parsed() {
        if (root)
            plist_free(root);
    }
    plist_t objects() const { return plist_dict_get_item(root, "$objects"); }
    // The index is a reference as read by uid(). Its failure value, UINT64_MAX, becomes 4294967295
    // here, which is past the end of the array and gives a null node.
    plist_t object(uint64_t i) const { return plist_array_get_item(objects(), static_cast<uint32_t>(i)); }
};

std::string str(plist_t node) {
    // Null and nodes of other types give a marker text, so a broken lookup shows up as a failed
    // comparison and not as a crash.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return "<not a string>";
    uint64_t len = 0;
    // The pointer leads into the node itself, so nothing is freed here. The length is passed on so
    // that a zero byte does not cut the text short.
    const char* p = plist_get_string_ptr(node, &len);
    return std::string(p, len);
}

// Returns the index held by a reference node, or UINT64_MAX when the node is null or of another
// type.
uint64_t uid(plist_t node) {
    uint64_t v = UINT64_MAX;
    if (node && plist_get_node_type(node) == PLIST_UID)
        plist_get_uid_val(node, &v);
    return v;
}

std::string toBinary(plist_t p) {
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_bin(p, &buf, &len);
    // The text is copied before the buffer is released, since libplist allocated it and has to
    // free it.
    std::string out(buf, len);
    plist_to_bin_free(buf);
    return out;
}

}  // namespace

TEST_F(KeyedArchiveTest, RoundTripsEveryKind) {
    auto original = richSample();
    auto decoded = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(*original));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description();
    const Sample& d = *decoded.value();
    EXPECT_TRUE(d.flag);
    EXPECT_EQ(d.count, -42);
    EXPECT_EQ(d.big, INT64_MIN + 7);
    EXPECT_EQ(d.ratio, 0.1f);
    EXPECT_EQ(d.precise, 0.1);
    EXPECT_EQ(d.name, original->name);
    EXPECT_EQ(d.start.value, 300);
    EXPECT_EQ(d.start.timescale, 600);
    EXPECT_EQ(d.start.flags, kTimeFlagsValid);
    EXPECT_EQ(d.range.start.value, -1);
    EXPECT_EQ(d.range.start.epoch, 2);
    EXPECT_TRUE(d.range.duration.isPositiveInfinity());
    EXPECT_EQ(d.position, original->position);
    EXPECT_EQ(d.size.width, 853.33);  // exactly the double, not 2560/3
    EXPECT_EQ(d.frame, original->frame);
    EXPECT_EQ(d.frame.size.width, 2560.0 / 3);
    EXPECT_EQ(d.color, original->color);
    EXPECT_EQ(d.bytes, original->bytes);
    EXPECT_EQ(d.volume, 0.7f);
    ASSERT_TRUE(d.child);
    EXPECT_EQ(d.child->name, "child");
    ASSERT_EQ(d.children.size(), 2u);
    EXPECT_EQ(d.children[1]->count, 2);
    ASSERT_EQ(d.byKey.size(), 2u);
    EXPECT_TRUE(d.byKey.count("-1"));
    EXPECT_EQ(d.units, original->units);
}

TEST_F(KeyedArchiveTest, AbsentKeysReadAsZeroNoneOrInvalid) {
    // With no writer set, the archived object holds just its class, so Sample::decode finds none
    // of its keys.
    Raw empty;
    empty.name = "TestSample";
    auto decoded = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(empty));
    ASSERT_TRUE(decoded.ok());
    const Sample& d = *decoded.value();
    EXPECT_FALSE(d.flag);
    EXPECT_EQ(d.count, 0);
    EXPECT_FALSE(d.name);
    EXPECT_FALSE(d.start.isValid());
    EXPECT_FALSE(d.range.isValid());
    EXPECT_EQ(d.size, Size {});
    EXPECT_FALSE(d.color);
    EXPECT_FALSE(d.child);
    EXPECT_TRUE(d.units.isNull());
}

TEST_F(KeyedArchiveTest, LaysOutLikeThePlatformArchiver) {
    auto s = std::make_shared<Sample>();
    s->name = "n";
    s->count = 3;
    s->children = { std::make_shared<Sample>() };
    std::string bytes = archive(*s);
    ASSERT_EQ(bytes.substr(0, 8), "bplist00");
    Parsed p(bytes);
    ASSERT_TRUE(p.root);
    EXPECT_EQ(str(plist_dict_get_item(p.root, "$archiver")), "NSKeyedArchiver");
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(p.root, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    // Slot 0 is taken by "$null", so the root object, written first, gets slot 1. The hand-made
    // corrupt archives depend on this position.
    EXPECT_EQ(uid(plist_dict_get_item(plist_dict_get_item(p.root, "$top"), "root")), 1u);
    EXPECT_EQ(str(p.object(0)), "$null");

    plist_t root = p.object(1);
    ASSERT_EQ(plist_get_node_type(root), PLIST_DICT);
    plist_t cls = p.object(uid(plist_dict_get_item(root, "$class")));
    EXPECT_EQ(str(plist_dict_get_item(cls, "$classname")), "TestSample");
    plist_t classes = plist_dict_get_item(cls, "$classes");
    // The two names from classHierarchy() plus the NSObject added by the archiver.
    ASSERT_EQ(plist_array_get_size(classes), 3u);
    EXPECT_EQ(str(plist_array_get_item(classes, 1)), "TestBase");
    EXPECT_EQ(str(plist_array_get_item(classes, 2)), "NSObject");
    // Objects are references; 32-bit integers are inline.
    EXPECT_EQ(str(p.object(uid(plist_dict_get_item(root, "name")))), "n");
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(root, "count")), PLIST_UINT);
    plist_t list = p.object(uid(plist_dict_get_item(root, "children")));
    EXPECT_EQ(str(plist_dict_get_item(p.object(uid(plist_dict_get_item(list, "$class"))), "$classname")), "NSMutableArray");
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(list, "NS.objects")), 1u);
    // A size is stored as text directly under its key, not as a reference like the name.
    EXPECT_EQ(str(plist_dict_get_item(root, "size")), "{0, 0}");
}

TEST_F(KeyedArchiveTest, SameGraphGivesSameBytes) {
    // The two graphs are built separately and live at different addresses, so equal bytes show
    // that the output does not depend on pointers.
    std::string a = archive(*richSample());
    std::string b = archive(*richSample());
    EXPECT_EQ(a, b);
    auto decoded = KeyedUnarchiver::unarchiveObject(a);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(archive(*decoded.value()), a);  // decode then encode is stable too
    auto changed = richSample();
    // One float inside a nested object is enough to change the bytes, so the equality above is not
    // trivially true.
    changed->children[0]->ratio = 0.5f;
    EXPECT_NE(archive(*changed), a);
}

TEST_F(KeyedArchiveTest, KeyWrittenTwiceKeepsTheLastValue) {
    Raw raw;
    raw.name = "TestSample";
    // One key is stored inline and the other as a reference; for both, the second write has to
    // replace the first.
    raw.write = [](KeyedArchiver& c) {
        c.encodeInt32("count", 1);
        c.encodeString("name", "first");
        c.encodeInt32("count", 2);
        c.encodeString("name", "second");
    };
    auto d = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(raw));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.value()->count, 2);
    EXPECT_EQ(d.value()->name, "second");
}

TEST_F(KeyedArchiveTest, SharedObjectIsWrittenOnceAndStaysShared) {
    auto root = std::make_shared<Sample>();
    auto shared = std::make_shared<Sample>();
    root->child = shared;
    root->children = { shared, shared };
    auto d = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(*root));
    ASSERT_TRUE(d.ok());
    // These compare pointers, not contents: the three references in the archive have to lead to a
    // single decoded object.
    EXPECT_EQ(d.value()->child, d.value()->children[0]);
    EXPECT_EQ(d.value()->children[0], d.value()->children[1]);
}

TEST_F(KeyedArchiveTest, DollarKeysDoNotCollideWithTheArchiveKeys) {
    Raw raw;
    raw.name = "TestSample";
    raw.write = [](KeyedArchiver& c) { c.encodeString("$class", "mine"); };
    std::string bytes = archive(raw);
    // The decoder asks for the key under the same name it was written with, so any renaming that
    // keeps it apart from the archive's own $class has to be undone on reading. It returns a
    // Sample although the archived class is TestDollar, and that is accepted because the decoded
    // object's C++ type is what counts.
    registerArchivableClass("TestDollar", [](KeyedUnarchiver& c) -> ArchivablePtr {
        auto s = std::make_shared<Sample>();
        s->name = c.decodeString("$class");
        return s;
    });
    // The writer set above is kept; just the class name changes, so that the archive reaches the
    // decoder registered here.
    raw.name = "TestDollar";
    auto d = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(raw));
    ASSERT_TRUE(d.ok()) << d.error().description();
    EXPECT_EQ(d.value()->name, "mine");
}

TEST_F(KeyedArchiveTest, CopyByArchivingIsDeep) {
    auto s = richSample();
    auto copy = copyByArchiving(*s);
    ASSERT_TRUE(copy.ok());
    // A different pointer with equal contents shows that the child was copied and not shared.
    EXPECT_NE(copy.value()->child, s->child);
    EXPECT_EQ(copy.value()->child->name, "child");
}

TEST_F(KeyedArchiveTest, EncodingACycleOrTooDeepAGraphFails) {
    auto a = std::make_shared<Sample>();
    auto b = std::make_shared<Sample>();
    // Archiving a leads to b and from there back to a, which is still being encoded.
    a->child = b;
    b->child = a;
    EXPECT_FALSE(KeyedArchiver::archivedData(*a).ok());
    // Breaks the cycle of shared pointers, which would otherwise keep both objects alive for good.
    b->child.reset();

    auto deep = std::make_shared<Sample>();
    auto node = deep;
    // Adds kMaxArchiveDepth + 1 descendants below the first object, so the chain passes the limit
    // without any cycle.
    for (int i = 0; i < kMaxArchiveDepth + 1; ++i) {
        node->child = std::make_shared<Sample>();
        node = node->child;
    }
    EXPECT_FALSE(KeyedArchiver::archivedData(*deep).ok());
}

// Raw binary property list of n arrays, each holding `refs` references to the next one: deep
// nesting (refs 1) or a small file that expands to refs^n objects.
std::string nestedArrays(uint32_t n, int refs) {
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out += static_cast<char>((v >> s) & 0xff);
    };
    for (uint32_t i = 0; i < n; ++i) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        if (i + 1 == n) {
            // The last array is empty and so ends the chain; a reference to i + 1 would point past
            // the last object.
            out += static_cast<char>(0xA0);
            continue;
        }
        out += static_cast<char>(0xA0 | refs);
        for (int r = 0; r < refs; ++r)
            be32(i + 1);
    }
    uint32_t table = static_cast<uint32_t>(out.size());
    for (uint32_t o : offsets)
        be32(o);
    // The trailer begins with six zero bytes, then gives the width of a table offset and of an
    // object reference. Both are 4, matching be32 above.
    out += std::string(6, '\0');
    out += '\4';
    out += '\4';
    auto be64 = [&](uint64_t v) {
        for (int s = 56; s >= 0; s -= 8)
            out += static_cast<char>((v >> s) & 0xff);
    };
    // Number of objects, index of the top object and position of the offset table, each as eight
    // big-endian bytes.
    be64(n);
    be64(0);
    be64(table);
    return out;
}

// Archives that must fail to decode, each with a reason, and never crash.
std::vector<std::pair<std::string, std::string>> corruptArchives() {
    std::vector<std::pair<std::string, std::string>> cases;
    // Without this, the TestSample cases would fail as an unknown class and not for the reason
    // they name.
    registerArchivableClass("TestSample", &Sample::decode);
    std::string good = archive(*richSample());
    // Cuts inside the 8-byte header, right after it, within the body, and one byte short of a
    // complete trailer.
    for (size_t n : { size_t(0), size_t(7), size_t(8), size_t(40), good.size() / 2, good.size() - 1 })
        cases.emplace_back("truncated to " + std::to_string(n), good.substr(0, n));
    std::string flipped = good;
    // Starts after the header so that the data still presents itself as a binary property list.
    // XOR with a nonzero value changes every byte it touches.
    for (size_t i = 8; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    cases.emplace_back("bytes flipped", flipped);
    // The explicit length keeps the zero byte at index 10, where a string built from the bare
    // literal would end.
    cases.emplace_back("garbage", std::string("bplist00\xff\xfe\x00garbage-garbage-garbage-garbage", 40));
    cases.emplace_back("xml plist", "<?xml version=\"1.0\"?><plist><dict/></plist>");

    Raw unknown;
    // Encoding works for any name; it is decoding that finds no class registered under this one.
    unknown.name = "NSSecureEvilObject";
    cases.emplace_back("unknown class", archive(unknown));

    Raw wrong;
    wrong.name = "TestSample";
    // From here on, each writer puts a value under a key that Sample::decode reads as something
    // else. The archive is made at once, so the same Raw can take the next writer.
    wrong.write = [](KeyedArchiver& c) { c.encodeString("count", "three"); };
    cases.emplace_back("string under an integer key", archive(wrong));
    wrong.write = [](KeyedArchiver& c) { c.encodeInt32("name", 3); };
    cases.emplace_back("integer under a string key", archive(wrong));
    wrong.write = [](KeyedArchiver& c) { c.encodeString("child", "not an object"); };
    cases.emplace_back("string under an object key", archive(wrong));
    wrong.write = [](KeyedArchiver& c) { c.encodeString("size", "{1, x}"); };
    cases.emplace_back("broken size text", archive(wrong));
    // The low 32 bits of 2^40 are all zero, so a reader that merely truncated would return 0 and
    // hide the error.
    wrong.write = [](KeyedArchiver& c) { c.encodeInt64("count", int64_t(1) << 40); };
    cases.emplace_back("integer out of 32-bit range", archive(wrong));
    wrong.write = [](KeyedArchiver& c) { c.encodeValue("children", ArchiveValue::list({ ArchiveValue::integer(1) })); };
    cases.emplace_back("number in an object list", archive(wrong));
    wrong.write = [](KeyedArchiver& c) { c.encodeDouble("start", 1.5); };
    cases.emplace_back("number under a time key", archive(wrong));

    // Hand-made archives: a self-reference, a reference out of range, a root that is a string.
    auto handMade = [&](const std::function<void(plist_t objects, plist_t rootObject)>& edit) {
        Parsed p(archive(*std::make_shared<Sample>()));
        edit(p.objects(), p.object(1));
        return toBinary(p.root);
    };
    // Slot 1 is the root object itself, so decoding its child would lead back to the object being
    // decoded.
    cases.emplace_back("object refers to itself", handMade([](plist_t, plist_t root) { plist_dict_set_item(root, "child", plist_new_uid(1)); }));
    cases.emplace_back("reference out of range",
                       handMade([](plist_t, plist_t root) { plist_dict_set_item(root, "child", plist_new_uid(9999)); }));
    // Slot 0 holds the "$null" string, while a class reference has to lead to a dictionary.
    cases.emplace_back("class reference to a string",
                       handMade([](plist_t, plist_t root) { plist_dict_set_item(root, "$class", plist_new_uid(0)); }));
    cases.emplace_back("no $null", handMade([](plist_t objects, plist_t) { plist_array_set_item(objects, plist_new_string("x"), 0); }));
    {
        Parsed p(archive(*std::make_shared<Sample>()));
        // A reference to "$null" stands for no object. That is fine for a field, but an archive
        // has to have a root.
        plist_dict_set_item(plist_dict_get_item(p.root, "$top"), "root", plist_new_uid(0));
        cases.emplace_back("root is none", toBinary(p.root));
        plist_dict_set_item(p.root, "$archiver", plist_new_string("Other"));
        cases.emplace_back("other archiver", toBinary(p.root));
    }
    // Lists nested deeper than the limit, each one entry of the next.
    {
        Parsed p(archive(*std::make_shared<Sample>()));
        plist_t objects = p.objects();
        // The class dictionary goes into slot first, and list i into slot first + 1 + i. With 10
        // objects to begin with, the class is 10 and the lists are 11, 12 and so on.
        uint32_t first = plist_array_get_size(objects);
        plist_t arrayClass = plist_new_dict();
        plist_dict_set_item(arrayClass, "$classname", plist_new_string("NSArray"));
        plist_array_append_item(objects, arrayClass);
        int levels = kMaxArchiveDepth + 5;
        for (int i = 0; i < levels; ++i) {
            plist_t list = plist_new_dict();
            plist_dict_set_item(list, "$class", plist_new_uid(first));
            plist_t items = plist_new_array();
            // List i refers to list i + 1, in slot first + 2 + i. The innermost list stays empty,
            // so no reference leads past the end and depth is the sole fault.
            if (i + 1 < levels)
                plist_array_append_item(items, plist_new_uid(first + 2 + i));
            plist_dict_set_item(list, "NS.objects", items);
            plist_array_append_item(objects, list);
        }
        // Hangs the outermost list on the root under a key that Sample::decode reads as a
        // free-form value.
        plist_dict_set_item(p.object(1), "units", plist_new_uid(first + 1));
        cases.emplace_back("lists nested too deeply", toBinary(p.root));
    }
    // Shapes that would exhaust the property-list parser itself.
    cases.emplace_back("raw arrays nested 100000 deep", nestedArrays(100000, 1));
    // Just 552 bytes: 40 arrays, of which 39 name the next one twice. Followed without sharing,
    // level i holds 2^i arrays, 2^40 - 1 in total.
    cases.emplace_back("raw arrays expanding to 2^40 objects", nestedArrays(40, 2));
    return cases;
}

TEST_F(KeyedArchiveTest, CorruptArchivesFailWithAnError) {
    for (const auto& [reason, bytes] : corruptArchives()) {
        auto result = KeyedUnarchiver::unarchiveObject(bytes);
        EXPECT_FALSE(result.ok()) << reason;
        // error() is read just for a failed result, so one archive that wrongly decodes does not
        // stop the rest of the list from being tried.
        if (!result.ok()) {
            EXPECT_EQ(result.error().domain, kArchiveErrorDomain) << reason;
        }
    }
}

TEST_F(KeyedArchiveTest, RootOfAnotherClassIsRefused) {
    // Writes the same keys as Sample and differs in the archived class name alone, so the keys
    // cannot be the cause of the refusal.
    class Other : public Sample {
    public:
        std::string className() const override { return "TestOther"; }
    };
    // The decoder succeeds but hands back a Raw, which is not a Sample; the type check on the
    // finished object has to catch it.
    registerArchivableClass("TestOther", [](KeyedUnarchiver&) -> ArchivablePtr { return std::make_shared<Raw>(); });
    Other o;
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(o)).ok());
}

// Inputs kept from fuzzing: each must decode to an error (or an object), never crash.
TEST_F(KeyedArchiveTest, FuzzCorpusInputsAreHandled) {
    std::string folder = std::string(MONTARO_SOURCE_DIR) + "/tests/foundation/corpus";
    // When the folder cannot be listed the test is skipped, not failed.
    auto names = files::listDirectory(folder);
    if (!names.ok())
        GTEST_SKIP() << "no corpus folder";
    for (const auto& name : names.value()) {
        auto bytes = files::readFile(folder + "/" + name);
        ASSERT_TRUE(bytes.ok()) << name;
        auto result = KeyedUnarchiver::unarchiveObject(bytes.value());
        // Either outcome is accepted, but a success has to come with an object and not a null
        // pointer.
        if (result.ok()) {
            EXPECT_TRUE(result.value()) << name;
        }
    }
}

TEST_F(KeyedArchiveTest, MalformedUTF8IsReplacedSoTheArchiveReadsBackAsWritten) {
    auto s = std::make_shared<Sample>();
    s->name = std::string("ok \xe2\x82 \xff end \xf0\x9f\x98\x80", 17);
    auto d = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(*s));
    ASSERT_TRUE(d.ok());
    // Each stray byte gets its own replacement character, EF BF BD: two for the unfinished E2 82
    // and one for FF. The valid four-byte sequence at the end passes unchanged.
    EXPECT_EQ(d.value()->name, "ok \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD end \xF0\x9F\x98\x80");
    // The replacement takes place while writing, so the already repaired name encodes to the same
    // bytes as the malformed one.
    EXPECT_EQ(archive(*d.value()), archive(*s));
}

TEST_F(KeyedArchiveTest, TemporaryObjectsAreNeverMistakenForEachOther) {
    // Each nested object is made on the fly and dropped by the caller right after encoding.
    Raw raw;
    raw.name = "TestSample";
    raw.write = [](KeyedArchiver& c) {
        for (int i = 0; i < 20; ++i) {
            // Released at the end of each round, so the next child may get the same address. An
            // archiver that knows objects by address has to keep them alive until it is done, or
            // it would write a reference to an earlier child.
            auto child = std::make_shared<Sample>();
            child->count = i;
            c.encodeObject("child" + std::to_string(i), child);
        }
    };
    registerArchivableClass("TestManyChildren", [](KeyedUnarchiver& c) -> ArchivablePtr {
        for (int i = 0; i < 20; ++i) {
            auto child = c.decodeObjectOfClass<Sample>("child" + std::to_string(i));
            // Each child has to carry its own number; two children taken for one would show up as
            // a wrong count.
            if (!child || child->count != i)
                return nullptr;
        }
        return std::make_shared<Sample>();
    });
    raw.name = "TestManyChildren";
    auto d = KeyedUnarchiver::unarchiveObject(archive(raw));
    EXPECT_TRUE(d.ok()) << d.error().description();
}

TEST_F(KeyedArchiveTest, ArchivesPastTheBoundsAreRefusedWithAClearError) {
    // Five children listed, with the dictionary's two entries and one unit: eight list entries;
    // the children and the root are objects besides the strings and numbers.
    auto s = std::make_shared<Sample>();
    auto shared = std::make_shared<Sample>();
    s->children = { shared, shared, shared, shared, shared };
    s->byKey = { { "a", shared }, { "b", shared } };
    s->units = ArchiveValue::list({ ArchiveValue::integer(1) });
    std::string bytes = archive(*s);
    Parsed parsed(bytes);
    // The limit applies to the archive's whole object table, including "$null" and the class
    // entries, so the exact number is read from the archive and not written out here.
    size_t objects = plist_array_get_size(parsed.objects());

    struct Case {
        ArchiveLimits limits;
        bool loads;
        const char* message;
    };
    // Each limit pair gives the objects first and the list entries second. The first case sits
    // exactly on both bounds and loads, so they are inclusive; the others go below one bound at a
    // time. The shared child counts once for every mention in a list, not once overall.
    const Case cases[] = {
        { { objects, 8 }, true, "" },
        { { objects - 1, 8 }, false, "more than " },
        { { objects, 7 }, false, "lists hold more than 7 entries" },
        { { objects, 0 }, false, "lists hold more than 0 entries" },
    };
    for (const auto& c : cases) {
        auto result = KeyedUnarchiver::unarchiveObject(bytes, c.limits);
        EXPECT_EQ(result.ok(), c.loads) << c.limits.maxObjects << " " << c.limits.maxListEntries;
        if (!result.ok()) {
            EXPECT_EQ(result.error().domain, kArchiveErrorDomain);
            // Looks for a part of the message, so its remaining wording is free to change.
            EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
        }
    }
}

// A list that names one object a great many times decodes in time linear in the list.
TEST_F(KeyedArchiveTest, OneObjectListedManyTimesDecodes) {
    auto s = std::make_shared<Sample>();
    auto shared = std::make_shared<Sample>();
    // The list holds 300000 references to one archived object. No limits are passed when decoding,
    // so the default ones have to admit this many entries.
    s->children.assign(300000, shared);
    auto decoded = KeyedUnarchiver::unarchiveObjectOfClass<Sample>(archive(*s));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description();
    ASSERT_EQ(decoded.value()->children.size(), 300000u);
    // Equal pointers at both ends show that the object was decoded once and shared, not rebuilt
    // for each entry.
    EXPECT_EQ(decoded.value()->children.front(), decoded.value()->children.back());
}
