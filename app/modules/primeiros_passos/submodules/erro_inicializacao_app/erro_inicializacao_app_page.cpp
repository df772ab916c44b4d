/*
 * Shows why the start-up failed and offers ways out of it. The type of the exception chooses the
 * headline and the buttons: a corrupted database gets the repair, other failures get backup and
 * restore, and both get the reset. After opening, the page has the controller load its data and
 * then sends an error report. The actions use the pending count from that load to warn of lost
 * data; restore and reset also pass the controller's e-mail confirmation. The controller reaches
 * the dialogs through a shared ui object that may outlive the page.
 */
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_page.h"

#include <QLabel>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/analytics/coleta_erros.h"
#include "shared/classes/toast_host.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/page_ui_widget.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/module/router.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// The error screen's dialogs over its page; once the page is gone nothing more is shown.
class ErroInicializacaoUiWidget : public IErroInicializacaoAppUi {
public:
    ErroInicializacaoUiWidget(QWidget* page, std::weak_ptr<IToastHost> avisos)
        : page_(page), padrao_(page), avisos_(std::move(avisos))
    {
    }
    QCoro::Task<bool> confirm(const QString& title, const QString& message) override
    {
        // With the page gone the answer is no, so the action that asked stops instead of going on
        // unasked.
        if (!page_) co_return false;
        QCoro::Task<bool> pergunta = padrao_.confirm(title, message);
        co_return co_await std::move(pergunta);
    }
    QCoro::Task<void> showError(std::exception_ptr error) override
    {
        if (!page_) co_return;
        QCoro::Task<void> erro = padrao_.showError(error);
        co_await std::move(erro);
    }
    QCoro::Task<void> inProgress(const QString& message, std::function<QCoro::Task<void>()> operation) override
    {
        // Passed on without a page test: returning early here would skip the operation itself and
        // not just its dialog.
        QCoro::Task<void> rodando = padrao_.inProgress(message, operation);
        co_await std::move(rodando);
    }
    void close(const QVariant& result) override { padrao_.close(result); }
    QCoro::Task<void> showSuccess(const QString& message) override
    {
        if (!page_) co_return;
        QCoro::Task<void> ok = SuccessDialog::ok(page_.data(), message);
        co_await std::move(ok);
    }
    QCoro::Task<bool> confirmarCodigo(const QString& codigo, const QString& email,
                                      std::function<QCoro::Task<QString>()> reenviar,
                                      std::shared_ptr<Tentativas> tentativas) override
    {
        // A page that is gone counts as a code not confirmed, so the protected action does not go
        // on.
        if (!page_) co_return false;
        QCoro::Task<bool> dialogo = ConfirmarEmailDialog::show(page_.data(), codigo, email, reenviar, tentativas, avisos_);
        co_return co_await std::move(dialogo);
    }

private:
    // Turns null with the page; the controller's coroutines can hold this object for longer than
    // the page lives.
    QPointer<QWidget> page_;
    PageUiWidget padrao_;
    std::weak_ptr<IToastHost> avisos_;
};

}  // namespace

namespace {

const QColor kVermelho(0xD3, 0x2F, 0x2F);

// Failures of the actions are shown and leave the screen as it was.
QCoro::Task<void> mostrarFalha(QWidget* context, std::exception_ptr failure)
{
    // A null failure means success, so callers may pass whatever they have without testing it.
    // With the page gone nothing is shown either.
    QPointer<QWidget> where(context);
    if (failure && where) co_await ErrorDialog::show(where, failure);
}

}  // namespace

// Shows a text cut to maxLinhas lines, with a link that opens and closes the rest. The complete
// text stays in texto_; the label holds only what is visible at the moment.
TextoVerMais::TextoVerMais(QString texto, int maxLinhas, QWidget* parent)
    : QWidget(parent), texto_(std::move(texto)), maxLinhas_(maxLinhas)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("erroTexto"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    // Error texts can hold "<" or "&"; as plain text they appear literally and are not read as
    // markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(label_);
    link_ = new QPushButton(QStringLiteral("Ver mais"), this);
    link_->setObjectName(QStringLiteral("verMais"));
    link_->setProperty("variant", "text");
    link_->setCursor(Qt::PointingHandCursor);
    // Whether the text needs the link depends on the width, which relayout() learns at the first
    // resize.
    link_->hide();
    connect(link_, &QPushButton::clicked, this, &TextoVerMais::alternar);
    col->addWidget(link_, 0, Qt::AlignHCenter);
    label_->setText(texto_);
}

