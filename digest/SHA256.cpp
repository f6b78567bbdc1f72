// SPDX-License-Identifier: GPL-3.0-or-later
#include "digest/SHA256.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

// On x86-64 the compression uses the processor's SHA extensions when it has them; a build with
// TOVAK_SHA256_PORTABLE_ONLY defined keeps to the portable code everywhere.
#if defined(__x86_64__) && !defined(TOVAK_SHA256_PORTABLE_ONLY)
#define TOVAK_SHA256_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define TOVAK_SHA256_SHA_EXTENSIONS 0
#endif

namespace {

// clang-format off
// Round constants: the first 32 bits of the fractional parts of the cube roots of the first 64 primes.
alignas(16) constexpr std::uint32_t dwK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Initial hash value: the first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::uint32_t kInitialHash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
// clang-format on

constexpr int kBlockWords = 16;
constexpr int kRounds = 64;
constexpr int kLengthWordsStart = 14;  // words 14 and 15 of the last block carry the bit count
constexpr int kLastLengthFreeByte = 56;

// Where a block's sixteen words come from: the caller's bytes, read big-endian, or the words of m_W.
enum class Source { kBytes, kWords };

constexpr std::uint32_t SmallSigma0(std::uint32_t x) {
    return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3);
}
constexpr std::uint32_t SmallSigma1(std::uint32_t x) {
    return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10);
}

// rotr 2 xor rotr 13 xor rotr 22, and rotr 6 xor rotr 11 xor rotr 25, with the rotations nested so that
// x is copied once instead of three times.
constexpr std::uint32_t BigSigma0(std::uint32_t x) {
    return std::rotr(std::rotr(std::rotr(x, 9) ^ x, 11) ^ x, 2);
}
constexpr std::uint32_t BigSigma1(std::uint32_t x) {
    return std::rotr(std::rotr(std::rotr(x, 14) ^ x, 5) ^ x, 6);
}

// (e and f) xor ((not e) and g), written with one operation fewer.
constexpr std::uint32_t Choose(std::uint32_t e, std::uint32_t f, std::uint32_t g) {
    return g ^ (e & (f ^ g));
}

// (a and b) xor (a and c) xor (b and c), written with one operation fewer.
constexpr std::uint32_t Majority(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return (a & b) ^ (c & (a ^ b));
}

// One round with the working variables renamed instead of shifted: the caller rotates the argument order,
// so only the new `e` (in d) and the new `a` (in h) are written.
inline void Round(std::uint32_t a,
                  std::uint32_t b,
                  std::uint32_t c,
                  std::uint32_t& d,
                  std::uint32_t e,
                  std::uint32_t f,
                  std::uint32_t g,
                  std::uint32_t& h,
                  std::uint32_t constantPlusWord) {
    const std::uint32_t t1 = h + BigSigma1(e) + Choose(e, f, g) + constantPlusWord;
    d += t1;
    h = t1 + BigSigma0(a) + Majority(a, b, c);
}

inline std::uint32_t LoadBigEndian(const std::uint8_t* bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return std::endian::native == std::endian::big ? word : __builtin_bswap32(word);
}

inline void StoreBigEndian(std::uint32_t word, std::uint8_t* bytes) {
    const std::uint32_t stored = std::endian::native == std::endian::big ? word : __builtin_bswap32(word);
    std::memcpy(bytes, &stored, sizeof stored);
}

// Overwrites words that held message bytes, with word-wide stores that the optimiser keeps: like
// tovak::SecureWipe, which goes byte by byte and would take a sixth of the time of a short message's hash.
void WipeWords(std::uint32_t* words, std::size_t count) {
    volatile std::uint32_t* target = words;
    for (std::size_t i = 0; i < count; ++i) {
        target[i] = 0;
    }
}

// Word t of the message schedule, for t taken in increasing order: the first sixteen are the block's own,
// each later one replaces, in the sixteen-word window, the word sixteen back that it is derived from.
inline std::uint32_t ScheduleWord(std::uint32_t* window, int t) {
    if (t >= kBlockWords) {
        window[t & 15] += SmallSigma1(window[(t - 2) & 15]) + window[(t - 7) & 15] + SmallSigma0(window[(t - 15) & 15]);
    }
    return window[t & 15];
}

