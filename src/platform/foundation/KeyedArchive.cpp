/*
 * Writes and reads object graphs as binary property lists in the keyed archive layout: a flat
 * "$objects" table whose entries refer to one another by index (UID). When writing, an object's
 * encodeWithCoder calls back into the archiver, which puts inline fields into the dictionary on
 * top of a stack and other values into the table. When reading, valueAt resolves an index, builds
 * the basic kinds itself and hands other dictionaries to a registered factory, which pulls its
 * fields through the decode methods. Both sides keep the first error and drop the result at the
 * end.
 */
#include "foundation/KeyedArchive.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <unordered_map>

#include <plist/plist.h>

#include "foundation/BinaryPlistCheck.hpp"

namespace foundation {
namespace {

// Entry 0 of the table, which stands for no value; the writer puts it there first and the reader
// insists on it.
constexpr const char* kNull = "$null";
constexpr const char* kArrayClass = "NSMutableArray";
constexpr const char* kDictionaryClass = "NSMutableDictionary";
constexpr const char* kColorClass = "UIColor";

// Read failures found by the code here share one domain and code, so the message alone tells them
// apart.
Error corrupt(const std::string& message) {
    return Error(kArchiveErrorDomain, kArchiveReadCorruptError, "The archive could not be read: " + message);
}

// Keys of our own that start with '$' would collide with the archive's own keys.
std::string escapeKey(const std::string& key) {
    // For example "$class" is stored as "$$class", which leaves the archive's own "$class" entry
    // alone. The archiver and lookup both go through here, so a key finds its value again under
    // the same name.
    std::string safe = detail::plistSafeString(key);
    return !safe.empty() && safe[0] == '$' ? "$" + safe : safe;
}

// Frees a node together with everything below it. A node handed to a parent array or dictionary
// must be released from its owner first, because the parent frees its children.
struct PlistDeleter {
    void operator()(void* p) const {
        if (p)
            plist_free(static_cast<plist_t>(p));
    }
};
using PlistOwner = std::unique_ptr<void, PlistDeleter>;

// Without a precision, std::to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives "0.1" and 320.0 gives "320". Such a text stays well under 64
// characters.
std::string shortest(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Parses "{a, b}" into two doubles; the text must be exactly that shape.
bool parsePair(std::string_view text, double& a, double& b) {
    if (text.size() < 5 || text.front() != '{' || text.back() != '}')
        return false;
    // Traced for "{1.5, 2}": without the braces it is "1.5, 2", the comma is at 3, and the parts
    // are "1.5" and "2".
    text = text.substr(1, text.size() - 2);
    size_t comma = text.find(", ");
    if (comma == std::string_view::npos)
        return false;
    auto parse = [](std::string_view s, double& out) {
        if (s.empty())
            return false;
        auto res = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole part must be consumed, so "1x" or a trailing space is refused. When the second
        // number fails, a has already been set, so callers must use neither after false.
        return res.ec == std::errc() && res.ptr == s.data() + s.size();
    };
    return parse(text.substr(0, comma), a) && parse(text.substr(comma + 2), b);
}

// Local statics are built on first use, so a class can be registered during the static
// initialization of another source file, whatever the order.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::string, ArchiveFactory>& registry() {
    static std::unordered_map<std::string, ArchiveFactory> r;
    return r;
}

}  // namespace

// Registering a name again replaces its factory. The name is matched against "$classname" in the
// archive, and reading fails for an object whose class has no factory.
void registerArchivableClass(const std::string& className, ArchiveFactory factory) {
    std::lock_guard lock(registryMutex());
    registry()[className] = std::move(factory);
}

bool isArchivableClassRegistered(const std::string& className) {
    std::lock_guard lock(registryMutex());
    return registry().count(className) != 0;
}

// Returns a copy so that the factory runs after the lock is released. Factories decode nested
// objects, which come back here, and locking a std::mutex twice on one thread is undefined.
static ArchiveFactory factoryFor(const std::string& className) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(className);
    return it == registry().end() ? ArchiveFactory {} : it->second;
}

// MARK: ArchiveValue

ArchiveValue ArchiveValue::object(ArchivablePtr v) {
    // A null pointer becomes the null value, so writeReferenced can dereference an object wrapped
    // here without a check.
    if (!v)
        return {};
    return ArchiveValue(Storage(std::in_place_index<7>, std::move(v)));
}

// The list sits behind a shared pointer to const, so copies of the value share one list that no
// longer changes.
ArchiveValue ArchiveValue::list(List v) {
    return ArchiveValue(Storage(std::in_place_index<8>, std::make_shared<const List>(std::move(v))));
}

ArchiveValue ArchiveValue::dictionary(Dictionary v) {
    return ArchiveValue(Storage(std::in_place_index<9>, std::make_shared<const Dictionary>(std::move(v))));
}

// A number is true when it differs from zero, which includes NaN; kinds that are not numbers give
// false.
bool ArchiveValue::boolValue() const {
    switch (kind()) {
    case Kind::Bool: return std::get<1>(m_storage);
    case Kind::Integer: return std::get<2>(m_storage) != 0;
    case Kind::Real: return std::get<3>(m_storage) != 0;
    default: return false;
    }
}

int64_t ArchiveValue::integerValue() const {
    switch (kind()) {
    case Kind::Bool: return std::get<1>(m_storage) ? 1 : 0;
    case Kind::Integer: return std::get<2>(m_storage);
    case Kind::Real: {
        double d = std::get<3>(m_storage);
        // Converting a double outside the int64_t range is undefined, so NaN, infinities and
        // magnitudes from 2^63 up give 0. Others lose their fraction: 2.9 gives 2 and -2.9 gives
        // -2.
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18)
            return 0;
        return static_cast<int64_t>(d);
    }
    default: return 0;
    }
}

