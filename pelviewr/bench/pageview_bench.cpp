// The page view's repaint of its visible window of an A4 page at 300 dpi
// (fit and 100 %, a 1-bit fax page and a 24-bit colour page), and the
// thumbnail strip of a 100-page document: making the frame (only the
// thumbnails in view are made) and making one more as it scrolls into view.

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "childframes.h"
#include "mainframe.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/module.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrthumbvw.h"
#include "viewrview.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;

namespace {

fs::path g_dir;

fs::path binDir() {
    return pelx::executablePath()->parent_path();
}

// The sample letter, A4 at 300 dpi, at the depth given, in a file of `pages`.
fs::path letterFile(const std::string& name, int bpp, int pages) {
    const fs::path out = g_dir / name;
    if (fs::exists(out))
        return out;
    ImageRecord page;
    loadFile(binDir() / "samples" / "letter.png", page);
    if (bpp == 1)
        convertToBlackWhite(page);
    else
        convertTo24(page);
    page.xResolution = page.yResolution = 300;
    SaveOptions o;
    o.format = bpp == 1 ? kFormatTiffG4 : kFormatTiffLzw;
    for (int p = 1; p <= pages; ++p) {
        o.page = p;
        saveFile(out, page, o);
    }
    return out;
}

struct Viewer {
    explicit Viewer(const fs::path& file) {
        app = std::make_unique<CViewrApp>(std::vector<std::string>{"pelvwr03", file.string()});
        app->InitInstance();
        app->m_pMainFrame->GetWidget()->resize(1280, 960);
        app->m_pMainFrame->GetWidget()->show();
        settle();
        doc = dynamic_cast<CViewrDoc*>(app->m_pMainFrame->GetActiveDocument());
        view = doc ? doc->FirstPageView() : nullptr;
    }
    ~Viewer() { app->ExitInstance(); }
    void settle() {
        app->DoIdle();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    std::unique_ptr<CViewrApp> app;
    CViewrDoc* doc = nullptr;
    CViewrView* view = nullptr;
};

void repaint(benchmark::State& state, int bpp, bool fit) {
    Viewer v(letterFile(bpp == 1 ? "a4-fax.tif" : "a4-colour.tif", bpp, 1));
    if (!v.view) {
        state.SkipWithError("no view");
        return;
    }
    if (!fit) {
        v.view->ApplyZoom(100);
        v.view->ScrollToPosition(CPoint(600, 1200));
    }
    QWidget* w = v.view->GetPaintWidget();
    w->repaint();  // the first paint may build the reduced copy
    for (auto _ : state)
        w->repaint();
    state.counters["zoom"] = v.view->ZoomPercent();
    state.counters["width"] = w->width();
    state.counters["height"] = w->height();
}

void BM_RepaintFaxAtFit(benchmark::State& s) {
    repaint(s, 1, true);
}
void BM_RepaintFaxAt100(benchmark::State& s) {
    repaint(s, 1, false);
}
void BM_RepaintColourAtFit(benchmark::State& s) {
    repaint(s, 24, true);
}
void BM_RepaintColourAt100(benchmark::State& s) {
    repaint(s, 24, false);
}

// Switching a 100-page fax document to the thumbnail frame and painting it
// (argument 0), and then until the thumbnails in view are made (1).
void BM_ThumbnailFrameOf100Pages(benchmark::State& state) {
    Viewer v(letterFile("hundred.tif", 1, 100));
    if (!v.view) {
        state.SkipWithError("no view");
        return;
    }
    int made = 0;
    for (auto _ : state) {
        v.app->m_bThumbnailsShown = false;
        SwitchFrameKind(*v.app, 1);
        v.settle();
        SwitchFrameKind(*v.app, 2);
        v.app->m_bThumbnailsShown = true;
        auto* frame = dynamic_cast<CThumbnailFrame*>(v.app->m_pMainFrame->MDIGetActive());
        CViewrThumbVw* strip = frame ? frame->GetThumbView() : nullptr;
        if (!strip) {
            state.SkipWithError("no strip");
            return;
        }
        // The frame shows at once; the thumbnails in view follow, one a turn
        // of the event loop.
        v.app->m_pMainFrame->GetWidget()->repaint();
        if (state.range(0))
            while (strip->MakingThumbnails() || strip->m_nMade == 0)
                QApplication::processEvents();
        made = strip->m_nMade;
    }
    state.counters["thumbnails_made"] = made;
}

// One more thumbnail made as the strip scrolls by one.
void BM_ThumbnailScrolledIntoView(benchmark::State& state) {
    Viewer v(letterFile("hundred.tif", 1, 100));
    SwitchFrameKind(*v.app, 2);
    v.settle();
    auto* frame = dynamic_cast<CThumbnailFrame*>(v.app->m_pMainFrame->MDIGetActive());
    CViewrThumbVw* strip = frame ? frame->GetThumbView() : nullptr;
    if (!strip) {
        state.SkipWithError("no strip");
        return;
    }
    int page = 12;
    for (auto _ : state) {
        if (page > 100) {
            strip->ForgetThumbnailImages();
            page = 12;
        }
        strip->Thumbnail(page++, QSize(96, 119), 1.0);
    }
}

}  // namespace

BENCHMARK(BM_RepaintFaxAtFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFaxAt100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintColourAtFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintColourAt100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailFrameOf100Pages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_ThumbnailScrolledIntoView)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A private session and data root, on the offscreen platform.
    char tmpl[] = "/tmp/pageview-bench-XXXXXX";
    g_dir = mkdtemp(tmpl);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PELX_SESSION_DIR", (g_dir / "session").c_str(), 1);
    setenv("PELX_ROOT", (g_dir / "root").c_str(), 1);
    setenv("PELX_MSGBOX_SCRIPT", (g_dir / "answers.txt").c_str(), 1);
    FILE* f = std::fopen((g_dir / "answers.txt").c_str(), "w");
    if (f) {
        std::fputs("default OK\n", f);
        std::fclose(f);
    }
    QApplication qapp(argc, argv);
    pelx::config::InstallOptions o;
    o.root = g_dir / "root";
    o.programDir = binDir();
    if (!pelx::config::installProduct(o).ok)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