// Runs the 64 rounds over the block in `window` and adds the result into `hash`, deriving each schedule
// word just before its round; the window is left holding schedule words 48-63. One copy of the unrolled
// rounds serves both sources, so that hashing a short message keeps to one stretch of code.
[[gnu::noinline]] void PortableRounds(std::uint32_t* hash, std::uint32_t* window) {
    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    std::uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
#pragma GCC unroll 8
    for (int t = 0; t < kRounds; t += 8) {
        Round(a, b, c, d, e, f, g, h, dwK256[t] + ScheduleWord(window, t));
        Round(h, a, b, c, d, e, f, g, dwK256[t + 1] + ScheduleWord(window, t + 1));
        Round(g, h, a, b, c, d, e, f, dwK256[t + 2] + ScheduleWord(window, t + 2));
        Round(f, g, h, a, b, c, d, e, dwK256[t + 3] + ScheduleWord(window, t + 3));
        Round(e, f, g, h, a, b, c, d, dwK256[t + 4] + ScheduleWord(window, t + 4));
        Round(d, e, f, g, h, a, b, c, dwK256[t + 5] + ScheduleWord(window, t + 5));
        Round(c, d, e, f, g, h, a, b, dwK256[t + 6] + ScheduleWord(window, t + 6));
        Round(b, c, d, e, f, g, h, a, dwK256[t + 7] + ScheduleWord(window, t + 7));
    }
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

// Compresses `blocks` consecutive blocks of bytes into `hash`, each read into a window of sixteen words,
// which is wiped once at the end.
void CompressBytesPortable(std::uint32_t* hash, const std::uint8_t* data, std::size_t blocks) {
    std::uint32_t window[kBlockWords];
    for (std::size_t block = 0; block < blocks; ++block) {
        for (int t = 0; t < kBlockWords; ++t) {
            window[t] = LoadBigEndian(data + 64 * block + 4 * t);
        }
        PortableRounds(hash, window);
    }
    WipeWords(window, kBlockWords);
}

#if TOVAK_SHA256_SHA_EXTENSIONS

bool ProcessorHasShaExtensions() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_SSSE3) == 0 || (ecx & bit_SSE4_1) == 0) {
        return false;
    }
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_SHA) != 0;
}

const bool kUseShaExtensions = ProcessorHasShaExtensions();

__m128i LoadWords(const std::uint32_t* words) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}
void StoreWords(std::uint32_t* words, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), value);
}

// Words 4k .. 4k+3 of a block, in the instructions' lane order (word 4k in the lowest lane).
template <Source kSource>
[[gnu::target("sha,sse4.1,ssse3")]] __m128i LoadQuarter(const void* block, int k) {
    if constexpr (kSource == Source::kBytes) {
        const __m128i bigEndianWords = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
        const auto* bytes = static_cast<const std::uint8_t*>(block) + 16 * k;
        return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), bigEndianWords);
    } else {
        return LoadWords(static_cast<const std::uint32_t*>(block) + 4 * k);
    }
}

