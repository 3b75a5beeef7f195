// Decoding, encoding and equality of the remote onboarding flow.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analytics/DQOnboardingFlow.hpp"

namespace {

using Op = DQOnboardingCondition::Operation;
using Code = DQOnboardingFlowDecodingError;

// Puts the enumerator in the numeric form in which these tests compare it with the `code` field of
// an error.
long code(Code c) { return static_cast<long>(c); }

// For documents that a test expects to be valid. gtest's ASSERT macros need a function returning
// void, so a failed decode is recorded with EXPECT and a default flow is handed back. The calling
// test then goes on, and an ASSERT on the number of screens is what stops it before it indexes
// into an empty list.
DQOnboardingFlow decodeOK(const std::string& json) {
    auto flow = DQOnboardingFlow::decode(json);
    // The ternary asks for the error only when the decode failed; a successful result has none to
    // describe.
    EXPECT_TRUE(flow.ok()) << json << "\n" << (flow.ok() ? "" : flow.error().description());
    return flow.ok() ? flow.value() : DQOnboardingFlow {};
}

TEST(OnboardingFlowSchema, DecodesEveryFieldOfAFullFlow) {
    // Three keys here are unknown to the schema and have to be skipped whatever they hold:
    // `extra`, `note`, and `Terminal` with a capital T. Were keys matched without regard to case,
    // the text in `Terminal` would fail the decode as a wrong type.
    auto flow = decodeOK(R"({
        "schemaVersion": 1, "revision": "r-7", "minimumAppBuild": 120, "entryScreenID": "a",
        "progressScreenIDs": ["a", "b"], "extra": {"ignored": [1, 2]},
        "screens": [
          {"id": "a", "choiceIDs": ["x", "y"], "Terminal": "ignored", "routes": [
             {"to": "b", "when": {"answerKey": "goal", "operation": "containsAll", "values": ["x", "y"]}},
             {"to": "c"}]},
          {"id": "b", "terminal": false, "routes": [{"to": "c", "note": 3}]},
          {"id": "c", "terminal": true}
        ]})");
    EXPECT_EQ(flow.schemaVersion, 1);
    EXPECT_EQ(flow.revision, "r-7");
    // Comparing with a filled optional checks in one step that the value is present and that it is
    // 120.
    EXPECT_EQ(flow.minimumAppBuild, std::optional<std::int64_t>(120));
    EXPECT_EQ(flow.entryScreenID, "a");
    EXPECT_EQ(flow.progressScreenIDs, (std::vector<std::string> { "a", "b" }));
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(flow.screens.size(), 3u);
    const auto& a = flow.screens[0];
    EXPECT_EQ(a.id, "a");
    // Screen "a" has no lower-case `terminal` key, so false is the default and owes nothing to
    // `Terminal`.
    EXPECT_FALSE(a.terminal);
    EXPECT_EQ(a.choiceIDs, (std::optional<std::vector<std::string>>({ "x", "y" })));
    ASSERT_EQ(a.routes.size(), 2u);
    EXPECT_EQ(a.routes[0].to, "b");
    ASSERT_TRUE(a.routes[0].when);
    EXPECT_EQ(a.routes[0].when->answerKey, "goal");
    EXPECT_EQ(a.routes[0].when->operation, Op::containsAll);
    EXPECT_EQ(a.routes[0].when->values, (std::vector<std::string> { "x", "y" }));
    // A route without `when` decodes to an empty optional, which is how an unconditional route is
    // told from a conditional one.
    EXPECT_FALSE(a.routes[1].when);
    EXPECT_TRUE(flow.screens[2].terminal);
}

