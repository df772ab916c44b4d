/*
 * Chooses and runs the dialog for a failed print. An exception is first sorted by type: the
 * settings kinds get a dialog that can open the printer settings, the rest go on as text to the
 * failure dialog with details, retry and continue. Button handlers are plain callbacks, so work
 * that has to wait runs in detached coroutines, which hold widgets through QPointer because these
 * may be gone when the wait ends.
 */
#include "shared/components/dialogs/printer_error_dialog.h"

#include <typeinfo>

#include <QLabel>
#include <QVBoxLayout>

#include "shared/classes/routing.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"
#include "shared/plugins/printer_plugin.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"

namespace {

// Finishes when the pushed settings page has answered, and drops the answer. Without a router
// around the widget it returns at once and no page opens.
QCoro::Task<void> abrirConfiguracaoImpressora(QWidget* from)
{
    Router* router = Router::of(from);
    if (!router) co_return;
    const QString path = Routing().module(QStringLiteral("configuracoes")).page(QStringLiteral("impressora_config")).to();
    const QVariantMap none;
    QCoro::Task<QVariant> aberta = router->push(path, none);
    co_await std::move(aberta);
}

// Runs the retry and reports a new failure in the plain error dialog, which gets no retry
// callback, so a second failure does not start a loop.
QCoro::Task<void> tentarNovamente(QWidget* context, PrinterErrorDialog::Retry retry)
{
    // The widget can be destroyed while the retry runs; the error dialog then gets a null context
    // instead of a dangling pointer.
    QPointer<QWidget> ctx(context);
    std::exception_ptr erro;
    try {
        QCoro::Task<void> tentativa = retry();
        co_await std::move(tentativa);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is kept and shown after
        // the block.
        erro = std::current_exception();
    }
    if (erro) {
        QCoro::Task<void> mostrando = ErrorDialog::show(ctx ? ctx.data() : nullptr, ErrorDialog::textOf(erro), Logger::currentStackTrace());
        co_await std::move(mostrando);
    }
}

// The label has no parent yet; the layout it is added to hands it to the content widget, which
// then owns it.
QLabel* rotuloCentralizado(const QString& text, const char* role)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setObjectName(QString::fromLatin1(role));
    return l;
}

}  // namespace

// Rethrowing is the way to look inside an exception_ptr. A null pointer and a thrown value not
// derived from std::exception both give false.
bool PrinterErrorDialog::levaParaConfiguracao(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on the reference yields the thrown object's real class, so the comparison is
        // exact and a subclass of these three does not match.
        const std::type_info& t = typeid(e);
        return t == typeid(PrinterDisabledException) || t == typeid(PrinterNotConfiguredException) ||
               t == typeid(GavetaDinheiroNaoHabilitadaException);
    } catch (...) {
    }
    return false;
}

QCoro::Task<std::optional<bool>> PrinterErrorDialog::show(QWidget* context, std::exception_ptr error, Retry retry)
{
    if (!levaParaConfiguracao(error)) {
        QCoro::Task<std::optional<bool>> geral = show(context, ErrorDialog::textOf(error), std::move(retry));
        std::optional<bool> r = co_await std::move(geral);
        co_return r;
    }
    auto* label = new QLabel(ErrorDialog::textOf(error));
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("dialogContent"));
    label->setMinimumWidth(260);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Ops!");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("dialog impressora configurar");
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIGURAR"),
        [](DefaultDialog& d) {
            // The pointer goes to the coroutine as a parameter, not a capture: parameters are
            // copied into its frame, while captures would die with the temporary lambda.
            QPointer<DefaultDialog> dialog(&d);
            detach([](QPointer<DefaultDialog> dialog) -> QCoro::Task<void> {
                // The settings page goes over the dialog, which would otherwise cover it: the
                // dialog stays out of sight until the page is left, then closes.
                if (dialog) dialog->hide();
                QCoro::Task<void> aberta = abrirConfiguracaoImpressora(dialog);
                co_await std::move(aberta);
                // While the settings page was open the dialog may have been closed or destroyed,
                // so both are checked before dismissing it.
                if (dialog && !dialog->isClosed()) dialog->dismiss();
            }(dialog));
        },
        QStringLiteral("Btn configurar"))};
    auto* d = new DefaultDialog(context, label, std::move(o));
    co_await d->showAndWait();
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> PrinterErrorDialog::show(QWidget* context, const QString& error, Retry retry)
{
    auto* d = new ImpressoraErroDialog(context, QStringLiteral("Não foi possível realizar a impressão"), error, std::move(retry));
    const QVariant r = co_await d->showAndWait();
    // "CONTINUAR" closes with true; a dialog closed without a value yields a null QVariant,
    // reported as no answer.
    if (r.isNull()) co_return std::nullopt;
    co_return r.toBool();
}

namespace {

QWidget* conteudoErroImpressao(const QString& title)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::errorOutline, QColor(0xD32F2F), 65, content->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    icon->setContentsMargins(0, 15, 0, 15);
    col->addWidget(icon);
    col->addSpacing(15);
    QLabel* titulo = rotuloCentralizado(title, "tituloErroImpressao");
    QFont f = titulo->font();
    // A 10 pt label font becomes 12.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    titulo->setFont(f);
    col->addWidget(titulo);
    col->addSpacing(15);
    col->addWidget(rotuloCentralizado(
        QStringLiteral("Ocorreu algum problema na impressão.\nAcesse \"DETALHES\" para mais informações."), "dialogContent"));
    col->addSpacing(15);
    return content;
}

// With no context the buttons keep the normal layout; otherwise 560 pixels is the first width that
// does too, and 559 forces the other one.
DefaultDialog::Options opcoesErroImpressao(QWidget* context, const QString& details, PrinterErrorDialog::Retry retry)
{
    DefaultDialog::Options o;
    // Three buttons do not fit side by side on a narrow window: one under the other there.
    o.forceActionsInline = context && context->window()->width() < 560;
    o.showCancelButton = false;
    o.isConfirmation = true;
    o.key = QStringLiteral("dialog erro impressao");
    o.actions << DialogAction::text(
        QStringLiteral("DETALHES"),
        [details](DefaultDialog& d) { detach(ErrorDialog::show(&d, details, QString())); }, QStringLiteral("Btn detalhes"));
    if (retry) {
        o.actions << DialogAction::text(
            QStringLiteral("TENTAR NOVAMENTE"),
            [retry](DefaultDialog& d) {
                // The parent is read before the dismissal, so the dialog is not touched once it
                // was told to close; the retry then uses the parent as its context.
                QWidget* context = d.parentWidget();
                d.dismiss();
                detach(tentarNovamente(context, retry));
            },
            QStringLiteral("Btn reimprimir"));
    }
    o.actions << DialogAction::text(QStringLiteral("CONTINUAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("Btn confirmar"));
    return o;
}

}  // namespace

// Content and options come from free functions because the base constructor needs them before this
// object exists.
ImpressoraErroDialog::ImpressoraErroDialog(QWidget* context, const QString& title, const QString& details,
                                           PrinterErrorDialog::Retry retry)
    : DefaultDialog(context, conteudoErroImpressao(title), opcoesErroImpressao(context, details, std::move(retry)))
{
}
