// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Incremental SHA-256 (FIPS 180-4): Init, then Input any number of times, then Get (or Final and Get).
// A block that arrives in pieces is held as sixteen big-endian words in m_W[0..15] while it fills; whole
// blocks are hashed straight from the caller's bytes. The message schedule is derived round by round in
// registers, so words 16-63 of m_W stay zero.
class SHA256 {
public:
    static constexpr int kDigestLength = 32;

    // Starts a new computation. The digest of the previous one stays in m_bDigest until the next Final.
    void Init();
    // Appends `length` bytes. One call takes fewer than 2^29 bytes.
    void Input(const std::uint8_t* data, std::uint32_t length);
    // Pads the message, runs the last compression and stores the digest. Does nothing once it has run.
    void Final();
    // Finishes the computation if needed and copies the 32 digest bytes to `out`.
    void Get(std::uint8_t* out);

private:
    static constexpr int kBlockLength = 64;
    static constexpr int kScheduleWords = 64;

    // Compresses the block in m_W[0..15] into m_H.
    void Calculation();
    std::uint32_t FillBlock(const std::uint8_t* data, std::uint32_t length);
    void ClearBlock();
    void PlaceByte(std::int32_t index, std::uint8_t byte);

    bool m_fFinalize = false;
    std::uint8_t m_bDigest[kDigestLength] = {};
    std::uint32_t m_H[8] = {};
    std::uint32_t m_W[kScheduleWords] = {};
    std::int32_t m_indexW = 0;
    std::uint64_t m_nMessageLength = 0;
};
