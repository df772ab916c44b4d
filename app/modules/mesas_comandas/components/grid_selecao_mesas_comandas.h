#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QString>

class CardConfigMesaComanda;
class MesaComandaStore;
class QLabel;

// One item of the number grid; `mesaComanda` is the grid entry it stands for, when any.
struct CardMesaComandaSimple {
    QString label;
    QColor cor;
    bool selected = false;
    std::shared_ptr<MesaComandaStore> mesaComanda = nullptr;
};

// Lays number cards out in rows, as many as the width allows, and scrolls vertically. With a
// tap action the cards take the focus and the arrow keys move it across the grid.
class GridSelecaoMesasComandas : public QScrollArea {
    Q_OBJECT
public:
    using OnTap = std::function<void(const CardMesaComandaSimple&)>;
    static constexpr int kLarguraColuna = 100;
    static constexpr double kLarguraMaxima = 150;
    static constexpr int kEspaco = 8;

    explicit GridSelecaoMesasComandas(std::vector<CardMesaComandaSimple> items = {}, OnTap onTap = nullptr,
                                      QWidget* parent = nullptr);

    // Keeps the cards whose place and label stay, so their look animates to the new state.
    void setItems(std::vector<CardMesaComandaSimple> items);
    const std::vector<CardMesaComandaSimple>& items() const { return items_; }
    const QList<CardConfigMesaComanda*>& cards() const { return cards_; }
    QLabel* textoVazio() const { return vazio_; }

    // Columns and card width for an available width W.
    static int colunas(int largura);
    static double larguraCard(int largura);
    // Cards in one row, 8 apart.
    static int cardsPorLinha(int largura);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void organizar();
    void tocar(int indice);

    std::vector<CardMesaComandaSimple> items_;
    OnTap onTap_;
    QWidget* tela_;
    QLabel* vazio_;
    QList<CardConfigMesaComanda*> cards_;
    int porLinha_ = 1;
};
