#pragma once
// The dialog choosing a level of the scanner's image parameter table; it
// holds its own service connection while it exists.

#include <memory>
#include <optional>

#include "pelx/afx/dialog.h"
#include "pelx/device/parametertable.h"

namespace pelx::device {

class ServiceConnection;

class CParameterTableDialog : public CDialog {
public:
    explicit CParameterTableDialog(QWidget* parent = nullptr);
    ~CParameterTableDialog() override;
    int DoModal() override;
    void OnCreateControls(QWidget* dialog) override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::optional<int> chosenLevel() const;
    std::unique_ptr<ServiceConnection> service_;
    std::unique_ptr<ParameterTableSession> session_;
};

}  // namespace pelx::device
