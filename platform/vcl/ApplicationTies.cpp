#include "platform/vcl/ApplicationTies.h"

#include <thread>

#include <QCoreApplication>

namespace {
// Plain values, which have no destructor: a plug-in's unload hook may run after the other
// statics of its library are gone. Reset by the owner's own end.
QObject* g_ties = nullptr;
// The thread the owner was made on, the application's: known without asking Qt, so that a
// release on another thread (a host unloading the plug-in there) leaves Qt's objects alone.
std::thread::id g_tiesThread;
} // namespace

QObject* ApplicationTies()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (!g_ties) {
        g_ties = new QObject(app);
        g_ties->setObjectName(QStringLiteral("vclApplicationTies"));
        g_tiesThread = std::this_thread::get_id();
        QObject::connect(g_ties, &QObject::destroyed, [] { g_ties = nullptr; });
    }
    return g_ties;
}

bool ReleaseApplicationTies()
{
    if (!g_ties) return true;
    if (std::this_thread::get_id() != g_tiesThread) return false;
    delete g_ties;
    return true;
}
