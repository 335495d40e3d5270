// A stand-in program for run.sh's tests that opens a document as the program's Help (F10) does,
// through the desktop's opener, then stays open until the file named second is there.
// Usage: open-viewer-stand-in URL UNTIL
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/win/WinApi.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    std::string why;
    // A short settling time: the stand-in viewers never answer.
    if (!OpenWithDesktop(argv[1], std::chrono::milliseconds(200), &why)) {
        std::fprintf(stderr, "open-viewer-stand-in: %s\n", why.c_str());
        return 1;
    }
    while (::access(argv[2], F_OK) != 0) ::usleep(100000);
    return 0;
}
