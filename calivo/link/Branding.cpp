#include "calivo/link/Branding.h"

#include <fstream>
#include <iterator>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "platform/win/WinApi.h"

std::string TitleText;
std::string BaseCaption;

void LoadProductInfo()
{
    TIniFile ini(ApplicationFile("Product.ini"));
    BaseCaption = ini.ReadString("Shortcuts", "Cali_vo.exe", "Controller Parameter Viewer");
    Form1->Caption = ini.ReadString("Product", "Title", "");
    Form2->Caption = "About";
    Form4->Caption = ini.ReadString("Product", "Title", "");
    Form5->Caption = ini.ReadString("Product", "Title", "");
    Form2->Label3->Caption = ini.ReadString("Product", "Title", "");
    Form2->Label4->Caption = ini.ReadString("Product", "Version", "");
    Form2->Label2->Caption = ini.ReadString("Product", "Company", "");
    // The picture only decorates the About window: a missing or broken "Logo.bmp" leaves it
    // empty rather than stopping the scan that called us before it connects.
    try {
        Form2->Image1->Picture.LoadFromFile(ApplicationFile("Logo.bmp"));
    } catch (const EFOpenError&) {
    }
}

void LoadTitleText(const std::string& fileName)
{
    std::ifstream in(ApplicationFile(fileName), std::ios::binary);
    // Without the file the caption from "Product.ini" stays.
    if (!in) return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TitleText.clear();
    for (char c : bytes) {
        if (c == '\r') break;
        TitleText += c;
    }
    BaseCaption = TitleText;
}

void TForm1::About1Click(TObject*) { Form2->ShowModal(); }

void TForm1::ReadMe1Click(TObject*)
{
    // Opening waits a moment for the desktop's answer while events run: a second F10 meanwhile
    // would start a second viewer.
    static bool opening = false;
    if (opening) return;
    opening = true;
    const std::string manual = ApplicationFolder() + "readme.pdf";
    std::string why;
    const bool opened = ShellOpen(FileUrlFromPath(manual), &why);
    opening = false;
    // A desktop without xdg-open or a PDF viewer would otherwise leave F10 without any answer.
    if (!opened)
        Application->MessageBox("Cannot open the manual \"" + manual + "\": " + why +
                                    ".\nTo read it, install xdg-utils and a PDF viewer "
                                    "(for example: sudo apt-get install xdg-utils evince).",
                                "Help", MB_OK | MB_ICONWARNING);
}