QString TextoVerMais::textoVisivel() const { return label_->text(); }

// Only flips the state; relayout() works out the text again for the present width.
void TextoVerMais::alternar()
{
    expandido_ = !expandido_;
    relayout();
}

void TextoVerMais::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Breaks the complete text into lines at the present width and decides from their number what the
// label and the link show. It starts from texto_ and not from the label, so a wider window or an
// opened text gets back what was cut.
void TextoVerMais::relayout()
{
    // Before the first real layout the width can be close to zero; 50 keeps the line breaking
    // meaningful.
    const int width = qMax(50, contentsRect().width());
    QString plain = texto_;
    // QTextLayout breaks at a line separator and not at '\n'. One character replaces one
    // character, so the positions measured below are also valid in texto_.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, label_->font());
    QTextOption option(Qt::AlignCenter);
    // Lets a word longer than the line, such as a file path, break in the middle.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> linhas;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the length is read, and before the next line is created,
        // since it decides where this line ends.
        line.setLineWidth(width);
        linhas.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    cortado_ = linhas.size() > maxLinhas_;
    QString shown = texto_;
    // With a limit of 3 and 5 measured lines, the first two are kept, the third gets the ellipsis
    // and the last two are dropped. cortado_ means there are more lines than the limit, so the
    // index below stays in range.
    if (cortado_ && !expandido_) {
        const QFontMetrics fm(label_->font());
        QStringList partes;
        for (int i = 0; i < maxLinhas_; ++i) {
            QString parte = texto_.mid(linhas[i].first, linhas[i].second);
            // A line's range can include the break that ends it; left in, it would give an empty
            // line after the join.
            parte.remove(QLatin1Char('\n'));
            // The ellipsis is added even when the line would fit, to show that text follows.
            // elidedText then shortens the line if the addition made it too wide.
            if (i == maxLinhas_ - 1) parte = fm.elidedText(parte.trimmed() + QStringLiteral(" …"), Qt::ElideRight, width);
            partes << parte.trimmed();
        }
        shown = partes.join(QLatin1Char('\n'));
    }
    // An unchanged text is not set again, which avoids a needless new layout from inside a resize.
    if (label_->text() != shown) label_->setText(shown);
    // Depends on the measured length and not on the open state, so an opened text keeps its link
    // to close it again.
    link_->setVisible(cortado_);
    link_->setText(expandido_ ? QStringLiteral("Ver menos") : QStringLiteral("Ver mais"));
}

// Turns an exception into the text for the body by rethrowing it and catching by type. The general
// std::exception handler comes after the specific ones so that it cannot take an exception with a
// better message. A null pointer, or a type not listed, falls through to the last line.
QString ErroInicializacaoAppPage::textoErro(std::exception_ptr e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const SqliteException& s) {
        return s.toString();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido");
}

// Gives the headline, a short fixed phrase for database failures. An SqliteException is headed
// "Erro no banco de dados" while the body shows its toString(). Other failures have the same text
// in both places.
QString ErroInicializacaoAppPage::erroDisplay(std::exception_ptr erro)
{
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDbCorrompidoException&) {
        return QStringLiteral("Banco de dados corrompido.");
    } catch (const SqliteException&) {
        return QStringLiteral("Erro no banco de dados");
    } catch (...) {
    }
    return textoErro(erro);
}

