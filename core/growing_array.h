#pragma once

#include "file_errors.h"

#include <cstddef>
#include <memory>
#include <new>

namespace tessary {

// Storage sized to the largest image seen so far: grown when a bigger one arrives, reused
// otherwise, never allocated per pixel, row or layer. Contents are not kept across growth.
template <typename T>
class GrowingArray {
public:
    void EnsureCapacity(std::size_t count) {
        if (count <= capacity_) return;
        data_.reset();
        capacity_ = 0;
        data_.reset(new (std::nothrow) T[count]);
        if (!data_) throw EOutOfMemory();
        capacity_ = count;
    }
    std::size_t Capacity() const { return capacity_; }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

}  // namespace tessary
