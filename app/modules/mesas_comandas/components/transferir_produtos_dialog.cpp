/*
 * Moves chosen quantities of a sale's items to another table or tab in two steps: page 0 sets how
 * much of each product goes, page 1 picks the destination. The controller and its transfer store
 * hold the choices; clicks write to them, and reactions then rebuild the lists or refresh buttons
 * and quantities through atualizar(). show() starts the loading and waits for the dialog to close.
 * avancar() goes from page 0 to page 1 and from there runs the transfer, while voltar() goes the
 * other way.
 */
#include "modules/mesas_comandas/components/transferir_produtos_dialog.h"

#include <algorithm>

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/mesas_comandas/components/card_config_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_selecao_mesas_comandas.h"
#include "modules/mesas_comandas/controllers/transferir_produtos_controller.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/mesas_comandas/stores/venda_transferencia_store.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "modules/produto/components/foto_produto/foto_produto_widget.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using TransferenciaPtr = std::shared_ptr<VendaItemTransferenciaStore>;

const QString kTitulo = QStringLiteral("Transferir produtos");
constexpr int kFoto = 44;
constexpr int kDuracaoPaginaMs = 500;

DefaultDialog::Options opcoes(bool compacto)
{
    DefaultDialog::Options o;
    // The compact form leaves title and width unset, because the constructor gives it an app bar
    // and beforeLayout() sets its width.
    if (!compacto) {
        o.title = kTitulo;
        o.width = TransferirProdutosDialog::kLargura;
    }
    o.showCancelButton = false;
    o.scrollable = false;
    o.key = QStringLiteral("transferir produtos");
    return o;
}

QPushButton* botaoTexto(const QString& texto, const QString& chave)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(chave);
    b->setProperty("variant", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(true);
    return b;
}

QToolButton* botaoPasso(AppIcons::Kind icone, const QString& chave, const QString& nome)
{
    auto* b = new QToolButton;
    b->setObjectName(chave);
    b->setAccessibleName(nome);
    b->setToolTip(nome);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(AppIcons::icon(icone, AppTheme::primary(), 24));
    b->setIconSize({24, 24});
    return b;
}

// The product's picture in a round frame.
QWidget* fotoRedonda(const std::shared_ptr<FotoProdutoController>& foto)
{
    auto* w = new FotoProdutoWidget(foto, kFoto, kFoto);
    w->setFixedSize(kFoto, kFoto);
    w->setMask(QRegion(0, 0, kFoto, kFoto, QRegion::Ellipse));
    return w;
}

QLabel* rotulo(const QString& texto, const QString& estilo = QString())
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    if (!estilo.isEmpty()) l->setStyleSheet(estilo);
    return l;
}

QString qtdTexto(double qtd, int casas) { return DoubleExtension::numberFormat(qtd, casas); }

constexpr int kLarguraQtd = 40;

// The chosen quantity in at most 40 pixels: a smaller type before cutting it.
void mostrarQtd(QLabel* valor, const QString& texto)
{
    QFont f = valor->font();
    // Each call starts again from 15 pixels, since the label may still carry a font that was
    // shrunk for an earlier, longer number.
    int tamanho = 15;
    f.setPixelSize(tamanho);
    // Cutting starts at the full width, so the text must stay under it.
    while (tamanho > 9 && QFontMetrics(f).horizontalAdvance(texto) >= kLarguraQtd - 1) f.setPixelSize(--tamanho);
    valor->setFont(f);
    // Even at 9 pixels a long number may be cut below, so the tooltip holds the whole text.
    valor->setToolTip(texto);
    valor->setText(QFontMetrics(f).elidedText(texto, Qt::ElideRight, kLarguraQtd));
}

QLabel* rotuloQtd()
{
    auto* valor = new QLabel;
    valor->setObjectName(QStringLiteral("qtdTransferencia"));
    valor->setAlignment(Qt::AlignCenter);
    valor->setMinimumWidth(20);
    valor->setMaximumWidth(kLarguraQtd);
    return valor;
}

}  // namespace

