/*
 * Checks UTF-8 decoding, encoding, repair and cursor movement against tables of byte strings.
 * Decoding and repair share one rule: each byte that is not part of a well-formed sequence counts
 * alone and gives one U+FFFD or is dropped. Movement works in byte offsets that land on character
 * starts.
 */
#include <gtest/gtest.h>

#include "foundation/Utf8.hpp"

using namespace foundation;

namespace {
const std::string kReplacement = "\xEF\xBF\xBD";
}

TEST(Utf8Test, DecodesWellFormedAndReplacesEachMalformedByte) {
    struct Case {
        std::string bytes;
        std::u32string codePoints;
        bool valid;
    };
    // For E2 82 followed by z, the lead byte wants two continuation bytes and gets one. E2 and 82
    // then give one replacement each, not one for the pair, and z is kept.
    const Case cases[] = {
        { "", U"", true },
        { "abc", U"abc", true },
        { "\xC3\xA9", U"\u00E9", true },
        { "\xE2\x82\xAC", U"\u20AC", true },
        { "\xF0\x9F\x8E\xAC", U"\U0001F3AC", true },
        { "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
          U"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF", true },
        // A lone continuation byte, a lead byte with nothing after it, a cut sequence.
        { "a\x80z", U"a\uFFFDz", false },
        { "a\xC3", U"a\uFFFD", false },
        { "\xE2\x82z", U"\uFFFD\uFFFDz", false },
        // Overlong forms, a surrogate, past U+10FFFF, bytes that start nothing.
        { "\xC0\xAF", U"\uFFFD\uFFFD", false },
        { "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", false },
        { "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false },
        { "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false },
        { "\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false },
        { "\xFF", U"\uFFFD", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::decode(c.bytes), c.codePoints) << c.bytes;
        EXPECT_EQ(utf8::isValid(c.bytes), c.valid) << c.bytes;
        // Replacement loses the original bytes, so only valid input can make the round trip.
        if (c.valid)
            EXPECT_EQ(utf8::encode(c.codePoints), c.bytes);
    }
}

TEST(Utf8Test, RepairReplacesOrDropsMalformedBytesAndKeepsTheRest) {
    struct Case {
        std::string bytes;
        std::string replaced;
        std::string dropped;
    };
    // The literal is split before b because b is a hex digit and would join the escape. The
    // explicit length 3 keeps the embedded NUL, which is valid and must survive.
    const Case cases[] = {
        { "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "a\x80" "b", "a" + kReplacement + "b", "ab" },
        { "\xC0\xAFx", kReplacement + kReplacement + "x", "x" },
        { "\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC" + kReplacement + kReplacement, "\xE2\x82\xAC" },
        { std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::replaceMalformed(c.bytes), c.replaced) << c.bytes;
        EXPECT_EQ(utf8::dropMalformed(c.bytes), c.dropped) << c.bytes;
        EXPECT_TRUE(utf8::isValid(utf8::replaceMalformed(c.bytes)));
    }
}

TEST(Utf8Test, EncodesCodePointsThatAreNotCharactersAsReplacement) {
    // The first and last surrogates, then the first value past the Unicode range; U+10FFFF below
    // is the last one that encodes.
    EXPECT_EQ(utf8::encode(char32_t(0xD800)), kReplacement);
    EXPECT_EQ(utf8::encode(char32_t(0xDFFF)), kReplacement);
    EXPECT_EQ(utf8::encode(char32_t(0x110000)), kReplacement);
    EXPECT_EQ(utf8::encode(U"x\U0010FFFF"), "x\xF4\x8F\xBF\xBF");
}

TEST(Utf8Test, MovesByWholeCharacters) {
    // The characters start at bytes 0, 1, 3 and 7, and the size is 8.
    const std::string s = "a\xC3\xA9\xF0\x9F\x8E\xAC" "b";  // a, e-acute, clapper board, b
    EXPECT_EQ(utf8::length(s), 4u);
    EXPECT_EQ(utf8::next(s, 0), 1u);
    EXPECT_EQ(utf8::next(s, 1), 3u);
    EXPECT_EQ(utf8::next(s, 3), 7u);
    EXPECT_EQ(utf8::next(s, s.size()), s.size());
    EXPECT_EQ(utf8::previous(s, 7), 3u);
    // Offset 5 lies inside the four-byte character, so the move goes to its start at 3. An offset
    // past the end, such as 100, counts as the end and gives 7.
    EXPECT_EQ(utf8::previous(s, 5), 3u);
    EXPECT_EQ(utf8::previous(s, 100), 7u);
    EXPECT_EQ(utf8::previous(s, 0), 0u);
    // Turns a character index into a byte offset; an index beyond the four characters gives the
    // size.
    EXPECT_EQ(utf8::offsetOf(s, 2), 3u);
    EXPECT_EQ(utf8::offsetOf(s, 10), s.size());
    utf8::Decoded d = utf8::decodeAt(s, 3);
    EXPECT_EQ(d.codePoint, U'\U0001F3AC');
    EXPECT_EQ(d.length, 4u);
    EXPECT_TRUE(d.valid);
}
