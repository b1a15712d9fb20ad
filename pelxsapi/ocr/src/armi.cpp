// The Korean path: the recognition program started with the page images and
// the output file, watched through global atoms.

#include <csignal>

#include "internal.h"
#include "ocrlog.h"
#include "pelx/atoms.h"
#include "pelx/fileservices.h"
#include "pelx/process.h"
#include "pelx/profile.h"
#include "pelx/win/pump.h"

namespace pelx::ocr::detail {
namespace {

using namespace std::chrono_literals;

// Returns the ".exe" name only if that file exists. Otherwise it returns the bare stem, so
// "img2txt.exe" becomes "img2txt". The second name is not checked here; if it is missing too, the
// start in runArmi fails and is logged.
std::filesystem::path armiProgram(const std::string& dir) {
    const std::filesystem::path named = joinPath(dir, kArmiProgram);
    if (fileExists(named))
        return named;
    return std::filesystem::path(dir) / named.stem();  // built without the ".exe"
}

}  // namespace

// Everything that can be refused is checked before the program starts, so those returns leave the
// page files alone. Once it has started, every way out passes the atom and page clean-up below.
SHORT runArmi(const ScanClientView& client, const OcrOptions& options, std::string* outputPath) {
    const std::string armiDir =
        profile::readString(profile::userProfilePath().string(), kArmiSection, kArmiDirKey);
    const auto pages = scanPages(client.pageFiles, client.imageFilePath);
    const auto imageDir = shortPath(client.imageDirectory);
    if (armiDir.empty() || pages.empty() || !imageDir)
        return kComponentFailed;
    std::vector<std::string> argv{armiProgram(armiDir).string()};
    for (const auto& page : pages) {
        const auto shortForm = shortPath(page);
        if (!shortForm)
            return kComponentFailed;
        argv.push_back(shortForm->string());
    }
    const auto output = makeOutputName(*imageDir, outputExtension(Engine::Armi, client.textFormat));
    if (!output)
        return kComponentFailed;
    argv.push_back(output->string());

    globalDeleteAtomAll(kArmiAtomOn);
    SpawnOptions spawn;
    spawn.searchPath = false;
    const SpawnResult started = spawnProcess(argv, spawn);
    // The WinExec convention: a result of 32 or less is an error, so the process id is used only
    // above that.
    if (started.toWinExecResult() <= 32) {
        qCWarning(lcOcr) << "cannot start" << argv[0].c_str() << started.message.c_str();
        return kComponentFailed;
    }
    // Until the program says how it went, ends without saying, or the bound passes.
    bool exited = false;
    const auto said = [] {
        return globalFindAtom(kArmiAtomSuccess) || globalFindAtom(kArmiAtomFail);
    };
    win::pumpUntil(
        [&] {
            if (said())
                return true;
            // A zero timeout makes this a poll. The end is remembered in exited, so the process is
            // neither signalled nor waited for again below.
            exited = waitForProcess(started.pid, 0ms).status != ProcessExit::Status::TimedOut;
            return exited;
        },
        options.engineTimeout, 50ms);
    // Read afresh after the wait: a program that adds its atom and ends between the two checks of
    // one poll still counts. If both atoms are present, failure wins.
    const bool success =
        globalFindAtom(kArmiAtomSuccess) != 0 && globalFindAtom(kArmiAtomFail) == 0;
    // A program that has given its answer gets up to 10 seconds to end by itself; one that stayed
    // silent past the bound is told to stop first.
    if (!exited) {
        if (!said()) {
            qCWarning(lcOcr) << "the Korean recognition program did not finish in time";
            ::kill(started.pid, SIGTERM);
        }
        waitForProcess(started.pid, 10s);
    }
    // Global atoms do not go away with this call; an answer left behind would be taken for that of
    // the next run.
    globalDeleteAtomAll(kArmiAtomSuccess);
    globalDeleteAtomAll(kArmiAtomFail);
    globalDeleteAtomAll(kArmiAtomOn);
    // The pages go after success and failure alike. The error_code form keeps a file that cannot
    // be removed from throwing.
    for (const auto& page : pages) {
        std::error_code ec;
        std::filesystem::remove(page, ec);
    }
    // The success atom alone is not enough; the document must also be on disk.
    if (!success || !fileExists(*output)) {
        // What a failed recognition wrote of the document goes.
        std::error_code ec;
        std::filesystem::remove(*output, ec);
        return kComponentFailed;
    }
    if (outputPath)
        *outputPath = output->string();
    if (options.openResult)
        openDocument(*output);
    return kOk;
}

}  // namespace pelx::ocr::detail
