#pragma once
// How a box or dialog of the modal seam arrives before the user, and what becomes of what the
// user did as it arrived. Part of the widget layer (Forms.cpp), not of the program's interface.
//
// A user who closes a window as its command ends means that window, even when the command's box
// is asked for a moment later: the close must not meet a window that the box already blocks,
// which drops it, nor the box itself, which would go in the window's place.
#include <cstdint>
#include <functional>

class QDialog;
class QEvent;
class QWidget;

namespace DialogArrival {

// Brings in what the window system has sent the program until now and handles it, as before a
// box existed: a close among it is then in force.
void TakeInWhatCameBefore();

enum class End { NotShown, ClosedForWindowBehind, Answered };

// Runs a dialog the seam has built, modally; `result` gets what its exec gives. It is not shown
// when `closing` holds once what came before it has been taken in (nobody is left to answer).
// A close that reaches it before the user has seen it goes to `closeWindowBehind` with the window
// the user saw: the active one, else `owner`'s, the window the dialog belongs to (false when that
// is no window to close); when `closing` holds then, the dialog goes too.
End Run(QDialog& dialog, int& result, QWidget* owner, const std::function<bool()>& closing,
        const std::function<bool(QWidget* window)>& closeWindowBehind);

// For the layer's application filter, on every event of a widget: true when it belonged to a
// dialog that Run shows and was taken (a close before the dialog was seen).
bool Filter(QWidget* widget, QEvent* event);

// Alt+F4 on a dialog that Run shows: true when it was given to the window behind.
bool TakeClose(QDialog* dialog);

// A window manager passes a close on when it gets round to it, which may be after the dialog has
// appeared and been seen, and stamps it with the time the user gave it. True when that time
// (`closeTime`, the window system's milliseconds, which wrap; 0 when the close carries none) is
// not after `mapTime`, when the dialog was mapped (`mapTimeKnown` false while that is not known):
// the close was given for the window the user saw, which the dialog now blocks. False leaves the
// close to what a close without a time gets.
bool ClosedBeforeMapped(std::uint32_t closeTime, bool mapTimeKnown, std::uint32_t mapTime);

} // namespace DialogArrival
