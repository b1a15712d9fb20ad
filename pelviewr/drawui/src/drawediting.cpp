/*
 * Runs the property dialog that fits a drawing object: the object's values are copied in, the
 * dialog runs modally, and an answer of 1 writes the results back through the object's own Apply
 * and Set methods. Another answer returns false and leaves the object as it was.
 * EditDrawObjectProperties picks the dialog from the runtime class and shape. InstallDrawDialogs
 * hands it and EnterDrawText to the drawing code as plain function pointers, so it has to run
 * before an object asks for its dialog.
 */
#include "pelvwr/drawui/drawediting.h"

#include <cstdlib>

#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/drawui/drawdialogs.h"
#include "pelx/afx/app.h"
#include "pelx/afx/frame.h"

namespace {

// Falls back to the main window, and to null when there is none yet.
QWidget* DefaultParent(QWidget* parent) {
    if (parent)
        return parent;
    CFrameWnd* main = AfxGetMainWnd();
    return main ? main->GetWidget() : nullptr;
}

bool EditField(CDrawCVField& field, QWidget* parent) {
    CCoverTextProp dlg(parent);
    dlg.m_strFace = field.m_face;
    dlg.m_strSize = field.m_size;
    dlg.m_bBold = field.m_bBold, dlg.m_bUnderline = field.m_bUnderline;
    dlg.m_bItalic = field.m_bItalic;
    dlg.m_nBorder = field.m_borderKind;
    if (dlg.DoModal() != 1)
        return false;
    field.ApplyFieldProperties(dlg.m_strFace, dlg.m_strSize, dlg.m_bBold, dlg.m_bUnderline,
                               dlg.m_bItalic, dlg.m_nBorder);
    return true;
}

bool EditText(CDrawText& text, QWidget* parent) {
    CTextProperties dlg(parent);
    dlg.m_strFace = text.m_face;
    dlg.m_strSize = text.m_size;
    dlg.m_bBold = text.m_bBold, dlg.m_bUnderline = text.m_bUnderline;
    dlg.m_bItalic = text.m_bItalic;
    dlg.m_nBorder = text.m_borderKind;
    dlg.m_strText = text.m_text;
    if (dlg.DoModal() != 1)
        return false;
    // The line count comes from the dialog together with the text, so the two stay in step.
    text.ApplyProperties(dlg.m_strFace, dlg.m_strSize, dlg.m_bBold, dlg.m_bUnderline, dlg.m_bItalic,
                         dlg.m_nBorder, dlg.m_strText, dlg.m_nLines);
    return true;
}

bool EditPicture(CDrawBitmap& picture, QWidget* parent) {
    if (picture.m_path.empty())
        return false;  // a pasted picture has no file to change
    CBitmapProperties dlg(parent);
    dlg.m_strPath = picture.m_path;
    dlg.m_nBorder = picture.m_borderKind;
    if (dlg.DoModal() != 1)
        return false;
    picture.ApplyProperties(dlg.m_strPath, dlg.m_nBorder);
    return true;
}

bool EditLine(CDrawRect& line, QWidget* parent) {
    CLineWidthDialog dlg(parent);
    dlg.m_nWidth = line.m_logpen.width.x;
    dlg.m_penColour = line.m_logpen.colour;
    if (dlg.DoModal() != 1)
        return false;
    line.SetPenColor(dlg.m_penColour, false);
    // The width goes in as a number but comes back as the text of the entry, hence the atoi: "7"
    // gives 7.
    line.ApplyLineWidth(std::atoi(dlg.m_strWidth.c_str()));
    return true;
}

bool EditHighlight(CDrawRect& highlight, QWidget* parent) {
    CHighlightColorDialog dlg(parent);
    dlg.m_colour = highlight.m_logbrush.colour;
    if (dlg.DoModal() != 1)
        return false;
    highlight.SetFillColor(dlg.m_colour, true);
    return true;
}

bool EditFill(CDrawObj& obj, QWidget* parent) {
    CFillBorderDialog dlg(parent);
    dlg.m_nFill = obj.FillChoice();
    dlg.m_nBorder = obj.m_borderKind;
    dlg.m_penColour = obj.m_logpen.colour;
    if (dlg.DoModal() != 1)
        return false;
    obj.SetPenColor(dlg.m_penColour, false);
    obj.ApplyFillChoice(dlg.m_nFill, dlg.m_nBorder);
    return true;
}

// The hook's pointer type takes the object alone. Default arguments are not part of a function's
// type, so this wrapper is needed; the dialog then opens over the main window.
bool Editor(CDrawObj& obj) {
    return EditDrawObjectProperties(obj);
}

bool TextEntry(std::string& text, int& lines) {
    return EnterDrawText(text, lines);
}

}  // namespace

bool EditDrawObjectProperties(CDrawObj& obj, QWidget* parent) {
    parent = DefaultParent(parent);
    // A cover page field is a CDrawText too, so it must be tested first or it would get the text
    // dialog.
    if (obj.IsKindOf(DRAW_CLASS(CDrawCVField)))
        return EditField(static_cast<CDrawCVField&>(obj), parent);
    if (obj.IsKindOf(DRAW_CLASS(CDrawText)))
        return EditText(static_cast<CDrawText&>(obj), parent);
    if (obj.IsKindOf(DRAW_CLASS(CDrawBitmap)))
        return EditPicture(static_cast<CDrawBitmap&>(obj), parent);
    // Lines and highlights are rectangles told apart by shape; other shapes go on to the fill
    // dialog.
    if (obj.IsKindOf(DRAW_CLASS(CDrawRect))) {
        auto& shape = static_cast<CDrawRect&>(obj);
        if (shape.m_nShape == SHAPE_LINE)
            return EditLine(shape, parent);
        if (shape.m_nShape == SHAPE_HIGHLIGHT)
            return EditHighlight(shape, parent);
    }
    return EditFill(obj, parent);
}

bool EnterDrawText(std::string& text, int& lines, QWidget* parent) {
    CTextEntryDialog dlg(DefaultParent(parent));
    dlg.m_strText = text;
    if (dlg.DoModal() != 1)
        return false;
    text = dlg.m_strText;
    lines = dlg.m_nLines;
    return true;
}

bool AskPictureFile(std::string& path, QWidget* parent) {
    CPictureFileDialog dlg(DefaultParent(parent));
    dlg.m_strPath = path;
    // An empty path counts as a cancel, and the caller's path stays unchanged.
    if (dlg.DoModal() != 1 || dlg.m_strPath.empty())
        return false;
    path = dlg.m_strPath;
    return true;
}

void InstallDrawDialogs() {
    SetDrawPropertyEditor(&Editor);
    SetDrawTextEntry(&TextEntry);
}
