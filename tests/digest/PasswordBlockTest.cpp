// SPDX-License-Identifier: GPL-3.0-or-later
#include "digest/PasswordBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "tests/digest/DigestTestSupport.h"

namespace {

using digest_test::Digest;
using digest_test::ReferenceDigest;

// Checks that a password becomes the SHA-256 digest of its Mac OS Roman bytes, and that text which
// is too long, malformed or not covered by that encoding is refused. Block checks go through
// PasswordBlockOf, which lets SetPasswordData write into a GuardedBlock, inspects the bytes around
// the result and returns the digest, or nullopt after a refusal. Expected digests come from
// OpenSSL over bytes that the tests spell out themselves. The parameterized suites also call the
// encoder and the length function directly, since all three have to agree.
constexpr std::uint8_t kUntouched = 0xA5;

// The block written into a buffer with a guard byte on either side, so that a stray write shows.
struct GuardedBlock {
    // The first and last bytes are the guards and the block lies between them, hence the two extra
    // bytes.
    std::array<std::uint8_t, tovak::kPasswordBlockLength + 2> bytes;

    GuardedBlock() { bytes.fill(kUntouched); }
    // Skips the front guard, so the callee sees a plain buffer of exactly the block's length.
    std::uint8_t* Out() { return bytes.data() + 1; }
    Digest Block() const {
        Digest block{};
        std::copy_n(bytes.begin() + 1, block.size(), block.begin());
        return block;
    }
    bool GuardsIntact() const { return bytes.front() == kUntouched && bytes.back() == kUntouched; }
    // Covers the guards as well as the block, so a refusal that had already written part of a
    // digest would show.
    bool Untouched() const {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == kUntouched; });
    }
};

// The optional lets callers compare directly with a digest or with nullopt: a refused password
// equals no digest. Failed checks in here count against the calling test, and the function still
// returns a result.
std::optional<Digest> PasswordBlockOf(std::string_view password) {
    GuardedBlock block;
    const bool written = SetPasswordData(password, block.Out());
    EXPECT_TRUE(block.GuardsIntact());
    if (!written) {
        EXPECT_TRUE(block.Untouched()) << "a refused password must leave the output alone";
        return std::nullopt;
    }
    return block.Block();
}

// Counts pieces and not bytes: Repeat("é", 32) is 64 bytes of UTF-8.
std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

TEST(PasswordBlock, IsTheDigestOfThePasswordBytesAlone) {
    // The lengths run from one character to 32, the longest accepted. A terminator or padding
    // hashed along with the text would change the digest.
    const char* const passwords[] = {"a", "Secret-7", "abcdefghijklmnopqrstuvwxyz012345"};
    for (const std::string_view password : passwords) {
        SCOPED_TRACE(password);
        EXPECT_EQ(PasswordBlockOf(password), ReferenceDigest(password));
    }
}

TEST(PasswordBlock, OfTheEmptyTextIsTheDigestOfTheEmptyMessage) {
    // An empty password is accepted and hashed like any other, not refused.
    EXPECT_EQ(PasswordBlockOf(""), ReferenceDigest(""));
}

TEST(PasswordBlock, DiffersWithLetterCase) {
    EXPECT_NE(PasswordBlockOf("Secret"), PasswordBlockOf("secret"));
    // Accented capitals and small letters have different bytes in the encoding too, so neither
    // pair may be folded together.
    EXPECT_NE(PasswordBlockOf("Ä"), PasswordBlockOf("ä"));
}

TEST(PasswordBlock, LimitIsThirtyTwoCharactersNotBytes) {
    const std::string ascii32(32, 'x');
    EXPECT_EQ(PasswordBlockOf(ascii32), ReferenceDigest(ascii32));
    EXPECT_EQ(PasswordBlockOf(ascii32 + "x"), std::nullopt);

    // é is two bytes in UTF-8 and one in the password encoding; € is three and one.
    EXPECT_EQ(PasswordBlockOf(Repeat("é", 32)), ReferenceDigest(std::string(32, '\x8E')));
    // These 96 bytes of UTF-8 become 32 encoded bytes, so a limit applied to the input's bytes
    // would wrongly refuse them.
    EXPECT_EQ(PasswordBlockOf(Repeat("€", 32)), ReferenceDigest(std::string(32, '\xDB')));
    EXPECT_EQ(PasswordBlockOf(Repeat("é", 33)), std::nullopt);
    // A mixed text is counted the same way: 20 + 13 = 33 characters, one too many.
    EXPECT_EQ(PasswordBlockOf(Repeat("€", 20) + Repeat("a", 13)), std::nullopt);
}

