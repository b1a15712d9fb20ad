// The recognition server: answers service "IRIS", topic "IOCR", and carries
// out the command scripts of the scan library's OCR hand-off with Tesseract.
//
//   pelocrserver [-nologo]
//
// One server per session: a second start finds the first and ends.

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>

#include "commandscript.h"
#include "pelx/dde.h"
#include "recognizer.h"

Q_LOGGING_CATEGORY(lcOcrServer, "pelx.ocrserver", QtInfoMsg)

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-nologo") == 0)
            continue;  // there is no logo to skip
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts(
                "usage: pelocrserver [-nologo]\n"
                "Recognition server for service IRIS, topic IOCR.");
            return 0;
        }
        std::fprintf(stderr, "pelocrserver: unknown option %s\n", argv[i]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    if (pelx::dde::Conversation::connect("IRIS", "IOCR", std::chrono::seconds(2))) {
        qCInfo(lcOcrServer) << "a recognition server is already running";
        return 0;
    }
    pelx::ocrengine::TesseractRecognizer recognizer;
    pelx::ocrserver::ScriptSession session(recognizer);
    std::unique_ptr<pelx::dde::Server> server;
    server = pelx::dde::Server::create("IRIS", "IOCR", [&](HWND, std::string_view text) {
        std::string error;
        const bool ok = session.runText(text, &error);
        if (!ok)
            qCWarning(lcOcrServer).noquote() << error.c_str();
        if (session.endRequested()) {
            server->terminateAll();
            PostQuitMessage(0);
        }
        return ok;
    });
    if (!server) {
        std::fprintf(stderr, "pelocrserver: cannot open the server window\n");
        return 1;
    }
    return app.exec();
}
