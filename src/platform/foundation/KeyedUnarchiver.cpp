// Reading keyed archives: the class allow-list and the unarchiver.
#include "foundation/KeyedArchive.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <plist/plist.h>

#include "foundation/BinaryPlistCheck.hpp"
#include "foundation/KeyedArchivePlist.hpp"

namespace foundation {
namespace {

using detail::PlistOwner;
// Rebuilds an object graph from a keyed archive, making objects only of classes that were
// registered beforehand. unarchiveObject checks the bytes and the top level, indexes the object
// table and resolves the root; each entry is decoded on first use and cached. For a registered
// class the factory runs with its dictionary on top of a stack, and the decode methods it calls
// read from there and resolve further entries. The first error sticks: lookups then find nothing,
// decoders return their defaults, and the whole read ends with that error. The class registry is
// shared by the process and guarded by a mutex.
constexpr const char* kNull = detail::kArchiveNull;
constexpr const char* kColorClass = detail::kArchiveColorClass;

std::string escapeKey(const std::string& key) { return detail::escapeArchiveKey(key); }

Error corrupt(const std::string& message) {
    return Error(kArchiveErrorDomain, kArchiveReadCorruptError, "The archive could not be read: " + message);
}

// Parses "{a, b}" into two doubles; the text must be exactly that shape.
bool parsePair(std::string_view text, double& a, double& b) {
    if (text.size() < 5 || text.front() != '{' || text.back() != '}')
        return false;
    // For "{1, 2}" this leaves "1, 2"; the separator is found at 1, so the halves are "1" and, two
    // characters further on, "2".
    text = text.substr(1, text.size() - 2);
    size_t comma = text.find(", ");
    if (comma == std::string_view::npos)
        return false;
    auto parse = [](std::string_view s, double& out) {
        if (s.empty())
            return false;
        auto res = std::from_chars(s.data(), s.data() + s.size(), out);
        // The number must use up its whole half. "{1, 2, 3}" fails because the second half "2, 3"
        // stops at the comma, and "{1,2}" fails earlier for want of the space. The first output
        // may already be set when the second half fails.
        return res.ec == std::errc() && res.ptr == s.data() + s.size();
    };
    return parse(text.substr(0, comma), a) && parse(text.substr(comma + 2), b);
}

std::mutex& registryMutex() {
    // Being local to a function, the mutex and the map are created on first use, so static
    // initialisers in other source files can register classes whatever order they run in.
    static std::mutex m;
    return m;
}
std::unordered_map<std::string, ArchiveFactory>& registry() {
    static std::unordered_map<std::string, ArchiveFactory> r;
    return r;
}

}  // namespace

void registerArchivableClass(const std::string& className, ArchiveFactory factory) {
    std::lock_guard lock(registryMutex());
    // Registering a name again replaces its factory.
    registry()[className] = std::move(factory);
}

bool isArchivableClassRegistered(const std::string& className) {
    std::lock_guard lock(registryMutex());
    return registry().count(className) != 0;
}

static ArchiveFactory factoryFor(const std::string& className) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(className);
    // Returns a copy so that the factory runs after the lock is released. A factory that decodes
    // nested objects comes back here, and taking the same std::mutex twice on one thread would
    // hang or worse. An unknown name gives an empty function.
    return it == registry().end() ? ArchiveFactory {} : it->second;
}

// MARK: KeyedUnarchiver

struct KeyedUnarchiver::Impl {
    enum State : uint8_t { NotStarted = 0, InProgress, Done };
    // Owns the parsed tree; the node pointers in objects and current are borrowed from it.
    PlistOwner root;
    // "$objects", indexed once: libplist finds an array entry by walking the array.
    std::vector<plist_t> objects;
    uint32_t count { 0 };
    ArchiveLimits limits;
    // A separate count is needed because the object limit does not bound it: one list can refer to
    // the same entry a million times.
    size_t listEntries { 0 };  // entries of the lists and dictionaries decoded so far
    std::vector<State> state;
    // Holds the decoded value of each finished entry, so two references to one object give the
    // same object and not two copies.
    std::vector<ArchiveValue> cache;
    std::vector<plist_t> current;
    // Runs in step with current and supplies the class name for error messages.
    std::vector<std::string> currentClass;
    int depth { 0 };
    std::optional<Error> error;

    void fail(std::string message) {
        if (!error)
            error = corrupt(message);
    }

