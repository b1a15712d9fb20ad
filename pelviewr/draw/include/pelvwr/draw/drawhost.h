#pragma once
// What drawing objects need from the document that owns them and from the
// page view that shows them. The viewer's document and page view implement
// these; tests use small fakes.

#include <string>

#include "pelx/afx/types.h"

namespace pelx::imaging {
struct ImageRecord;
}

class CDrawObj;
class IDrawView;

class IDrawDocument {
public:
    virtual ~IDrawDocument() = default;
    // The current page image's resolution (dots per inch) and depth.
    virtual int PageXResolution() const = 0;
    virtual int PageYResolution() const = 0;
    virtual int PageBitsPerPixel() const = 0;
    virtual void SetModifiedFlag(bool modified = true) = 0;
    // Repaints the object in every view of the document.
    virtual void UpdateObject(CDrawObj* obj) = 0;
    virtual IDrawView* FirstView() = 0;
    // A string of the resource module (the field labels); empty when missing.
    virtual std::string LoadString(unsigned id) const = 0;
};

class IDrawView {
public:
    virtual ~IDrawView() = default;
    virtual int ZoomPercent() const = 0;
    // Repaints the area the object covers.
    virtual void InvalObj(CDrawObj* obj) = 0;
    // View units are client coordinates plus the scroll position.
    virtual CPoint ScrollPosition() const { return {}; }
    CPoint DocToClient(CPoint p) const;
    CPoint ClientToDoc(CPoint p) const;
    CRect ClientToDoc(const CRect& r) const;
    // The operation bracket: wait cursor, frame disabled. End reports a result
    // other than the kit's success (1) with the context number.
    virtual void BeginOperation() {}
    virtual void EndOperation(int /*result*/, int /*context*/) {}
    // Converts a picture to the page image's format; the imaging kit's result (1 on success).
    virtual int ConvertToPageFormat(pelx::imaging::ImageRecord& /*picture*/) { return 1; }
    // Merges a pasted picture into the page image at the place given (view
    // units); true when done, after which the view deletes the object.
    virtual bool MergeFloatingPicture(CDrawObj* /*obj*/, const CRect& /*where*/) { return false; }
    // Pixels per inch of the screen, for fonts chosen in points.
    virtual int ScreenLogPixelsY() const { return 96; }
};
