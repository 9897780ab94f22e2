#pragma once

#include "file_errors.h"
#include "large_allocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tessary {

// The whole input file in memory, for one load only: allocated to a file's exact size, or
// grown while a pipe is read to its end.
class InputBytes {
public:
    void Allocate(std::size_t size) {
        data_.reset(static_cast<std::uint8_t*>(AllocateLarge(size)));
        if (!data_) throw EOutOfMemory();
        size_ = capacity_ = size;
    }
    // Keeps the bytes held; Size() stays until SetSize.
    void Grow(std::size_t capacity) {
        std::unique_ptr<std::uint8_t[], Free> larger(static_cast<std::uint8_t*>(AllocateLarge(capacity)));
        if (!larger) throw EOutOfMemory();
        if (data_) std::memcpy(larger.get(), data_.get(), std::min(capacity_, capacity));
        data_ = std::move(larger);
        capacity_ = capacity;
    }
    std::size_t Capacity() const { return capacity_; }
    void SetSize(std::size_t size) { size_ = std::min(size, capacity_); }
    void Release() {
        data_.reset();
        size_ = capacity_ = 0;
    }
    std::uint8_t* Data() { return data_.get(); }
    const std::uint8_t* Data() const { return data_.get(); }
    std::size_t Size() const { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t* memory) const noexcept { FreeLarge(memory); }
    };
    std::unique_ptr<std::uint8_t[], Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tessary
