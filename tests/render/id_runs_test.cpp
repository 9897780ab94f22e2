#include "id_runs.h"
#include "straight_pixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tessary {
namespace {

// Random planes of IDs in runs of random length, rows set with gaps between them: every way of
// reading the runs gives back the plane, the rows never set holding the fill.
TEST(IdRuns, GiveBackThePlaneTheyWereSetFrom) {
    std::mt19937 random(11);
    for (const std::int32_t width : {1, 3, 4, 5, 8, 97}) {
        constexpr std::int32_t kHeight = 9;
        constexpr std::uint16_t kFill = 0xFFFF;
        std::vector<std::uint16_t> plane(static_cast<std::size_t>(width * kHeight), kFill);
        IdRuns runs;
        runs.Begin(width, kHeight, kFill);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            if (y == 0 || y == 4 || y == 5 || y == kHeight - 1) continue;  // left to the fill
            std::uint16_t id = 0;
            for (std::int32_t x = 0; x < width; ++x) {
                if (random() % 5 == 0) id = static_cast<std::uint16_t>(random() % 3 == 0 ? 65535 : random() % 4);
                plane[static_cast<std::size_t>(y * width + x)] = id;
            }
            runs.SetRow(y, plane.data() + y * width);
        }
        runs.End();
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const std::uint16_t* row = plane.data() + y * width;
            for (std::int32_t x = 0; x < width; ++x) ASSERT_EQ(runs.At(y, x), row[x]) << "width " << width << " row " << y;
            IdRuns::Cursor cursor(runs, y);
            for (std::int32_t x = 0; x < width; ++x) ASSERT_EQ(cursor.At(x), row[x]);
            for (std::int32_t left = 0; left < width; ++left) {
                const std::int32_t right = left + static_cast<std::int32_t>(random() % static_cast<unsigned>(width - left)) + 1;
                std::vector<std::uint16_t> expanded(static_cast<std::size_t>(right - left), 1234);
                runs.ExpandRow(y, left, right, expanded.data());
                ASSERT_EQ(expanded, std::vector<std::uint16_t>(row + left, row + right)) << "columns " << left << " to " << right;
                // Visited whole and in order, whatever the hint of where the first run lies.
                std::size_t hint = random() % 8;
                std::int32_t next = left;
                runs.ForEachRun(y, left, right, [&](std::int32_t start, std::int32_t end, std::uint16_t id) {
                    EXPECT_EQ(start, next);
                    EXPECT_LT(start, end);
                    for (std::int32_t x = start; x < end; ++x) EXPECT_EQ(id, row[x]);
                    next = end;
                }, &hint);
                EXPECT_EQ(next, right);
            }
        }
    }
}

// The straight pixels of a row's columns, asked for with every hint, right or wrong.
TEST(StraightPixels, GiveTheColumnsAskedForWhateverTheHint) {
    StraightPixels pixels;
    pixels.Begin(3);
    for (const std::int32_t column : {2, 5, 6, 9}) pixels.Add(1, {column, {static_cast<std::uint16_t>(column), 0, 0}});
    pixels.End();
    const struct {
        std::int32_t row, left, right;
        std::vector<std::int32_t> columns;
    } table[] = {
        {0, 0, 10, {}}, {1, 0, 10, {2, 5, 6, 9}}, {1, 3, 7, {5, 6}}, {1, 6, 7, {6}}, {1, 7, 9, {}}, {1, 9, 10, {9}}, {2, 0, 10, {}},
    };
    for (const auto& c : table) {
        for (std::size_t hint = 0; hint < 6; ++hint) {
            std::size_t kept = hint;
            std::vector<std::int32_t> columns;
            for (const StraightPixels::Pixel& pixel : pixels.Row(c.row, c.left, c.right, &kept)) columns.push_back(pixel.Column);
            EXPECT_EQ(columns, c.columns) << "row " << c.row << ", columns " << c.left << " to " << c.right << ", hint " << hint;
        }
    }
}

}  // namespace
}  // namespace tessary
