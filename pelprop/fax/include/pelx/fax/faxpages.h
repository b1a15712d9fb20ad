#pragma once
// The fax settings pages: the send-fax pages (quality, dialing, header) and
// the receive-fax pages (receive, answering, forwarding). Each page's
// values, mappings and checks live in its model (faxmodels.h); the page
// makes its controls and keeps them and the model in step.

#include <memory>
#include <vector>

#include "pelx/afx/wnd.h"
#include "pelx/fax/faxmodels.h"
#include "pelx/sheets/graphicspage.h"

class QWidget;

namespace pelx::fax {

// A page over a fax model of type M.
template <class M>
class FaxPage : public CGraphicsPage {
public:
    FaxPage(UINT templateId, UINT help, UINT caption, FaxDevice* dev);
    M& model() { return static_cast<M&>(Model()); }

protected:
    // Filters an edit of the page as `filter` does.
    void filterEdit(std::unique_ptr<CWnd> filter) { filters_.push_back(std::move(filter)); }
    bool syncing_ = false;  // controls being set from the model

private:
    std::vector<std::unique_ptr<CWnd>> filters_;
};

class CQualityPage : public FaxPage<QualityModel> {
public:
    explicit CQualityPage(FaxDevice* dev);
    void OnCreateControls(QWidget* page) override;
    void ShowValue(size_t i) override;
    bool OnInitDialog() override;
};

class CDialingPage : public FaxPage<DialingModel> {
public:
    explicit CDialingPage(FaxDevice* dev);
    void OnCreateControls(QWidget* page) override;
    void ShowValue(size_t i) override;
    bool OnInitDialog() override;

private:
    void showCounts();
};

class CHeaderPage : public FaxPage<HeaderModel> {
public:
    explicit CHeaderPage(FaxDevice* dev);
    void OnCreateControls(QWidget* page) override;
    void ShowValue(size_t i) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
};

class CForwardPage;

class CReceivePage : public FaxPage<ReceiveModel> {
public:
    CReceivePage(FaxDevice* dev, CForwardPage* forward);
    void OnCreateControls(QWidget* page) override;
    void ShowValue(size_t i) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;

private:
    void showDescriptions();
    CForwardPage* forward_;
};

class CAnsweringPage : public FaxPage<AnsweringModel> {
public:
    explicit CAnsweringPage(FaxDevice* dev);
    void OnCreateControls(QWidget* page) override;
    void ShowValue(size_t i) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // The hint on ring patterns (button 3323); the hint box's answer.
    int ShowRingPatternHint();
    static constexpr UINT kRingPatternHint = 5700;
};

class CForwardPage : public FaxPage<ForwardModel> {
public:
    explicit CForwardPage(FaxDevice* dev);
    void OnCreateControls(QWidget* page) override;
    void ShowValue(size_t i) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // Takes the controls into the model (the receive page asks).
    void takeControls();

private:
    void showAll();
    void enableAll();
};

}  // namespace pelx::fax
