// SPDX-License-Identifier: GPL-3.0-or-later
#include "digest/Secret.h"

#include <utility>

namespace tovak {

// Overwrites secret bytes with zeros through a volatile pointer, and builds on that a string wipe
// and a byte holder whose clearing and assignments wipe what they replace.
void SecureWipe(void* memory, std::size_t length) {
    auto* bytes = static_cast<volatile unsigned char*>(memory);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = 0;
    }
}

void WipeString(std::string& text) {
    // The wipe must come before clear(), after which size() is 0 and nothing would be overwritten.
    SecureWipe(text.data(), text.size());
    text.clear();
}

void Secret::Clear() {
    SecureWipe(bytes_.data(), bytes_.size());
    bytes_.clear();
}

Secret& Secret::operator=(const Secret& other) {
    // Without this test, self-assignment would wipe the bytes before copying them.
    if (this != &other) {
        Clear();
        bytes_ = other.bytes_;
    }
    return *this;
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        Clear();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

Secret Secret::TakeText(std::string& text) {
    Secret secret;
    secret.bytes_.assign(text.begin(), text.end());
    WipeString(text);
    return secret;
}

Secret Secret::FromBytes(const std::uint8_t* bytes, std::size_t length) {
    Secret secret;
    secret.bytes_.assign(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + length);
    return secret;
}

}  // namespace tovak
