// The recognition server path: the page images go to service "IRIS", topic
// "IOCR", as a command script; the document is opened through the
// device-interface library's command request.

#include <signal.h>

#include <chrono>

#include "internal.h"
#include "ocrlog.h"
#include "pelmsg03.h"
#include "pelx/dde.h"
#include "pelx/fileservices.h"
#include "pelx/process.h"
#include "pelx/registry.h"
#include "pelx/win/pump.h"

namespace pelx::ocr::detail {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 3000ms;  // after starting the server
constexpr auto kCommandTimeout = 300000ms;

constexpr auto kExitCommandTimeout = 5000ms;
constexpr auto kTerminateWait = 2000ms;

// The conversation, and the server's process when it was started here.
struct Server {
    std::unique_ptr<dde::Conversation> conversation;
    pid_t started = 0;
};

Server connectServer() {
    Server server;
    server.conversation = dde::Conversation::connect("IRIS", "IOCR");
    if (server.conversation)
        return server;
    const auto program = registry::readString(kReadirisAppPathKey, "");
    if (!program || program->empty())
        return server;
    // Started by argument vector, never through a shell; nobody waits for it.
    const std::vector<std::string> argv{*program, "-nologo"};
    SpawnOptions spawn;
    spawn.searchPath = false;
    spawn.detached = true;
    const SpawnResult started = spawnProcess(argv, spawn);
    if (!started.started()) {
        qCWarning(lcOcr) << "cannot start the recognition server" << program->c_str()
                         << started.message.c_str();
        return server;
    }
    server.started = started.pid;
    // The wait ends early once the server's window is there; then one more try.
    win::pumpUntil([] { return FindWindow(dde::kServerClass, "IRIS") != 0; }, kStartWait, 50ms);
    server.conversation = dde::Conversation::connect("IRIS", "IOCR");
    return server;
}

bool ended(pid_t pid, std::chrono::milliseconds wait) {
    return win::pumpUntil([pid] { return !isProcessRunning(pid); }, wait, 50ms) ==
           win::PumpResult::Done;
}

// A recognition that failed leaves no server behind: its exit command, and
// the process started here gets a bounded time to go before it is ended.
void endServer(Server& server, std::chrono::milliseconds wait) {
    if (server.conversation) {
        server.conversation->execute("[ENDAPPLICATION]", kExitCommandTimeout);
        server.conversation->terminate();
    }
    if (server.started <= 0 || ended(server.started, wait))
        return;
    qCWarning(lcOcr) << "the recognition server did not end; terminating it";
    ::kill(server.started, SIGTERM);
    if (!ended(server.started, kTerminateWait))
        ::kill(server.started, SIGKILL);
}

// What a failed recognition wrote of the document goes.
SHORT failed(Server& server, const std::filesystem::path& output, const OcrOptions& options) {
    endServer(server, options.serverEndWait);
    std::error_code ec;
    std::filesystem::remove(output, ec);
    return kComponentFailed;
}

// Opens the document through the command request and waits for the answer.
void openResult(const ScanClientView& client, HWND owner, const std::filesystem::path& output,
                std::chrono::milliseconds answerWait) {
    bool opened = false;
    if (const auto request = openRequest(output, client.scanWindow)) {
        if (client.clearResult)
            client.clearResult();
        if (commandRequest(*request) > 0) {
            LONG value = 0;
            const auto answered = [&] { return client.takeResult && client.takeResult(&value); };
            // No answer within the time counts as a failure.
            if (win::pumpUntil(answered, answerWait, 1000ms) == win::PumpResult::Done)
                opened = value >= 32;
        }
    }
    if (opened)
        return;
    char text[1024] = {};
    LoadResString(client.resourceModule, text::OcrOpenFailed, text, sizeof text);
    const std::string message = std::string(text) + "\n" + output.string();
    showBox(owner, client.deviceId, client.resourceModule, VantleMsgText(message.c_str()),
            text::OcrOpenCaption, kStyleOpenFailed, __LINE__);
}

}  // namespace

SHORT runReadiris(const ScanClientView& client, HWND owner, const OcrOptions& options,
                  std::string* outputPath) {
    const auto pages = scanPages(client.pageFiles, client.imageFilePath);
    const auto ini = productIni(client.deviceClient);
    std::string format = client.textFormat;
    if (format.empty())
        format = ini ? resolveTextFormat(*ini) : std::string(kFormatRtf);
    const std::string documentDir = environmentValue("DocumentDir");
    if (pages.empty() || documentDir.empty() || !makePath(documentDir))
        return kComponentFailed;
    const auto output = makeOutputName(documentDir, outputExtension(Engine::Readiris, format));
    if (!output)
        return kComponentFailed;

    char language[16] = {};
    getOcrLanguage(client.deviceClient, language, sizeof language);
    const auto commands = readirisCommands(pages, language, format, *output);
    // A path or value that would change the script is refused, never sent.
    for (const auto& part : {output->string(), format, std::string(language)}) {
        if (!safeForCommand(part)) {
            qCWarning(lcOcr) << "refused to send" << part.c_str() << "to the recognition server";
            return kComponentFailed;
        }
    }
    for (const auto& page : pages) {
        if (!safeForCommand(page.string())) {
            qCWarning(lcOcr) << "refused to send" << page.c_str() << "to the recognition server";
            return kComponentFailed;
        }
    }

    Server server = connectServer();
    if (!server.conversation)
        return failed(server, *output, options);
    for (const auto& command : commands) {
        const auto r = server.conversation->execute(command, kCommandTimeout);
        if (r != dde::ExecuteResult::Done) {
            qCWarning(lcOcr) << "recognition server:" << command.c_str() << dde::toString(r);
            return failed(server, *output, options);
        }
    }
    const bool made = fileExists(*output);
    server.conversation->terminate();
    if (!made)
        return failed(server, *output, options);
    if (outputPath)
        *outputPath = output->string();
    if (options.openResult)
        openResult(client, owner, *output, options.openAnswerTimeout);
    return kOk;
}

}  // namespace pelx::ocr::detail
