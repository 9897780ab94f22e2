// The Windows file layer against the real Win32 calls: its error numbers are the ones the
// message table was written for.
#include "file_errors.h"
#include "file_identity.h"
#include "file_patterns.h"
#include "fixture_files.h"
#include "input_file.h"
#include "output_file.h"
#include "windows_file_calls.h"
#include "windows_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <windows.h>

namespace tessary {
namespace {

using testing::NamesIn;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

int ErrorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInOutError& error) {
        return error.ErrorCode;
    }
    return 0;
}

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OutputFile file(path);
    file.WriteBlock(bytes.data(), bytes.size());
    file.Close();
}

void Load(const std::string& path) {
    InputFile file(path);
    std::uint8_t byte;
    file.ReadBlock(&byte, 1);
}

// Another program's handle on `path` that shares nothing, for the life of the object.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path)
        : handle_(::CreateFileW(WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() { ::CloseHandle(handle_); }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST(WindowsFiles, ErrorNumbersAreTheSystemsOwn) {
    TempFolder folder;
    const std::string file = folder.Path("in.rla");
    WriteBytes(file, {1, 2, 3});
    const struct {
        const char* what;
        std::function<void()> action;
        int code;
    } table[] = {
        {"missing file", [&] { Load(folder.Path("missing.rla")); }, kFileNotFound},
        {"missing folder", [&] { Load(folder.Path("gone\\in.rla")); }, kPathNotFound},
        {"save into a missing folder", [&] { Save(folder.Path("gone\\out.psd"), {1}); }, kPathNotFound},
        {"load a folder", [&] { Load(folder.Root().string()); }, kAccessDenied},
        {"save over a folder", [&] { Save(folder.Root().string(), {1}); }, kAccessDenied},
    };
    for (const auto& row : table) EXPECT_EQ(ErrorCodeOf(row.action), row.code) << row.what;
    EXPECT_EQ(InOutErrorMessage(kFileNotFound), "File not found");
}

TEST(WindowsFiles, FileHeldOpenWithoutSharingIsError32AndIsLeftAlone) {
    TempFolder folder;
    const std::string file = folder.Path("busy.psd");
    WriteBytes(file, {7, 7});
    {
        HeldOpen other(file);
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(ErrorCodeOf([&] { Load(file); }), 32);
        EXPECT_EQ(ErrorCodeOf([&] { Save(file, {1, 2, 3}); }), 32);
        EXPECT_EQ(InOutErrorMessage(32), "I/O error 32");
        EXPECT_EQ(SystemErrorText(ERROR_SHARING_VIOLATION), "it is open in another program");
    }
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{7, 7}));
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"busy.psd"});
}

