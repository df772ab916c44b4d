/*
 * Nests the column in a horizontal row, the row in a vertical layout, and that in a transparent
 * scroll area which fits its content to the viewport. Scrolling starts once the filled column no
 * longer fits the height.
 */
#include "shared/components/scaffolds/page_body.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PageBody {

QWidget* scrollable(QWidget* parent, QWidget*& column, int maxWidth, bool centredVertically)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("pageBody"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea#pageBody, QScrollArea#pageBody > QWidget > QWidget#pageBodyHost "
                                       "{ background: transparent; }"));
    auto* host = new QWidget(area);
    host->setObjectName(QStringLiteral("pageBodyHost"));
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(16, 16, 16, 16);
    if (centredVertically) rows->addStretch();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column = new QWidget(host);
    column->setObjectName(QStringLiteral("pageBodyColumn"));
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    // The side stretches have factor 0, so the column grows first: in an 800-wide viewport 768
    // remain inside the margins, a 480 column leaves 288, and each side gets 144.
    row->addWidget(column, 100);
    row->addStretch();
    rows->addLayout(row);
    rows->addStretch();
    area->setWidget(host);
    return area;
}

}  // namespace PageBody
