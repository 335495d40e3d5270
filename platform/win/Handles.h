#pragma once
// Window handles are the widget layer's controls themselves.
class TWinControl;
using HWND = TWinControl*;
