// Runs a program as a user without administrator rights would: with this process's token less
// its privileges and with the Administrators group for denying only, which is what Windows
// checks for "is an administrator". Waits for it and ends with its exit status:
// tessary-run-without-admin PROGRAM [ARGUMENT]...
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 120;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &token)) return 121;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) return 121;
    SID_AND_ATTRIBUTES deny_only{administrators, 0};
    HANDLE user = nullptr;
    if (!::CreateRestrictedToken(token, DISABLE_MAX_PRIVILEGE, 1, &deny_only, 0, nullptr, 0, nullptr, &user)) return 122;

    // Arguments with spaces in quotes; others bare, as installers look for "/S" itself.
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (i > 1) line += L' ';
        line += argument.find(L' ') == std::wstring::npos ? argument : L'"' + argument + L'"';
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessAsUserW(user, nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &process)) {
        return 123;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 124;
    ::GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
