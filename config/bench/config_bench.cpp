// What a macro-expanded ini read costs against the bare profile read it
// stands on, and a string-resource lookup.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"

namespace {

struct Fixture {
    std::filesystem::path dir, ini, module;
    HINSTANCE res = 0;
    Fixture() {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array,
        // not a literal.
        char tmpl[] = "/tmp/pelx-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        ::setenv("PELX_ROOT", dir.c_str(), 1);
        ::setenv("PELX_SESSION_DIR", (dir / "session").c_str(), 1);
        ini = dir / "prodinfo.ini";
        // The unnamed stream closes at the end of this statement, so the ini is complete on disk
        // before LoadGlobalStrings reads it.
        std::ofstream(ini)
            << "[Global Strings]\nProdFullName=Pellora Series 910\nShort=Pellora 910\n"
               "[Global Strings: ENU]\nLang=English\n"
               "[Test]\nPlain=just a value ; comment\n"
               "Macros=$ProdFullName$ ($Short$, $Lang$) ; comment\n";
        LoadGlobalStrings(0, ini.c_str());
    }
    ~Fixture() {
        UnloadGlobalStrings();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Built on the first call and destroyed at program exit, so the benchmarks share one ini and one
// string table.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ProfileRead(benchmark::State& state) {
    char buf[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetPrivateProfileString("Test", "Macros", "", buf, sizeof buf, fixture().ini.c_str()));
}
BENCHMARK(BM_ProfileRead);

// The raw flags cut at the ';' and trim but expand nothing: "just a value ; comment" comes back as
// "just a value".
void BM_GetIniStringRaw(benchmark::State& state) {
    char buf[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetIniString("Test", "Plain", buf, sizeof buf, fixture().ini.c_str(), INI_FLAGS_RAW));
}
BENCHMARK(BM_GetIniStringRaw);

void BM_GetIniStringExpanded(benchmark::State& state) {
    char buf[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetIniString("Test", "Macros", buf, sizeof buf,
                                              fixture().ini.c_str(), INI_FLAGS_EXPANDED));
}
BENCHMARK(BM_GetIniStringExpanded);

void BM_ExpandTableMacros(benchmark::State& state) {
    // Nothing inside the loop touches the fixture, so the table is loaded here, even when this
    // benchmark runs alone.
    fixture();
    char buf[256];
    for (auto _ : state) {
        // ExpandMacros works in place; without a fresh copy, later passes would start from already
        // expanded text. The copy is part of the measured time.
        std::snprintf(buf, sizeof buf, "%s", "$ProdFullName$ ($Short$, $Lang$) ; comment");
        benchmark::DoNotOptimize(
            ExpandMacros(buf, sizeof buf, INI_FLAGS_EXPANDED, TableMacroResolver, nullptr));
    }
}
BENCHMARK(BM_ExpandTableMacros);

}  // namespace

BENCHMARK_MAIN();
