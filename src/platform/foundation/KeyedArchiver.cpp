// Writing keyed archives: ArchiveValue and the archiver.
#include "foundation/KeyedArchive.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include <plist/plist.h>

#include "foundation/BinaryPlistCheck.hpp"
#include "foundation/KeyedArchivePlist.hpp"

namespace foundation {
namespace {

using detail::PlistOwner;
// Turns a graph of archivable objects into a binary property list in keyed-archive form, and
// defines the accessors of the value type that carries its contents. The archiver keeps one flat
// table of nodes, and entries point at each other by index into it. An object's encodeWithCoder
// calls back into the encode methods, which either put a plain node straight into the dictionary
// on top of a stack, or write the value to the table and store its index. The first error is
// remembered while the walk goes on, and archivedData tests it before building any output.
constexpr const char* kNull = detail::kArchiveNull;
constexpr const char* kArrayClass = detail::kArchiveArrayClass;
constexpr const char* kDictionaryClass = detail::kArchiveDictionaryClass;
constexpr const char* kColorClass = detail::kArchiveColorClass;

std::string escapeKey(const std::string& key) { return detail::escapeArchiveKey(key); }

std::string shortest(double v) {
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that from_chars reads back as the
    // same double: 0.5 gives "0.5" and 2.0 gives "2". A long result such as
    // -2.2250738585072014e-308 takes 24 characters, so the buffer has room. No terminator is
    // written, hence the length from res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

// MARK: ArchiveValue

ArchiveValue ArchiveValue::object(ArchivablePtr v) {
    // A null pointer gives the null value, not an object value that holds null; writeReferenced
    // dereferences an object value's pointer without testing it.
    if (!v)
        return {};
    return ArchiveValue(Storage(std::in_place_index<7>, std::move(v)));
}

ArchiveValue ArchiveValue::list(List v) {
    // The entries move into a shared const block, so copies of the value share them and cannot
    // change them for one another.
    return ArchiveValue(Storage(std::in_place_index<8>, std::make_shared<const List>(std::move(v))));
}

ArchiveValue ArchiveValue::dictionary(Dictionary v) {
    return ArchiveValue(Storage(std::in_place_index<9>, std::make_shared<const Dictionary>(std::move(v))));
}

// Converts between number kinds without failing: a nonzero number is true, and so is NaN because
// NaN != 0 holds. Kinds that are not numbers give false.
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
        // Casting a double outside the int64 range is undefined, so such values give 0, as do NaN
        // and the infinities. The literal is 2^63, one more than the largest int64. The lower test
        // also turns away -2^63 itself. Anything else is cut toward zero: 2.9 gives 2 and -2.9
        // gives -2.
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

// The pointer is borrowed from the shared block and stays valid while some copy of this value
// holds it. Other kinds give null.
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
    switch (kind()) {
    // Lists and dictionaries sit behind shared pointers, so comparing the storage would compare
    // addresses. Comparing the contents makes two separately built lists with equal entries equal,
    // at any nesting. Objects go to the default case and are equal only when they are the same
    // object.
    case Kind::List: return *listValue() == *other.listValue();
    case Kind::Dictionary: return *dictionaryValue() == *other.dictionaryValue();
    default: return m_storage == other.m_storage;
    }
}

// MARK: KeyedArchiver

struct KeyedArchiver::Impl {
    // Owns each node until archivedData hands them to the output array. Growth of the vector moves
    // the owners but not the nodes, so raw pointers to the nodes stay good.
    std::vector<PlistOwner> objects;             // "$objects", index 0 is "$null"
    std::unordered_map<const void*, uint64_t> objectIds;
    // Objects are known by address, so every object written is kept alive until the archive is
    // done: a temporary freed mid-archive must not lend its address to a later one.
    std::vector<ArchivablePtr> keepAlive;
    // Objects whose encodeWithCoder is still running; meeting one of them again means a cycle.
    std::set<const void*> inProgress;
    std::map<std::string, uint64_t> stringIds;
    // The kind is part of the key, so true, the integer 1 and the real 1.0 get three entries and
    // each reads back as its own kind.
    std::map<std::pair<int, uint64_t>, uint64_t> numberIds;  // (kind, bits)
    std::map<std::string, uint64_t> classIds;
    // Borrowed pointers into the object table. The last one receives what the encode methods
    // write, and the stack is empty outside encodeWithCoder.
    std::vector<plist_t> current;  // the dictionaries of the objects being written
    // Counts the objects, lists and dictionaries now open, since each of them adds a level of
    // recursion.
    int depth { 0 };
    std::optional<Error> error;

