#include "file_system_faults.h"
#include "fixture_files.h"
#include "image_limits.h"
#include "recording_link.h"
#include "rla_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace tessary {
namespace {

using testing::ImageOfIds;
using testing::OrdinaryUserFileAccess;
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
    EXPECT_EQ(converter.FileBuffer.Size(), 0U) << "the buffer outlived the load";
}

INSTANTIATE_TEST_SUITE_P(Files, FormatTestTest,
                         ::testing::Values(FormatCase{"Empty", 0, false, LoadOutcome::Unsupported},
                                           FormatCase{"Bytes416", 416, false, LoadOutcome::Unsupported},
                                           FormatCase{"WrongMark", 2000, false, LoadOutcome::Unsupported},
                                           FormatCase{"GoodFile", 0, true, LoadOutcome::Decoded}),
                         [](const auto& info) { return std::string(info.param.name); });

// Something happens to the chosen input between the dialog and the open.
struct InputFault {
    const char* name;
    std::function<void(const TempFolder& folder, const std::string& input)> strike;
    bool asOrdinaryUser;  // permission bits matter only then, and the tests may run as root
    const char* message;
};

class InputFaultTest : public ::testing::TestWithParam<InputFault> {};

TEST_P(InputFaultTest, EndsTheLoadBeforeAnyStepAndKeepsTheEarlierImage) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Path("renders"));
    const std::string input = folder.Path("renders/in.rla");
    WriteBytes(input, EncodeRla(ImageOfIds(2, {1, 2})));
    WriteBytes(folder.Path("earlier.rla"), EncodeRla(ImageOfIds(3, {6, 4, 5})));
    RecordingLink link;
    Converter converter(link);
    ASSERT_EQ(LoadRlaFile(converter, folder.Path("earlier.rla")), LoadOutcome::Decoded);

    GetParam().strike(folder, input);
    StepLog log;
    try {
        std::optional<OrdinaryUserFileAccess> access;
        if (GetParam().asOrdinaryUser && !access.emplace().Active()) GTEST_SKIP() << "cannot act as an ordinary user";
        LoadRlaFile(converter, input, log.Hooks());
        FAIL() << "the load went through";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
    EXPECT_EQ(log.steps, "");
    const ConversionState& s = converter.State;
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.Height(), 1);
    ASSERT_EQ(s.LayerCount(), 3);
    EXPECT_EQ(std::vector<int>(s.ObjectIdList.begin(), s.ObjectIdList.begin() + 3), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(converter.FileBuffer.Size(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InputFaultTest,
    ::testing::Values(
        InputFault{"FileRemoved", [](const TempFolder&, const std::string& input) { std::filesystem::remove(input); },
                   false, "File not found"},
        InputFault{"FolderRemoved",
                   [](const TempFolder& folder, const std::string&) { std::filesystem::remove_all(folder.Path("renders")); },
                   false, "Invalid filename"},
        InputFault{"ReplacedByAFolder",
                   [](const TempFolder&, const std::string& input) {
                       std::filesystem::remove(input);
                       std::filesystem::create_directory(input);
                   },
                   false, "File access denied"},
        InputFault{"MadeUnreadable",
                   [](const TempFolder& folder, const std::string& input) {
                       ::chmod(folder.Root().c_str(), 0755);  // only the file itself is closed
                       ::chmod(input.c_str(), 0);
                   },
                   true, "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(converter.FileBuffer.Size(), 0U);
}

}  // namespace
}  // namespace tessary