// As an administrator (or root under Wine) only the replace call itself refuses the file.
TEST(WindowsFiles, ReadOnlyTargetIsAccessDeniedAndKeepsItsBytes) {
    TempFolder folder;
    const std::string file = folder.Path("kept.psd");
    WriteBytes(file, {5});
    ASSERT_TRUE(::SetFileAttributesW(WideName(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ErrorCodeOf([&] { Save(file, {1, 2, 3}); }), kAccessDenied);
    ::SetFileAttributesW(WideName(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"kept.psd"});
}

bool RunningUnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST(WindowsFiles, ReplacedFileKeepsItsAttributes) {
    // Wine's replace call moves the file into place but leaves its attributes behind.
    if (RunningUnderWine()) GTEST_SKIP() << "Wine's ReplaceFileW does not carry attributes over";
    TempFolder folder;
    const std::string file = folder.Path("shown.psd");
    WriteBytes(file, {5});
    ASSERT_TRUE(::SetFileAttributesW(WideName(file).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::GetFileAttributesW(WideName(file).c_str()) & FILE_ATTRIBUTE_HIDDEN) << "attribute not kept at all";
    Save(file, {1, 2, 3});
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(::GetFileAttributesW(WideName(file).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"shown.psd"});
}

TEST(WindowsFiles, NamesOutsideTheCodePageWorkBothWays) {
    TempFolder folder;
    const std::string name = "Bo\xC3\xAEte \xE2\x98\x83 \xE6\xB8\xB2\xE6\x9F\x93.psd";  // Boîte ☃ 渲染
    Save(folder.Path(name), {4, 5, 6});
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{name});
    InputFile file(folder.Path(name));
    EXPECT_EQ(file.Size(), 3U);
    EXPECT_EQ(SizeOfRegularFile(folder.Path(name)), 3U);
}

TEST(WindowsFiles, DevicesAreWrittenStraightThroughAndNeverReplaced) {
    TempFolder folder;
    const std::vector<std::uint8_t> bytes = testing::Ramp(300 * 1024);
    for (const std::string device : {"NUL", "nul", "\\\\.\\NUL"}) {
        OutputFile file(device, true);  // seeking back goes through a scratch file
        file.WriteBlock(bytes.data(), bytes.size());
        const std::uint8_t first = 1;
        file.WriteAt(0, &first, 1);
        file.Close();
    }
    EXPECT_FALSE(SizeOfRegularFile("NUL"));
}

// A named pipe gives one connection: the one made to find out what the name is must carry the
// bytes, whole and in order.
TEST(WindowsFiles, NamedPipeIsWrittenStraightThrough) {
    const std::wstring name = L"\\\\.\\pipe\\tessary-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::vector<std::uint8_t> bytes = testing::Ramp(300 * 1024);
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
        ::ConnectNamedPipe(server, nullptr);
        std::uint8_t chunk[4096];
        DWORD got = 0;
        while (::ReadFile(server, chunk, sizeof chunk, &got, nullptr) && got > 0) received.insert(received.end(), chunk, chunk + got);
    });
    {
        OutputFile file(Utf8Name(name), true);
        file.WriteBlock(bytes.data(), bytes.size());
        const std::uint8_t first = 1;
        file.WriteAt(0, &first, 1);
        file.Close();
    }
    reader.join();
    ::CloseHandle(server);
    std::vector<std::uint8_t> expected = bytes;
    expected[0] = 1;
    EXPECT_EQ(received, expected);
}

// Only where the test command has mounted a small file system for it.
TEST(WindowsFiles, FullDiskIsDiskFullAndLeavesNothing) {
    const char* small = std::getenv("TESSARY_SMALL_DISK");
    if (!small) GTEST_SKIP() << "TESSARY_SMALL_DISK names no small file system";
    const std::string target = std::string(small) + "\\full.psd";
    EXPECT_EQ(ErrorCodeOf([&] { Save(target, testing::Ramp(4 << 20)); }), kDiskFull);
    EXPECT_EQ(NamesIn(testing::PathOf(small)), std::set<std::string>{});
}

TEST(WindowsFiles, SameFileWhateverTheSpelling) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Root() / "sub");
    const std::string file = folder.Path("sub\\Frame.rla");
    WriteBytes(file, {1});
    for (const std::string& other : {folder.Path("sub\\FRAME.RLA"), folder.Path("sub/../sub/frame.rla"), folder.Path("sub/frame.rla")}) {
        EXPECT_TRUE(AreSameFile(file, other)) << other;
        EXPECT_EQ(OutputKey(file), OutputKey(other)) << other;
    }
    EXPECT_FALSE(AreSameFile(file, folder.Path("sub\\other.rla")));
    EXPECT_EQ(OutputKey(folder.Path("new.psd")), OutputKey(folder.Path("sub\\..\\NEW.psd")));
    EXPECT_NE(OutputKey(folder.Path("new.psd")), OutputKey(folder.Path("new2.psd")));
}

