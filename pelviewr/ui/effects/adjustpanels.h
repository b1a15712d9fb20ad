#pragma once
// The adjustment panels: modeless dialogs shown beside the page (the view's
// side pane) with a live preview of the change on a reduced copy of the
// page, or of its region. OK applies the change to the page in the view's
// operation bracket (with an undo snapshot) and closes; Cancel closes. Only
// one panel is open at a time; the page changes only at OK.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelmfc03/vantledialog.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/viewer/regionoperation.h"

class CBitmapPaletteWnd;
class CViewrView;
class QSlider;
class QLineEdit;

namespace pelx::viewer::effects {

// The commands that open the panels.
constexpr UINT kPanelCommands[] = {36340, 36335, 36341, 36337, 36171};

// Controls.
constexpr int IDC_PREVIEW = 7133;
constexpr int IDC_BRIGHTNESS_SLIDER = 7130, IDC_BRIGHTNESS_EDIT = 7140;
constexpr int IDC_CONTRAST_SLIDER = 7131, IDC_CONTRAST_EDIT = 7141;
constexpr int IDC_HUE_SLIDER = 7128, IDC_HUE_EDIT = 7137;
constexpr int IDC_SATURATION_SLIDER = 7129, IDC_SATURATION_EDIT = 7139;
constexpr int IDC_SHARPEN_SLIDER = 7170, IDC_SHARPEN_EDIT = 7171;
constexpr int IDC_ANGLE_SLIDER = 7184, IDC_ANGLE_EDIT = 7162, IDC_MIRROR = 7181;
constexpr int IDC_ROTATE_RESET = 7163, IDC_ROTATE_PLUS90 = 7157, IDC_ROTATE_MINUS90 = 7156,
              IDC_ROTATE_FLIP = 7158;
constexpr int IDC_ANGLE_LABEL = 7185, IDC_ANGLE_MIN = 7186, IDC_ANGLE_MAX = 7187;
constexpr int IDC_WIDTH_PIXELS = 7082, IDC_HEIGHT_PIXELS = 7083, IDC_WIDTH_SLIDER = 7084,
              IDC_HEIGHT_SLIDER = 7087;
constexpr int IDC_WIDTH_CM = 7008, IDC_HEIGHT_CM = 7011, IDC_WIDTH_INCHES = 7005,
              IDC_HEIGHT_INCHES = 7015;
constexpr int IDC_KEEP_ASPECT = 7088, IDC_WIDTH_PERCENT = 7089, IDC_HEIGHT_PERCENT = 7090,
              IDC_SIZE_KB = 7091, IDC_RESOLUTION_BUTTON = 7180;
constexpr int IDC_XRES_EDIT = 7020, IDC_YRES_EDIT = 7023, IDC_RESAMPLE = 7177,
              IDC_NO_RESAMPLE = 7178;
constexpr UINT ID_PANEL_RESET = 3414;

// The leading integer of an edit's text: an optional minus sign and digits,
// 0 when there is none.
int LeadingInteger(const std::string& text);
// a + 360 or a - 360 so that the angle lies within -180..180.
int WrapAngle(int angle);
// Integer a * b / c rounded to the nearest, as the system's MulDiv does.
int MulDiv(int a, int b, int c);

// The preview: paints the image it is given over its whole client area.
// Fit() keeps the rectangle it was first placed in and centres itself there
// at exactly the image's size.
class CPreviewCtrl : public QWidget {
public:
    explicit CPreviewCtrl(QWidget* parent);
    void SetImage(const pelx::imaging::ImageRecord* image);
    void Fit();
    QRect Area() const { return area_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    const pelx::imaging::ImageRecord* image_ = nullptr;
    QRect area_;
    bool placed_ = false;
};

class CAdjustPanel : public CVantleDialog {
public:
    // Opens the panel of a command beside the page; null when none opens.
    static CAdjustPanel* Open(CViewrView& view, UINT command);
    // The panel open on the view, or null.
    static CAdjustPanel* Current(const CViewrView& view);

    CAdjustPanel(CViewrView& view, UINT templateId, UINT helpContext);
    ~CAdjustPanel() override;

    void OnOK() override;
    void OnCancel() override;
    // Restores the preview from its base and every value to 0.
    virtual void OnReset();

