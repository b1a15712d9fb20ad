// An A4 page at 300 dpi, 24 bits, turned by 7 degrees: our in-place engine
// beside OpenCV's bilinear warpAffine on one thread over the same page and
// geometry; prints the time ratio and the PSNR between the two outputs.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pelx/viewer/rotationengine.h"

namespace {

// Times two rotations of one synthetic page and compares their pictures. Both benchmarks take the
// page from page() and the output size from rotatedSize, and inverseMap gives OpenCV the same
// placement the engine uses. They leave a median time in seconds and their last output in the
// globals, from which main works out the ratio and the PSNR once both have run.
constexpr int kW = 2480, kH = 3508, kP = 3;
constexpr double kAngle = 7;
const uint8_t kWhite[3] = {255, 255, 255};

// Built once, on first use. The values stay between 27 and 242 (127 plus or minus 100, plus 0 to
// 15), so the cast to a byte never wraps. x counts bytes, not pixels, so the three channels
// differ.
const std::vector<uint8_t>& page() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(size_t(kW) * kP * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW * kP; ++x)
                b[size_t(y) * kW * kP + size_t(x)] =
                    uint8_t(127 + 100 * std::sin(x / 37.0) * std::cos(y / 23.0) + ((x ^ y) & 15));
        return b;
    }();
    return bytes;
}

// The engine's geometry as the inverse map OpenCV takes (its pixel centres are
// at whole coordinates, ours at half ones).
cv::Mat inverseMap() {
    // x0 and y0 shift the turned corners so that none is negative. At 7 degrees x0 is 0 and y0 is
    // 2480 * 0.1219, about 302.2; output pixel (0, 0) then maps to about (36.8, -299.9) in the
    // page, above its top edge, and comes out white.
    const double rad = kAngle * 3.14159265359 / 180.0;
    const double s = static_cast<float>(std::sin(rad)), c = static_cast<float>(std::cos(rad));
    const double x0 = -std::min({0.0, kW * c, kH * s, kW * c + kH * s});
    const double y0 = -std::min({0.0, -kW * s, kH * c, -kW * s + kH * c});
    cv::Mat m(2, 3, CV_64F);
    m.at<double>(0, 0) = c, m.at<double>(0, 1) = -s;
    m.at<double>(0, 2) = (0.5 - x0) * c - (0.5 - y0) * s - 0.5;
    m.at<double>(1, 0) = s, m.at<double>(1, 1) = c;
    m.at<double>(1, 2) = (0.5 - x0) * s + (0.5 - y0) * c - 0.5;
    return m;
}

double g_ours = 0, g_opencv = 0;
std::vector<uint8_t> g_oursOut;
cv::Mat g_opencvOut;

void BM_EngineInPlace(benchmark::State& state) {
    const auto size = pelx::viewer::rotatedSize(kW, kH, kP, kAngle, true);
    std::vector<uint8_t> buffer(pelx::viewer::rotationCapacity(kW, kH, kP, kAngle, true));
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        // The engine overwrites its input, so the page is put back before every turn, outside the
        // measured time.
        std::memcpy(buffer.data(), page().data(), page().size());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        pelx::viewer::RotatedSize out;
        pelx::viewer::rotateInPlace({buffer.data(), buffer.size(), kW, kH, kP}, kAngle, true,
                                    kWhite, &out);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(buffer.data());
    }
    std::sort(times.begin(), times.end());
    g_ours = times[times.size() / 2];
    // Keeps only the rows of the result, since the buffer was sized by rotationCapacity for the
    // work in place.
    g_oursOut.assign(buffer.begin(), buffer.begin() + long(size.stride * size_t(size.height)));
}

void BM_OpenCvWarpAffine(benchmark::State& state) {
    cv::setNumThreads(1);
    const auto size = pelx::viewer::rotatedSize(kW, kH, kP, kAngle, true);
    // Wraps the shared page without copying it; the const_cast is there for the constructor, and
    // warpAffine only reads its source.
    const cv::Mat src(kH, kW, CV_8UC3, const_cast<uint8_t*>(page().data()));
    const cv::Mat m = inverseMap();
    cv::Mat dst;
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // WARP_INVERSE_MAP says that m already leads from output to source; without it OpenCV
        // would invert the matrix first. dst is allocated in the first run and reused in later
        // ones, and the median keeps that first cost out.
        cv::warpAffine(src, dst, m, cv::Size(size.width, size.height),
                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar(255, 255, 255));
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(dst.data);
    }
    std::sort(times.begin(), times.end());
    g_opencv = times[times.size() / 2];
    // Shares the pixels by reference count, so they outlive dst.
    g_opencvOut = dst;
}

// Seven runs give a true middle value, index 3 after sorting.
BENCHMARK(BM_EngineInPlace)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_OpenCvWarpAffine)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Skips the comparison when a filter left out either benchmark.
    if (g_ours > 0 && g_opencv > 0 && !g_opencvOut.empty()) {
        const auto size = pelx::viewer::rotatedSize(kW, kH, kP, kAngle, true);
        double sum = 0;
        for (int y = 0; y < size.height; ++y) {
            // The two pictures may have different strides, so each row is found through its own
            // and only the width * 3 pixel bytes are compared.
            const uint8_t* a = g_oursOut.data() + size_t(y) * size.stride;
            const uint8_t* b = g_opencvOut.ptr<uint8_t>(y);
            for (int x = 0; x < size.width * kP; ++x)
                sum += double(a[x] - b[x]) * (a[x] - b[x]);
        }
        const double mse = sum / (double(size.width) * size.height * kP);
        // An mse of 1 gives about 48.1 dB; 99 stands for identical pictures, where the formula
        // would divide by zero.
        std::printf(
            "\nA4 300 dpi 24-bit at %.0f degrees (medians): engine %.1f ms, OpenCV "
            "warpAffine %.1f ms, ratio %.2fx; PSNR between them %.1f dB\n",
            kAngle, g_ours * 1e3, g_opencv * 1e3, g_ours / g_opencv,
            mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse));
    }
    return 0;
}
