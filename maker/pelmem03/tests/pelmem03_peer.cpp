// A second process for the shared-area tests. Reads one command a line from
// standard input and answers one line:
//   open NAME SIZE          area H | fail
//   alloc SIZE              block H | fail
//   write H TEXT            ok | null
//   read H                  text TEXT | null
//   realloc H SIZE          block H | fail
//   free H                  ok | fail
//   die-locked              (takes the area lock and is killed holding it)
//   quit

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "pelmem03.h"
#include "pelx/sharedsegment.h"

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HSHAREDAREA area = 0;
    std::string areaName;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "open") {
            DWORD size = 0;
            in >> areaName >> size;
            area = memCreateSharedArea(size, areaName.c_str(), 0x00C10002, nullptr);
            std::printf(area ? "area %u\n" : "fail\n", area);
        } else if (cmd == "alloc") {
            DWORD size = 0;
            in >> size;
            HMEMBLOCK b = memAllocBlock(area, size);
            std::printf(b ? "block %u\n" : "fail\n", b);
        } else if (cmd == "write") {
            HMEMBLOCK b = 0;
            std::string text;
            in >> b >> text;
            char* p = static_cast<char*>(memLockBlock(area, b));
            if (p) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                memUnlockBlock(area, b);
            }
            std::printf(p ? "ok\n" : "null\n");
        } else if (cmd == "read") {
            HMEMBLOCK b = 0;
            in >> b;
            const char* p = static_cast<const char*>(memLockBlock(area, b));
            if (p) {
                std::printf("text %s\n", p);
                memUnlockBlock(area, b);
            } else {
                std::printf("null\n");
            }
        } else if (cmd == "realloc") {
            HMEMBLOCK b = 0;
            DWORD size = 0;
            in >> b >> size;
            HMEMBLOCK r = memReAllocBlock(area, b, size);
            std::printf(r ? "block %u\n" : "fail\n", r);
        } else if (cmd == "free") {
            HMEMBLOCK b = 0;
            in >> b;
            std::printf(memFreeBlock(area, b) ? "ok\n" : "fail\n");
        } else if (cmd == "die-locked") {
            // The segment kind the area calls use for their segments.
            auto seg = pelx::SharedSegment::open("memarea", areaName, 0, nullptr);
            if (!seg) {
                std::printf("fail\n");
                continue;
            }
            auto guard = seg->lock();
            std::printf("locked\n");
            std::fflush(stdout);
            ::raise(SIGKILL);
        } else if (cmd == "quit") {
            break;
        } else {
            std::printf("unknown %s\n", cmd.c_str());
        }
    }
    if (area)
        memReleaseSharedArea(area);
    return 0;
}
