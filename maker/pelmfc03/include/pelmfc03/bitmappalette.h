#pragma once
// Bitmap buttons and windows. A palette button shows one image of a strip
// of state images (normal, pressed or checked, focused, disabled; missing
// states use the normal image), scaled smoothly to the button. A palette
// window shows one bitmap in a control's place.

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "pelx/afx/wnd.h"

class CBitmapPaletteButton : public CWnd {
public:
    // `states` images side by side in `strip`.
    bool Create(const CRect& rect, QWidget* parent, UINT id, const QImage& strip, int states = 1);
    void SetCheck(bool checked);
    bool GetCheck() const;
    QAbstractButton* GetButton() const;
    // The image of a state: 0 normal, 1 pressed/checked, 2 focused, 3 disabled.
    QImage StateImage(int state) const;
};

// How a palette window places its bitmap.
constexpr DWORD BPW_CENTRE = 0, BPW_STRETCH = 2, BPW_FIT = 6;

class CBitmapPaletteWnd : public CWnd {
public:
    bool Create(const CRect& rect, QWidget* parent, UINT id, DWORD style = BPW_FIT);
    // Takes the place (and number) of an existing control, as the dialogs'
    // preview places do.
    bool Attach(QWidget* control, DWORD style = BPW_FIT);
    void SetBitmap(const QImage& image);
    const QImage& GetBitmap() const;
};
