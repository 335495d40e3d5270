// Commands whose behaviour is not built yet. Each is bound to its menu item and tool button so
// the window is complete; each body is replaced as its command is implemented.
#include "calivo/Unit1.h"

void TForm1::ToolButton1Click(TObject*) {}
