#pragma once
// The common look of the device pages: the product picture on the left, the
// settings in a column on the right.

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "pelx/sheets/graphicspage.h"
#include "pelx/sheets/pagepicture.h"
#include "pelx/sheets/sheetboxes.h"

namespace pelx::device {

inline QVBoxLayout* pageColumn(CGraphicsPage& page, QWidget* w) {
    auto* row = new QHBoxLayout(w);
    auto* picture = page.Add(new QFrame(w), pelx::sheets::IDC_PAGE_PICTURE);
    picture->setFixedSize(page.DuX(64), page.DuY(96));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);
    return column;
}

inline QString text(UINT id, const char* fallback) {
    return QString::fromStdString(pelx::sheets::loadText(id, fallback));
}

}  // namespace pelx::device
