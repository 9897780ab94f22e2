#pragma once

#include "file_errors.h"
#include "large_allocation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace tessary {

// Storage sized to the largest image seen so far: grown when a bigger one arrives, reused
// otherwise, never allocated per pixel, row or layer. Contents are not kept across growth.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivial_v<T>, "the memory is handed out uninitialised");

public:
    void EnsureCapacity(std::size_t count) {
        if (count <= capacity_) return;
        data_.reset();
        capacity_ = 0;
        if (count > SIZE_MAX / sizeof(T)) throw EOutOfMemory();
        data_.reset(static_cast<T*>(AllocateLarge(count * sizeof(T))));
        if (!data_) throw EOutOfMemory();
        capacity_ = count;
    }
    std::size_t Capacity() const { return capacity_; }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }

private:
    struct Free {
        void operator()(T* memory) const noexcept { FreeLarge(memory); }
    };
    std::unique_ptr<T[], Free> data_;
    std::size_t capacity_ = 0;
};

// A list in the same memory as GrowingArray, which keeps what it holds as it grows: lists as
// large as an image (runs, edge pixels) take huge pages too, rather than faulting in 4 KiB pages
// one by one.
template <typename T>
class AppendingArray {
public:
    void Clear() { size_ = 0; }
    void Reserve(std::size_t count) {
        if (count <= store_.Capacity()) return;
        GrowingArray<T> larger;
        larger.EnsureCapacity(count);
        if (size_ > 0) std::memcpy(larger.Data(), store_.Data(), size_ * sizeof(T));
        store_ = std::move(larger);
    }
    void PushBack(const T& value) {
        if (size_ == store_.Capacity()) Reserve(size_ < 64 ? 64 : 2 * size_);
        store_[size_++] = value;
    }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return store_.Capacity(); }
    const T* Data() const { return store_.Data(); }

private:
    GrowingArray<T> store_;
    std::size_t size_ = 0;
};

}  // namespace tessary
