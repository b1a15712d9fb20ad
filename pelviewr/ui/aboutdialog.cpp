/*
 * Fills the About box: OnCreateControls puts the icon beside a column of three texts, with an OK
 * button below. The texts come from the application object, so it must exist before the box opens.
 */
#include "aboutdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "pelx/afx/app.h"
#include "pelx/resimage.h"
#include "viewrapp.h"
#include "viewrids.h"

CAboutDialog::CAboutDialog(QWidget* parent) : CVantleDialog(pelx::viewer::IDD_ABOUT, parent) {}

void CAboutDialog::OnCreateControls(QWidget* dialog) {
    CViewrApp* app = ViewrApp();
    dialog->setWindowTitle(QString::fromStdString(app->LoadExpanded(pelx::viewer::IDD_ABOUT)));
    auto* layout = new QVBoxLayout(dialog);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    // Both sides use the horizontal unit DuX, which keeps the icon square where the dialog's
    // horizontal and vertical units differ.
    icon->setPixmap(pelx::res::loadIcon(app->GetResourceHandle(), pelx::viewer::IDR_MAINFRAME)
                        .pixmap(DuX(32), DuX(32)));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(QString::fromStdString(app->m_pszAppName), dialog);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    name->setFont(bold);
    texts->addWidget(Add(name, 3416));
    texts->addWidget(
        Add(new QLabel(QString::fromStdString(app->LoadExpanded(3415)), dialog), 3417));
    auto* what = new QLabel(QString::fromStdString(app->LoadExpanded(3414)), dialog);
    what->setWordWrap(true);
    // A word-wrapped label can shrink to a narrow column; the minimum width keeps its lines
    // readable.
    what->setMinimumWidth(DuX(160));
    texts->addWidget(Add(what, 3418));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* buttons = new QDialogButtonBox(dialog);
    Add(buttons->addButton(QDialogButtonBox::Ok), 1);
    layout->addWidget(buttons);
}
