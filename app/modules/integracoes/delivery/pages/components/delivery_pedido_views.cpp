#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/date_time_extension.h"

namespace {

using S = EnumDeliveryPedidoStatus;

// Material 600 shades.
const QColor kRed(0xE5, 0x39, 0x35), kPink(0xD8, 0x1B, 0x60), kIndigo(0x39, 0x49, 0xAB), kCyan(0x00, 0xAC, 0xC1),
    kOrange(0xFB, 0x8C, 0x00), kBlue(0x1E, 0x88, 0xE5), kPurple(0x8E, 0x24, 0xAA), kGreen(0x43, 0xA0, 0x47), kBlueGrey(0x54, 0x6E, 0x7A),
    kBlueGreyMain(0x60, 0x7D, 0x8B);

QColor familia(std::optional<S> s, bool cancelado)
{
    if (cancelado) return kRed;
    if (!s) return kBlueGrey;
    switch (*s) {
    case S::aguardandoConfirmacao: return kIndigo;
    case S::aberto: return kCyan;
    case S::emPreparo: return kOrange;
    case S::prontoParaRetirar:
    case S::prontoParaEntregar: return kBlue;
    case S::saiuParaEntrega: return kPurple;
    case S::finalizado: return kGreen;
    }
    return kBlueGrey;
}

using DeliveryViews::palido;

class Redesenho : public QObject {
public:
    Redesenho(QObject* dono, std::function<QString()> expressao, std::function<void()> aplicar)
        : QObject(dono), reacao_(std::move(expressao), [aplicar](const QString&) { aplicar(); })
    {
        setObjectName(QStringLiteral("DeliveryRedesenho"));
    }

private:
    Reaction<QString> reacao_;
};

}  // namespace

QColor getStatusPrimaryColor(std::optional<S> status, bool cancelado) { return familia(status, cancelado); }

QColor getStatusSecondaryColor(std::optional<S> status, bool cancelado)
{
    if (!cancelado && !status) return palido(kBlueGreyMain);
    return palido(familia(status, cancelado));
}

namespace DeliveryViews {

QColor palido(QColor c)
{
    c.setAlphaF(0.10);
    return c;
}

Badge badge(const VendaStore& pedido)
{
    const auto d = pedido.delivery();
    const auto f = d ? d->iFood() : nullptr;
    if (f && f->consumidorSolicitouCancelamento()) return {QStringLiteral("Cancelamento solicitado"), kPink, false, true};
    if (pedido.cancelada())
        return {f && f->canceladoPeloIFood() ? QStringLiteral("Cancelado pelo iFood") : QStringLiteral("Excluído"), kRed};
    const auto s = d ? d->status() : std::nullopt;
    const QColor cor = familia(s, false);
    if (s == S::finalizado) return {EnumDeliveryHelper::descricao(*s), cor};
    return {s ? EnumDeliveryHelper::descricao(*s) : QString(), cor, true};
}

QString origem(const VendaDeliveryStore& delivery)
{
    const auto f = delivery.iFood();
    QStringList partes;
    partes << (f ? QStringLiteral("iFood") : QStringLiteral("Catálogo Online"));
    const QString codigo = f && !f->codigo().isEmpty() ? f->codigo() : delivery.codigoCatalogoOnline.value_or(QString());
    partes << QStringLiteral("Código ") + codigo;
    if (f && f->agendado()) partes << f->agendamentoDisplay();
    return partes.join(QStringLiteral(" | "));
}

void pintarChip(QLabel* label, const QColor& cor, int margemLado, int margemTopo)
{
    const QColor fundo = palido(cor);
    const QString folha = QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 6px; padding: %6px %7px; }")
                              .arg(cor.name())
                              .arg(fundo.red())
                              .arg(fundo.green())
                              .arg(fundo.blue())
                              .arg(fundo.alpha())
                              .arg(margemTopo)
                              .arg(margemLado);
    // The same sheet again (a badge redrawn by its clock each second) would polish it again.
    if (label->styleSheet() != folha) label->setStyleSheet(folha);
}

