#pragma once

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
        return {runs_.data() + rowStarts_[at], runs_.data() + rowStarts_[at + 1]};
    }
    // Calls visit(start, end, id) for the runs of `row` clipped to columns left to right - 1.
    template <typename Visit>
    void ForEachRun(std::int32_t row, std::int32_t left, std::int32_t right, Visit visit) const {
        std::int32_t start = 0;
        for (const Run& run : Row(row)) {
            if (run.End > left) visit(start > left ? start : left, run.End < right ? run.End : right, run.Id);
            if (run.End >= right) return;
            start = run.End;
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

    std::vector<Run> runs_;
    std::vector<std::size_t> rowStarts_{0, 0};  // row r's runs are rowStarts_[r] to rowStarts_[r + 1] - 1
    std::int32_t width_ = 0;
    std::int32_t nextRow_ = 0;  // the first row not yet set
    std::uint16_t fill_ = 0;
};

}  // namespace tessary
