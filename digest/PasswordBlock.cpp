// SPDX-License-Identifier: GPL-3.0-or-later
#include "digest/PasswordBlock.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "digest/SHA256.h"
#include "digest/Secret.h"

namespace {

// Mac OS Roman, bytes 0x80-0xFF, by the code point each stands for (0xDB is the euro sign, as in the
// current table; 0xF0 is U+F8FF in the private use area). Bytes 0x00-0x7F are ASCII.
// clang-format off
constexpr char16_t kMacRomanHighHalf[128] = {
    // 0x80
    u'\u00C4', u'\u00C5', u'\u00C7', u'\u00C9', u'\u00D1', u'\u00D6', u'\u00DC', u'\u00E1',  // Ä Å Ç É Ñ Ö Ü á
    u'\u00E0', u'\u00E2', u'\u00E4', u'\u00E3', u'\u00E5', u'\u00E7', u'\u00E9', u'\u00E8',  // à â ä ã å ç é è
    // 0x90
    u'\u00EA', u'\u00EB', u'\u00ED', u'\u00EC', u'\u00EE', u'\u00EF', u'\u00F1', u'\u00F3',  // ê ë í ì î ï ñ ó
    u'\u00F2', u'\u00F4', u'\u00F6', u'\u00F5', u'\u00FA', u'\u00F9', u'\u00FB', u'\u00FC',  // ò ô ö õ ú ù û ü
    // 0xA0
    u'\u2020', u'\u00B0', u'\u00A2', u'\u00A3', u'\u00A7', u'\u2022', u'\u00B6', u'\u00DF',  // † ° ¢ £ § • ¶ ß
    u'\u00AE', u'\u00A9', u'\u2122', u'\u00B4', u'\u00A8', u'\u2260', u'\u00C6', u'\u00D8',  // ® © ™ ´ ¨ ≠ Æ Ø
    // 0xB0
    u'\u221E', u'\u00B1', u'\u2264', u'\u2265', u'\u00A5', u'\u00B5', u'\u2202', u'\u2211',  // ∞ ± ≤ ≥ ¥ µ ∂ ∑
    u'\u220F', u'\u03C0', u'\u222B', u'\u00AA', u'\u00BA', u'\u03A9', u'\u00E6', u'\u00F8',  // ∏ π ∫ ª º Ω æ ø
    // 0xC0
    u'\u00BF', u'\u00A1', u'\u00AC', u'\u221A', u'\u0192', u'\u2248', u'\u2206', u'\u00AB',  // ¿ ¡ ¬ √ ƒ ≈ ∆ «
    u'\u00BB', u'\u2026', u'\u00A0', u'\u00C0', u'\u00C3', u'\u00D5', u'\u0152', u'\u0153',  // » … nbsp À Ã Õ Œ œ
    // 0xD0
    u'\u2013', u'\u2014', u'\u201C', u'\u201D', u'\u2018', u'\u2019', u'\u00F7', u'\u25CA',  // – — “ ” ‘ ’ ÷ ◊
    u'\u00FF', u'\u0178', u'\u2044', u'\u20AC', u'\u2039', u'\u203A', u'\uFB01', u'\uFB02',  // ÿ Ÿ ⁄ € ‹ › ﬁ ﬂ
    // 0xE0
    u'\u2021', u'\u00B7', u'\u201A', u'\u201E', u'\u2030', u'\u00C2', u'\u00CA', u'\u00C1',  // ‡ · ‚ „ ‰ Â Ê Á
    u'\u00CB', u'\u00C8', u'\u00CD', u'\u00CE', u'\u00CF', u'\u00CC', u'\u00D3', u'\u00D4',  // Ë È Í Î Ï Ì Ó Ô
    // 0xF0
    u'\uF8FF', u'\u00D2', u'\u00DA', u'\u00DB', u'\u00D9', u'\u0131', u'\u02C6', u'\u02DC',  // U+F8FF Ò Ú Û Ù ı ˆ ˜
    u'\u00AF', u'\u02D8', u'\u02D9', u'\u02DA', u'\u00B8', u'\u02DD', u'\u02DB', u'\u02C7',  // ¯ ˘ ˙ ˚ ¸ ˝ ˛ ˇ
};
// clang-format on

constexpr char32_t kFirstNonAscii = 0x80;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

bool IsContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the sequence that a lead byte opens, with its payload bits; 0 for a byte that opens none.
int SequenceLength(unsigned char lead, char32_t& payload) {
    if (lead < 0x80) {
        payload = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        payload = lead & 0x1FU;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        payload = lead & 0x0FU;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        payload = lead & 0x07U;
        return 4;
    }
    return 0;
}

// The smallest code point that needs a sequence of this length; anything below it is an overlong form.
char32_t SmallestCodePointOfLength(int length) {
    switch (length) {
        case 2:
            return 0x80;
        case 3:
            return 0x800;
        case 4:
            return 0x10000;
        default:
            return 0;
    }
}

// Decodes the well-formed UTF-8 sequence at `position` and moves past it; none for an ill-formed one
// (a stray or missing continuation byte, an overlong form, a surrogate, a value beyond the code space).
std::optional<char32_t> DecodeCodePoint(std::string_view text, std::size_t& position) {
    char32_t codePoint = 0;
    const int length = SequenceLength(static_cast<unsigned char>(text[position]), codePoint);
    if (length == 0 || text.size() - position < static_cast<std::size_t>(length)) {
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[position + static_cast<std::size_t>(i)]);
        if (!IsContinuationByte(byte)) {
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (byte & 0x3FU);
    }
    if (codePoint < SmallestCodePointOfLength(length) || codePoint > kLastCodePoint ||
        (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate)) {
        return std::nullopt;
    }
    position += static_cast<std::size_t>(length);
    return codePoint;
}

std::optional<char> MacRomanByte(char32_t codePoint) {
    if (codePoint < kFirstNonAscii) {
        return static_cast<char>(codePoint);
    }
    const auto* found = std::find(std::begin(kMacRomanHighHalf), std::end(kMacRomanHighHalf), codePoint);
    if (found == std::end(kMacRomanHighHalf)) {
        return std::nullopt;
    }
    return static_cast<char>(kFirstNonAscii + static_cast<char32_t>(found - std::begin(kMacRomanHighHalf)));
}

}  // namespace

