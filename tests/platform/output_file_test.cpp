#include "file_errors.h"
#include "fixture_files.h"
#include "input_file.h"
#include "output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessary {
namespace {

using testing::NamesIn;
using testing::Ramp;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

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
