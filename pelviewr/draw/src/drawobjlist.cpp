/*
 * Keeps a page's objects in drawing order and burns them into the page image. Drawing runs from
 * front to back of the vector and hit testing runs the other way, so the object drawn last is
 * found first. BurnIn draws on a CPageDC canvas, and the page receives the result only through
 * Commit.
 */
#include "pelvwr/draw/drawobjlist.h"

#include <algorithm>

#include "pelvwr/draw/geometry.h"
#include "pelvwr/draw/pagedc.h"
#include "pelx/imaging/kitresult.h"

CDrawObjList::~CDrawObjList() {
    RemoveAll();
}

// A null pointer is ignored. An object may be added only once, since RemoveAll destroys it once
// per entry.
void CDrawObjList::AddTail(CDrawObj* obj) {
    if (obj)
        objects_.push_back(obj);
}

// Ownership passes to the caller.
CDrawObj* CDrawObjList::Remove(CDrawObj* obj) {
    const auto it = std::find(objects_.begin(), objects_.end(), obj);
    if (it == objects_.end())
        return nullptr;
    objects_.erase(it);
    return obj;
}

void CDrawObjList::RemoveAll() {
    for (CDrawObj* obj : objects_)
        obj->Destroy();
    objects_.clear();
}

CDrawObj* CDrawObjList::ObjectAt(CPoint point, IDrawView* view) const {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if ((*it)->HitTest(point, view, false))
            return *it;
    return nullptr;
}

std::vector<CDrawObj*> CDrawObjList::ObjectsIn(const CRect& r) const {
    std::vector<CDrawObj*> found;
    for (CDrawObj* obj : objects_)
        if (obj->IntersectsRect(r))
            found.push_back(obj);
    return found;
}

void CDrawObjList::Draw(CDC* dc, IDrawView* view, bool burnIn, const CRect* clip) const {
    for (CDrawObj* obj : objects_) {
        // A text's frame and a line's pen reach a little past the position.
        if (clip && !pelvwr::draw::RectsOverlap(pelvwr::draw::Inflated(obj->m_position, 8), *clip))
            continue;
        obj->Draw(dc, view, burnIn);
    }
}

void CDrawObjList::Rescale(float newScale, float oldScale) const {
    for (CDrawObj* obj : objects_)
        obj->Rescale(newScale, oldScale);
}

int BurnIn(CDrawObjList& list, pelx::imaging::ImageRecord& page, IDrawView* view, bool consume) {
    if (list.IsEmpty())
        return pelx::imaging::kSuccess;
    CPageDC dc(page);
    // Leaves before anything is drawn or deleted, even with consume.
    if (!dc.IsValid())
        return pelx::imaging::kErrNoImage;
    for (CDrawObj* obj : list)
        obj->Draw(&dc, view, true);
    if (consume)
        list.RemoveAll();
    return dc.Commit();
}