    uint64_t append(plist_t node) {
        objects.emplace_back(node);
        return objects.size() - 1;
    }

    void fail(std::string message) {
        // Later failures often follow from the first one, so only the first message is kept.
        if (!error)
            error = Error(kArchiveErrorDomain, kArchiveWriteError, "The archive could not be written: " + message);
    }

    uint64_t internString(const std::string& text) {
        // The lookup uses the cleaned text, so strings that become equal once cleaned share one
        // entry.
        std::string s = detail::plistSafeString(text);
        auto it = stringIds.find(s);
        if (it != stringIds.end())
            return it->second;
        uint64_t id = append(plist_new_string(s.c_str()));
        stringIds.emplace(s, id);
        return id;
    }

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
            node = plist_new_uint(static_cast<uint64_t>(v.integerValue()));
            break;
        default: {
            double d = v.realValue();
            uint64_t bits;
            // Reals are matched by their bits, not by ==. That keeps 0.0 and -0.0 apart, and lets
            // a NaN find an earlier NaN with the same bits.
            std::memcpy(&bits, &d, sizeof bits);
            key = { 3, bits };
            node = plist_new_real(d);
            break;
        }
        }
        auto it = numberIds.find(key);
        if (it != numberIds.end()) {
            // The node was made before the lookup, so on a hit nobody else owns it and it has to
            // be freed here.
            plist_free(node);
            return it->second;
        }
        uint64_t id = append(node);
        numberIds.emplace(key, id);
        return id;
    }

