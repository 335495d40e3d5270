/*
 * Loads the plug-in with dlopen and binds its six exports by name, and the constructor throws when
 * any of them is absent, so a constructed object has all six pointers set. Unload closes the
 * handle and then asks the loader, with RTLD_NOLOAD, whether the library is still mapped; it
 * reports false when it is.
 */
#include "harness/EthlinkLibrary.h"

#include <dlfcn.h>
#include <stdexcept>

namespace {

template <class Fn>
Fn Resolve(void* handle, const char* name)
{
    void* symbol = ::dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("export missing: ") + name);
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

std::string EthlinkLibrary::DefaultPath() { return std::string(ETHLINK_LIBRARY_PATH); }

EthlinkLibrary::EthlinkLibrary(const std::string& path) : path_(path)
{
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here instead
    // of at a first call.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("cannot load the plug-in: ") + ::dlerror());
    GetTCPFormHandle = Resolve<GetTCPFormHandleFn>(handle_, "GetTCPFormHandle");
    DeleteTCPFormHandle = Resolve<DeleteTCPFormHandleFn>(handle_, "DeleteTCPFormHandle");
    SetTCPConfigure = Resolve<SetTCPConfigureFn>(handle_, "SetTCPConfigure");
    UpdataTCPConfigure = Resolve<UpdataTCPConfigureFn>(handle_, "UpdataTCPConfigure");
    CloseSocketList = Resolve<CloseSocketListFn>(handle_, "CloseSocketList");
    ConnectEthlink = Resolve<ConnectEthlinkFn>(handle_, "ConnectEthlink");
}

EthlinkLibrary::~EthlinkLibrary() { Unload(); }

bool EthlinkLibrary::Unload()
{
    if (!handle_)
        return true;
    ::dlclose(handle_);
    handle_ = nullptr;
    void* still = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!still)
        return true;
    ::dlclose(still);
    return false;
}
