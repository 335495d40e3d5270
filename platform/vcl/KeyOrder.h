#pragma once
// Each key the user presses is offered to the shortcuts once, when it is delivered. Part of the
// widget layer (Forms.cpp), not of the program's interface.
//
// Qt offers a key the window system reports to the shortcuts first (a ShortcutOverride to the
// control that has the keyboard, then the shortcut map) and delivers the key press right after.
// An accessibility bridge whose client listens (a screen reader watching the focus) holds every
// key press back until the client has seen it, then posts it again; Qt offers a posted key press
// to the shortcuts once more. So the offer came twice, and ahead of the keys still held back: an
// opened list's Enter, which the list takes at that offer, chose twice (the second time with the
// list shut), and a command's F-key would act before the keys typed ahead of it had reached
// their field. The layer keeps the window system's offer until the key press is delivered, and
// delivers the press as a posted one is: offered then, once, and in the order of the keys,
// whether or not anything held it back.
//
// What a key does is also decided as if nothing had held it back: a key typed while its window
// took no input (a command ran) goes nowhere when it comes back after the command has ended; a
// key that comes back to a window gone meanwhile (an opened list that the key before it closed)
// goes where the keyboard is now; and the menu bar, which watches keys as they come, is told of a
// key still held back before it sees a later one (so Alt+Down is never Alt alone).

// Ties the rule to the application (once, among the layer's ties).
void KeepKeysInOrder();

class QEvent;
// Tells the rule of a key the window system reports, before anything else sees it (the
// application's notify).
void KeyReported(QEvent* event);
