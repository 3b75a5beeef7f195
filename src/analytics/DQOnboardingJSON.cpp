#include "analytics/DQOnboardingJSON.hpp"

#include <iterator>
#include <span>
#include <vector>

#include "analytics/DQOnboardingFlow.hpp"

using foundation::Error;
using nlohmann::json;

namespace dqonboarding {
namespace {

constexpr const char* kConfigurationFlowPath[] = { "dynamicContent", "onboarding" };

Error decodingError(DQOnboardingFlowDecodingError code, std::string message) {
    return Error(kDQOnboardingFlowDecodingErrorDomain, static_cast<long>(code), std::move(message));
}

// Hands the parser one byte at a time and leaves behind how far it has read, so the builder can
// tell how many bytes a value spans.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* position, const char** cursor) : m_position(position), m_cursor(cursor) {}
    reference operator*() const { return *m_position; }
    CountingIterator& operator++() {
        *m_cursor = ++m_position;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return m_position == other.m_position; }

private:
    const char* m_position;
    const char** m_cursor;
};

// Builds the document from parser events, stopping at the first event that breaks a limit. The
// parser itself keeps its nesting on the heap, so deep input cannot exhaust the stack.
//
// Only the value at `path` (a chain of object keys from the root; empty: the root itself) and
// the containers leading to it are built, and only that value is held to the limits. Everything
// beside the path is skipped: its events are counted for nesting and dropped.
class BoundedBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    BoundedBuilder(std::span<const char* const> path, const char* begin, const char* const* cursor)
        : m_path(path), m_cursor(cursor), m_limitedStart(begin) {}

    bool null() { return place(json(nullptr)); }
    bool boolean(bool v) { return place(json(v)); }
    bool number_integer(number_integer_t v) { return place(json(v)); }
    bool number_unsigned(number_unsigned_t v) { return place(json(v)); }
    bool number_float(number_float_t v, const string_t&) { return place(json(v)); }
    bool string(string_t& v) { return place(json(std::move(v))); }
    bool binary(binary_t&) { return fail(DQOnboardingFlowDecodingError::invalidJSON, "binary values are not JSON"); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        if (m_skipped > 0)
            return true;
        const std::size_t level = m_open.size() - 1;  // of the object the key belongs to
        if (level < m_path.size()) {
            m_keyOnPath = k == m_path[level];
            if (!m_keyOnPath)
                return true;
            if (level + 1 == m_path.size())
                m_limitedStart = *m_cursor;
        } else if (!withinByteLimit()) {
            return false;
        }
        if (m_open.back()->contains(k))
            return fail(DQOnboardingFlowDecodingError::duplicateKey, "an object names a key twice");
        m_key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        // The library's message quotes the input; keep raw bytes out of error texts.
        return fail(DQOnboardingFlowDecodingError::invalidJSON,
                    "not valid JSON or not UTF-8 (near byte " + std::to_string(position) + ")");
    }

    json takeRoot() { return std::move(m_root); }
    const std::optional<Error>& error() const { return m_error; }

private:
    bool fail(DQOnboardingFlowDecodingError code, std::string message) {
        if (!m_error)
            m_error = decodingError(code, std::move(message));
        return false;
    }

    // Whether the next value, at nesting level m_open.size(), lies on the path or under it.
    bool nextIsKept() const {
        const std::size_t level = m_open.size();
        if (level == 0 || level > m_path.size())
            return true;
        return m_open.back()->is_object() && m_keyOnPath;
    }
    bool nextIsLimited() const { return m_open.size() >= m_path.size(); }

    bool withinByteLimit() {
        if (static_cast<std::size_t>(*m_cursor - m_limitedStart) <= kDQOnboardingMaxDocumentBytes)
            return true;
        return fail(DQOnboardingFlowDecodingError::tooLarge, "the flow is too large");
    }

    bool place(json&& v) {
        if (m_skipped > 0 || !nextIsKept())
            return true;
        return add(std::move(v)) != nullptr;
    }

    bool open(json container) {
        if (m_skipped > 0 || !nextIsKept()) {
            ++m_skipped;
            return true;
        }
        if (nextIsLimited() && m_open.size() - m_path.size() >= kDQOnboardingMaxDocumentDepth)
            return fail(DQOnboardingFlowDecodingError::tooDeep, "the document is nested too deeply");
        json* v = add(std::move(container));
        if (!v)
            return false;
        m_open.push_back(v);
        return true;
    }

    bool close() {
        if (m_skipped > 0) {
            --m_skipped;
            return true;
        }
        if (m_open.size() > m_path.size() && !withinByteLimit())
            return false;
        m_open.pop_back();
        return true;
    }

    // Places a value in the open container; the pointer stays valid while that value is open,
    // because nothing is added to its parent until it is closed.
    json* add(json&& v) {
        if (nextIsLimited()) {
            if (++m_values > kDQOnboardingMaxDocumentValues) {
                fail(DQOnboardingFlowDecodingError::tooLarge, "the document holds too many values");
                return nullptr;
            }
            if (!withinByteLimit())
                return nullptr;
        }
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        auto& object = parent.get_ref<json::object_t&>();
        auto [it, inserted] = object.emplace(std::move(m_key), std::move(v));
        return &it->second;
    }

    std::span<const char* const> m_path;
    const char* const* m_cursor;
    const char* m_limitedStart;  // where the limited value begins
    json m_root;
    std::vector<json*> m_open;
    std::size_t m_skipped { 0 };  // open containers being skipped
    bool m_keyOnPath { false };
    string_t m_key;
    std::size_t m_values { 0 };
    std::optional<Error> m_error;
};

foundation::Result<json> parse(std::string_view bytes, std::span<const char* const> path) {
    const char* cursor = bytes.data();
    BoundedBuilder builder(path, bytes.data(), &cursor);
    bool ok = false;
    try {
        // Strict: one value and nothing after it but white space; no comments.
        ok = json::sax_parse(CountingIterator(bytes.data(), &cursor),
                             CountingIterator(bytes.data() + bytes.size(), &cursor), &builder,
                             json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (builder.error())
        return *builder.error();
    if (!ok)
        return decodingError(DQOnboardingFlowDecodingError::invalidJSON, "not valid JSON");
    return builder.takeRoot();
}

}  // namespace

foundation::Result<json> parseBoundedJSON(std::string_view bytes) {
    if (bytes.size() > kDQOnboardingMaxDocumentBytes)
        return decodingError(DQOnboardingFlowDecodingError::tooLarge, "the document is too large");
    return parse(bytes, {});
}

foundation::Result<json> parseConfigurationJSON(std::string_view bytes) {
    if (bytes.size() > kDQOnboardingMaxConfigurationBytes)
        return decodingError(DQOnboardingFlowDecodingError::tooLarge, "the configuration is too large");
    return parse(bytes, kConfigurationFlowPath);
}

}  // namespace dqonboarding