TransferirProdutosDialog::TransferirProdutosDialog(QWidget* context, std::shared_ptr<TransferirProdutosController> controller,
                                                   bool compacto, FotoProdutoController::Servico fotos)
    : DefaultDialog(context, new QWidget, opcoes(compacto)), c_(std::move(controller)), compacto_(compacto), fotos_(std::move(fotos))
{
    setBarrierDismissible(false);
    // Whatever an earlier opening left, this one starts on page 0 with nothing chosen.
    c_->limpar();

    voltar_ = botaoTexto(QStringLiteral("CANCELAR"), QStringLiteral("BtnVoltarTransferirProdutos"));
    transferir_ = botaoTexto(QStringLiteral("TRANSFERIR"), QStringLiteral("BtnTransferirProdutos"));
    connect(voltar_, &QPushButton::clicked, this, [this] { voltar(); });
    connect(transferir_, &QPushButton::clicked, this, [this] { detach(avancar()); });

    paginas_ = new QStackedWidget;
    paginas_->setObjectName(QStringLiteral("paginas transferencia"));
    carregando_ = new QWidget;
    auto* centro = new QVBoxLayout(carregando_);
    centro->addStretch();
    centro->addWidget(new CircularProgress(36, 4), 0, Qt::AlignHCenter);
    centro->addStretch();
    paginas_->addWidget(carregando_);

    produtos_ = new QWidget;
    produtos_->setObjectName(QStringLiteral("pagina produtos"));
    auto* colProdutos = new QVBoxLayout(produtos_);
    colProdutos->setContentsMargins(0, 0, 0, 0);
    selecionarTodos_ = botaoTexto(QStringLiteral("Selecionar todos"), QStringLiteral("BtnSelecionarTodosProdutosTransferencia"));
    // Gives every entry the full quantity of its item; an entry whose item is gone keeps what it
    // had.
    connect(selecionarTodos_, &QPushButton::clicked, this, [this] {
        const auto t = c_->transferencia.peek();
        if (!t) return;
        action([&] {
            for (const TransferenciaPtr& s : t->itens.items())
                if (const auto item = s->item.peek().lock()) s->setQtd(item->qtd.peek());
        });
    });
    colProdutos->addWidget(selecionarTodos_, 0, Qt::AlignRight);
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lista = new QWidget;
    listaProdutos_ = new QVBoxLayout(lista);
    listaProdutos_->setContentsMargins(0, 0, 8, 0);
    listaProdutos_->setSpacing(4);
    // This stretch must stay the last item: montarProdutos() inserts its rows before it and clears
    // the list down to it.
    listaProdutos_->addStretch();
    rolagem->setWidget(lista);
    colProdutos->addWidget(rolagem, 1);
    paginas_->addWidget(produtos_);

    // The click only writes the destination to the store. The highlight comes back through
    // `reacaoDestino_`, which rebuilds the cards and refreshes the buttons.
    grid_ = new GridSelecaoMesasComandas({}, [this](const CardMesaComandaSimple& item) {
        const auto t = c_->transferencia.peek();
        if (t && item.mesaComanda) t->setDestino(item.mesaComanda->toDto());
    });
    paginas_->addWidget(grid_);

    QWidget* col = content();
    auto* layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (compacto_) {
        AppBarWidget::Options barra;
        barra.automaticallyImplyLeading = false;
        layout->addWidget(new AppBarWidget(kTitulo, barra));
        auto* corpo = new QVBoxLayout;
        corpo->setContentsMargins(16, 8, 16, 0);
        corpo->addWidget(paginas_, 1);
        layout->addLayout(corpo, 1);
        auto* botoes = new QHBoxLayout;
        botoes->setContentsMargins(16, 0, 16, 12);
        botoes->addStretch();
        botoes->addWidget(voltar_);
        botoes->addWidget(transferir_);
        layout->addLayout(botoes);
        setPlacement(Placement::end);
        panel()->setStyleSheet(QStringLiteral("QFrame#drawerPanel { background: white; border-radius: 0px; }"));
        // Edge to edge: none of the frame's margins around the app bar.
        for (QWidget* w = content()->parentWidget(); w && w != panel(); w = w->parentWidget())
            if (QLayout* l = w->layout()) l->setContentsMargins(0, 0, 0, 0);
    } else {
        paginas_->setFixedHeight(kAlturaCorpo);
        layout->addWidget(paginas_);
        // The actions hand over the two existing buttons instead of making new ones, so `voltar_`
        // and `transferir_` remain the ones shown when mostrarPagina() and atualizar() change
        // them.
        QPushButton* v = voltar_;
        QPushButton* t = transferir_;
        options_.actions = {DialogAction{[v](DefaultDialog&) -> QWidget* { return v; }},
                            DialogAction{[t](DefaultDialog&) -> QWidget* { return t; }}};
        // The base class was constructed before these actions were set, hence the redraw.
        redraw();
    }

    // The reactions are set up after the pages, grid and buttons, because their handlers use all
    // of these. In each one the first function reads the watched state and the second applies a
    // change to the widgets.
    reacaoCarregando_ = std::make_unique<Reaction<bool>>([this] { return c_->isLoading(); }, [this](const bool&) { mostrarPagina(c_->indexPage.peek()); });
    reacaoPagina_ = std::make_unique<Reaction<int>>([this] { return c_->indexPage(); }, [this](const int& p) { mostrarPagina(p); });
    // Watches the address of the transfer store, not its contents: a new store rebuilds the rows,
    // while a changed quantity is left to `reacaoEscolhas_`, which only refreshes them.
    reacaoTransferencia_ = std::make_unique<Reaction<const void*>>([this] { return static_cast<const void*>(c_->transferencia().get()); },
                                                                   [this](const void* const&) {
                                                                       montarProdutos();
                                                                       atualizar();
                                                                   });
    reacaoMesas_ = std::make_unique<Reaction<std::vector<std::shared_ptr<MesaComandaStore>>>>(
        [this] { return c_->mesasComandas.items(); }, [this](const auto&) { montarDestinos(); });
    // Reads the quantity of each entry, so that a change to one of them refreshes the buttons and
    // the row labels. Without a transfer the list is empty.
    reacaoEscolhas_ = std::make_unique<Reaction<std::vector<double>>>(
        [this] {
            std::vector<double> out;
            if (const auto t = c_->transferencia())
                for (const TransferenciaPtr& s : t->itens.items()) out.push_back(s->qtd());
            return out;
        },
        [this](const std::vector<double>&) { atualizar(); });
    // Watches the destination's identifier, the same value by which montarDestinos() marks the
    // chosen card.
    reacaoDestino_ = std::make_unique<Reaction<std::optional<QString>>>(
        [this]() -> std::optional<QString> {
            const auto t = c_->transferencia();
            if (!t) return std::nullopt;
            const auto& d = t->destino();
            return d ? std::optional<QString>(d->identificador()) : std::nullopt;
        },
        [this](const std::optional<QString>&) {
            montarDestinos();
            atualizar();
        });
    // Draws the starting state. mostrarPagina() comes last because it ends in atualizar(), which
    // runs the row closures that montarProdutos() has stored.
    montarProdutos();
    montarDestinos();
    mostrarPagina(0);
}

