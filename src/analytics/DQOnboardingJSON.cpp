#include "analytics/DQOnboardingJSON.hpp"

#include <vector>

#include "analytics/DQOnboardingFlow.hpp"

using foundation::Error;
using nlohmann::json;

namespace dqonboarding {
namespace {

// Builds the document from parser events, stopping at the first event that breaks a limit. The
// parser itself keeps its nesting on the heap, so deep input cannot exhaust the stack.
class BoundedBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return add(json(nullptr)) != nullptr; }
    bool boolean(bool v) { return add(json(v)) != nullptr; }
    bool number_integer(number_integer_t v) { return add(json(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return add(json(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return add(json(v)) != nullptr; }
    bool string(string_t& v) { return add(json(std::move(v))) != nullptr; }
    bool binary(binary_t&) { return fail(DQOnboardingFlowDecodingError::invalidJSON, "binary values are not JSON"); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { m_open.pop_back(); return true; }
    bool end_array() { m_open.pop_back(); return true; }

    bool key(string_t& k) {
        const json& object = *m_open.back();
        if (object.contains(k))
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
            m_error = Error(kDQOnboardingFlowDecodingErrorDomain, static_cast<long>(code), std::move(message));
        return false;
    }

    bool open(json container) {
        if (m_open.size() >= kDQOnboardingMaxDocumentDepth)
            return fail(DQOnboardingFlowDecodingError::tooDeep, "the document is nested too deeply");
        json* v = add(std::move(container));
        if (!v)
            return false;
        m_open.push_back(v);
        return true;
    }

    // Places a value in the open container; the pointer stays valid while that value is open,
    // because nothing is added to its parent until it is closed.
    json* add(json&& v) {
        if (++m_values > kDQOnboardingMaxDocumentValues) {
            fail(DQOnboardingFlowDecodingError::tooLarge, "the document holds too many values");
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

    json m_root;
    std::vector<json*> m_open;
    string_t m_key;
    std::size_t m_values { 0 };
    std::optional<Error> m_error;
};

}  // namespace

foundation::Result<json> parseBoundedJSON(std::string_view bytes) {
    if (bytes.size() > kDQOnboardingMaxDocumentBytes)
        return Error(kDQOnboardingFlowDecodingErrorDomain,
                     static_cast<long>(DQOnboardingFlowDecodingError::tooLarge),
                     "the document is too large");
    BoundedBuilder builder;
    bool ok = false;
    try {
        // Strict: one value and nothing after it but white space; no comments.
        ok = json::sax_parse(bytes.begin(), bytes.end(), &builder, json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok || builder.error()) {
        if (builder.error())
            return *builder.error();
        return Error(kDQOnboardingFlowDecodingErrorDomain,
                     static_cast<long>(DQOnboardingFlowDecodingError::invalidJSON), "not valid JSON");
    }
    return builder.takeRoot();
}

}  // namespace dqonboarding
