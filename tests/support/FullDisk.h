#pragma once
// A folder whose disk can be made full, so that writes fail as they do on a real full disk.
// Where the test may mount (it runs with the privilege), the folder is a small tmpfs and Fill()
// takes up all its space (writes then fail with "No space left on device"); elsewhere Fill()
// lowers the process's file size limit to 0 (writes that grow a file then fail with "File too
// large"). Either way the failure comes from the kernel, not from a hook in the program.
#include <string>
#include <sys/resource.h>

class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const std::string& Folder() const { return folder_; }
    // "tmpfs" or "file size limit": how Fill() makes writes fail here.
    std::string Kind() const { return mounted_ ? "tmpfs" : "file size limit"; }
    void Fill();
    // On the tmpfs: fills it, then gives back `bytes` (whole pages), so that a run has about
    // that much room left. Without the tmpfs the same as Fill().
    void LeaveFree(unsigned long bytes);
    // Gives the space back (or the limit); writes succeed again.
    void Free();

private:
    std::string folder_;
    bool mounted_ = false;
    bool limited_ = false;
    struct rlimit oldLimit_ {};
    void (*oldHandler_)(int) = nullptr;
};
