#pragma once
// Keyed archives: an object graph stored key by key in a binary property list, laid out the way
// the platform's keyed archiver lays it out:
//
//   { "$archiver": "NSKeyedArchiver", "$version": 100000, "$top": { "root": UID(1) },
//     "$objects": [ "$null", <root>, ... ] }
//
// Every object in "$objects" is a dictionary of its keys plus "$class", a UID that references a
// class dictionary { "$classname": "MNTClip", "$classes": ["MNTClip", ..., "NSObject"] }.
// Strings, numbers and data are plain entries of "$objects"; lists are "NSMutableArray"
// ("NS.objects") and dictionaries "NSMutableDictionary" ("NS.keys", "NS.objects", keys sorted).
//
// Value kinds written inline in an object's dictionary:
//   bool, 32/64-bit integer, float (a 32-bit real), double      as plist booleans, integers, reals
//   Time       { "value", "timescale", "flags", "epoch" } (integers)
//   TimeRange  { "start": <Time>, "duration": <Time> }
//   Point "{x, y}", Size "{w, h}", Rect "{{x, y}, {w, h}}"   (shortest round-trip decimals)
// Value kinds written as referenced entries of "$objects":
//   strings, number objects, data, colours (class "UIColor" with "UIRed", "UIGreen", "UIBlue",
//   "UIAlpha" as doubles), archivable objects, lists and dictionaries.
//
// Writing the same graph gives the same bytes: keys keep their encode order, an object shared
// by several references is written once, equal strings and numbers are written once.
//
// Decoding accepts only classes registered with registerArchivableClass() and the plain kinds
// above. An unknown class, a wrong kind under a key, a reference cycle, nesting deeper than
// kMaxArchiveDepth, more than ArchiveLimits allow or broken bytes make the decode fail with an
// Error; nothing throws. Decoding time grows linearly with the archive.
//
// Registration is explicit (a library's registerXClasses() called at start-up and by its tests),
// because static initialisers in static libraries are dropped when nothing references them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Color.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"

