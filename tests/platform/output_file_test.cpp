#include "file_errors.h"
#include "fixture_files.h"
#include "input_file.h"
#include "output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {
namespace {

using testing::NamesIn;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

std::vector<std::uint8_t> Ramp(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
    return bytes;
}

TEST(OutputFile, MixedWritesArriveInOrderOnlyWhenClosed) {
    TempFolder folder;
    const std::string target = folder.Path("out.psd");
    WriteBytes(target, {9, 9});
    const std::vector<std::uint8_t> big = Ramp(300 * 1024);  // larger than the buffer
    {
        OutputFile file(target);
        file.WriteByte(7);
        file.WriteBlock(big.data(), 1000);
        file.WriteBlock(big.data(), big.size());
        EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{9, 9})) << "replaced before Close";
        file.Close();
    }
    std::vector<std::uint8_t> expected{7};
    expected.insert(expected.end(), big.begin(), big.begin() + 1000);
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"out.psd"});
}

TEST(OutputFile, AbandonedFileLeavesTheTargetAndNoTemporaryFile) {
    TempFolder folder;
    const std::string target = folder.Path("out.psd");
    WriteBytes(target, {1});
    {
        OutputFile file(target);
        const std::vector<std::uint8_t> bytes = Ramp(200 * 1024);
        file.WriteBlock(bytes.data(), bytes.size());
    }
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"out.psd"});
}

TEST(OutputFile, TargetThatIsAFolderIsAccessDenied) {
    TempFolder folder;
    try {
        OutputFile file(folder.Root().string());
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, kAccessDenied);
    }
}

// Replacing a FIFO or a device by a regular file would destroy it for everyone else.
TEST(OutputFile, SpecialFilesAreWrittenStraightThrough) {
    TempFolder folder;
    const std::string fifo = folder.Path("pipe.psd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::uint8_t> bytes = Ramp(300 * 1024);  // more than a pipe holds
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
    const std::vector<std::uint8_t> bytes = Ramp(200 * 1024);  // past the buffer, so gone
    file.WriteBlock(bytes.data(), bytes.size());
    const std::uint8_t byte = 3;
    EXPECT_THROW(file.WriteAt(0, &byte, 1), EInOutError);
}

TEST(InputFile, ShortReadIsReadBeyondEndOfFile) {
    TempFolder folder;
    WriteBytes(folder.Path("in.rla"), Ramp(10));
    InputFile file(folder.Path("in.rla"));
    EXPECT_EQ(file.Size(), 10U);
    std::uint8_t bytes[20];
    try {
        file.ReadBlock(bytes, sizeof bytes);
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, kReadBeyondEnd);
    }
}

}  // namespace
}  // namespace tessary
