// calivo-sim on Modbus TCP, as its own process, with clients that misbehave: each connection is
// served on its own, so a client that leaves, stops reading or finds no descriptor free costs
// only its own connection, never the others, the process or a core. Also answers that dribble
// out byte by byte, and a stop that cuts one short, on a serial line as over TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "harness/ChildProcess.h"
#include "harness/PtyLink.h"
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

// The next byte from the descriptor, or -1 when none came within `limit` or its stream ended.
int ReceiveByte(int fd, milliseconds limit)
{
    pollfd p{fd, POLLIN, 0};
    uint8_t byte = 0;
    if (fd == -1 || ::poll(&p, 1, static_cast<int>(limit.count())) != 1 || ::read(fd, &byte, 1) != 1)
        return -1;
    return byte;
}

// A descriptor closed with the object.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd != -1)
            ::close(fd);
    }
};

// A connection to the simulator on 127.0.0.1, not blocking, closed with the object.
class Client {
public:
    // Waits (bounded) for the connection to be made, unless `wait` is false. A `receiveBuffer`
    // above 0 is the socket's receive buffer (SO_RCVBUF), set before it connects.
    explicit Client(int port, bool wait = true, int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ != -1 && receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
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
    int ReceiveByte(milliseconds limit) { return ::ReceiveByte(fd_, limit); }
    // Reads two registers of the unit and says whether the answer came, within the time-out.
    bool ReadsRegisters(uint16_t transaction, uint8_t unit = 1)
    {
        if (!Send(TcpFrame(transaction, {unit, 3, 0, 0, 0, 2})))
            return false;
        const std::vector<uint8_t> answer = Receive();
        return answer.size() == 13 && sim::Word(&answer[0]) == transaction && sim::Word(&answer[4]) == 7 &&
               answer[6] == unit && answer[7] == 3 && answer[8] == 4;
    }
    // Every byte until the simulator ends the connection or `limit` has passed; `end` is 0 for
    // an orderly end, the error for a reset, -1 when it did not end.
    std::vector<uint8_t> ReadToEnd(milliseconds limit, int* end)
    {
        std::vector<uint8_t> got;
        const auto deadline = steady_clock::now() + limit;
        *end = -1;
        while (fd_ != -1 && *end == -1) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, MillisecondsLeft(deadline)) != 1)
                break;
            uint8_t chunk[65536];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0)
                got.insert(got.end(), chunk, chunk + n);
            else if (n == 0)
                *end = 0;
            else if (errno != EAGAIN && errno != EINTR)
                *end = errno;
        }
        return got;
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
// of request), poured into a connection that reads none of the answers, on a thread of its own,
// until the connection fails: the simulator gives up on a client by what it leaves unread, not
// by time, and a loaded machine only makes it take longer to get there. How much goes first is
// up to the system's buffers, which grow as the simulator reads. The time limit is only there
// for a simulator that never gives up.
class Pour {
public:
    explicit Pour(int fd) { thread_ = std::thread([this, fd] { Run(fd); }); }
    ~Pour()
    {
        stop_ = true;
        Wait();
    }
    void Wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool Done() const { return done_; }
    size_t Sent() const { return sent_; }
    // The error that ended it, 0 when the time limit did.
    int Error() const { return error_; }

private:
    // 64 KiB of whole requests, sent over and over.
    static const std::vector<uint8_t>& Requests()
    {
        static const std::vector<uint8_t> bytes = [] {
            const std::vector<uint8_t> request = TcpFrame(0xFFFE, {1, 3, 0, 0, 0, 125});
            std::vector<uint8_t> all(65536 / request.size() * request.size());
            for (size_t at = 0; at < all.size(); at += request.size())
                std::copy(request.begin(), request.end(), all.begin() + static_cast<long>(at));
            return all;
        }();
        return bytes;
    }