TEST(OnboardingFlowSchema, MissingOrNullOptionalKeysTakeTheirDefaults) {
    // Covers both ways of leaving a value out. Screen "a" omits its optional keys and screen "b"
    // writes them as null; the two routes of "c" do the same for `when` and `values`.
    auto flow = decodeOK(R"({"schemaVersion": 1, "revision": "r", "entryScreenID": "a",
        "minimumAppBuild": null, "progressScreenIDs": null,
        "screens": [{"id": "a"}, {"id": "b", "terminal": null, "choiceIDs": null, "routes": null},
                    {"id": "c", "routes": [{"to": "a", "when": null},
                                           {"to": "b", "when": {"answerKey": "k", "operation": "isSet"}}]}]})");
    EXPECT_FALSE(flow.minimumAppBuild);
    EXPECT_TRUE(flow.progressScreenIDs.empty());
    ASSERT_EQ(flow.screens.size(), 3u);
    // Screens 0 and 1 must come out alike, since a null and a missing key mean the same for an
    // optional value.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(flow.screens[i].terminal);
        EXPECT_FALSE(flow.screens[i].choiceIDs);
        EXPECT_TRUE(flow.screens[i].routes.empty());
    }
    EXPECT_FALSE(flow.screens[2].routes[0].when);
    ASSERT_TRUE(flow.screens[2].routes[1].when);
    // `values` may be left out of the condition and then reads as an empty list, so an `isSet`
    // condition can be written without it.
    EXPECT_TRUE(flow.screens[2].routes[1].when->values.empty());
}

// `choiceIDs` is an optional list, so "no list" and "a list with nothing in it" are two states.
// Folding `[]` into the empty optional would pass most other checks but lose this difference.
TEST(OnboardingFlowSchema, EmptyChoiceListIsKeptDistinctFromNone) {
    auto withEmpty = decodeOK(R"({"schemaVersion":1,"revision":"r","entryScreenID":"a",
        "screens":[{"id":"a","terminal":true,"choiceIDs":[]}]})");
    auto without = decodeOK(R"({"schemaVersion":1,"revision":"r","entryScreenID":"a",
        "screens":[{"id":"a","terminal":true}]})");
    ASSERT_TRUE(withEmpty.screens[0].choiceIDs);
    EXPECT_TRUE(withEmpty.screens[0].choiceIDs->empty());
    // Checked on the flow and on the screen, because the flow's comparison has to reach down into
    // its screens to notice the difference.
    EXPECT_NE(withEmpty, without);
    EXPECT_NE(withEmpty.screens[0], without.screens[0]);
}

TEST(OnboardingFlowSchema, EveryOperationDecodesFromItsRawValue) {
    // Tests the mapping in both directions. The loop knows just the rows written here, so a new
    // operation needs a row of its own to be covered.
    for (auto [raw, op] : std::vector<std::pair<std::string, Op>> {
             { "equals", Op::equals }, { "containsAny", Op::containsAny },
             { "containsAll", Op::containsAll }, { "notContainsAny", Op::notContainsAny },
             { "isSet", Op::isSet } }) {
        // The raw text is spliced between two literals: the first ends with an opening quote, the
        // second starts with the closing one. For `isSet` the middle reads
        // `"operation":"isSet","values":["v"]`, which also shows that decoding accepts values on
        // an operation that can do without them.
        auto flow = decodeOK(R"({"schemaVersion":1,"revision":"r","entryScreenID":"a","screens":[
            {"id":"a","routes":[{"to":"a","when":{"answerKey":"k","operation":")" + raw +
                             R"(","values":["v"]}}]}]})");
        // After a failed decode the flow is empty, so this stops the test before the next line
        // indexes into it.
        ASSERT_EQ(flow.screens.size(), 1u);
        EXPECT_EQ(flow.screens[0].routes[0].when->operation, op) << raw;
        // The way back: the operation must give the same spelling it was decoded from.
        EXPECT_EQ(rawValue(op), raw);
    }
}

struct BadDocument {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // The whole document as bytes, which need not be valid text. In `r\xC3\x28`, C3 opens a
    // two-byte sequence that 28 cannot continue; `\xC0\xAF` is an overlong spelling of a slash.
    std::string json;
    // A required key that is null counts as missing, not as a wrong type: `"revision":null` gives
    // `missingValue`, while `"revision":7` gives `wrongType`. Inside a list a null is a wrong
    // type, as in `["a",null]`.
    Code expected;
};

