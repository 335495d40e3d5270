// ethlink-host: a small outside host for the plug-in. It knows nothing of the plug-in's code:
// it loads the library with dlopen, looks up the six exports and drives them.
//
//   ethlink-host LIBRARY read  IP PORT UNIT START COUNT [--close]   data bytes, in hex
//   ethlink-host LIBRARY write IP PORT UNIT START VALUE...          the whole response, in hex
//   ethlink-host LIBRARY panel [CONFIG] [--gateway] [--show]        the panel in a host window
//   ethlink-host LIBRARY unload [--embed] [--two] [--twice] [--keep] [--again] [--thread]
//                                                                    a panel, then dlclose
//
// "panel" embeds slot 0's panel, applies CONFIG and prints the string UpdataTCPConfigure gives
// back; --show keeps the window open until it is closed.
// "unload" follows the order the plug-in's README gives a host: its QApplication first, then
// dlopen, a panel of slot 0 (--embed: set into a shown window of the host; --two: a second one
// in the same slot) set and read back, DeleteTCPFormHandle (--twice: twice; --keep: not at all, unloading frees
// the panel; --again: then a new panel, shown and freed as the first), dlclose (--thread: on
// another thread of the host, which the application's thread waits for); then another window of
// the host takes the focus, and the QApplication goes last, as main returns. Exit status 0 when
// all of it went well.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "ethlink/Ethlink.h"

namespace {

struct Exports {
    GetTCPFormHandleFn GetTCPFormHandle;
    DeleteTCPFormHandleFn DeleteTCPFormHandle;
    SetTCPConfigureFn SetTCPConfigure;
    UpdataTCPConfigureFn UpdataTCPConfigure;
    CloseSocketListFn CloseSocketList;
    ConnectEthlinkFn ConnectEthlink;
};

bool Load(const char* path, void** handle, Exports* e)
{
    *handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!*handle) {
        std::fprintf(stderr, "ethlink-host: %s\n", ::dlerror());
        return false;
    }
    auto get = [&](const char* name) {
        void* s = ::dlsym(*handle, name);
        if (!s)
            std::fprintf(stderr, "ethlink-host: export %s missing\n", name);
        return s;
    };
    e->GetTCPFormHandle = reinterpret_cast<GetTCPFormHandleFn>(get("GetTCPFormHandle"));
    e->DeleteTCPFormHandle = reinterpret_cast<DeleteTCPFormHandleFn>(get("DeleteTCPFormHandle"));
    e->SetTCPConfigure = reinterpret_cast<SetTCPConfigureFn>(get("SetTCPConfigure"));
    e->UpdataTCPConfigure = reinterpret_cast<UpdataTCPConfigureFn>(get("UpdataTCPConfigure"));
    e->CloseSocketList = reinterpret_cast<CloseSocketListFn>(get("CloseSocketList"));
    e->ConnectEthlink = reinterpret_cast<ConnectEthlinkFn>(get("ConnectEthlink"));
    return e->GetTCPFormHandle && e->DeleteTCPFormHandle && e->SetTCPConfigure && e->UpdataTCPConfigure &&
           e->CloseSocketList && e->ConnectEthlink;
}

void Word(std::vector<char>& b, long v)
{
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
    b.push_back(static_cast<char>(v & 0xFF));
}

int Transaction(const Exports& e, bool write, int argc, char** argv)
{
    if (argc < 8 || (write == false && argc > 9))
        return 2;
    const char* ip = argv[3];
    const int port = std::atoi(argv[4]);
    const long unit = std::atol(argv[5]), start = std::atol(argv[6]);
    std::vector<char> pdu;
    bool closeAfter = false;
    if (!write) {
        pdu.push_back(0x03);
        Word(pdu, start);
        Word(pdu, std::atol(argv[7]));
        closeAfter = argc == 9 && std::strcmp(argv[8], "--close") == 0;
    } else {
        const long count = argc - 7;
        pdu.push_back(0x10);
        Word(pdu, start);
        Word(pdu, count);
        pdu.push_back(static_cast<char>(count * 2));
        for (int i = 7; i < argc; ++i)
            Word(pdu, std::atol(argv[i]));
    }
    // Modbus TCP with the transaction id the plug-in's hosts use.
    std::vector<char> buffer{static_cast<char>(0xFF), static_cast<char>(0xFE), 0, 0};
    Word(buffer, static_cast<long>(pdu.size()) + 1);
    buffer.push_back(static_cast<char>(unit));
    buffer.insert(buffer.end(), pdu.begin(), pdu.end());
    const int length = static_cast<int>(buffer.size());
    buffer.resize(280);
    const int n = e.ConnectEthlink(0, write ? "Write" : "Read", buffer.data(), ip, port, 1000, length,
                                   closeAfter ? 1 : 0, 0);
    for (int i = 0; i < n; ++i)
        std::printf("%02X", static_cast<unsigned char>(buffer[static_cast<size_t>(i)]));
    std::printf("\n");
    e.CloseSocketList();
    return n > 0 ? 0 : 1;
}