double ArchiveValue::realValue() const {
    switch (kind()) {
    case Kind::Bool: return std::get<1>(m_storage) ? 1 : 0;
    case Kind::Integer: return static_cast<double>(std::get<2>(m_storage));
    case Kind::Real: return std::get<3>(m_storage);
    default: return 0;
    }
}

ArchivablePtr ArchiveValue::objectValue() const {
    auto p = std::get_if<7>(&m_storage);
    return p ? *p : nullptr;
}

// The pointer is borrowed and stays valid while some value still holds the same list; other kinds
// give null.
const ArchiveValue::List* ArchiveValue::listValue() const {
    auto p = std::get_if<8>(&m_storage);
    return p ? p->get() : nullptr;
}

const ArchiveValue::Dictionary* ArchiveValue::dictionaryValue() const {
    auto p = std::get_if<9>(&m_storage);
    return p ? p->get() : nullptr;
}

bool ArchiveValue::operator==(const ArchiveValue& other) const {
    if (kind() != other.kind())
        return false;
    // Lists and dictionaries are held by pointer, so their contents are compared here. The default
    // compares what is stored, which for objects means the same instance, not equal fields.
    switch (kind()) {
    case Kind::List: return *listValue() == *other.listValue();
    case Kind::Dictionary: return *dictionaryValue() == *other.dictionaryValue();
    default: return m_storage == other.m_storage;
    }
}

// MARK: KeyedArchiver

struct KeyedArchiver::Impl {
    std::vector<PlistOwner> objects;             // "$objects", index 0 is "$null"
    // Finished objects by address: an object reached twice is written once, and both places refer
    // to the same index.
    std::unordered_map<const void*, uint64_t> objectIds;
    // Objects are known by address, so every object written is kept alive until the archive is
    // done: a temporary freed mid-archive must not lend its address to a later one.
    std::vector<ArchivablePtr> keepAlive;
    // Objects whose encodeWithCoder is still running; meeting one of them again means a cycle.
    std::set<const void*> inProgress;
    std::map<std::string, uint64_t> stringIds;
    std::map<std::pair<int, uint64_t>, uint64_t> numberIds;  // (kind, bits)
    std::map<std::string, uint64_t> classIds;
    std::vector<plist_t> current;  // the dictionaries of the objects being written
    // Counts open objects, lists and dictionaries together, so mixed nesting falls under the same
    // kMaxArchiveDepth.
    int depth { 0 };
    std::optional<Error> error;

    // Takes ownership of the node. The index returned stays good, because entries are added but
    // not removed or moved during encoding.
    uint64_t append(plist_t node) {
        objects.emplace_back(node);
        return objects.size() - 1;
    }

    // Keeps the first message. Encoding runs on after it, and archivedData discards the outcome
    // when it finds the error.
    void fail(std::string message) {
        if (!error)
            error = Error(kArchiveErrorDomain, kArchiveWriteError, "The archive could not be written: " + message);
    }

    // Equal texts share one entry, whether they are values or dictionary keys; the comparison is
    // made after plistSafeString.
    uint64_t internString(const std::string& text) {
        std::string s = detail::plistSafeString(text);
        auto it = stringIds.find(s);
        if (it != stringIds.end())
            return it->second;
        uint64_t id = append(plist_new_string(s.c_str()));
        stringIds.emplace(s, id);
        return id;
    }

    // Equal numbers of one kind share an entry. The kind is part of the key, so true, 1 and 1.0
    // stay separate. Reals are compared by their bits, which keeps 0.0 apart from -0.0 and lets a
    // NaN match itself.
    uint64_t internNumber(const ArchiveValue& v) {
        std::pair<int, uint64_t> key;
        plist_t node;
        switch (v.kind()) {
        case ArchiveValue::Kind::Bool:
            key = { 1, v.boolValue() ? 1u : 0u };
            node = plist_new_bool(v.boolValue());
            break;
        case ArchiveValue::Kind::Integer:
            key = { 2, static_cast<uint64_t>(v.integerValue()) };
            // Negative integers are stored as their 64-bit pattern: -1 goes in as
            // 18446744073709551615, and numberNode casts it back to -1.
            node = plist_new_uint(static_cast<uint64_t>(v.integerValue()));
            break;
        default: {
            double d = v.realValue();
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            key = { 3, bits };
            node = plist_new_real(d);
            break;
        }
        }
        auto it = numberIds.find(key);
        if (it != numberIds.end()) {
            // The node was built before the lookup and has no owner yet, so it must be freed when
            // an entry already exists.
            plist_free(node);
            return it->second;
        }
        uint64_t id = append(node);
        numberIds.emplace(key, id);
        return id;
    }

    uint64_t classId(const std::string& name, const std::vector<std::string>& hierarchy) {
        // There is one class entry per name, so the hierarchy passed first for a name is the one
        // that gets written.
        auto it = classIds.find(name);
        if (it != classIds.end())
            return it->second;
        plist_t dict = plist_new_dict();
        plist_t classes = plist_new_array();
        for (const auto& c : hierarchy)
            plist_array_append_item(classes, plist_new_string(detail::plistSafeString(c).c_str()));
        // The chain runs from the class itself up to NSObject, which is added unless the given
        // list already ends with it.
        if (hierarchy.empty() || hierarchy.back() != "NSObject")
            plist_array_append_item(classes, plist_new_string("NSObject"));
        plist_dict_set_item(dict, "$classes", classes);
        plist_dict_set_item(dict, "$classname", plist_new_string(detail::plistSafeString(name).c_str()));
        uint64_t id = append(dict);
        classIds.emplace(name, id);
        return id;
    }

    // Starts an object dictionary at a fresh index; its class is added by finish().
    std::pair<uint64_t, plist_t> begin() {
        // The index is taken before the members are written, so the root lands at index 1, ahead
        // of its members. The raw pointer stays valid while the table grows, since growth moves
        // the owners and not the nodes.
        plist_t dict = plist_new_dict();
        return { append(dict), dict };
    }