ErroInicializacaoAppPage::ErroInicializacaoAppPage(std::shared_ptr<ErroInicializacaoAppController> controller,
                                                   std::exception_ptr erro, QString stackTrace, std::shared_ptr<Router> router,
                                                   std::weak_ptr<IToastHost> avisos, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), router_(std::move(router)),
      ui_(std::make_shared<ErroInicializacaoUiWidget>(this, std::move(avisos))), erro_(erro),
      stackTrace_(std::move(stackTrace))
{
    setObjectName(QStringLiteral("erroInicializacaoAppPage"));
    setProperty("page", true);
    // Must come before buildContent(), which picks the buttons by corrompido_.
    try {
        if (erro_) std::rethrow_exception(erro_);
    } catch (const ErroDbCorrompidoException&) {
        corrompido_ = true;
    } catch (...) {
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = buildContent();
    outer->addWidget(content_);
    loadWidget_ = new LoadWidget(controller_->loading.value(), QString(), false, this);
    // A new controller starts with loading true, so the content stays hidden until load() ends. It
    // is built already, and the reaction only has to switch the two widgets.
    content_->setVisible(!controller_->loading.value());
    loadingReaction_ = std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->loading.value(); },
                                                        [this](const bool& loading) {
                                                            loadWidget_->setShown(loading);
                                                            content_->setVisible(!loading);
                                                        });
    // Waits for the event loop, so the load starts on a finished page; deleting the page first
    // cancels it.
    QTimer::singleShot(0, this, [this] { detach(abrir()); });
}

ErroInicializacaoAppPage::~ErroInicializacaoAppPage() = default;

// Builds the error card inside a scroll area and returns it without a parent; the layout in the
// constructor takes it over. It reads erro_, corrompido_ and router_, which have to be set by
// then.
QWidget* ErroInicializacaoAppPage::buildContent()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->setSpacing(0);
    auto* icon = new QLabel(column);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::errorOutline, AppTheme::font(), 40, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto* headline = new QLabel(erroDisplay(erro_), column);
    headline->setObjectName(QStringLiteral("erroDisplay"));
    headline->setAlignment(Qt::AlignCenter);
    headline->setWordWrap(true);
    headline->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 17px;"));
    layout->addWidget(icon);
    layout->addSpacing(12);
    layout->addWidget(headline);
    layout->addSpacing(10);
    layout->addWidget(new TextoVerMais(textoErro(erro_), 3, column));
    layout->addSpacing(24);

    auto* buttons = new QWidget(column);
    buttons->setMaximumWidth(480);
    auto* col = new QVBoxLayout(buttons);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // The click handlers hold this guarded pointer and test it before they start an action on the
    // page.
    QPointer<ErroInicializacaoAppPage> self(this);
    if (corrompido_) {
        ButtonOptions o;
        o.key = QStringLiteral("Restaurar Banco de dados");
        col->addWidget(new ButtonWidget([self] { if (self) detach(self->restaurarBancoDeDadosCorrompido()); },
                                        QStringLiteral("Restaurar Banco de dados"), o, buttons));
    } else {
        ButtonOptions backup;
        backup.key = QStringLiteral("Fazer Backup");
        col->addWidget(new ButtonWidget(
            [router = router_] {
                // The router goes in as a parameter because parameters are copied into the
                // coroutine's frame. A capture would live in the temporary closure, which is gone
                // once the call first suspends.
                if (router)
                    detach([](std::shared_ptr<Router> r) -> QCoro::Task<void> {
                        const QString backup = QStringLiteral("./backup");
                        QCoro::Task<QVariant> aberto = r->push(backup);
                        co_await std::move(aberto);
                    }(router));
            },
            QStringLiteral("Fazer Backup"), backup, buttons));
        ButtonOptions restaurar;
        restaurar.key = QStringLiteral("Restaurar Backup");
        restaurar.style = ButtonDefaultStyle::secondary;
        col->addWidget(new ButtonWidget([self] { if (self) detach(self->restaurarBackup()); },
                                        QStringLiteral("Restaurar Backup"), restaurar, buttons));
    }
    col->addSpacing(18);
    auto* redefinir = new QPushButton(QStringLiteral("Redefinir Dados"), buttons);
    redefinir->setObjectName(QStringLiteral("Redefinir Dados"));
    redefinir->setProperty("variant", "text");
    redefinir->setCursor(Qt::PointingHandCursor);
    redefinir->setIcon(AppIcons::icon(AppIcons::Kind::history, kVermelho, 18));
    redefinir->setIconSize({18, 18});
    redefinir->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(kVermelho.name()));
    connect(redefinir, &QPushButton::clicked, this, [self] { if (self) detach(self->redefinirDados()); });
    col->addWidget(redefinir, 0, Qt::AlignHCenter);
    // As wide as the card allows, up to 480.
    auto* row = new QHBoxLayout;
    // The 1:100:1 shares give nearly all the width to the buttons until they reach their maximum.
    // On a row 1000 wide they stop at 480, and the sides share the other 520, about 260 each,
    // which keeps them centred.
    row->addStretch(1);
    row->addWidget(buttons, 100);
    row->addStretch(1);
    layout->addLayout(row);

    auto* box = new CenterBox(column, BoxBehavior::cardDinamico);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("erroConteudo"));
    page->setStyleSheet(QStringLiteral("#erroConteudo { background: transparent; }"));
    auto* v = new QVBoxLayout(page);
    // Equal stretches above and below centre the card when there is height to spare.
    v->addStretch();
    v->addWidget(box);
    v->addStretch();
    // An opened long text scrolls instead of squeezing the card.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the page fill the viewport, without which the stretches around the card would have no
    // height to share. A taller page still scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport paints its own background unless told not to; both layers have to be
    // transparent for the one behind to show.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // page had no parent so far; the scroll area now owns it and deletes it.
    scroll->setWidget(page);
    return scroll;
}