    uint64_t classId(const std::string& name, const std::vector<std::string>& hierarchy) {
        // Classes are matched by name alone, so the hierarchy given the first time a name is seen
        // is the one the archive carries.
        auto it = classIds.find(name);
        if (it != classIds.end())
            return it->second;
        plist_t dict = plist_new_dict();
        plist_t classes = plist_new_array();
        for (const auto& c : hierarchy)
            plist_array_append_item(classes, plist_new_string(detail::plistSafeString(c).c_str()));
        // The class list runs from the class itself to NSObject, which is added when the caller
        // left it out: { "UIColor" } is written as UIColor, NSObject.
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
        plist_t dict = plist_new_dict();
        // The table owns the dictionary from here on; the caller gets a borrowed pointer to fill.
        // Taking the index before the contents are written gives a container a lower index than
        // the entries its contents add.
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

uint64_t writeObject(KeyedArchiver& archiver, KeyedArchiver::Impl& impl, const Archivable& object) {
    const void* identity = &object;
    // This has to come before the lookup below, because an object enters objectIds only once it is
    // complete. With A holding B and B holding A, the second visit to A ends here instead of
    // recursing without end.
    if (impl.inProgress.count(identity)) {
        impl.fail("the object graph has a cycle through " + object.className());
        return 0;
    }
    auto known = impl.objectIds.find(identity);
    // An object reached twice is written once, and both places refer to the same index. No depth
    // is needed for that, so the limit is tested afterwards.
    if (known != impl.objectIds.end())
        return known->second;
    if (impl.depth >= kMaxArchiveDepth) {
        impl.fail("objects are nested too deeply");
        return 0;
    }
    auto [id, dict] = impl.begin();
    impl.inProgress.insert(identity);
    // From here until the pop, the encode methods called by the object write into its own
    // dictionary. Nested objects push and pop in turn, so the stack is back to this state when
    // each of them returns.
    impl.current.push_back(dict);
    ++impl.depth;
    object.encodeWithCoder(archiver);
    --impl.depth;
    impl.current.pop_back();
    impl.inProgress.erase(identity);
    std::string name = object.className();
    auto hierarchy = object.classHierarchy();
    // The class list must start with the object's own class, so a hierarchy that names only the
    // parents gets it put in front.
    if (hierarchy.empty() || hierarchy.front() != name)
        hierarchy.insert(hierarchy.begin(), name);
    impl.finish(dict, name, hierarchy);
    impl.objectIds.emplace(identity, id);
    return id;
}

uint64_t writeReferenced(KeyedArchiver& archiver, KeyedArchiver::Impl& impl, const ArchiveValue& value) {
    using Kind = ArchiveValue::Kind;
    switch (value.kind()) {
    case Kind::Null: return 0;
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Real: return impl.internNumber(value);
    case Kind::String: return impl.internString(*value.stringValue());
    case Kind::Data: {
        const Data& d = *value.dataValue();
        // Data is not matched against earlier entries: the same bytes encoded twice take two
        // entries. Colours, lists and dictionaries behave the same way.
        return impl.append(plist_new_data(reinterpret_cast<const char*>(d.data()), d.size()));
    }
    case Kind::Color: {
        const Color& c = *value.colorValue();
        auto [id, dict] = impl.begin();
        plist_dict_set_item(dict, "UIRed", plist_new_real(c.r));
        plist_dict_set_item(dict, "UIGreen", plist_new_real(c.g));
        plist_dict_set_item(dict, "UIBlue", plist_new_real(c.b));
        plist_dict_set_item(dict, "UIAlpha", plist_new_real(c.a));
        impl.finish(dict, kColorClass, { kColorClass });
        return id;
    }
    case Kind::Object: {
        ArchivablePtr object = value.objectValue();
        // Must happen before the object is written, since its address is about to become a key in
        // objectIds.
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
            // Null entries are dropped, so a list of a, null, b is written as a, b and later
            // positions move up. The unarchiver refuses a list that refers to "$null".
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
            // The key is skipped along with its null value, so that the two arrays keep the same
            // length and entry i of one belongs to entry i of the other.
            if (item.isNull())
                continue;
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

plist_t timeNode(const Time& t) {
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "value", plist_new_uint(static_cast<uint64_t>(t.value)));
    // Widening to int64 first keeps the sign in the unsigned node, so the reader sees a negative
    // number as negative when it casts back.
    plist_dict_set_item(d, "timescale", plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(t.timescale))));
    plist_dict_set_item(d, "flags", plist_new_uint(t.flags));
    plist_dict_set_item(d, "epoch", plist_new_uint(static_cast<uint64_t>(t.epoch)));
    return d;
}

}  // namespace

Result<std::string> KeyedArchiver::archivedData(const Archivable& root) {
    KeyedArchiver archiver;
    Impl& impl = *archiver.m_impl;
    // "$null" has to be the first append: index 0 stands for no value in writeReferenced and in
    // the unarchiver. The root object then gets index 1.
    impl.append(plist_new_string(kNull));
    uint64_t rootId = writeObject(archiver, impl, root);
    // After a failure the table can hold half-filled dictionaries and references to 0 in place of
    // real values, so nothing is built from it.
    if (impl.error)
        return *impl.error;

    PlistOwner top(plist_new_dict());
    plist_t topDict = static_cast<plist_t>(top.get());
    plist_dict_set_item(topDict, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(topDict, "$version", plist_new_uint(100000));
    plist_t rootRef = plist_new_dict();
    plist_dict_set_item(rootRef, "root", plist_new_uid(rootId));
    plist_dict_set_item(topDict, "$top", rootRef);
    plist_t objects = plist_new_array();
    for (auto& o : impl.objects)
        plist_array_append_item(objects, static_cast<plist_t>(o.release()));
    impl.objects.clear();
    plist_dict_set_item(topDict, "$objects", objects);

    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(topDict, &bytes, &length);
    if (!bytes || length == 0)
        return Error(kArchiveErrorDomain, kArchiveWriteError, "The archive could not be written");
    // The bytes are copied out because the buffer belongs to libplist and goes back through its
    // own free function.
    std::string out(bytes, length);
    plist_to_bin_free(bytes);
    return out;
}

static void setInline(KeyedArchiver::Impl& impl, const std::string& key, plist_t node) {
    if (impl.current.empty()) {
        // Callers hand over the node, so with no object being encoded it has to be freed here.
        // When there is one, its dictionary takes the node, replacing an earlier value under the
        // same key.
        plist_free(node);
        return;
    }
    plist_dict_set_item(impl.current.back(), escapeKey(key).c_str(), node);
}

void KeyedArchiver::encodeBool(const std::string& key, bool value) { setInline(*m_impl, key, plist_new_bool(value)); }
void KeyedArchiver::encodeInt32(const std::string& key, int32_t value) { encodeInt64(key, value); }
void KeyedArchiver::encodeInt64(const std::string& key, int64_t value) {
    setInline(*m_impl, key, plist_new_uint(static_cast<uint64_t>(value)));
}
void KeyedArchiver::encodeFloat(const std::string& key, float value) { setInline(*m_impl, key, plist_new_real(static_cast<double>(value))); }
void KeyedArchiver::encodeDouble(const std::string& key, double value) { setInline(*m_impl, key, plist_new_real(value)); }

void KeyedArchiver::encodeTime(const std::string& key, const Time& value) { setInline(*m_impl, key, timeNode(value)); }

void KeyedArchiver::encodeTimeRange(const std::string& key, const TimeRange& value) {
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "start", timeNode(value.start));
    plist_dict_set_item(d, "duration", timeNode(value.duration));
    setInline(*m_impl, key, d);
}

void KeyedArchiver::encodePoint(const std::string& key, const Point& value) {
    // Geometry is stored as text: x 0.5 and y 2 give "{0.5, 2}". The comma and the space are both
    // required by parsePair when it is read back.
    setInline(*m_impl, key, plist_new_string(("{" + shortest(value.x) + ", " + shortest(value.y) + "}").c_str()));
}

void KeyedArchiver::encodeSize(const std::string& key, const Size& value) {
    setInline(*m_impl, key, plist_new_string(("{" + shortest(value.width) + ", " + shortest(value.height) + "}").c_str()));
}

void KeyedArchiver::encodeRect(const std::string& key, const Rect& value) {
    std::string text = "{{" + shortest(value.origin.x) + ", " + shortest(value.origin.y) + "}, {" + shortest(value.size.width) + ", " +
                       shortest(value.size.height) + "}}";
    setInline(*m_impl, key, plist_new_string(text.c_str()));
}

// The Number variants store a reference to a shared number entry, where encodeBool and its
// siblings store the number in place. The unarchiver's number methods read both forms.
void KeyedArchiver::encodeBoolNumber(const std::string& key, bool value) { encodeValue(key, ArchiveValue::boolean(value)); }
void KeyedArchiver::encodeIntegerNumber(const std::string& key, int64_t value) { encodeValue(key, ArchiveValue::integer(value)); }
void KeyedArchiver::encodeFloatNumber(const std::string& key, float value) { encodeValue(key, ArchiveValue::real(static_cast<double>(value))); }
void KeyedArchiver::encodeRealNumber(const std::string& key, double value) { encodeValue(key, ArchiveValue::real(value)); }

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
    // The value type holds a non-const pointer, hence the cast; the archiver itself reaches the
    // object through a const reference.
    encodeValue(key, ArchiveValue::object(std::const_pointer_cast<Archivable>(value)));
}

void KeyedArchiver::encodeValue(const std::string& key, const ArchiveValue& value) {
    Impl& impl = *m_impl;
    if (impl.current.empty())
        return;
    plist_t dict = impl.current.back();
    if (value.isNull()) {
        // Encoding null removes what an earlier call stored under the key, so the last call
        // decides. An absent key is how null is written.
        if (plist_dict_get_item(dict, escapeKey(key).c_str()))
            plist_dict_remove_item(dict, escapeKey(key).c_str());
        return;
    }
    // Writing the value can push and pop other dictionaries, but the stack is level again on
    // return, so setInline stores the index in the object that made this call.
    uint64_t id = writeReferenced(*this, impl, value);
    setInline(impl, key, plist_new_uid(id));
}

}  // namespace foundation
