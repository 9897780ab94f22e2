#pragma once

#include "file_errors.h"
#include "large_allocation.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessary {

// The whole input file in memory; allocated to the file's exact size for one load only.
class InputBytes {
public:
    void Allocate(std::size_t size) {
        data_.reset(static_cast<std::uint8_t*>(AllocateLarge(size)));
        if (!data_) throw EOutOfMemory();
        size_ = size;
    }
    void Release() {
        data_.reset();
        size_ = 0;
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
};

}  // namespace tessary
