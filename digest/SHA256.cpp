#include "digest/SHA256.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

// On x86-64 the expansion and the rounds use the processor's SHA extensions when it has them; a build with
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

constexpr int kLengthWordsStart = 14;  // words 14 and 15 of the last block carry the bit count
constexpr int kLastLengthFreeByte = 56;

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
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

inline void StoreBigEndian(std::uint32_t word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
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

// Words 16-63 four at a time: msg1 adds sigma0 of the words 15 back, msg2 adds sigma1 of the words 2 back.
[[gnu::target("sha,ssse3")]] void ExpandWithShaExtensions(std::uint32_t* w) {
    __m128i back16 = LoadWords(w), back12 = LoadWords(w + 4), back8 = LoadWords(w + 8), back4 = LoadWords(w + 12);
    for (int t = 16; t < 64; t += 4) {
        __m128i next = _mm_sha256msg1_epu32(back16, back12);
        next = _mm_add_epi32(next, _mm_alignr_epi8(back4, back8, 4));  // the words 7 back
        next = _mm_sha256msg2_epu32(next, back4);
        StoreWords(w + t, next);
        back16 = back12;
        back12 = back8;
        back8 = back4;
        back4 = next;
    }
}

// The instructions keep the working variables as the pairs (a, b, e, f) and (c, d, g, h), and run two
// rounds per call on the low two sums of constant and word.
[[gnu::target("sha,sse4.1")]] void CompressWithShaExtensions(std::uint32_t* hash, const std::uint32_t* w) {
    const __m128i dcba = _mm_shuffle_epi32(LoadWords(hash), 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(LoadWords(hash + 4), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    for (int t = 0; t < 64; t += 4) {
        __m128i sums = _mm_add_epi32(LoadWords(w + t), LoadWords(dwK256 + t));
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sums);
        sums = _mm_shuffle_epi32(sums, 0x0E);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, sums);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    StoreWords(hash, _mm_blend_epi16(feba, dchg, 0xF0));
    StoreWords(hash + 4, _mm_alignr_epi8(dchg, feba, 8));
}

#endif

}  // namespace

void SHA256::Init() {
    m_fFinalize = false;
    std::copy(std::begin(kInitialHash), std::end(kInitialHash), m_H);
    m_indexW = 0;
    m_nMessageLength = 0;
    ClearBlock();
}

void SHA256::Input(const std::uint8_t* data, std::uint32_t length) {
    // The fill level is kept in a local: every store into m_W could otherwise alias it and force a reload.
    std::int32_t index = m_indexW;
    std::uint32_t used = 0;
    while (used < length) {
        const std::uint32_t passStart = used;
        // Single bytes up to a word boundary, whole words while the block has room, then the remainder.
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
        m_nMessageLength += 8ULL * (used - passStart);
        if (index == kBlockLength) {
            CompressBlock();
            index = 0;
        }
    }
    m_indexW = index;
}

void SHA256::Final() {
    if (m_fFinalize) {
        return;
    }
    PlaceByte(m_indexW++, 0x80);
    m_indexW = (m_indexW + 3) & ~3;
    if (m_indexW > kLastLengthFreeByte) {
        ExpandSchedule();
        Calculation();
        m_indexW = 0;
    }
    std::fill(m_W + m_indexW / 4, m_W + kLengthWordsStart, 0U);
    m_W[kLengthWordsStart] = static_cast<std::uint32_t>(m_nMessageLength >> 32);
    m_W[kLengthWordsStart + 1] = static_cast<std::uint32_t>(m_nMessageLength);
    ExpandSchedule();
    Calculation();
    for (int k = 0; k < 8; ++k) {
        StoreBigEndian(m_H[k], m_bDigest + 4 * k);
    }
    m_fFinalize = true;
}

void SHA256::Get(std::uint8_t* out) {
    Final();
    std::memcpy(out, m_bDigest, kDigestLength);
}

void SHA256::Calculation() {
#if TOVAK_SHA256_SHA_EXTENSIONS
    if (kUseShaExtensions) {
        CompressWithShaExtensions(m_H, m_W);
        return;
    }
#endif
    std::uint32_t a = m_H[0], b = m_H[1], c = m_H[2], d = m_H[3];
    std::uint32_t e = m_H[4], f = m_H[5], g = m_H[6], h = m_H[7];
    for (int t = 0; t < kScheduleWords; t += 8) {
        Round(a, b, c, d, e, f, g, h, dwK256[t] + m_W[t]);
        Round(h, a, b, c, d, e, f, g, dwK256[t + 1] + m_W[t + 1]);
        Round(g, h, a, b, c, d, e, f, dwK256[t + 2] + m_W[t + 2]);
        Round(f, g, h, a, b, c, d, e, dwK256[t + 3] + m_W[t + 3]);
        Round(e, f, g, h, a, b, c, d, dwK256[t + 4] + m_W[t + 4]);
        Round(d, e, f, g, h, a, b, c, dwK256[t + 5] + m_W[t + 5]);
        Round(c, d, e, f, g, h, a, b, dwK256[t + 6] + m_W[t + 6]);
        Round(b, c, d, e, f, g, h, a, dwK256[t + 7] + m_W[t + 7]);
    }
    m_H[0] += a;
    m_H[1] += b;
    m_H[2] += c;
    m_H[3] += d;
    m_H[4] += e;
    m_H[5] += f;
    m_H[6] += g;
    m_H[7] += h;
}

void SHA256::ExpandSchedule() {
#if TOVAK_SHA256_SHA_EXTENSIONS
    if (kUseShaExtensions) {
        ExpandWithShaExtensions(m_W);
        return;
    }
#endif
    for (int t = 16; t < kScheduleWords; ++t) {
        m_W[t] = SmallSigma1(m_W[t - 2]) + m_W[t - 7] + SmallSigma0(m_W[t - 15]) + m_W[t - 16];
    }
}

void SHA256::ClearBlock() {
    std::fill(std::begin(m_W), std::end(m_W), 0U);
}

void SHA256::CompressBlock() {
    ExpandSchedule();
    Calculation();
    ClearBlock();
}

// Byte i of the block is bits 31-8(i mod 4) .. 24-8(i mod 4) of word i / 4; the word starts out cleared.
void SHA256::PlaceByte(std::int32_t index, std::uint8_t byte) {
    m_W[index / 4] |= static_cast<std::uint32_t>(byte) << (24 - 8 * (index & 3));
}
