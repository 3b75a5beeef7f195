/*
 * Turns JSON into onboarding flows, turns flows back into JSON, and picks the next screen from the
 * user's answers. Decoding parses the bytes into a document and then descends from flow to
 * screens, routes and conditions, handing each level its place so that an error can name it. It
 * checks presence and type only; whether the flow makes sense as a whole is not judged here. The
 * envelope uses the same flow decoder one level further down. Encoding writes what decoding reads,
 * and routing works on the finished values without any JSON.
 */
#include "analytics/DQOnboardingFlow.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>

#include "analytics/DQOnboardingJSON.hpp"

using foundation::Error;
using foundation::Result;
using nlohmann::json;

namespace {

// Paired by position with kOperations below: entry i here is the written form of entry i there. A
// new operation must be added at the same place in both tables, or the two lookups return the
// wrong partner.
constexpr const char* kOperationRawValues[] = { "equals", "containsAny", "containsAll",
                                                "notContainsAny", "isSet" };
constexpr DQOnboardingCondition::Operation kOperations[] = {
    DQOnboardingCondition::Operation::equals,        DQOnboardingCondition::Operation::containsAny,
    DQOnboardingCondition::Operation::containsAll,   DQOnboardingCondition::Operation::notContainsAny,
    DQOnboardingCondition::Operation::isSet,
};

// Where a value sits in the document, kept as a chain of stack frames and spelled out only when
// an error needs it.
struct Where {
    // Points at the caller's frame and does not own it, so a parent must outlive its children.
    // Inside this chain a frame has either a key or an index; the root has neither.
    const Where* parent { nullptr };
    const char* key { nullptr };
    long index { -1 };

    Where child(const char* k) const { return Where { this, k, -1 }; }
    Where element(std::size_t i) const { return Where { this, nullptr, static_cast<long>(i) }; }
    std::string str() const {
        // The parents are spelled out first, then this step is added. For the "to" of the first
        // route of the third screen the text grows from "screens" to "screens[2]",
        // "screens[2].routes", "screens[2].routes[0]" and "screens[2].routes[0].to". A key
        // directly under the root gets no leading dot.
        std::string prefix = parent ? parent->str() : std::string();
        if (key)
            return prefix.empty() ? std::string(key) : prefix + "." + key;
        if (index >= 0)
            return prefix + "[" + std::to_string(index) + "]";
        return prefix;
    }
};

Error decodeError(DQOnboardingFlowDecodingError code, const Where& where, const std::string& what) {
    // An error at the root has an empty place, so the message then stands without the colon.
    std::string place = where.str();
    return Error(kDQOnboardingFlowDecodingErrorDomain, static_cast<long>(code),
                 place.empty() ? what : place + ": " + what);
}

// The value under key, or nullptr when it is missing or null (both mean "not given").
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The pointer handed back refers into the parsed document, so it may be used only while that
// document lives. A null is reported as missing, not as a wrong type.
Result<const json*> required(const json& object, const char* key, const Where& where) {
    if (const json* v = member(object, key))
        return v;
    return decodeError(DQOnboardingFlowDecodingError::missingValue, where.child(key), "missing");
}

Result<const json*> asObject(const json& v, const Where& where) {
    if (!v.is_object())
        return decodeError(DQOnboardingFlowDecodingError::wrongType, where, "an object is required");
    return &v;
}

Result<std::string> asText(const json& v, const Where& where) {
    if (!v.is_string())
        return decodeError(DQOnboardingFlowDecodingError::wrongType, where, "a text is required");
    return v.get_ref<const json::string_t&>();
}

Result<std::int64_t> asInteger(const json& v, const Where& where) {
    // Unsigned is tested first because nlohmann's is_number_integer is also true for unsigned
    // values, and its parser stores non-negative integers as unsigned. So 9223372036854775808 is
    // refused as out of range instead of wrapping to a negative number.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return decodeError(DQOnboardingFlowDecodingError::wrongType, where,
                               "the integer is out of range");
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    // Floats end here even when they are whole: 1.0 is refused where 1 is accepted.
    return decodeError(DQOnboardingFlowDecodingError::wrongType, where, "an integer is required");
}

