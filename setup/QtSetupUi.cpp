/*
 * Answers the SetupUi interface through the Application object when one exists, and through
 * free-standing calls otherwise.
 */
#include "setup/QtSetupUi.h"

#include "platform/vcl/Forms.h"
#include "platform/win/WinApi.h"

int QtSetupUi::MessageBox(const std::string& text, const std::string& caption, int flags, bool owned)
{
    // Owned boxes go through Application; a box that is not owned, or any box when there is no
    // Application, has no owner window.
    if (owned && Application) return Application->MessageBox(text, caption, flags);
    return ::MessageBox(nullptr, text, caption, flags);
}

void QtSetupUi::ShowMessage(const std::string& text)
{
    std::string title = Application ? Application->Title() : std::string("Setup");
    if (Application) Application->MessageBox(text, title, MB_OK);
    else ::MessageBox(nullptr, text, title, MB_OK);
}

void QtSetupUi::ProcessMessages()
{
    if (Application) Application->ProcessMessages();
}

void QtSetupUi::Delay(int milliseconds)
{
    DWORD start = GetTickCount();
    // The unsigned difference is taken before the cast, so a tick wrap during the wait still
    // measures correctly; each pass waits only for the time that remains.
    while (static_cast<int>(GetTickCount() - start) < milliseconds) {
        if (Application) Application->WaitForEvents(milliseconds - static_cast<int>(GetTickCount() - start));
        else Sleep(1);
    }
}