struct Encoding {
    const char* utf8;
    // Ends at the first null byte, so character code 0 cannot be given here. The ASCII test covers
    // it.
    const char* expectedBytes;
};

class PasswordEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(PasswordEncoding, HashesTheMacRomanBytes) {
    const std::string expected = GetParam().expectedBytes;
    EXPECT_EQ(tovak::EncodePasswordText(GetParam().utf8), expected);
    // The length check of every keystroke counts the same bytes without making a copy.
    EXPECT_EQ(tovak::EncodedPasswordLength(GetParam().utf8), expected.size());
    EXPECT_EQ(PasswordBlockOf(GetParam().utf8), ReferenceDigest(expected));
}

// At least one character from every row of sixteen in the upper half, so that a shifted row shows.
INSTANTIATE_TEST_SUITE_P(UpperHalf,
                         PasswordEncoding,
                         testing::Values(Encoding{"Ä", "\x80"},
                                         Encoding{"é", "\x8E"},
                                         Encoding{"ñ", "\x96"},
                                         Encoding{"ü", "\x9F"},
                                         Encoding{"†", "\xA0"},
                                         Encoding{"ß", "\xA7"},
                                         Encoding{"Ø", "\xAF"},
                                         Encoding{"∞", "\xB0"},
                                         Encoding{"π", "\xB9"},
                                         Encoding{"Ω", "\xBD"},
                                         Encoding{"¿", "\xC0"},
                                         Encoding{"∆", "\xC6"},
                                         Encoding{"\u00A0", "\xCA"},
                                         Encoding{"œ", "\xCF"},
                                         Encoding{"–", "\xD0"},
                                         Encoding{"€", "\xDB"},
                                         Encoding{"ﬂ", "\xDF"},
                                         Encoding{"‡", "\xE0"},
                                         Encoding{"Ô", "\xEF"},
                                         Encoding{"\uF8FF", "\xF0"},
                                         Encoding{"ı", "\xF5"},
                                         Encoding{"ˇ", "\xFF"},
                                         Encoding{"Grüße€1",
                                                  "Gr\x9F\xA7"
                                                  "e\xDB"
                                                  "1"}));

// Shares its name with the parameterized suite without a clash, because that one is registered
// with the prefix UpperHalf/.
TEST(PasswordEncoding, KeepsEveryAsciiCharacterAsItIs) {
    // Stops below 0x80, since from there on a single byte is not valid UTF-8.
    for (int code = 0; code < 0x80; ++code) {
        // Built with an explicit length, so that code 0 gives a string of one null character and
        // not an empty one.
        const std::string character(1, static_cast<char>(code));
        EXPECT_EQ(tovak::EncodePasswordText(character), character) << "code " << code;
    }
}

class UnacceptablePassword : public testing::TestWithParam<const char*> {};

// PasswordBlockOf also verifies that the buffer was left as it was.
TEST_P(UnacceptablePassword, IsRefusedAndNothingIsWritten) {
    EXPECT_EQ(tovak::EncodePasswordText(GetParam()), std::nullopt);
    EXPECT_EQ(tovak::EncodedPasswordLength(GetParam()), std::nullopt);
    EXPECT_EQ(PasswordBlockOf(GetParam()), std::nullopt);
}

// One character without a byte refuses the whole text: "pass😀" is neither shortened to "pass" nor
// given a substitute character.
INSTANTIATE_TEST_SUITE_P(OutsideMacRoman,
                         UnacceptablePassword,
                         testing::Values("漢字",
                                         "pass😀",
                                         "e\u0301",  // é decomposed: the combining accent has no byte
                                         "\u00A4",   // the currency sign that the euro sign replaced
                                         "\u0100",
                                         "ab\uFFFD"));

// Some of these would pass a decoder that only joins the bits. The overlong euro sign F0 82 82 AC
// yields U+20AC, which has a byte in the encoding, so the form itself must be rejected. ED A0 80
// yields the surrogate U+D800, and F4 90 80 80 yields U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(InvalidUtf8,
                         UnacceptablePassword,
                         testing::Values("\xFF",
                                         "abc\xC3",  // sequence cut short at the end
                                         "\xC3(",    // lead byte without its continuation
                                         "\x80"
                                         "abc",               // stray continuation byte
                                         "\xC1\xA1",          // overlong 'a'
                                         "\xE0\x80\xAF",      // overlong '/'
                                         "\xF0\x82\x82\xAC",  // overlong euro sign
                                         "\xED\xA0\x80",      // surrogate
                                         "\xF4\x90\x80\x80",  // beyond U+10FFFF
                                         "\xF8\x88\x80\x80\x80"));

}  // namespace
