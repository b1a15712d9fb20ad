// pelrescomp: builds a language resource module from plain-text tables.
//
//   pelrescomp --language ENU --output FILE [--depfile FILE] TABLE...

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "restable.h"

int main(int argc, char** argv) {
    std::string language = "ENU", output, depfile;
    std::vector<std::string> tables;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--language") language = value();
        else if (arg == "--output") output = value();
        else if (arg == "--depfile") depfile = value();
        else tables.push_back(arg);
    }
    if (output.empty() || tables.empty()) {
        std::fprintf(stderr, "usage: pelrescomp --language LNG --output FILE [--depfile FILE] TABLE...\n");
        return 2;
    }
    pelx::res::TableResult result;
    for (const auto& t : tables) pelx::res::readTable(t, result);
    for (const auto& e : result.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!result.errors.empty()) return 1;

    const auto bytes = pelx::res::buildResFile(std::move(result.items), language);
    const std::string tmp = output + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    if (!depfile.empty()) {
        std::ofstream dep(depfile, std::ios::trunc);
        dep << output << ":";
        for (const auto& in : result.inputs) {
            std::string p = in.string();
            std::string escaped;
            for (char c : p) {
                if (c == ' ') escaped += '\\';
                escaped += c;
            }
            dep << " \\\n  " << escaped;
        }
        dep << "\n";
    }
    return 0;
}
