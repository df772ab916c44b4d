/*
 * Shows number items as cards in rows, with a text in their place when there are none. setItems()
 * matches cards to items by position and label, then organizar() places them for the viewport's
 * width, as it does again after each resize. A tap comes back through tocar() as an index and goes
 * out to the caller as an item. An event filter on the cards moves the focus with the arrow keys,
 * using the row length that organizar() stored in porLinha_.
 */
#include "modules/mesas_comandas/components/grid_selecao_mesas_comandas.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "modules/mesas_comandas/components/card_config_mesa_comanda.h"

namespace {
constexpr double kFatorCanto = 2.1;
}  // namespace

// setItems() comes last, since it needs the canvas, the empty text and the tap action in place.
GridSelecaoMesasComandas::GridSelecaoMesasComandas(std::vector<CardMesaComandaSimple> items, OnTap onTap, QWidget* parent)
    : QScrollArea(parent), onTap_(std::move(onTap)), tela_(new QWidget), vazio_(new QLabel(QStringLiteral("Nenhum destino disponível.")))
{
    setObjectName(QStringLiteral("grid selecao mesas comandas"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    tela_->setObjectName(QStringLiteral("cards"));
    tela_->setAutoFillBackground(false);
    setWidget(tela_);
    vazio_->setObjectName(QStringLiteral("texto vazio"));
    vazio_->setAlignment(Qt::AlignCenter);
    vazio_->setWordWrap(true);
    // A child of the viewport, not of the canvas, so it can fill the visible area while the canvas
    // has no height.
    vazio_->setParent(viewport());
    setItems(std::move(items));
}

int GridSelecaoMesasComandas::colunas(int largura) { return std::max(1, largura / kLarguraColuna); }

// A width of 350 has 3 columns and gives 116.67; 199 has one column and is capped at 150.
double GridSelecaoMesasComandas::larguraCard(int largura)
{
    return std::min(double(std::max(largura, 1)) / colunas(largura), kLarguraMaxima);
}

// n cards need n widths but n - 1 gaps, so one gap is added to the width before dividing. For 350
// that is 358 / (116 + 8), so 2 cards, fewer than colunas() says.
int GridSelecaoMesasComandas::cardsPorLinha(int largura)
{
    const double w = larguraCard(largura);
    return std::max(1, int(std::floor((largura + kEspaco) / (std::floor(w) + kEspaco))));
}

void GridSelecaoMesasComandas::setItems(std::vector<CardMesaComandaSimple> items)
{
    items_ = std::move(items);
    while (cards_.size() > qsizetype(items_.size())) delete cards_.takeLast();
    const double w = larguraCard(viewport()->width());
    for (qsizetype i = 0; i < qsizetype(items_.size()); ++i) {
        const CardMesaComandaSimple& item = items_[size_t(i)];
        std::function<void()> tap;
        // Captures the position and not the item, so a card kept by a later setItems() reports the
        // item then at its place.
        if (onTap_) tap = [this, i] { tocar(int(i)); };
        CardConfigMesaComanda* card = nullptr;
        if (i < cards_.size() && cards_[i]->label() == item.label) {
            card = cards_[i];
            card->setCor(item.cor);
            card->setSelected(item.selected);
        } else {
            card = new CardConfigMesaComanda(CardConfigMesaComanda::kAltura, w, w / kFatorCanto, item.label, item.cor,
                                             std::move(tap), item.selected, tela_);
            // Lets eventFilter() see the card's focus and key events first.
            card->installEventFilter(this);
            // Either the label at this place changed and the old card is replaced, or the list has
            // grown and the card goes at the end. Both keep cards_ and items_ aligned by index.
            if (i < cards_.size()) {
                delete cards_[i];
                cards_[i] = card;
            } else {
                cards_.push_back(card);
            }
            card->show();
        }
        card->setObjectName(QStringLiteral("MesaComandaDestino") + item.label);
    }
    vazio_->setVisible(items_.empty());
    organizar();
}

// Checks the index against the present items, since they can be replaced after the card was made.
void GridSelecaoMesasComandas::tocar(int indice)
{
    // The action may replace the items (and this card): hand it a copy.
    if (onTap_ && indice < int(items_.size())) {
        const CardMesaComandaSimple item = items_[size_t(indice)];
        onTap_(item);
    }
}

void GridSelecaoMesasComandas::organizar()
{
    const int largura = viewport()->width();
    const double w = larguraCard(largura);
    porLinha_ = cardsPorLinha(largura);
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        CardConfigMesaComanda* card = cards_[i];
        card->setLargura(w, w / kFatorCanto);
        const int linha = int(i / porLinha_);
        const int coluna = int(i % porLinha_);
        // At a width of 350 the step is 116 + 8 = 124, so the second card is at x = 124 and the
        // third starts the next row at y = 88.
        card->move(int(coluna * (std::floor(w) + kEspaco)), linha * (CardConfigMesaComanda::kAltura + kEspaco));
    }
    const int linhas = int((cards_.size() + porLinha_ - 1) / porLinha_);
    // Five cards, two to a row, need 3 * 80 + 2 * 8 = 256. Zero rows are handled apart, as the
    // formula would give -8.
    const int altura = linhas == 0 ? 0 : linhas * CardConfigMesaComanda::kAltura + (linhas - 1) * kEspaco;
    tela_->resize(largura, altura);
    vazio_->setGeometry(viewport()->rect());
}

// If the new canvas height brings in the vertical scroll bar, the viewport narrows and this runs
// again with the smaller width.
void GridSelecaoMesasComandas::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    organizar();
}

// Room for four columns and two rows: 400 by 168.
QSize GridSelecaoMesasComandas::sizeHint() const { return {4 * kLarguraColuna, 2 * CardConfigMesaComanda::kAltura + kEspaco}; }

bool GridSelecaoMesasComandas::eventFilter(QObject* watched, QEvent* event)
{
    auto* card = qobject_cast<CardConfigMesaComanda*>(watched);
    // Scrolls to a card that gets the focus, with a gap's margin above and below; the event still
    // reaches the card.
    if (card && event->type() == QEvent::FocusIn) ensureWidgetVisible(card, 0, kEspaco);
    if (card && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        int passo = 0;
        if (k == Qt::Key_Left) passo = -1;
        else if (k == Qt::Key_Right) passo = 1;
        else if (k == Qt::Key_Up) passo = -porLinha_;
        else if (k == Qt::Key_Down) passo = porLinha_;
        if (passo != 0) {
            // Steps run along the list, so Left on a row's first card goes to the last card of the
            // row before.
            const qsizetype alvo = cards_.indexOf(card) + passo;
            if (alvo >= 0 && alvo < cards_.size()) cards_[alvo]->setFocus(Qt::OtherFocusReason);
            // Arrow keys are consumed even when the target is out of range, and the focus then
            // stays put: with 5 cards, two to a row, Down on index 3 would be 5. Other keys go on
            // to the card.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