// A flow document from its screens list and the keys before it.
std::string flowWith(const std::string& screens, const std::string& head = R"("schemaVersion":1,"revision":"r","entryScreenID":"a")") {
    // Both parts are pasted in as they are, without escaping. With the default head, `[]` gives
    // `{"schemaVersion":1,"revision":"r","entryScreenID":"a","screens":[]}`. A head passed in
    // replaces the default entirely, so it must repeat the required keys that the case is not
    // about.
    return "{" + head + ",\"screens\":" + screens + "}";
}

// Holds no state of its own; gtest runs the test below once for each row of the table, as a
// separately named test.
class OnboardingFlowDecodeErrors : public testing::TestWithParam<BadDocument> {};

TEST_P(OnboardingFlowDecodeErrors, FailsTheWholeDecode) {
    const auto& c = GetParam();
    auto flow = DQOnboardingFlow::decode(c.json);
    // Fatal, because the lines below read the error, which exists only after a failed decode.
    ASSERT_FALSE(flow.ok()) << c.json;
    // The domain is checked along with the code, since a number identifies an error only within
    // its domain.
    EXPECT_EQ(flow.error().domain, kDQOnboardingFlowDecodingErrorDomain);
    EXPECT_EQ(flow.error().code, code(c.expected)) << flow.error().description();
}

// A valid screens list, used where the fault lies elsewhere in the document, so that the screens
// cannot be what fails the decode.
const std::string kScreen = R"([{"id":"a","terminal":true}])";