    void Run(int fd)
    {
        const std::vector<uint8_t>& bytes = Requests();
        const auto deadline = steady_clock::now() + std::chrono::seconds(120);
        size_t at = 0;
        while (!stop_ && steady_clock::now() < deadline) {
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                sent_ += static_cast<size_t>(n);
                at = (at + static_cast<size_t>(n)) % bytes.size();
                continue;
            }
            if (n == -1 && errno != EAGAIN && errno != EINTR) {
                error_ = errno;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, std::min(100, MillisecondsLeft(deadline)));
        }
        done_ = true;
    }

    std::atomic<size_t> sent_{0};
    std::atomic<int> error_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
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
    // It asked for far more than it read, and the simulator gave up on it.
    EXPECT_TRUE(pour.Error() == ECONNRESET || pour.Error() == EPIPE)
        << (pour.Error() ? std::strerror(pour.Error()) : "not ended within 120 s") << ", " << pour.Sent()
        << " bytes of requests sent";
    ASSERT_TRUE(LogSettles(sim));
    EXPECT_TRUE(silent.EndedByPeer());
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

// CPU time of the children this process has waited for.
milliseconds ReapedChildrenCpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return milliseconds(ms(usage.ru_utime) + ms(usage.ru_stime));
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

// What the system holds on loopback for the connection between the simulator and a client, from
// /proc/net/tcp: of each end, what its socket has not had taken by the other end (tx_queue) and
// what it holds unread (rx_queue). None when an end is not listed, which happens while other
// connections come and go as the table is read.
struct LoopbackQueues {
    long long simUnsent = -1, simUnread = -1, clientUnsent = -1, clientUnread = -1;
    // Answers on their way: sent by the simulator, not yet read by the client.
    long long InTransit() const { return simUnsent + clientUnread; }
};

std::optional<LoopbackQueues> Queues(int simPort, int clientFd)
{
    sockaddr_in own{};
    socklen_t size = sizeof own;
    if (::getsockname(clientFd, reinterpret_cast<sockaddr*>(&own), &size) != 0)
        return std::nullopt;
    const unsigned long clientPort = ntohs(own.sin_port), serverPort = static_cast<unsigned long>(simPort);
    auto port = [](const std::string& address) { return std::stoul(address.substr(address.find(':') + 1), nullptr, 16); };
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);   // the heading
    LoopbackQueues q;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        if (!(fields >> slot >> local >> remote >> state >> queues))
            continue;
        const unsigned long from = port(local), to = port(remote);
        const auto colon = queues.find(':');
        const long long unsent = std::stoll(queues.substr(0, colon), nullptr, 16);
        const long long unread = std::stoll(queues.substr(colon + 1), nullptr, 16);
        if (from == serverPort && to == clientPort) {
            q.simUnsent = unsent;
            q.simUnread = unread;
        } else if (from == clientPort && to == serverPort) {
            q.clientUnsent = unsent;
            q.clientUnread = unread;
        }
    }
    if (q.simUnsent < 0 || q.clientUnsent < 0)
        return std::nullopt;
    return q;
}

