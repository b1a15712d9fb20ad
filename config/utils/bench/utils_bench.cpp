// Costs of the utilities that other code calls often: buffer validation (it
// reads the process's memory map), date texts and bitmap decoding.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <ctime>
#include <vector>

#include "pelx/utils/datetime.h"
#include "pelx/utils/dibitmap.h"
#include "pelx/utils/textbuffers.h"

namespace {

void BM_ValidateBuffer(benchmark::State& state) {
    std::vector<char> buf(256);
    for (auto _ : state)
        benchmark::DoNotOptimize(ValidateBuffer(buf.data(), buf.size(), "bench"));
}
BENCHMARK(BM_ValidateBuffer);

// The floor: what the same check costs when nothing is looked up.
void BM_CopyTextBounded(benchmark::State& state) {
    char buf[256];
    for (auto _ : state) {
        CopyTextBounded(buf, "Pellora Series 910 Image Viewer", sizeof buf);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_CopyTextBounded);

void BM_FormatLongDate(benchmark::State& state) {
    const pelx::utils::IntlSettings intl;
    std::tm t{};
    t.tm_year = 101;
    t.tm_mon = 2;
    t.tm_mday = 13;
    t.tm_wday = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(pelx::utils::formatDate(t, 0, intl));
}
BENCHMARK(BM_FormatLongDate);

void BM_ParseDateTime(benchmark::State& state) {
    const pelx::utils::IntlSettings intl;
    std::tm t{};
    for (auto _ : state)
        benchmark::DoNotOptimize(pelx::utils::parseDateTime("Tue Mar 13 10:30:15 2001", &t, intl));
}
BENCHMARK(BM_ParseDateTime);

QByteArray bmpBytes(int side) {
    QImage img(side, side, QImage::Format_Indexed8);
    img.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        img.setColor(i, qRgb(i, 255 - i, i / 2));
    img.fill(7);
    QByteArray data;
    QBuffer out(&data);
    img.save(&out, "BMP");
    return data;
}

// Our validating reader against Qt's reader on the same file.
void BM_DecodeDib(benchmark::State& state) {
    const QByteArray data = bmpBytes(static_cast<int>(state.range(0)));
    const std::span bytes(reinterpret_cast<const BYTE*>(data.constData()),
                          static_cast<std::size_t>(data.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(pelx::utils::decodeDib(bytes));
}
BENCHMARK(BM_DecodeDib)->Arg(64)->Arg(1024);

void BM_QtBmpReader(benchmark::State& state) {
    const QByteArray data = bmpBytes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(data, "BMP"));
}
BENCHMARK(BM_QtBmpReader)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
