/*
 * Runs the page view's image effects from one table whose rows give a command's dialog, limits and
 * texts, its view update hint and its failure context. The message map is built from the same
 * table, so a command reaches OnEffect, which finds its row, lets ask() fill an Answer and then
 * calls the imaging kit between BeginOperation and EndOperation. Whatever can refuse a command,
 * such as a cancelled dialog or a zero that would change nothing, is tested before the bracket
 * opens, so no snapshot is taken for it. Separation leaves the page alone and opens new documents
 * instead, and the panel commands are handed on to CAdjustPanel.
 */
#include "effectcommands.h"

#include <QWidget>
#include <cmath>
#include <string>

#include "adjustpanels.h"
#include "mainframe.h"
#include "pelx/afx/app.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/viewer/regionoperation.h"
#include "pelx/viewer/runmode.h"
#include "valuedialogs.h"
#include "viewrapp.h"
#include "viewrcommands.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::imaging;

namespace pelx::viewer::effects {
namespace {

// Selects the dialog that ask() opens. A kind added here without a case there falls through to
// false and behaves like a cancelled dialog.
enum class Ask { None, Value, Decimal, Range, List, Depth, Colour, ImageChoice };

// What an effect asks, and what it gives the kit.
struct Effect {
    UINT id;
    Ask ask;
    const char* title;
    const char* label;
    // Whole numbers for Value and Range, hundredths for Decimal: gamma's 1, 499 and 100 mean 0.01,
    // 4.99 and a start at 1.00.
    int min, max, initial, pageStep;
    // Its use depends on the kind: the caption of the combo box for Value, of the check box for
    // Decimal, and of the upper limit for Range.
    const char* listLabel;  // the choice list (value dialog) or the list dialog's items
    // Entries end with a bar. The zero-based position goes to the kit unchanged as the choice, so
    // reordering the entries changes what the command does.
    const char* items;
    // A value of 0 ends the command before the bracket opens. Halftone leaves this off because a
    // screen angle of 0 still changes the page.
    bool onlyNonZero;
    LPARAM hint;
    // Handed to EndOperation with the result to tell where a failure happened; a region operation
    // may replace it with its own.
    int context;
};

// Keeps a successful command from marking the page modified, as Separation needs because it only
// reads the page.
constexpr LPARAM kNoHint = 0;

// Rows are found by id, so their order is free but ids must be unique, since the first match wins.
// A new row is routed automatically, but it also needs a case in OnEffect; without one the command
// ends with the initial kErrNoImage.
const Effect kEffects[] = {
    {ID_EFFECT_POSTERIZE, Ask::Value, "Posterize", "&Levels", 2, 64, 2, 10, nullptr, nullptr, false,
     1, 807900},
    {ID_EFFECT_CONTRAST, Ask::Value, "Contrast", "&Change", -100, 100, 0, 10, nullptr, nullptr,
     true, 1, 803900},
    {ID_EFFECT_HISTO_CONTRAST, Ask::Value, "Histo-Contrast", "&Change", -100, 100, 0, 10, nullptr,
     nullptr, true, 1, 804400},
    {ID_EFFECT_HUE, Ask::Value, "Hue", "&Angle", -359, 359, 0, 10, nullptr, nullptr, true, 1,
     804600},
    {ID_EFFECT_ADD_NOISE, Ask::Value, "Add Noise", "&Level", 0, 100, 0, 10, "&Channel",
     "Master|Red|Green|Blue|", true, 16, 807200},
    {ID_EFFECT_AVERAGE, Ask::Value, "Average", "&Size", 3, 11, 3, 2, nullptr, nullptr, false, 16,
     807300},
    {ID_EFFECT_INVERT, Ask::None, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false, 16,
     807400},
    {ID_EFFECT_MEDIAN, Ask::Value, "Median", "&Size", 3, 11, 3, 2, nullptr, nullptr, false, 16,
     807700},
    {ID_EFFECT_MOSAIC, Ask::Value, "Mosaic", "&Size", 2, 64, 2, 10, nullptr, nullptr, false, 16,
     807800},
    {ID_EFFECT_SHARPEN, Ask::Value, "Sharpen", "&Change", -100, 100, 0, 10, nullptr, nullptr, true,
     16, 808000},
    {ID_EFFECT_EMBOSS, Ask::Value, "Emboss", "&Level", 0, 100, 50, 10, "&Direction",
     "North|North-East|East|South-East|South|South-West|West|North-West|", true, 16, 807600},
    {ID_EFFECT_HALFTONE, Ask::Value, "Halftone", "&Angle", -359, 359, 0, 10, "&Type", "Print|View|",
     false, 1, 804300},
    {ID_EFFECT_GAMMA, Ask::Decimal, "Gamma Correct", "&Value", 1, 499, 100, 10, nullptr, nullptr,
     false, 1, 804100},
    {ID_EFFECT_SHEAR, Ask::Decimal, "Shear", "&Angle", -4500, 4500, 0, 1000, "&Horizontal", nullptr,
     false, 2, 808900},
    {ID_EFFECT_INTENSITY, Ask::Range, "Intensity Detect", "&Min", 0, 255, 0, 10, "&Max", nullptr,
     false, 1, 804700},
    {ID_EFFECT_COLOR_DEPTH, Ask::Depth, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false, 1,
     803800},
    {ID_EFFECT_FILL, Ask::Colour, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false, 16,
     804000},
    {ID_EFFECT_SEPARATION, Ask::List, "Separation", "&Color Space", 0, 0, 0, 0, nullptr,
     "RGB|CMYK|HSV|HLS|CMY|", false, kNoHint, 805000},
    {ID_EFFECT_COMBINE, Ask::ImageChoice, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false, 16,
     808100},
    {ID_EFFECT_EDGE_ENHANCE, Ask::None, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false, 16,
     807500},
    {ID_EFFECT_DESPECKLE_BLACK, Ask::None, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false,
     16, 806901},
    {ID_EFFECT_DESPECKLE_WHITE, Ask::None, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false,
     16, 807001},
    {ID_EFFECT_DESPECKLE_FAX, Ask::None, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, false, 16,
     807100},
};

const Effect* effectOf(UINT id) {
    for (const Effect& e : kEffects)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The answers of the dialog.
struct Answer {
    int value = 0;  // the integer, or the decimal in hundredths
    int choice = 0;
    int high = 0;
    // The direction flag for Shear; for Combine, true averages the two images and false copies.
    bool check = false;
    int bitsPerPixel = 0;
    uint32_t flags = 0;
    // Packed as 0xRRGGBB, the reverse byte order of a COLORREF.
    uint32_t rgb = 0;
};

// The top-level window, not the view itself, so that a dialog is modal to the whole frame. Null
// when the view has no widget.
QWidget* owner(CViewrView& view) {
    return view.GetWidget() ? view.GetWidget()->window() : nullptr;
}

// Lists documents template by template, including the one being edited. Combine uses this order
// twice, for the titles in its dialog and for turning the chosen index back into a document, so
// both uses must see the same sequence.
std::vector<CViewrDoc*> openDocuments() {
    std::vector<CViewrDoc*> out;
    if (CWinApp* app = AfxGetApp())
        for (const auto& t : app->GetTemplates())
            for (CDocument* d : t->GetDocuments())
                if (auto* doc = dynamic_cast<CViewrDoc*>(d))
                    out.push_back(doc);
    return out;
}

// Returns false when the dialog ends with anything but 1 (OK). The answer is written only after
// OK, so a cancelled dialog leaves it at its defaults.
bool ask(const Effect& e, CViewrView& view, Answer& a) {
    switch (e.ask) {
        case Ask::None:
            return true;
        case Ask::Value: {
            CValueDialog d(owner(view));
            d.m_strTitle = e.title;
            d.m_strLabel = e.label;
            d.m_nMin = e.min;
            d.m_nMax = e.max;
            d.m_nValue = e.initial;
            d.m_nPageStep = e.pageStep;
            if (e.items) {
                d.m_strItems = e.items;
                d.m_strListLabel = e.listLabel;
                d.m_bShowList = true;
            }
            if (d.DoModal() != 1)
                return false;
            a.value = d.m_nValue;
            a.choice = d.m_nChoice;
            return true;
        }
        case Ask::Decimal: {
            CFloatValueDialog d(owner(view));
            d.m_strTitle = e.title;
            d.m_strLabel = e.label;
            // The table holds hundredths so that it can stay integral; shear's -4500 and 4500
            // become -45.0 and 45.0 degrees.
            d.m_fMin = float(e.min) / 100.0f;
            d.m_fMax = float(e.max) / 100.0f;
            d.m_fValue = float(e.initial) / 100.0f;
            // Gamma spans less than 5 in all, so it gets finer steps than the dialog's own.
            if (e.id == ID_EFFECT_GAMMA) {
                d.m_fLineStep = 0.01f;
                d.m_fPageStep = 0.1f;
            }
            if (e.listLabel) {
                d.m_strCheckLabel = e.listLabel;
                d.m_bShowCheck = d.m_bCheck = true;
            }
            if (d.DoModal() != 1)
                return false;
            // Goes back to the table's hundredths: -20.5 is returned as -2050.
            a.value = TruncHundredths(d.m_fValue);
            a.check = d.m_bCheck;
            return true;
        }
        case Ask::Range: {
            CRangeDialog d(owner(view));
            d.m_strTitle = e.title;
            d.m_strLowLabel = e.label;
            d.m_strHighLabel = e.listLabel;
            d.m_nMin = e.min;
            d.m_nMax = e.max;
            // Opens on the full span, so OK at once selects 0 to 255.
            d.m_nLow = e.min;
            d.m_nHigh = e.max;
            if (d.DoModal() != 1)
                return false;
            a.value = d.m_nLow;
            a.high = d.m_nHigh;
            return true;
        }
        case Ask::List: {
            CListChoiceDialog d(owner(view));
            d.m_strTitle = e.title;
            d.m_strLabel = e.label;
            d.m_strItems = e.items;
            if (d.DoModal() != 1)
                return false;
            a.choice = d.m_nChoice;
            return true;
        }
        case Ask::Depth: {
            CColorDepthDialog d(owner(view));
            // Relies on OnEffect having found a page before it calls ask().
            d.m_nBitsPerPixel = view.PageImage()->bitsPerPixel;
            if (d.DoModal() != 1)
                return false;
            a.bitsPerPixel = d.m_nBitsPerPixel;
            a.flags = d.m_nFlags;
            return true;
        }
        case Ask::Colour: {
            CColorDialog d(RGB(255, 255, 255), owner(view));
            if (d.DoModal() != 1)
                return false;
            const COLORREF c = d.GetColor();
            // A COLORREF keeps red in its low byte, so the channels are repacked: orange 255, 128,
            // 0 is 0x0080FF there and 0xFF8000 here.
            a.rgb =
                uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
            return true;
        }
        case Ask::ImageChoice: {
            CImageChoiceDialog d(owner(view));
            for (CViewrDoc* doc : openDocuments())
                d.m_titles.push_back(doc->GetTitle());
            if (d.DoModal() != 1)
                return false;
            a.choice = d.m_nChoice;
            a.check = d.m_bCheck;
            return true;
        }
    }
    return false;
}

PixelRect pixelRect(const CRect& r) {
    return PixelRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace

// The factory makes a handler for the view it is given. The handler keeps a reference to that view
// and must not outlive it.
void RegisterEffectCommands() {
    RegisterViewCommands([](CViewrView& view) -> std::unique_ptr<CCmdTarget> {
        return std::make_unique<CEffectCommands>(view);
    });
}

const CMessageMap* CEffectCommands::ThisMap() {
    // Built at the first call and kept for the life of the program, so the returned pointer stays
    // valid for every handler.
    static const CMessageMap map = [] {
        // The builder changes the table in place; each call returns it again.
        MessageMapOf<CEffectCommands> m(CCmdTarget::ThisMap());
        for (const Effect& e : kEffects)
            std::move(m)
                .CommandRange(e.id, e.id, &CEffectCommands::OnEffect)
                .UpdateUIRange(e.id, e.id, &CEffectCommands::OnUpdateEffect);
        for (UINT id : kPanelCommands)
            std::move(m).CommandRange(id, id, &CEffectCommands::OnPanel);
        return CMessageMap(m);
    }();
    return &map;
}

CEffectCommands::CEffectCommands(CViewrView& view) : view_(view) {}

CEffectCommands::~CEffectCommands() = default;

// Asked afresh each time instead of being stored, so a closed panel cannot leave a stale pointer
// here.
CAdjustPanel* CEffectCommands::Panel() const {
    return CAdjustPanel::Current(view_);
}

void CEffectCommands::OnUpdateEffect(CCmdUI* ui) {
    const ImageRecord* img = view_.PageImage();
    bool on = img && !view_.PanelOpen();
    if (on) {
        switch (ui->m_nID) {
            case ID_EFFECT_EDGE_ENHANCE:
                // Leaves out 1, 4 and 8 bit pages. OnEffect repeats this limit and the 1-bit one,
                // and the two places must agree.
                on = img->bitsPerPixel >= 9;
                break;
            case ID_EFFECT_DESPECKLE_BLACK:
            case ID_EFFECT_DESPECKLE_WHITE:
            case ID_EFFECT_DESPECKLE_FAX:
                on = img->bitsPerPixel == 1;
                break;
            case ID_EFFECT_COMBINE:
                on = !openDocuments().empty();
                break;
            default:
                break;
        }
    }
    ui->Enable(on);
}

void CEffectCommands::OnEffect(UINT id) {
    const Effect* e = effectOf(id);
    ImageRecord* img = view_.PageImage();
    // Repeats the enabling conditions, so a command that arrives without its state having been
    // asked for is still refused.
    if (!e || !img || view_.PanelOpen())
        return;
    // The 1-bit-only operations do nothing on other pages.
    const bool oneBitOnly = id == ID_EFFECT_DESPECKLE_BLACK || id == ID_EFFECT_DESPECKLE_WHITE ||
                            id == ID_EFFECT_DESPECKLE_FAX;
    if (oneBitOnly && img->bitsPerPixel != 1)
        return;
    if (id == ID_EFFECT_EDGE_ENHANCE && img->bitsPerPixel < 9)
        return;
    Answer a;
    if (!ask(*e, view_, a))
        return;
    if (e->onlyNonZero && a.value == 0)
        return;
    view_.BeginOperation(true);
    // Read again inside the bracket instead of reusing the pointer obtained before the dialog ran.
    img = view_.PageImage();
    // Starts as a failure, so a missing page or an id without a case below is not taken for
    // success.
    int r = kErrNoImage;
    int context = e->context;
    if (img) {
        switch (id) {
            case ID_EFFECT_POSTERIZE:
                r = posterize(*img, a.value);
                break;
            case ID_EFFECT_CONTRAST:
                // The dialog asks whole percents and the kit takes tenths: 30 becomes 300. Hue,
                // filter sizes and level counts are passed unscaled.
                r = contrast(*img, a.value * 10);
                break;
            case ID_EFFECT_HISTO_CONTRAST:
                r = histogramContrast(*img, a.value * 10);
                break;
            case ID_EFFECT_HUE:
                r = hue(*img, a.value);
                break;
            case ID_EFFECT_ADD_NOISE:
                r = addNoise(*img, a.value * 10, a.choice);
                break;
            case ID_EFFECT_AVERAGE:
                r = averageFilter(*img, a.value);
                break;
            case ID_EFFECT_INVERT:
                r = invertColours(*img);
                break;
            case ID_EFFECT_MEDIAN:
                r = medianFilter(*img, a.value);
                break;
            case ID_EFFECT_MOSAIC:
                r = mosaic(*img, a.value);
                break;
            case ID_EFFECT_SHARPEN:
                r = sharpen(*img, a.value * 10);
                break;
            case ID_EFFECT_EMBOSS:
                r = emboss(*img, a.choice, a.value * 10);
                break;
            case ID_EFFECT_HALFTONE:
                // Whole degrees become hundredths, so 45 is passed as 4500. Shear below is already
                // in hundredths and needs no factor.
                r = halftone(*img, a.choice, a.value * 100);
                break;
            case ID_EFFECT_GAMMA:
                r = gammaCorrect(*img, a.value);
                break;
            case ID_EFFECT_SHEAR:
                r = shear(*img, a.value, a.check, 0xFFFFFF);
                break;
            case ID_EFFECT_INTENSITY:
                r = intensityDetect(*img, a.value, a.high);
                break;
            case ID_EFFECT_COLOR_DEPTH:
                r = convertColors(*img, a.bitsPerPixel, a.flags);
                break;
            case ID_EFFECT_FILL:
                r = fillColour(*img, uint8_t(a.rgb >> 16), uint8_t(a.rgb >> 8), uint8_t(a.rgb));
                break;
            case ID_EFFECT_SEPARATION:
                r = runSeparation(a.choice);
                break;
            case ID_EFFECT_COMBINE: {
                const auto docs = openDocuments();
                // The index refers to the list the dialog showed, rebuilt here in the same order,
                // and is checked against its current length.
                const ImageRecord* other = a.choice >= 0 && a.choice < int(docs.size())
                                               ? docs[std::size_t(a.choice)]->CurrentImage()
                                               : nullptr;
                if (!other || !other->allocated()) {
                    r = kErrNoImage;
                } else if (other == img) {
                    ImageRecord copy;  // the page combined with itself
                    r = copyImage(copy, *img);
                    if (r == kSuccess)
                        r = blendImages(*img, copy, a.check ? BlendMode::Average : BlendMode::Copy);
                } else {
                    r = blendImages(*img, *other, a.check ? BlendMode::Average : BlendMode::Copy);
                }
                break;
            }
            case ID_EFFECT_EDGE_ENHANCE: {
                // The outlines of a copy are added back onto the page.
                ImageRecord outlines;
                // Edge detection alters the image it is given, so it runs on a copy. The page is
                // touched only by the last blend, and a failure in either earlier step skips it.
                r = copyImage(outlines, *img);
                if (r == kSuccess)
                    r = edgeDetect(outlines);
                if (r == kSuccess)
                    r = blendImages(*img, outlines, BlendMode::Add);
                break;
            }
            case ID_EFFECT_DESPECKLE_BLACK:
            case ID_EFFECT_DESPECKLE_WHITE:
            case ID_EFFECT_DESPECKLE_FAX:
                if (view_.HasRegion()) {
                    const int type = id == ID_EFFECT_DESPECKLE_BLACK   ? kRegionDespeckleBlack
                                     : id == ID_EFFECT_DESPECKLE_WHITE ? kRegionDespeckleWhite
                                                                       : kRegionDespeckle;
                    const RegionOperationResult rr =
                        runRegionOperation(*img, pixelRect(view_.RegionRect()), type);
                    r = rr.result;
                    // Zero means the operation named no place of its own, and the table's number
                    // stands.
                    if (rr.context)
                        context = rr.context;
                } else {
                    r = despeckle(*img);
                }
                break;
            default:
                break;
        }
    }
    // A failed effect neither marks the document modified nor sends the hint, but the bracket
    // below is closed on either outcome.
    if (r == kSuccess && e->hint != kNoHint)
        view_.MarkModifiedAndUpdate(e->hint);
    view_.EndOperation(r, context);
}

// Splits the page into planes and opens each as a document. It works on local images and never
// writes to the page; the returned code goes to OnEffect's bracket.
int CEffectCommands::runSeparation(int space) {
    const ImageRecord* img = view_.PageImage();
    const int n = colourSeparationPlanes(space);
    if (!img || n == 0)
        return kErrInvalidParameter;
    // Four is enough for the largest space offered, CMYK.
    ImageRecord planes[4];
    const int r = separateColours(*img, space, planes);
    if (r != kSuccess)
        return r;
    CViewrApp* app = ViewrApp();
    if (!app || !app->m_pActiveTemplate)
        return kSuccess;
    // Each plane becomes a new untitled document in its own window.
    const int kind = app->m_nNewDocKind;
    for (int i = 0; i < n; ++i) {
        // OpenDocumentFile with a null name takes no arguments about its content, so the source
        // and the document kind are passed through these two shared variables and must be set
        // before the call.
        CViewrDoc::s_pCopySource = &planes[i];
        app->m_nNewDocKind = kNewCopy;
        CDocument* doc = app->m_pActiveTemplate->OpenDocumentFile(nullptr);
        if (doc && !doc->GetViews().empty())
            doc->GetViews().front()->OnCmdMsg(ID_VIEW_FIT, nullptr);
    }
    // The planes die when this function returns, so the pointer to them must be cleared, and the
    // earlier kind is put back for the next new document.
    CViewrDoc::s_pCopySource = nullptr;
    app->m_nNewDocKind = kind;
    return kSuccess;
}

// Does nothing while a panel is open or without a page. The opened panel is not kept here; Panel()
// finds it through the view.
void CEffectCommands::OnPanel(UINT id) {
    if (view_.PanelOpen() || !view_.PageImage())
        return;
    CAdjustPanel::Open(view_, id);
}

}  // namespace pelx::viewer::effects
