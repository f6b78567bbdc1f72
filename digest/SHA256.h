#pragma once

#include <cstdint>

// Incremental SHA-256 (FIPS 180-4): Init, then Input any number of times, then Get (or Final and Get).
// The message block is held as sixteen big-endian words in m_W[0..15] while it fills; words 16-63 are the
// message schedule, derived just before each compression.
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

    void Calculation();
    void ExpandSchedule();
    void ClearBlock();
    void CompressBlock();
    void PlaceByte(std::int32_t index, std::uint8_t byte);

    bool m_fFinalize = false;
    std::uint8_t m_bDigest[kDigestLength] = {};
    std::uint32_t m_H[8] = {};
    std::uint32_t m_W[kScheduleWords] = {};
    std::int32_t m_indexW = 0;
    std::uint64_t m_nMessageLength = 0;
};
