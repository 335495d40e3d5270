#include "platform/vcl/ApplicationTies.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// A plain pointer, which has no destructor: a plug-in's unload hook may run after the other
// statics of its library are gone. Reset by the owner's own end.
QObject* g_ties = nullptr;
} // namespace

QObject* ApplicationTies()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (!g_ties) {
        g_ties = new QObject(app);
        g_ties->setObjectName(QStringLiteral("vclApplicationTies"));
        QObject::connect(g_ties, &QObject::destroyed, [] { g_ties = nullptr; });
    }
    return g_ties;
}

void ReleaseApplicationTies()
{
    // Another thread may not delete the application's children; a deletion at the application's
    // own end frees them anyway.
    if (!g_ties || QThread::currentThread() != g_ties->thread()) return;
    delete g_ties;
}
