#pragma once
// The scan dialog (also the TWAIN dialogs, without text recognition): the
// preset modes and "Custom" as large choices, the custom settings, text
// recognition, the hints, and Scan / Cancel.

#include <QDialog>
#include <array>
#include <functional>

#include "choices.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace pelx::sif {

class ChoiceTile;
class CustomForm;
class HintBar;

class ScanDialog : public QDialog {
public:
    ScanDialog(const ScanUISettings& initial, DialogKind kind, bool ocrAvailable, bool native600,
               QWidget* parent = nullptr);

    const ScanChoice& choice() const { return choice_; }
    ScanUISettings result() const { return choice_.result(); }

    // Told once per close with QDialog::Accepted or QDialog::Rejected.
    std::function<void(int)> onFinished;

    // Works the dialog's controls as the key would (from another program's
    // keyboard message): Tab, arrows, Space, Enter, Escape, Alt+letter.
    void pressKey(int qtKey, Qt::KeyboardModifiers modifiers, bool release, const QString& text);

protected:
    void done(int result) override;

private:
    QWidget* buildPresetPage();
    void modeChosen(int mode);
    void refresh();
    bool mnemonic(QChar letter);

    ScanChoice choice_;
    std::array<ChoiceTile*, kPresetCount + 1> tiles_{};
    QStackedWidget* pages_ = nullptr;
    QLabel* presetName_ = nullptr;
    QLabel* presetAbout_ = nullptr;
    CustomForm* custom_ = nullptr;
    QCheckBox* ocr_ = nullptr;
    HintBar* hints_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace pelx::sif
