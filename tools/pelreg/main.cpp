/*
 * Passes the arguments after the program name to run and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "pelregcommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pelx::pelreg::run(args, std::cout, std::cerr);
}
