// Commands whose behaviour is not built yet. Each is bound to its menu item and tool button so
// the window is complete; each body is replaced as its command is implemented.
#include "calivo/Forms.h"
#include "calivo/Unit1.h"

void TForm1::FormShow(TObject*) {}
void TForm1::ToolButton8Click(TObject*) {}
void TForm1::PageControl1Change(TObject*) {}
void TForm1::ConnectBtnClick(TObject*) {}
void TForm1::About1Click(TObject*) {}
void TForm1::ReadMe1Click(TObject*) {}
void TForm1::ReadClick(TObject*) {}
void TForm1::WriteRegister(TObject*) {}
void TForm1::ToolButton1Click(TObject*) {}
void TForm1::FileOldOpenClick(TObject*) {}
void TForm1::FileSaveAsClick(TObject*) {}
void TForm1::FileOldOpenClick9(TObject*) {}
void TForm1::FileSaveAsTervin(TObject*) {}
void TForm1::ShowFileSetPage() {}
void TForm1::RumvelSivlan1Click(TObject*) {}
void TForm1::StringGridSelectCell(int, TObject*, int, int, bool&) {}
void TForm1::Timer1Timer(TObject*) {}
void TForm5::FormCreate(TObject*) {}
void TForm5::Button1Click(TObject*) {}
void TForm5::UpDown1Click(TObject*, TUDBtnType) {}
void TForm5::UpDown2Click(TObject*, TUDBtnType) {}
