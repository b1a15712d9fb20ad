#pragma once
// The three frames of a document. They start as plain child frames; the
// thumbnail and side-pane work completes the splitter and thumbnail ones.

#include "pelx/afx/frame.h"

class CChildFrame : public CMDIChildWnd {};
class CSplitterFrame : public CMDIChildWnd {};
class CThumbnailFrame : public CMDIChildWnd {
public:
    // Page interaction is switched off while an adjustment panel is open.
    void EnablePageInteraction(bool enable) { m_bPageInteraction = enable; }
    bool m_bPageInteraction = true;
};
