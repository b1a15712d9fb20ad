// A server for the tests in its own process: service and topic from the
// arguments. "[FAIL]" is acknowledged negatively, "[SLEEP](ms)" answers late,
// "[END]" ends the conversations and the program; anything else succeeds.

#include <QCoreApplication>

#include <chrono>
#include <string>
#include <thread>

#include "pelx/dde.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    std::unique_ptr<pelx::dde::Server> server;
    server = pelx::dde::Server::create(argv[1], argv[2], [&](HWND, std::string_view command) {
        if (command == "[FAIL]")
            return false;
        if (command.starts_with("[SLEEP](")) {
            const int ms = std::stoi(std::string(command.substr(8)));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        if (command == "[END]") {
            server->terminateAll();
            PostQuitMessage(0);
        }
        return true;
    });
    if (!server)
        return 1;
    return app.exec();
}
