/*
 * Asks the operator which linked POS takes a charge and hands the choice back as an object rather
 * than a row number. The static entry point builds the dialog and suspends until it closes; the
 * constructor lays out one button per device, and each click goes through a single method that
 * either closes the dialog with the row's index or turns the device down. The index travels as the
 * dialog's result and is mapped back onto a copy of the device list. Negative codes share that
 * channel for the ignore button and for no answer, so row order must match list order.
 */
#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/stores/observable.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Travels in the same result as the row indexes, so it has to stay negative, and it must differ
// from the -2 that show() uses for no answer.
constexpr int kIndiceIgnorarPos = -1;

DefaultDialog::Options opcoesPosVinculado(const QString& titulo, bool possuiIgnorar)
{
    DefaultDialog::Options o;
    o.title = titulo;
    o.width = 500;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.requestFocus = true;
    if (possuiIgnorar)
        o.actions = {DialogAction::text(QStringLiteral("IGNORAR"), [](DefaultDialog& d) { d.closeWith(kIndiceIgnorarPos); },
                                        QStringLiteral("Btn Ignorar"))};
    return o;
}

QFrame* divisorPosVinculado()
{
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return f;
}

// The payment being charged: its form, its amount and who asks.
QWidget* infoParcelaPosVinculado(const VendaFormaPagamentoDto& p, const QString& identificacao)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("info parcela"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 6);
    l->setSpacing(2);
    auto* linha = new QHBoxLayout;
    auto* forma = new QLabel(p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString());
    forma->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    auto* valor = new QLabel(DoubleExtension::money(p.valor));
    valor->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    linha->addWidget(forma, 1);
    linha->addWidget(valor);
    l->addLayout(linha);
    auto* ident = new QLabel(identificacao);
    ident->setObjectName(QStringLiteral("identificacao"));
    ident->setStyleSheet(QStringLiteral("color: #757575; font-size: 13px;"));
    l->addWidget(ident);
    return w;
}

}  // namespace

// The base class is initialised first, so possuiIgnorar is read before opcoes is moved into the
// member. Both by-value parameters are moved from by the time the body runs, which is why it reads
// only dispositivos_ and opcoes_.
SelecionarAplicativoPOSVinculadoDialog::SelecionarAplicativoPOSVinculadoDialog(QWidget* context, Dispositivos dispositivos,
                                                                               const QString& titulo, Opcoes opcoes)
    : DefaultDialog(context, new QWidget, opcoesPosVinculado(titulo, opcoes.possuiIgnorar)),
      dispositivos_(std::move(dispositivos)), opcoes_(std::move(opcoes))
{
    setObjectName(QStringLiteral("selecionar pos vinculado"));
    auto* l = new QVBoxLayout(content());
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    // Without a payment the whole header is left out, and identificacao is then not shown even if
    // it was filled in.
    if (opcoes_.formaPagamento) {
        l->addWidget(infoParcelaPosVinculado(*opcoes_.formaPagamento, opcoes_.identificacao));
        l->addWidget(divisorPosVinculado());
    }
    auto* texto = new QLabel(QStringLiteral("Selecione o POS que realizará a cobrança:"));
    texto->setWordWrap(true);
    l->addWidget(texto);
    for (int i = 0; i < static_cast<int>(dispositivos_.size()); ++i) {
        // The divider goes before every row but the first, so three devices get two dividers and a
        // single one gets none.
        if (i > 0) l->addWidget(divisorPosVinculado());
        // Each entry is dereferenced unchecked, so the list must hold no null pointers.
        const QString nome = dispositivos_[static_cast<size_t>(i)]->nomeDispositivo();
        auto* linha = new QPushButton;
        linha->setObjectName(QStringLiteral("pos ") + nome);
        linha->setCursor(Qt::PointingHandCursor);
        linha->setFocusPolicy(Qt::NoFocus);
        linha->setMinimumHeight(52);
        linha->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                                            " QPushButton:hover { background: %1; }")
                                 .arg(AppTheme::primary().lighter(190).name()));
        auto* hl = new QHBoxLayout(linha);
        hl->setContentsMargins(6, 4, 6, 4);
        hl->setSpacing(12);
        // A device named "caixa 2" gets the letter "C"; an empty name leaves the circle blank.
        auto* avatar = new QLabel(nome.left(1).toUpper());
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setFixedSize(36, 36);
        // The labels lie on top of the button, so they let mouse events through and a press on
        // them counts as a press on the row.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 18px; font-weight: 700;")
                                  .arg(AppTheme::primary().name()));
        auto* rotulo = new QLabel(nome);
        rotulo->setAttribute(Qt::WA_TransparentForMouseEvents);
        rotulo->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(AppTheme::font().name()));
        hl->addWidget(avatar);
        hl->addWidget(rotulo, 1);
        // The index is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(linha, &QPushButton::clicked, this, [this, i] { escolher(i); });
        l->addWidget(linha);
    }
}

// Takes a position in dispositivos_: with three devices 0 to 2 are accepted and anything else is
// ignored, as is any call after the dialog has closed.
void SelecionarAplicativoPOSVinculadoDialog::escolher(int indice)
{
    if (isClosed() || indice < 0 || indice >= static_cast<int>(dispositivos_.size())) return;
    const auto& d = dispositivos_[static_cast<size_t>(indice)];
    const bool pix = opcoes_.formaPagamento && opcoes_.formaPagamento->formaPagamento == EnumFormaPagamento::pix;
    if (pix && !d->possuiPix()) {
        // This method is not a coroutine, so the refusal runs detached. The dialog stays open and
        // another device can still be picked.
        detach(recusarPix());
        return;
    }
    closeWith(indice);
}

// The flag keeps repeated clicks on a device without Pix from stacking error messages; it is
// cleared once the message is dismissed.
QCoro::Task<void> SelecionarAplicativoPOSVinculadoDialog::recusarPix()
{
    if (erroAberto_) co_return;
    erroAberto_ = true;
    // The dialog may be destroyed while the message is up, so the member is touched after the wait
    // only if this pointer is still set.
    QPointer<SelecionarAplicativoPOSVinculadoDialog> self(this);
    const QString mensagem = QStringLiteral("Esse POS não possui implementação Pix.");
    co_await ErrorDialog::show(this, mensagem);
    if (self) erroAberto_ = false;
}

QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> SelecionarAplicativoPOSVinculadoDialog::show(QWidget* context,
                                                                                                     Dispositivos dispositivos,
                                                                                                     const QString& titulo,
                                                                                                     Opcoes opcoes)
{
    // Copied before the vector is moved into the dialog, so the index can be resolved after the
    // wait without touching the dialog again.
    const Dispositivos lista = dispositivos;
    auto* d = new SelecionarAplicativoPOSVinculadoDialog(context, std::move(dispositivos), titulo, std::move(opcoes));
    const QVariant r = co_await d->showAndWait();
    std::shared_ptr<IDispositivoPOSVinculado> escolhido;
    // A null result must be caught before toInt(), which would turn it into 0 and pick the first
    // device. So null gives -2 and matches neither branch, -1 gives the ignore record, and 1 gives
    // lista[1].
    const int i = r.isNull() ? -2 : r.toInt();
    if (i == kIndiceIgnorarPos) escolhido = std::make_shared<OrdemPagamentoConfigPosDto>(OrdemPagamentoConfigPosDto::ignorar());
    else if (i >= 0 && i < static_cast<int>(lista.size())) escolhido = lista[static_cast<size_t>(i)];
    co_return escolhido;
}
