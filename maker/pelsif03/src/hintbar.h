#pragma once
// The "did you know" hints inside the dialog: a row per hint with its text,
// "Don't show this again" and a close button. Rows show and hide as the
// choices bring hints up; nothing pops up over the dialog.

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "choices.h"

class QCheckBox;
class QFrame;

namespace pelx::sif {

class HintBar : public QWidget {
public:
    explicit HintBar(QWidget* parent);

    // Shows exactly these hints, each box ticked as `off` says.
    void showHints(const std::vector<Hint>& hints, const std::function<bool(Hint)>& off);

    std::function<void(Hint)> onClose;
    std::function<void(Hint, bool)> onSwitchOff;

    static const char* objectNameOf(Hint h);

private:
    struct Row {
        QFrame* frame = nullptr;
        QCheckBox* dontShow = nullptr;
    };
    std::array<Row, kHints.size()> rows_{};
};

}  // namespace pelx::sif
