/*
 * Builds the dialogs the invoice list shows around a DF-e query and an XML import. The show
 * functions are coroutines: they assemble the content, wait for the dialog to close and turn its
 * result into a certificate, or into a call that opens the invoice. The certificate dialog keeps
 * its state in a shared object, because the choice runs as a detached task that can outlast both
 * the dialog and the caller. The details action opens a second dialog on top of the error dialog
 * it belongs to.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/pages/nota_fiscal_compra_dialogs.h"

#include <memory>

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/certificado/certificado_digital_utils.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/plugins/dados_empresa_source.h"

DialogAction acaoDetalhes(const QString& texto)
{
    // The text is captured by value, as the button is pressed long after this function has
    // returned.
    return DialogAction::text(QStringLiteral("DETALHES"), [texto](DefaultDialog& dialog) {
        QLabel* label = dialogTextLabel(texto);
        label->setObjectName(QStringLiteral("detalhesTexto"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        DefaultDialogOptions o;
        o.showCancelButton = false;
        o.key = QStringLiteral("detalhes");
        o.actions << DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); });
        auto* info = new DefaultDialog(&dialog, label, o);
        // The dialog is passed as a parameter because parameters are kept in the coroutine's
        // frame. A capture would live in the temporary lambda, which is gone once this statement
        // ends.
        detach([](DefaultDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(info));
    }, QStringLiteral("detalhesButton"));
}

QCoro::Task<std::optional<Certificate>> SemCertificadoDfeDialog::show(QWidget* context, bool vencido, LoadingDialogController& progresso,
                                                                      std::shared_ptr<ICertificadoUi> ui,
                                                                      std::shared_ptr<IDadosEmpresaSource> empresa)
{
    // Shared by the button handlers, the message reaction and the detached choice, so it lives
    // until the last of them lets go. The widgets are held as QPointers, which turn null when the
    // dialog deletes them.
    struct Estado {
        std::optional<Certificate> certificado;
        bool ocupado = false;
        // The progress belongs to the caller, which may have gone on before a choice ends.
        LoadingDialogController* progresso = nullptr;
        QPointer<QFrame> card;
        QPointer<QLabel> mensagem;
        std::unique_ptr<Reaction<QString>> reacao;
    };
    auto estado = std::make_shared<Estado>();

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("progressoCertificado"));
    card->setStyleSheet(QStringLiteral("QFrame#progressoCertificado { background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(16, 16, 16, 16);
    cardCol->setSpacing(8);
    cardCol->addWidget(new CircularProgress(32, 3), 0, Qt::AlignHCenter);
    // Starts with the caller's current message, so the card is not blank if it is shown before the
    // next change.
    auto* mensagem = new QLabel(progresso.message.peek());
    mensagem->setObjectName(QStringLiteral("mensagemProgresso"));
    mensagem->setAlignment(Qt::AlignCenter);
    mensagem->setWordWrap(true);
    cardCol->addWidget(mensagem);
    card->hide();
    col->addWidget(card);
    QLabel* texto = dialogTextLabel(vencido ? QStringLiteral("Certificado digital está vencido.") : QStringLiteral("Certificado digital não encontrado."));
    texto->setObjectName(QStringLiteral("semCertificadoTexto"));
    col->addWidget(texto);
    estado->card = card;
    estado->mensagem = mensagem;
    estado->progresso = &progresso;
    // The reaction is owned by the state and its handler holds the state, which is a cycle. The
    // reset after the dialog closes breaks it, and also ends the use of the caller's progress
    // reference.
    estado->reacao = std::make_unique<Reaction<QString>>([&progresso] { return progresso.message.value(); },
                                                         [estado](const QString& m) {
                                                             if (estado->mensagem) estado->mensagem->setText(m);
                                                         });

    // Shows the progress card and switches the dialog's buttons in one step. The flag is kept as
    // well, since the handlers test it themselves and do not rely on the buttons being disabled.
    const auto ocupar = [estado](DefaultDialog& d, bool ocupado) {
        estado->ocupado = ocupado;
        if (estado->card) estado->card->setVisible(ocupado);
        for (QWidget* w : d.actionWidgets()) w->setEnabled(!ocupado);
    };

    DefaultDialog::Options o;
    o.title = QStringLiteral("Ops!");
    o.showCancelButton = false;
    o.key = QStringLiteral("semCertificadoDfe");
    // "SELECIONAR CERTIFICADO" does not fit beside "CANCELAR" on a narrow window: one per line.
    o.forceActionsInline = true;
    o.actions << DialogAction::text(QStringLiteral("CANCELAR"), [estado](DefaultDialog& d) {
        if (!estado->ocupado) d.closeWith(false);
    }, QStringLiteral("cancelarButton"));
    o.actions << DialogAction::text(QStringLiteral("SELECIONAR CERTIFICADO"), [estado, ocupar, ui, empresa](DefaultDialog& d) {
        if (estado->ocupado) return;
        ocupar(d, true);
        QPointer<DefaultDialog> dialogo(&d);
        detach([](std::shared_ptr<Estado> estado, QPointer<DefaultDialog> dialogo, decltype(ocupar) ocupar, std::shared_ptr<ICertificadoUi> ui,
                  std::shared_ptr<IDadosEmpresaSource> empresa) -> QCoro::Task<void> {
            std::optional<Certificate> escolhido;
            try {
                auto selecao = CertificadoDigitalUtils::selecionarCertificadoDigital(*ui, *empresa, [estado](const QString& m) {
                    // The pointer is null once show() has ended, so late messages from a choice
                    // still running are dropped.
                    if (estado->progresso) estado->progresso->setMessage(m);
                });
                escolhido = co_await std::move(selecao);
            } catch (...) {
                // The choice shows its own errors; anything else ends it as a cancel would.
            }
            // The wait may have outlived the dialog. In that case there is nothing to unlock and
            // the chosen certificate is discarded.
            if (!dialogo) co_return;
            ocupar(*dialogo, false);
            // A cancelled or failed choice leaves the dialog open with its buttons on again, so
            // the user can retry or cancel.
            if (!escolhido) co_return;
            // Stored before closing, because show() resumes on the close and reads it from the
            // state.
            estado->certificado = std::move(escolhido);
            dialogo->closeWith(true);
        }(estado, dialogo, ocupar, ui, empresa));
    }, QStringLiteral("selecionarCertificadoButton"));
    auto* d = new DefaultDialog(context, content, std::move(o));
    const QVariant r = co_await d->showAndWait();
    estado->reacao.reset();
    estado->progresso = nullptr;
    // An empty result converts to false too, so closing without a button counts as a cancel.
    if (!r.toBool()) co_return std::nullopt;
    std::optional<Certificate> c = estado->certificado;
    co_return c;
}

QCoro::Task<void> XmlImportadoDialog::show(QWidget* context, NotaFiscalCompraSimpleDto nota,
                                           std::function<void(const NotaFiscalCompraSimpleDto&)> abrir)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(15);
    auto* icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::checkCircle, QColor(0x4CAF50), 80, content->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    QLabel* text = dialogTextLabel(QStringLiteral("XML importado com sucesso!"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    DefaultDialog::Options o;
    o.showCancelButton = false;
    o.key = QStringLiteral("xmlImportado");
    o.actionsAlignment = Qt::AlignHCenter;
    o.actions << DialogAction::text(QStringLiteral("FAZER ENTRADA"), [](DefaultDialog& d) { d.closeWith(QStringLiteral("entrada")); },
                                    QStringLiteral("fazerEntradaButton"));
    o.actions << DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("okButton"));
    auto* d = new DefaultDialog(context, content, std::move(o));
    const QVariant r = co_await d->showAndWait();
    // The type of the result tells the buttons apart: "FAZER ENTRADA" closes with a string and
    // "OK" with a bool. Testing toBool() would not do, as a non-empty string such as "entrada"
    // also converts to true.
    if (r.typeId() == QMetaType::QString && abrir) abrir(nota);
}
