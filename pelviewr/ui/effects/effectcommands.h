#pragma once
// The image effects of the page view: each command asks its parameters in a
// small modal dialog (or none) and applies one operation of the imaging kit
// to the page image inside the view's operation bracket, with an undo
// snapshot. The adjustment panels (brightness and contrast, hue and
// saturation, sharpen, rotate, image size) open beside the page from here
// too (adjustpanels.h).

#include <memory>

#include "pelx/afx/cmdtarget.h"

class CViewrView;

namespace pelx::viewer::effects {

class CAdjustPanel;

// Commands.
constexpr UINT ID_EFFECT_POSTERIZE = 36177;
constexpr UINT ID_EFFECT_CONTRAST = 36201;
constexpr UINT ID_EFFECT_HISTO_CONTRAST = 36221;
constexpr UINT ID_EFFECT_HUE = 36202;
constexpr UINT ID_EFFECT_ADD_NOISE = 36183;
constexpr UINT ID_EFFECT_AVERAGE = 36179;
constexpr UINT ID_EFFECT_INVERT = 36182;
constexpr UINT ID_EFFECT_MEDIAN = 36180;
constexpr UINT ID_EFFECT_MOSAIC = 36178;
constexpr UINT ID_EFFECT_SHARPEN = 36181;
constexpr UINT ID_EFFECT_EMBOSS = 36184;
constexpr UINT ID_EFFECT_HALFTONE = 36227;
constexpr UINT ID_EFFECT_GAMMA = 36206;
constexpr UINT ID_EFFECT_SHEAR = 36170;
constexpr UINT ID_EFFECT_INTENSITY = 36207;
constexpr UINT ID_EFFECT_COLOR_DEPTH = 36198;
constexpr UINT ID_EFFECT_FILL = 36228;
constexpr UINT ID_EFFECT_SEPARATION = 36240;
constexpr UINT ID_EFFECT_COMBINE = 36185;
constexpr UINT ID_EFFECT_EDGE_ENHANCE = 36186;
constexpr UINT ID_EFFECT_DESPECKLE_BLACK = 36194;
constexpr UINT ID_EFFECT_DESPECKLE_WHITE = 36193;
constexpr UINT ID_EFFECT_DESPECKLE_FAX = 36253;

// Registers the effects' command table with every page view (once, at
// start-up).
void RegisterEffectCommands();

class CEffectCommands : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CEffectCommands(CViewrView& view);
    ~CEffectCommands() override;

    void OnEffect(UINT id);
    void OnUpdateEffect(CCmdUI* ui);
    void OnPanel(UINT id);

    // The panel open now (null when none).
    CAdjustPanel* Panel() const;

private:
    int runSeparation(int space);
    int runCombine();
    CViewrView& view_;
};

}  // namespace pelx::viewer::effects
