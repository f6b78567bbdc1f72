// SPDX-License-Identifier: GPL-3.0-or-later
#include "digest/SHA256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/digest/DigestTestSupport.h"

namespace {

using digest_test::Digest;
using digest_test::ReferenceDigest;
using digest_test::ToHex;

// Checks the SHA-256 engine against standard example digests, fixed digests around the padding
// boundaries and OpenSSL's results. An engine is driven in a set order: Init, then Input for each
// piece of the message, then Get. Tests that vary the message or its splitting go through
// DigestInPieces, because the digest must not depend on where the input was cut. The others drive
// the engine by hand to check repeated Get calls, empty input and restarting with Init.
const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Hashes `message` fed in pieces whose lengths cycle through `pieces`; an empty list feeds it in one call.
Digest DigestInPieces(std::string_view message, const std::vector<std::size_t>& pieces) {
    SHA256 engine;
    engine.Init();
    // Handled apart because the loop below takes an index modulo the number of pieces, which must
    // not be zero.
    if (pieces.empty()) {
        engine.Input(Bytes(message), static_cast<std::uint32_t>(message.size()));
    }
    // A length of 0 makes an empty Input call and leaves the offset where it is, so at least one
    // length must be above zero or the loop would not end.
    for (std::size_t offset = 0, i = 0; !pieces.empty() && offset < message.size(); ++i) {
        // The last piece is cut to what remains: 10 bytes with lengths 3, 5, 7 are fed as 3, 5 and
        // 2.
        const std::size_t length = std::min(pieces[i % pieces.size()], message.size() - offset);
        engine.Input(Bytes(message) + offset, static_cast<std::uint32_t>(length));
        offset += length;
    }
    Digest digest{};
    // No call to Final is needed before this.
    engine.Get(digest.data());
    return digest;
}

// Lower-case letters in turn, so that a misplaced byte changes the message.
std::string Alphabet(std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // 26 does not divide 64, so neighbouring blocks differ: byte 0 is 'a' and byte 64 is 'm'
        // (64 % 26 = 12). Swapped or repeated blocks would therefore show.
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

struct KnownAnswer {
    // Becomes the suffix of the test's name, so it must be unique within its list and consist of
    // letters, digits or underscores.
    const char* name;
    std::string message;
    // Lower case, because it is compared as text with what ToHex writes.
    const char* digestHex;
};

class SHA256KnownAnswer : public testing::TestWithParam<KnownAnswer> {};

TEST_P(SHA256KnownAnswer, GivesTheStandardDigestHoweverTheMessageIsSplit) {
    // {64} feeds whole blocks, {63, 1} completes each block with a single byte, and {3, 5, 7}
    // moves the cuts along from block to block. For the empty message, {} makes one Input call of
    // length 0 and the other patterns make none.
    const std::vector<std::vector<std::size_t>> splits = {{}, {1}, {3}, {5}, {7}, {3, 5, 7}, {64}, {63, 1}};
    for (const auto& split : splits) {
        SCOPED_TRACE(testing::Message() << "split pattern of " << split.size() << " lengths, first "
                                        << (split.empty() ? 0 : split.front()));
        EXPECT_EQ(ToHex(DigestInPieces(GetParam().message, split)), GetParam().digestHex);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fips180Examples,
    SHA256KnownAnswer,
    testing::Values(KnownAnswer{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                    KnownAnswer{"OneBlock", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                    KnownAnswer{"TwoBlocks",
                                "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                    KnownAnswer{"MillionA",
                                std::string(1000000, 'a'),
                                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& testCase) { return testCase.param.name; });

// 55 bytes leave room for the length in the last block, 56 and 63 push it into a block of its own, 64 are
// compressed while they arrive and are followed by a block of padding alone.
INSTANTIATE_TEST_SUITE_P(
    PaddingBoundaries,
    SHA256KnownAnswer,
    testing::Values(
        KnownAnswer{"Bytes55", Alphabet(55), "595615dbe4f0f407ae397d08b4c2cb870cb9b0e11937416f950c5160acf9c005"},
        KnownAnswer{"Bytes56", Alphabet(56), "784f623b787495078e93ff28a25b581df0584055a7e71d8cd90c454716b92f51"},
        KnownAnswer{"Bytes63", Alphabet(63), "5ca3e1ef5207490eac01a795e5cc94d59582a5118bf9534665c8668d87aa647c"},
        KnownAnswer{"Bytes64", Alphabet(64), "2fcd5a0d60e4c941381fcc4e00a4bf8be422c3ddfafb93c809e8d1e2bfffae8e"},
        KnownAnswer{"Bytes65", Alphabet(65), "1b3cd1877ab2f2f19f7be001722554f336cb799df0329de0bb4c118dc6abc06d"},
        KnownAnswer{"Bytes119", Alphabet(119), "faef67da856d6fd9c8d12f9ed0a4fefd3cf0ce085ab43e2907418d457e3c354b"},
        KnownAnswer{"Bytes120", Alphabet(120), "c9512b08619c19fbb503c7da6b46ef20301e5f7a7a5f43989182398536f5c5c8"},
        KnownAnswer{"Bytes128", Alphabet(128), "6c05be2c4268843ae47e68e611277ce62c02153f2f4d2e1e2a1a4b44f766cf74"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(SHA256, GetKeepsReturningTheFinishedDigest) {
    SHA256 engine;
    engine.Init();
    engine.Input(Bytes("abc"), 3);
    Digest first{};
    Digest second{};
    Digest afterMoreInput{};
    engine.Get(first.data());
    engine.Get(second.data());
    // The first Get closed the message, so neither this input nor the Final after it may alter the
    // digest. The temporary string lives until the end of the statement, so the engine has to read
    // it during the call.
    engine.Input(Bytes(Alphabet(100)), 100);
    engine.Final();
    engine.Get(afterMoreInput.data());

    EXPECT_EQ(first, ReferenceDigest("abc"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(afterMoreInput, first);
}

TEST(SHA256, ZeroLengthInputChangesNothing) {
    const std::string message = Alphabet(70);
    SHA256 engine;
    engine.Init();
    // A null pointer is allowed when the length is 0.
    engine.Input(nullptr, 0);
    engine.Input(Bytes(message), 2);
    engine.Input(Bytes(message) + 2, 0);
    engine.Input(Bytes(message) + 2, 62);
    // Comes exactly when 2 + 62 = 64 bytes have filled a block. The other empty calls fall at the
    // start, inside a block and at the end of the message.
    engine.Input(Bytes(message) + 64, 0);
    engine.Input(Bytes(message) + 64, 6);
    engine.Input(Bytes(message) + 70, 0);
    Digest digest{};
    engine.Get(digest.data());

    EXPECT_EQ(digest, ReferenceDigest(message));
}

TEST(SHA256, InitStartsOverWithoutTraceOfThePreviousMessage) {
    SHA256 engine;
    engine.Init();
    engine.Input(Bytes(Alphabet(61)), 61);  // leaves a partly filled block behind
    Digest abandoned{};
    engine.Get(abandoned.data());
    // Restarts after a digest was taken, so the finished state must be cleared along with the old
    // bytes.
    engine.Init();
    engine.Input(Bytes(Alphabet(30)), 30);  // abandoned in the middle of a block
    // Restarts with 30 bytes still waiting and no digest taken. If they or their count survived,
    // "abc" would hash as the end of a longer message.
    engine.Init();
    engine.Input(Bytes("abc"), 3);
    Digest digest{};
    engine.Get(digest.data());

    EXPECT_EQ(digest, ReferenceDigest("abc"));
}

TEST(SHA256, AgreesWithOpenSslOnEveryShortLength) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::string message;
    // The message grows by one random byte after each check, so its size equals length. The range
    // from 0 to 300 passes four block boundaries.
    for (std::size_t length = 0; length <= 300; ++length) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        EXPECT_EQ(DigestInPieces(message, {}), ReferenceDigest(message));
        message.push_back(static_cast<char>(byteValue(random)));
    }
}

TEST(SHA256, AgreesWithOpenSslOnRandomMessagesAndSplits) {
    std::mt19937 random(1807);
    std::uniform_int_distribution<std::size_t> messageLength(0, 5000);
    std::uniform_int_distribution<std::size_t> pieceCount(1, 6);
    // Zero mixes empty Input calls into the splits, and 150 lets one call span more than two
    // blocks.
    std::uniform_int_distribution<std::size_t> pieceLength(0, 150);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int round = 0; round < 400; ++round) {
        std::string message(messageLength(random), '\0');
        std::generate(message.begin(), message.end(), [&] { return static_cast<char>(byteValue(random)); });
        std::vector<std::size_t> pieces(pieceCount(random));
        std::generate(pieces.begin(), pieces.end(), [&] { return pieceLength(random); });
        // Lengths that are all zero would keep DigestInPieces looping forever on a message that is
        // not empty. The added 1 guarantees progress: {0, 0} becomes {0, 0, 1}.
        if (std::all_of(pieces.begin(), pieces.end(), [](std::size_t length) { return length == 0; })) {
            pieces.push_back(1);
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", length " << message.size());
        EXPECT_EQ(DigestInPieces(message, pieces), ReferenceDigest(message));
    }
}

}  // namespace