// A header whose length frames nothing ends the connection, but only after every answer owed to
// the requests before it, however many the client has yet to take: here a client with a small
// receive buffer that reads nothing until the header has gone, by which time the simulator holds
// answers in its own queue beyond what the system's buffers took. A request sent after the header
// while those answers wait must neither be answered nor reset the connection, and once the
// client has taken everything the simulator lets the connection go.
TEST(SimulatorTcp, AHeaderThatFramesNothingEndsTheConnectionAfterEveryAnswerOwed)
{
    constexpr size_t kAnswer = 259;   // MBAP header, function, byte count, 125 registers
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "1=1150"});
    Client client(port, true, 4096);
    size_t reads = 0;
    auto send = [&](size_t n) {
        std::vector<uint8_t> bytes;
        for (size_t end = reads + n; reads < end; ++reads) {
            const std::vector<uint8_t> read = TcpFrame(static_cast<uint16_t>(reads), {1, 3, 0, 0, 0, 125});
            bytes.insert(bytes.end(), read.begin(), read.end());
        }
        return client.Send(bytes);
    };
    // System buffers differ from one machine to the next: reads go in batches until the
    // simulator holds some of the answers itself, and each batch stays well within its bound on
    // unread answers (1 MiB), so that the connection is not closed for that.
    long long held = 0;
    for (int batch = 0; held < 64 * 1024; ++batch) {
        ASSERT_LT(batch, 40) << "the system's buffers took every answer";
        ASSERT_TRUE(send(batch == 0 ? 3800 : 2000));
        ASSERT_TRUE(LogSettles(sim));
        ASSERT_TRUE(harness::WaitUntil([&] { return sim.LogLines().size() == reads; }, milliseconds(15000)));
        std::optional<LoopbackQueues> queues;
        ASSERT_TRUE(harness::WaitUntil([&] { return (queues = Queues(port, client.Fd())).has_value(); },
                                       milliseconds(5000)));
        held = static_cast<long long>(reads * kAnswer) - queues->InTransit();
    }

    // The header of length 1 on its own, and nothing more until the simulator has read it: the
    // client's end has had it acknowledged and the simulator's holds nothing unread. Twice, as
    // the table is read row by row: one reading may show the client's end after the
    // acknowledgement and the simulator's before the header reached it.
    ASSERT_TRUE(client.Send({0xAB, 0xCD, 0, 0, 0, 1, 1}));
    auto headerRead = [&] {
        const std::optional<LoopbackQueues> q = Queues(port, client.Fd());
        return q && q->clientUnsent == 0 && q->simUnread == 0;
    };
    ASSERT_TRUE(harness::WaitUntil([&] { return headerRead() && headerRead(); }, milliseconds(5000)));
    // A read after it, while the answers owed still wait on the client: left unread at the
    // close it would turn the close into a reset.
    ASSERT_TRUE(client.Send(TcpFrame(0xABCD, {1, 3, 0, 9, 0, 1})));

    int ended = -1;
    const std::vector<uint8_t> got = client.ReadToEnd(milliseconds(30000), &ended);
    EXPECT_EQ(got.size(), reads * kAnswer) << got.size() / kAnswer << " answers of " << reads << ", "
                                           << held << " bytes of them held by the simulator";
    for (size_t i = 0; i < got.size() / kAnswer; ++i) {
        const uint8_t* answer = &got[i * kAnswer];
        if (sim::Word(answer) != static_cast<uint16_t>(i) || answer[7] != 3 || answer[8] != 250) {
            ADD_FAILURE() << "answer " << i << " is not the answer to read " << i;
            break;
        }
    }
    EXPECT_EQ(ended, 0) << "the connection did not end in order: " << (ended > 0 ? std::strerror(ended) : "still open");
    for (const std::string& line : sim.LogLines())
        EXPECT_EQ(line.find("start=9"), std::string::npos) << "answered after the header: " << line;

    // The end of the stream alone does not show the connection closed: the simulator must also
    // let it go, after which what the client sends is refused rather than taken and thrown away.
    int refused = 0;
    for (const auto deadline = steady_clock::now() + std::chrono::seconds(5);
         refused == 0 && steady_clock::now() < deadline; std::this_thread::sleep_for(milliseconds(20))) {
        if (::send(client.Fd(), "?", 1, MSG_NOSIGNAL) == -1 && errno != EAGAIN && errno != EINTR)
            refused = errno;
    }
    EXPECT_TRUE(refused == EPIPE || refused == ECONNRESET)
        << "the simulator still holds the connection: " << (refused ? std::strerror(refused) : "sends taken");
    EXPECT_EQ(sim.Stop(), 0);
}

