#include "file_errors.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(InOutErrorMessage, TableOfMessages) {
    const std::pair<int, const char*> table[] = {
        {2, "File not found"},   {3, "Invalid filename"},       {4, "Too many open files"},
        {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
        {32, "I/O error 32"},    {71, "I/O error 71"},
    };
    for (const auto& [code, message] : table) {
        EXPECT_EQ(InOutErrorMessage(code), message);
        EXPECT_STREQ(EInOutError(code).what(), message);
    }
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
}

}  // namespace
}  // namespace tessary
