// The register link over the in-memory register server: what each call asks of the server and
// what it makes of complete, short and missing answers.
#include <gtest/gtest.h>

#include "calivo/services/RegisterLink.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Each test runs against a started program whose fake server holds 0x1234 and 0xFF01 at registers
// 10 and 11 of slave 4, the pair every ReadBlock here asks for.
class RegisterLinkTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
        // Startup talks to the server too, so clearing the log here lets each test count only its
        // own calls.
        Fake->Calls.clear();
        Fake->SetRegister(4, 10, 0x1234);
        Fake->SetRegister(4, 11, 0xFF01);
    }
};

TEST_F(RegisterLinkTest, ReadBlockJudgesTheAnswerByItsUpperBound)
{
    struct Case {
        int slave;
        int shapedBound;   // -1: as the server gives it
        // The bound the answer reports. An unshaped two-register answer from slave 4 gives 6, and
        // any smaller bound counts as incomplete with no words.
        int highBound;
        bool complete;
        std::vector<uint16_t> words;
    } cases[] = {
        {4, -1, 6, true, {0x1234, 0xFF01}},
        {4, 5, 5, false, {}},
        {4, 0, 0, false, {}},
        {9, -1, 0, false, {}},   // no controller at 9
    };
    for (const Case& c : cases) {
        Fake->Calls.clear();
        // The lambda captures c by reference, so the fake reports the current case's bound. A
        // negative shapedBound passes the server's own complete bound through.
        Fake->ShapeRead = [&](const FakeCommServer::Call&, int complete) {
            return c.shapedBound < 0 ? complete : c.shapedBound;
        };
        // Any byte that ReadBlock wrote into ResponseBuffer would overwrite this 0xAA marker.
        ResponseBuffer.fill(0xAA);
        const BlockAnswer a = ReadBlock(c.slave, 10, 2);
        EXPECT_EQ(a.HighBound, c.highBound) << c.slave << "/" << c.shapedBound;
        EXPECT_EQ(a.Complete, c.complete);
        EXPECT_EQ(a.Words, c.words);
        EXPECT_EQ(ResponseBuffer[0], 0xAA) << "a read alone leaves ResponseBuffer as it was";
        ASSERT_EQ(Fake->Calls.size(), 1u);
        EXPECT_EQ(Fake->Calls[0].Slave, c.slave);
        EXPECT_EQ(Fake->Calls[0].Start, 10);
        EXPECT_EQ(Fake->Calls[0].Count, 2);
        // Ordinary reads go out with LinkTries attempts, unlike the probe's ProbeTries.
        EXPECT_EQ(Fake->Calls[0].Attempts, LinkTries);
    }
}

TEST_F(RegisterLinkTest, CopyResponseBytesTakesTheRegisterBytesOfAnyAnswer)
{
    ResponseBuffer.fill(0xAA);
    CopyResponseBytes(ReadBlock(4, 10, 2));
    EXPECT_EQ((std::vector<int>{ResponseBuffer[0], ResponseBuffer[1], ResponseBuffer[2], ResponseBuffer[3],
                                ResponseBuffer[4]}),
              (std::vector<int>{0x12, 0x34, 0xFF, 0x01, 0xAA}));
    // A short answer copies what it holds (bytes 0 to bound - 3); a silent one copies nothing.
    Fake->ShapeRead = [](const FakeCommServer::Call&, int) { return 4; };
    ResponseBuffer.fill(0xAA);
    // Bound 4 against the full 6 leaves only bytes 0 and 1, the first word 0x12 0x34, with the
    // marker after them.
    CopyResponseBytes(ReadBlock(4, 10, 2));
    EXPECT_EQ((std::vector<int>{ResponseBuffer[0], ResponseBuffer[1], ResponseBuffer[2]}),
              (std::vector<int>{0x12, 0x34, 0xAA}));
    // This goes back to the fake's own bound, and slave 9 then gives no answer at all.
    Fake->ShapeRead = nullptr;
    ResponseBuffer.fill(0xAA);
    CopyResponseBytes(ReadBlock(9, 10, 2));
    EXPECT_EQ(ResponseBuffer[0], 0xAA);
}

TEST_F(RegisterLinkTest, WriteWordsSendsHighBytesFirstAndGivesTheStatus)
{
    // A status of 1 means the controller confirmed the write.
    EXPECT_EQ(WriteWords(4, 20, {0x0102, 0xA0B0}), 1);
    ASSERT_EQ(Fake->Calls.size(), 1u);
    const FakeCommServer::Call& call = Fake->Calls[0];
    EXPECT_EQ(call.Op, "Write");
    EXPECT_EQ(call.Start, 20);
    EXPECT_EQ(call.Count, 2);
    EXPECT_EQ(call.Attempts, LinkTries);
    // Each word goes high byte first, so 0x0102 becomes 01 02 and 0xA0B0 becomes A0 B0.
    EXPECT_EQ(call.Bytes, (std::vector<uint8_t>{0x01, 0x02, 0xA0, 0xB0, 0x00}));
    // The second word lands at start + 1.
    EXPECT_EQ(Fake->Registers[4][21], 0xA0B0);
    EXPECT_NE(WriteWords(9, 20, {1}), 1) << "no controller at 9 confirms nothing";
}

TEST_F(RegisterLinkTest, ProbeAsksRegisterZeroOnceAndAnswersWithOneRegister)
{
    Fake->SetRegister(5, 0, 7);
    EXPECT_TRUE(ProbeAddress(5).Answered());
    EXPECT_FALSE(ProbeAddress(6).Answered());
    ASSERT_EQ(Fake->Calls.size(), 2u);
    for (const auto& call : Fake->Calls) {
        EXPECT_EQ(call.Start, 0);
        EXPECT_EQ(call.Count, 1);
        // The answered probe and the silent one both use ProbeTries attempts.
        EXPECT_EQ(call.Attempts, ProbeTries);
    }
}

} // namespace
