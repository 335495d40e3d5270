// Runs the unframing fuzz target without libFuzzer: valid requests and answers of both framings,
// mutated at random (a fixed seed, so a failure repeats), for a bounded number of inputs.
//
//   ethlink-unframe-fuzz [inputs]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/ethlink/ModbusRequests.h"

// This is libFuzzer's entry point, taken from the fuzz target linked in with this driver.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using ethlink_test::Bytes;

// The layout is a mode byte, the request's length in one byte, then the request and the answer
// back to back.
Bytes Input(uint8_t mode, const Bytes& request, const Bytes& response)
{
    Bytes in{mode, static_cast<uint8_t>(request.size())};
    in.insert(in.end(), request.begin(), request.end());
    in.insert(in.end(), response.begin(), response.end());
    return in;
}

std::vector<Bytes> Seeds()
{
    using namespace ethlink_test;
    std::vector<Bytes> seeds;
    const Bytes tcpRead = Mbap(1, ReadPdu(0, 4));
    Bytes tcpAnswer = Mbap(1, {0x03, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    const Bytes rtuRead = Rtu(1, ReadPdu(0, 2));
    const Bytes rtuAnswer = WithCrc({1, 0x03, 4, 9, 8, 7, 6});
    const Bytes tcpWrite = Mbap(1, WritePdu(3, {1, 2}));
    const Bytes tcpWriteAnswer = Mbap(1, {0x10, 0, 3, 0, 2});
    // Each of the 16 modes is paired with five request and answer pairs, giving 80 seeds.
    for (uint8_t mode = 0; mode < 16; ++mode) {
        seeds.push_back(Input(mode, tcpRead, tcpAnswer));
        seeds.push_back(Input(mode, rtuRead, rtuAnswer));
        seeds.push_back(Input(mode, tcpWrite, tcpWriteAnswer));
        // Both the request and the answer carry transaction id 7 here.
        seeds.push_back(Input(mode, Mbap(1, ReadPdu(0, 2), 7), Mbap(1, {0x03, 4, 0, 1, 0, 2}, 7)));
        seeds.push_back(Input(mode, rtuRead, WithCrc({1, 0x83, 2})));
    }
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    // The count includes the seeds, which always all run, so an argument below 80, or one that
    // atol reads as 0, runs only the seeds.
    const long inputs = argc > 1 ? std::atol(argv[1]) : 200000;
    const std::vector<Bytes> seeds = Seeds();
    // A fixed seed makes every run mutate the same inputs in the same order.
    std::mt19937 rng(20261214);
    long run = 0;
    for (const Bytes& s : seeds) {
        LLVMFuzzerTestOneInput(s.data(), s.size());
        ++run;
    }
    for (; run < inputs; ++run) {
        // Each input copies a random seed and applies 1 to 4 edits to it.
        Bytes in = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The edit kinds are: 0 overwrites a byte, 1 flips one bit, 2 inserts up to 299 copies
            // of one random byte, and 3 cuts the input to between 2 and its current size. Every
            // other case, including kind 3 on inputs of 2 bytes or fewer, adds one to a byte. An
            // empty input only ever grows through kind 2.
            const unsigned kind = rng() % 5;
            const size_t at = in.empty() ? 0 : rng() % in.size();
            if (kind == 0 && !in.empty())
                in[at] = static_cast<uint8_t>(rng());
            else if (kind == 1 && !in.empty())
                in[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            else if (kind == 2)
                in.insert(in.begin() + static_cast<long>(at), static_cast<size_t>(rng() % 300), static_cast<uint8_t>(rng()));
            else if (kind == 3 && in.size() > 2)
                in.resize(2 + rng() % (in.size() - 1));
            else if (!in.empty())
                in[at] = static_cast<uint8_t>(in[at] + 1);
        }
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    // This is reached only once every input has returned from the target.
    std::printf("%ld inputs, no fault\n", run);
    return 0;
}
