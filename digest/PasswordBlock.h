// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovak {

inline constexpr std::size_t kPasswordBlockLength = 32;
inline constexpr std::size_t kMaxPasswordCharacters = 32;

// The bytes of a UTF-8 text in the fixed 8-bit encoding in which passwords are hashed (Mac OS Roman),
// one byte per character; none when a character has no byte in it or the text is not valid UTF-8.
std::optional<std::string> EncodePasswordText(std::string_view utf8);

// The number of bytes that EncodePasswordText would give, without making the copy; none when it gives none.
std::optional<std::size_t> EncodedPasswordLength(std::string_view utf8);

}  // namespace tovak

// Writes the 32-byte password block of `password` (UTF-8) to `out`: the SHA-256 digest of the password's
// bytes in the fixed 8-bit encoding. Returns false, and writes nothing, for a text of more than 32
// characters or one that the encoding cannot hold.
bool SetPasswordData(std::string_view password, std::uint8_t* out);