    // The entry a UID node refers to, or none (and a failure) when the node is not a valid UID.
    bool uidOf(plist_t node, uint64_t& id) {
        // A missing node counts as a failure too, so callers can pass the result of a dictionary
        // lookup without testing it.
        if (!node || plist_get_node_type(node) != PLIST_UID) {
            fail("a reference is not a UID");
            return false;
        }
        plist_get_uid_val(node, &id);
        // After this test the index can be used on objects, state and cache directly, as all three
        // have count entries.
        if (id >= count) {
            fail("a reference points outside the object table");
            return false;
        }
        return true;
    }

    // Counts a list's or dictionary's entries against the archive's bound before they are read.
    bool admitListEntries(size_t n) {
        // Written as a subtraction so that a huge n cannot overflow a sum. With a limit of 10 and
        // 7 already counted, 3 more are accepted and 4 are refused.
        if (n > limits.maxListEntries - std::min(listEntries, limits.maxListEntries)) {
            fail("its lists hold more than " + std::to_string(limits.maxListEntries) + " entries");
            return false;
        }
        listEntries += n;
        return true;
    }

    ArchiveValue valueAt(KeyedUnarchiver& coder, uint64_t id);
    ArchiveValue decodeDictionaryEntry(KeyedUnarchiver& coder, plist_t dict);
};

namespace {

// The entries of a property-list array, in order, in one walk.
std::vector<plist_t> arrayItems(plist_t array) {
    std::vector<plist_t> items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    // The walk ends at the first missing item, so the result can be shorter than the size the
    // array reports.
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        if (!item)
            break;
        items.push_back(item);
    }
    // The iterator is a plain heap block owned by the caller; the items still belong to the array.
    free(it);
    return items;
}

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
        // Negative integers come back through this cast: a node with all 64 bits set becomes -1,
        // matching the cast the archiver made when writing.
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

std::optional<std::string> stringNode(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    // The explicit length keeps any zero bytes within the text. A missing node or one of another
    // type gives none, which differs from an empty string.
    return p ? std::string(p, length) : std::string();
}

}  // namespace

ArchiveValue KeyedUnarchiver::Impl::valueAt(KeyedUnarchiver& coder, uint64_t id) {
    // Index 0 is "$null" and decodes to the null value without failing. After an error nothing
    // more is decoded, so the recursion unwinds quickly.
    if (error || id == 0)
        return {};
    if (id >= count) {
        fail("a reference points outside the object table");
        return {};
    }
    if (state[id] == Done)
        return cache[id];
    // Reached when an entry's contents lead back to the entry itself. Without the mark, an archive
    // in which A holds B and B holds A would recurse until the stack ran out.
    if (state[id] == InProgress) {
        fail("an object refers to itself");
        return {};
    }
    plist_t node = objects[id];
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
        if (depth >= kMaxArchiveDepth) {
            fail("objects are nested too deeply");
            return {};
        }
        // Marked before its contents are decoded, so that a reference back to it is noticed. Only
        // dictionaries need the mark, as the other kinds refer to nothing.
        state[id] = InProgress;
        ++depth;
        value = decodeDictionaryEntry(coder, node);
        --depth;
        break;
    }
    default: fail("an entry of an unsupported kind"); return {};
    }
    // A failed entry is not cached. It may stay marked as in progress, which has no effect because
    // the error makes later calls return at the top.
    if (error)
        return {};
    state[id] = Done;
    cache[id] = value;
    return value;
}

