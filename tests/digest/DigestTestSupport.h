// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace digest_test {

using Digest = std::array<std::uint8_t, 32>;

// Supplies the digest tests with SHA-256 results from OpenSSL to compare with, and turns digests
// into lower-case hex text.
inline std::string ToHex(const Digest& digest) {
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // Two digits and the terminating null. The padding in %02x keeps leading zeros, so byte
        // 0x0a becomes "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// SHA-256 as OpenSSL computes it, the reference for our engine.
inline Digest ReferenceDigest(std::string_view message) {
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace digest_test
