/*
 * Holds what a step tells the user and how the receipt step prints and recovers. The error text is
 * worked out from the stored exception on each call, so clearing or replacing the exception is
 * enough to change it. The receipt step wraps the caller's print function as its action and offers
 * a way to the printer settings when that fails.
 */
#include "shared/components/dialogs/stepper_loading/step_store.h"

#include <QPointer>
#include <QPushButton>

#include "shared/module/router.h"
#include "shared/classes/routing.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/exceptions/timeout_exception.h"
#include "shared/module/router.h"

// The label is copied rather than moved because three members start from it: label, labelError
// and, when no success text is given, labelSuccess.
StepStore::StepStore(QString label, QString labelLoading, Action action, std::optional<QString> labelSuccess,
                     bool tentarNovamenteVisible)
    : label(label), labelLoading(std::move(labelLoading)), labelSuccess(labelSuccess.value_or(label)),
      labelError(label), action(std::move(action)), tentarNovamenteVisible(tentarNovamenteVisible)
{
}

// Empty when no failure is stored. For a TimeoutException, "Exception: Timeout sem resposta"
// becomes "sem resposta"; a subclass of it or another error keeps the word "Timeout".
QString StepStore::rawMessageError() const
{
    const std::exception_ptr e = exception();
    if (!e) return QString();
    QString text = ErrorDialog::textOf(e);
    text.remove(QStringLiteral("Exception: "));
    text = text.trimmed();
    bool timeout = false;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        timeout = typeid(ex) == typeid(TimeoutException);
    } catch (...) {
    }
    if (timeout) text = text.remove(QStringLiteral("Timeout")).trimmed();
    return text;
}

// A text of 95 characters is shown whole; one of 96 is cut to 95 plus "...", until showMore is
// set.
QString StepStore::messageError() const
{
    const QString raw = rawMessageError();
    if (raw.size() > kMaxErrorLength && !showMore()) return raw.left(kMaxErrorLength) + QStringLiteral("...");
    return raw;
}

StepImpressora::StepImpressora(std::function<QCoro::Task<void>()> imprimir)
    : StepStore(QStringLiteral("Imprimir comprovante"), QStringLiteral("Imprimindo comprovante..."),
                [imprimir = std::move(imprimir)](StepStore& step, bool) {
                    // Printing again: the failure of the last try is no longer the news.
                    step.setException();
                    return imprimir();
                },
                QStringLiteral("Comprovante impresso"), true)
{
}

// One hook shared by the whole program, returned by reference so that a caller can assign it.
// While it is empty, errorDetails() builds its own button.
std::function<QWidget*(StepImpressora&, QWidget*)>& StepImpressora::pontoImpressaoDetails()
{
    static std::function<QWidget*(StepImpressora&, QWidget*)> hook;
    return hook;
}

QWidget* StepImpressora::errorDetails(QWidget* parent)
{
    if (auto& hook = pontoImpressaoDetails())
        if (QWidget* w = hook(*this, parent)) return w;
    auto* b = new QPushButton(QStringLiteral("CONFIG. IMPRESSORA"), parent);
    b->setObjectName(QStringLiteral("btnConfigImpressora"));
    b->setProperty("variant", "text");
    b->setCursor(Qt::PointingHandCursor);
    // Without a router the click does nothing. The router and the stepper are handed over as
    // coroutine parameters, so they do not depend on the button or this lambda still existing.
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        if (Router* router = Router::of(b))
            detach([](Router* r, QPointer<ModalRoute> stepper) -> QCoro::Task<void> {
                // The settings page goes over the steps, which stay out of sight until it is left.
                if (stepper) stepper->hide();
                const QString path = Routing().module(QStringLiteral("configuracoes")).page(QStringLiteral("impressora_config")).to();
                const QVariantMap none;
                // The failure is held back so the hidden stepper is shown again first; rethrowing
                // at once would leave it out of sight.
                std::exception_ptr erro;
                try {
                    QCoro::Task<QVariant> aberta = r->push(path, none);
                    co_await std::move(aberta);
                } catch (...) {
                    erro = std::current_exception();
                }
                if (stepper && !stepper->isClosed()) {
                    stepper->show();
                    stepper->raise();
                }
                if (erro) std::rethrow_exception(erro);
            }(router, QPointer<ModalRoute>(ModalRoute::of(b))));
    });
    return b;
}
