// SPDX-License-Identifier: GPL-3.0-or-later
#include "digest/Secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// Proves that secret text leaves no readable copy in the memory that held it. The wiping tests
// take a buffer's address first, let the code under test empty, move or overwrite its owner, and
// then read the same memory again through the old address. That reading is only valid while the
// owner is alive and keeps its buffer, so every owner outlives the check on it. The bytes are
// compared one by one over a given length, since a string comparison would stop at the first zero.
bool AllZero(const char* bytes, std::size_t length) {
    return std::all_of(bytes, bytes + length, [](char byte) { return byte == '\0'; });
}

TEST(SecureWipe, ZeroesEveryByteOfTheBuffer) {
    std::array<unsigned char, 40> buffer{};
    buffer.fill(0xA5);
    tovak::SecureWipe(buffer.data(), buffer.size());
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char byte) { return byte == 0; }));
}

// A short text lives inside the string object, a long one on the heap; both buffers must be wiped, and the
// emptied string keeps its buffer, whose bytes can then still be looked at.
TEST(WipeString, ZeroesTheTextWhereverItIsKeptAndEmptiesIt) {
    for (const std::string& secret : {std::string("pw"), std::string(200, 's')}) {
        std::string text = secret;
        const char* buffer = text.data();
        tovak::WipeString(text);
        EXPECT_TRUE(text.empty());
        // An assertion that ends the test, because a changed address would mean that the next
        // check reads memory the string no longer owns.
        ASSERT_EQ(text.data(), buffer) << secret.size();
        EXPECT_TRUE(AllZero(buffer, secret.size())) << secret.size();
    }
}

TEST(Secret, TakingATextWipesTheCallersCopy) {
    for (const std::string& secret : {std::string("correct horse"), std::string(100, 'x')}) {
        std::string typed = secret;
        const char* buffer = typed.data();
        const tovak::Secret taken = tovak::Secret::TakeText(typed);
        EXPECT_EQ(taken.Text(), secret);
        EXPECT_EQ(taken.Size(), secret.size());
        EXPECT_TRUE(typed.empty());
        EXPECT_TRUE(AllZero(buffer, secret.size())) << secret.size();
    }
}

TEST(Secret, HoldsBytesComparesByContentAndClears) {
    // Zeros at both ends and a byte above 0x7F show that the length comes from the size argument
    // and not from a terminator.
    const std::uint8_t block[] = {0x00, 0xFF, 0x10, 0x00};
    tovak::Secret secret = tovak::Secret::FromBytes(block, sizeof block);
    ASSERT_EQ(secret.Size(), sizeof block);
    EXPECT_TRUE(std::equal(block, block + sizeof block, secret.Bytes()));
    EXPECT_EQ(secret, tovak::Secret::FromBytes(block, sizeof block));
    // The first three bytes agree, so only the length tells the two apart.
    EXPECT_FALSE(secret == tovak::Secret::FromBytes(block, 3));
    secret.Clear();
    EXPECT_TRUE(secret.Empty());
    EXPECT_TRUE(tovak::Secret().Empty());
}

// An emptied or overwritten secret keeps its buffer: the bytes it held must be gone from it.
TEST(Secret, ClearingOrAssigningWipesTheBytesItHeld) {
    const std::string held(64, 'k');
    tovak::Secret secret = tovak::Secret::FromBytes(reinterpret_cast<const std::uint8_t*>(held.data()), held.size());
    const char* buffer = reinterpret_cast<const char*>(secret.Bytes());
    secret.Clear();
    EXPECT_TRUE(AllZero(buffer, held.size()));

    secret = tovak::Secret::FromBytes(reinterpret_cast<const std::uint8_t*>(held.data()), held.size());
    buffer = reinterpret_cast<const char*>(secret.Bytes());
    const tovak::Secret shorter = tovak::Secret::FromBytes(reinterpret_cast<const std::uint8_t*>("ab"), 2);
    secret = shorter;
    // Ends the test if the assignment took a new buffer, since the old address could then be freed
    // memory.
    ASSERT_EQ(reinterpret_cast<const char*>(secret.Bytes()), buffer) << "the buffer was reused";
    EXPECT_EQ(secret.Text(), "ab");
    // "ab" covers bytes 0 and 1; the other 62 of the 64 must have been wiped, not just left behind
    // the new end.
    EXPECT_TRUE(AllZero(buffer + 2, held.size() - 2));
}

}  // namespace
