// Test helper: writes its arguments, one a line, to the file named by
// $PELX_ARGV_RECORD (through a temporary file, so a reader sees all or
// nothing). Stands in for programs, debuggers, xdg-open and xdg-email.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("PELX_ARGV_RECORD");
    if (!out)
        return 2;
    const std::string tmp = std::string(out) + ".part";
    {
        std::ofstream f(tmp, std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            f << argv[i] << '\n';
    }
    return std::rename(tmp.c_str(), out) == 0 ? 0 : 3;
}
