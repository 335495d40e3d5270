#include "calivo/Startup.h"

#include <cstdio>
#include <string>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "platform/win/SingleInstance.h"

void CreateProgramForms()
{
    Application->CreateForm(Form1);
    Application->CreateForm(Form3);
    Application->CreateForm(Form7);
    Application->CreateForm(Form2);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
    Application->CreateForm(Form8);
}

int WinMain(int argc, char** argv)
{
    InitWidgetToolkit(argc, argv);
    SingleInstance instance(ApplicationTitle);
    if (instance.RaiseRunningInstance()) return 0;
    // Asked only to bring up the copy that runs (run.sh beside a run of its own that has not
    // started its program yet): without one, nothing starts.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--raise-only") return 1;
    try {
        Application->Initialize();
        Application->Title = ApplicationTitle;
        if (!instance.Listen([] {
                // A window closed already only waits for its command to unwind. A minimised one
                // comes back first: raising it alone leaves it an icon.
                if (TForm* main = Application->MainForm(); main && !Application->Closing()) {
                    Application->Restore();
                    main->Show();
                }
            })) {
            // Without the lock a second copy could start beside this one; nothing else is lost.
            const std::string text = "Calivo could not make sure that only one copy of it runs (" +
                                     instance.Problem() + "). It starts anyway.";
            std::fprintf(stderr, "calivo: %s\n", text.c_str());
            MessageBox(nullptr, text, ApplicationTitle, MB_OK | MB_ICONWARNING);
        }
        CreateProgramForms();
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    Application->DestroyForms();
    return 0;
}