// Some rows also fix which error wins. The value 9223372036854775808 is one above the largest
// 64-bit signed integer and gives `wrongType` instead of wrapping round. The limits come before
// the schema: 65 nested lists under an ignored key give `tooDeep` although every required key is
// missing, and a top-level list of 100,001 zeros gives `tooLarge`, not `wrongType`. `TooManyBytes`
// is 1,048,576 letters plus 8 bytes around them.
INSTANTIATE_TEST_SUITE_P(
    Table, OnboardingFlowDecodeErrors,
    testing::Values(
        BadDocument { "NotJSON", "{\"schemaVersion\":1,", Code::invalidJSON },
        BadDocument { "Empty", "", Code::invalidJSON },
        BadDocument { "TrailingGarbage", flowWith(kScreen) + " x", Code::invalidJSON },
        BadDocument { "Comment", "/* c */" + flowWith(kScreen), Code::invalidJSON },
        BadDocument { "TopLevelList", "[" + flowWith(kScreen) + "]", Code::wrongType },
        BadDocument { "TopLevelNull", "null", Code::wrongType },
        BadDocument { "MissingSchemaVersion", R"({"revision":"r","entryScreenID":"a","screens":[]})", Code::missingValue },
        BadDocument { "NullRevision", flowWith(kScreen, R"("schemaVersion":1,"revision":null,"entryScreenID":"a")"), Code::missingValue },
        BadDocument { "MissingEntry", flowWith(kScreen, R"("schemaVersion":1,"revision":"r")"), Code::missingValue },
        BadDocument { "MissingScreens", R"({"schemaVersion":1,"revision":"r","entryScreenID":"a"})", Code::missingValue },
        BadDocument { "KeysAreCaseSensitive", R"({"SchemaVersion":1,"revision":"r","entryScreenID":"a","screens":[]})", Code::missingValue },
        BadDocument { "SchemaVersionAsText", flowWith(kScreen, R"("schemaVersion":"1","revision":"r","entryScreenID":"a")"), Code::wrongType },
        BadDocument { "SchemaVersionFraction", flowWith(kScreen, R"("schemaVersion":1.5,"revision":"r","entryScreenID":"a")"), Code::wrongType },
        BadDocument { "SchemaVersionOutOfRange", flowWith(kScreen, R"("schemaVersion":9223372036854775808,"revision":"r","entryScreenID":"a")"), Code::wrongType },
        BadDocument { "RevisionAsNumber", flowWith(kScreen, R"("schemaVersion":1,"revision":7,"entryScreenID":"a")"), Code::wrongType },
        BadDocument { "MinimumBuildAsText", flowWith(kScreen, R"("schemaVersion":1,"revision":"r","minimumAppBuild":"5","entryScreenID":"a")"), Code::wrongType },
        BadDocument { "ProgressNotAList", flowWith(kScreen, R"("schemaVersion":1,"revision":"r","entryScreenID":"a","progressScreenIDs":"a")"), Code::wrongType },
        BadDocument { "ProgressHoldsNull", flowWith(kScreen, R"("schemaVersion":1,"revision":"r","entryScreenID":"a","progressScreenIDs":["a",null])"), Code::wrongType },
        BadDocument { "ScreensAnObject", flowWith(R"({"id":"a"})"), Code::wrongType },
        BadDocument { "ScreenNotAnObject", flowWith(R"(["a"])"), Code::wrongType },
        BadDocument { "ScreenWithoutID", flowWith(R"([{"terminal":true}])"), Code::missingValue },
        BadDocument { "TerminalAsText", flowWith(R"([{"id":"a","terminal":"true"}])"), Code::wrongType },
        BadDocument { "TerminalAsNumber", flowWith(R"([{"id":"a","terminal":1}])"), Code::wrongType },
        BadDocument { "ChoiceIDsHoldNumber", flowWith(R"([{"id":"a","choiceIDs":[1]}])"), Code::wrongType },
        BadDocument { "RoutesAnObject", flowWith(R"([{"id":"a","routes":{"to":"a"}}])"), Code::wrongType },
        BadDocument { "RouteWithoutTarget", flowWith(R"([{"id":"a","routes":[{}]}])"), Code::missingValue },
        BadDocument { "ConditionNotAnObject", flowWith(R"([{"id":"a","routes":[{"to":"a","when":"always"}]}])"), Code::wrongType },
        BadDocument { "ConditionWithoutKey", flowWith(R"([{"id":"a","routes":[{"to":"a","when":{"operation":"isSet"}}]}])"), Code::missingValue },
        BadDocument { "ConditionWithoutOperation", flowWith(R"([{"id":"a","routes":[{"to":"a","when":{"answerKey":"k"}}]}])"), Code::missingValue },
        BadDocument { "OperationInOtherCase", flowWith(R"([{"id":"a","routes":[{"to":"a","when":{"answerKey":"k","operation":"Equals","values":["v"]}}]}])"), Code::unknownOperation },
        BadDocument { "OperationUnknown", flowWith(R"([{"id":"a","routes":[{"to":"a","when":{"answerKey":"k","operation":"matches","values":["v"]}}]}])"), Code::unknownOperation },
        BadDocument { "ValuesNotAList", flowWith(R"([{"id":"a","routes":[{"to":"a","when":{"answerKey":"k","operation":"equals","values":"v"}}]}])"), Code::wrongType },
        BadDocument { "DuplicateKey", R"({"schemaVersion":1,"schemaVersion":2,"revision":"r","entryScreenID":"a","screens":[]})", Code::duplicateKey },
        BadDocument { "InvalidUTF8", "{\"schemaVersion\":1,\"revision\":\"r\xC3\x28\",\"entryScreenID\":\"a\",\"screens\":[]}", Code::invalidJSON },
        BadDocument { "LoneSurrogateEscape", R"({"schemaVersion":1,"revision":"\ud800","entryScreenID":"a","screens":[]})", Code::invalidJSON },
        BadDocument { "OverlongUTF8", "{\"schemaVersion\":1,\"revision\":\"\xC0\xAF\",\"entryScreenID\":\"a\",\"screens\":[]}", Code::invalidJSON },
        BadDocument { "DeepNesting", std::string(100000, '[') + std::string(100000, ']'), Code::tooDeep },
        BadDocument { "DeepInsideAnIgnoredKey", R"({"x":)" + std::string(65, '[') + std::string(65, ']') + "}", Code::tooDeep },
        BadDocument { "TooManyValues", "[" + [] { std::string s = "0"; for (int i = 0; i < 100000; ++i) s += ",0"; return s; }() + "]", Code::tooLarge },
        BadDocument { "TooManyBytes", R"({"x":")" + std::string(1 << 20, 'a') + R"("})", Code::tooLarge }),
    [](const testing::TestParamInfo<BadDocument>& info) { return info.param.name; });

