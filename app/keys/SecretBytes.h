// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - key material in fixed storage that is wiped on erase and on
// destruction. It never reallocates, so no stray copy is left on the heap.
#pragma once

#include "secure_wipe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorlix::keys {

template <size_t Capacity> class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes &other) { assign(other.data(), other.size()); }
    SecretBytes &operator=(const SecretBytes &other) {
        if (this != &other) {
            assign(other.data(), other.size());
        }
        return *this;
    }
    ~SecretBytes() { clear(); }

    // Takes up to Capacity bytes; returns false when n was larger (cut).
    bool assign(const uint8_t *bytes, size_t n) {
        clear();
        size_ = n < Capacity ? n : Capacity;
        std::memcpy(data_.data(), bytes, size_);
        return n <= Capacity;
    }
    bool push_back(uint8_t b) {
        if (size_ == Capacity) {
            return false;
        }
        data_[size_++] = b;
        return true;
    }

    // Overwrites every byte with zero and keeps the length (the zero
    // characters of the former length).
    void zeroFill() { wipe(data_.data(), Capacity); }
    // Wipes and empties.
    void clear() {
        zeroFill();
        size_ = 0;
    }

    const uint8_t *data() const { return data_.data(); }
    uint8_t *data() { return data_.data(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](size_t i) const { return data_[i]; }
    static constexpr size_t capacity() { return Capacity; }

    bool equals(const uint8_t *bytes, size_t n) const {
        return n == size_ && std::memcmp(data_.data(), bytes, n) == 0;
    }

private:
    static void wipe(void *p, size_t n) { secure_wipe(p, n); }

    std::array<uint8_t, Capacity> data_{};
    size_t size_ = 0;
};

} // namespace vorlix::keys
