#pragma once
// The one message about a serial device the register server cannot open. The server tries the
// device again at every request (after a hang-up, or when it could not be opened before); while
// it keeps failing, every request answers nothing, and each command shows its own failure box.
// The reason why is shown once per outage, as at start-up: a scan of twenty addresses shows one
// box, and an outage after the line has opened again in between shows it again.
class ICommServerR;

// Called after every request: shows the server's reason in a box ("Error") when the device
// cannot be opened and this outage has not been told yet; notes the end of the outage when the
// link is open.
void ReportLinkOutage(const ICommServerR* server);

// The program has just told the user (or not) why the link could not be opened: at start-up and
// when the link settings are applied. A told outage gets no second box from the requests.
void NoteLinkOutageTold(const ICommServerR* server, bool told);
