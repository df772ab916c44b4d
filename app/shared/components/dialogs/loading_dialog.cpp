/*
 * Shows the progress layer of a long operation and carries its messages and cancellation. The
 * operation reports through the controller, whose observable message feeds the label by way of a
 * reaction. The cancel button sets an atomic flag, which makes the next setMessage throw and so
 * unwinds the operation. The button does not close the layer; that happens when the operation
 * ends.
 */
#include "shared/components/dialogs/loading_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "shared/components/widgets/basic_widgets.h"

void LoadingDialogController::setMessage(const QString& text)
{
    if (cancelled_.load()) throw LoadingDialogCancelException();
    if (QThread::currentThread() != thread()) {
        // Runs later on the controller's thread, so the flag is tested again: a text queued before
        // the cancellation must not replace the cancelling notice.
        QMetaObject::invokeMethod(this, [this, text] {
            if (!cancelled_.load()) message = text;
        }, Qt::QueuedConnection);
        return;
    }
    message = text;
}

void LoadingDialogController::setCancel(bool value)
{
    // Stored before the callback runs, so the callback already sees cancelado() as true. Passing
    // false clears the flag without calling it.
    cancelled_.store(value);
    if (value && onCancel_) onCancel_();
}

LoadingDialog::LoadingDialog(QWidget* context, std::shared_ptr<LoadingDialogController> controller, bool cancelavel)
    : ModalRoute(context), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("loadingDialog"));
    setBarrierDismissible(false);
    panel()->setObjectName(QStringLiteral("loadingPanel"));
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    col->addSpacing(10);
    col->addWidget(new CircularProgress(44, 4), 0, Qt::AlignHCenter);
    col->addSpacing(30);
    label_ = new QLabel(controller_->message.value());
    label_->setObjectName(QStringLiteral("loadingMessage"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setMinimumWidth(240);
    label_->setStyleSheet(QStringLiteral("font-size: 15px;"));
    col->addWidget(label_);
    if (cancelavel) {
        col->addSpacing(12);
        auto* cancel = new QPushButton(QStringLiteral("Cancelar"));
        cancel->setObjectName(QStringLiteral("btnCancelarLoading"));
        cancel->setProperty("variant", "text");
        cancel->setCursor(Qt::PointingHandCursor);
        col->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, [c = controller_.get()] {
            if (c->cancelado()) return;
            // Assigned directly and before setCancel, since setMessage throws once the flag is
            // set.
            c->message = QStringLiteral("Cancelando, aguarde...");
            c->setCancel(true);
        });
    }
    reaction_ = std::make_unique<Reaction<QString>>([c = controller_.get()] { return c->message.value(); },
                                                    [this](const QString& m) { label_->setText(m); });
}

LoadingDialog::~LoadingDialog() = default;

QString LoadingDialog::messageShown() const { return label_->text(); }

LoadingDialog* LoadingDialog::open(QWidget* context, std::shared_ptr<LoadingDialogController> controller, bool cancelavel)
{
    auto* d = new LoadingDialog(context, std::move(controller), cancelavel);
    // The dialog is a parameter, not a capture: the coroutine frame keeps parameters, while
    // captures would die with the temporary lambda.
    detach([](LoadingDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d));
    return d;
}

// Swallows every key, Escape included, so the base class never handles it.
void LoadingDialog::keyPressEvent(QKeyEvent* event) { event->accept(); }
