// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Upper-case hex digits, two a byte, no separators.
std::string ToHex(const std::uint8_t* bytes, std::size_t length);

template <typename Bytes>
std::string ToHex(const Bytes& bytes) {
    return ToHex(bytes.data(), bytes.size());
}

// The bytes of an even-length text of hex digits (either case); none for any other text.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text);

}  // namespace sim
