/*
 * Keeps the list of shapes, tells the views about additions, and reads and writes the list as
 * text. Menu commands and views add shapes through AddShape, which also sets the modified flag; a
 * successful load or save clears it. Failures are reported to the user here and returned as false.
 */
#include <sstream>

#include "pelx/afx/prompts.h"
#include "pelx/atomicfile.h"
#include "sketch.h"

namespace sketch {

const CMessageMap* CSketchDoc::ThisMap() {
    static const CMessageMap map = MessageMapOf<CSketchDoc>(CDocument::ThisMap())
                                       .Command(ID_SHAPE_RECT, &CSketchDoc::OnShapeRect)
                                       .Command(ID_SHAPE_ELLIPSE, &CSketchDoc::OnShapeEllipse)
                                       .UpdateUI(ID_SHAPE_RECT, &CSketchDoc::OnUpdateShapeRect);
    return &map;
}

bool CSketchDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return false;
    return true;
}

// The views get a pointer into the vector, good only during this call, since a later push_back may
// move the shapes. The kind also becomes current, which the view uses for the next dragged shape.
void CSketchDoc::AddShape(const Shape& s) {
    current = s.kind;
    shapes.push_back(s);
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_SHAPE_ADDED, &shapes.back());
}

// One shape a line: kind left top right bottom filled.
bool CSketchDoc::OnOpenDocument(const char* path) {
    std::string text;
    if (!pelx::readWholeFile(path, &text)) {
        pelx::afx::ReportError(std::string("Cannot read ") + path);
        return false;
    }
    // Parsed into a local list so that a bad file leaves the present shapes untouched.
    std::vector<Shape> read;
    std::istringstream in(text);
    int kind = 0, filled = 0;
    Shape s;
    while (in >> kind >> s.rect.left >> s.rect.top >> s.rect.right >> s.rect.bottom >> filled) {
        if (kind != Shape::Rect && kind != Shape::Ellipse) {
            pelx::afx::ReportError(std::string("Not a sketch: ") + path);
            return false;
        }
        s.kind = static_cast<Shape::Kind>(kind);
        s.filled = filled != 0;
        read.push_back(s);
    }
    // A stray letter stops the loop before the end of the text, so eof is unset and the file is
    // refused. An empty file gives an empty sketch.
    if (!in.eof()) {
        pelx::afx::ReportError(std::string("Not a sketch: ") + path);
        return false;
    }
    DeleteContents();
    shapes = std::move(read);
    SetModifiedFlag(false);
    return true;
}

bool CSketchDoc::OnSaveDocument(const char* path) {
    std::ostringstream out;
    for (const Shape& s : shapes)
        out << s.kind << ' ' << s.rect.left << ' ' << s.rect.top << ' ' << s.rect.right << ' '
            << s.rect.bottom << ' ' << (s.filled ? 1 : 0) << '\n';
    // The new text replaces the old file by a rename, so a failed write leaves the old one whole.
    if (!pelx::writeFileAtomically(path, out.str())) {
        pelx::afx::ReportError(std::string("Cannot save ") + path);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

}  // namespace sketch
