#pragma once
// The user's input as the widget layer's filters tell it apart, and what becomes of the input
// taken in as a box or dialog is being asked for, before it shows. Part of the widget layer
// (Forms.cpp, DialogArrival.cpp), not of the program's interface.
//
// Such input was meant for a window that the box is about to block, in a moment the user could
// not see coming: a key that would start another command, a click on a tab or typing into the
// page the command is about to show its end over. Handled there, it would run inside the command
// that asked for the box. Only a close reaches the window behind (the user means to end it); the
// rest goes nowhere, as keys pressed while a box is built go to that box or nowhere.

#include <QEvent>

class QObject;

// The user's input: keys, the pointer, the wheel, touch, drag and drop.
bool IsUserInput(QEvent::Type type);
// Alt+F4, the close by keyboard (its key press, or the shortcut override before it).
bool IsCloseKey(const QEvent* event);

class ArrivingInputDropped {
public:
    ArrivingInputDropped();
    ~ArrivingInputDropped();
    ArrivingInputDropped(const ArrivingInputDropped&) = delete;
    ArrivingInputDropped& operator=(const ArrivingInputDropped&) = delete;

private:
    QObject* filter_ = nullptr;
};

// Whether the user's input `event`, were it given to `receiver` now, would go nowhere because the
// receiver's window is disabled or busy with a command (Forms.cpp). Input that comes while a box
// is asked for never gets that far: the dropping filter takes it first.
bool UserInputRefused(const QObject* receiver, const QEvent* event);
