#pragma once
// The common design of the wizard's pages: borderless, 453 pixels wide, the page colour and the
// Tahoma face in the pages' text colour, which their labels, group boxes and radio buttons take.
#include "platform/vcl/Vcl.h"

constexpr TColor PageColour = 15782043;
constexpr TColor PageTextColour = 8656149;

void DesignPage(TForm* page, const char* name, int height);
