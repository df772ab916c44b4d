/*
 * Asks the user, in a sheet at the bottom, before a form is left, a record is deleted or changes
 * are dropped, and returns the answer as an awaitable bool. The form and delete sheets share one
 * builder for text and buttons. The delete and discard sheets carry the answer in the sheet's
 * result, while the form sheet keeps it in a shared flag, because its buttons also run callbacks
 * and may wait for a save before closing.
 */
#include "shared/components/confirmations/confirmation_sheets.h"

#include <memory>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/components/bottom_sheet/bottom_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/modal_route.h"

namespace {
QPushButton* sheetButton(const QString& label)
{
    auto* b = new QPushButton(label);
    // The caption doubles as object name, so a button can be found by its visible text.
    b->setObjectName(label);
    b->setProperty("variant", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(48);
    return b;
}

// The text and a row of equal buttons with thin separators.
ModalRoute* questionSheet(QWidget* context, const QString& text, const QList<QPushButton*>& buttons)
{
    auto* r = new ModalRoute(context);
    r->setObjectName(QStringLiteral("confirmationSheet"));
    r->setPlacement(ModalRoute::Placement::bottom);
    auto* col = new QVBoxLayout(r->panel());
    col->setContentsMargins(24, 28, 24, 16);
    col->setSpacing(20);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("sheetText"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 500;"));
    col->addWidget(label);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Equal stretch gives the buttons equal widths whatever their captions.
        row->addWidget(buttons[i], 1);
        // Separators stand only between buttons: three buttons get two, a single one gets none.
        if (i + 1 < buttons.size()) {
            auto* sep = new QFrame;
            sep->setFixedSize(1, 20);
            sep->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
            row->addWidget(sep);
        }
    }
    // Joining the panel's layout is what gives the buttons and separators a parent; until here
    // nothing owns them.
    col->addLayout(row);
    return r;
}
}  // namespace

QCoro::Task<bool> FormConfirmationWidget::show(QWidget* context) const
{
    // Shared between this coroutine and the click handlers, so it lives as long as either needs
    // it. It starts false, so a sheet closed without a button does not discard.
    auto answer = std::make_shared<bool>(false);
    QPushButton* cancelar = sheetButton(QStringLiteral("Cancelar"));
    QPushButton* descartar = sheetButton(QStringLiteral("Descartar"));
    QPushButton* salvar = sheetButton(QStringLiteral("Salvar"));
    ModalRoute* r = questionSheet(context, QStringLiteral("Suas alterações não foram salvas."), {cancelar, descartar, salvar});
    // The callbacks are copied into the handlers, which therefore do not depend on this object
    // once the sheet is open.
    QObject::connect(cancelar, &QPushButton::clicked, r, [r, answer, cb = onCancel] {
        *answer = false;
        if (cb) cb();
        r->dismiss();
    });
    QObject::connect(descartar, &QPushButton::clicked, r, [r, answer, cb = onDiscard] {
        *answer = true;
        if (cb) cb();
        r->dismiss();
    });
    QObject::connect(salvar, &QPushButton::clicked, r, [r, answer, save = onSave, chosen = onSaveChosen] {
        *answer = false;
        // The callback runs before the sheet closes, so whatever it records is in place when the
        // caller's wait on show() ends.
        if (chosen) {
            chosen();
            r->dismiss();
            return;
        }
        // A failed save leaves the sheet open; the error goes to the log of unawaited work.
        detach([](ModalRoute* r, std::function<QCoro::Task<void>()> save) -> QCoro::Task<void> {
            // The sheet and the save action come in as parameters because those are copied into
            // the coroutine's frame, whereas captures would die with the temporary lambda. The
            // sheet may be destroyed during the save, hence the guarded pointer.
            QPointer<ModalRoute> sheet(r);
            std::function<QCoro::Task<void>(LoadingDialogController&)> op = [save](LoadingDialogController&) -> QCoro::Task<void> {
                // Without a save action the operation finishes at once and the sheet is dismissed.
                if (save) co_await save();
            };
            const QString message = QStringLiteral("Salvando...");
            QCoro::Task<void> running = LoadingDialog::inProgress<void>(r, message, op);
            co_await std::move(running);
            if (sheet) sheet->dismiss();
        }(r, save));
    });
    co_await r->showAndWait();
    // Read only after the sheet has closed, when a handler has had its chance to set it.
    co_return *answer;
}

QCoro::Task<bool> DeleteConfirmationWidget::show(QWidget* context) const
{
    QPushButton* cancelar = sheetButton(QStringLiteral("Cancelar"));
    QPushButton* deletar = sheetButton(QStringLiteral("Deletar"));
    deletar->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    ModalRoute* r = questionSheet(context, QStringLiteral("Deletar cadastro?"), {cancelar, deletar});
    QObject::connect(cancelar, &QPushButton::clicked, r, [r] { r->closeWith(false); });
    QObject::connect(deletar, &QPushButton::clicked, r, [r] { r->closeWith(true); });
    const QVariant v = co_await r->showAndWait();
    // An empty QVariant converts to false, so a sheet closed without a result does not delete.
    co_return v.toBool();
}

QCoro::Task<bool> DiscardConfirmationWidget::show(QWidget* context)
{
    auto* title = new QLabel(QStringLiteral("Descartar alterações?"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 500;"));
    QList<QWidget*> actions;
    actions << ModalBottomSheetConfiguration::textAction(QStringLiteral("Continuar editando"), false);
    actions << ModalBottomSheetConfiguration::textAction(QStringLiteral("Descartar"), true);
    const QVariant v = co_await ModalBottomSheetConfiguration::show(context, title, actions);
    // As with deletion, an empty result counts as false and the changes are kept.
    co_return v.toBool();
}
