/*
 * Keeps one card for each entry of an observable list and lays them out in a scrolling grid. A
 * change of the list leads to reconstruir(), which reuses, creates and drops cards and then calls
 * dispor(). A resize calls dispor() alone, which takes columns and sizes from
 * LayoutGradeMesasComandas::para(). Clicks travel from a card's callbacks to the grid's onTap and
 * onMenu, with the entry added.
 */
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"

#include <QScrollBar>

#include <algorithm>

#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"

// Picks the mode and column count from the width. 390 is compact with 390 / 100 = 3 columns, 400
// gives 400 / 130 = 3, and 600 gives 600 / 150 = 4. A width of zero or less is taken as 1, so
// there is at least one column.
LayoutGradeMesasComandas LayoutGradeMesasComandas::para(int largura)
{
    LayoutGradeMesasComandas l;
    const int w = std::max(1, largura);
    l.compacto = w <= 390;
    const int alvo = l.compacto ? 100 : (w >= 600 ? 150 : 130);
    l.colunas = std::max(1, w / alvo);
    l.larguraCard = std::min(150.0, static_cast<double>(w) / l.colunas);
    l.alturaCard = l.compacto ? 130 : 180;
    l.espacamento = l.compacto ? 8 : 22;
    return l;
}

// The list is held by reference and must outlive the grid.
GridMesasComandas::GridMesasComandas(ObservableList<std::shared_ptr<MesaComandaStore>>& lista, QWidget* parent)
    : QScrollArea(parent), lista_(lista)
{
    setObjectName(QStringLiteral("GridMesasComandas"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // dispor() sets the content's size itself, so the scroll area must not resize it.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    conteudo_ = new QWidget;
    conteudo_->setObjectName(QStringLiteral("GridMesasComandasConteudo"));
    conteudo_->setAutoFillBackground(false);
    setWidget(conteudo_);
    setStyleSheet(QStringLiteral("QScrollArea#GridMesasComandas, #GridMesasComandasConteudo { background: transparent; }"));
    reacao_ = std::make_unique<Reaction<std::vector<std::shared_ptr<MesaComandaStore>>>>(
        [this] { return lista_.items(); }, [this](const auto& entradas) { reconstruir(entradas); });
    reconstruir(lista_.items());
}

GridMesasComandas::~GridMesasComandas() = default;

// Searches by object name and returns null when no card matches.
CardMesaComanda* GridMesasComandas::card(const QString& identificador) const
{
    for (CardMesaComanda* c : cards_)
        if (c->objectName() == QStringLiteral("MesaComanda") + identificador) return c;
    return nullptr;
}

void GridMesasComandas::reconstruir(const std::vector<std::shared_ptr<MesaComandaStore>>& entradas)
{
    // Cards of entries still listed stay (with their state); the others go.
    std::vector<CardMesaComanda*> novos;
    novos.reserve(entradas.size());
    for (const auto& e : entradas) {
        auto it = std::find_if(cards_.begin(), cards_.end(), [&](CardMesaComanda* c) { return c && c->entrada() == e; });
        if (it != cards_.end()) {
            novos.push_back(*it);
            *it = nullptr;
            // The slot was emptied above, so an entry listed twice gets a second card instead of
            // the same one twice. What is left in cards_ after the loop is no longer listed.
            continue;
        }
        auto* card = new CardMesaComanda(e, layout_.compacto, conteudo_);
        std::weak_ptr<MesaComandaStore> fraca = e;
        card->onTap = [this, fraca] {
            if (auto e = fraca.lock(); e && onTap) onTap(e);
        };
        card->onMenu = [this, fraca](QPoint p) {
            if (auto e = fraca.lock(); e && onMenu) onMenu(e, p);
        };
        // A child added to a parent already on screen stays hidden until shown.
        card->show();
        novos.push_back(card);
    }
    for (CardMesaComanda* c : cards_)
        if (c) {
            c->hide();
            // Deletion waits for the event loop, because the list may change from within this
            // card's own click handler.
            c->deleteLater();
        }
    cards_ = std::move(novos);
    dispor();
}

void GridMesasComandas::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    dispor();
}

void GridMesasComandas::dispor()
{
    const int largura = viewport()->width() - 2 * kMargemLateral;
    layout_ = LayoutGradeMesasComandas::para(largura);
    const double celula = static_cast<double>(std::max(1, largura)) / layout_.colunas;
    // At a width of 600 the cell is 150 and the card 150 - 22 = 128, centred with 11 on each side.
    const int w = static_cast<int>(std::min(layout_.larguraCard, celula - layout_.espacamento));
    const int linhas = (static_cast<int>(cards_.size()) + layout_.colunas - 1) / layout_.colunas;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const int col = static_cast<int>(i) % layout_.colunas;
        const int lin = static_cast<int>(i) / layout_.colunas;
        const int x = kMargemLateral + static_cast<int>(col * celula + (celula - w) / 2);
        const int y = kMargemVertical + lin * (layout_.alturaCard + layout_.espacamento);
        // The mode is set before the geometry, so a resize already places the labels with the new
        // measures.
        cards_[i]->setCompacto(layout_.compacto);
        cards_[i]->setGeometry(x, y, w, layout_.alturaCard);
    }
    // The last row has no gap below it: 9 cards in 4 columns make 3 rows, so 200 + 3 * 202 - 22 =
    // 784. With no cards just the margins remain.
    const int altura = 2 * kMargemVertical + std::max(0, linhas * (layout_.alturaCard + layout_.espacamento) - layout_.espacamento);
    conteudo_->resize(viewport()->width(), altura);
}
