#include "file_system_faults.h"
#include "fixture_files.h"
#include "output_file.h"
#include "psd_writer.h"
#include "temporary_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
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
struct StallingLink : ConversionLink {
    void ShowStepProgress(int) override {}
    void ShowSaveProgress(int position) override {
        if (StallFd < 0 || position == 0) return;
        [[maybe_unused]] const ssize_t told = ::write(StallFd, "s", 1);
        for (;;) ::pause();
    }
    bool ForceBackground() const override { return false; }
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

    pid_t StallSave(const std::string& target, const std::function<void()>& prepare);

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

// Starts a save of `target` in a child process, which first runs `prepare`; returns once the
// save is half written and stopped there for good.
pid_t FailingDiskTest::StallSave(const std::string& target, const std::function<void()>& prepare) {
    int stalled[2];
    if (::pipe(stalled) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        link.StallFd = stalled[1];
        writer.WritePsd(target);
        ::_exit(0);  // not reached when the save stalls
    }
    ::close(stalled[1]);
    char signal = 0;
    const bool reached = ::read(stalled[0], &signal, 1) == 1;
    ::close(stalled[0]);
    return reached ? child : -1;
}

int EndedBy(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// SIGKILL cannot be caught: the temporary file stays, hidden and clearly named, and harms no
// later save.
TEST_F(FailingDiskTest, SaveKilledMidwayLeavesTheOldFileAndATemporaryFileThatHarmsNoLaterSave) {
    const std::string target = folder.Path("out.psd");
    WriteBytes(target, oldFile);
    const pid_t child = StallSave(target, [] {});
    ASSERT_GT(child, 0) << "the save did not reach its second layer";
    std::set<std::string> names = NamesIn(folder.Root());
    ASSERT_EQ(names.size(), 2U);
    names.erase("out.psd");
    const std::string partial = *names.begin();
    EXPECT_TRUE(partial.starts_with(".tessary-")) << partial;
    EXPECT_GT(std::filesystem::file_size(folder.Path(partial)), 0U) << "nothing written yet";
    ::kill(child, SIGKILL);
    ASSERT_EQ(EndedBy(child), SIGKILL);

    EXPECT_EQ(ReadBytes(target), oldFile);
    EXPECT_EQ(NamesIn(folder.Root()), (std::set<std::string>{"out.psd", partial}));

    writer.WritePsd(target);
    EXPECT_EQ(NamesIn(folder.Root()), (std::set<std::string>{"out.psd", partial}));
    TempFolder elsewhere;
    writer.WritePsd(elsewhere.Path("out.psd"));
    EXPECT_EQ(ReadBytes(target), ReadBytes(elsewhere.Path("out.psd")));
}

// The signals that end the window remove the temporary file first, and the window still ends
// by them; a broken pipe is left to fail the save instead.
TEST_F(FailingDiskTest, SignalsThatEndTheWindowRemoveItsTemporaryFile) {
    const std::string target = folder.Path("out.psd");
    WriteBytes(target, oldFile);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const pid_t child = StallSave(target, [] {
            for (const int caught : {SIGTERM, SIGHUP, SIGINT}) std::signal(caught, SIG_DFL);
            RemoveTemporaryFilesOnSignals(CleanUpSignals::Window);
        });
        ASSERT_GT(child, 0) << "the save did not reach its second layer";
        EXPECT_EQ(NamesIn(folder.Root()).size(), 2U) << "no temporary file";
        ::kill(child, signal);
        EXPECT_EQ(EndedBy(child), signal);
        EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"out.psd"}) << strsignal(signal);
        EXPECT_EQ(ReadBytes(target), oldFile);
    }
}

}  // namespace
}  // namespace tessary
