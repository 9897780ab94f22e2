#include "fixture_files.h"
#include "image_limits.h"
#include "recording_link.h"
#include "rla_loader.h"
#include "rla_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary {
namespace {

using testing::ImageOfIds;
using testing::PatternImage;
using testing::PutInFileBuffer;
using testing::RecordingLink;
using testing::TempFolder;
using testing::WriteBytes;

void SetU32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::vector<std::uint8_t> GoodFile() { return EncodeRla(PatternImage(70, 4, 3)); }
const std::size_t kGoodSize = GoodFile().size();

// The top row is stored last, so its offset is the last entry of the four-row table.
constexpr std::size_t kTopRowEntry = 740 + 3 * 4;

std::size_t TopRowOffset(const std::vector<std::uint8_t>& file) {
    return (std::size_t{file[kTopRowEntry + 1]} << 16) | (file[kTopRowEntry + 2] << 8) | file[kTopRowEntry + 3];
}

// Cuts the file where the top row starts and puts `row` there instead.
void ReplaceTopRow(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& row) {
    file.resize(TopRowOffset(file));
    file.insert(file.end(), row.begin(), row.end());
}

struct ConvertRun {
    int status;
    std::string errors;
};

void LimitAddressSpace(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
}

// Runs tessary-convert quietly on one input; gives its exit status and standard error.
ConvertRun RunConvert(const std::string& input, rlim_t addressSpace = RLIM_INFINITY) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        LimitAddressSpace(addressSpace);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::execl(TESSARY_CONVERT, TESSARY_CONVERT, "-q", input.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string errors;
    char chunk[512];
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) errors.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
}

// Marks a hostile file that stays within bounds: it decodes, and the converter writes its PSD.
const std::string kDecodes = "(decodes)";

// What the load path says about a file: the message of its error, or that it is not an RLA file.
std::string LoadMessage(const std::string& path) {
    RecordingLink link;
    Converter converter(link);
    try {
        if (LoadRlaFile(converter, path) == LoadOutcome::Unsupported) return "File Type Not Supported";
        return kDecodes;
    } catch (const Exception& error) {
        return error.what();
    }
}

// What the load path says when the process may use no more than `addressSpace` bytes.
std::string LoadMessageWithin(rlim_t addressSpace, const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        LimitAddressSpace(addressSpace);
        const std::string message = LoadMessage(path);
        [[maybe_unused]] const ssize_t put = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char chunk[512];
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) message.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return message;
}


// A damaged file, made from a good one, and the message that refuses it (or kDecodes).
struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
    std::string notARender = "";  // what the converter says it found, for a file that is no render
};

class DamagedRlaTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRlaTest, LoadAndConverterGiveTheirMessagesAndWriteNothingForARefusedFile) {
    TempFolder folder;
    const std::string input = folder.Path("in.rla");
    std::vector<std::uint8_t> file = GoodFile();
    GetParam().damage(file);
    WriteBytes(input, file);
    const bool decodes = GetParam().message == kDecodes;