namespace foundation {

class KeyedArchiver;
class KeyedUnarchiver;

using Data = std::vector<uint8_t>;

// An object stored in an archive under its class name.
class Archivable {
public:
    virtual ~Archivable() = default;
    virtual std::string className() const = 0;
    // The class followed by its superclasses, most derived first ("NSObject" is appended when
    // missing). Written as "$classes"; decoding goes by "$classname" only.
    virtual std::vector<std::string> classHierarchy() const { return { className() }; }
    // Writes the base class's keys first, then the class's own.
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

using ArchivablePtr = std::shared_ptr<Archivable>;

// Makes an object from the keys of the object being decoded (the counterpart of
// encodeWithCoder). Returns none, or calls coder.failWithError(), when the keys are unusable.
using ArchiveFactory = std::function<ArchivablePtr(KeyedUnarchiver& coder)>;

// The allow-list: only classes registered here are decoded. Thread-safe; registering a name
// again replaces its factory.
void registerArchivableClass(const std::string& className, ArchiveFactory factory);
bool isArchivableClassRegistered(const std::string& className);

// Objects nested deeper than this (objects, lists and dictionaries inside one another) make the
// decode fail instead of exhausting the stack.
inline constexpr int kMaxArchiveDepth = 64;

// What one archive may hold: entries of its object table, and entries of all its lists and
// dictionaries together. An archive past either fails before its objects are decoded.
struct ArchiveLimits {
    size_t maxObjects { 1'000'000 };
    size_t maxListEntries { 1'000'000 };
};

inline constexpr const char* kArchiveErrorDomain = "NSCocoaErrorDomain";
inline constexpr long kArchiveReadCorruptError = 4864;
inline constexpr long kArchiveWriteError = 4866;

// The 32-bit float a real number decodes to; values past the float's range become infinities.
inline float archivedFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax)
        return std::numeric_limits<float>::infinity();
    if (v < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// A plain archived value: none, a number, a string, data, a colour, an archivable object, or a
// list or dictionary of values.
class ArchiveValue {
public:
    enum class Kind { Null = 1, Bool, Integer, Real, String, Data, Color, Object, List, Dictionary };
    using List = std::vector<ArchiveValue>;
    using Dictionary = std::map<std::string, ArchiveValue>;

    ArchiveValue() = default;
    static ArchiveValue boolean(bool v) { return ArchiveValue(Storage(std::in_place_index<1>, v)); }
    static ArchiveValue integer(int64_t v) { return ArchiveValue(Storage(std::in_place_index<2>, v)); }
    static ArchiveValue real(double v) { return ArchiveValue(Storage(std::in_place_index<3>, v)); }
    static ArchiveValue string(std::string v) { return ArchiveValue(Storage(std::in_place_index<4>, std::move(v))); }
    static ArchiveValue data(Data v) { return ArchiveValue(Storage(std::in_place_index<5>, std::move(v))); }
    static ArchiveValue color(Color v) { return ArchiveValue(Storage(std::in_place_index<6>, v)); }
    // A null object gives a Null value.
    static ArchiveValue object(ArchivablePtr v);
    static ArchiveValue list(List v);
    static ArchiveValue dictionary(Dictionary v);

    Kind kind() const { return static_cast<Kind>(m_storage.index() + 1); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Bool || kind() == Kind::Integer || kind() == Kind::Real; }

    // Numbers convert among themselves as number objects do (a real truncates toward zero);
    // other kinds give 0 / false.
    bool boolValue() const;
    int64_t integerValue() const;
    double realValue() const;
    // Pointers into the value, or null when it holds another kind.
    const std::string* stringValue() const { return std::get_if<4>(&m_storage); }
    const Data* dataValue() const { return std::get_if<5>(&m_storage); }
    const Color* colorValue() const { return std::get_if<6>(&m_storage); }
    ArchivablePtr objectValue() const;
    const List* listValue() const;
    const Dictionary* dictionaryValue() const;

    // Deep equality; objects compare by identity.
    bool operator==(const ArchiveValue& other) const;

private:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Data, Color, ArchivablePtr,
                                 std::shared_ptr<const List>, std::shared_ptr<const Dictionary>>;
    explicit ArchiveValue(Storage s) : m_storage(std::move(s)) {}
    Storage m_storage;
};

// Writes an object graph. Made by archivedData(); model classes see it in encodeWithCoder().
class KeyedArchiver {
public:
    // The archive of the graph under root, as binary property-list bytes.
    static Result<std::string> archivedData(const Archivable& root);

    // Inline values.
    void encodeBool(const std::string& key, bool value);
    void encodeInt32(const std::string& key, int32_t value);
    void encodeInt64(const std::string& key, int64_t value);
    void encodeFloat(const std::string& key, float value);  // a 32-bit real: decodes to the same float
    void encodeDouble(const std::string& key, double value);
    void encodeTime(const std::string& key, const Time& value);
    void encodeTimeRange(const std::string& key, const TimeRange& value);
    void encodePoint(const std::string& key, const Point& value);
    void encodeSize(const std::string& key, const Size& value);
    void encodeRect(const std::string& key, const Rect& value);

    // Number objects (the "number (kind)" of the model's archived forms).
    void encodeBoolNumber(const std::string& key, bool value);
    void encodeIntegerNumber(const std::string& key, int64_t value);
    void encodeFloatNumber(const std::string& key, float value);
    void encodeRealNumber(const std::string& key, double value);

    // Objects. None writes nothing (and removes a value written earlier under the key).
    void encodeString(const std::string& key, const std::optional<std::string>& value);
    void encodeData(const std::string& key, const std::optional<Data>& value);
    void encodeColor(const std::string& key, const std::optional<Color>& value);
    void encodeObject(const std::string& key, const std::shared_ptr<const Archivable>& value);
    // Any plain value, list or dictionary.
    void encodeValue(const std::string& key, const ArchiveValue& value);

    // A list of objects (none entries are not allowed in a list and are skipped).
    template <class T>
    void encodeObjects(const std::string& key, const std::vector<std::shared_ptr<T>>& objects) {
        ArchiveValue::List list;
        list.reserve(objects.size());
        for (const auto& o : objects) {
            if (o)
                list.push_back(ArchiveValue::object(std::const_pointer_cast<Archivable>(std::static_pointer_cast<const Archivable>(o))));
        }
        encodeValue(key, ArchiveValue::list(std::move(list)));
    }
    // A dictionary from string keys to objects.
    template <class T>
    void encodeObjectDictionary(const std::string& key, const std::map<std::string, std::shared_ptr<T>>& objects) {
        ArchiveValue::Dictionary dict;
        for (const auto& [k, o] : objects) {
            if (o)
                dict.emplace(k, ArchiveValue::object(std::const_pointer_cast<Archivable>(std::static_pointer_cast<const Archivable>(o))));
        }
        encodeValue(key, ArchiveValue::dictionary(std::move(dict)));
    }

    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    struct Impl;  // internal

private:
    KeyedArchiver();
    std::unique_ptr<Impl> m_impl;
};

// Reads an object graph. Made by unarchiveObject(); factories read their object's keys from it.
// A decode method that finds a value of the wrong kind under its key fails the whole decode and
// returns the absent value; absent keys read as zero, none or invalid.
class KeyedUnarchiver {
public:
    static Result<ArchivablePtr> unarchiveObject(const std::string& bytes, ArchiveLimits limits = {});
    // As unarchiveObject, and the root must be a T.
    template <class T>
    static Result<std::shared_ptr<T>> unarchiveObjectOfClass(const std::string& bytes, ArchiveLimits limits = {}) {
        auto root = unarchiveObject(bytes, limits);
        if (!root)
            return root.error();
        auto typed = std::dynamic_pointer_cast<T>(root.value());
        if (!typed)
            return Error(kArchiveErrorDomain, kArchiveReadCorruptError, "The archive's root object has an unexpected class");
        return typed;
    }

    bool containsValueForKey(const std::string& key) const;

    bool decodeBool(const std::string& key);
    int32_t decodeInt32(const std::string& key);
    int64_t decodeInt64(const std::string& key);
    float decodeFloat(const std::string& key);
    double decodeDouble(const std::string& key);
    Time decodeTime(const std::string& key);            // invalid when absent
    TimeRange decodeTimeRange(const std::string& key);  // invalid when absent
    Point decodePoint(const std::string& key);
    Size decodeSize(const std::string& key);
    Rect decodeRect(const std::string& key);
    std::optional<std::string> decodeString(const std::string& key);
    std::optional<Data> decodeData(const std::string& key);
    std::optional<Color> decodeColor(const std::string& key);
    ArchivablePtr decodeObject(const std::string& key);
    ArchiveValue decodeValue(const std::string& key);  // Null when absent

    // An object of class T (or none when absent); another class fails the decode.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(const std::string& key) {
        auto object = decodeObject(key);
        if (!object)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed)
            failWrongKind(key);
        return typed;
    }
    // A list of T objects; none when absent; any other entry fails the decode.
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeObjects(const std::string& key) {
        ArchiveValue value = decodeValue(key);
        if (value.isNull())
            return std::nullopt;
        const ArchiveValue::List* list = value.listValue();
        if (!list) {
            failWrongKind(key);
            return std::nullopt;
        }
        std::vector<std::shared_ptr<T>> out;
        out.reserve(list->size());
        for (const auto& item : *list) {
            auto typed = std::dynamic_pointer_cast<T>(item.objectValue());
            if (!typed) {
                failWrongKind(key);
                return std::nullopt;
            }
            out.push_back(std::move(typed));
        }
        return out;
    }
    // A dictionary of string keys to T objects; none when absent; any other entry fails.
    template <class T>
    std::optional<std::map<std::string, std::shared_ptr<T>>> decodeObjectDictionary(const std::string& key) {
        ArchiveValue value = decodeValue(key);
        if (value.isNull())
            return std::nullopt;
        const ArchiveValue::Dictionary* dict = value.dictionaryValue();
        if (!dict) {
            failWrongKind(key);
            return std::nullopt;
        }
        std::map<std::string, std::shared_ptr<T>> out;
        for (const auto& [k, item] : *dict) {
            auto typed = std::dynamic_pointer_cast<T>(item.objectValue());
            if (!typed) {
                failWrongKind(key);
                return std::nullopt;
            }
            out.emplace(k, std::move(typed));
        }
        return out;
    }

    // Fails the whole decode (the first error is kept).
    void failWithError(Error error);
    void failWrongKind(const std::string& key);
    bool hasFailed() const;
    // The class name of the object whose keys are being read.
    std::string currentClassName() const;

    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    struct Impl;  // internal

private:
    KeyedUnarchiver();
    std::unique_ptr<Impl> m_impl;
};

// A deep copy made by archiving and unarchiving (what the model uses to copy a clip).
template <class T>
Result<std::shared_ptr<T>> copyByArchiving(const T& object) {
    auto bytes = KeyedArchiver::archivedData(object);
    if (!bytes)
        return bytes.error();
    return KeyedUnarchiver::unarchiveObjectOfClass<T>(bytes.value());
}

}  // namespace foundation
