// A small program the system tests start in a process of its own:
//   args OUT ARG...        writes its arguments, working directory and
//                          $PELX_PROBE to OUT, one per line
//   hold-mutex NAME READY  takes the named mutex, creates READY, waits forever
//   atom-add NAME          adds a global atom, prints its number
//   atom-find NAME         exit 0 when the global atom exists, 1 when not
//   sleep                  waits forever
//   fds                    exit code: the number of open descriptors above 2
//   exit N                 exits with N

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pelx/atoms.h"
#include "pelx/namedmutex.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 100;
    const std::string mode = argv[1];
    if (mode == "args" && argc >= 3) {
        std::ofstream out(argv[2], std::ios::binary);
        out << "argc=" << argc - 3 << '\n';
        for (int i = 3; i < argc; ++i)
            out << argv[i] << '\n';
        out << "cwd=" << std::filesystem::current_path().string() << '\n';
        const char* probe = std::getenv("PELX_PROBE");
        out << "probe=" << (probe ? probe : "(unset)") << '\n';
        return out ? 0 : 101;
    }
    if (mode == "hold-mutex" && argc == 4) {
        auto mutex = pelx::NamedMutex::open(argv[2]);
        if (!mutex || !mutex->lock(std::chrono::milliseconds(5000)))
            return 102;
        std::ofstream(argv[3]) << "held\n";
        for (;;)
            ::pause();
    }
    if (mode == "atom-add" && argc == 3) {
        std::printf("%u\n", pelx::globalAddAtom(argv[2]));
        return 0;
    }
    if (mode == "atom-find" && argc == 3)
        return pelx::globalFindAtom(argv[2]) ? 0 : 1;
    if (mode == "sleep")
        for (;;)
            ::pause();
    if (mode == "fds") {
        int open = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            if (std::stoi(e.path().filename().string()) > 2)
                ++open;
        return open - 1;  // the directory listing's own descriptor
    }
    if (mode == "exit" && argc == 3)
        return std::atoi(argv[2]);
    return 100;
}