ArchiveValue KeyedUnarchiver::Impl::decodeDictionaryEntry(KeyedUnarchiver& coder, plist_t dict) {
    uint64_t classRef = 0;
    if (!uidOf(plist_dict_get_item(dict, "$class"), classRef))
        return {};
    // The index was checked by uidOf. A reference to 0 lands on the "$null" string and is refused
    // below as not being a class.
    plist_t classDict = objects[classRef];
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
        // Counted before the entries are collected, so an oversized list is turned away before
        // memory is set aside for it. A list referred to from several places is decoded, and
        // counted, once.
        if (!admitListEntries(plist_array_get_size(items)))
            return {};
        ArchiveValue::List list;
        std::vector<plist_t> refs = arrayItems(items);
        list.reserve(refs.size());
        for (plist_t refNode : refs) {
            uint64_t ref = 0;
            if (!uidOf(refNode, ref))
                return {};
            ArchiveValue item = valueAt(coder, ref);
            if (error)
                return {};
            // Null entries are an error here and are not skipped; the archiver leaves them out
            // when it writes.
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
        if (!keys || !items || plist_get_node_type(keys) != PLIST_ARRAY || plist_get_node_type(items) != PLIST_ARRAY ||
            plist_array_get_size(keys) != plist_array_get_size(items)) {
            fail("a dictionary with unmatched keys and values");
            return {};
        }
        if (!admitListEntries(plist_array_get_size(keys)))
            return {};
        ArchiveValue::Dictionary out;
        std::vector<plist_t> keyRefs = arrayItems(keys);
        std::vector<plist_t> valueRefs = arrayItems(items);
        // The loop below uses one index for both vectors, so their real lengths are compared again
        // after the walk.
        if (keyRefs.size() != valueRefs.size()) {
            fail("a dictionary with unmatched keys and values");
            return {};
        }
        for (size_t i = 0; i < keyRefs.size(); ++i) {
            uint64_t keyRef = 0, valueRef = 0;
            if (!uidOf(keyRefs[i], keyRef) || !uidOf(valueRefs[i], valueRef))
                return {};
            ArchiveValue k = valueAt(coder, keyRef);
            ArchiveValue v = valueAt(coder, valueRef);
            if (error)
                return {};
            // The key may be a plain string entry or an NSString object, since both decode to a
            // string value.
            if (!k.stringValue() || v.isNull()) {
                fail("a dictionary key is not a string or its value is none");
                return {};
            }
            // When a key occurs twice, the later value replaces the earlier one.
            out[*k.stringValue()] = std::move(v);
        }
        return ArchiveValue::dictionary(std::move(out));
    }
    if (*name == "NSString" || *name == "NSMutableString") {
        // The archiver writes strings as plain entries; this reads the form in which a string is
        // an object of its own, and gives the same kind of value.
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
            // All four components must be present and stored in place as numbers; a reference to a
            // number entry is refused. Integers are accepted and converted, so a component stored
            // as 1 reads as 1.0.
            if (!n || !numberNode(n, v)) {
                fail("a colour without its components");
                return {};
            }
            c[i] = v.realValue();
        }
        return ArchiveValue::color(Color { c[0], c[1], c[2], c[3] });
    }

    // Names not handled above must be in the registry. The name in the archive does nothing but
    // select a factory, so an archive cannot bring in a class the program has not registered.
    ArchiveFactory factory = factoryFor(*name);
    if (!factory) {
        fail("the class " + *name + " is not allowed");
        return {};
    }
    // The factory's decode calls read from the top of this stack, so the dictionary must be there
    // before it runs. Objects nested inside push and pop their own.
    current.push_back(dict);
    currentClass.push_back(*name);
    ArchivablePtr object = factory(coder);
    current.pop_back();
    currentClass.pop_back();
    // Tested before the null check: a factory that gives up after a failed decode returns null,
    // and the error that caused it should be the one reported.
    if (error)
        return {};
    if (!object) {
        fail("an object of class " + *name + " could not be made");
        return {};
    }
    return ArchiveValue::object(std::move(object));
}

KeyedUnarchiver::KeyedUnarchiver() : m_impl(std::make_unique<Impl>()) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;

Result<ArchivablePtr> KeyedUnarchiver::unarchiveObject(const std::string& bytes, ArchiveLimits limits) {
    // The length test comes first so that memcmp has eight bytes to read. The upper bound is there
    // because the parser takes a 32-bit length, and the cast below would otherwise cut a larger
    // size short.
    if (bytes.size() < 8 || bytes.size() > std::numeric_limits<uint32_t>::max() || std::memcmp(bytes.data(), "bplist00", 8) != 0)
        return corrupt("not a binary property list");
    // Runs on the raw bytes before libplist sees them; a non-empty result is the reason for
    // refusal.
    std::string shape = detail::checkBinaryPlistShape(bytes);
    if (!shape.empty())
        return corrupt(shape);
    plist_t parsed = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    if (!parsed)
        return corrupt("broken property list");
    KeyedUnarchiver coder;
    Impl& impl = *coder.m_impl;
    // Ownership passes to the coder at once, so each of the returns below frees the tree.
    impl.root.reset(parsed);
    if (plist_get_node_type(parsed) != PLIST_DICT)
        return corrupt("the top level is not a dictionary");
    if (stringNode(plist_dict_get_item(parsed, "$archiver")) != std::optional<std::string>("NSKeyedArchiver"))
        return corrupt("not a keyed archive");
    plist_t version = plist_dict_get_item(parsed, "$version");
    uint64_t versionValue = 0;
    // The comma expression fetches the number only once the node is known to be an unsigned
    // integer, then compares it.
    if (!version || plist_get_node_type(version) != PLIST_UINT || (plist_get_uint_val(version, &versionValue), versionValue != 100000))
        return corrupt("unknown archive version");
    plist_t top = plist_dict_get_item(parsed, "$top");
    plist_t objects = plist_dict_get_item(parsed, "$objects");
    if (!top || plist_get_node_type(top) != PLIST_DICT || !objects || plist_get_node_type(objects) != PLIST_ARRAY)
        return corrupt("the archive has no object table");
    // Checked before the table is indexed, so the vectors below are not sized from a count above
    // the limit.
    if (plist_array_get_size(objects) > limits.maxObjects)
        return corrupt("it holds more than " + std::to_string(limits.maxObjects) + " objects");
    impl.limits = limits;
    impl.objects = arrayItems(objects);
    impl.count = static_cast<uint32_t>(impl.objects.size());
    // At least two entries are needed, "$null" and the root. Entry 0 must really be "$null",
    // because valueAt treats index 0 as null without looking at it.
    if (impl.count < 2 || stringNode(impl.objects[0]) != std::optional<std::string>(kNull))
        return corrupt("the object table does not start with $null");
    // Sized to the table before the first valueAt, which indexes both vectors without a check of
    // its own beyond count.
    impl.state.assign(impl.count, Impl::NotStarted);
    impl.cache.assign(impl.count, ArchiveValue());

    uint64_t rootId = 0;
    if (!impl.uidOf(plist_dict_get_item(top, "root"), rootId))
        return *impl.error;
    ArchiveValue root = impl.valueAt(coder, rootId);
    if (impl.error)
        return *impl.error;
    // A root that is a list, a string or "$null" decodes without error but holds no object, so it
    // is refused here.
    ArchivablePtr object = root.objectValue();
    if (!object)
        return corrupt("the root is not an object");
    return object;
}

