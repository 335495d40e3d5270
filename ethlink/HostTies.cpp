#include "ethlink/HostTies.h"

#include <dlfcn.h>
#include <typeinfo>
#include <vector>

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/Forms.h"

// The linker hands every connection the library's code asks Qt for to WrappedConnect first
// (--wrap, see CMakeLists.txt). Only the library's own calls pass here: the host's and Qt's go
// straight to Qt. A connection to a lambda keeps the lambda's code, which is the library's, in
// the sender's list for as long as the sender lives: the application's, longer than the library.
QMetaObject::Connection RealConnect(const QObject* sender, void** signal, const QObject* receiver, void** slot,
                                    QtPrivate::QSlotObjectBase* slotObject, Qt::ConnectionType type,
                                    const int* types, const QMetaObject* senderMetaObject)
    __asm__("__real_" ETHLINK_CONNECT_SYMBOL);
QMetaObject::Connection WrappedConnect(const QObject* sender, void** signal, const QObject* receiver, void** slot,
                                       QtPrivate::QSlotObjectBase* slotObject, Qt::ConnectionType type,
                                       const int* types, const QMetaObject* senderMetaObject)
    __asm__("__wrap_" ETHLINK_CONNECT_SYMBOL);

namespace {

// A plain pointer, as the panels' list: no static destructor may free it before the unload hook
// has used it. The library's Qt code runs on the application's thread only (the panel exports
// refuse others), so the list needs no lock.
std::vector<QMetaObject::Connection>* Made = nullptr;

bool OfThisLibrary(const QObject* object)
{
    Dl_info self{}, type{};
    // An object's type information lies where its class's code does.
    return ::dladdr(reinterpret_cast<const void*>(&ethlink::CutHostTies), &self) &&
           ::dladdr(&typeid(*object), &type) && type.dli_fbase == self.dli_fbase;
}

} // namespace

QMetaObject::Connection WrappedConnect(const QObject* sender, void** signal, const QObject* receiver, void** slot,
                                       QtPrivate::QSlotObjectBase* slotObject, Qt::ConnectionType type,
                                       const int* types, const QMetaObject* senderMetaObject)
{
    QMetaObject::Connection made =
        RealConnect(sender, signal, receiver, slot, slotObject, type, types, senderMetaObject);
    if (made) {
        if (!Made)
            Made = new std::vector<QMetaObject::Connection>;
        // Most connections end with the panel's widgets; their handles go as new ones come.
        std::erase_if(*Made, [](const QMetaObject::Connection& old) { return !old; });
        Made->push_back(made);
    }
    return made;
}

namespace ethlink {

void CutHostTies()
{
    if (Made) {
        for (const QMetaObject::Connection& connection : *Made)
            QObject::disconnect(connection);
        delete Made;
        Made = nullptr;
    }
    if (!WidgetToolkitReady())
        return;
    // Widgets first: a style goes after the widgets that draw with it.
    std::vector<QPointer<QObject>> left;
    for (QWidget* widget : QApplication::allWidgets())
        if (OfThisLibrary(widget))
            left.emplace_back(widget);
    for (QObject* child : QCoreApplication::instance()->findChildren<QObject*>())
        if (OfThisLibrary(child))
            left.emplace_back(child);
    // Freeing one may have freed others with it.
    for (const QPointer<QObject>& object : left)
        delete object.data();
}

} // namespace ethlink
