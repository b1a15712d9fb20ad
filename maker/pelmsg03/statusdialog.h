#pragma once
// The modeless status dialog: a notice or an error that stays up while its
// owner works, and tells a window when one of its buttons is pressed.

#include <QDialog>
#include <memory>
#include <vector>

#include "boxdescription.h"

class QLabel;
class QPushButton;

namespace pelx::win {
class WindowHost;
}

namespace pelx::msg {

class StatusDialog : public QDialog {
public:
    StatusDialog(const BoxDescription& spec, QWidget* parent);
    ~StatusDialog() override;

    // The dialog's window in the message layer; 0 when it could not be made.
    HWND hwnd() const;
    void setText(const std::string& text);
    void enableButtons(bool enable);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void press(WPARAM what);

    BoxDescription spec_;
    QLabel* text_ = nullptr;
    std::vector<QPushButton*> buttons_;
    std::unique_ptr<pelx::win::WindowHost> host_;
};

}  // namespace pelx::msg
