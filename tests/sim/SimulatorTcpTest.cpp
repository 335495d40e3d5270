// calivo-sim on Modbus TCP, as its own process, with clients that misbehave: each connection is
// served on its own, so a client that leaves, stops reading or finds no descriptor free costs
// only its own connection, never the others, the process or a core.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "harness/ChildProcess.h"
#include "harness/SimProcess.h"
#include "sim/RtuFrame.h"
#include "tests/sim/RequestFrames.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

int MillisecondsLeft(steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A connection to the simulator on 127.0.0.1, not blocking, closed with the object.
class Client {
public:
    // Waits (bounded) for the connection to be made, unless `wait` is false.
    explicit Client(int port, bool wait = true)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ == -1 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno != EINPROGRESS ||
            !wait)
            return;
        pollfd p{fd_, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (::poll(&p, 1, 5000) != 1 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            Close();
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int Fd() const { return fd_; }
    void Close()
    {
        if (fd_ != -1)
            ::close(fd_);
        fd_ = -1;
    }
    bool Send(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        const auto deadline = steady_clock::now() + std::chrono::seconds(5);
        while (fd_ != -1 && done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            pollfd p{fd_, POLLOUT, 0};
            if ((n == -1 && errno != EAGAIN && errno != EINTR) || ::poll(&p, 1, MillisecondsLeft(deadline)) != 1)
                return false;
        }
        return fd_ != -1;
    }
    // One MBAP frame, or what arrived of it within `limit`.
    std::vector<uint8_t> Receive(milliseconds limit = milliseconds(5000))
    {
        return fd_ == -1 ? std::vector<uint8_t>{} : ReceiveTcpFrame(fd_, limit);
    }
    // Reads two registers and says whether the answer came, within the time-out.
    bool ReadsRegisters(uint16_t transaction)
    {
        if (!Send(TcpFrame(transaction, {1, 3, 0, 0, 0, 2})))
            return false;
        const std::vector<uint8_t> answer = Receive();
        return answer.size() == 13 && sim::Word(&answer[0]) == transaction && sim::Word(&answer[4]) == 7 &&
               answer[6] == 1 && answer[7] == 3 && answer[8] == 4;
    }
    // The simulator has ended this connection (end of stream or reset), whatever is still unread.
    bool EndedByPeer() const
    {
        pollfd p{fd_, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }

private:
    int fd_ = -1;
};

// Requests that each ask for the largest read (125 registers, 259 bytes of answer for 12 bytes
// of request), poured into a connection that reads none of the answers, on a thread of its own.
class Pour {
public:
    explicit Pour(int fd) : bytes_(Requests()) { thread_ = std::thread([this, fd] { Run(fd); }); }
    ~Pour() { Wait(); }
    void Wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool Done() const { return done_; }
    size_t Sent() const { return sent_; }
    size_t Total() const { return bytes_.size(); }
    int Error() const { return error_; }

private:
    // More than any socket buffers hold: 4.4 MB of requests, some 95 MB of answers.
    static const std::vector<uint8_t>& Requests()
    {
        static const std::vector<uint8_t> bytes = [] {
            const std::vector<uint8_t> request = TcpFrame(0xFFFE, {1, 3, 0, 0, 0, 125});
            std::vector<uint8_t> all(4'400'000 / request.size() * request.size());
            for (size_t at = 0; at < all.size(); at += request.size())
                std::copy(request.begin(), request.end(), all.begin() + static_cast<long>(at));
            return all;
        }();
        return bytes;
    }

    // Until all is sent, the connection fails, nothing is taken for 3 s or 10 s have passed.
    void Run(int fd)
    {
        const auto deadline = steady_clock::now() + std::chrono::seconds(10);
        while (sent_ < bytes_.size() && steady_clock::now() < deadline) {
            const ssize_t n = ::send(fd, bytes_.data() + sent_, std::min<size_t>(bytes_.size() - sent_, 65536),
                                     MSG_NOSIGNAL);
            if (n > 0) {
                sent_ += static_cast<size_t>(n);
                continue;
            }
            if (n == -1 && errno != EAGAIN && errno != EINTR) {
                error_ = errno;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, std::min(3000, MillisecondsLeft(deadline))) == 0)
                break;
        }
        done_ = true;
    }

    const std::vector<uint8_t>& bytes_;
    std::atomic<size_t> sent_{0};
    std::atomic<int> error_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The simulator has handled every request it has read: its request log has stopped growing.
bool LogSettles(const SimProcess& sim)
{
    std::uintmax_t size = static_cast<std::uintmax_t>(-1);
    auto quietSince = steady_clock::now();
    return harness::WaitUntil(
        [&] {
            std::error_code ec;
            const std::uintmax_t now = std::filesystem::file_size(sim.LogPath(), ec);
            if (now != size) {
                size = now;
                quietSince = steady_clock::now();
            }
            return steady_clock::now() - quietSince >= milliseconds(500);
        },
        milliseconds(15000));
}

// Two requests in one send, then gone without reading: the answers go to a closed connection,
// which must end that connection only (a write to it raises SIGPIPE unless told not to).
TEST(SimulatorTcp, ClientsThatLeaveWithAnswersPendingCostOnlyTheirConnections)
{
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "1=1150"});
    std::vector<uint8_t> twoReads = TcpFrame(0, {1, 3, 0, 0, 0, 2});
    const std::vector<uint8_t> second = TcpFrame(1, {1, 3, 0, 0, 0, 2});
    twoReads.insert(twoReads.end(), second.begin(), second.end());

    Client stays(port);
    ASSERT_TRUE(stays.ReadsRegisters(1));
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        Client leaves(port);
        ASSERT_TRUE(leaves.Send(twoReads));
    }
    // The requests of the last one to leave have been handled before the others are looked at.
    EXPECT_TRUE(LogSettles(sim));
    EXPECT_TRUE(stays.ReadsRegisters(2));
    Client later(port);
    EXPECT_TRUE(later.ReadsRegisters(3));
    EXPECT_EQ(sim.Stop(), 0);
}

