/*
 * Spawns a program with its standard input and output on two pipes and talks to it in lines. The
 * constructor leaves pid_ at -1 when it fails, readLine gathers bytes in buffer_ until a line is
 * whole, and wait or the destructor reaps the child. runPeer reads to the end of the output before
 * it waits, since a peer blocked on a full pipe would not exit.
 */
#include "pelx/testing/peerprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace pelx::testing {

std::filesystem::path testBinaryDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& args) {
    std::string path =
        program.find('/') == std::string::npos ? (testBinaryDir() / program).string() : program;
    int toPeer[2], fromPeer[2];
    // Close-on-exec keeps the pipe ends out of the peer, while the copies made by dup2 on 0 and 1
    // stay open. If the peer inherited the write end of its own input, it would never see end of
    // file there.
    if (::pipe2(toPeer, O_CLOEXEC) != 0)
        return;
    if (::pipe2(fromPeer, O_CLOEXEC) != 0) {
        ::close(toPeer[0]);
        ::close(toPeer[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    // The peer's ends are closed here too: with a write end of the output still open in this
    // process, readLine would never get end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toPeer[0]);
    ::close(fromPeer[1]);
    in_ = toPeer[1];
    out_ = fromPeer[0];
}

PeerProcess::~PeerProcess() {
    // End of input asks the peer to leave cleanly (releasing what it holds);
    // one that does not is killed after a while.
    if (in_ >= 0)
        ::close(in_);
    // Polls 500 times 10 ms, about 5 seconds. Once the peer is reaped waitpid gives -1, not 0, so
    // only a peer still running is killed.
    if (pid_ > 0) {
        for (int i = 0; i < 500 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            ::usleep(10000);
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (out_ >= 0)
        ::close(out_);
}

std::string PeerProcess::readLine() {
    for (;;) {
        // One read may bring several lines: of "a\nb\n" this call returns a, and the next returns
        // b without reading.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        pollfd pfd{out_, POLLIN, 0};
        int rc = ::poll(&pfd, 1, 60000);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return "<timeout>";
        char buf[512];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A last line without a line end is still handed out; the call after it gives "<eof>".
            if (!buffer_.empty()) {
                std::string rest = std::move(buffer_);
                buffer_.clear();
                return rest;
            }
            return "<eof>";
        }
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

void PeerProcess::writeLine(const std::string& line) {
    std::string data = line + "\n";
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // A pipe may take only part of the data, so the rest is written in the next round.
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void PeerProcess::kill(int signal) {
    if (pid_ > 0)
        ::kill(pid_, signal);
}

int PeerProcess::wait() {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgotten once reaped, as the system may give the number to another process that kill or the
    // destructor would then hit.
    pid_ = -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A peer ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

std::string runPeer(const std::string& program, const std::vector<std::string>& args,
                    int* exitCode) {
    PeerProcess peer(program, args);
    std::string all;
    for (;;) {
        std::string line = peer.readLine();
        if (line == "<eof>" || line == "<timeout>")
            break;
        if (!all.empty())
            all += '\n';
        all += line;
    }
    int code = peer.wait();
    if (exitCode)
        *exitCode = code;
    return all;
}

}  // namespace pelx::testing
