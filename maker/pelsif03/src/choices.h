#pragma once
// What the scan dialogs offer and what a choice gives, apart from any widget:
// the presets, the resolution table, the enlarged resolutions, and which
// "did you know" hints a choice brings up.

#include <array>
#include <vector>

#include "pelsif03.h"

namespace pelx::sif {

enum class DialogKind { Scan, Twain };

constexpr int kPresetCount = 3;
constexpr int kModeCustom = 3;
constexpr std::array<int, 7> kDpi = {75, 100, 150, 200, 300, 600, 1200};
constexpr int kContrastSteps = 5;
constexpr int kCompressionNone = -1;  // a stored "no compression", shown only when given

// The picture settings of a scan (the fields the presets fix).
struct PictureSettings {
    int contrast = 2;
    int color = 2;
    int resolution = 2;
    int compression = 1;
    int crop = 2;
    bool operator==(const PictureSettings&) const = default;
};

PictureSettings presetSettings(int mode);  // mode 0..2
int dpiOf(int resolution);
// 600 dpi is enlarged on a 300 dpi device, 1200 dpi on every device.
bool isEnlarged(int resolution, bool native600);

// The caller's custom values, each out-of-range index replaced by its
// default so that what is shown is what is returned. A compression of -1 is
// kept (it means "none").
PictureSettings customFrom(const ScanUISettings& initial);

enum class Hint { Enlarged, Ocr, Dpi300, Dpi600, Dpi1200 };
constexpr std::array<Hint, 5> kHints = {Hint::Enlarged, Hint::Ocr, Hint::Dpi300, Hint::Dpi600,
                                        Hint::Dpi1200};
int32_t& hintField(ScanUISettings& s, Hint h);
int32_t hintField(const ScanUISettings& s, Hint h);
// The TWAIN dialogs have no text recognition and do not keep the 300 dpi hint.
bool hintOffered(Hint h, DialogKind kind);

// The state of one dialog: the chosen mode and values, text recognition, and
// the hints with their "don't show again" flags. Each hint shows at most once
// per dialog: from the moment its choice is first made until that choice is
// undone, the user closes the hint, or a later choice brings up other hints.
class ScanChoice {
public:
    ScanChoice(const ScanUISettings& initial, DialogKind kind, bool ocrAvailable, bool native600);

    DialogKind kind() const { return kind_; }
    bool ocrAvailable() const { return ocrAvailable_; }
    bool native600() const { return native600_; }

    int mode() const { return mode_; }
    void setMode(int mode);
    const PictureSettings& custom() const { return custom_; }
    void setCustom(const PictureSettings& values);
    // What a scan would use now: the preset's values or the custom ones.
    PictureSettings effective() const;
    bool ocr() const { return ocr_; }
    void setOcr(bool on);

    // Hints showing now, in a fixed order.
    std::vector<Hint> visibleHints() const;
    void closeHint(Hint h);
    void setHintOff(Hint h, bool off);
    bool hintOff(Hint h) const;

    ScanUISettings result() const;

private:
    enum class HintState { NotYet, Showing, Done };
    bool triggered(Hint h) const;
    void updateHints();

    DialogKind kind_;
    bool ocrAvailable_;
    bool native600_;
    int mode_ = 0;
    PictureSettings custom_;
    bool ocr_ = false;
    std::array<bool, kHints.size()> off_{};
    std::array<HintState, kHints.size()> hintState_{};
};

}  // namespace pelx::sif