    const pelx::imaging::ImageRecord& Preview() const { return preview_; }
    const pelx::imaging::ImageRecord& PreviewBase() const { return base_; }
    const pelx::imaging::ImageRecord& WorkImage() const { return work_; }
    bool OnRegion() const { return onRegion_; }
    // Rebuilds the preview from its base with the values shown now.
    void UpdatePreview();

protected:
    // The common preparation: work image, fitted preview and its base.
    // contexts: whole-page copy, region bounds, rectangle copy.
    void Prepare(const int contexts[3]);
    // The preview size for a work image of w x h within the control's area.
    virtual QSize FitSize(int w, int h, QSize area) const;
    // The panel's operations on an image (the preview or the page): the kit
    // result and, through `context`, the place of a failure.
    virtual int ApplyTo(pelx::imaging::ImageRecord& image, int& context) = 0;
    virtual void Apply() = 0;
    // Applies one operation to the page, or to its region.
    int ApplyToPage(const std::function<int(pelx::imaging::ImageRecord&)>& op);
    // Closes: tells the frame, gives the pane back.
    void Close(int ok);

    CPreviewCtrl* MakePreview(QWidget* parent);
    // A bitmap of the resource module in a palette window numbered ctrlId.
    QWidget* Bitmap(UINT bitmapId, int ctrlId);
    // A slider and its edit in step over min..max (line 1, page 10).
    void Pair(int sliderId, int editId, int min, int max);
    int Value(int sliderId) const;
    void SetValue(int sliderId, int value);

    CViewrView& view_;
    pelx::imaging::ImageRecord work_, preview_, base_;
    CPreviewCtrl* previewCtrl_ = nullptr;
    bool onRegion_ = false;
    pelx::viewer::PixelRect region_;
    bool previewReports_ = false;  // preview failures are reported (hue panel)

private:
    bool closing_ = false;
    std::vector<std::unique_ptr<CBitmapPaletteWnd>> bitmaps_;
};

// Brightness (then contrast), in tenths of a percent.
class CBrightnessPanel : public CAdjustPanel {
public:
    explicit CBrightnessPanel(CViewrView& view);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    int ApplyTo(pelx::imaging::ImageRecord& image, int& context) override;
    void Apply() override;
};

class CHuePanel : public CAdjustPanel {
public:
    explicit CHuePanel(CViewrView& view);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    int ApplyTo(pelx::imaging::ImageRecord& image, int& context) override;
    void Apply() override;
};

class CSharpenPanel : public CAdjustPanel {
public:
    explicit CSharpenPanel(CViewrView& view);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    int ApplyTo(pelx::imaging::ImageRecord& image, int& context) override;
    void Apply() override;
};

class CRotatePanel : public CAdjustPanel {
public:
    explicit CRotatePanel(CViewrView& view);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    int ApplyTo(pelx::imaging::ImageRecord& image, int& context) override;
    void Apply() override;
    void OnReset() override;
    void OnPlus90();
    void OnMinus90();
    void OnFlip();
    int Angle() const;
    bool Mirror() const;

protected:
    QSize FitSize(int w, int h, QSize area) const override;
};

// The values of the image-size panel, without a window.
struct ResizeValues {
    int startWidth = 1, startHeight = 1;
    int width = 1, height = 1;
    int xResolution = 96, yResolution = 96;
    int bitsPerPixel = 24;
    bool keepAspect = true;
    bool resample = true;

    static constexpr int kMax = 16384;
    // With keep aspect the other side follows (at least 1); values are cut
    // to 1..16384.
    void SetWidth(int w);
    void SetHeight(int h);
    void SetWidthInches(double inches);
    void SetHeightInches(double inches);
    void SetWidthCm(double cm);
    void SetHeightCm(double cm);
    void SetKeepAspect(bool keep);  // switching on restores the starting size
    double WidthInches() const { return double(width) / xResolution; }
    double HeightInches() const { return double(height) / yResolution; }
    double WidthCm() const { return WidthInches() * 2.54; }
    double HeightCm() const { return HeightInches() * 2.54; }
    double WidthPercent() const { return 100.0 * width / startWidth; }
    double HeightPercent() const { return 100.0 * height / startHeight; }
    double Kilobytes() const { return double(bitsPerPixel) * width * height * 0.000125; }
};

class CResizePanel : public CAdjustPanel {
public:
    explicit CResizePanel(CViewrView& view);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    int ApplyTo(pelx::imaging::ImageRecord& image, int& context) override;
    void Apply() override;
    void OnResolution();

    ResizeValues m_values;
    int m_nStartXRes = 0, m_nStartYRes = 0;

private:
    void show(int skipId = 0);
    void edited(int id);
    bool updating_ = false;
};

// Horizontal and vertical resolution and whether resizing resamples.
class CResolutionDialog : public CVantleDialog {
public:
    explicit CResolutionDialog(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

    int m_nXResolution = 96, m_nYResolution = 96;
    int m_nResample = 1;
};

}  // namespace pelx::viewer::effects
