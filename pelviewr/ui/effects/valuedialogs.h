#pragma once
// The small modal dialogs the image effects ask their parameters with: an
// integer value (with an optional choice list), a decimal value (with an
// optional check box), a low / high range, a choice from a list, and the
// colour depth with its dither options. Controls keep their numbers, so the
// commands and the tests reach them by number.
//
// Every value typed is checked against the dialog's range when OK is
// pressed: a value outside it (or text that is no number) shows the range
// message and the dialog stays open with the value selected.

#include <cstdint>
#include <string>
#include <vector>

#include "pelmfc03/vantledialog.h"

class QSlider;

namespace pelx::viewer::effects {

// Templates and controls.
constexpr UINT IDD_VALUE = 3402;
constexpr UINT IDD_LIST_CHOICE = 3403;
constexpr UINT IDD_RANGE = 3404;
constexpr UINT IDD_FLOAT_VALUE = 3406;
constexpr UINT IDD_COLOR_DEPTH = 3407;
constexpr UINT IDD_IMAGE_CHOICE = 3408;
constexpr int IDC_VALUE_EDIT = 7000;
constexpr int IDC_VALUE_SLIDER = 7001;
constexpr int IDC_VALUE_LABEL = 7002;
constexpr int IDC_CHOICE_LIST = 7003;
constexpr int IDC_HIGH_EDIT = 7009;
constexpr int IDC_CHECK = 7012;
constexpr int IDC_HIGH_SLIDER = 7016;
constexpr int IDC_CHOICE_COMBO = 7018;
constexpr int IDC_SECOND_LABEL = 7021;  // the list's label; the high value's label
constexpr int IDC_DEPTH_1 = 7027;
constexpr int IDC_IMAGE_CHECK = 7027;  // the image choice's check box
constexpr int IDC_DEPTH_4 = 7029;
constexpr int IDC_DEPTH_8 = 7030;
constexpr int IDC_DEPTH_16 = 7031;
constexpr int IDC_DEPTH_24 = 7032;
constexpr int IDC_DEPTH_32 = 7033;
constexpr int IDC_DITHER_GROUP = 7021;
constexpr int IDC_DITHER_NONE = 7034;
constexpr int IDC_DITHER_DIFFUSION = 7035;
constexpr int IDC_DITHER_ORDERED = 7062;

// Texts of the resource module (with built-in English when it lacks them).
constexpr UINT IDS_RANGE_INT = 7620;    // "%d" "%d"
constexpr UINT IDS_RANGE_FLOAT = 7621;  // "%.2f" "%.2f"
constexpr UINT IDS_DEPTH_TITLE = 7622;
constexpr UINT IDS_DEPTH_CHOICES = 7623;  // six items in the "|" form
constexpr UINT IDS_DITHER_TEXTS = 7624;   // group, none, diffusion, ordered
constexpr UINT IDS_DEPTH_GROUP = 7625;
constexpr UINT IDS_IMAGE_CHOICE = 7626;  // title, list label, check box

// A decimal value in hundredths, truncated (a value such as 0.29, which a
// float holds as 0.28999..., still gives 29).
int TruncHundredths(double value);

// Splits "a|b|c|" into its items (each item is followed by "|"; a last item
// without one is taken too).
std::vector<std::string> SplitItems(const std::string& items);

// An integer value between a minimum and a maximum, with a slider.
class CValueDialog : public CVantleDialog {
public:
    explicit CValueDialog(QWidget* parent = nullptr);

    std::string m_strTitle;
    std::string m_strLabel;
    int m_nValue = 0;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nLineStep = 1;
    int m_nPageStep = 10;
    // The optional choice list (combo 7018 with label 7021).
    std::string m_strItems;
    std::string m_strListLabel;
    int m_nChoice = 0;
    bool m_bShowList = false;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QSlider* slider_ = nullptr;
};

// A decimal value; the slider moves in hundredths (position = value x 100).
class CFloatValueDialog : public CVantleDialog {
public:
    explicit CFloatValueDialog(QWidget* parent = nullptr);

    std::string m_strTitle;
    std::string m_strLabel;
    float m_fValue = 0.0f;
    float m_fMin = 0.0f;
    float m_fMax = 100.0f;
    float m_fLineStep = 1.0f;
    float m_fPageStep = 10.0f;
    float m_fScale = 100.0f;
    // The optional check box (control 7012).
    std::string m_strCheckLabel;
    bool m_bCheck = false;
    bool m_bShowCheck = false;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int position(float value) const;
    QSlider* slider_ = nullptr;
};

// A low and a high value within one common range.
class CRangeDialog : public CVantleDialog {
public:
    explicit CRangeDialog(QWidget* parent = nullptr);

    std::string m_strTitle;
    std::string m_strLowLabel;
    std::string m_strHighLabel;
    int m_nLow = 0;
    int m_nHigh = 100;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nLineStep = 1;
    int m_nPageStep = 10;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QSlider* low_ = nullptr;
    QSlider* high_ = nullptr;
};

// One item of a list (list box 7003); a double click chooses as OK does.
class CListChoiceDialog : public CVantleDialog {
public:
    explicit CListChoiceDialog(QWidget* parent = nullptr);

    std::string m_strTitle;
    std::string m_strLabel;
    std::string m_strItems;
    int m_nChoice = 0;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

// Bits per pixel (1, 4, 8, 16, 24, 32) and how to reduce colours: the dither
// options count only below 9 bits per pixel.
class CColorDepthDialog : public CVantleDialog {
public:
    explicit CColorDepthDialog(QWidget* parent = nullptr);

    int m_nBitsPerPixel = 24;  // in: the page's own; out: the choice
    // out: the conversion flags word (see ColorDepthFlags).
    uint32_t m_nFlags = 0;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // The flags word for a depth and the dither buttons: 1 (fixed palette)
    // or 4 (true colour) above 8 bits; below 9 bits 0x10000 for error
    // diffusion and 0x70000 for ordered dither (none adds nothing).
    static uint32_t ColorDepthFlags(int bitsPerPixel, bool none, bool diffusion);

private:
    void updateDither();
};

// One of the open documents (combo 7018, the first chosen) and a check box
// (7027, initially checked).
class CImageChoiceDialog : public CVantleDialog {
public:
    explicit CImageChoiceDialog(QWidget* parent = nullptr);

    std::vector<std::string> m_titles;  // in: the documents' titles
    int m_nChoice = 0;                  // out: the index chosen
    bool m_bCheck = true;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace pelx::viewer::effects
