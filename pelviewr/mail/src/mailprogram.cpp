/*
 * Runs the hand-off program as a child process and turns the way it ends into a HandOffResult.
 * Each hand-off first collects children left by earlier ones, then starts its own and pumps
 * messages until it ends or the wait is over. A child still running then joins the list in
 * stillRunning, which has no lock, so calls belong on one thread.
 */
#include "pelx/viewer/mail/mailprogram.h"

#include <algorithm>

#include "pelx/process.h"
#include "pelx/utils/emailclient.h"
#include "pelx/win/pump.h"

namespace pelx::viewer::mail {
namespace {

// Mail programs that were still running when the hand-off stopped waiting:
// collected by a later hand-off so that none lingers as a zombie for long.
std::vector<pid_t>& stillRunning() {
    static std::vector<pid_t> pids;
    return pids;
}

void reapEnded() {
    auto& pids = stillRunning();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  // A zero wait only polls. Any status but TimedOut drops the pid,
                                  // so an ended child is not polled again.
                                  return waitForProcess(pid, std::chrono::milliseconds(0)).status !=
                                         ProcessExit::Status::TimedOut;
                              }),
               pids.end());
}

}  // namespace

std::vector<std::string> mailProgramArguments(const std::filesystem::path& file) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    // If the absolute path cannot be formed, the path is passed on as given.
    return {pelx::utils::kMailHandOffProgram, "--attach", (ec ? file : absolute).string()};
}

HandOffResult handToMailProgram(const std::filesystem::path& file, std::chrono::milliseconds wait) {
    reapEnded();
    const auto argv = mailProgramArguments(file);
    const SpawnResult started = spawnProcess(argv);
    if (!started.started())
        return HandOffResult::NoProgram;
    pelx::win::pumpUntil([&] { return !isProcessRunning(started.pid); }, wait);
    const ProcessExit exit = waitForProcess(started.pid, std::chrono::milliseconds(0));
    if (exit.status == ProcessExit::Status::TimedOut) {
        stillRunning().push_back(started.pid);
        return HandOffResult::HandedOver;
    }
    // A non-zero exit code and an end by a signal both count as Failed.
    return exit.status == ProcessExit::Status::Exited && exit.code == 0 ? HandOffResult::HandedOver
                                                                        : HandOffResult::Failed;
}

}  // namespace pelx::viewer::mail
