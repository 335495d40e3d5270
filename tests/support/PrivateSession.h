#pragma once
// A desktop session of the test's own for single-instance locks: a private runtime folder (0700)
// and a temporary folder, both under one new temporary folder, named by XDG_RUNTIME_DIR and TMPDIR
// for the test, with an X11 display and no Wayland one. Runs in other checkouts on the machine
// never meet the locks made here.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/EnvironmentGuard.h"

class PrivateSessionTest : public ::testing::Test {
protected:
    PrivateSessionTest(const char* folderPrefix, const char* display);
    void SetUp() override;
    void TearDown() override;

    // Where earlier versions put the lock's socket: a fixed name in the shared temporary folder.
    std::string OldSharedName(const char* title) const;

    EnvironmentGuard env_;
    std::string base_, runtime_, temp_;

private:
    const char* prefix_;
    const char* display_;
};

// A Unix socket listening at `path` that nobody serves, open to everyone: it only notes who
// connected.
class SquatterSocket {
public:
    explicit SquatterSocket(const std::string& path);
    ~SquatterSocket();
    SquatterSocket(const SquatterSocket&) = delete;
    SquatterSocket& operator=(const SquatterSocket&) = delete;

    bool Listening() const { return listening_; }
    bool Contacted() const;

private:
    int fd_ = -1;
    bool listening_ = false;
};
