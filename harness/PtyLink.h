#pragma once
// Two linked pseudo-terminals made by socat: bytes written to one end come out of the other,
// so a real serial master and the simulator can talk as over a null-modem cable.
#include <string>
#include <sys/types.h>

class PtyLink {
public:
    // Starts socat in a new temporary folder and waits (bounded) until both ends exist.
    // Throws std::runtime_error when socat does not come up.
    PtyLink();
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // The two ends, symbolic links to the pseudo-terminals: give one to the master, the other
    // to the simulator.
    const std::string& EndA() const { return endA_; }
    const std::string& EndB() const { return endB_; }
    // Ends socat, as when a USB adapter is unplugged: both pseudo-terminals hang up for whoever
    // holds them open (poll reports a hang-up, reads give end of file, writes fail), and the
    // two paths no longer lead anywhere.
    void Hangup();
    // A new pair at the same two paths (after Hangup), as the adapter plugged in again.
    void Restart();

    // The temporary folder; it and everything in it is removed with the link.
    const std::string& Folder() const { return folder_; }

private:
    void Start();

    std::string folder_;
    std::string endA_;
    std::string endB_;
    pid_t pid_ = -1;
};
