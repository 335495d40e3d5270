// The bus scan, the device tabs and the scan-range dialog.
#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/common/NumberText.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ModelSetUp.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/PendingEdit.h"
#include "platform/win/WinApi.h"

namespace {

// The scan, ReScan and a tab change wait with Delay, which lets the user's commands run: a second
// one started meanwhile is ignored until the first has ended.
bool g_scanRunning = false;

// The tab whose controller the commands address: the one a scan or an accepted tab change
// connected to (-1 while a scan is still probing).
int g_connectedTabIndex = -1;

// "Addr" followed by 1 to 3 digits gives the slave address.
bool AddressFromSheetName(const std::string& name, int32_t& address)
{
    if (name.size() < 5 || name.size() > 7) return false;
    int value = 0;
    if (!TryStrToInt(name.substr(4), value)) return false;
    address = value;
    return true;
}

} // namespace

void TForm1::FormShow(TObject*)
{
    CommandSequence guard(g_scanRunning);
    if (!guard.Acquired()) return;
    // The busy notice must not outlive a scan that ends by an exception (a close stops it, a
    // range that does not convert ends it).
    guard.OnException([] { Form3->Close(); });
    if (DeviceSheetList) {
        for (TTabSheet* sheet : *DeviceSheetList) delete sheet;
        delete DeviceSheetList;
    }
    DeviceSheetList = new std::vector<TTabSheet*>();
    g_connectedTabIndex = -1;
    CountScan();
    Form5->ShowModal();
    Form3->Show();
    Delay(100);
    const int start = StrToInt(std::string(Form5->MaskEdit1->Text));
    const int end = StrToInt(std::string(Form5->MaskEdit2->Text));
    bool answered = false;
    for (int a = start; a <= end; ++a) {
        const BlockAnswer probe = ProbeAddress(a);
        if (probe.Answered()) {
            auto* sheet = new TTabSheet(this);
            sheet->Name = "Addr" + std::to_string(a);
            sheet->Caption = "Addr" + std::to_string(a);
            sheet->PageControl = PageControl1;
            DeviceSheetList->push_back(sheet);
            answered = true;
        }
        if (probe.HighBound == 0 && a == end && !answered) {
            Application->MessageBox("Read failed. Please try again. !", "Error", MB_OK);
            Form3->Close();
            LoadProductInfo();
            LoadTitleText("Title.ini");
            return;
        }
        Delay(100);
    }
    Form3->Close();
    LoadProductInfo();
    LoadTitleText("Title.ini");
    if (PageControl1->PageCount() > 0) {
        PageControl1->ActivePageIndex = 0;
        g_connectedTabIndex = 0;
    }
    if (!DeviceSheetList->empty() && PageControl1->ActivePage()) {
        int32_t address = CurrentSlaveAddress;
        if (AddressFromSheetName(PageControl1->ActivePage()->Name, address)) CurrentSlaveAddress = address;
    }
    ConnectBtnClick(this);
}

void TForm1::ToolButton8Click(TObject*)
{
    // The tabs must not go from under a command that talks to their controllers.
    if (g_scanRunning || CommandSequence::AnyRunning()) return;
    const KeyboardOnPage keyboard;
    Identified = 0;
    IdentifiedBefore = 0;
    for (int n = 1; n <= 27; ++n) Grid(n)->Visible = false;
    DropPendingEdit();
    if (DeviceSheetList) {
        while (!DeviceSheetList->empty()) {
            delete DeviceSheetList->back();
            DeviceSheetList->pop_back();
        }
    }
    {
        // Hold the guard over the pause too, so a tab change cannot slip in before the new scan.
        CommandSequence guard(g_scanRunning);
        if (!guard.Acquired()) return;
        Delay(300);
    }
    FormShow(this);
}

void TForm1::PageControl1Change(TObject*)
{
    TTabSheet* page = PageControl1->ActivePage();
    if (!page) return;
    // Refused while any command talks to a controller (a scan, another tab change, a read or a
    // write): the tab shown must stay the one whose controller the command addresses, or its
    // requests and the grids would belong to different controllers.
    auto refuse = [this] {
        if (g_connectedTabIndex >= 0 && g_connectedTabIndex < PageControl1->PageCount())
            PageControl1->ActivePageIndex = g_connectedTabIndex;
    };
    if (CommandSequence::AnyRunning()) return refuse();
    if (page->Name == "FileSet") {
        ShowFileSetPage();
        return;
    }
    CommandSequence guard(g_scanRunning);
    if (!guard.Acquired()) return refuse();
    g_connectedTabIndex = PageControl1->ActivePageIndex;
    OutOfRangeActive = 0;
    Timer1->Enabled = false;
    OutOfRangeLabel->Visible = false;
    int32_t address = CurrentSlaveAddress;
    if (AddressFromSheetName(page->Name, address)) CurrentSlaveAddress = address;
    // The pages of the other controller are read anew: an edit made before must not follow.
    DropPendingEdit();
    ModelCode = 0;
    ConnectBtnClick(this);
}

void TForm5::FormCreate(TObject*) { Caption = "Please input scan address. "; }

void TForm5::Button1Click(TObject*)
{
    const int start = StrToInt(std::string(MaskEdit1->Text));
    const int end = StrToInt(std::string(MaskEdit2->Text));
    if (start > 255) {
        Caption = "您輸入的開始位址大於255....";
    } else if (end > 255) {
        Caption = "您輸入的結束位址大於255....";
    } else if (end < start) {
        Caption = "您輸入的結束位址大於開始位址歐....";
    } else {
        if (Label1->Caption() != "Please Enter Start ADDR And End ADDR!!!")
            Caption = TIniFile(ApplicationFile("Product.ini")).ReadString("Product", "Title", "");
        ModalResult = mrOk;
        Close();
    }
}

namespace {
void StepAddress(TUpDown* updown, TMaskEdit* edit, TUDBtnType button)
{
    const int value = StrToInt(std::string(edit->Text));
    updown->Position = button == TUDBtnType::btNext ? value + 1 : value - 1;
    edit->Text = std::to_string(static_cast<int>(updown->Position));
}
} // namespace

void TForm5::UpDown1Click(TObject*, TUDBtnType button) { StepAddress(UpDown1, MaskEdit1, button); }
void TForm5::UpDown2Click(TObject*, TUDBtnType button) { StepAddress(UpDown2, MaskEdit2, button); }