    void finish(plist_t dict, const std::string& name, const std::vector<std::string>& hierarchy) {
        plist_dict_set_item(dict, "$class", plist_new_uid(classId(name, hierarchy)));
    }
};

KeyedArchiver::KeyedArchiver() : m_impl(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

namespace {

// Writes a referenced value and returns its index in "$objects".
uint64_t writeReferenced(KeyedArchiver& archiver, KeyedArchiver::Impl& impl, const ArchiveValue& value);

// Returns the table index of an object and encodes it on first sight: reserve an entry, push its
// dictionary so that encode calls land in it, let the object encode itself, pop, then add the
// class and remember the index. Index 0 is returned along with an error, and the archive is then
// dropped.
uint64_t writeObject(KeyedArchiver& archiver, KeyedArchiver::Impl& impl, const Archivable& object) {
    const void* identity = &object;
    // objectIds is filled only once an object is finished, so without this test a cycle would
    // recurse up to the depth limit and be reported as deep nesting.
    if (impl.inProgress.count(identity)) {
        impl.fail("the object graph has a cycle through " + object.className());
        return 0;
    }
    auto known = impl.objectIds.find(identity);
    if (known != impl.objectIds.end())
        return known->second;
    if (impl.depth >= kMaxArchiveDepth) {
        impl.fail("objects are nested too deeply");
        return 0;
    }
    auto [id, dict] = impl.begin();
    impl.inProgress.insert(identity);
    impl.current.push_back(dict);
    ++impl.depth;
    object.encodeWithCoder(archiver);
    --impl.depth;
    // Must match the push before encodeWithCoder, or the parent's next field would land in this
    // object's dictionary.
    impl.current.pop_back();
    impl.inProgress.erase(identity);
    std::string name = object.className();
    auto hierarchy = object.classHierarchy();
    // The object's own name leads the chain, whether or not classHierarchy lists it there.
    if (hierarchy.empty() || hierarchy.front() != name)
        hierarchy.insert(hierarchy.begin(), name);
    impl.finish(dict, name, hierarchy);
    impl.objectIds.emplace(identity, id);
    return id;
}

uint64_t writeReferenced(KeyedArchiver& archiver, KeyedArchiver::Impl& impl, const ArchiveValue& value) {
    using Kind = ArchiveValue::Kind;
    switch (value.kind()) {
    // Index 0 is the "$null" entry.
    case Kind::Null: return 0;
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Real: return impl.internNumber(value);
    case Kind::String: return impl.internString(*value.stringValue());
    case Kind::Data: {
        const Data& d = *value.dataValue();
        // Byte blocks are not looked up first, so two equal ones give two entries.
        return impl.append(plist_new_data(reinterpret_cast<const char*>(d.data()), d.size()));
    }
    case Kind::Color: {
        const Color& c = *value.colorValue();
        auto [id, dict] = impl.begin();
        // The components sit inline as reals; the reader wants all four to be present.
        plist_dict_set_item(dict, "UIRed", plist_new_real(c.r));
        plist_dict_set_item(dict, "UIGreen", plist_new_real(c.g));
        plist_dict_set_item(dict, "UIBlue", plist_new_real(c.b));
        plist_dict_set_item(dict, "UIAlpha", plist_new_real(c.a));
        impl.finish(dict, kColorClass, { kColorClass });
        return id;
    }
    case Kind::Object: {
        ArchivablePtr object = value.objectValue();
        impl.keepAlive.push_back(object);
        return writeObject(archiver, impl, *object);
    }
    case Kind::List: {
        if (impl.depth >= kMaxArchiveDepth) {
            impl.fail("lists are nested too deeply");
            return 0;
        }
        auto [id, dict] = impl.begin();
        plist_t items = plist_new_array();
        ++impl.depth;
        for (const auto& item : *value.listValue()) {
            // None entries are dropped, so a list of a, none, b is written with two entries. The
            // reader refuses a list that refers to "$null".
            if (!item.isNull())
                plist_array_append_item(items, plist_new_uid(writeReferenced(archiver, impl, item)));
        }
        --impl.depth;
        plist_dict_set_item(dict, "NS.objects", items);
        impl.finish(dict, kArrayClass, { kArrayClass, "NSArray" });
        return id;
    }
    case Kind::Dictionary: {
        if (impl.depth >= kMaxArchiveDepth) {
            impl.fail("dictionaries are nested too deeply");
            return 0;
        }
        auto [id, dict] = impl.begin();
        plist_t keys = plist_new_array();
        plist_t items = plist_new_array();
        ++impl.depth;
        for (const auto& [k, item] : *value.dictionaryValue()) {
            // A none value takes its key with it. Both arrays must stay equally long, as entry i
            // of one belongs to entry i of the other.
            if (item.isNull())
                continue;
            // The key becomes a string in the table here, not a property list key, so a leading
            // '$' needs no escaping.
            plist_array_append_item(keys, plist_new_uid(impl.internString(k)));
            plist_array_append_item(items, plist_new_uid(writeReferenced(archiver, impl, item)));
        }
        --impl.depth;
        plist_dict_set_item(dict, "NS.keys", keys);
        plist_dict_set_item(dict, "NS.objects", items);
        impl.finish(dict, kDictionaryClass, { kDictionaryClass, "NSDictionary" });
        return id;
    }
    }
    return 0;
}

// A time is a dictionary nested inside its object's dictionary, not a table entry. Signed fields
// are widened to 64 bits and stored by bit pattern; timeFromNode depends on these four names.
plist_t timeNode(const Time& t) {
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "value", plist_new_uint(static_cast<uint64_t>(t.value)));
    plist_dict_set_item(d, "timescale", plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(t.timescale))));
    plist_dict_set_item(d, "flags", plist_new_uint(t.flags));
    plist_dict_set_item(d, "epoch", plist_new_uint(static_cast<uint64_t>(t.epoch)));
    return d;
}

}  // namespace

