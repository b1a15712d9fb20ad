#pragma once
// What the dialogs do to drawing objects: the property dialog that fits an
// object, its values taken from the object and its results applied on OK.

#include <string>

class CDrawObj;
class QWidget;

// Sets the drawing objects' hooks (property editor, text entry) to the
// dialogs of this library; the viewer calls it once at start-up.
void InstallDrawDialogs();

// Runs the dialog of the object's kind; true on OK (the object has then
// taken the results and been repainted).
bool EditDrawObjectProperties(CDrawObj& obj, QWidget* parent = nullptr);

// The text entry dialog over text (CR LF lines); true on OK with the text
// and its line count.
bool EnterDrawText(std::string& text, int& lines, QWidget* parent = nullptr);

// Asks for the file of a new picture frame; true on OK with a path.
bool AskPictureFile(std::string& path, QWidget* parent = nullptr);
