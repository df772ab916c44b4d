#pragma once

#include <memory>

#include <QWidget>

class DeliveryController;
class DeliveryPedidoController;
class DeliveryPedidoWidget;
class QToolButton;
class VendaStore;

// "Pedido": one order on a page of its own (portrait); it closes itself once the window is
// wide enough for the list page to show the order beside the list.
class DeliveryPedidoPage : public QWidget {
    Q_OBJECT
public:
    DeliveryPedidoPage(std::shared_ptr<VendaStore> pedido, std::shared_ptr<DeliveryController> desk,
                       std::shared_ptr<DeliveryPedidoController> selecionado, QWidget* parent = nullptr);
    DeliveryPedidoWidget* detalhe() const { return detalhe_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::shared_ptr<VendaStore> pedido_;
    std::shared_ptr<DeliveryController> desk_;
    std::shared_ptr<DeliveryPedidoController> selecionado_;
    DeliveryPedidoWidget* detalhe_ = nullptr;
    QToolButton* compartilhar_ = nullptr;
    QToolButton* imprimir_ = nullptr;
    bool carregou_ = false;
    bool fechando_ = false;
};