// Encodes everything reachable from root, then wraps the table with the archive's header entries.
// "$null" must be appended before anything else, because the writers return 0 to mean none.
Result<std::string> KeyedArchiver::archivedData(const Archivable& root) {
    KeyedArchiver archiver;
    Impl& impl = *archiver.m_impl;
    impl.append(plist_new_string(kNull));
    uint64_t rootId = writeObject(archiver, impl, root);
    // At this point impl.objects still owns the nodes, so returning here frees them together with
    // the archiver.
    if (impl.error)
        return *impl.error;

    // Owns the finished tree. plist_dict_set_item and plist_array_append_item hand a node over to
    // its parent, so freeing the top frees everything, also when the conversion fails.
    PlistOwner top(plist_new_dict());
    plist_t topDict = static_cast<plist_t>(top.get());
    plist_dict_set_item(topDict, "$archiver", plist_new_string("NSKeyedArchiver"));
    // unarchiveObject accepts this version number and no other.
    plist_dict_set_item(topDict, "$version", plist_new_uint(100000));
    plist_t rootRef = plist_new_dict();
    plist_dict_set_item(rootRef, "root", plist_new_uid(rootId));
    plist_dict_set_item(topDict, "$top", rootRef);
    plist_t objects = plist_new_array();
    // release() passes each node to the array; an owner that kept its node would free it a second
    // time.
    for (auto& o : impl.objects)
        plist_array_append_item(objects, static_cast<plist_t>(o.release()));
    impl.objects.clear();
    plist_dict_set_item(topDict, "$objects", objects);

    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(topDict, &bytes, &length);
    if (!bytes || length == 0)
        return Error(kArchiveErrorDomain, kArchiveWriteError, "The archive could not be written");
    std::string out(bytes, length);
    // libplist allocated the buffer, so the bytes are copied out first and the buffer goes back
    // through the library's own function.
    plist_to_bin_free(bytes);
    return out;
}

// Stores a node under key in the object being encoded and takes ownership of it. A second write
// under the same key replaces the first. With no object being encoded the node is freed, as
// nothing else would do it.
static void setInline(KeyedArchiver::Impl& impl, const std::string& key, plist_t node) {
    if (impl.current.empty()) {
        plist_free(node);
        return;
    }
    plist_dict_set_item(impl.current.back(), escapeKey(key).c_str(), node);
}

// The plain encoders put a number inside the object's dictionary, while the Number variants make a
// table entry and store a reference to it. The number decoders accept either form.
void KeyedArchiver::encodeBool(const std::string& key, bool value) { setInline(*m_impl, key, plist_new_bool(value)); }
void KeyedArchiver::encodeInt32(const std::string& key, int32_t value) { encodeInt64(key, value); }
void KeyedArchiver::encodeInt64(const std::string& key, int64_t value) {
    setInline(*m_impl, key, plist_new_uint(static_cast<uint64_t>(value)));
}
// Widening a float to double is exact, so decodeFloat gets the same number back.
void KeyedArchiver::encodeFloat(const std::string& key, float value) { setInline(*m_impl, key, plist_new_real(static_cast<double>(value))); }
void KeyedArchiver::encodeDouble(const std::string& key, double value) { setInline(*m_impl, key, plist_new_real(value)); }

void KeyedArchiver::encodeTime(const std::string& key, const Time& value) { setInline(*m_impl, key, timeNode(value)); }

void KeyedArchiver::encodeTimeRange(const std::string& key, const TimeRange& value) {
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "start", timeNode(value.start));
    plist_dict_set_item(d, "duration", timeNode(value.duration));
    setInline(*m_impl, key, d);
}

// Stored as text: x 320 and y 0.5 give "{320, 0.5}". parsePair expects this very form, with one
// comma and one space, so the two must change together.
void KeyedArchiver::encodePoint(const std::string& key, const Point& value) {
    setInline(*m_impl, key, plist_new_string(("{" + shortest(value.x) + ", " + shortest(value.y) + "}").c_str()));
}

void KeyedArchiver::encodeSize(const std::string& key, const Size& value) {
    setInline(*m_impl, key, plist_new_string(("{" + shortest(value.width) + ", " + shortest(value.height) + "}").c_str()));
}

// Gives text such as "{{0, 0}, {320, 240}}", the shape that decodeRect takes apart.
void KeyedArchiver::encodeRect(const std::string& key, const Rect& value) {
    std::string text = "{{" + shortest(value.origin.x) + ", " + shortest(value.origin.y) + "}, {" + shortest(value.size.width) + ", " +
                       shortest(value.size.height) + "}}";
    setInline(*m_impl, key, plist_new_string(text.c_str()));
}

// These go through the table, so equal numbers of one kind in an archive share a single entry.
void KeyedArchiver::encodeBoolNumber(const std::string& key, bool value) { encodeValue(key, ArchiveValue::boolean(value)); }
void KeyedArchiver::encodeIntegerNumber(const std::string& key, int64_t value) { encodeValue(key, ArchiveValue::integer(value)); }
void KeyedArchiver::encodeFloatNumber(const std::string& key, float value) { encodeValue(key, ArchiveValue::real(static_cast<double>(value))); }
void KeyedArchiver::encodeRealNumber(const std::string& key, double value) { encodeValue(key, ArchiveValue::real(value)); }

// No value leaves the key out, and decodeString then returns none. An empty string is written, so
// it stays distinct from none.
void KeyedArchiver::encodeString(const std::string& key, const std::optional<std::string>& value) {
    encodeValue(key, value ? ArchiveValue::string(*value) : ArchiveValue());
}

void KeyedArchiver::encodeData(const std::string& key, const std::optional<Data>& value) {
    encodeValue(key, value ? ArchiveValue::data(*value) : ArchiveValue());
}

