// SPDX-License-Identifier: GPL-3.0-or-later
// The password text as typed: any bytes, valid UTF-8 or not, into the 8-bit encoding and the password block.
#include <cstdint>
#include <string_view>

#include "digest/PasswordBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto encoded = tovak::EncodePasswordText(text);
    const auto length = tovak::EncodedPasswordLength(text);
    // The two must agree, and an encoded text is never longer than the UTF-8 it came from.
    if (encoded.has_value() != length.has_value() || (encoded && (encoded->size() != *length || *length > size))) {
        __builtin_trap();
    }
    std::uint8_t block[tovak::kPasswordBlockLength] = {};
    const bool made = SetPasswordData(text, block);
    if (made != (encoded && encoded->size() <= tovak::kMaxPasswordCharacters)) {
        __builtin_trap();
    }
    return 0;
}