Result<bool> asBoolean(const json& v, const Where& where) {
    if (!v.is_boolean())
        return decodeError(DQOnboardingFlowDecodingError::wrongType, where, "a boolean is required");
    return v.get<bool>();
}

Result<std::vector<std::string>> asTextList(const json& v, const Where& where) {
    if (!v.is_array())
        return decodeError(DQOnboardingFlowDecodingError::wrongType, where, "a list is required");
    std::vector<std::string> out;
    out.reserve(v.size());
    // Each element is checked under its own index, so ["a", 5] under "values" is reported at
    // "values[1]".
    for (std::size_t i = 0; i < v.size(); ++i)
        out.push_back(MNT_TRY(asText(v[i], where.element(i))));
    return out;
}

Result<DQOnboardingCondition> decodeCondition(const json& v, const Where& where) {
    const json& object = *MNT_TRY(asObject(v, where));
    DQOnboardingCondition condition;
    condition.answerKey = MNT_TRY(asText(*MNT_TRY(required(object, "answerKey", where)),
                                         where.child("answerKey")));
    // Named because two different errors use this place: an operation that is not a text, and a
    // text that is not a known operation.
    Where operationWhere = where.child("operation");
    std::string raw = MNT_TRY(asText(*MNT_TRY(required(object, "operation", where)), operationWhere));
    auto operation = operationFromRawValue(raw);
    if (!operation)
        return decodeError(DQOnboardingFlowDecodingError::unknownOperation, operationWhere,
                           "not one of the known operations");
    condition.operation = *operation;
    // Absent values leave the list empty for any operation. That isSet alone can do without them
    // is a matter for validation, not for decoding.
    if (const json* values = member(object, "values"))
        condition.values = MNT_TRY(asTextList(*values, where.child("values")));
    return condition;
}

Result<DQOnboardingRoute> decodeRoute(const json& v, const Where& where) {
    const json& object = *MNT_TRY(asObject(v, where));
    DQOnboardingRoute route;
    route.to = MNT_TRY(asText(*MNT_TRY(required(object, "to", where)), where.child("to")));
    // Both a missing and a null "when" leave the condition unset, which makes the route
    // unconditional.
    if (const json* when = member(object, "when"))
        route.when = MNT_TRY(decodeCondition(*when, where.child("when")));
    return route;
}

Result<DQOnboardingScreen> decodeScreen(const json& v, const Where& where) {
    const json& object = *MNT_TRY(asObject(v, where));
    DQOnboardingScreen screen;
    screen.id = MNT_TRY(asText(*MNT_TRY(required(object, "id", where)), where.child("id")));
    if (const json* terminal = member(object, "terminal"))
        screen.terminal = MNT_TRY(asBoolean(*terminal, where.child("terminal")));
    // Assigned only when the key is given, so an absent list stays unset while [] becomes a
    // present, empty one. encodeFlow keeps the same distinction.
    if (const json* choiceIDs = member(object, "choiceIDs"))
        screen.choiceIDs = MNT_TRY(asTextList(*choiceIDs, where.child("choiceIDs")));
    if (const json* routes = member(object, "routes")) {
        // Held in a variable because each route's place points to it while the loop runs.
        Where routesWhere = where.child("routes");
        if (!routes->is_array())
            return decodeError(DQOnboardingFlowDecodingError::wrongType, routesWhere,
                               "a list is required");
        screen.routes.reserve(routes->size());
        for (std::size_t i = 0; i < routes->size(); ++i)
            screen.routes.push_back(MNT_TRY(decodeRoute((*routes)[i], routesWhere.element(i))));
    }
    return screen;
}

