#pragma once
// A picture taken from an image file, or a floating picture pasted from the
// clipboard (no path, only a device bitmap).

#include <QImage>
#include <string>

#include "pelvwr/draw/drawobj.h"
#include "pelx/imaging/imagerecord.h"

class CDrawBitmap : public CDrawRect {
public:
    static const CDrawClass classCDraw;
    explicit CDrawBitmap(const CRect& position);
    const CDrawClass* GetRuntimeClass() const override { return &classCDraw; }

    void Draw(CDC* dc, IDrawView* view, bool burnIn) override;
    // Loads m_path through the imaging kit and makes the device bitmap; the
    // kit's result (1 on success). Reported through the view's bracket.
    int LoadPicture();
    void SetDeviceBitmap(const QImage& bitmap) { m_dib = bitmap; }
    // A pasted picture without a file.
    bool IsFloating() const { return m_path.empty() && !m_dib.isNull(); }
    // A floating picture hands its place to the view, which merges it into
    // the page and deletes the object; true when that happened.
    bool MergeFloatingPicture(IDrawView* view);
    // The picture dialog's results: a changed path reloads.
    void ApplyProperties(const std::string& path, int borderKind);

    std::string m_path;
    QImage m_dib;  // the picture as shown on the screen
    int m_bNeedsFile = 0;
    pelx::imaging::ImageRecord m_picture;
    int m_bSameDepth = 0;
};
