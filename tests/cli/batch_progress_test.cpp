#include "batch_progress.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(BatchProgressLine, FitsTheTerminalAndShortensTheNameInTheMiddle) {
    const std::string name = "/renders/shot_0420/beauty_with_objects.0001.rla";
    const struct {
        std::size_t columns;
        const char* expected;
    } table[] = {
        {120, "[########            ]  42%  3/10  /renders/shot_0420/beauty_with_objects.0001.rla"},
        {60, "[########            ]  42%  3/10  /renders/s...ts.0001.rla"},
        {40, "[########            ]  42%  3/10  .rla"},  // too little room: the end tells most
        {30, "[########            ]  42%  "},
    };
    for (const auto& row : table) {
        const std::string line = BatchProgress::Line(0.42, 3, 10, name, row.columns);
        EXPECT_EQ(line, row.expected) << row.columns;
        EXPECT_LT(line.size(), row.columns);
    }
}

// A console that does not take escape sequences would print "ESC[K" as text; spaces cover the
// line instead, one a character however many bytes it takes.
TEST(BatchProgressLine, ClearsWithSpacesWhereTheTerminalTakesNoEscapes) {
    const struct {
        const char* shown;
        bool escapes;
        const char* expected;
    } table[] = {
        {"[#   ]  5%", true, "\r\033[K"},
        {"[#   ]  5%", false, "\r          \r"},
        {"1/2  caf\xc3\xa9.rla", false, "\r             \r"},
        {"", false, "\r\r"},
    };
    for (const auto& row : table) EXPECT_EQ(BatchProgress::Clearing(row.shown, row.escapes), row.expected) << row.shown;
}

}  // namespace
}  // namespace tessary
