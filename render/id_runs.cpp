#include "id_runs.h"

#include <algorithm>
#include <cstring>

namespace tessary {

void IdRuns::Begin(std::int32_t width, std::int32_t rows, std::uint16_t fill) {
    runs_.Clear();
    rowStarts_.assign(static_cast<std::size_t>(rows) + 1, 0);
    width_ = width;
    nextRow_ = 0;
    fill_ = fill;
}

void IdRuns::FillRowsBefore(std::int32_t row) {
    for (; nextRow_ < row; ++nextRow_) {
        rowStarts_[static_cast<std::size_t>(nextRow_)] = runs_.Size();
        runs_.PushBack({width_, fill_});
    }
}

void IdRuns::SetRow(std::int32_t row, const std::uint16_t* ids) {
    FillRowsBefore(row);
    rowStarts_[static_cast<std::size_t>(row)] = runs_.Size();
    // Room for the rows to come as many runs as the rows so far had: grown by doubling, a store
    // of millions of runs would copy itself into fresh pages again and again.
    const std::size_t rows = rowStarts_.size() - 1;
    if (runs_.Capacity() - runs_.Size() < static_cast<std::size_t>(width_))
        runs_.Reserve(runs_.Size() / static_cast<std::size_t>(row + 1) * rows * 5 / 4 + static_cast<std::size_t>(width_));
    // A run is crossed four IDs at a time while they all equal its first.
    std::int32_t start = 0;
    while (start < width_) {
        const std::uint16_t id = ids[start];
        const std::uint64_t four = 0x0001000100010001ULL * id;
        std::int32_t x = start + 1;
        for (std::uint64_t word; x + 4 <= width_; x += 4) {
            std::memcpy(&word, ids + x, sizeof word);
            if (word != four) break;
        }
        while (x < width_ && ids[x] == id) ++x;
        runs_.PushBack({x, id});
        start = x;
    }
    nextRow_ = row + 1;
    rowStarts_[static_cast<std::size_t>(nextRow_)] = runs_.Size();  // the row reads whole before End
}

void IdRuns::End() {
    const auto rows = static_cast<std::int32_t>(rowStarts_.size()) - 1;
    FillRowsBefore(rows);
    rowStarts_[static_cast<std::size_t>(rows)] = runs_.Size();
}

void IdRuns::ExpandRow(std::int32_t row, std::int32_t left, std::int32_t right, std::uint16_t* out) const {
    ForEachRun(row, left, right, [&](std::int32_t start, std::int32_t end, std::uint16_t id) { std::fill(out + (start - left), out + (end - left), id); });
}

std::uint16_t IdRuns::At(std::int32_t row, std::int32_t column) const {
    std::uint16_t id = 0;
    ForEachRun(row, column, column + 1, [&](std::int32_t, std::int32_t, std::uint16_t runId) { id = runId; });
    return id;
}

}  // namespace tessary
