// Changes the registry from a second process, for the tests:
//   registry_helper set KEY NAME TEXT
//   registry_helper delete-key KEY
//   registry_helper fill KEY PREFIX COUNT   (COUNT values PREFIX0.. one by one)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pelx/registry.h"

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "set" && argc == 5)
        return pelx::registry::writeString(argv[2], argv[3], argv[4]) ? 0 : 1;
    if (cmd == "delete-key" && argc == 3)
        return RegDeleteKey(HKEY_LOCAL_MACHINE, argv[2]) == ERROR_SUCCESS ? 0 : 1;
    if (cmd == "fill" && argc == 5) {
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i)
            if (!pelx::registry::writeDword(argv[2], argv[3] + std::to_string(i),
                                            static_cast<DWORD>(i)))
                return 1;
        return 0;
    }
    std::fprintf(stderr, "usage: registry_helper set|delete-key|fill ...\n");
    return 2;
}
