#pragma once

#include <memory>

#include "shared/components/slidable/slidable_row.h"

class DeliveryController;
class DeliveryPedidoController;
class QLabel;
class VendaStore;

// One order of the desk's list; slid sideways (or Left/Right when focused) it offers the actions
// that fit the order's state. Enter or a tap opens it.
class DeliveryPedidoItemWidget : public SlidableRow {
    Q_OBJECT
public:
    DeliveryPedidoItemWidget(std::shared_ptr<VendaStore> pedido, std::shared_ptr<DeliveryController> desk,
                             std::shared_ptr<DeliveryPedidoController> selecionado, QWidget* parent = nullptr);
    const std::shared_ptr<VendaStore>& pedido() const { return pedido_; }
    // The labels of the actions of each pane, in order (empty when the pane is absent).
    QStringList acoes(Side lado) const;
    QString nomeDispositivo() const;

signals:
    void abrir();
    // Up or Down from the focused tile.
    void navegar(int passo);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void montarPaineis();
    void desenhar();
    void marcarSelecao();

    std::shared_ptr<VendaStore> pedido_;
    std::shared_ptr<DeliveryController> desk_;
    std::shared_ptr<DeliveryPedidoController> selecionado_;
    QWidget* conteudo_ = nullptr;
    QString paineisMontados_;  // the actions of the panes as built, to build them again only when they change
    QLabel* hora_ = nullptr;
    QLabel* marcaOrdem_ = nullptr;
    QLabel* nome_ = nullptr;
    QLabel* nota_ = nullptr;
    QLabel* destino_ = nullptr;
    QWidget* chip_ = nullptr;
    QLabel* dispositivo_ = nullptr;
};
