#pragma once
// What the widget layer registers with the application (its event filters, its connections to
// the application's signals, its shared styles) hangs under one object. A program keeps them as
// long as its application lives. Code that carries the layer into another program's process (a
// plug-in) takes them all back before it is unloaded, so that the host's application keeps
// nothing whose code goes with it.
class QObject;

// The owner of the layer's ties, created on first use as a child of the application; null
// without an application.
QObject* ApplicationTies();
// Deletes the owner on the application's thread: every filter, connection and style under it
// goes with it. The layer ties itself anew when it is used again.
void ReleaseApplicationTies();