TEST(WindowsFiles, PatternsBecomeTheSortedFilesTheyMatch) {
    TempFolder folder;
    for (const char* name : {"b.rla", "A.rla", "c.RLA", ".hidden.rla", "notes.txt"}) WriteBytes(folder.Path(name), {1});
    std::filesystem::create_directory(folder.Root() / "d.rla");
    const std::string dir = folder.Root().string() + "\\";
    std::vector<std::string> unmatched;
    const std::vector<std::string> expanded =
        ExpandFilePatterns({"first.rla", dir + "*.rla", dir + "?.txt", dir + ".h*", "-"}, unmatched);
    EXPECT_EQ(expanded, (std::vector<std::string>{"first.rla", dir + "A.rla", dir + "b.rla", dir + "c.RLA", dir + ".hidden.rla", "-"}));
    EXPECT_EQ(unmatched, std::vector<std::string>{dir + "?.txt"});
}

TEST(WindowsFiles, SystemReasonsAreTheSystemsWords) {
    EXPECT_FALSE(SystemErrorText(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_FALSE(SystemErrorText(ERROR_FILE_NOT_FOUND).ends_with("."));
    EXPECT_EQ(InOutCodeFromSystemError(ERROR_DISK_FULL, ""), kDiskFull);
    EXPECT_EQ(InOutCodeFromSystemError(ERROR_HANDLE_DISK_FULL, ""), kDiskFull);
    EXPECT_EQ(InOutCodeFromSystemError(ERROR_SHARING_VIOLATION, ""), 32);
}

// Names beyond the calls' 260 characters reach them absolute and prefixed, however the user
// spelled them; short ones as given.
TEST(WindowsFiles, LongNamesReachTheSystemPrefixed) {
    TempFolder folder;
    const std::string root = Utf8Name(FullPathName(WideName(folder.Root().string())));
    const std::string deep(120, 'd');
    const std::string name(150, 'n');
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(WideName(root).c_str());
    const struct {
        std::string given;
        std::string expected;
    } table[] = {
        {"short.psd", "short.psd"},
        {"NUL", "NUL"},
        {deep + "\\" + name, "\\\\?\\" + root + "\\" + deep + "\\" + name},        // relative: made absolute
        {deep + "/" + name, "\\\\?\\" + root + "\\" + deep + "\\" + name},          // forward slashes
        {".\\x\\..\\" + deep + "\\" + name, "\\\\?\\" + root + "\\" + deep + "\\" + name},  // . and ..
        {"\\\\?\\" + root + "\\" + name, "\\\\?\\" + root + "\\" + name},  // prefixed already
    };
    for (const auto& row : table) EXPECT_EQ(Utf8Name(SystemFileName(row.given)), row.expected) << row.given;

    // And the files are made and read there.
    ::CreateDirectoryW(WideName(deep).c_str(), nullptr);
    const std::string path = deep + "\\" + name + ".psd";
    Save(path, {1, 2, 3});
    EXPECT_EQ(ReadBytes(root + "\\" + path), (std::vector<std::uint8_t>{1, 2, 3}));
    ::DeleteFileW(SystemFileName(path).c_str());
    ::RemoveDirectoryW(WideName(deep).c_str());
    ::SetCurrentDirectoryW(previous);
}

// What the file layer asks of CreateFileW for a save's temporary file, which Wine would report
// hidden anyway for its leading dot.
DWORD recordedAttributes = 0;
HANDLE WINAPI RecordingCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                  DWORD attributes, HANDLE model) {
    recordedAttributes = attributes;
    return ::CreateFileW(name, access, share, security, disposition, attributes, model);
}

TEST(WindowsFiles, TemporaryFileIsHiddenUntilItTakesItsName) {
    TempFolder folder;
    const CreateFileCall original = std::exchange(CreateNewFileCall, RecordingCreateFile);
    const std::string target = folder.Path("layers.psd");
    Save(target, {1, 2, 3});
    CreateNewFileCall = original;
    EXPECT_TRUE(recordedAttributes & FILE_ATTRIBUTE_HIDDEN);
    const DWORD attributes = ::GetFileAttributesW(WideName(target).c_str());
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(NamesIn(folder.Root()), std::set<std::string>{"layers.psd"});
}

}  // namespace
}  // namespace tessary
