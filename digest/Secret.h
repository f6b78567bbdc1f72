// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovak {

// Overwrites memory that held a secret; the stores are never dropped by the optimiser.
void SecureWipe(void* memory, std::size_t length);

// Overwrites the characters of a string (its inline buffer too) and empties it.
void WipeString(std::string& text);

// An allocator whose memory is wiped before it is given back, so that a secret does not linger on the heap
// after its container grew or was dropped.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>& /*other*/) noexcept {}
    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* memory, std::size_t count) noexcept {
        SecureWipe(memory, count * sizeof(T));
        std::allocator<T>{}.deallocate(memory, count);
    }
    template <class U>
    friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) noexcept {
        return true;
    }
};

// A secret (a password text, a password block, a key): bytes on the heap, wiped when dropped or replaced.
// It has no small-buffer copy inside the object and is never printed.
class Secret {
public:
    Secret() = default;
    Secret(const Secret&) = default;
    Secret(Secret&&) noexcept = default;
    // The old bytes are wiped first: an assignment into a buffer large enough would leave its tail behind.
    Secret& operator=(const Secret& other);
    Secret& operator=(Secret&& other) noexcept;
    ~Secret() { Clear(); }
    // Takes the text and wipes the caller's copy.
    static Secret TakeText(std::string& text);
    static Secret FromBytes(const std::uint8_t* bytes, std::size_t length);

    std::string_view Text() const { return {bytes_.data(), bytes_.size()}; }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(bytes_.data()); }
    std::size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    // Wipes the bytes, which an emptied vector would keep in its buffer.
    void Clear();

    friend bool operator==(const Secret& a, const Secret& b) { return a.Text() == b.Text(); }

private:
    std::vector<char, WipingAllocator<char>> bytes_;
};

}  // namespace tovak
