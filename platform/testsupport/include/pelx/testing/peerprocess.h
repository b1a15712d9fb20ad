#pragma once
// A helper program run beside a test, spoken to line by line over its
// standard input and output, so that a test can watch what another process
// sees.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelx::testing {

class PeerProcess {
public:
    // Starts `program` (a bare name is looked for beside the test executable)
    // with `args`; the environment is the test's own at this moment.
    PeerProcess(const std::string& program, const std::vector<std::string>& args);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // One line of the peer's output without its line end; "<eof>" when the
    // peer closed its output, "<timeout>" when nothing came for a long while
    // (a safety net so that a broken peer never hangs the test run).
    std::string readLine();
    void writeLine(const std::string& line);

    void kill(int signal);
    // Waits for the peer to end; its exit code, or 128 + signal.
    int wait();

private:
    pid_t pid_ = -1;
    int in_ = -1;   // the peer's standard input
    int out_ = -1;  // the peer's standard output
    std::string buffer_;
};

// Directory of the running test executable.
std::filesystem::path testBinaryDir();

// Runs a peer to its end and gives its whole output (lines joined with '\n').
std::string runPeer(const std::string& program, const std::vector<std::string>& args,
                    int* exitCode = nullptr);

}  // namespace pelx::testing
