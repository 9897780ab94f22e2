// Prints the text of the open message box whose caption is the argument, as the user reads it:
// tessary-read-box CAPTION. Status 1 when none is open. Wine passes no message box text to the
// X clipboard, so the window tests read it here.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {
constexpr int kMessageTextId = 0xFFFF;  // the static control of a message box's text
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const HWND box = ::FindWindowW(L"#32770", argv[1]);
    if (!box) return 1;
    wchar_t text[4096] = {};
    ::GetDlgItemTextW(box, kMessageTextId, text, 4096);
    char utf8[16384] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::fputs(utf8, stdout);
    return 0;
}
