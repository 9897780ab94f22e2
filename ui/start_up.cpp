#include "start_up.h"

#include "form1.h"
#include "temporary_files.h"

#include <filesystem>

namespace tessary {

void InitializeTessary(widgets::TApplication& application) {
    application.Initialize();
    RemoveTemporaryFilesOnSignals(CleanUpSignals::Window);
    application.SetTitle("Tessary V1.0 (alpha)");
    UseTessaryLook();
}

void LoadFileNamedAtStartUp(widgets::TApplication& application, TForm1& form, int argc, char** argv) {
    if (argc != 2) return;
    const std::string given = argv[1];
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::absolute(std::filesystem::path(std::u8string(given.begin(), given.end())), error).lexically_normal();
    const std::u8string name = error ? std::u8string(given.begin(), given.end()) : full.u8string();
    application.Queue([&form, fileName = std::string(name.begin(), name.end())] { form.LoadFile(fileName); });
}

int RunTessary(int argc, char** argv) {
    if (widgets::AsksForServerRegistration(argc, argv)) return 0;
    widgets::TApplication application(argc, argv);  // takes the window system's own options out
    InitializeTessary(application);
    application.CreateForm(Form1);
    LoadFileNamedAtStartUp(application, *Form1, argc, argv);
    return application.Run();
}

}  // namespace tessary
