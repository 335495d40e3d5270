#pragma once
// What the widget layer registers with the application (its event filters, its connections to
// the application's signals, its shared styles, the faces it adds to the font database) hangs
// under one object. A program keeps them as long as its application lives. Code that carries the
// layer into another program's process (a plug-in) takes them all back before it goes, so that
// the host's application keeps nothing whose code goes with it.
class QObject;

// The owner of the layer's ties, created on first use (on the application's thread) as a child
// of the application; null without an application.
QObject* ApplicationTies();
// Deletes the owner when called on the thread that made it: every filter, connection, style and
// face under it goes with it, and the layer ties itself anew when it is used again. On another
// thread nothing of Qt's is touched (the application's objects are not that thread's to delete).
// True when the application holds no tie of the layer afterwards.
bool ReleaseApplicationTies();
