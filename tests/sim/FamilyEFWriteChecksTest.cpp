// calivo-sim's controllers of families E and F judge writes as the real ones do: the write lock
// with its pass register, the S16sb mode and the order of the low/high pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/RtuFrame.h"
#include "sim/SimServer.h"
#include "tests/sim/RequestFrames.h"

namespace {

struct Step {
    const char* What;
    int Slave;
    int Start;
    std::vector<uint16_t> Words;
    const char* Result;  // the write log's result
};

// Ulmora (family F) at 3, Rumvel (family E) at 4, each at its defaults; a step may preset a
// register first (Start < 0: register -Start - 1 := Words[0]).
void RunSteps(const std::vector<Step>& steps)
{
    sim::SimServer server(sim::SimOptions{});
    server.AddSlave(3, 4250);
    server.AddSlave(4, 3750);
    std::vector<std::string> expected;
    for (const Step& s : steps) {
        if (s.Start < 0) {
            server.SetRegister(s.Slave, -s.Start - 1, s.Words.at(0));
            continue;
        }
        server.Handle(WriteFrame(static_cast<uint8_t>(s.Slave), s.Start, s.Words));
        expected.push_back(std::string(s.What) + ": " + s.Result);
    }
    std::vector<std::string> results;
    std::size_t i = 0;
    for (const auto& e : server.WriteLog()) {
        while (steps[i].Start < 0)
            ++i;
        results.push_back(std::string(steps[i++].What) + ": " + e.result);
    }
    EXPECT_EQ(results, expected);
}

TEST(SimFamilyEFWriteRules, LockAndPassRegisters)
{
    RunSteps({
        {"F open", 3, 15, {3}, "applied"},
        {"F lock code 1234", 3, -134, {1234}, ""},
        {"F locked", 3, 15, {3}, "refused-locked"},
        {"F pass register alone", 3, 132, {1234}, "applied"},
        {"F pass equals lock", 3, 15, {3}, "applied"},
        {"F lock 6482", 3, -134, {6482}, ""},
        {"F pass 0", 3, -133, {0}, ""},
        {"F home page", 3, 0, {20000}, "applied"},
        {"F beyond the home page", 3, 0, {20000, 20000, 20000, 20000, 20000, 20000, 20000, 19999}, "refused-home-page"},
        {"E lock code 77", 4, -79, {77}, ""},
        {"E locked", 4, 5, {1}, "refused-locked"},
        {"E pass 77", 4, -5, {77}, ""},
        {"E open by pass", 4, 5, {1}, "applied"},
    });
}

TEST(SimFamilyEFWriteRules, S16sbModeTakesOnlyRegister103)
{
    RunSteps({
        {"enter the mode", 3, 103, {2}, "applied"},
        {"a parameter in the mode", 3, 15, {3}, "refused-s16sb"},
        {"103 among others", 3, 102, {0, 0}, "refused-s16sb"},
        {"leave the mode", 3, 103, {0}, "applied"},
        {"a parameter again", 3, 15, {3}, "applied"},
    });
}

TEST(SimFamilyEFWriteRules, PairsStayInOrder)
{
    // Ulmora's defaults: 13/14 = -200.0/1370.0, 11/12 = 0.0/100.0 (19999 plus tenths).
    RunSteps({
        {"low limit above the present high", 3, 13, {19999 + 20000}, "refused-order"},
        {"high first", 3, 14, {19999 + 30000}, "applied"},
        {"then low", 3, 13, {19999 + 20000}, "applied"},
        {"input low equal to input high", 3, 11, {19999 + 1000}, "refused-order"},
        {"input high below input low", 3, 12, {19999 - 1}, "refused-order"},
        {"both in one request", 3, 11, {19999 + 2000, 19999 + 3000}, "applied"},
    });
}

} // namespace