// Loads the controller's data, then sends the start-up error report, in that order because the
// report carries values that the load reads.
QCoro::Task<void> ErroInicializacaoAppPage::abrir()
{
    QPointer<ErroInicializacaoAppPage> self(this);
    auto controller = controller_;
    // The report goes out even when the page closed during the load: it reads copies only.
    const QString texto = textoErro(erro_);
    const QString stackTrace = stackTrace_;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> load = controller->load();
        co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    // Sent after a failed load too, with whatever the controller holds; a pending count that could
    // not be read goes out as 0.
    ColetaErrosUtil::enviaErroInicializacao(controller->cpfCnpj, controller->email, texto,
                                            controller->qtdDadosSincronizacao.value_or(0), stackTrace);
    // A failed load is shown only if the page is still there, and it does not replace the start-up
    // error on the card.
    if (self) co_await mostrarFalha(self.data(), failure);
}

// Asks whether to go on although changes are still waiting to be synchronised. For 1 the text
// begins "Existe 1 sincronização pendente."; for 3, "Existem 3 sincronizações pendentes." The
// warning about lost data follows on the next line.
QCoro::Task<bool> ErroInicializacaoAppPage::dialogAlertaRestauracao(int n)
{
    const QString text = (n == 1 ? QStringLiteral("Existe %1 sincronização pendente.\n")
                                 : QStringLiteral("Existem %1 sincronizações pendentes.\n"))
                             .arg(n) +
                         QStringLiteral("Ao continuar, você perderá os dados salvos neste dispositivo. Deseja continuar?");
    const QString title = QStringLiteral("Atenção");
    const QString confirm = QStringLiteral("CONTINUAR");
    const QString cancel = QStringLiteral("CANCELAR");
    co_return co_await ConfirmDialog::confirm(this, title, text, confirm, cancel);
}

// Runs the repair, after a question when there are pending changes. The e-mail confirmation is not
// part of this path.
QCoro::Task<void> ErroInicializacaoAppPage::restaurarBancoDeDadosCorrompido()
{
    auto controller = controller_;
    // The count is empty until a load has succeeded; it then counts as 0 and the question is left
    // out.
    const int pendentes = controller->qtdDadosSincronizacao.value_or(0);
    if (pendentes > 0) {
        const bool continuar = co_await dialogAlertaRestauracao(pendentes);
        if (!continuar) co_return;
    }
    // The controller shows success or failure itself and then restarts the application, so nothing
    // is left to do after the wait.
    QCoro::Task<void> reparo = controller->restaurarDbCorrompido(ui_);
    co_await std::move(reparo);
}

