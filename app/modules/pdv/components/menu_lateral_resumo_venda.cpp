/*
 * Builds the command list of the sale summary and runs the command behind each button. The
 * controller's itensMenu() decides what is visible and enabled; a reaction watches that answer and
 * has the buttons rebuilt when it changes. A click starts executar() as a detached coroutine,
 * which holds its own handles on the controller and the page because this widget may be destroyed
 * while a dialog or request is awaited. Failures end in one error dialog there, except printing
 * and disabled NF-e issuing, which get dialogs of their own.
 */
#include "modules/pdv/components/menu_lateral_resumo_venda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/plugins/share_services.h"

using A = ItemMenuResumoVenda::Acao;

MenuLateraResumoVendaSelecionadaWidget::MenuLateraResumoVendaSelecionadaWidget(std::shared_ptr<PdvVendaResumoController> controller,
                                                                               bool drawer, IMenuResumoVendaPagina* page, QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), drawer_(drawer), page_(page)
{
    setObjectName(drawer ? QStringLiteral("drawer resumo venda") : QStringLiteral("menu lateral resumo venda"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(2);
    auto* topo = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Menu"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    topo->addWidget(titulo, 1);
    if (drawer) {
        fechar_ = new QPushButton(QStringLiteral("✕"), this);
        fechar_->setObjectName(QStringLiteral("btn fechar menu"));
        fechar_->setFlat(true);
        fechar_->setToolTip(QStringLiteral("Fechar"));
        connect(fechar_, &QPushButton::clicked, this, [this] {
            if (page_) page_->fecharDrawer();
        });
        topo->addWidget(fechar_);
    }
    col->addLayout(topo);
    entradas_ = new QVBoxLayout;
    entradas_->setSpacing(2);
    col->addLayout(entradas_);
    col->addStretch();
    // The first function reduces the entries to one string, the second runs when that string
    // changes. A visible but disabled "Excluir" contributes "Excluir|10", so a change of label,
    // visibility or enabling leads to a rebuild.
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] {
            QString s;
            for (const ItemMenuResumoVenda& i : controller_->itensMenu())
                s += i.label + QChar(u'|') + QChar(i.visivel ? u'1' : u'0') + QChar(i.habilitado ? u'1' : u'0');
            return s;
        },
        [this](const QString&) { reconstruir(); });
    reconstruir();
}

// Defined here because the header only forward-declares Reaction, and the unique_ptr needs the
// complete type to delete it.
MenuLateraResumoVendaSelecionadaWidget::~MenuLateraResumoVendaSelecionadaWidget() = default;

QPushButton* MenuLateraResumoVendaSelecionadaWidget::botao(A acao) const
{
    for (const auto& [a, b] : botoes_)
        if (a == acao) return b;
    return nullptr;
}

// Replaces all the buttons instead of updating them. Focus is therefore remembered by command, not
// by pointer, and given to the new button of the same command.
void MenuLateraResumoVendaSelecionadaWidget::reconstruir()
{
    QWidget* foco = focusWidget();
    std::optional<A> focada;
    for (const auto& [a, b] : botoes_)
        if (b == foco) focada = a;
    // takeAt() hands over the layout item, so it is deleted here. Its widget is only hidden and
    // left to deleteLater(), since a rebuild can be triggered from the click of one of these very
    // buttons.
    while (QLayoutItem* item = entradas_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Dropped together with the old buttons, so botao() cannot return one that is waiting for
    // deletion.
    botoes_.clear();
    for (const ItemMenuResumoVenda& i : controller_->itensMenu()) {
        if (!i.visivel) continue;
        if (i.acao == A::divisor) {
            auto* linha = new QFrame(this);
            linha->setFrameShape(QFrame::HLine);
            linha->setFrameShadow(QFrame::Sunken);
            entradas_->addWidget(linha);
            continue;
        }
        auto* b = new QPushButton(i.label, this);
        b->setObjectName(i.label);
        b->setProperty("variant", "text");
        b->setEnabled(i.habilitado);
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        // A list entry: left-aligned text in the text colour (red for "Excluir").
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 12px; font-size: 15px; color: %1; }"
                                        "QPushButton:disabled { color: #BDBDBD; }")
                             .arg(i.vermelho ? QStringLiteral("#d32f2f") : QStringLiteral("palette(window-text)")));
        // Copied out of the entry because the click comes long after the list returned by
        // itensMenu() may be gone.
        const A acao = i.acao;
        connect(b, &QPushButton::clicked, this, [this, acao] { detach(executar(acao)); });
        entradas_->addWidget(b);
        botoes_.emplace_back(acao, b);
        // If the command has become hidden or disabled meanwhile, focus is not restored.
        if (focada && *focada == acao && b->isEnabled()) b->setFocus();
    }
}

