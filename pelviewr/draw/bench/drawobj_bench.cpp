// Repainting a page of 500 drawing objects at 100 % and finding the object
// under the mouse among them. The budget is one frame (16 ms) for the repaint
// and 0.1 ms for the hit test; the floor they are compared with is the same
// number of plain QPainter rectangle fills into the same image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/afx/dc.h"

namespace {

// Times drawing and hit testing on a made-up page of objects. Each benchmark builds its own list
// with FillPage before the timed loop, so the cost of creating objects is not measured. Report
// passes the results on to the console and also keeps three of the times in globals, from which
// main prints a comparison with the budgets once all runs are over. The budgets are only printed,
// not enforced: main returns 0 however long things took.
constexpr int kWidth = 1654, kHeight = 2339;  // A4 at 200 dpi, shown at 100 %
constexpr int kObjects = 500;

void FillPage(CDrawObjList& list) {
    for (int i = 0; i < kObjects; ++i) {
        // Spreads the objects in a repeatable way: for i = 20, x is 1940 % 1354 = 586 and y is
        // 4220 % 2219 = 2001. The margins of 300 and 120 exceed the largest object, 240 by 100, so
        // each one lies wholly on the page.
        const int x = (i * 97) % (kWidth - 300), y = (i * 211) % (kHeight - 120);
        const CRect r(x, y, x + 60 + (i % 7) * 30, y + 40 + (i % 5) * 15);
        // Five kinds in turn, which makes 100 objects of each.
        switch (i % 5) {
            case 0: {
                auto* line = new CDrawRect(r);
                line->m_nShape = SHAPE_LINE;
                list.AddTail(line);
                break;
            }
            case 1: {
                auto* h = new CDrawRect(r);
                h->m_nShape = SHAPE_HIGHLIGHT;
                h->m_bBrush = 1;
                // A COLORREF has red in its lowest byte, so this is yellow, not cyan.
                h->m_logbrush.colour = 0x00FFFF;
                list.AddTail(h);
                break;
            }
            case 2:
                list.AddTail(new CDrawRect(r));
                break;
            case 3: {
                auto* t = new CDrawText(r, 1.0f);
                t->m_size = "10";
                t->SetText("Invoice 4711\r\nPaid", 2);
                list.AddTail(t);
                break;
            }
            default: {
                auto* n = new CDrawText(r, 1.0f);
                n->m_nTextKind = TEXT_NOTE;
                n->m_size = "10";
                n->SetText("Call back", 1);
                list.AddTail(n);
                break;
            }
        }
    }
}

// Times in milliseconds; 0 means that the benchmark did not run, for instance because a filter
// left it out.
double g_repaint = 0, g_floor = 0, g_hit = 0;

void BM_RepaintPage500(benchmark::State& state) {
    CDrawObjList list;
    FillPage(list);
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // The device context is created inside the loop, so its set-up counts, just as the
        // QPainter's does in the floor.
        CImageDC dc(&screen);
        list.Draw(&dc, nullptr, false);
        // Makes the compiler treat the pixels as used, so the drawing cannot be dropped as having
        // no effect.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintPage500)->Unit(benchmark::kMillisecond);

void BM_Floor500Fills(benchmark::State& state) {
    CDrawObjList list;
    FillPage(list);
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&screen);
        for (CDrawObj* obj : list) {
            // Fills the rectangles of the same objects, so the floor covers the same places and
            // areas as the repaint.
            const CRect& r = obj->m_position;
            p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::gray);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor500Fills)->Unit(benchmark::kMillisecond);

void BM_HitTestAmong500(benchmark::State& state) {
    CDrawObjList list;
    FillPage(list);
    // Objects reach at most to x = 1353 + 240 = 1593 and y = 2218 + 100 = 2318, short of this
    // point at 1649, 2334.
    const CPoint miss(kWidth - 5, kHeight - 5);  // under no object: all are tried
    for (auto _ : state)
        benchmark::DoNotOptimize(list.ObjectAt(miss, nullptr));
}
BENCHMARK(BM_HitTestAmong500)->Unit(benchmark::kMicrosecond);

// Asks every object as if it were selected, so its handles are tested too. Report does not pick up
// this time; it appears in the console table only.
void BM_HandleHitAmong500Selected(benchmark::State& state) {
    CDrawObjList list;
    FillPage(list);
    const CPoint miss(kWidth - 5, kHeight - 5);
    for (auto _ : state) {
        int found = 0;
        for (CDrawObj* obj : list)
            found += obj->HitTest(miss, nullptr, true);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HandleHitAmong500Selected)->Unit(benchmark::kMicrosecond);

class Report : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class prints the usual table; without this call only the summary lines of main
        // would remain.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The time comes in the unit the benchmark was registered with. Here that is
            // milliseconds or microseconds, so 50 microseconds are stored as 0.05.
            const double ms =
                run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
            const std::string name = run.benchmark_name();
            if (name.find("RepaintPage500") != std::string::npos)
                g_repaint = ms;
            else if (name.find("Floor500Fills") != std::string::npos)
                g_floor = ms;
            else if (name.find("HitTestAmong500") != std::string::npos)
                g_hit = ms;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform has to be chosen before the application object exists. The 0 passed to setenv
    // keeps a platform already set in the environment.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Report report;
    benchmark::RunSpecifiedBenchmarks(&report);
    // Skipped when the repaint did not run. If only the floor is absent, the ratio is printed as
    // 0.0 instead of dividing by zero.
    if (g_repaint > 0)
        std::printf(
            "repaint of %d objects: %.2f ms (budget 16 ms, %.2f of it); %.1f x the floor of "
            "plain fills (%.2f ms)\n",
            kObjects, g_repaint, g_repaint / 16.0, g_floor > 0 ? g_repaint / g_floor : 0.0,
            g_floor);
    if (g_hit > 0)
        std::printf("hit test among %d objects: %.4f ms (budget 0.1 ms, %.3f of it)\n", kObjects,
                    g_hit, g_hit / 0.1);
    benchmark::Shutdown();
    return 0;
}