TransferirProdutosDialog::~TransferirProdutosDialog() = default;

// Both limits must hold: 450 by 400 still fits, 449 by 800 does not.
bool TransferirProdutosDialog::cabeEmDialogo(const QSize& janela) { return janela.width() >= 450 && janela.height() >= 400; }

QCoro::Task<std::optional<bool>> TransferirProdutosDialog::show(QWidget* context, std::shared_ptr<TransferirProdutosController> controller,
                                                               VendaDto venda, FotoProdutoController::Servico fotos)
{
    QWidget* janela = context ? context->window() : nullptr;
    // The form is chosen once, from the window's size at opening. With no window to measure, the
    // normal dialog is used.
    const bool compacto = janela && !cabeEmDialogo(janela->size());
    auto* d = new TransferirProdutosDialog(context, std::move(controller), compacto, std::move(fotos));
    // The load is detached, so the dialog can open while it is still running; mostrarPagina()
    // shows the spinner for as long as the controller reports loading.
    detach(d->carregar(std::move(venda)));
    const QVariant r = co_await d->showAndWait();
    // A null result means the dialog was closed without a transfer; after a successful one
    // avancar() closes it with true.
    if (r.isNull()) co_return std::nullopt;
    co_return r.toBool();
}

QCoro::Task<void> TransferirProdutosDialog::carregar(VendaDto venda)
{
    // The load may outlast the dialog. The guarded pointer tells whether the dialog still exists,
    // and the local copy of the controller keeps that object alive until the load ends.
    QPointer<TransferirProdutosDialog> self(this);
    auto c = c_;
    // C++ does not allow co_await inside a catch handler, so the exception is stored there and
    // shown afterwards.
    std::exception_ptr falha;
    try {
        auto carregando = c->load(std::move(venda));
        co_await std::move(carregando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(self.data(), falha);
}

void TransferirProdutosDialog::beforeLayout()
{
    // The small window's version covers all of it.
    if (compacto_) setPanelWidth(width());
    DefaultDialog::beforeLayout();
}

void TransferirProdutosDialog::mostrarPagina(int pagina)
{
    // Loading wins over the page number: the spinner is shown whichever page is asked for, and
    // `reacaoCarregando_` calls again with the current page when loading ends.
    QWidget* alvo = c_->isLoading.peek() ? carregando_ : (pagina == 1 ? static_cast<QWidget*>(grid_) : produtos_);
    QWidget* antes = paginas_->currentWidget();
    paginas_->setCurrentWidget(alvo);
    voltar_->setText(pagina == 1 ? QStringLiteral("VOLTAR") : QStringLiteral("CANCELAR"));
    // The slide runs only between the two real pages of a visible dialog, not to or from the
    // spinner and not during construction.
    if (antes != alvo && antes != carregando_ && alvo != carregando_ && isVisible()) {
        // Slides in from the side it lies on.
        auto* anim = new QPropertyAnimation(alvo, "pos", alvo);
        const int w = paginas_->width();
        anim->setDuration(kDuracaoPaginaMs);
        anim->setEasingCurve(QEasingCurve::InOutCubic);
        // In a stack 400 pixels wide the grid starts at x = 400 and moves left to 0, and the
        // product page starts at -400 and moves right to 0.
        anim->setStartValue(QPoint(pagina == 1 ? w : -w, 0));
        anim->setEndValue(QPoint(0, 0));
        // The animation deletes itself when it stops; being a child of the page, it also goes away
        // if the page is destroyed first.
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The keyboard goes on where the page starts: the chosen table, else the first one.
    if (alvo == grid_ && !grid_->cards().isEmpty()) {
        // front() relies on the emptiness test above. The first card is the fallback, replaced
        // when a selected one is found.
        CardConfigMesaComanda* foco = grid_->cards().front();
        for (CardConfigMesaComanda* card : grid_->cards())
            if (card->selected()) foco = card;
        foco->setFocus(Qt::OtherFocusReason);
    }
    // Needed even when the visible widget stays the same, because the condition for the transfer
    // button depends on the page.
    atualizar();
}

QList<QWidget*> TransferirProdutosDialog::linhas() const
{
    QList<QWidget*> out;
    // The closing stretch is also a layout item but has no widget, so it is skipped.
    for (int i = 0; i < listaProdutos_->count(); ++i)
        if (QWidget* w = listaProdutos_->itemAt(i)->widget()) out << w;
    return out;
}

void TransferirProdutosDialog::montarProdutos()
{
    // Stops at one item, the closing stretch. takeAt() hands over the layout item, which is
    // deleted here, while its widget is only scheduled for deletion and lives until the event loop
    // gets to it.
    while (listaProdutos_->count() > 1) {
        QLayoutItem* item = listaProdutos_->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The closures hold plain pointers to the buttons and labels of the removed rows, so they must
    // be dropped before atualizar() runs again.
    atualizarLinhas_.clear();
    fotosLinhas_.clear();
    const auto t = c_->transferencia.peek();
    if (!t) return;
    const auto& stores = t->itens.items();
    // Identifiers of the compositions already drawn. The first entry of a composition draws the
    // whole group and the later ones are skipped: entries A1, B, A2, with A1 and A2 in one
    // composition, give two rows, the group first and then B.
    std::vector<std::optional<QString>> composicoesVistas;
    int posicao = 0;
    for (const TransferenciaPtr& s : stores) {
        const auto item = s->item.peek().lock();
        if (!item) continue;
        QWidget* linha = nullptr;
        if (const ComposicaoPtr& comp = item->composicao) {
            if (std::find(composicoesVistas.begin(), composicoesVistas.end(), comp->base.id) != composicoesVistas.end()) continue;
            composicoesVistas.push_back(comp->base.id);
            // `s` matches its own composition, so the group holds at least one entry, and
            // linhaComposicao() depends on that when it calls front().
            std::vector<TransferenciaPtr> grupo;
            for (const TransferenciaPtr& o : stores) {
                const auto i = o->item.peek().lock();
                if (i && i->composicao && i->composicao->base.id == comp->base.id) grupo.push_back(o);
            }
            linha = linhaComposicao(grupo);
        } else {
            linha = linhaItem(s);
        }
        // The position grows only with rows really drawn, which keeps them in store order and
        // ahead of the stretch.
        listaProdutos_->insertWidget(posicao++, linha);
    }
}

QWidget* TransferirProdutosDialog::linhaItem(const TransferenciaPtr& s)
{
    // montarProdutos() has just locked this item and still holds it, so the result is used without
    // a null test. Another caller would have to ensure the same.
    const auto item = s->item.peek().lock();
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("ItemTransferencia") + s->idVendaItem.peek().value_or(QString()));
    auto* row = new QHBoxLayout(linha);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto foto = std::make_shared<FotoProdutoController>(fotos_);
    // An empty product id is passed on as no id at all.
    foto->setIdProduto(item->idProduto.isEmpty() ? std::nullopt : std::optional<QString>(item->idProduto));
    fotosLinhas_.push_back(foto);
    row->addWidget(fotoRedonda(foto));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(rotulo(item->descricao.peek(), QStringLiteral("font-weight: 600;")));
    textos->addWidget(rotulo(qtdTexto(item->qtd.peek(), item->casasDecimaisUnidade.peek()) + QLatin1Char(' ') + item->descricaoUnidade.peek() +
                                 QLatin1Char(' ') + DoubleExtension::money(item->valorTotalBruto()),
                             QStringLiteral("color: #666;")));
    row->addLayout(textos, 1);
    auto* menos = botaoPasso(AppIcons::Kind::minus, QStringLiteral("BtnDiminuirQtdTransferencia"), QStringLiteral("Diminuir"));
    auto* valor = rotuloQtd();
    auto* mais = botaoPasso(AppIcons::Kind::add, QStringLiteral("BtnAumentarQtdTransferencia"), QStringLiteral("Aumentar"));
    row->addWidget(menos);
    row->addWidget(valor);
    row->addWidget(mais);
    // The closures hold the item weakly, so a row does not keep a sale item alive; once it is
    // gone, clicks and refreshes do nothing.
    const std::weak_ptr<VendaItemStore> fraco = item;
    connect(menos, &QToolButton::clicked, linha, [s, fraco] {
        const auto i = fraco.lock();
        if (!i) return;
        // Units without decimals go down by one and stop at 0; units with decimals drop straight
        // to 0. From 3, the first kind gives 2 and the second 0.
        s->setQtd(i->casasDecimaisUnidade.peek() < 1 ? std::max(0.0, s->qtd.peek() - 1) : 0.0);
    });
    connect(mais, &QToolButton::clicked, linha, [s, fraco] {
        const auto i = fraco.lock();
        if (!i) return;
        const double total = i->qtd.peek();
        // The mirror of the step down: whole units add one up to the item's quantity, units with
        // decimals jump to all of it. With a total of 5, a choice of 2 becomes 3 in the first case
        // and 5 in the second.
        s->setQtd(i->casasDecimaisUnidade.peek() < 1 ? std::min(total, s->qtd.peek() + 1) : total);
    });
    // Run by atualizar() after each change. The minus button needs something chosen and the plus
    // button something left, so the choice stays between 0 and the item's quantity.
    atualizarLinhas_.push_back([s, fraco, menos, valor, mais] {
        const auto i = fraco.lock();
        if (!i) return;
        const double q = s->qtd.peek();
        menos->setEnabled(q > 0);
        mais->setEnabled(q < i->qtd.peek());
        mostrarQtd(valor, qtdTexto(q, i->casasDecimaisUnidade.peek()));
    });
    return linha;
}

// Builds one row for a whole composition, whose entries are chosen or cleared together. The group
// must not be empty, and its first item must be alive and belong to a composition;
// montarProdutos() ensures this before calling.
QWidget* TransferirProdutosDialog::linhaComposicao(const std::vector<TransferenciaPtr>& grupo)
{
    const auto primeiro = grupo.front();
    const auto itemPrimeiro = primeiro->item.peek().lock();
    const ComposicaoPtr comp = itemPrimeiro->composicao;
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("ComposicaoTransferencia") + comp->base.id.value_or(QString()));
    auto* col = new QVBoxLayout(linha);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto foto = std::make_shared<FotoProdutoController>(fotos_);
    foto->setIdProduto(comp->idProduto);
    fotosLinhas_.push_back(foto);
    row->addWidget(fotoRedonda(foto));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(rotulo(comp->descricao.value_or(QString()), QStringLiteral("font-weight: 600;")));
    textos->addWidget(rotulo(qtdTexto(comp->qtd.peek(), comp->casasDecimaisUnidade.peek()) + QLatin1Char(' ') +
                                 comp->descricaoUnidade.peek().value_or(QString()) + QLatin1Char(' ') +
                                 DoubleExtension::money(comp->valorTotalLiquido()),
                             QStringLiteral("color: #666;")));
    row->addLayout(textos, 1);
    auto* menos = botaoPasso(AppIcons::Kind::minus, QStringLiteral("BtnDiminuirQtdTransferencia"), QStringLiteral("Diminuir"));
    auto* valor = rotuloQtd();
    auto* mais = botaoPasso(AppIcons::Kind::add, QStringLiteral("BtnAumentarQtdTransferencia"), QStringLiteral("Aumentar"));
    row->addWidget(menos);
    row->addWidget(valor);
    row->addWidget(mais);
    col->addLayout(row);

    // Every flavour under the line, cancelled ones struck through.
    for (const VendaItemPtr& sabor : comp->itensVivos()) {
        auto* sub = new QWidget;
        auto* subRow = new QHBoxLayout(sub);
        // The indent is the photo's width plus the row spacing, 44 + 8 = 52 pixels, so the
        // flavours line up with the texts above them.
        subRow->setContentsMargins(kFoto + 8, 0, 0, 0);
        subRow->setSpacing(8);
        auto* barra = new QFrame;
        barra->setFixedWidth(3);
        barra->setStyleSheet(QStringLiteral("background: #bdbdbd;"));
        subRow->addWidget(barra);
        auto* subTextos = new QVBoxLayout;
        subTextos->setSpacing(0);
        const bool cancelado = sabor->cancelado.peek();
        // The strike-through is put in front of the colour, so both texts of a cancelled flavour
        // get it while each keeps its own shade.
        const QString riscado = cancelado ? QStringLiteral("text-decoration: line-through; ") : QString();
        subTextos->addWidget(rotulo(sabor->descricao.peek(), riscado + (cancelado ? QStringLiteral("color: #d32f2f;") : QString())));
        subTextos->addWidget(rotulo(QString::number(sabor->qtd.peek()) + QLatin1Char(' ') + sabor->descricaoUnidade.peek() + QLatin1Char(' ') +
                                        DoubleExtension::money(sabor->valorUnitario.peek()) + QLatin1Char(' ') +
                                        DoubleExtension::money(DoubleExtension::evenRound(sabor->valorTotalBruto())),
                                    riscado + (cancelado ? QStringLiteral("color: rgba(211, 47, 47, 0.5);") : QStringLiteral("color: #666;"))));
        subRow->addLayout(subTextos, 1);
        col->addWidget(sub);
    }

    // The lambda copies the group, so the entries stay alive as long as this connection. There is
    // no step of one here: minus clears every entry.
    connect(menos, &QToolButton::clicked, linha, [grupo] {
        action([&] {
            for (const TransferenciaPtr& s : grupo) s->setQtd(0);
        });
    });
    // Each entry takes the full quantity of its own item, which may differ from one flavour to the
    // next.
    connect(mais, &QToolButton::clicked, linha, [grupo] {
        action([&] {
            for (const TransferenciaPtr& s : grupo)
                if (const auto i = s->item.peek().lock()) s->setQtd(i->qtd.peek());
        });
    });
    const std::weak_ptr<VendaItemComposicaoStore> fraca = comp;
    atualizarLinhas_.push_back([grupo, fraca, menos, valor, mais] {
        const auto c = fraca.lock();
        const auto i = grupo.front()->item.peek().lock();
        if (!c || !i) return;
        // The first entry stands for the group when the buttons are enabled, because both buttons
        // write to all entries. The label shows the sum instead: two flavours of 0.5 each, both
        // chosen, show a total of 1.
        const double q = grupo.front()->qtd.peek();
        menos->setEnabled(q > 0);
        mais->setEnabled(q < i->qtd.peek());
        double soma = 0;
        for (const TransferenciaPtr& s : grupo) soma += s->qtd.peek();
        mostrarQtd(valor, qtdTexto(soma, c->casasDecimaisUnidade.peek()));
    });
    return linha;
}

void TransferirProdutosDialog::montarDestinos()
{
    const auto t = c_->transferencia.peek();
    const std::optional<MesaComandaDto> destino = t ? t->destino.peek() : std::nullopt;
    std::vector<CardMesaComandaSimple> itens;
    // The cards are built anew each time, which also recomputes the mark. Identifiers are compared
    // because the destination is a DTO and not one of the stores in this list. The store travels
    // in the card, and the grid's callback later makes the DTO from it.
    for (const auto& m : c_->mesasComandas.items()) {
        const QString label = m->identificador();
        itens.push_back({label, QColor::fromRgba(EnumStatusMesaComandaHelper::cor(m->status())), destino && destino->identificador() == label, m});
    }
    grid_->setItems(std::move(itens));
}

void TransferirProdutosDialog::atualizar()
{
    const auto t = c_->transferencia.peek();
    const double selecionada = t ? t->qtdTotalSelecionada() : 0;
    const double disponivel = t ? t->qtdTotalDisponivel() : 0;
    const bool pagina1 = c_->indexPage.peek() == 1;
    // Off once everything is chosen, for example 5 of 5, and also while there is no transfer.
    selecionarTodos_->setEnabled(t && disponivel != selecionada);
    // Page 0 only asks for a quantity above zero; page 1 also needs a destination. With 2 units
    // chosen and no table picked, the button works on page 0 and is disabled on page 1.
    transferir_->setEnabled(selecionada > 0 && (!pagina1 || (t && t->destino.peek())));
    for (const auto& f : atualizarLinhas_) f();
}

void TransferirProdutosDialog::voltar()
{
    // The cancel button and Escape both arrive here, so this one test keeps either from leaving
    // the dialog while a transfer is running.
    if (transferindo_) return;
    if (c_->indexPage.peek() == 1) c_->setIndexPage(0);
    else dismiss();
}

QCoro::Task<void> TransferirProdutosDialog::avancar()
{
    // The button's handler is detached, so a second click can arrive while an earlier call is
    // suspended. It returns here, because the flag is set before the first wait.
    if (transferindo_ || c_->isLoading.peek()) co_return;
    if (c_->indexPage.peek() == 0) {
        c_->setIndexPage(1);
        co_return;
    }
    // The dialog may be destroyed during any wait below, so `self` is tested after each one before
    // members are used. The operation captures the controller and not the dialog, and can
    // therefore finish without it.
    QPointer<TransferirProdutosDialog> self(this);
    auto c = c_;
    transferindo_ = true;
    std::exception_ptr falha;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> operacao = [c](LoadingDialogController&) { return c->transferirProdutos(); };
        auto transferindo = LoadingDialog::inProgress<void>(this, QStringLiteral("Transferindo produtos..."), std::move(operacao));
        co_await std::move(transferindo);
    } catch (...) {
        // Stored for the same reason as in carregar(): the message has to be awaited outside the
        // handler.
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (falha) {
        co_await ErrorDialog::show(self.data(), falha);
        // Cleared only after the message has been closed, so neither button nor Escape acts before
        // then. The dialog stays open for another try.
        if (self) self->transferindo_ = false;
        co_return;
    }
    co_await SuccessDialog::ok(self.data(), QStringLiteral("Transferência realizada com sucesso!"));
    if (!self) co_return;
    self->transferindo_ = false;
    // This is the value that show() returns as true.
    self->closeWith(true);
}

void TransferirProdutosDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken before the base class sees it, so on page 1 it goes back to the products,
    // and during a transfer it does nothing.
    if (event->key() == Qt::Key_Escape) {
        voltar();
        event->accept();
        return;
    }
    DefaultDialog::keyPressEvent(event);
}
