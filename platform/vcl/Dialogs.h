#pragma once
// Open and save dialogs with the class library's filter strings, through the modal seam.
#include <string>

#include "platform/vcl/Forms.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
    std::string Filter;        // "Description|*.ext|Description|*.ext"
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt;
    std::string Title;
    // Shows the dialog; true with FileName set when the user chose a file.
    virtual bool Execute();

protected:
    bool save_ = false;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) { save_ = true; }
};

// "Desc|*.a|Desc2|*.b;*.c" → Qt's "Desc (*.a);;Desc2 (*.b *.c)". A description that already ends
// with its patterns in parentheses ("Text File(*.txt)|*.txt") is shown as it stands.
std::string VclFilterToQt(const std::string& filter);
