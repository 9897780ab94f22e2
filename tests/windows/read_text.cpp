// Prints text that the user reads on the screen, which Wine does not pass to the X clipboard:
//   tessary-read-text box CAPTION        the text of the open message box of that caption
//   tessary-read-text field CAPTION X Y  the text of the control at client point (X, Y) of the
//                                        window of that caption
//   tessary-read-text list CAPTION       the names the file list of the dialog of that caption
//                                        shows, one a line
//   tessary-read-text client CAPTION     the client area of the window of that caption: its
//                                        width, height and place in the window, "W H X Y"
// Status 1 when there is no such window.
#include <cstdio>
#include <cwchar>
#include <string>
#include <windows.h>
#include <commctrl.h>

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static control of a message box's text
constexpr int kMaxText = 4096;

void Print(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::fputs(utf8.c_str(), stdout);
}

// Asked of the control itself: GetWindowText gives another process's edit only the caption it
// was made with.
std::wstring TextOf(HWND window) {
    std::wstring text(kMaxText, L'\0');
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, kMaxText, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000, &length);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

HWND FindDescendant(HWND parent, const wchar_t* windowClass) {
    for (HWND child = ::FindWindowExW(parent, nullptr, nullptr, nullptr); child;
         child = ::FindWindowExW(parent, child, nullptr, nullptr)) {
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, 64);
        if (std::wcscmp(name, windowClass) == 0) return child;
        if (const HWND found = FindDescendant(child, windowClass)) return found;
    }
    return nullptr;
}

// The list belongs to the dialog's process: its item texts are read through memory there.
int PrintListItems(HWND dialog) {
    const HWND list = FindDescendant(dialog, WC_LISTVIEWW);
    if (!list) return 1;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(list, &processId);
    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return 1;
    const SIZE_T size = sizeof(LVITEMW) + kMaxText * sizeof(wchar_t);
    auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.cchTextMax = kMaxText;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        ::WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        const auto length = static_cast<std::size_t>(::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote)));
        std::wstring text(length, L'\0');
        ::ReadProcessMemory(process, item.pszText, text.data(), length * sizeof(wchar_t), nullptr);
        Print(text + L"\n");
    }
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    // Places and sizes in the display's pixels, as the window program counts them.
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::wstring what = argv[1];
    if (what == L"box" && argc == 3) {
        const HWND box = ::FindWindowW(L"#32770", argv[2]);
        if (!box) return 1;
        wchar_t text[kMaxText] = {};
        ::GetDlgItemTextW(box, kMessageTextId, text, kMaxText);
        Print(text);
        return 0;
    }
    if (what == L"field" && argc == 5) {
        const HWND window = ::FindWindowW(nullptr, argv[2]);
        if (!window) return 1;
        const POINT point{std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10)};
        const HWND control = ::ChildWindowFromPointEx(window, point, CWP_ALL);
        if (!control || control == window) return 1;
        Print(TextOf(control));
        return 0;
    }
    if (what == L"client" && argc == 3) {
        const HWND window = ::FindWindowW(nullptr, argv[2]);
        if (!window) return 1;
        RECT client{}, frame{};
        ::GetClientRect(window, &client);
        ::GetWindowRect(window, &frame);
        POINT origin{0, 0};
        ::ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld\n", client.right, client.bottom, origin.x - frame.left, origin.y - frame.top);
        return 0;
    }
    if (what == L"list" && argc == 3) {
        const HWND dialog = ::FindWindowW(L"#32770", argv[2]);
        return dialog ? PrintListItems(dialog) : 1;
    }
    return 2;
}