// Everything needed after an await is copied into locals first: the controller is kept alive by
// its shared_ptr, while page and self turn false once their widgets are destroyed. After each
// await these are tested before the page or a member is used.
QCoro::Task<void> MenuLateraResumoVendaSelecionadaWidget::executar(A acao)
{
    PaginaViva page = page_;
    if (!page) co_return;
    auto controller = controller_;
    QPointer<MenuLateraResumoVendaSelecionadaWidget> self = this;
    // C++ does not allow co_await inside a catch handler, so the exception is stored and its
    // dialog shown after the try block.
    std::exception_ptr erro;
    try {
        switch (acao) {
        case A::compartilhar: {
            auto t = controller->compartilhar();
            const std::optional<SharePluginResponse> r = co_await std::move(t);
            // The bar offering to open the file appears only for the SO mode with a location that
            // is not blank.
            if (r && r->mode == EnumSharingMode::SO && r->location && !r->location->trimmed().isEmpty() && page)
                SnackBarOpenFile::show(static_cast<QWidget*>(page)->window(), *r->location, defaultShareServices().urls);
            // self is tested first because drawer_ is a member of this widget.
            if (self && drawer_ && page) page->fecharDrawer();
            break;
        }
        case A::excluir:
        case A::cancelarNFCe: {
            auto t = controller->excluir();
            const VendaDto v = co_await std::move(t);
            // The return to the sales list needs the returned sale to be marked as cancelled; an
            // unset vendaCancelada counts as not cancelled.
            if (v.vendaCancelada.value_or(false) && page && page->voltarBusca()) page->voltarBusca()();
            break;
        }
        case A::imprimir: {
            // Caught separately so that a print failure reaches the printer dialog with its retry,
            // not the general error dialog below.
            std::exception_ptr falha;
            try {
                auto t = controller->imprimir(*page);
                co_await std::move(t);
            } catch (...) {
                falha = std::current_exception();
            }
            if (!falha || !page) break;
            // Holds controller and page by value and tests the page on each run, since a retry
            // happens at a later moment than the failed attempt.
            PrinterErrorDialog::Retry repetir = [controller, page]() -> QCoro::Task<void> {
                if (!page) co_return;
                auto t = controller->imprimir(*page);
                co_await std::move(t);
            };
            auto dialogo = PrinterErrorDialog::show(page, falha, repetir);
            co_await std::move(dialogo);
            break;
        }
        case A::emitirNotaFiscal: {
            auto t = controller->emitirNotaFiscal(*page);
            co_await std::move(t);
            break;
        }
        case A::danfeNotaFiscal: {
            auto t = controller->exportarDanfeNotaFiscal();
            co_await std::move(t);
            break;
        }
        case A::emitirSubstituta: {
            auto t = emitirSubstituta();
            co_await std::move(t);
            break;
        }
        case A::consultarLote: {
            auto c = page->confirmar(QStringLiteral("Consultar NF-e?"), QStringLiteral("CONSULTAR"), QStringLiteral("VOLTAR"));
            // The page is tested again after the answer because it is dereferenced for the query.
            if (!co_await std::move(c) || !page) break;
            auto t = controller->consultarLoteNotaFiscalSubstituta(*page);
            co_await std::move(t);
            break;
        }
        case A::cancelarSubstituta: {
            auto c = page->confirmar(QStringLiteral("Cancelar NF-e?"), QStringLiteral("CANCELAR"), QStringLiteral("VOLTAR"));
            // Only the answer matters here: cancelarNFe() takes no page.
            if (!co_await std::move(c)) break;
            auto t = controller->cancelarNFe();
            co_await std::move(t);
            break;
        }
        case A::danfeSubstituta: {
            auto t = controller->exportarDanfeNotaFiscalSubstituta();
            co_await std::move(t);
            break;
        }
        case A::divisor: break;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    // With the page gone there is no parent for the dialog, and the error is dropped.
    if (erro && page) {
        auto d = ErrorDialog::show(page, erro);
        co_await std::move(d);
    }
}

// One round asks for confirmation and issues the NF-e. If issuing is disabled, the user may go to
// the settings, and a round starting again from the confirmation follows when they come back
// enabled. Any other exception leaves through executar(), which shows it.
QCoro::Task<void> MenuLateraResumoVendaSelecionadaWidget::emitirSubstituta()
{
    PaginaViva page = page_;
    QPointer<MenuLateraResumoVendaSelecionadaWidget> self = this;
    auto controller = controller_;
    for (;;) {
        if (!page) co_return;
        auto c = page->confirmar(QStringLiteral("Emitir NF-e?"), QStringLiteral("EMITIR"), {});
        if (!co_await std::move(c) || !page) co_return;
        bool desabilitada = false;
        try {
            auto t = controller->emitirNotaFiscalSubstituta(*page);
            co_await std::move(t);
            co_return;
        } catch (const NfeEmissaoDesabilitadaException&) {
            // Only noted here, since the dialog must be awaited outside the handler.
            desabilitada = true;
        }
        if (!desabilitada || !self || !page) co_return;
        // The error with a way to the settings; coming back enabled starts the entry again.
        bool configurar = false;
        // The reference to configurar stays valid because this coroutine, whose frame holds it, is
        // suspended until the dialog ends.
        DialogAction acao = DialogAction::text(QStringLiteral("CONFIGURAÇÕES"), [&configurar](DefaultDialog& d) {
            configurar = true;
            d.closeWith(true);
        });
        auto d = ErrorDialog::show(page, NfeEmissaoDesabilitadaException().message(), QString(), acao);
        co_await std::move(d);
        if (!configurar || !page || !page->abrirNfeConfig()) co_return;
        auto abrindo = page->abrirNfeConfig()();
        co_await std::move(abrindo);
        // Read again after the settings page closes. A missing configuration, or nfcHabilitada
        // unset or false, ends the loop.
        const std::optional<NfeConfigDto> config = controller->carregarNfeConfig();
        if (!config || config->nfcHabilitada != true) co_return;
    }
}
