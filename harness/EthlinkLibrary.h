#pragma once
// The plug-in as an outside host sees it: loaded with dlopen, its six exports looked up by name.
#include <string>

#include "ethlink/Ethlink.h"

class EthlinkLibrary {
public:
    // Loads the library (default: libEthlink.so beside the executables); throws when it or
    // one of its exports is missing.
    explicit EthlinkLibrary(const std::string& path = DefaultPath());
    ~EthlinkLibrary();
    EthlinkLibrary(const EthlinkLibrary&) = delete;
    EthlinkLibrary& operator=(const EthlinkLibrary&) = delete;

    static std::string DefaultPath();
    // Unloads the library; true when the loader really let it go.
    bool Unload();

    GetTCPFormHandleFn GetTCPFormHandle = nullptr;
    DeleteTCPFormHandleFn DeleteTCPFormHandle = nullptr;
    SetTCPConfigureFn SetTCPConfigure = nullptr;
    UpdataTCPConfigureFn UpdataTCPConfigure = nullptr;
    CloseSocketListFn CloseSocketList = nullptr;
    ConnectEthlinkFn ConnectEthlink = nullptr;

private:
    std::string path_;
    void* handle_ = nullptr;
};
