#pragma once

#include <functional>
#include <memory>

#include <QPoint>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/stores/venda_store.h"

class LoadWidget;
class NenhumRegistroWidget;
class PdvListagemPedidosClienteController;
class QScrollArea;
class QVBoxLayout;
template <typename T>
class Reaction;

// "Últimas negociações": a customer's last orders with the catalogue's changes item by item;
// "COPIAR ITENS" closes the page with the refreshed copy, "VER DETALHES" opens the summary.
class PdvListagemPedidosClientePage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        // Closes the page with the copy for the sale screen; the router's pop when empty.
        std::function<void(VendaStorePtr)> devolver;
    };

    PdvListagemPedidosClientePage(std::shared_ptr<PdvListagemPedidosClienteController> controller, QString idCliente,
                                  Ambiente ambiente = {}, QWidget* parent = nullptr);
    ~PdvListagemPedidosClientePage() override;

    PdvListagemPedidosClienteController& controller() const { return *controller_; }
    NenhumRegistroWidget* vazio() const { return vazio_; }
    LoadWidget* carregando() const { return carregando_; }
    QWidget* cards() const { return cards_; }

    QCoro::Task<void> copiarItens(VendaStorePtr venda);

private:
    QCoro::Task<void> carregar();
    void mostrar();
    QWidget* card(const VendaStorePtr& venda);

    std::shared_ptr<PdvListagemPedidosClienteController> controller_;
    QString idCliente_;
    Ambiente amb_;
    QScrollArea* scroll_;
    QWidget* cards_;
    QVBoxLayout* cardsLayout_;
    NenhumRegistroWidget* vazio_;
    LoadWidget* carregando_;
    std::unique_ptr<Reaction<bool>> reacao_;
    QPoint tapPosition_;
    bool copiando_ = false;
};
