#pragma once
// Filling a list or combo box with the keys of an ini section.

class QWidget;

// A combo box (QComboBox) gets the keys; a list box (QListWidget) gets one
// item per key whose text is the key and whose Qt::UserRole data is the value
// (read raw, at most 255 characters with the key and a tab). The box is
// cleared first and repainted once at the end. Number of entries added; 0 for
// anything else.
int FillIniList(QWidget* box, const char* iniFile, const char* section);
