#include "file_errors.h"
#include "fixture_files.h"
#include "output_file.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

namespace tessary {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Replacing a FIFO or a device by a regular file would destroy it for everyone else.
TEST(OutputFile, SpecialFilesAreWrittenStraightThrough) {
    TempFolder folder;
    const std::string fifo = folder.Path("pipe.psd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::uint8_t> bytes = testing::Ramp(300 * 1024);  // more than a pipe holds
    auto received = std::async(std::launch::async, [&] { return ReadBytes(fifo); });
    {
        OutputFile file(fifo);
        file.WriteByte(7);
        file.WriteBlock(bytes.data(), bytes.size());
        file.Close();
    }
    std::vector<std::uint8_t> expected{7};
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(received.get(), expected);
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    OutputFile null("/dev/null");
    null.WriteBlock(bytes.data(), bytes.size());
    null.Close();
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(OutputFile, StraightThroughCannotGoBack) {
    OutputFile file("/dev/null");
    const std::vector<std::uint8_t> bytes = testing::Ramp(200 * 1024);  // past the buffer, so gone
    file.WriteBlock(bytes.data(), bytes.size());
    const std::uint8_t byte = 3;
    EXPECT_THROW(file.WriteAt(0, &byte, 1), EInOutError);
}

}  // namespace
}  // namespace tessary
