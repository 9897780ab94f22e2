#include "form1.h"
#include "start_up.h"

int main(int argc, char** argv) {
    tessary::widgets::TApplication application(argc, argv);
    tessary::InitializeTessary(application);
    application.CreateForm(tessary::Form1);
    return application.Run();
}
