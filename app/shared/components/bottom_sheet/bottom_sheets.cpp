/*
 * Assembles bottom-placed modal sheets and waits for the value they close with. Each show creates
 * a route, fills its panel with a column layout and then suspends in showAndWait. A button from
 * textAction ends that wait by finding its route and closing it with the value it carries.
 */
#include "shared/components/bottom_sheet/bottom_sheets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/components/dialogs/modal_route.h"

namespace {
ModalRoute* sheet(QWidget* context)
{
    auto* r = new ModalRoute(context);
    r->setObjectName(QStringLiteral("bottomSheet"));
    r->setPlacement(ModalRoute::Placement::bottom);
    return r;
}
}  // namespace

QCoro::Task<QVariant> DefaultBottomSheet::show(QWidget* context, const QList<QWidget*>& children)
{
    ModalRoute* r = sheet(context);
    auto* col = new QVBoxLayout(r->panel());
    col->setContentsMargins(32, 10, 32, 28);
    col->setSpacing(12);
    auto* handle = new QFrame;
    handle->setFixedSize(32, 4);
    handle->setStyleSheet(QStringLiteral("background: #9E9E9E; border-radius: 2px;"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    // The list is a reference, read in full before the coroutine first suspends; the layout makes
    // the panel the parent of these widgets.
    for (QWidget* c : children) col->addWidget(c);
    co_return co_await r->showAndWait();
}

QWidget* ModalBottomSheetConfiguration::textAction(const QString& label, const QVariant& value, const QString& key)
{
    auto* b = new QPushButton(label);
    b->setProperty("variant", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setObjectName(key.isEmpty() ? label : key);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The route is looked up at click time because the button has no parent yet when it is made.
    // With no route found, the click does nothing.
    QObject::connect(b, &QPushButton::clicked, b, [b, value] {
        if (ModalRoute* r = ModalRoute::of(b)) r->closeWith(value);
    });
    return b;
}

QCoro::Task<QVariant> ModalBottomSheetConfiguration::show(QWidget* context, QWidget* title, const QList<QWidget*>& actions)
{
    ModalRoute* r = sheet(context);
    auto* col = new QVBoxLayout(r->panel());
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(0);
    if (title) col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(15);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        row->addWidget(actions[i], 1);
        // Three actions get two dividers; a single one gets none.
        if (i + 1 < actions.size()) {
            auto* divider = new QFrame;
            divider->setObjectName(QStringLiteral("sheetDivider"));
            divider->setFixedSize(1, 20);
            divider->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
            row->addWidget(divider);
        }
    }
    col->addLayout(row);
    co_return co_await r->showAndWait();
}
