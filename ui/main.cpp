#include "form1.h"
#include "start_up.h"

int main(int argc, char** argv) {
    if (tessary::widgets::AsksForServerRegistration(argc, argv)) return 0;
    tessary::widgets::TApplication application(argc, argv);
    tessary::InitializeTessary(application);
    application.CreateForm(tessary::Form1);
    tessary::LoadFileNamedAtStartUp(application, *tessary::Form1);
    return application.Run();
}
