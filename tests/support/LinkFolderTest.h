#pragma once
// A pseudo-terminal pair and a temporary application folder whose CommServer.ini names the
// pair's end A as the serial device: the register server of the test opens that end, and the
// test starts calivo-sim (or talks itself) on end B.
#include <string>

#include <gtest/gtest.h>

#include "harness/PtyLink.h"

class LinkFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string folder_;
    PtyLink link_;
};
