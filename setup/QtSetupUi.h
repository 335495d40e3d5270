#pragma once
// The installer's user-interface services over the widget layer.
#include "setup/rules/SetupUi.h"

class QtSetupUi : public SetupUi {
public:
    int MessageBox(const std::string& text, const std::string& caption, int flags, bool owned) override;
    void ShowMessage(const std::string& text) override;
    void ProcessMessages() override;
    void Delay(int milliseconds) override;
};
