// pelscan: scans the pages in the device's feeder through the scan library
// and prints the path of each page file on its own line.

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "scanjob.h"
#include "scanoptions.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = pelx::pelscan::parseOptions(args, &error);
    if (!options) {
        std::cerr << "pelscan: " << error << "\nTry 'pelscan --help'.\n";
        return pelx::pelscan::kExitUsage;
    }
    if (options->help) {
        std::cout << pelx::pelscan::usageText();
        return pelx::pelscan::kExitOk;
    }
    // Boxes and status windows need a display; without one the message-box
    // library answers them itself and says so on standard error.
    const bool display =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QCoreApplication> app;
    if (display)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    return pelx::pelscan::runScan(*options, std::cout, std::cerr);
}