void KeyedArchiver::encodeColor(const std::string& key, const std::optional<Color>& value) {
    encodeValue(key, value ? ArchiveValue::color(*value) : ArchiveValue());
}

void KeyedArchiver::encodeObject(const std::string& key, const std::shared_ptr<const Archivable>& value) {
    // ArchiveValue holds a non-const pointer, hence the cast; writeObject uses the object through
    // a const reference.
    encodeValue(key, ArchiveValue::object(std::const_pointer_cast<Archivable>(value)));
}

// Writes the value into the table and a reference to it into the current object. Does nothing when
// no object is being encoded.
void KeyedArchiver::encodeValue(const std::string& key, const ArchiveValue& value) {
    Impl& impl = *m_impl;
    if (impl.current.empty())
        return;
    plist_t dict = impl.current.back();
    if (value.isNull()) {
        // Encoding none removes what an earlier call stored under this key, so the last call wins
        // here as well.
        if (plist_dict_get_item(dict, escapeKey(key).c_str()))
            plist_dict_remove_item(dict, escapeKey(key).c_str());
        return;
    }
    // Nested objects push and pop their own dictionaries during this call, so this object's
    // dictionary is on top again when setInline runs.
    uint64_t id = writeReferenced(*this, impl, value);
    setInline(impl, key, plist_new_uid(id));
}

// MARK: KeyedUnarchiver

struct KeyedUnarchiver::Impl {
    // InProgress marks a dictionary entry being decoded and exposes references back to it; Done
    // means that the cache holds the value.
    enum State : uint8_t { NotStarted = 0, InProgress, Done };
    // Owns the parsed tree. objects and the dictionaries in current point into it and must not be
    // used after it is gone.
    PlistOwner root;
    plist_t objects { nullptr };
    uint32_t count { 0 };
    std::vector<State> state;
    std::vector<ArchiveValue> cache;
    std::vector<plist_t> current;
    // Pushed and popped together with current; supplies the class name for error messages and
    // currentClassName.
    std::vector<std::string> currentClass;
    int depth { 0 };
    std::optional<Error> error;

    void fail(std::string message) {
        if (!error)
            error = corrupt(message);
    }

    // The entry a UID node refers to, or none (and a failure) when the node is not a valid UID.
    bool uidOf(plist_t node, uint64_t& id) {
        if (!node || plist_get_node_type(node) != PLIST_UID) {
            fail("a reference is not a UID");
            return false;
        }
        plist_get_uid_val(node, &id);
        // A table of 5 entries allows ids 0 to 4. decodeDictionaryEntry uses the id as a table
        // index right after this check.
        if (id >= count) {
            fail("a reference points outside the object table");
            return false;
        }
        return true;
    }

    ArchiveValue valueAt(KeyedUnarchiver& coder, uint64_t id);
    ArchiveValue decodeDictionaryEntry(KeyedUnarchiver& coder, plist_t dict);
};

namespace {

// Reads a boolean, integer or real node into out. For other nodes it returns false, leaves out
// alone and records no error, so the caller decides how to report it.
bool numberNode(plist_t node, ArchiveValue& out) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = ArchiveValue::boolean(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Undoes the cast made when writing and turns the bit pattern back into a signed number.
        out = ArchiveValue::integer(static_cast<int64_t>(v));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = ArchiveValue::real(d);
        return true;
    }
    default: return false;
    }
}

// Gives none for a missing node or one of another type. The text is built from the library's
// length, so a zero byte inside it would not cut it short.
std::optional<std::string> stringNode(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    return p ? std::string(p, length) : std::string();
}

}  // namespace

// Turns a table index into a value, decoding each entry at most once. Plain entries are converted
// directly; dictionaries go to decodeDictionaryEntry, which calls back here for what they refer
// to. None is returned after an error too, so callers must look at error to tell a failure from a
// real none.
ArchiveValue KeyedUnarchiver::Impl::valueAt(KeyedUnarchiver& coder, uint64_t id) {
    if (error || id == 0)
        return {};
    if (id >= count) {
        fail("a reference points outside the object table");
        return {};
    }
    // Two fields that shared an object when it was written get the same instance again, as both
    // are served from the cache.
    if (state[id] == Done)
        return cache[id];
    if (state[id] == InProgress) {
        fail("an object refers to itself");
        return {};
    }
    plist_t node = plist_array_get_item(objects, static_cast<uint32_t>(id));
    if (!node) {
        fail("a missing entry");
        return {};
    }
    ArchiveValue value;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: value = ArchiveValue::string(*stringNode(node)); break;
    case PLIST_BOOLEAN:
    case PLIST_UINT:
    case PLIST_REAL: numberNode(node, value); break;
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        value = ArchiveValue::data(p ? Data(p, p + length) : Data());
        break;
    }
    case PLIST_DICT: {
        // Bounds the recursion; a long chain of nested entries would otherwise use up the stack.
        if (depth >= kMaxArchiveDepth) {
            fail("objects are nested too deeply");
            return {};
        }
        // Dictionaries are the entries that refer to others, so they alone need the mark. It must
        // be set before decoding, or an entry that reaches itself would recurse up to the depth
        // limit.
        state[id] = InProgress;
        ++depth;
        value = decodeDictionaryEntry(coder, node);
        --depth;
        break;
    }
    default: fail("an entry of an unsupported kind"); return {};
    }
    // Leaves before the entry is marked Done, so the result of a failed decode does not enter the
    // cache.
    if (error)
        return {};
    state[id] = Done;
    cache[id] = value;
    return value;
}

