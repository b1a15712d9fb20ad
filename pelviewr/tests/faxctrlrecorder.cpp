// A recording stand-in of the fax control library for the viewer's tests:
// each call is one line in "faxctrl-calls.txt" under the data root.

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) long MVFCFaxPreviewDone(
    unsigned job, unsigned job2, unsigned reserved, unsigned pages, const char* path) {
    const char* root = std::getenv("PELX_ROOT");
    const std::string file = std::string(root ? root : ".") + "/faxctrl-calls.txt";
    if (FILE* f = std::fopen(file.c_str(), "a")) {
        std::fprintf(f, "MVFCFaxPreviewDone %u %u %u %u %s\n", job, job2, reserved, pages,
                     path ? path : "(null)");
        std::fclose(f);
    }
    return 0;
}