// One client pours in reads and takes none of the answers; another keeps asking and gets its
// answers throughout, and the one that does not read is closed once its answers pile up.
TEST(SimulatorTcp, AClientThatReadsNoAnswersHoldsUpNoOtherAndIsClosed)
{
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "1=1150"});
    Client reader(port), silent(port);
    uint16_t transaction = 0;
    ASSERT_TRUE(reader.ReadsRegisters(++transaction));

    Pour pour(silent.Fd());
    int roundsDuring = 0;
    while (!pour.Done() && roundsDuring < 10000) {
        ASSERT_TRUE(reader.ReadsRegisters(++transaction)) << "while the other client piles up answers";
        ++roundsDuring;
    }
    pour.Wait();
    ASSERT_TRUE(LogSettles(sim));
    // It asked for far more than it read, and the simulator gave up on it before it had sent all.
    EXPECT_TRUE(silent.EndedByPeer()) << "sent " << pour.Sent() << " of " << pour.Total();
    EXPECT_LT(pour.Sent(), pour.Total());
    EXPECT_TRUE(pour.Error() == ECONNRESET || pour.Error() == EPIPE) << std::strerror(pour.Error());
    EXPECT_TRUE(reader.ReadsRegisters(++transaction)) << "after the other client's backlog";
    Client later(port);
    EXPECT_TRUE(later.ReadsRegisters(1));
    EXPECT_EQ(sim.Stop(), 0);
}

// A simulator with clients that leave answers unread: one within any bound and connected, and
// several with backlogs past it, so that a simulator that waits on a client's answers is still
// waiting on one when a stop comes.
struct CrowdedSimulator {
    CrowdedSimulator()
        : port(SimProcess::FreeTcpPort()), sim(SimProcess::TcpPort{port}, {"--slave", "1=1150"}), small(port)
    {
        std::vector<uint8_t> reads;
        for (int i = 0; i < 1000; ++i) {
            const std::vector<uint8_t> read = TcpFrame(static_cast<uint16_t>(i), {1, 3, 0, 0, 0, 125});
            reads.insert(reads.end(), read.begin(), read.end());
        }
        EXPECT_TRUE(small.Send(reads));
        for (int i = 0; i < 4; ++i) {
            large.push_back(std::make_unique<Client>(port));
            pours.push_back(std::make_unique<Pour>(large.back()->Fd()));
        }
    }
    int port;
    SimProcess sim;
    Client small;
    std::vector<std::unique_ptr<Client>> large;
    std::vector<std::unique_ptr<Pour>> pours;
};

// A stop ends the simulator at once, whatever its clients leave unread. Two simulators: one
// that waits on its clients may by chance be between two of its waits when the stop comes.
TEST(SimulatorTcp, AStopEndsTheSimulatorWhileClientsLeaveAnswersUnread)
{
    CrowdedSimulator crowded[2];
    for (CrowdedSimulator& c : crowded)
        for (auto& pour : c.pours)
            pour->Wait();
    for (CrowdedSimulator& c : crowded) {
        // Whatever could be handled has been: the simulator waits on its clients alone.
        ASSERT_TRUE(LogSettles(c.sim));
        EXPECT_EQ(c.sim.Stop(milliseconds(5000)), 0) << "not ended by itself within 5 s of SIGTERM";
    }
}

// CPU time the process has used, from /proc/PID/stat (utime and stime, in clock ticks).
milliseconds CpuTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)   // field 3 is the state
        if (i == 14 || i == 15)
            ticks += std::stoll(field);
    return milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

size_t OpenDescriptors(pid_t pid)
{
    std::error_code ec;
    const std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", ec);
    return ec ? 0 : static_cast<size_t>(std::distance(entries, std::filesystem::directory_iterator{}));
}

// More connections than descriptors: the listener stays readable while accept fails, which must
// not be polled in a loop. What is open is served, and new connections are taken once
// descriptors come free.
TEST(SimulatorTcp, NoDescriptorFreeCostsNoCoreAndConnectionsAreTakenOnceOneIs)
{
    constexpr int kDescriptors = 20;
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "1=1150"},
                   {"/bin/sh", "-c", "ulimit -n " + std::to_string(kDescriptors) + " && exec \"$0\" \"$@\""});
    Client first(port);
    ASSERT_TRUE(first.ReadsRegisters(1));

    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < kDescriptors + 4; ++i)
        crowd.push_back(std::make_unique<Client>(port, false));
    ASSERT_TRUE(harness::WaitUntil([&] { return OpenDescriptors(sim.Pid()) >= kDescriptors; }, milliseconds(5000)))
        << OpenDescriptors(sim.Pid()) << " descriptors open";

    const milliseconds cpuBefore = CpuTime(sim.Pid());
    const auto wallBefore = steady_clock::now();
    std::this_thread::sleep_for(milliseconds(2000));
    const milliseconds cpu = CpuTime(sim.Pid()) - cpuBefore;
    const auto wall = std::chrono::duration_cast<milliseconds>(steady_clock::now() - wallBefore);
    EXPECT_LT(cpu.count() * 4, wall.count()) << cpu.count() << " ms of CPU in " << wall.count() << " ms";

    EXPECT_TRUE(first.ReadsRegisters(2)) << "a connection already open";
    crowd.clear();
    Client later(port);
    EXPECT_TRUE(later.ReadsRegisters(3)) << "a connection after descriptors came free";
    EXPECT_EQ(sim.Stop(), 0);
}

} // namespace
