#pragma once
// The drawing objects of one page, in drawing order (the last is on top).
// The list owns its objects.

#include <memory>
#include <vector>

#include "pelvwr/draw/drawobj.h"

namespace pelx::imaging {
struct ImageRecord;
}

class CDrawObjList {
public:
    CDrawObjList() { objects_.reserve(10); }
    ~CDrawObjList();
    CDrawObjList(const CDrawObjList&) = delete;
    CDrawObjList& operator=(const CDrawObjList&) = delete;

    void AddTail(CDrawObj* obj);
    // Takes the object out without deleting it; nullptr when not in the list.
    CDrawObj* Remove(CDrawObj* obj);
    void RemoveAll();  // deletes every object
    int GetCount() const { return int(objects_.size()); }
    bool IsEmpty() const { return objects_.empty(); }
    CDrawObj* GetAt(int i) const { return objects_[size_t(i)]; }
    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }

    // The topmost object whose body holds the point, or nullptr.
    CDrawObj* ObjectAt(CPoint point, IDrawView* view) const;
    // The objects that touch the rectangle, in list order.
    std::vector<CDrawObj*> ObjectsIn(const CRect& r) const;
    // Draws every object, in order; with a clip only those that touch it.
    void Draw(CDC* dc, IDrawView* view, bool burnIn, const CRect* clip = nullptr) const;
    void Rescale(float newScale, float oldScale) const;

private:
    std::vector<CDrawObj*> objects_;
};

// Burns the objects into the page image at the page's own depth, in list
// order. With consume (flattening on save) every object is deleted after it
// is drawn and the list is left empty; otherwise (printing) they stay.
// The imaging kit's result (1 on success).
int BurnIn(CDrawObjList& list, pelx::imaging::ImageRecord& page, IDrawView* view, bool consume);
