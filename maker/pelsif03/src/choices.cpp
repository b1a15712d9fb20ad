/*
 * Holds the rules behind the scan dialogs: it brings the caller's record into range, picks preset
 * or custom values, and tracks which hints show. ScanChoice keeps the custom values apart from the
 * mode, so switching to a preset and back loses nothing. The constructor and the setters for mode,
 * custom values and text recognition end in updateHints, which compares what triggered reports
 * with each hint's stored state. result then writes the effective values and the hint flags into a
 * new record.
 */
#include "choices.h"

#include <algorithm>

namespace pelx::sif {
namespace {

constexpr std::array<PictureSettings, kPresetCount> kPresets = {{
    // Colour picture: what the device itself scans with.
    {.contrast = 2, .color = 2, .resolution = 2, .compression = 1, .crop = 0},
    // Black and white document: sharp text, small files, fax-ready.
    {.contrast = 2, .color = 0, .resolution = 4, .compression = 1, .crop = 0},
    // Grey picture.
    {.contrast = 2, .color = 1, .resolution = 2, .compression = 1, .crop = 0},
}};

int inRange(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

size_t slot(Hint h) {
    return static_cast<size_t>(h);
}

}  // namespace

// Clamping keeps the index inside the table: -1 gives the first preset and 3, the custom mode,
// gives the last, so callers test for custom first, as effective does.
PictureSettings presetSettings(int mode) {
    return kPresets[static_cast<size_t>(std::clamp(mode, 0, kPresetCount - 1))];
}

int dpiOf(int resolution) {
    return resolution >= 0 && resolution < static_cast<int>(kDpi.size())
               ? kDpi[static_cast<size_t>(resolution)]
               : 0;
}

bool isEnlarged(int resolution, bool native600) {
    return resolution == 6 || (resolution == 5 && !native600);
}

// The fallbacks come from a default PictureSettings, whose crop is 2 although the presets use 0. A
// contrast of 7 becomes 2, while a compression of -1 is within its range and stays.
PictureSettings customFrom(const ScanUISettings& s) {
    const PictureSettings d;
    PictureSettings v;
    v.contrast = inRange(s.nContrast, 0, kContrastSteps - 1, d.contrast);
    v.color = inRange(s.nColor, 0, 2, d.color);
    v.resolution = inRange(s.nResolution, 0, static_cast<int>(kDpi.size()) - 1, d.resolution);
    v.compression = inRange(s.nCompression, kCompressionNone, 2, d.compression);
    v.crop = inRange(s.nCrop, 0, 2, d.crop);
    return v;
}

int32_t& hintField(ScanUISettings& s, Hint h) {
    switch (h) {
        case Hint::Enlarged:
            return s.nNoEnlgDYK;
        case Hint::Ocr:
            return s.nNoOcrDYK;
        case Hint::Dpi300:
            return s.nNo300DYK;
        case Hint::Dpi600:
            return s.nNo600DYK;
        // Leaves the switch so that the return below serves this case and also gives the function
        // a reference to return for a value outside the enum.
        case Hint::Dpi1200:
            break;
    }
    return s.nNo1200DYK;
}

// Casting const away is harmless because the other overload only selects a field, and the value is
// copied out here.
int32_t hintField(const ScanUISettings& s, Hint h) {
    return hintField(const_cast<ScanUISettings&>(s), h);
}

bool hintOffered(Hint h, DialogKind kind) {
    return kind == DialogKind::Scan || (h != Hint::Ocr && h != Hint::Dpi300);
}

// Members are initialised in the order of their declaration, so ocrAvailable_ is set before ocr_
// reads it, and kind_ before the loop uses it. A hint this dialog does not offer gets a false flag
// whatever the record held, and so result reports it as 0.
ScanChoice::ScanChoice(const ScanUISettings& initial, DialogKind kind, bool ocrAvailable,
                       bool native600)
    : kind_(kind),
      ocrAvailable_(ocrAvailable && kind == DialogKind::Scan),
      native600_(native600),
      mode_(inRange(initial.nMode, 0, kModeCustom, 0)),
      custom_(customFrom(initial)),
      ocr_(ocrAvailable_ && initial.nOcrScan != 0) {
    for (Hint h : kHints) {
        off_[slot(h)] = hintOffered(h, kind_) && hintField(initial, h) != 0;
        // A hint already switched off, or one this dialog has no use for, never shows.
        hintState_[slot(h)] =
            off_[slot(h)] || !hintOffered(h, kind_) ? HintState::Done : HintState::NotYet;
    }
    // The initial values count as a first choice: a record with custom mode and resolution 4 opens
    // a scan dialog with the 300 dpi hint showing, unless that hint is off.
    updateHints();
}

void ScanChoice::setMode(int mode) {
    mode_ = inRange(mode, 0, kModeCustom, mode_);
    updateHints();
}

// Goes through a temporary record to reuse the range checks of customFrom; the record's other
// fields are not read there.
void ScanChoice::setCustom(const PictureSettings& values) {
    ScanUISettings s{};
    s.nContrast = values.contrast;
    s.nColor = values.color;
    s.nResolution = values.resolution;
    s.nCompression = values.compression;
    s.nCrop = values.crop;
    custom_ = customFrom(s);
    updateHints();
}

PictureSettings ScanChoice::effective() const {
    return mode_ == kModeCustom ? custom_ : presetSettings(mode_);
}

void ScanChoice::setOcr(bool on) {
    ocr_ = ocrAvailable_ && on;
    updateHints();
}

// Ignores the dialog kind and the off flags; hints ruled out by those were set to Done in the
// constructor, and updateHints never leaves that state. Resolution hints need custom mode, so a
// preset at 300 dpi brings up none.
bool ScanChoice::triggered(Hint h) const {
    const bool custom = mode_ == kModeCustom;
    const int res = custom_.resolution;
    switch (h) {
        case Hint::Enlarged:
            return custom && isEnlarged(res, native600_);
        case Hint::Ocr:
            return ocr_;
        case Hint::Dpi300:
            return custom && res == 4;
        case Hint::Dpi600:
            return custom && res == 5;
        case Hint::Dpi1200:
            return custom && res == 6;
    }
    return false;
}

// States only move forward, from NotYet to Showing to Done. Example without native 600 dpi: going
// from resolution 4 to 5 shows Enlarged and Dpi600 together. Going on to 6 ends Dpi600, as it is
// no longer triggered, and makes Dpi1200 fresh; Enlarged still applies but is not fresh, so the
// second pass ends it too. That pass must wait until the first has seen all hints, since a fresh
// one may come late in kHints.
void ScanChoice::updateHints() {
    std::array<bool, kHints.size()> fresh{};
    bool anyFresh = false;
    for (Hint h : kHints) {
        HintState& st = hintState_[slot(h)];
        const bool now = triggered(h);
        if (st == HintState::NotYet && now) {
            st = HintState::Showing;
            fresh[slot(h)] = anyFresh = true;
        } else if (st == HintState::Showing && !now) {
            st = HintState::Done;
        }
    }
    // New hints take the place of older ones, so that only what the last
    // choice brought up is shown.
    if (anyFresh)
        for (Hint h : kHints)
            if (hintState_[slot(h)] == HintState::Showing && !fresh[slot(h)])
                hintState_[slot(h)] = HintState::Done;
}

std::vector<Hint> ScanChoice::visibleHints() const {
    std::vector<Hint> out;
    for (Hint h : kHints)
        if (hintState_[slot(h)] == HintState::Showing)
            out.push_back(h);
    return out;
}

void ScanChoice::closeHint(Hint h) {
    if (hintState_[slot(h)] == HintState::Showing)
        hintState_[slot(h)] = HintState::Done;
}

// Only the flag for result changes; a hint that is showing stays until closeHint or updateHints
// ends it.
void ScanChoice::setHintOff(Hint h, bool off) {
    if (hintOffered(h, kind_))
        off_[slot(h)] = off;
}

bool ScanChoice::hintOff(Hint h) const {
    return off_[slot(h)];
}

// In a preset mode the picture fields are the preset's, so custom values entered earlier are not
// handed back.
ScanUISettings ScanChoice::result() const {
    const PictureSettings v = effective();
    ScanUISettings s{};
    s.nOcrScan = ocr_ ? 1 : 0;
    s.nContrast = v.contrast;
    s.nColor = v.color;
    s.nResolution = v.resolution;
    s.nMode = mode_;
    s.nCompression = v.compression;
    s.nCrop = v.crop;
    for (Hint h : kHints)
        hintField(s, h) = off_[slot(h)] ? 1 : 0;
    return s;
}

}  // namespace pelx::sif
