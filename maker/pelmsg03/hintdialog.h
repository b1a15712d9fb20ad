#pragma once
// The "did you know" hint and where its "don't show again" choice is kept.

#include <QDialog>
#include <string>

#include "boxdescription.h"

class QCheckBox;

namespace pelx::msg {

class HintDialog : public QDialog {
public:
    HintDialog(const BoxDescription& spec, QWidget* parent);
    bool dontShowAgain() const;

protected:
    void reject() override;

private:
    QCheckBox* dontShow_ = nullptr;
};

// Whether the hint `key` was switched off, in section "DidYouKnow" of
// `iniFile` (the user profile when empty).
bool hintSwitchedOff(const std::string& key, const std::string& iniFile);
bool switchHintOff(const std::string& key, const std::string& iniFile);

}  // namespace pelx::msg
