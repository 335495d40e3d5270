#pragma once
// calivo-sim running as its own process on one end of a link, for as long as the object lives.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class SimProcess {
public:
    // Starts bin/calivo-sim with --device device --log <own log> and the given options
    // (for example {"--slave", "5=3705", "--silent", "9"}), and waits (bounded) until it says
    // it is ready. Throws std::runtime_error, with the simulator's error text, when it does not.
    SimProcess(const std::string& device, const std::vector<std::string>& options);
    // The same on Modbus TCP at 127.0.0.1:port instead of a serial line.
    struct TcpPort {
        int port;
    };
    SimProcess(TcpPort tcp, const std::vector<std::string>& options);
    // The same, started through a launcher that execs the rest of its command line in its own
    // process (for example {"prlimit", "--nofile=20"}), so Pid() is still the simulator's.
    SimProcess(TcpPort tcp, const std::vector<std::string>& options, const std::vector<std::string>& launcher);
    // A TCP port that was free a moment ago, for TcpPort.
    static int FreeTcpPort();
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The simulator's request log: one line per request it received.
    const std::string& LogPath() const { return logPath_; }
    std::vector<std::string> LogLines() const;
    // The simulator's write log: one line per write it received, in order (sim/WriteChecks.h),
    // e.g. "slave=5 start=3 words=0002 result=applied".
    std::vector<std::string> WriteLogLines() const;
    // What the simulator has said on its standard error so far.
    std::string ErrorText() const;
    pid_t Pid() const { return pid_; }
    // Asks the simulator to end (SIGTERM) and returns its exit code; -1 when it had to be killed
    // because it had not ended within `grace`.
    int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

    static std::string Executable();

private:
    void Start(const std::vector<std::string>& link, const std::vector<std::string>& options,
               const std::vector<std::string>& launcher = {});
    static std::vector<std::string> Lines(const std::string& path);
    std::string folder_;
    std::string logPath_;
    std::string writeLogPath_;
    std::string errPath_;
    pid_t pid_ = -1;
};
