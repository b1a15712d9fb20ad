// pelini: the profile functions from the command line, one call per run.
// Prints the call's result, then (for calls that fill a buffer) every byte the
// call wrote into it, NUL bytes shown as \0.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/atomicfile.h"
#include "pelx/profile.h"
#include "toolcommandline.h"

namespace {

constexpr DWORD kDefaultSize = 4096;
// 16u << 20 is 16777216 bytes. printBufferCall allocates two buffers of the chosen size, so the
// largest call takes 32 MiB.
constexpr DWORD kMaxSize = 16u << 20;

enum Exit { kOk = 0, kFailed = 1, kBadUsage = 2 };

const char kUsage[] =
    "usage: pelini [OPTIONS] COMMAND ARGS...\n"
    "\n"
    "  get FILE SECTION KEY [DEFAULT] [--size N]   value of a key\n"
    "  get-int FILE SECTION KEY DEFAULT            value of a key as a number\n"
    "  sections FILE [--size N]                    names of all sections\n"
    "  keys FILE SECTION [--size N]                names of all keys of a section\n"
    "  section FILE SECTION [--size N]             all key=value lines of a section\n"
    "  set FILE SECTION KEY VALUE                  write a key (creates what is missing)\n"
    "  delete-key FILE SECTION KEY                 remove a key\n"
    "  delete-section FILE SECTION                 remove a section\n";

const char kNotes[] =
    "Prints the call's result, then for buffer calls the bytes written into the\n"
    "buffer of N bytes (default 4096), NUL bytes shown as \\0. A FILE without '/'\n"
    "is looked up in the data root ($PELX_ROOT) and created there; use ./NAME for\n"
    "a file in the current directory. Put -- before arguments that start with --.\n"
    "\n"
    "Exit status: 0 done, 1 the write failed, 2 bad usage.\n";

// Built on first use and shared by main and usageError, so the option that main adds also appears
// in the help printed with a usage error.
pelx::tools::ToolCommandLine& commandLine() {
    static pelx::tools::ToolCommandLine line("pelini", kUsage, kNotes);
    return line;
}

// Returns the exit code, so that main can report and leave in one statement.
int usageError(const std::string& why) {
    std::fprintf(stderr, "pelini: %s\n%s", why.c_str(), commandLine().help().c_str());
    return kBadUsage;
}

// Takes plain digits only: "0" and "007" pass, "", "-1" and "+5" fail. Nine digits give at most
// 999999999, so n cannot overflow before it is compared with the limit. *size is left alone on
// failure, which keeps the caller's default.
bool parseSize(std::string_view text, DWORD* size) {
    if (text.empty() || text.size() > 9)
        return false;
    unsigned long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > kMaxSize)
        return false;
    *size = static_cast<DWORD>(n);
    return true;
}