// Picks a decoder by the class name found behind "$class". Lists, dictionaries, strings, data and
// colours are built here, with mutable and immutable names treated alike; other names need a
// registered factory.
ArchiveValue KeyedUnarchiver::Impl::decodeDictionaryEntry(KeyedUnarchiver& coder, plist_t dict) {
    uint64_t classRef = 0;
    // A missing "$class" is caught here as well, since uidOf reports a null node as a failure.
    if (!uidOf(plist_dict_get_item(dict, "$class"), classRef))
        return {};
    plist_t classDict = plist_array_get_item(objects, static_cast<uint32_t>(classRef));
    // Index 0 passes uidOf but holds the "$null" string, so this test is what refuses it as a
    // class.
    if (!classDict || plist_get_node_type(classDict) != PLIST_DICT) {
        fail("a class reference is not a class");
        return {};
    }
    auto name = stringNode(plist_dict_get_item(classDict, "$classname"));
    if (!name) {
        fail("a class without a name");
        return {};
    }

    if (*name == "NSArray" || *name == "NSMutableArray") {
        plist_t items = plist_dict_get_item(dict, "NS.objects");
        if (!items || plist_get_node_type(items) != PLIST_ARRAY) {
            fail("a list without entries");
            return {};
        }
        ArchiveValue::List list;
        uint32_t n = plist_array_get_size(items);
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t ref = 0;
            if (!uidOf(plist_array_get_item(items, i), ref))
                return {};
            ArchiveValue item = valueAt(coder, ref);
            if (error)
                return {};
            // The archiver drops none entries from lists, so a reference to "$null" in one is
            // treated as corruption.
            if (item.isNull()) {
                fail("a list holds none");
                return {};
            }
            list.push_back(std::move(item));
        }
        return ArchiveValue::list(std::move(list));
    }
    if (*name == "NSDictionary" || *name == "NSMutableDictionary") {
        plist_t keys = plist_dict_get_item(dict, "NS.keys");
        plist_t items = plist_dict_get_item(dict, "NS.objects");
        // Keys and values are paired by position, so arrays of unequal length would leave entries
        // without a partner.
        if (!keys || !items || plist_get_node_type(keys) != PLIST_ARRAY || plist_get_node_type(items) != PLIST_ARRAY ||
            plist_array_get_size(keys) != plist_array_get_size(items)) {
            fail("a dictionary with unmatched keys and values");
            return {};
        }
        ArchiveValue::Dictionary out;
        uint32_t n = plist_array_get_size(keys);
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t keyRef = 0, valueRef = 0;
            if (!uidOf(plist_array_get_item(keys, i), keyRef) || !uidOf(plist_array_get_item(items, i), valueRef))
                return {};
            ArchiveValue k = valueAt(coder, keyRef);
            ArchiveValue v = valueAt(coder, valueRef);
            if (error)
                return {};
            if (!k.stringValue() || v.isNull()) {
                fail("a dictionary key is not a string or its value is none");
                return {};
            }
            // When a key occurs twice, the later value wins.
            out[*k.stringValue()] = std::move(v);
        }
        return ArchiveValue::dictionary(std::move(out));
    }
    // The archiver writes texts and bytes as plain table entries; these wrapped forms, and the
    // data objects below, are accepted in addition.
    if (*name == "NSString" || *name == "NSMutableString") {
        auto s = stringNode(plist_dict_get_item(dict, "NS.string"));
        if (!s) {
            fail("a string object without its text");
            return {};
        }
        return ArchiveValue::string(*s);
    }
    if (*name == "NSData" || *name == "NSMutableData") {
        plist_t d = plist_dict_get_item(dict, "NS.data");
        if (!d || plist_get_node_type(d) != PLIST_DATA) {
            fail("a data object without its bytes");
            return {};
        }
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(d, &length);
        return ArchiveValue::data(p ? Data(p, p + length) : Data());
    }
    if (*name == kColorClass) {
        double c[4] = { 0, 0, 0, 1 };
        const char* keys[4] = { "UIRed", "UIGreen", "UIBlue", "UIAlpha" };
        for (int i = 0; i < 4; ++i) {
            plist_t n = plist_dict_get_item(dict, keys[i]);
            ArchiveValue v;
            // Each component must be there, but its number type is free: an integer 1 serves as
            // well as 1.0.
            if (!n || !numberNode(n, v)) {
                fail("a colour without its components");
                return {};
            }
            c[i] = v.realValue();
        }
        return ArchiveValue::color(Color { c[0], c[1], c[2], c[3] });
    }

    ArchiveFactory factory = factoryFor(*name);
    if (!factory) {
        fail("the class " + *name + " is not allowed");
        return {};
    }
    // The factory reads its fields through coder, whose decode methods look in the top dictionary.
    // Nested objects push their own above it, so each push needs its pop for the outer object's
    // next field to be found.
    current.push_back(dict);
    currentClass.push_back(*name);
    ArchivablePtr object = factory(coder);
    current.pop_back();
    currentClass.pop_back();
    // Decode methods hand out defaults after an error, so the factory may still have made an
    // object; it is dropped here.
    if (error)
        return {};
    // A factory may return null without reporting an error; that counts as a failure too.
    if (!object) {
        fail("an object of class " + *name + " could not be made");
        return {};
    }
    return ArchiveValue::object(std::move(object));
}

KeyedUnarchiver::KeyedUnarchiver() : m_impl(std::make_unique<Impl>()) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;

