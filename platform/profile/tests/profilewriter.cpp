// Helper for the concurrency test: writes COUNT distinct keys PREFIX0.. into
// one file, one profile write each, as a separate process would.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pelx/profile.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: profilewriter FILE PREFIX COUNT\n");
        return 2;
    }
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        const std::string key = std::string(argv[2]) + std::to_string(i);
        // Every tenth key goes to a section of its own, so sections are added
        // concurrently too.
        const std::string section = i % 10 == 0 ? key + "-section" : "Shared";
        if (!WritePrivateProfileString(section.c_str(), key.c_str(), std::to_string(i).c_str(),
                                       argv[1])) {
            std::fprintf(stderr, "profilewriter: write %d failed\n", i);
            return 1;
        }
    }
    return 0;
}
