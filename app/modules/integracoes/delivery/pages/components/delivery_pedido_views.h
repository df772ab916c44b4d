#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "modules/delivery/dtos/enum_delivery.h"
#include "shared/stores/observable.h"

class VendaDeliveryStore;
class VendaOrdemPagamentoStore;
class VendaStore;

// The colours of a delivery status: a cancelled order is red whatever its status.
QColor getStatusPrimaryColor(std::optional<EnumDeliveryPedidoStatus> status, bool cancelado);
QColor getStatusSecondaryColor(std::optional<EnumDeliveryPedidoStatus> status, bool cancelado);

namespace DeliveryViews {
// Material 600 shades, and a colour at 10 %.
inline const QColor kVermelho{0xE5, 0x39, 0x35}, kAzul{0x1E, 0x88, 0xE5}, kVerde{0x43, 0xA0, 0x47}, kCinzaAzul{0x54, 0x6E, 0x7A};
QColor palido(QColor c);
// The badge's text and colour family (600 shade), first case that applies.
struct Badge {
    QString texto;
    QColor cor;
    bool relogio = false;  // a clock and the elapsed time follow the text
    bool aviso = false;    // the warning icon goes before it
};
Badge badge(const VendaStore& pedido);
// "iFood | Código 1234 | <agendamento>", or "Catálogo Online | Código <código>".
QString origem(const VendaDeliveryStore& delivery);
// A chip label: text in `cor`, fill in `cor` at 10 %.
void pintarChip(QLabel* label, const QColor& cor, int margemLado = 7, int margemTopo = 3);
// The grey chip (or banner) of the device that took an order: an information icon and the name.
QWidget* chipDispositivo(QWidget* pai, QLabel** nome, bool banner = false);
// Redraws whatever `expressao` reads, each time it changes (kept by `dono`).
void redesenhar(QObject* dono, std::function<QString()> expressao, std::function<void()> aplicar);
}  // namespace DeliveryViews

// The order status badge with its running clock.
class DeliveryPedidoStatusWidget : public QLabel {
public:
    explicit DeliveryPedidoStatusWidget(std::shared_ptr<VendaStore> pedido, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::shared_ptr<VendaStore> pedido_;
};

// The origin line of a marketplace or catalogue order.
class DeliveryPedidoInformacoesAuxiliares : public QLabel {
public:
    explicit DeliveryPedidoInformacoesAuxiliares(std::shared_ptr<VendaDeliveryStore> delivery, QWidget* parent = nullptr);
};

// The badge of a payment order's status.
class DeliveryStatusOrdemPagamentoWidget : public QLabel {
public:
    explicit DeliveryStatusOrdemPagamentoWidget(std::shared_ptr<VendaOrdemPagamentoStore> ordem, QWidget* parent = nullptr);
};

// A payment order's row: icon, title, creation time and badge.
class DeliveryOrdemPagamentoWidget : public QWidget {
public:
    explicit DeliveryOrdemPagamentoWidget(std::shared_ptr<VendaOrdemPagamentoStore> ordem, QWidget* parent = nullptr);
};

// The detail's flat button; disabled it ignores presses and greys out.
class DeliveryButtonWidget : public QPushButton {
public:
    DeliveryButtonWidget(const QString& texto, const QColor& cor, const QColor& corTexto, std::function<void()> onPressed,
                         bool habilitado = true, std::optional<int> larguraMinima = std::nullopt, QWidget* parent = nullptr);
    void setHabilitado(bool habilitado);

private:
    void estilo();
    QColor cor_, corTexto_;
    bool habilitado_;
};
