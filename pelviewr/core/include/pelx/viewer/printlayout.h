#pragma once
// How a page goes on paper: its printed size from its resolution, the
// shrink rule for pages larger than the printable area, the paper that a
// fax print takes from the device, and the order of the pages of a job.

#include <cstdint>
#include <functional>
#include <vector>

namespace pelx::viewer {

// Paper codes of the printing system.
inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;
inline constexpr int kPaperA4 = 9;

// The paper code for the device's paper-size object (103): 2 letter,
// 3 legal, 26 A4; any other value, a value of another type than the
// enumeration (1), or a failed read gives letter.
int paperCodeFromDevice(bool readOk, int type, int32_t value);
// Asks the default device (as client "Viewer Fax Print"); letter when it
// does not answer.
inline constexpr const char* kFaxPrintClientName = "Viewer Fax Print";
int devicePaperCode();

struct PrintSize {
    int width = 0;
    int height = 0;
};

// A page of width x height pixels at xDpi x yDpi printed on a printer of
// printerXDpi x printerYDpi keeps its physical size. Without a resolution
// (0) the page takes the printer's own extent: pixel for pixel.
PrintSize printedSize(int width, int height, int xDpi, int yDpi, int printerXDpi, int printerYDpi);

// By how many percent `printed` exceeds `printable` (0 when it fits),
// rounded up, so that reducing by it always makes the page fit.
int overflowPercent(int printed, int printable);

// Shrink state of one print job: both set at its start.
struct ShrinkState {
    bool askShrink = true;  // the question may still come (once per job)
    bool shrink = true;     // overflowing pages are reduced
};

// Above this overflow the user decides (or -k decides for them).
inline constexpr int kShrinkQuestionPercent = 10;

struct PagePlacement {
    PrintSize size;         // as drawn, printer pixels
    int shrinkPercent = 0;  // by how much it was reduced
    bool asked = false;     // the question was shown for this page
};

// Places one page: `printed` from printedSize, `area` the printable area.
// `ask` shows the question and answers true to keep shrinking; it is
// called at most once per job, never with `keepShrinking` (-k) nor while
// printing a preview.
PagePlacement placePage(PrintSize printed, PrintSize area, ShrinkState& state, bool keepShrinking,
                        bool preview, const std::function<bool()>& ask);

// A job's range as the caller gives it ("no limit" as 0xFFFF, or a start
// above the end for the reverse order): the pages in print order, each in
// 1..pageCount.
inline constexpr unsigned kNoPageLimit = 0xFFFF;
std::vector<unsigned> jobPages(unsigned from, unsigned to, unsigned pageCount);

}  // namespace pelx::viewer