namespace {
// The node under key in the current object, or none.
plist_t lookup(const KeyedUnarchiver::Impl& impl, const std::string& key) {
    // Outside a factory there is no current object. After an error keys also look absent, so a
    // factory that keeps on decoding gets defaults and does no further work.
    if (impl.current.empty() || impl.error)
        return nullptr;
    return plist_dict_get_item(impl.current.back(), escapeKey(key).c_str());
}
}  // namespace

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const { return lookup(*m_impl, key) != nullptr; }

void KeyedUnarchiver::failWithError(Error error) {
    // Keeps an earlier error, as fail does. Once one is set, the object being made is discarded
    // even if its factory returns one.
    if (!m_impl->error)
        m_impl->error = std::move(error);
}

void KeyedUnarchiver::failWrongKind(const std::string& key) {
    std::string cls = m_impl->currentClass.empty() ? std::string("?") : m_impl->currentClass.back();
    // Names the key and the innermost class being decoded, or "?" when there is none.
    m_impl->fail("the value under \"" + key + "\" of " + cls + " has the wrong kind");
}

bool KeyedUnarchiver::hasFailed() const { return m_impl->error.has_value(); }

std::string KeyedUnarchiver::currentClassName() const { return m_impl->currentClass.empty() ? std::string() : m_impl->currentClass.back(); }

ArchiveValue KeyedUnarchiver::decodeValue(const std::string& key) {
    plist_t node = lookup(*m_impl, key);
    if (!node)
        return {};
    uint64_t id = 0;
    // Values read through here must be stored by reference; a node stored in place under the key
    // is an error. An absent key and a reference to "$null" both give the null value without
    // failing.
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
    // The stored form is tried first, then a reference to a number entry. A reference to "$null"
    // is not a number, so it fails here, while an absent key gives none without an error.
    if (numberNode(node, v))
        return v;
    if (plist_get_node_type(node) == PLIST_UID) {
        v = coder.decodeValue(key);
        if (v.isNumber())
            return v;
    }
    coder.failWrongKind(key);
    return std::nullopt;
}
}  // namespace

bool KeyedUnarchiver::decodeBool(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    // An absent key gives false, with no error set.
    return v && v->boolValue();
}

int32_t KeyedUnarchiver::decodeInt32(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    if (!v)
        return 0;
    if (v->kind() == ArchiveValue::Kind::Real) {
        double d = v->realValue();
        // The cast cuts toward zero, so the open interval reaches almost one past each end:
        // -2147483648.9 becomes -2147483648 and fits, while 2147483648.0 does not. Stating the
        // valid range and negating it also refuses NaN, for which both comparisons are false.
        if (!(d > -2147483649.0 && d < 2147483648.0)) {
            failWrongKind(key);
            return 0;
        }
        return static_cast<int32_t>(d);
    }
    int64_t i = v->integerValue();
    // An integer too large for 32 bits is an error and is not cut down: 2147483648 fails,
    // 2147483647 passes.
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        failWrongKind(key);
        return 0;
    }
    return static_cast<int32_t>(i);
}