// The instructions keep the working variables as the pairs (a, b, e, f) and (c, d, g, h), and run two
// rounds per call on the low two sums of constant and word. The schedule lives in four registers of four
// words each: from round 16 on, each quarter is replaced by the one derived from it and the three after it
// (msg1 adds sigma0 of the words 15 back, msg2 sigma1 of the words 2 back).
template <Source kSource>
[[gnu::target("sha,sse4.1,ssse3")]] void CompressWithShaExtensions(std::uint32_t* hash,
                                                                   const void* data,
                                                                   std::size_t blocks) {
    const __m128i dcba = _mm_shuffle_epi32(LoadWords(hash), 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(LoadWords(hash + 4), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
    for (std::size_t block = 0; block < blocks; ++block) {
        const void* words = static_cast<const std::uint8_t*>(data) + 64 * block;
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i quarter[4];
#pragma GCC unroll 16
        for (int k = 0; k < kRounds / 4; ++k) {
            if (k < 4) {
                quarter[k] = LoadQuarter<kSource>(words, k);
            } else {
                const __m128i back7 = _mm_alignr_epi8(quarter[(k + 3) & 3], quarter[(k + 2) & 3], 4);
                const __m128i partial =
                    _mm_add_epi32(_mm_sha256msg1_epu32(quarter[k & 3], quarter[(k + 1) & 3]), back7);
                quarter[k & 3] = _mm_sha256msg2_epu32(partial, quarter[(k + 3) & 3]);
            }
            __m128i sums = _mm_add_epi32(quarter[k & 3], LoadWords(dwK256 + 4 * k));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sums);
            sums = _mm_shuffle_epi32(sums, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, sums);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    StoreWords(hash, _mm_blend_epi16(feba, dchg, 0xF0));
    StoreWords(hash + 4, _mm_alignr_epi8(dchg, feba, 8));
}

#endif

void CompressBytes(std::uint32_t* hash, const std::uint8_t* data, std::size_t blocks) {
#if TOVAK_SHA256_SHA_EXTENSIONS
    if (kUseShaExtensions) {
        CompressWithShaExtensions<Source::kBytes>(hash, data, blocks);
        return;
    }
#endif
    CompressBytesPortable(hash, data, blocks);
}

}  // namespace

void SHA256::Init() {
    m_fFinalize = false;
    std::copy(std::begin(kInitialHash), std::end(kInitialHash), m_H);
    m_indexW = 0;
    m_nMessageLength = 0;
    std::fill(std::begin(m_W), std::end(m_W), 0U);
}

// Bytes that complete a partly filled block go through m_W; whole blocks are hashed straight from `data`,
// all in one call of the compression; what is left of a block is placed in m_W for the next call.
void SHA256::Input(const std::uint8_t* data, std::uint32_t length) {
    m_nMessageLength += 8ULL * length;
    std::uint32_t used = 0;
    if (m_indexW != 0) {
        used = FillBlock(data, length);
        if (m_indexW < kBlockLength) {
            return;
        }
        Calculation();
        ClearBlock();
        m_indexW = 0;
    }
    const std::uint32_t wholeBlocks = (length - used) / kBlockLength;
    if (wholeBlocks > 0) {
        CompressBytes(m_H, data + used, wholeBlocks);
        used += wholeBlocks * kBlockLength;
    }
    FillBlock(data + used, length - used);
}

void SHA256::Final() {
    if (m_fFinalize) {
        return;
    }
    PlaceByte(m_indexW++, 0x80);
    m_indexW = (m_indexW + 3) & ~3;
    if (m_indexW > kLastLengthFreeByte) {
        Calculation();
        m_indexW = 0;
    }
    std::fill(m_W + m_indexW / 4, m_W + kLengthWordsStart, 0U);
    m_W[kLengthWordsStart] = static_cast<std::uint32_t>(m_nMessageLength >> 32);
    m_W[kLengthWordsStart + 1] = static_cast<std::uint32_t>(m_nMessageLength);
    Calculation();
    for (int k = 0; k < 8; ++k) {
        StoreBigEndian(m_H[k], m_bDigest + 4 * k);
    }
    WipeWords(m_W, kBlockWords);
    m_fFinalize = true;
}

void SHA256::Get(std::uint8_t* out) {
    Final();
    std::memcpy(out, m_bDigest, kDigestLength);
}

// The portable rounds derive the schedule in m_W[0..15] itself, which the caller clears or wipes after.
void SHA256::Calculation() {
#if TOVAK_SHA256_SHA_EXTENSIONS
    if (kUseShaExtensions) {
        CompressWithShaExtensions<Source::kWords>(m_H, m_W, 1);
        return;
    }
#endif
    PortableRounds(m_H, m_W);
}

// Places bytes from m_indexW on until the block is full or the data used up: single bytes up to a word
// boundary, whole words while the block has room, then the rest one by one. Returns the bytes placed.
std::uint32_t SHA256::FillBlock(const std::uint8_t* data, std::uint32_t length) {
    // The fill level is kept in a local: every store into m_W could otherwise alias it and force a reload.
    std::int32_t index = m_indexW;
    std::uint32_t used = 0;
    while ((index & 3) != 0 && used < length) {
        PlaceByte(index++, data[used++]);
    }
    while (index < kBlockLength && length - used >= 4) {
        m_W[index / 4] = LoadBigEndian(data + used);
        index += 4;
        used += 4;
    }
    while (index < kBlockLength && used < length) {
        PlaceByte(index++, data[used++]);
    }
    m_indexW = index;
    return used;
}

// Only the block's sixteen words are ever written; the rest of m_W stays as Init left it.
void SHA256::ClearBlock() {
    std::fill(m_W, m_W + kBlockWords, 0U);
}

// Byte i of the block is bits 31-8(i mod 4) .. 24-8(i mod 4) of word i / 4; the word starts out cleared.
void SHA256::PlaceByte(std::int32_t index, std::uint8_t byte) {
    m_W[index / 4] |= static_cast<std::uint32_t>(byte) << (24 - 8 * (index & 3));
}
