#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "modules/delivery/dtos/enum_delivery.h"
#include "shared/components/widgets/app_icons.h"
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
// The grey chip (or banner) of the device that took an order: an information icon and the name.
// On a tile it is one painted chip (`*nome` is the chip itself).
QWidget* chipDispositivo(QWidget* pai, QLabel** nome, bool banner = false);
// An icon drawn once per kind, colour, size and pixel ratio, then shared.
QPixmap iconeCacheado(AppIcons::Kind tipo, const QColor& cor, int tamanho, qreal dpr);
// Redraws whatever `expressao` reads, each time it changes (kept by `dono`).
void redesenhar(QObject* dono, std::function<QString()> expressao, std::function<void()> aplicar);
}  // namespace DeliveryViews

// A label drawn as a chip with corners of radius 6: text (and an optional icon before it) in one
// colour on a fill. It paints itself: a style sheet per chip costs every chip a polish of its own,
// and a desk draws hundreds.
class DeliveryChipLabel : public QLabel {
public:
    explicit DeliveryChipLabel(const QString& texto = QString(), QWidget* parent = nullptr);
    // Text in `cor`, fill in `cor` at 10 %.
    void setCor(const QColor& cor) { setCores(cor, DeliveryViews::palido(cor)); }
    void setCores(const QColor& texto, const QColor& fundo);
    void setMargens(int lado, int topo);
    void setIcone(const QPixmap& icone);
    QColor cor() const { return cor_; }
    QColor fundo() const { return fundo_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    QColor cor_, fundo_;
    QPixmap icone_;
    int lado_ = 7, topo_ = 3;
    static constexpr int kVaoIcone = 6;
    mutable QSize hint_;
    mutable QString hintTexto_;
};

// A wrapped label that keeps its heights for the last widths asked: while a list settles its
// layouts ask each label the same question many times, and every answer lays the text out again.
class DeliveryTextoLabel : public QLabel {
public:
    explicit DeliveryTextoLabel(const QString& texto = QString(), QWidget* parent = nullptr);
    int heightForWidth(int largura) const override;

protected:
    void changeEvent(QEvent* e) override;

private:
    mutable QString texto_;
    mutable std::array<std::pair<int, int>, 4> alturas_{};  // width, height; width 0 is empty
    mutable size_t proxima_ = 0;
};

// The order status badge with its running clock.
class DeliveryPedidoStatusWidget : public DeliveryChipLabel {
public:
    explicit DeliveryPedidoStatusWidget(std::shared_ptr<VendaStore> pedido, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::shared_ptr<VendaStore> pedido_;
};

// The origin line of a marketplace or catalogue order.
class DeliveryPedidoInformacoesAuxiliares : public DeliveryTextoLabel {
public:
    explicit DeliveryPedidoInformacoesAuxiliares(std::shared_ptr<VendaDeliveryStore> delivery, QWidget* parent = nullptr);
};

// The badge of a payment order's status.
class DeliveryStatusOrdemPagamentoWidget : public DeliveryChipLabel {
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
