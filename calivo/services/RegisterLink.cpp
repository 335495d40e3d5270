#include "calivo/services/RegisterLink.h"

#include <algorithm>

#include "calivo/Unit1.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/LinkOutage.h"
#include "platform/win/WinApi.h"

std::int32_t CurrentSlaveAddress = 0;
std::array<unsigned char, 600> ResponseBuffer{};
std::uint64_t TotalDelayRequested = 0;

namespace {

// Every request passes here first. While the window closes the command stops before its next
// request (see CommandSequence), and a server already released is never called.
ICommServerR& Server()
{
    CommandSequence::StopIfClosing();
    if (!Form1 || !Form1->ServerInterface) Abort();
    return *Form1->ServerInterface.get();
}

// A request blocks the thread, so what the user did while it was out (a click, a key, the
// window's close) waits in the queue. It is handled as soon as the request returns, before the
// command goes on: the window repaints, the guard refuses other commands as during a Delay, and a
// close takes effect at once. Left queued, a close would reach the event loop of the next box
// only, which drops it for the window that box blocks; and a controller that does not answer
// would keep the window frozen for every request that follows.
void HandleWhatCameMeanwhile()
{
    // Outside a command nothing guards against what a click could start.
    if (!Application || !CommandSequence::AnyRunning()) return;
    Application->ProcessMessages();
    CommandSequence::StopIfClosing();
}

} // namespace

BlockAnswer ReadBlock(int slave, int start, int count, int tries)
{
    Variant raw;
    ICommServerR& server = Server();
    server.ReadRegisters("", slave, LinkKind, start, count, ReadFunctionCode, LinkTimeoutMs, tries, &raw, LinkFlag);
    HandleWhatCameMeanwhile();
    ReportLinkOutage(&server);
    BlockAnswer answer;
    answer.HighBound = AnswerHighBound(raw);
    answer.Complete = IsCompleteAnswer(answer.HighBound, count);
    if (VarIsArray(raw)) {
        answer.Bytes.resize(static_cast<size_t>(answer.HighBound) + 1);
        for (int i = 0; i <= answer.HighBound; ++i) answer.Bytes[static_cast<size_t>(i)] = raw.Get(i);
    }
    if (answer.Complete) {
        answer.Words.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < answer.Words.size(); ++i)
            answer.Words[i] = static_cast<std::uint16_t>(answer.Bytes[2 * i] << 8 | answer.Bytes[2 * i + 1]);
    }
    return answer;
}

int WriteWords(int slave, int start, const std::vector<std::uint16_t>& words, int tries)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(2 * words.size());
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<unsigned char>(w >> 8));
        bytes.push_back(static_cast<unsigned char>(w & 0xFF));
    }
    const int count = static_cast<int>(words.size());
    int status = 0;
    ICommServerR& server = Server();
    server.WriteRegisters("", slave, LinkKind, start, count, LinkTimeoutMs, MakeByteVariant(bytes.data(), 2 * count),
                          tries, &status, LinkFlag, WriteFunctionCode);
    HandleWhatCameMeanwhile();
    ReportLinkOutage(&server);
    return status;
}

BlockAnswer ProbeAddress(int slave) { return ReadBlock(slave, 0, 1, ProbeTries); }

int AnswerHighBound(const Variant& answer) { return VarIsArray(answer) ? VarArrayHighBound(answer) : 0; }

unsigned char* CopyResponseBytes(const Variant& answer)
{
    if (VarIsArray(answer)) {
        const int n = VarArrayHighBound(answer);
        const int last = std::min(n - 3, static_cast<int>(ResponseBuffer.size()) - 1);
        for (int i = 0; i <= last; ++i) ResponseBuffer[static_cast<size_t>(i)] = answer.Get(i);
    }
    return ResponseBuffer.data();
}

unsigned char* CopyResponseBytes(const BlockAnswer& answer)
{
    if (!answer.Bytes.empty()) {
        const int last = std::min(answer.HighBound - 3, static_cast<int>(ResponseBuffer.size()) - 1);
        for (int i = 0; i <= last; ++i) ResponseBuffer[static_cast<size_t>(i)] = answer.Bytes[static_cast<size_t>(i)];
    }
    return ResponseBuffer.data();
}

Variant MakeByteVariant(const unsigned char* bytes, int count)
{
    Variant v = VarArrayCreateBytes(0, count);
    for (int i = 0; i < count; ++i) v.Put(i, bytes[i]);
    return v;
}

void Delay(std::uint32_t ms)
{
    TotalDelayRequested += ms;
    if (ms == 0) return;   // no wait, so no window messages either
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;   // unsigned: the wrap is harmless
        if (elapsed >= ms) break;
        const DWORD remaining = ms - elapsed;
        if (TickClockIsReal()) {
            Application->WaitForEvents(static_cast<int>(std::min<DWORD>(remaining, 50)));
        } else {
            // A test clock moves only when slept on: handle what is pending, then let it move.
            Application->ProcessMessages();
            Sleep(std::min<DWORD>(remaining, 10));
        }
    }
    Application->ProcessMessages();
}
