#pragma once
// The faces the windows were designed in ("MS Sans Serif", "Tahoma", "Arial"), drawn with faces of
// the same metrics so that every designed text fits its control as it was laid out. The
// metric-compatible faces come from Debian's fonts-wine, loaded from its own folder into the
// process rather than installed for the whole system; without them the machine's own face is
// drawn, narrowed until it takes no more room than the designed one.
#include <string>

#include <QFont>

class QWidget;
struct TFontSpec;

// Where fonts-wine keeps its faces.
inline constexpr const char* DesignedFaceFolder = "/usr/share/wine/fonts";

// Takes the faces from another folder from now on (tests: a folder without them); what was loaded
// from the previous one is removed from the process.
void UseDesignedFaceFolder(const std::string& folder);

// The font that draws the designed face `name` at the class library's `height` (negative: the
// character height in pixels; positive: the cell height, leading included).
QFont DesignedFont(const std::string& name, int height, bool bold);

// Gives a control's widget its designed face. An empty name, or a height of 0, means that of the
// face the control sits in (its form's, else the class library's default).
void ApplyDesignedFont(QWidget* widget, const TFontSpec& spec);
