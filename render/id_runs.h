#pragma once

#include "growing_array.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessary {

// The layer ID of every pixel, as runs along each row: an object covers whole stretches of a
// row, so a few runs stand for a row of thousands of IDs, and a layer's row is built a run at a
// time. Rows are set in ascending order; rows never set hold the fill ID whole.
class IdRuns {
public:
    // Columns from the previous run's End (0 for a row's first run) to End - 1 hold Id.
    struct Run {
        std::int32_t End;
        std::uint16_t Id;
    };

    // Forgets the last picture: `rows` rows of `width` columns, each all `fill` until set.
    void Begin(std::int32_t width, std::int32_t rows, std::uint16_t fill);
    // Sets `row` from `width` IDs, after every row set before it.
    void SetRow(std::int32_t row, const std::uint16_t* ids);
    // After the last row set: the rows left take the fill.
    void End();

    std::span<const Run> Row(std::int32_t row) const {
        const auto at = static_cast<std::size_t>(row);
        return {runs_.Data() + rowStarts_[at], runs_.Data() + rowStarts_[at + 1]};
    }
    // Calls visit(start, end, id) for the runs of `row` clipped to columns left to right - 1,
    // from the run that holds `left`: a narrow layer in a row of many runs visits only its own.
    // With `hint`, the place of that run in its row, tried first and then kept: a layer's rows
    // come one after another, and an object's run usually keeps its place from row to row.
    template <typename Visit>
    void ForEachRun(std::int32_t row, std::int32_t left, std::int32_t right, Visit visit, std::size_t* hint = nullptr) const {
        const std::span<const Run> runs = Row(row);
        const auto holdsLeft = [&](std::size_t k) { return k < runs.size() && runs[k].End > left && (k == 0 || runs[k - 1].End <= left); };
        auto run = hint && holdsLeft(*hint) ? runs.begin() + static_cast<std::ptrdiff_t>(*hint)
                                            : std::upper_bound(runs.begin(), runs.end(), left, [](std::int32_t column, const Run& r) { return column < r.End; });
        if (hint) *hint = static_cast<std::size_t>(run - runs.begin());
        std::int32_t start = run == runs.begin() ? 0 : (run - 1)->End;
        for (; run != runs.end(); ++run) {
            visit(std::max(start, left), std::min(run->End, right), run->Id);
            if (run->End >= right) return;
            start = run->End;
        }
    }
    // The IDs of `row`, columns left to right - 1, into `out`.
    void ExpandRow(std::int32_t row, std::int32_t left, std::int32_t right, std::uint16_t* out) const;
    // The ID at one pixel.
    std::uint16_t At(std::int32_t row, std::int32_t column) const;

    // The IDs of one row, asked for in ascending columns.
    class Cursor {
    public:
        Cursor(const IdRuns& ids, std::int32_t row) : run_(ids.Row(row).begin()) {}
        std::uint16_t At(std::int32_t column) {
            while (run_->End <= column) ++run_;
            return run_->Id;
        }

    private:
        std::span<const Run>::iterator run_;
    };

private:
    void FillRowsBefore(std::int32_t row);

    AppendingArray<Run> runs_;
    std::vector<std::size_t> rowStarts_{0, 0};  // row r's runs are rowStarts_[r] to rowStarts_[r + 1] - 1
    std::int32_t width_ = 0;
    std::int32_t nextRow_ = 0;  // the first row not yet set
    std::uint16_t fill_ = 0;
};

}  // namespace tessary