TEST(OnboardingFlowSchema, ErrorsNameThePlaceOfTheFault) {
    // The first screen and the first route of "b" are sound, so both indexes in the expected path
    // must be counted from zero: the second screen is `screens[1]` and its empty second route is
    // `routes[1]`.
    auto flow = DQOnboardingFlow::decode(flowWith(R"([{"id":"a","terminal":true},{"id":"b","routes":[{"to":"a"},{}]}])"));
    ASSERT_FALSE(flow.ok());
    EXPECT_EQ(flow.error().message, "screens[1].routes[1].to: missing");
}

TEST(OnboardingFlowSchema, EnvelopeWithoutFlowDecodesEmpty) {
    // The documents stop at different points on the way to `dynamicContent.onboarding`: a key is
    // missing, null, or stands beside others that do not matter.
    for (const char* json : { R"({})", R"({"dynamicContent":null})", R"({"dynamicContent":{}})",
                              R"({"dynamicContent":{"onboarding":null,"other":1}})",
                              R"({"config":{"a":[1,2,3]},"dynamicContent":{"banner":"x"}})" }) {
        auto envelope = DQOnboardingConfigurationEnvelope::decode(json);
        ASSERT_TRUE(envelope.ok()) << json;
        // The absence of a flow is a success with a null pointer. Callers can thus tell "nothing
        // was sent" from "what was sent is broken", which is an error.
        EXPECT_EQ(envelope->flow(), nullptr) << json;
    }
}

TEST(OnboardingFlowSchema, EnvelopeCarriesTheNestedFlow) {
    // The closing `}}` ends `dynamicContent` and the envelope; the unrelated key `other` must not
    // disturb the decode.
    auto envelope = DQOnboardingConfigurationEnvelope::decode(
        R"({"other":true,"dynamicContent":{"onboarding":)" + flowWith(kScreen) + "}}");
    ASSERT_TRUE(envelope.ok());
    ASSERT_NE(envelope->flow(), nullptr);
    EXPECT_EQ(envelope->flow()->entryScreenID, "a");
}

TEST(OnboardingFlowSchema, EnvelopeErrors) {
    struct Case {
        std::string json;
        Code expected;
    };
    // A null `dynamicContent` counts as absent, but a value of another type there is an error, and
    // so is a null in place of the whole envelope. A fault inside the nested flow comes out with
    // its own code, as the last but one row shows.
    for (const auto& c : std::vector<Case> {
             { "42", Code::wrongType },
             { "\"text\"", Code::wrongType },
             { "null", Code::wrongType },
             { R"({"dynamicContent":[]})", Code::wrongType },
             { R"({"dynamicContent":{"onboarding":"flow"}})", Code::wrongType },
             { R"({"dynamicContent":{"onboarding":{"schemaVersion":1}}})", Code::missingValue },
             { "{", Code::invalidJSON },
         }) {
        auto envelope = DQOnboardingConfigurationEnvelope::decode(c.json);
        ASSERT_FALSE(envelope.ok()) << c.json;
        EXPECT_EQ(envelope.error().code, code(c.expected)) << c.json << ": " << envelope.error().description();
    }
}

TEST(OnboardingFlowSchema, EncodingWritesDefaultsAndOmitsAbsentOptionals) {
    // The source leaves out `progressScreenIDs`, `values`, the first screen's `terminal` and the
    // second screen's `routes`, so finding them in the output proves that the encoder wrote the
    // defaults.
    auto flow = decodeOK(R"({"schemaVersion":1,"revision":"r","entryScreenID":"a",
        "screens":[{"id":"a","routes":[{"to":"b","when":{"answerKey":"k","operation":"isSet"}},{"to":"b"}]},
                   {"id":"b","terminal":true}]})");
    auto bytes = flow.encode();
    ASSERT_TRUE(bytes.ok());
    // Parsed with the plain JSON library, because the flow decoder would fill in defaults itself
    // and hide what was really written.
    auto written = nlohmann::json::parse(*bytes);
    // Absence is asked with `contains`, since `[]` on a non-const JSON object inserts a null for a
    // missing key.
    EXPECT_FALSE(written.contains("minimumAppBuild"));
    EXPECT_EQ(written["progressScreenIDs"], nlohmann::json::array());
    EXPECT_EQ(written["screens"][0]["terminal"], false);
    EXPECT_FALSE(written["screens"][0].contains("choiceIDs"));
    EXPECT_EQ(written["screens"][0]["routes"][0]["when"]["operation"], "isSet");
    EXPECT_EQ(written["screens"][0]["routes"][0]["when"]["values"], nlohmann::json::array());
    EXPECT_FALSE(written["screens"][0]["routes"][1].contains("when"));
    EXPECT_EQ(written["screens"][1]["routes"], nlohmann::json::array());
}

