#include "fixture_files.h"
#include "image_limits.h"
#include "recording_link.h"
#include "rla_loader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessary {
namespace {

using testing::ImageOfIds;
using testing::RecordingLink;
using testing::TempFolder;
using testing::WriteBytes;

// Which of the driver's steps ran, in order.
struct StepLog {
    std::string steps;
    LoadSteps Hooks() {
        return {[this] { steps += "read;"; }, [this] { steps += "decoded;"; }};
    }
};

struct FormatCase {
    const char* name;
    std::size_t size;
    bool markSet;
    LoadOutcome outcome;
};

class FormatTestTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTestTest, OnlyByte416DecidesWhetherTheFileIsDecoded) {
    TempFolder folder;
    std::vector<std::uint8_t> file =
        GetParam().markSet ? EncodeRla(ImageOfIds(1, {1})) : std::vector<std::uint8_t>(GetParam().size, 0x4F);
    if (!GetParam().markSet && file.size() > 416) file[416] = 'o';
    WriteBytes(folder.Path("in.rla"), file);
    RecordingLink link;
    Converter converter(link);
    StepLog log;
    EXPECT_EQ(LoadRlaFile(converter, folder.Path("in.rla"), log.Hooks()), GetParam().outcome);
    EXPECT_EQ(log.steps, GetParam().outcome == LoadOutcome::Decoded ? "read;decoded;" : "read;");
    EXPECT_EQ(converter.State.FileBuffer.Size(), 0U) << "the buffer outlived the load";
}

INSTANTIATE_TEST_SUITE_P(Files, FormatTestTest,
                         ::testing::Values(FormatCase{"Empty", 0, false, LoadOutcome::Unsupported},
                                           FormatCase{"Bytes416", 416, false, LoadOutcome::Unsupported},
                                           FormatCase{"WrongMark", 2000, false, LoadOutcome::Unsupported},
                                           FormatCase{"GoodFile", 0, true, LoadOutcome::Decoded}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadRlaFile, MissingFileAndFolderAreTheirOwnErrorsBeforeAnyStep) {
    TempFolder folder;
    RecordingLink link;
    Converter converter(link);
    StepLog log;
    for (const auto& [path, code] : {std::pair{folder.Path("none.rla"), 2}, std::pair{folder.Path("gone/x.rla"), 3}}) {
        try {
            LoadRlaFile(converter, path, log.Hooks());
            FAIL() << path;
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode, code);
        }
    }
    EXPECT_EQ(log.steps, "");
}

TEST(LoadRlaFile, ReadOnlyFileLoads) {
    TempFolder folder;
    WriteBytes(folder.Path("in.rla"), EncodeRla(ImageOfIds(2, {1, 2})));
    ::chmod(folder.Path("in.rla").c_str(), 0444);
    RecordingLink link;
    Converter converter(link);
    EXPECT_EQ(LoadRlaFile(converter, folder.Path("in.rla")), LoadOutcome::Decoded);
}

TEST(LoadRlaFile, DecodingErrorComesAfterTheReadStepAndReleasesTheBuffer) {
    TempFolder folder;
    std::vector<std::uint8_t> file = EncodeRla(ImageOfIds(2, {1, 2}));
    file.resize(file.size() - 3);
    WriteBytes(folder.Path("in.rla"), file);
    RecordingLink link;
    Converter converter(link);
    StepLog log;
    EXPECT_THROW(LoadRlaFile(converter, folder.Path("in.rla"), log.Hooks()), EInvalidImage);
    EXPECT_EQ(log.steps, "read;");
    EXPECT_EQ(converter.State.FileBuffer.Size(), 0U);
}

}  // namespace
}  // namespace tessary
