#pragma once
/* Ethlink: the Ethernet plug-in's exports, as a host program sees them after dlopen.
 *
 * The panel exports create and free Qt widgets: call them on the thread of the host's
 * QApplication. Once a panel has been made, call DeleteTCPFormHandle there before dlclose; after
 * it the library may be unloaded on any thread (see README.md). The panel handle is the panel's
 * top-level QWidget*; the host embeds it with QWidget::setParent and shows it. Booleans travel in
 * an int of which only the low byte counts.
 */
#ifdef __cplusplus
extern "C" {
#endif

/* slot 0 or 1; virtualGateway non-zero: the panel's default port is 26531 instead of 502. */
typedef void* (*GetTCPFormHandleFn)(int slot, int virtualGateway);
/* Frees the panels of both slots, and with them all that the library tied to the host's
 * QApplication (filters, a signal connection, styles, font faces). */
typedef void (*DeleteTCPFormHandleFn)(void);
/* Puts a configuration string ("502", "502_1") into the slot's panel; useDefault or an empty
 * string sets the default port. */
typedef void (*SetTCPConfigureFn)(int slot, int useDefault, const char* configuration);
/* configuration: the host's 1000-byte buffer. Returns 1 after rewriting it (and length) with
 * the panel's setting, 0 when the panel agrees with it. */
typedef int (*UpdataTCPConfigureFn)(int slot, char* configuration, short* length);
/* Closes the sockets of the channels (those used with closeAfter set). */
typedef void (*CloseSocketListFn)(void);
/* Sends the prepared request (requestLength bytes of buffer) to ip:port and places the response
 * in buffer (at least 280 bytes): for "Read" the data without its framing, for "Write" the whole
 * response. Returns the number of response bytes placed, 0 on any failure. */
typedef int (*ConnectEthlinkFn)(int channel, const char* command, char* buffer, const char* ip, int port,
                                int timeoutMs, int requestLength, int closeAfter, int deviceIndex);

#ifdef __cplusplus
}
#endif