Result<DQOnboardingFlow> decodeFlow(const json& v, const Where& where) {
    // Fields are checked in the order below, so a document with several mistakes reports the first
    // one in this order, not the first in the text. Keys that are not asked for are ignored.
    const json& object = *MNT_TRY(asObject(v, where));
    DQOnboardingFlow flow;
    flow.schemaVersion = MNT_TRY(asInteger(*MNT_TRY(required(object, "schemaVersion", where)),
                                           where.child("schemaVersion")));
    flow.revision = MNT_TRY(asText(*MNT_TRY(required(object, "revision", where)),
                                   where.child("revision")));
    if (const json* minimum = member(object, "minimumAppBuild"))
        flow.minimumAppBuild = MNT_TRY(asInteger(*minimum, where.child("minimumAppBuild")));
    flow.entryScreenID = MNT_TRY(asText(*MNT_TRY(required(object, "entryScreenID", where)),
                                        where.child("entryScreenID")));
    if (const json* progress = member(object, "progressScreenIDs"))
        flow.progressScreenIDs = MNT_TRY(asTextList(*progress, where.child("progressScreenIDs")));
    Where screensWhere = where.child("screens");
    const json* screens = MNT_TRY(required(object, "screens", where));
    if (!screens->is_array())
        return decodeError(DQOnboardingFlowDecodingError::wrongType, screensWhere,
                           "a list is required");
    // The JSON array's size is known by now, so the vector is allocated once. Reserving before the
    // array test would size it from a value of another kind.
    flow.screens.reserve(screens->size());
    for (std::size_t i = 0; i < screens->size(); ++i)
        flow.screens.push_back(MNT_TRY(decodeScreen((*screens)[i], screensWhere.element(i))));
    return flow;
}

json encodeCondition(const DQOnboardingCondition& condition) {
    // nlohmann builds an object from a braced list when each entry is a pair that starts with a
    // string; otherwise the list becomes an array. The values are written even when empty.
    return json { { "answerKey", condition.answerKey },
                  { "operation", rawValue(condition.operation) },
                  { "values", condition.values } };
}

json encodeFlow(const DQOnboardingFlow& flow) {
    json screens = json::array();
    for (const auto& screen : flow.screens) {
        json routes = json::array();
        for (const auto& route : screen.routes) {
            json r = { { "to", route.to } };
            // An unconditional route is written without "when", which decodeRoute reads back as
            // unconditional.
            if (route.when)
                r["when"] = encodeCondition(*route.when);
            routes.push_back(std::move(r));
        }
        json s = { { "id", screen.id }, { "terminal", screen.terminal }, { "routes", std::move(routes) } };
        if (screen.choiceIDs)
            s["choiceIDs"] = *screen.choiceIDs;
        screens.push_back(std::move(s));
    }
    json out = { { "schemaVersion", flow.schemaVersion },
                 { "revision", flow.revision },
                 { "entryScreenID", flow.entryScreenID },
                 { "progressScreenIDs", flow.progressScreenIDs },
                 { "screens", std::move(screens) } };
    // Left out when unset, so that decoding gives an unset minimum again instead of a number.
    if (flow.minimumAppBuild)
        out["minimumAppBuild"] = *flow.minimumAppBuild;
    return out;
}

}  // namespace

const char* rawValue(DQOnboardingCondition::Operation operation) {
    for (std::size_t i = 0; i < std::size(kOperations); ++i)
        if (kOperations[i] == operation)
            return kOperationRawValues[i];
    return "";
}

std::optional<DQOnboardingCondition::Operation> operationFromRawValue(std::string_view raw) {
    // The comparison is exact, so "Equals" or "equals " finds nothing and decoding reports an
    // unknown operation.
    for (std::size_t i = 0; i < std::size(kOperations); ++i)
        if (raw == kOperationRawValues[i])
            return kOperations[i];
    return std::nullopt;
}