TEST(OnboardingFlowSchema, EncodeThenDecodeGivesAnEqualFlow) {
    // These flows have the right shape but not always a sound meaning: a progress screen named
    // twice, an empty answer key, a route to "zz", which is no screen, and a flow with no screens.
    // Decoding accepts them all, and the trip must keep them. The second document adds non-ASCII
    // text and the lowest 64-bit integer.
    for (const std::string& json : {
             flowWith(kScreen),
             flowWith(R"([{"id":"a","choiceIDs":[],"routes":[{"to":"b"}]},{"id":"b","terminal":true,"choiceIDs":["q"]}])",
                      R"("schemaVersion":3,"revision":" \u00e9t\u00e9 \u2028","minimumAppBuild":-9223372036854775808,"entryScreenID":"a","progressScreenIDs":["b","b"])"),
             flowWith(R"([{"id":"a","routes":[{"to":"a","when":{"answerKey":"","operation":"notContainsAny","values":["x","x"]}},{"to":"zz"}]}])"),
             flowWith("[]"),
         }) {
        auto first = decodeOK(json);
        auto bytes = first.encode();
        ASSERT_TRUE(bytes.ok());
        auto again = DQOnboardingFlow::decode(*bytes);
        ASSERT_TRUE(again.ok()) << *bytes;
        // Flows are compared, not texts, because the encoder adds defaults that the source
        // document left out.
        EXPECT_EQ(*again, first) << *bytes;
    }
}

TEST(OnboardingFlowSchema, EncodingTextThatIsNotUTF8Fails) {
    DQOnboardingFlow flow;
    flow.schemaVersion = 1;
    // Set by hand, since the decoder refuses such text as `invalidJSON`. The byte FF occurs
    // nowhere in valid UTF-8, so the encoder has to report an error.
    flow.revision = "bad\xFF";
    auto bytes = flow.encode();
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().code, code(Code::encodingFailed));
}

TEST(OnboardingFlowSchema, EqualityComparesOptionalsAndOrder) {
    DQOnboardingFlow base = decodeOK(flowWith(R"([{"id":"a","routes":[{"to":"b"}]},{"id":"b","terminal":true}])"));
    // Every change below starts from a fresh copy of `base`, so one difference at a time decides
    // the comparison.
    auto other = base;
    EXPECT_EQ(base, other);
    other.screens[0].routes[0].when = DQOnboardingCondition { "k", Op::isSet, {} };
    EXPECT_NE(base, other);
    other = base;
    // The same two screens in the other order make a different flow.
    std::swap(other.screens[0], other.screens[1]);
    EXPECT_NE(base, other);
    other = base;
    // `base` has no minimum, and a minimum of 0 is a value, not another way to write none.
    other.minimumAppBuild = 0;
    EXPECT_NE(base, other);
}

TEST(OnboardingFlowSchema, DestinationEquality) {
    EXPECT_EQ(DQOnboardingDestination::screen("a"), DQOnboardingDestination::screen("a"));
    EXPECT_NE(DQOnboardingDestination::screen("a"), DQOnboardingDestination::screen("b"));
    EXPECT_EQ(DQOnboardingDestination::finish(), DQOnboardingDestination::finish());
    // The kind of destination counts as well as the identifier: a screen with an empty name is
    // still not the finish.
    EXPECT_NE(DQOnboardingDestination::screen(""), DQOnboardingDestination::finish());
}

}  // namespace
