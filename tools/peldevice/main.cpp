// peldevice: drive the simulated device as a person at the device would.

#include <QCoreApplication>
#include <iostream>
#include <string>
#include <vector>

#include "devicecommand.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return pelx::tools::runDeviceCommand(args, std::cout, std::cerr);
}
