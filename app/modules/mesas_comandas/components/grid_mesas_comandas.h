#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPoint>
#include <QScrollArea>

#include "shared/stores/observable.h"

class CardMesaComanda;
class MesaComandaStore;

// How the cards are laid out for the width available to the grid.
struct LayoutGradeMesasComandas {
    bool compacto = false;
    int colunas = 1;
    double larguraCard = 0;
    int alturaCard = 180;
    int espacamento = 22;
    static LayoutGradeMesasComandas para(int largura);
};

// The cards of the entries, kept in the list's order, with 20 of side margin and 100 above and
// below so that the first and last rows scroll clear of the identifier field.
class GridMesasComandas : public QScrollArea {
    Q_OBJECT
public:
    explicit GridMesasComandas(ObservableList<std::shared_ptr<MesaComandaStore>>& lista, QWidget* parent = nullptr);
    ~GridMesasComandas() override;

    const std::vector<CardMesaComanda*>& cards() const { return cards_; }
    CardMesaComanda* card(const QString& identificador) const;
    const LayoutGradeMesasComandas& layoutAtual() const { return layout_; }

    std::function<void(std::shared_ptr<MesaComandaStore>)> onTap;
    std::function<void(std::shared_ptr<MesaComandaStore>, QPoint)> onMenu;

    static constexpr int kMargemLateral = 20;
    static constexpr int kMargemVertical = 100;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void reconstruir(const std::vector<std::shared_ptr<MesaComandaStore>>& entradas);
    void dispor();

    ObservableList<std::shared_ptr<MesaComandaStore>>& lista_;
    QWidget* conteudo_;
    std::vector<CardMesaComanda*> cards_;
    LayoutGradeMesasComandas layout_;
    std::unique_ptr<Reaction<std::vector<std::shared_ptr<MesaComandaStore>>>> reacao_;
};
