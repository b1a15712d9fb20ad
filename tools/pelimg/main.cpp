// pelimg: the imaging kit from the command line, for users and scripts.

#include <QCoreApplication>
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt's image plugins are found through it
    std::vector<std::string> args(argv + 1, argv + argc);
    return pelx::pelimg::run(args, std::cout, std::cerr);
}