// Opens the restore page after up to two steps: the warning about pending changes and the e-mail
// confirmation. A no in either one, or a page closed meanwhile, ends the action without a message.
QCoro::Task<void> ErroInicializacaoAppPage::restaurarBackup()
{
    QPointer<ErroInicializacaoAppPage> self(this);
    auto controller = controller_;
    std::exception_ptr failure;
    bool seguir = false;
    try {
        const int pendentes = controller->qtdDadosSincronizacao.value_or(0);
        seguir = true;
        if (pendentes > 0) seguir = co_await dialogAlertaRestauracao(pendentes);
        // The page may have closed during the question; ui_ is a member and may be read only after
        // this test.
        if (seguir && self) {
            QCoro::Task<bool> passo = controller->confirmarEmail(ui_, QStringLiteral("Restauração de Backup"));
            seguir = co_await std::move(passo);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers a refused or failed e-mail as well, such as one over the resend limit; the restore
    // page is then not opened.
    if (failure) {
        co_await mostrarFalha(self.data(), failure);
        co_return;
    }
    if (!seguir || !self) co_return;
    // The local copy keeps the router alive for as long as the restore page is open, even if this
    // page is deleted.
    if (auto router = router_) {
        QCoro::Task<QVariant> aberto = router->push(QStringLiteral("/restaurar_backup/"));
        co_await std::move(aberto);
    }
}

// Resets the local data after its confirmations. Pending changes bring two questions, first the
// loss of unsent data and then the reset itself; with none pending it goes straight to the e-mail
// step.
QCoro::Task<void> ErroInicializacaoAppPage::redefinirDados()
{
    QPointer<ErroInicializacaoAppPage> self(this);
    auto controller = controller_;
    std::exception_ptr failure;
    try {
        const int pendentes = controller->qtdDadosSincronizacao.value_or(0);
        if (pendentes > 0) {
            const bool continuar = co_await dialogAlertaRestauracao(pendentes);
            // Leaves the coroutine from inside the try block: a refusal is not a failure, so no
            // error dialog follows.
            if (!continuar || !self) co_return;
            const QString titulo = QStringLiteral("Deseja redefinir o sistema?");
            const QString texto = QStringLiteral("Ao selecionar esta opção, os dados locais serão excluídos e você será "
                                                 "enviado para a tela inicial do sistema.");
            const QString confirmar = QStringLiteral("Redefinir");
            const QString cancelar = QStringLiteral("CANCELAR");
            const bool redefinir = co_await ConfirmDialog::confirm(this, titulo, texto, confirmar, cancelar);
            if (!redefinir || !self) co_return;
        }
        // The subject is used only if an e-mail has to be sent; a code already confirmed on this
        // screen lets the reset pass at once.
        QCoro::Task<bool> passo = controller->confirmarEmail(ui_, QStringLiteral("Redefinição de Dados"));
        const bool confirmado = co_await std::move(passo);
        if (!confirmado || !self) co_return;
        auto ui = ui_;
        // Captures the controller and ui but not the page, which can disappear while the reset
        // runs. The result is true even after a failed reset, because the controller has already
        // shown that failure.
        std::function<QCoro::Task<bool>(LoadingDialogController&)> redefinir =
            [controller, ui](LoadingDialogController&) -> QCoro::Task<bool> {
            QCoro::Task<void> reset = controller->redefinirDados(ui);
            co_await std::move(reset);
            co_return true;
        };
        const QString mensagem = QStringLiteral("Redefinindo dados...");
        // The controller's reset runs its own progress message inside this one.
        co_await LoadingDialog::inProgress<bool>(this, mensagem, redefinir);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after success too, with a null failure, and then shows nothing. The guarded pointer
    // is passed because this may no longer exist.
    co_await mostrarFalha(self.data(), failure);
}