// Reads an archive and returns its root object. The checks go from the outside in: header, layout,
// parsing, archive marks, object table, and then the graph itself. The coder lives for this call
// alone, so a factory must not keep a reference to it.
Result<ArchivablePtr> KeyedUnarchiver::unarchiveObject(const std::string& bytes) {
    // The size is tested first because memcmp reads 8 bytes; the upper limit exists because
    // plist_from_bin takes a 32-bit length.
    if (bytes.size() < 8 || bytes.size() > std::numeric_limits<uint32_t>::max() || std::memcmp(bytes.data(), "bplist00", 8) != 0)
        return corrupt("not a binary property list");
    // An empty result means the layout was accepted. This has to come before the bytes reach the
    // parser.
    std::string shape = detail::checkBinaryPlistShape(bytes);
    if (!shape.empty())
        return corrupt(shape);
    plist_t parsed = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    if (!parsed)
        return corrupt("broken property list");
    KeyedUnarchiver coder;
    Impl& impl = *coder.m_impl;
    // Takes ownership at once, so each return below frees the tree.
    impl.root.reset(parsed);
    if (plist_get_node_type(parsed) != PLIST_DICT)
        return corrupt("the top level is not a dictionary");
    if (stringNode(plist_dict_get_item(parsed, "$archiver")) != std::optional<std::string>("NSKeyedArchiver"))
        return corrupt("not a keyed archive");
    plist_t version = plist_dict_get_item(parsed, "$version");
    uint64_t versionValue = 0;
    // The comma expression reads the number after its type has been confirmed, then compares it.
    if (!version || plist_get_node_type(version) != PLIST_UINT || (plist_get_uint_val(version, &versionValue), versionValue != 100000))
        return corrupt("unknown archive version");
    plist_t top = plist_dict_get_item(parsed, "$top");
    impl.objects = plist_dict_get_item(parsed, "$objects");
    if (!top || plist_get_node_type(top) != PLIST_DICT || !impl.objects || plist_get_node_type(impl.objects) != PLIST_ARRAY)
        return corrupt("the archive has no object table");
    impl.count = plist_array_get_size(impl.objects);
    // A usable archive has at least two entries, "$null" and the root.
    if (impl.count < 2 || stringNode(plist_array_get_item(impl.objects, 0)) != std::optional<std::string>(kNull))
        return corrupt("the object table does not start with $null");
    // One slot per table entry, so an id can index state and cache directly.
    impl.state.assign(impl.count, Impl::NotStarted);
    impl.cache.assign(impl.count, ArchiveValue());

    uint64_t rootId = 0;
    if (!impl.uidOf(plist_dict_get_item(top, "root"), rootId))
        return *impl.error;
    ArchiveValue root = impl.valueAt(coder, rootId);
    if (impl.error)
        return *impl.error;
    ArchivablePtr object = root.objectValue();
    // A root that is a list, a string or "$null" decodes without an error, but it holds no object
    // to return.
    if (!object)
        return corrupt("the root is not an object");
    return object;
}

namespace {
// The node under key in the current object, or none.
plist_t lookup(const KeyedUnarchiver::Impl& impl, const std::string& key) {
    // Once an error is recorded, keys look absent. A factory's remaining decode calls then return
    // defaults, and the first error stands.
    if (impl.current.empty() || impl.error)
        return nullptr;
    return plist_dict_get_item(impl.current.back(), escapeKey(key).c_str());
}
}  // namespace

// False for a value encoded as none, whose key was left out, and also after a failure.
bool KeyedUnarchiver::containsValueForKey(const std::string& key) const { return lookup(*m_impl, key) != nullptr; }

// Lets a factory reject what it has read with an error of its own; an earlier error is kept.
void KeyedUnarchiver::failWithError(Error error) {
    if (!m_impl->error)
        m_impl->error = std::move(error);
}

// For a key that is present but unusable. An absent key does not come here, as it gives the caller
// a default instead.
void KeyedUnarchiver::failWrongKind(const std::string& key) {
    std::string cls = m_impl->currentClass.empty() ? std::string("?") : m_impl->currentClass.back();
    m_impl->fail("the value under \"" + key + "\" of " + cls + " has the wrong kind");
}

bool KeyedUnarchiver::hasFailed() const { return m_impl->error.has_value(); }

std::string KeyedUnarchiver::currentClassName() const { return m_impl->currentClass.empty() ? std::string() : m_impl->currentClass.back(); }

// Follows the reference stored under key. None can mean absent, "$null" or failed, which hasFailed
// tells apart. Inline nodes are refused here; decodeNumber and geometryText look at those before
// calling this.
ArchiveValue KeyedUnarchiver::decodeValue(const std::string& key) {
    plist_t node = lookup(*m_impl, key);
    if (!node)
        return {};
    uint64_t id = 0;
    if (plist_get_node_type(node) != PLIST_UID) {
        failWrongKind(key);
        return {};
    }
    if (!m_impl->uidOf(node, id))
        return {};
    return m_impl->valueAt(*this, id);
}

namespace {
// A number stored inline or as a number object; none when absent; a failure for other kinds.
std::optional<ArchiveValue> decodeNumber(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& impl, const std::string& key) {
    plist_t node = lookup(impl, key);
    if (!node)
        return std::nullopt;
    ArchiveValue v;
    if (numberNode(node, v))
        return v;
    if (plist_get_node_type(node) == PLIST_UID) {
        v = coder.decodeValue(key);
        // A reference must lead to a number, so one to "$null" is reported as the wrong kind,
        // unlike an absent key.
        if (v.isNumber())
            return v;
    }
    coder.failWrongKind(key);
    return std::nullopt;
}
}  // namespace

bool KeyedUnarchiver::decodeBool(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    return v && v->boolValue();
}

// Takes other number kinds too: a boolean gives 0 or 1, and a real loses its fraction. A number
// that does not fit is a failure instead of being cut down; an absent key gives 0.
int32_t KeyedUnarchiver::decodeInt32(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    if (!v)
        return 0;
    if (v->kind() == ArchiveValue::Kind::Real) {
        double d = v->realValue();
        // The limits lie one beyond the range because the cast drops the fraction: 2147483647.9
        // becomes 2147483647 and -2147483648.5 becomes -2147483648. The negated form also catches
        // NaN, for which both comparisons are false.
        if (!(d > -2147483649.0 && d < 2147483648.0)) {
            failWrongKind(key);
            return 0;
        }
        return static_cast<int32_t>(d);
    }
    int64_t i = v->integerValue();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        failWrongKind(key);
        return 0;
    }
    return static_cast<int32_t>(i);
}

