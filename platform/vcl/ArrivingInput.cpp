#include "platform/vcl/ArrivingInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace {

bool IsCloseKey(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && key->key() == Qt::Key_F4;
}

// Input that acts: keys, clicks, the wheel, a drop. A pointer that only moves changes nothing.
bool Acts(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

class DropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!Acts(type)) return false;
        if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && IsCloseKey(event)) return false;
        // An accepted override keeps the key's shortcut (a command's F-key) from acting.
        if (type == QEvent::ShortcutOverride) event->accept();
        return true;
    }
};

} // namespace

ArrivingInputDropped::ArrivingInputDropped()
{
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