    EXPECT_EQ(LoadMessage(input), GetParam().message);
    const ConvertRun run = RunConvert(input);
    EXPECT_EQ(run.status, decodes ? 0 : 1);
    const std::string& found = GetParam().notARender;
    const std::string said = found.empty() ? GetParam().message : "not an RLA or RPF render (" + found + ")";
    EXPECT_EQ(run.errors, decodes ? "" : "tessary-convert: '" + input + "': " + said + "\n");
    const std::set<std::string> written = decodes ? std::set<std::string>{"in.rla", "in.psd"} : std::set<std::string>{"in.rla"};
    EXPECT_EQ(testing::NamesIn(folder.Root()), written);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRlaTest,
    ::testing::Values(
        DamageCase{"Empty", [](auto& f) { f.clear(); }, "File Type Not Supported", "the file holds only 0 bytes"},
        DamageCase{"Bytes416", [](auto& f) { f.resize(416); }, "File Type Not Supported", "the file holds only 416 bytes"},
        // Without the format mark, and with a header that declares no layout (revision 1).
        DamageCase{"WrongFormatMark", [](auto& f) { f[416] = 'o', f[27] = 1; }, "File Type Not Supported",
                   "byte 416 is 0x6F, the header declares no channel layout"},
        DamageCase{"ShorterThanTheHeader", [](auto& f) { f.resize(600); },
                   "Damaged RLA file: the file has 600 bytes, less than the 740-byte header"},
        DamageCase{"HeaderOnly", [](auto& f) { f.resize(740); },
                   "Damaged RLA file: the row offset table for 4 rows runs past the end of the file"},
        DamageCase{"RowOffsetTableCutShort", [](auto& f) { f.resize(740 + 10); },
                   "Damaged RLA file: the row offset table for 4 rows runs past the end of the file"},
        // The offsets may point anywhere: the top row is read from the header's bytes.
        DamageCase{"RowOffsetZero", [](auto& f) { SetU32(f, kTopRowEntry, 0); }, kDecodes},
        DamageCase{"RowOffsetAtTheEnd", [](auto& f) { SetU32(f, 740, static_cast<std::uint32_t>(f.size())); },
                   "Damaged RLA file: row 3 starts at offset " + std::to_string(kGoodSize) +
                       ", too close to the end of the file (" + std::to_string(kGoodSize) + " bytes)"},
        DamageCase{"RowOffsetFarBeyond", [](auto& f) { SetU32(f, 744, 0xFFFFFF); },
                   "Damaged RLA file: row 2 starts at offset 16777215, too close to the end of the file (" +
                       std::to_string(kGoodSize) + " bytes)"},
        DamageCase{"FreshByteCountPastTheEnd",
                   // Each count pays for one single-pixel run; the fourth count lies beyond the file.
                   [](auto& f) { ReplaceTopRow(f, {0, 1, 0, 9, 0, 1, 0, 9, 0, 1, 0, 9}); },
                   "Damaged RLA file: row 0 runs past the end of the file"},
        DamageCase{"LiteralPacketPastTheEnd",
                   // A 128-byte literal with 20 bytes of file left.
                   [](auto& f) {
                       ReplaceTopRow(f, {0, 128, 0x80});
                       f.resize(f.size() + 20);
                   },
                   "Damaged RLA file: row 0 runs past the end of the file"},
        DamageCase{"SizeBeyond32BitArithmetic",
                   [](auto& f) {
                       SetU32(f, 0, 0xFFFFFF);
                       SetU32(f, 4, 0xFFFFFF);
                   },
                   "Image of 16777216 x 16777216 pixels is too large: the limit is 300000 x 300000 pixels"},
        DamageCase{"OneColumnTooWide", [](auto& f) { SetU32(f, 0, 300000); },
                   "Image of 300001 x 4 pixels is too large: the limit is 300000 x 300000 pixels"},
        DamageCase{"LastRowTruncated", [](auto& f) { f.resize(f.size() - 5); },
                   "Damaged RLA file: row 0 runs past the end of the file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest image there is, in 124 KB: every row offset points at the same stored row.
std::vector<std::uint8_t> LargestImageInASmallFile() {
    const std::int32_t side = static_cast<std::int32_t>(kMaxImageSide);
    const std::vector<std::uint8_t> oneRow =
        EncodeRla(RlaImage{side, 1, std::vector<SourcePixel>(side)}, {PacketStyle::Runs, false, true});
    std::vector<std::uint8_t> file(oneRow.begin(), oneRow.begin() + 740);
    SetU32(file, 4, side - 1);
    file.resize(740 + 4 * static_cast<std::size_t>(side));
    for (std::int32_t k = 0; k < side; ++k) SetU32(file, 740 + 4 * static_cast<std::size_t>(k), static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), oneRow.begin() + 744, oneRow.end());
    return file;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARY_ADDRESS_SANITIZER
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define TESSARY_ADDRESS_SANITIZER
#endif

TEST(DamagedRla, ImageBeyondTheMemoryAtHandIsOutOfMemoryThroughTheLoadAndTheConverter) {
#ifdef TESSARY_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    TempFolder folder;
    const std::string input = folder.Path("in.rla");
    WriteBytes(input, LargestImageInASmallFile());
    constexpr rlim_t kAddressSpace = rlim_t{1} << 30;  // its stores alone need hundreds of GB

    EXPECT_EQ(LoadMessageWithin(kAddressSpace, input), "Out of memory");
    const ConvertRun run = RunConvert(input, kAddressSpace);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "tessary-convert: '" + input + "': Out of memory\n");
    EXPECT_EQ(testing::NamesIn(folder.Root()), std::set<std::string>{"in.rla"});
}

TEST(DamagedRla, ARefusedFileLeavesTheSizeOfTheEarlierImage) {
    RecordingLink link;
    Converter converter(link);
    PutInFileBuffer(converter, EncodeRla(ImageOfIds(3, {1, 2, 3})));
    DecodeImage(converter);
    std::vector<std::uint8_t> file = GoodFile();
    SetU32(file, 0, 0xFFFFFF);
    PutInFileBuffer(converter, file);
    EXPECT_THROW(DecodeImage(converter), EInvalidImage);
    EXPECT_EQ(converter.State.Width(), 3);
}

}  // namespace
}  // namespace tessary
