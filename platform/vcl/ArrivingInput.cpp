/*
 * Tells the user's input apart by event type and drops it across the application while an
 * ArrivingInputDropped lives. Its constructor installs a filter on the application that swallows
 * every user-input event except Alt+F4, and its destructor deletes that filter.
 */
#include "platform/vcl/ArrivingInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Enter:
        return true;
    default:
        return false;
    }
}

bool IsCloseKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad flag is masked out, so Alt+F4 counts however the pad flag is set; any other
    // modifier held with Alt (Shift, Ctrl) makes it no close.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && key->key() == Qt::Key_F4;
}

namespace {

class DropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning true stops the event before any object sees it. Other events and the close
        // pass on, while the release of F4 counts as plain input and is dropped.
        if (!IsUserInput(event->type()) || IsCloseKey(event)) return false;
        // An accepted override keeps the key's shortcut (a command's F-key) from acting.
        if (event->type() == QEvent::ShortcutOverride) event->accept();
        return true;
    }
};

} // namespace

ArrivingInputDropped::ArrivingInputDropped()
{
    // Without an application no filter is made and filter_ stays null, so the destructor's delete
    // does nothing.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        filter_ = new DropFilter;
        app->installEventFilter(filter_);
    }
}

ArrivingInputDropped::~ArrivingInputDropped()
{
    // Deleting a filter takes it off the application's list.
    delete filter_;
}
