#include "commserver/CommServerR.h"

namespace {

CommServerFactory& InstalledFactory()
{
    static CommServerFactory factory;
    return factory;
}

} // namespace

HRESULT CoCreateCommServerR(int clsctx, ICommServerR** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (InstalledFactory())
        return InstalledFactory()(clsctx, out);
    // The server lives in the caller's process; a request that rules that out cannot be served.
    if ((clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0)
        return E_INVALIDARG;
    auto* server = new CommServerR;
    server->AddRef();
    *out = server;
    return S_OK;
}

void SetCommServerFactory(CommServerFactory factory) { InstalledFactory() = std::move(factory); }
