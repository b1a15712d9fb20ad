// pelimg: the imaging kit from the command line, for users and scripts.
// No QCoreApplication: Qt finds its image plugins without one, and a script
// that runs pelimg per file should not pay for starting an application.

#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pelx::pelimg::run(args, std::cout, std::cerr);
}