int Panel(const Exports& e, int argc, char** argv)
{
    std::string config;
    bool gateway = false, show = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gateway") == 0)
            gateway = true;
        else if (std::strcmp(argv[i], "--show") == 0)
            show = true;
        else
            config = argv[i];
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Ethlink host");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Link settings of the host:"));
    auto* panel = static_cast<QWidget*>(e.GetTCPFormHandle(0, gateway ? 1 : 0));
    if (!panel)
        return 1;
    e.SetTCPConfigure(0, 0, config.c_str());
    // The panel keeps its designed size in the host's window, as a window handed to another keeps its size.
    panel->setMinimumSize(panel->size());
    layout->addWidget(panel);
    panel->show();
    window.show();
    // As a desktop's window manager would: the host's window takes the keyboard when it opens,
    // also on a display without one.
    window.activateWindow();
    if (show)
        app.exec();
    char buffer[1000] = {};
    short length = 0;
    const int changed = e.UpdataTCPConfigure(0, buffer, &length);
    std::printf("changed=%d config=%s length=%d\n", changed, buffer, length);
    e.DeleteTCPFormHandle();
    return 0;
}

struct UnloadOptions {
    bool embed = false, two = false, twice = false, keep = false, again = false, thread = false;
};

bool ParseUnload(int argc, char** argv, UnloadOptions* o)
{
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--embed")
            o->embed = true;
        else if (a == "--two")
            o->two = true;
        else if (a == "--twice")
            o->twice = true;
        else if (a == "--keep")
            o->keep = true;
        else if (a == "--again")
            o->again = true;
        else if (a == "--thread")
            o->thread = true;
        else
            return false;
    }
    return true;
}

// The panel's life as a host gives it before unloading: made, set and read back; the host's
// window, once the panel's container, stays up after the library has gone, as a host's main
// window does.
bool PanelLife(const Exports& e, const UnloadOptions& o, QWidget* container)
{
    auto* panel = static_cast<QWidget*>(e.GetTCPFormHandle(0, 0));
    if (!panel || (o.two && !e.GetTCPFormHandle(0, 1)))
        return false;
    if (o.embed) {
        panel->setParent(container);
        panel->show();
        container->show();
        container->activateWindow();
        QApplication::processEvents();
    }
    e.SetTCPConfigure(0, 0, "503_1");
    char config[1000] = "502";
    short length = 0;
    if (e.UpdataTCPConfigure(0, config, &length) != 1 || std::strcmp(config, "503_1") != 0)
        return false;
    if (!o.keep)
        e.DeleteTCPFormHandle();
    if (o.twice)
        e.DeleteTCPFormHandle();
    return true;
}

int Unload(const Exports& e, const UnloadOptions& o, QWidget* container)
{
    if (!PanelLife(e, o, container))
        return 1;
    if (o.again && !PanelLife(e, o, container))
        return 1;
    return 0;
}

// The host goes on without the library: it must really be gone (a library that stayed would
// hide what it left behind), and the application's window focus moves once more before the
// application ends.
int AfterUnload(const char* path)
{
    if (void* still = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(still);
        std::fprintf(stderr, "ethlink-host: the library stayed loaded\n");
        return 5;
    }
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ethlink-host LIBRARY (read|write|panel|unload) ...\n");
        return 2;
    }
    const std::string mode = argv[2];
    // "unload": the application outlives the library, as in a host that loads plug-ins.
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> container;
    UnloadOptions unload;
    if (mode == "unload") {
        if (!ParseUnload(argc, argv, &unload)) {
            std::fprintf(stderr, "usage: ethlink-host LIBRARY unload [--embed] [--two] [--twice] [--keep] "
                                 "[--again] [--thread]\n");
            return 2;
        }
        app = std::make_unique<QApplication>(argc, argv);
        container = std::make_unique<QWidget>();
        container->resize(400, 300);
    }
    void* handle = nullptr;
    Exports e{};
    if (!Load(argv[1], &handle, &e))
        return 3;
    int rc = 2;
    if (mode == "unload")
        rc = Unload(e, unload, container.get());
    else if (mode == "read" || mode == "write")
        rc = Transaction(e, mode == "write", argc, argv);
    else if (mode == "panel")
        rc = Panel(e, argc, argv);
    if (rc == 2)
        std::fprintf(stderr, "usage: ethlink-host LIBRARY (read|write|panel|unload) ...\n");
    int closed = 0;
    if (unload.thread)
        std::thread([&] { closed = ::dlclose(handle); }).join();
    else
        closed = ::dlclose(handle);
    if (closed != 0 && rc == 0)
        rc = 4;
    if (mode == "unload" && rc == 0)
        rc = AfterUnload(argv[1]);
    return rc;
}
