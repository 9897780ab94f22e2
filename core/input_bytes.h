#pragma once

#include "file_errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace tessary {

// The whole input file in memory; allocated to the file's exact size for one load only.
class InputBytes {
public:
    void Allocate(std::size_t size) {
        data_.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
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
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

}  // namespace tessary