// A real is converted by integerValue, so one outside the 64-bit range gives 0 without recording a
// failure.
int64_t KeyedUnarchiver::decodeInt64(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    return v ? v->integerValue() : 0;
}

float KeyedUnarchiver::decodeFloat(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    return v ? static_cast<float>(v->realValue()) : 0.0f;
}

double KeyedUnarchiver::decodeDouble(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    return v ? v->realValue() : 0.0;
}

namespace {
// Needs all four fields as integer nodes. out is assigned at the very end, so a refused node
// leaves it untouched.
bool timeFromNode(plist_t node, Time& out) {
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return false;
    uint64_t fields[4];
    const char* names[4] = { "value", "timescale", "flags", "epoch" };
    for (int i = 0; i < 4; ++i) {
        plist_t n = plist_dict_get_item(node, names[i]);
        if (!n || plist_get_node_type(n) != PLIST_UINT)
            return false;
        plist_get_uint_val(n, &fields[i]);
    }
    int64_t timescale = static_cast<int64_t>(fields[1]);
    // Must come before the narrowing casts: a timescale of 2147483648 would otherwise turn into a
    // negative number.
    if (timescale < 0 || timescale > std::numeric_limits<int32_t>::max() || fields[2] > std::numeric_limits<uint32_t>::max())
        return false;
    out = Time { static_cast<int64_t>(fields[0]), static_cast<int32_t>(timescale), static_cast<uint32_t>(fields[2]),
                 static_cast<int64_t>(fields[3]) };
    return true;
}
}  // namespace

// An absent key gives Time::invalid() without an error; a malformed node gives the same value and
// records a failure.
Time KeyedUnarchiver::decodeTime(const std::string& key) {
    plist_t node = lookup(*m_impl, key);
    if (!node)
        return Time::invalid();
    Time t;
    if (!timeFromNode(node, t)) {
        failWrongKind(key);
        return Time::invalid();
    }
    return t;
}

TimeRange KeyedUnarchiver::decodeTimeRange(const std::string& key) {
    plist_t node = lookup(*m_impl, key);
    if (!node)
        return TimeRange::invalid();
    TimeRange r;
    // The type test has to be first, since the lookups after it need a dictionary. Both times must
    // be well formed, or the whole range is refused.
    if (plist_get_node_type(node) != PLIST_DICT || !timeFromNode(plist_dict_get_item(node, "start"), r.start) ||
        !timeFromNode(plist_dict_get_item(node, "duration"), r.duration)) {
        failWrongKind(key);
        return TimeRange::invalid();
    }
    return r;
}

namespace {
// The archiver writes geometry as inline text, but a reference to a string entry is accepted as
// well. None means absent or failed.
std::optional<std::string> geometryText(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& impl, const std::string& key) {
    plist_t node = lookup(impl, key);
    if (!node)
        return std::nullopt;
    if (auto s = stringNode(node))
        return s;
    if (plist_get_node_type(node) == PLIST_UID) {
        ArchiveValue v = coder.decodeValue(key);
        if (v.stringValue())
            return *v.stringValue();
    }
    coder.failWrongKind(key);
    return std::nullopt;
}
}  // namespace

Point KeyedUnarchiver::decodePoint(const std::string& key) {
    auto text = geometryText(*this, *m_impl, key);
    Point p;
    if (text && !parsePair(*text, p.x, p.y)) {
        failWrongKind(key);
        // Gives back a fresh zero point, because parsePair may have filled x before y failed.
        return {};
    }
    return p;
}

Size KeyedUnarchiver::decodeSize(const std::string& key) {
    auto text = geometryText(*this, *m_impl, key);
    Size s;
    if (text && !parsePair(*text, s.width, s.height)) {
        failWrongKind(key);
        return {};
    }
    return s;
}

Rect KeyedUnarchiver::decodeRect(const std::string& key) {
    auto text = geometryText(*this, *m_impl, key);
    if (!text)
        return {};
    // "{{x, y}, {w, h}}"
    std::string_view t = *text;
    size_t split = t.find("}, {");
    Rect r;
    // Traced for "{{0, 0}, {320, 240}}", 20 characters long: split is 6, so the origin is the 6
    // characters from 1, "{0, 0}", and the size is the 20 - 6 - 4 = 10 characters from 9, "{320,
    // 240}".
    if (t.size() < 4 || t.substr(0, 2) != "{{" || t.substr(t.size() - 2) != "}}" || split == std::string_view::npos ||
        !parsePair(t.substr(1, split), r.origin.x, r.origin.y) ||
        !parsePair(t.substr(split + 3, t.size() - split - 4), r.size.width, r.size.height)) {
        failWrongKind(key);
        return {};
    }
    return r;
}

// An absent key and a reference to "$null" both give none without an error; another kind of value
// gives none and a failure. decodeData, decodeColor and decodeObject follow the same rule.
std::optional<std::string> KeyedUnarchiver::decodeString(const std::string& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.stringValue()) {
        failWrongKind(key);
        return std::nullopt;
    }
    return *v.stringValue();
}

std::optional<Data> KeyedUnarchiver::decodeData(const std::string& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.dataValue()) {
        failWrongKind(key);
        return std::nullopt;
    }
    return *v.dataValue();
}

std::optional<Color> KeyedUnarchiver::decodeColor(const std::string& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.colorValue()) {
        failWrongKind(key);
        return std::nullopt;
    }
    return *v.colorValue();
}

// Returns the base pointer. An object of another registered class under this key is no error here,
// so the caller has to check for the class it expects.
ArchivablePtr KeyedUnarchiver::decodeObject(const std::string& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull())
        return nullptr;
    if (!v.objectValue()) {
        failWrongKind(key);
        return nullptr;
    }
    return v.objectValue();
}

}  // namespace foundation