QWidget* chipDispositivo(QWidget* pai, QLabel** nome, bool banner)
{
    auto* chip = new QWidget(pai);
    chip->setObjectName(banner ? QStringLiteral("BannerOutroDispositivo") : QStringLiteral("ChipDispositivo"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#%1 { background: #EEEEEE; border-radius: 6px; }").arg(chip->objectName()));
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(banner ? 10 : 7, banner ? 8 : 3, banner ? 10 : 7, banner ? 8 : 3);
    h->setSpacing(6);
    auto* icone = new QLabel(chip);
    AppIcons::setOn(icone, AppIcons::Kind::info, QColor(0x61, 0x61, 0x61), banner ? 18 : 14);
    h->addWidget(icone);
    *nome = new QLabel(chip);
    (*nome)->setStyleSheet(QStringLiteral("color: #616161;"));
    h->addWidget(*nome, banner ? 1 : 0);
    return chip;
}

void redesenhar(QObject* dono, std::function<QString()> expressao, std::function<void()> aplicar)
{
    new Redesenho(dono, std::move(expressao), aplicar);
    aplicar();
}

}  // namespace DeliveryViews

// ---- badge ----

DeliveryPedidoStatusWidget::DeliveryPedidoStatusWidget(std::shared_ptr<VendaStore> pedido, QWidget* parent)
    : QLabel(parent), pedido_(std::move(pedido))
{
    setObjectName(QStringLiteral("DeliveryPedidoStatus"));
    setTextFormat(Qt::PlainText);
    auto texto = [p = pedido_]() {
        const auto b = DeliveryViews::badge(*p);
        QString t = b.aviso ? QStringLiteral("⚠ ") + b.texto : b.texto;
        if (b.relogio) {
            const auto d = p->delivery();
            QString tempo = d ? d->timeDisplay().value_or(QString()) : QString();
            if (tempo.isEmpty() && d && d->statusDataHora()) tempo = DateTimeExtension::elapsedTimeDisplay(*d->statusDataHora());
            t += QStringLiteral("  ◷ ") + tempo;
        }
        return t + QLatin1Char('|') + b.cor.name();
    };
    DeliveryViews::redesenhar(this, texto, [this, texto] {
        const auto b = DeliveryViews::badge(*pedido_);
        const QString t = texto();
        setText(t.left(t.lastIndexOf(QLatin1Char('|'))));
        DeliveryViews::pintarChip(this, b.cor);
    });
}

void DeliveryPedidoStatusWidget::showEvent(QShowEvent* e)
{
    QLabel::showEvent(e);
    if (auto d = pedido_->delivery.peek()) d->playTimer();
}

// ---- origin ----

DeliveryPedidoInformacoesAuxiliares::DeliveryPedidoInformacoesAuxiliares(std::shared_ptr<VendaDeliveryStore> delivery, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("DeliveryPedidoOrigem"));
    setWordWrap(true);
    setMaximumHeight(fontMetrics().lineSpacing() * 2 + 4);
    DeliveryViews::redesenhar(this, [delivery] { return DeliveryViews::origem(*delivery); },
                              [this, delivery] { setText(DeliveryViews::origem(*delivery)); });
}

// ---- payment orders ----

DeliveryStatusOrdemPagamentoWidget::DeliveryStatusOrdemPagamentoWidget(std::shared_ptr<VendaOrdemPagamentoStore> ordem, QWidget* parent)
    : QLabel(parent)
{
    auto desenhar = [this, ordem] {
        const auto s = ordem->status.peek();
        setText(EnumStatusOrdemPagamentoHelper::descricao(s));
        DeliveryViews::pintarChip(this, ordem->cancelada() ? kRed : ordem->pendente() ? kOrange : kGreen, 16);
    };
    DeliveryViews::redesenhar(this, [ordem] { return QString::number(static_cast<int>(ordem->status())); }, desenhar);
}

DeliveryOrdemPagamentoWidget::DeliveryOrdemPagamentoWidget(std::shared_ptr<VendaOrdemPagamentoStore> ordem, QWidget* parent)
    : QWidget(parent)
{
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    auto* icone = new QLabel(this);
    AppIcons::setOn(icone, AppIcons::Kind::pointOfSale, palette().color(QPalette::WindowText), 22);
    linha->addWidget(icone);
    auto* textos = new QVBoxLayout();
    textos->addWidget(new QLabel(QStringLiteral("Ordem de pagamento"), this));
    const auto criado = ordem->base.dataHoraCriado;
    textos->addWidget(new QLabel(criado ? DateTimeExtension::formatted(*criado) : QStringLiteral("Data não disponível"), this));
    linha->addLayout(textos, 1);
    linha->addWidget(new DeliveryStatusOrdemPagamentoWidget(ordem, this));
}

// ---- flat button ----

DeliveryButtonWidget::DeliveryButtonWidget(const QString& texto, const QColor& cor, const QColor& corTexto, std::function<void()> onPressed,
                                           bool habilitado, std::optional<int> larguraMinima, QWidget* parent)
    : QPushButton(texto, parent), cor_(cor), corTexto_(corTexto), habilitado_(habilitado)
{
    setFlat(true);
    setObjectName(QStringLiteral("Btn ") + texto);
    if (larguraMinima) setMinimumWidth(*larguraMinima);
    setMinimumHeight(40);
    connect(this, &QPushButton::clicked, this, [this, onPressed] {
        if (habilitado_ && onPressed) onPressed();
    });
    estilo();
}

void DeliveryButtonWidget::setHabilitado(bool habilitado)
{
    habilitado_ = habilitado;
    estilo();
}

void DeliveryButtonWidget::estilo()
{
    const QColor desab(0x9E, 0x9E, 0x9E);
    const QColor fundo = habilitado_ ? cor_ : QColor(desab.red(), desab.green(), desab.blue(), 30);
    const QColor texto = habilitado_ ? corTexto_ : desab;
    setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: %5; border: none; border-radius: 4px; padding: 8px 12px; "
                                 "font-weight: 600; } QPushButton:focus { border: 2px solid %5; }")
                      .arg(fundo.red())
                      .arg(fundo.green())
                      .arg(fundo.blue())
                      .arg(fundo.alpha())
                      .arg(texto.name()));
    setProperty("habilitado", habilitado_);
}
