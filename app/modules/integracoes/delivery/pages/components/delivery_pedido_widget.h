#pragma once

#include <memory>

#include <QWidget>

class DeliveryController;
class DeliveryPedidoController;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class VendaStore;

// The detail of the selected order: its sections in a scrolling column and the action bar.
class DeliveryPedidoWidget : public QWidget {
    Q_OBJECT
public:
    DeliveryPedidoWidget(std::shared_ptr<DeliveryController> desk, std::shared_ptr<DeliveryPedidoController> selecionado,
                         QWidget* parent = nullptr);
    // The texts of the "Entrega/Cobrança" charging line and of the change line (for the tests).
    static QString textoCobranca(const VendaStore& pedido);
    static QString textoTroco(const VendaStore& pedido);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void desenhar();
    void montarBarra();

    std::shared_ptr<DeliveryController> desk_;
    std::shared_ptr<DeliveryPedidoController> selecionado_;
    QVBoxLayout* raiz_ = nullptr;
    QWidget* corpo_ = nullptr;
    bool largo_ = false;
};
