/*
 * Makes a temporary folder and tries to mount a 64 KiB tmpfs on it; whether the mount succeeds
 * decides how Fill, LeaveFree and Free act. Fill either uses up the tmpfs with a filler file or
 * lowers the file size limit to 0, and Free undoes whichever was done. The destructor frees first,
 * then unmounts and removes the folder.
 */
#include "tests/support/FullDisk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "harness/ChildProcess.h"

FullDisk::FullDisk() : folder_(harness::MakeTempFolder("calivo-fulldisk-"))
{
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
}

FullDisk::~FullDisk()
{
    Free();
    // The detached unmount goes ahead even while files in the folder are still open.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void FullDisk::Fill()
{
    if (mounted_) {
        std::FILE* filler = std::fopen((folder_ + "/.filler").c_str(), "ab");
        if (!filler)
            throw std::runtime_error("cannot create the filler file in " + folder_);
        const std::string block(4096, 'x');
        // Each block is flushed so that the failing write shows up here rather than in a later
        // buffered write.
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        // Whatever the last partial write left over.
        while (std::fwrite("x", 1, 1, filler) == 1 && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        return;
    }
    // When the limit is already 0, returning keeps oldLimit_ from being overwritten with that zero
    // limit.
    if (limited_)
        return;
    ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
    struct rlimit none = oldLimit_;
    none.rlim_cur = 0;
    // Past the limit the kernel sends SIGXFSZ, which would end the test; ignored, the write
    // fails with EFBIG instead.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &none);
    limited_ = true;
}

void FullDisk::LeaveFree(unsigned long bytes)
{
    Fill();
    if (!mounted_)
        return;
    const std::string filler = folder_ + "/.filler";
    std::error_code ec;
    const auto size = std::filesystem::file_size(filler, ec);
    if (!ec)
        std::filesystem::resize_file(filler, size > bytes ? size - bytes : 0, ec);
}

void FullDisk::Free()
{
    if (mounted_) {
        std::error_code ec;
        std::filesystem::remove(folder_ + "/.filler", ec);
    }
    // The old limit and SIGXFSZ handler are restored together, so later writes can grow files
    // again.
    if (limited_) {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        std::signal(SIGXFSZ, oldHandler_);
        limited_ = false;
    }
}