int64_t KeyedUnarchiver::decodeInt64(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    // Unlike decodeInt32, a stored real outside the range sets no error; integerValue turns it
    // into 0.
    return v ? v->integerValue() : 0;
}

float KeyedUnarchiver::decodeFloat(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    return v ? archivedFloat(v->realValue()) : 0.0f;
}

double KeyedUnarchiver::decodeDouble(const std::string& key) {
    auto v = decodeNumber(*this, *m_impl, key);
    return v ? v->realValue() : 0.0;
}

namespace {
bool timeFromNode(plist_t node, Time& out) {
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return false;
    uint64_t fields[4];
    const char* names[4] = { "value", "timescale", "flags", "epoch" };
    for (int i = 0; i < 4; ++i) {
        plist_t n = plist_dict_get_item(node, names[i]);
        // All four fields must be present as integers; a real such as 600.0 is refused.
        if (!n || plist_get_node_type(n) != PLIST_UINT)
            return false;
        plist_get_uint_val(n, &fields[i]);
    }
    int64_t timescale = static_cast<int64_t>(fields[1]);
    // Checked before the narrowing casts below, which would otherwise change the numbers silently:
    // a timescale of 2147483648 does not fit in int32 and is refused.
    if (timescale < 0 || timescale > std::numeric_limits<int32_t>::max() || fields[2] > std::numeric_limits<uint32_t>::max())
        return false;
    out = Time { static_cast<int64_t>(fields[0]), static_cast<int32_t>(timescale), static_cast<uint32_t>(fields[2]),
                 static_cast<int64_t>(fields[3]) };
    // A number of seconds needs a timescale to divide by; only the invalid time, the infinities
    // and indefinite go without one.
    if (out.isNumeric() && out.timescale <= 0)
        return false;
    return true;
}
}  // namespace

Time KeyedUnarchiver::decodeTime(const std::string& key) {
    plist_t node = lookup(*m_impl, key);
    // An absent key gives the invalid time with no error; a malformed node gives the same value
    // and sets the error, so hasFailed tells them apart.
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
    // The type test must come first, since the lookups of "start" and "duration" need a
    // dictionary. A range with either half missing is refused as a whole.
    if (plist_get_node_type(node) != PLIST_DICT || !timeFromNode(plist_dict_get_item(node, "start"), r.start) ||
        !timeFromNode(plist_dict_get_item(node, "duration"), r.duration)) {
        failWrongKind(key);
        return TimeRange::invalid();
    }
    return r;
}

namespace {
std::optional<std::string> geometryText(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& impl, const std::string& key) {
    plist_t node = lookup(impl, key);
    if (!node)
        return std::nullopt;
    // The archiver stores geometry text in place; a reference to a string entry is read as well.
    // Anything else is an error, and an absent key gives none.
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
    // With no text the default point is returned and no error is set. On a parse failure a fresh
    // point is returned instead of p, whose x may already have been filled in.
    if (text && !parsePair(*text, p.x, p.y)) {
        failWrongKind(key);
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
    // Finds the seam between origin and size. In "{{1, 2}, {3, 4}}", 16 characters long, it is at
    // 6, the closing brace of the origin.
    size_t split = t.find("}, {");
    Rect r;
    // With the seam at 6, the origin is the 6 characters from 1, "{1, 2}", and the size is the 16
    // - 6 - 4 = 6 characters from 9, "{3, 4}". The npos test has to come before split is used in
    // that arithmetic. Each half keeps its braces because parsePair expects them.
    if (t.size() < 4 || t.substr(0, 2) != "{{" || t.substr(t.size() - 2) != "}}" || split == std::string_view::npos ||
        !parsePair(t.substr(1, split), r.origin.x, r.origin.y) ||
        !parsePair(t.substr(split + 3, t.size() - split - 4), r.size.width, r.size.height)) {
        failWrongKind(key);
        return {};
    }
    return r;
}

std::optional<std::string> KeyedUnarchiver::decodeString(const std::string& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull())
        return std::nullopt;
    // Null and wrong kinds part ways here: null gives none quietly, while a number or a list under
    // the key sets the error and ends the whole read.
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
    // Returns a copy of the bytes, so the result does not depend on the coder or its cache.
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

ArchivablePtr KeyedUnarchiver::decodeObject(const std::string& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull())
        return nullptr;
    if (!v.objectValue()) {
        failWrongKind(key);
        return nullptr;
    }
    // Two keys that refer to the same entry give the same shared object, because valueAt answers
    // the second one from its cache.
    return v.objectValue();
}

}  // namespace foundation
