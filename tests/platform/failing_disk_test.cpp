#include "file_system_faults.h"
#include "fixture_files.h"
#include "output_file.h"
#include "psd_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary {
namespace {

using testing::Decode;
using testing::NamesIn;
using testing::OrdinaryUserFileAccess;
using testing::PatternImage;
using testing::ReadBytes;
using testing::SmallFileSystem;
using testing::TempFolder;
using testing::WriteBytes;

// Stands in for the window. Once armed with a pipe, the save stops for good when its second
// layer begins, after telling the pipe: the test then knows the file is half written.
struct StallingLink : WindowLink {
    void SetProgressBar1(int) override {}
    void SetProgressBar2(int position) override {
        if (StallFd < 0 || position == 0) return;
        [[maybe_unused]] const ssize_t told = ::write(StallFd, "s", 1);
        for (;;) ::pause();
    }
    bool CheckBox1Checked() const override { return false; }
    int StallFd = -1;
};

// An image whose PSD is about 4 MB, and a file that stands at the target before the save.
class FailingDiskTest : public ::testing::Test {
protected:
    void SetUp() override { Decode(converter, EncodeRla(PatternImage(400, 400, 6))); }

    void ExpectSaveFails(const std::string& target, const char* message) {
        try {
            writer.WritePsd(target);
            FAIL() << "the save went through";
        } catch (const EInOutError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }

    const std::vector<std::uint8_t> oldFile{'o', 'l', 'd', 0, 255};
    TempFolder folder;
    StallingLink link;
    Converter converter{link};
    PsdWriter writer{converter};
};

TEST_F(FailingDiskTest, DiskFillingUpIsDiskFullAndLeavesTheOldFileAlone) {
    const std::string disk = folder.Path("disk");
    std::filesystem::create_directory(disk);
    SmallFileSystem fileSystem(disk, 1 << 20);
    if (!fileSystem.Mounted()) GTEST_SKIP() << "cannot mount here; psd_writer_test fills the disk with a file-size limit";
    const std::string target = disk + "/out.psd";
    WriteBytes(target, oldFile);

    ExpectSaveFails(target, "Disk full");
    EXPECT_EQ(ReadBytes(target), oldFile);
    EXPECT_EQ(NamesIn(disk), std::set<std::string>{"out.psd"});
}

TEST_F(FailingDiskTest, ReadOnlyFolderIsFileAccessDeniedAndChangesNothing) {
    const std::string disk = folder.Path("disk");
    std::filesystem::create_directory(disk);
    SmallFileSystem fileSystem(disk, 1 << 20);
    const std::string target = disk + "/out.psd";
    WriteBytes(target, oldFile);
    std::optional<OrdinaryUserFileAccess> access;
    if (fileSystem.Mounted()) {
        fileSystem.MakeReadOnly();
    } else {  // permission bits instead, which bind root too while it acts as an ordinary user
        ::chmod(folder.Root().c_str(), 0755);
        ::chmod(disk.c_str(), 0555);
        if (!access.emplace().Active()) GTEST_SKIP() << "can neither mount nor act as an ordinary user";
    }

    ExpectSaveFails(target, "File access denied");
    access.reset();
    EXPECT_EQ(ReadBytes(target), oldFile);
    EXPECT_EQ(NamesIn(disk), std::set<std::string>{"out.psd"});
}

TEST_F(FailingDiskTest, MissingFolderIsInvalidFilenameAndCreatesNothing) {
    ExpectSaveFails(folder.Path("gone/out.psd"), "Invalid filename");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
}

// SIGKILL cannot be caught: the temporary file stays, hidden and clearly named, and harms no
// later save. (The signals that can be caught remove it: the converter's tests.)
TEST_F(FailingDiskTest, SaveKilledMidwayLeavesTheOldFileAndATemporaryFileThatHarmsNoLaterSave) {
    const std::string target = folder.Path("out.psd");
    WriteBytes(target, oldFile);
    int stalled[2];
    ASSERT_EQ(::pipe(stalled), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        link.StallFd = stalled[1];
        writer.WritePsd(target);
        ::_exit(0);  // not reached when the save stalls
    }
    ::close(stalled[1]);
    char signal = 0;
    ASSERT_EQ(::read(stalled[0], &signal, 1), 1) << "the save did not reach its second layer";
    ::close(stalled[0]);
    std::set<std::string> names = NamesIn(folder.Root());
    ASSERT_EQ(names.size(), 2U);
    names.erase("out.psd");
    const std::string partial = *names.begin();
    EXPECT_TRUE(partial.starts_with(".tessary-")) << partial;
    EXPECT_GT(std::filesystem::file_size(folder.Path(partial)), 0U) << "nothing written yet";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(ReadBytes(target), oldFile);
    EXPECT_EQ(NamesIn(folder.Root()), (std::set<std::string>{"out.psd", partial}));

    writer.WritePsd(target);
    EXPECT_EQ(NamesIn(folder.Root()), (std::set<std::string>{"out.psd", partial}));
    TempFolder elsewhere;
    writer.WritePsd(elsewhere.Path("out.psd"));
    EXPECT_EQ(ReadBytes(target), ReadBytes(elsewhere.Path("out.psd")));
}

}  // namespace
}  // namespace tessary
