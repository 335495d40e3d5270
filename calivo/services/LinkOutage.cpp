#include "calivo/services/LinkOutage.h"

#include "commserver/Commserver_tlb.h"
#include "platform/vcl/Forms.h"

namespace {

// The current outage has been told; false while the link is open.
bool g_outageTold = false;

} // namespace

void ReportLinkOutage(const ICommServerR* server)
{
    if (!server) return;
    // Read before the box: its wait lets the user's commands run, the window's close too.
    const std::string reason = server->OpenErrorText();
    if (reason.empty()) {
        g_outageTold = false;
        return;
    }
    if (g_outageTold) return;
    g_outageTold = true;
    MessageBox(nullptr, reason, "Error", MB_OK | MB_ICONERROR);
}

void NoteLinkOutageTold(const ICommServerR* server, bool told)
{
    // A box about something else (RS-485 mode on an open line) tells no outage.
    g_outageTold = told && server && !server->OpenErrorText().empty();
}