bool DQOnboardingCondition::holds(const DQOnboardingAnswers& answers) const {
    // The views borrow the texts from the answers and the condition, both of which outlive this
    // call. As sets they drop order and repeats: chosen ["a", "b", "a"] equals wanted ["b", "a"].
    // A key that was never answered gives the same empty set as an answer with no values.
    std::set<std::string_view> chosen;
    if (auto it = answers.find(answerKey); it != answers.end())
        chosen.insert(it->second.begin(), it->second.end());
    std::set<std::string_view> wanted(values.begin(), values.end());
    auto isChosen = [&](std::string_view v) { return chosen.count(v) != 0; };
    // With no wanted values, containsAny is false while containsAll and notContainsAny are true,
    // whatever was chosen. An unanswered key also satisfies notContainsAny, and equals holds when
    // both sets are empty.
    switch (operation) {
    case Operation::equals:
        return chosen == wanted;
    case Operation::containsAny:
        return std::any_of(wanted.begin(), wanted.end(), isChosen);
    case Operation::containsAll:
        return std::all_of(wanted.begin(), wanted.end(), isChosen);
    case Operation::notContainsAny:
        return std::none_of(wanted.begin(), wanted.end(), isChosen);
    case Operation::isSet:
        return !chosen.empty();
    }
    return false;
}

std::optional<std::string> DQOnboardingFlow::nextScreenID(const std::string& screenID,
                                                          const DQOnboardingAnswers& answers) const {
    auto screen = std::find_if(screens.begin(), screens.end(),
                               [&](const DQOnboardingScreen& s) { return s.id == screenID; });
    // A terminal screen ends the flow even if it has routes.
    if (screen == screens.end() || screen->terminal)
        return std::nullopt;
    // The first route that fits wins, so order matters. With a route to "a" when goal containsAny
    // ["x"], followed by a plain route to "b", the answer goal ["y"] leads to "b". If the plain
    // route came first, "a" could not be reached from this screen.
    for (const auto& route : screen->routes)
        if (!route.when || route.when->holds(answers))
            return route.to;
    return std::nullopt;
}

Result<DQOnboardingFlow> DQOnboardingFlow::decode(std::string_view jsonBytes) {
    // The document must stay alive throughout decodeFlow, whose pointers refer into it. The
    // returned flow owns copies of its texts and no longer needs it.
    json document = MNT_TRY(dqonboarding::parseBoundedJSON(jsonBytes));
    return decodeFlow(document, Where {});
}

Result<std::string> DQOnboardingFlow::encode() const {
    try {
        // The strict handler makes dump throw on invalid UTF-8 instead of replacing or dropping
        // bytes, and the catch turns that into an error result. The output is one line without
        // indentation, and non-ASCII text is written as it is, not escaped.
        return encodeFlow(*this).dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        return Error(kDQOnboardingFlowDecodingErrorDomain,
                     static_cast<long>(DQOnboardingFlowDecodingError::encodingFailed),
                     "the flow holds text that is not UTF-8");
    }
}

const DQOnboardingFlow* DQOnboardingConfigurationEnvelope::flow() const {
    // The pointer refers into this envelope, so it ends with the envelope or when its content is
    // replaced. No dynamic content and dynamic content without a flow both give nullptr.
    if (dynamicContent && dynamicContent->onboarding)
        return &*dynamicContent->onboarding;
    return nullptr;
}

Result<DQOnboardingConfigurationEnvelope> DQOnboardingConfigurationEnvelope::decode(
    std::string_view jsonBytes) {
    json document = MNT_TRY(dqonboarding::parseConfigurationJSON(jsonBytes));
    Where top;
    const json& object = *MNT_TRY(asObject(document, top));
    DQOnboardingConfigurationEnvelope envelope;
    if (const json* dynamic = member(object, "dynamicContent")) {
        // Chained to the top so that errors in the flow carry the full place, such as
        // "dynamicContent.onboarding.revision: missing".
        Where dynamicWhere = top.child("dynamicContent");
        const json& dynamicObject = *MNT_TRY(asObject(*dynamic, dynamicWhere));
        DynamicContent content;
        if (const json* onboarding = member(dynamicObject, "onboarding"))
            content.onboarding = MNT_TRY(decodeFlow(*onboarding, dynamicWhere.child("onboarding")));
        // Set even when there is no flow inside, so an empty "dynamicContent" object differs from
        // an absent one when envelopes are compared.
        envelope.dynamicContent = std::move(content);
    }
    return envelope;
}