// Over TCP an answer that dribbles (--dribble, or a slow fault) goes out byte by byte on its own
// connection: no byte before its time, and that connection's next request waits for the last
// one, as on the serial line, while the other connections are served meanwhile. The log says
// what went.
TEST(SimulatorTcp, AnAnswerThatDribblesHoldsUpOnlyItsOwnConnection)
{
    constexpr int kGapMs = 80;
    const std::string gap = std::to_string(kGapMs);
    const struct {
        std::vector<std::string> options;
        std::string line;
    } cases[] = {
        {{"--fault", "1:24:3=slow/" + gap}, "read slave=1 fc=3 start=24 count=1 reply=slow"},
        {{"--dribble", "1:" + gap}, "read slave=1 fc=3 start=24 count=1 reply=sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const int port = SimProcess::FreeTcpPort();
        std::vector<std::string> options = {"--slave", "1=1150", "--slave", "2=1150"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        SimProcess sim(SimProcess::TcpPort{port}, options);
        Client slow(port), other(port);

        // The slow read, then a read of the other controller behind it on the same connection.
        std::vector<uint8_t> requests = TcpFrame(1, {1, 3, 0, 24, 0, 1});
        const std::vector<uint8_t> behind = TcpFrame(2, {2, 3, 0, 7, 0, 1});
        requests.insert(requests.end(), behind.begin(), behind.end());
        const auto sentAt = steady_clock::now();
        ASSERT_TRUE(slow.Send(requests));

        std::vector<uint8_t> answer;
        std::vector<milliseconds> arrivals;
        bool otherServed = false, behindWaited = false;
        auto otherServedAt = milliseconds::max();
        while (answer.size() < 11) {
            const int byte = slow.ReceiveByte(milliseconds(5000));
            if (byte < 0)
                break;
            answer.push_back(static_cast<uint8_t>(byte));
            arrivals.push_back(std::chrono::duration_cast<milliseconds>(steady_clock::now() - sentAt));
            if (answer.size() == 1) {
                otherServed = other.ReadsRegisters(1, 2);
                otherServedAt = std::chrono::duration_cast<milliseconds>(steady_clock::now() - sentAt);
            }
            if (answer.size() == 10) {   // the last byte is still to come
                behindWaited = true;
                for (const std::string& line : sim.LogLines())
                    behindWaited = behindWaited && line.find("start=7") == std::string::npos;
            }
        }
        ASSERT_EQ(answer.size(), 11u);
        EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 9),
                  (std::vector<uint8_t>{0, 1, 0, 0, 0, 5, 1, 3, 2}));
        for (size_t k = 0; k < arrivals.size(); ++k)
            EXPECT_GE(arrivals[k].count(), static_cast<long long>(k + 1) * kGapMs) << "byte " << k << " came early";
        EXPECT_TRUE(otherServed);
        EXPECT_LT(otherServedAt, arrivals.back()) << "the other connection waited for the slow answer";
        EXPECT_TRUE(behindWaited) << "the request behind the slow answer was handled before its last byte";

        const std::vector<uint8_t> next = slow.Receive();
        ASSERT_EQ(next.size(), 11u);
        EXPECT_EQ(sim::Word(&next[0]), 2);
        EXPECT_EQ(next[6], 2);
        const std::vector<std::string> log = sim.LogLines();
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end());
        EXPECT_EQ(sim.Stop(), 0);
    }
}

// A stop ends the simulator at once while an answer dribbles out, on a serial line as over TCP,
// and the log says how much of the answer went: exactly what the client got.
TEST(Simulator, AStopCutsADribblingAnswerAndTheLogSaysWhereItWasCut)
{
    const std::vector<std::string> options = {"--slave", "1=1150", "--dribble", "1:300"};
    const struct {
        bool tcp;
        size_t answer;   // 125 registers with their CRC, or behind their MBAP header: over a minute
    } cases[] = {{false, 255}, {true, 259}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tcp ? "--tcp" : "--device");
        std::unique_ptr<PtyLink> link;
        std::unique_ptr<SimProcess> sim;
        std::unique_ptr<Client> client;
        Descriptor line;
        int fd = -1;
        if (c.tcp) {
            const int port = SimProcess::FreeTcpPort();
            sim = std::make_unique<SimProcess>(SimProcess::TcpPort{port}, options);
            client = std::make_unique<Client>(port);
            ASSERT_TRUE(client->Send(TcpFrame(1, {1, 3, 0, 0, 0, 125})));
            fd = client->Fd();
        } else {
            link = std::make_unique<PtyLink>();
            sim = std::make_unique<SimProcess>(link->EndB(), options);
            fd = line.fd = ::open(link->EndA().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            const std::vector<uint8_t> request = Frame({1, 3, 0, 0, 0, 125});
            ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        }
        std::vector<uint8_t> got;
        while (got.size() < 2) {
            const int byte = ReceiveByte(fd, milliseconds(5000));
            ASSERT_GE(byte, 0);
            got.push_back(static_cast<uint8_t>(byte));
        }
        EXPECT_EQ(sim->Stop(milliseconds(2000)), 0);
        // The simulator has ended: what it wrote is on its way, and none comes after it.
        for (int byte; (byte = ReceiveByte(fd, milliseconds(500))) >= 0;)
            got.push_back(static_cast<uint8_t>(byte));
        EXPECT_LT(got.size(), c.answer);
        EXPECT_EQ(sim->LogLines(),
                  (std::vector<std::string>{"read slave=1 fc=3 start=0 count=125 reply=sent",
                                            "answer to slave=1 fc=3 cut after " + std::to_string(got.size()) + " of " +
                                                std::to_string(c.answer) + " byte(s)"}));
    }
}