namespace tovak {

std::optional<std::string> EncodePasswordText(std::string_view utf8) {
    std::string encoded;
    encoded.reserve(utf8.size());  // never reallocated, so no copy of the password is left behind
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::optional<char32_t> codePoint = DecodeCodePoint(utf8, position);
        const std::optional<char> byte = codePoint ? MacRomanByte(*codePoint) : std::nullopt;
        if (!byte) {
            WipeString(encoded);
            return std::nullopt;
        }
        encoded.push_back(*byte);
    }
    return encoded;
}

std::optional<std::size_t> EncodedPasswordLength(std::string_view utf8) {
    std::size_t length = 0;
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::optional<char32_t> codePoint = DecodeCodePoint(utf8, position);
        if (!codePoint || !MacRomanByte(*codePoint)) {
            return std::nullopt;
        }
        ++length;
    }
    return length;
}

}  // namespace tovak

bool SetPasswordData(std::string_view password, std::uint8_t* out) {
    std::optional<std::string> encoded = tovak::EncodePasswordText(password);
    if (!encoded) {
        return false;
    }
    const std::size_t length = encoded->size();
    if (length > tovak::kMaxPasswordCharacters) {
        tovak::WipeString(*encoded);
        return false;
    }
    std::uint8_t workingBuffer[tovak::kMaxPasswordCharacters] = {};
    std::memcpy(workingBuffer, encoded->data(), length);
    tovak::WipeString(*encoded);

    static_assert(std::is_trivially_copyable_v<SHA256>, "the engine is wiped byte by byte");
    SHA256 engine;
    engine.Init();
    engine.Input(workingBuffer, static_cast<std::uint32_t>(length));
    engine.Get(out);
    // The last message block still holds the password's bytes.
    tovak::SecureWipe(&engine, sizeof engine);
    tovak::SecureWipe(workingBuffer, sizeof workingBuffer);
    return true;
}