// Runs the call twice over buffers filled differently: the bytes that differ
// were never written, so exactly the written bytes are shown.
int printBufferCall(DWORD size, const std::function<DWORD(char*, DWORD)>& call) {
    std::vector<char> zeros(size, '\0'), ones(size, '\1');
    const DWORD result = call(zeros.data(), size);
    call(ones.data(), size);
    // If a call writes "ab" and a NUL into 8 bytes, the buffers agree on three bytes and differ at
    // index 3, where one holds 0 and the other 1; three bytes are shown. This needs a call that
    // writes from the start without gaps and gives the same answer twice.
    size_t written = 0;
    while (written < size && zeros[written] == ones[written])
        ++written;
    std::string out = std::to_string(result) + "\n";
    for (size_t i = 0; i < written; ++i) {
        if (zeros[i] == '\0')
            out += "\\0";
        else
            out += zeros[i];
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kOk;
}

// Why a write failed, when the file itself says so.
std::string reasonFor(const std::string& file) {
    const std::string path = pelx::profile::resolveIniPath(file).string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // The shift by 20 turns the limit from bytes into MiB for the message.
    if (static_cast<uintmax_t>(st.st_size) > pelx::kMaxSettingsFileBytes)
        return ": it is larger than " + std::to_string(pelx::kMaxSettingsFileBytes >> 20) + " MiB";
    if (::access(path.c_str(), R_OK) != 0)
        return ": it cannot be read";
    if (::access(path.c_str(), W_OK) != 0)
        return ": it is read-only";
    return {};
}

// The result is printed even when it is 0, so scripts find it on stdout in both cases; the
// explanation goes to stderr.
int printWrite(BOOL ok, const std::string& file) {
    std::printf("%d\n", ok);
    if (!ok)
        std::fprintf(stderr, "pelini: cannot write %s%s\n", file.c_str(), reasonFor(file).c_str());
    return ok ? kOk : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    auto& line = commandLine();
    // Has to come before parse, which would not know --size otherwise.
    line.addOption({"size", "Buffer of N bytes for the buffer calls (default 4096).", "N"});
    switch (line.parse(std::vector<std::string>(argv + 1, argv + argc))) {
        case pelx::tools::ToolCommandLine::Parsed::Help:
            std::fputs(line.help().c_str(), stdout);
            return kOk;
        case pelx::tools::ToolCommandLine::Parsed::Version:
            std::printf("%s\n", line.version().c_str());
            return kOk;
        case pelx::tools::ToolCommandLine::Parsed::Bad:
            return usageError(line.error());
        case pelx::tools::ToolCommandLine::Parsed::Run:
            break;
    }
    DWORD size = kDefaultSize;
    // Kept apart from size, because an explicit 4096 looks the same as the default and must still
    // be refused for commands without a buffer.
    const bool sizeGiven = line.isSet("size");
    if (sizeGiven && !parseSize(line.value("size"), &size))
        return usageError("--size must be a number from 0 to " + std::to_string(kMaxSize));
    const std::vector<std::string>& args = line.positional();
    if (args.empty())
        return usageError("no command given");

    const std::string cmd = args[0];
    // Counts the words after the command, and arg() skips the command likewise: for "get a.ini S
    // K", n is 3, arg(0) is "a.ini" and arg(2) is "K". The pointers belong to line's strings and
    // stay valid as long as it is not parsed again.
    const size_t n = args.size() - 1;
    auto arg = [&](size_t i) { return args[i + 1].c_str(); };
    auto wrongCount = [&] { return usageError("wrong number of arguments for " + cmd); };
    // Must name each command that uses printBufferCall; one left out here would have its --size
    // refused.
    const bool buffered = cmd == "get" || cmd == "sections" || cmd == "keys" || cmd == "section";
    if (sizeGiven && !buffered)
        return usageError("--size does not apply to " + cmd);

    if (cmd == "get") {
        if (n != 3 && n != 4)
            return wrongCount();
        // A DEFAULT that was not given is passed as null, which is distinct from an empty one
        // given as "".
        const char* def = n == 4 ? arg(3) : nullptr;
        return printBufferCall(size, [&](char* buf, DWORD sz) {
            return GetPrivateProfileString(arg(1), arg(2), def, buf, sz, arg(0));
        });
    }
    if (cmd == "get-int") {
        if (n != 4)
            return wrongCount();
        char* end = nullptr;
        long def = std::strtol(arg(3), &end, 10);
        // The first test is needed because strtol on an empty text leaves end at the terminator,
        // which would pass as 0. The second refuses leftovers, as in "12x".
        if (*arg(3) == '\0' || *end != '\0')
            return usageError("DEFAULT must be a number");
        UINT result = GetPrivateProfileInt(arg(1), arg(2), static_cast<int>(def), arg(0));
        // The cast brings back negative numbers: a default of -1 is printed as -1 and not as
        // 4294967295.
        std::printf("%d\n", static_cast<int>(result));
        return kOk;
    }
    if (cmd == "sections") {
        if (n != 1)
            return wrongCount();
        // A null section asks for the names of all sections, separated by NUL bytes, which is why
        // the output shows \0 between them.
        return printBufferCall(size, [&](char* buf, DWORD sz) {
            return GetPrivateProfileString(nullptr, nullptr, nullptr, buf, sz, arg(0));
        });
    }
    if (cmd == "keys") {
        if (n != 2)
            return wrongCount();
        // A section with a null key asks for the names of its keys, again separated by NUL bytes.
        return printBufferCall(size, [&](char* buf, DWORD sz) {
            return GetPrivateProfileString(arg(1), nullptr, nullptr, buf, sz, arg(0));
        });
    }
    if (cmd == "section") {
        if (n != 2)
            return wrongCount();
        return printBufferCall(size, [&](char* buf, DWORD sz) {
            return GetPrivateProfileSection(arg(1), buf, sz, arg(0));
        });
    }
    if (cmd == "set") {
        if (n != 4)
            return wrongCount();
        // The command line has FILE first, while the profile functions take it last.
        return printWrite(WritePrivateProfileString(arg(1), arg(2), arg(3), arg(0)), arg(0));
    }
    if (cmd == "delete-key") {
        if (n != 3)
            return wrongCount();
        // A null value removes the key; an empty VALUE given to set is passed on as text instead.
        return printWrite(WritePrivateProfileString(arg(1), arg(2), nullptr, arg(0)), arg(0));
    }
    if (cmd == "delete-section") {
        if (n != 2)
            return wrongCount();
        // With the key null as well, the whole section is removed, so a missing key must never
        // reach this call from delete-key; its word count is checked for that.
        return printWrite(WritePrivateProfileString(arg(1), nullptr, nullptr, arg(0)), arg(0));
    }
    // Reached only by a word that matched no command, since every branch above returns.
    return usageError("unknown command " + cmd);
}