// Clients that pour in requests and take every answer as it comes, on one thread: each turn of
// the simulator has work on every connection.
class Crowd {
public:
    Crowd(int port, int clients)
    {
        for (int i = 0; i < clients; ++i)
            clients_.push_back(std::make_unique<Client>(port, false));
        thread_ = std::thread([this] { Run(); });
    }
    ~Crowd()
    {
        stop_ = true;
        thread_.join();
    }
    // Connections that have had an answer.
    size_t Served() const { return served_; }

private:
    void Run()
    {
        std::vector<uint8_t> burst;
        for (int i = 0; i < 64; ++i) {
            const std::vector<uint8_t> read = TcpFrame(static_cast<uint16_t>(i), {1, 3, 0, 0, 0, 125});
            burst.insert(burst.end(), read.begin(), read.end());
        }
        std::vector<pollfd> fds;
        for (const auto& c : clients_)
            fds.push_back({c->Fd(), POLLIN | POLLOUT, 0});
        std::vector<bool> served(fds.size());
        std::vector<uint8_t> sink(65536);
        while (!stop_) {
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                pollfd& p = fds[i];
                if (p.revents & (POLLERR | POLLHUP)) {
                    p.fd = -1;   // a connection the simulator ended is left alone
                    continue;
                }
                if ((p.revents & POLLIN) && ::read(p.fd, sink.data(), sink.size()) > 0 && !served[i]) {
                    served[i] = true;
                    ++served_;
                }
                if (p.revents & POLLOUT)
                    ::send(p.fd, burst.data(), burst.size(), MSG_NOSIGNAL);
            }
        }
    }

    std::vector<std::unique_ptr<Client>> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> served_{0};
    std::thread thread_;
};

// A stop ends the simulator promptly while a crowd keeps every turn of it busy: it is looked at
// between connections and between requests, not only when the simulator waits, which here made
// it wait out a turn of seconds of CPU. The limit is generous: how fast is a figure to measure,
// not to test.
TEST(SimulatorTcp, AStopEndsTheSimulatorWhileClientsPourInRequests)
{
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "1=1150"});
    Crowd crowd(port, 1000);
    // Under way: hundreds of connections have had answers (the simulator takes in a few new
    // ones a turn), each with requests waiting in every turn. On a loaded machine the turns grow
    // long and the connection requests that overflow the listen queue are retried ever later:
    // getting there takes minutes rather than seconds.
    ASSERT_TRUE(harness::WaitUntil([&] { return crowd.Served() >= 300; }, milliseconds(200000)))
        << crowd.Served() << " connections served";
    // Counted in the simulator's own CPU time from the signal to its end, which other work on the
    // machine leaves alone; the wall-clock limit only catches a simulator that does not end.
    const milliseconds reapedBefore = ReapedChildrenCpuTime();
    const milliseconds usedBefore = CpuTime(sim.Pid());
    EXPECT_EQ(sim.Stop(milliseconds(30000)), 0) << "not ended within 30 s of SIGTERM";
    const milliseconds usedAfterStop = ReapedChildrenCpuTime() - reapedBefore - usedBefore;
    EXPECT_LT(usedAfterStop.count(), 2000) << usedAfterStop.count() << " ms of CPU from SIGTERM to its end";
}

} // namespace
