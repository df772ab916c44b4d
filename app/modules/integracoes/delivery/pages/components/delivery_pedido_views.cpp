/*
 * Supplies the colours, texts and small widgets with which delivery orders are shown. A status
 * leads to a strong colour and its pale background, and badge() and origem() turn an order's
 * stores into what a label displays. Live widgets go through redesenhar(), which ties a text
 * computed from the stores to a callback that draws, for as long as the widget exists. The chip
 * and the wrapped label remember their measurements, so whatever affects the size has to clear
 * them.
 */
#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"

#include <cmath>

#include <QHBoxLayout>
#include <QHash>
#include <QFontMetricsF>
#include <QPainter>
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

// Cancellation wins over the status: a cancelled order is red even when finalizado. A missing
// status, or a value outside the cases, ends in blue grey.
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

// Holds a reaction as a child of the widget it serves, so deleting the widget also ends the
// reaction. The text it computes only detects a change; the callback does not receive it.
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
    // An order with neither status nor cancellation uses a different blue grey here than in
    // getStatusPrimaryColor(), so its pale shade is not derived from the strong one.
    if (!cancelado && !status) return palido(kBlueGreyMain);
    return palido(familia(status, cancelado));
}

namespace DeliveryViews {

// The colour comes by value, so the caller's own stays opaque.
QColor palido(QColor c)
{
    c.setAlphaF(0.10);
    return c;
}

Badge badge(const VendaStore& pedido)
{
    const auto d = pedido.delivery();
    const auto f = d ? d->iFood() : nullptr;
    // The order of the tests is the priority: an open cancellation request hides everything else,
    // then a cancelled order hides its status. Only after both does the delivery status choose the
    // text.
    if (f && f->consumidorSolicitouCancelamento()) return {QStringLiteral("Cancelamento solicitado"), kPink, false, true};
    if (pedido.cancelada())
        return {f && f->canceladoPeloIFood() ? QStringLiteral("Cancelado pelo iFood") : QStringLiteral("Excluído"), kRed};
    const auto s = d ? d->status() : std::nullopt;
    const QColor cor = familia(s, false);
    if (s == S::finalizado) return {EnumDeliveryHelper::descricao(*s), cor};
    return {s ? EnumDeliveryHelper::descricao(*s) : QString(), cor, true};
}

// Without iFood data the order counts as Catálogo Online. An empty iFood code falls back to the
// catalogue's code, and a schedule adds a third part, as in "iFood | Código 1234 | " followed by
// the schedule.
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

// As a chip, the returned widget and *nome are the same label; as a banner, *nome is a label
// inside the returned frame. In both forms, hiding the returned widget hides the name too.
QWidget* chipDispositivo(QWidget* pai, QLabel** nome, bool banner)
{
    const QColor cinza(0x61, 0x61, 0x61), fundo(0xEE, 0xEE, 0xEE);
    if (!banner) {
        // One painted widget: a tile's chip is drawn for every order on the list.
        auto* chip = new DeliveryChipLabel(QString(), pai);
        chip->setObjectName(QStringLiteral("ChipDispositivo"));
        chip->setCores(cinza, fundo);
        chip->setIcone(iconeCacheado(AppIcons::Kind::info, cinza, 14, chip->devicePixelRatioF()));
        *nome = chip;
        return chip;
    }
    auto* chip = new QWidget(pai);
    chip->setObjectName(QStringLiteral("BannerOutroDispositivo"));
    chip->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the background and the rounding do not spread to the
    // labels inside.
    chip->setStyleSheet(QStringLiteral("#BannerOutroDispositivo { background: #EEEEEE; border-radius: 6px; }"));
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(6);
    auto* icone = new QLabel(chip);
    AppIcons::setOn(icone, AppIcons::Kind::info, cinza, 18);
    h->addWidget(icone);
    *nome = new QLabel(chip);
    (*nome)->setStyleSheet(QStringLiteral("color: #616161;"));
    h->addWidget(*nome, 1);
    return chip;
}

QPixmap iconeCacheado(AppIcons::Kind tipo, const QColor& cor, int tamanho, qreal dpr)
{
    // The same few glyphs on every tile: drawn once each.
    static QHash<QString, QPixmap> cache;
    // All that alters the pixels is in the key, the screen's ratio included: a 14 px icon drawn at
    // ratio 1 is not reused at ratio 2. Entries stay for the life of the program, which suits a
    // small set of icons and colours.
    const QString chave = AppIcons::name(tipo) + QLatin1Char('|') + cor.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(tamanho) +
                          QLatin1Char('|') + QString::number(dpr);
    auto it = cache.find(chave);
    if (it == cache.end()) it = cache.insert(chave, AppIcons::pixmap(tipo, cor, tamanho, dpr));
    return *it;
}

// The owner must have its labels ready before calling this, because aplicar runs once right here,
// without waiting for a change.
void redesenhar(QObject* dono, std::function<QString()> expressao, std::function<void()> aplicar)
{
    // expressao is moved but aplicar is copied, since it is still called on the next line.
    new Redesenho(dono, std::move(expressao), aplicar);
    aplicar();
}

}  // namespace DeliveryViews

// ---- chip ----

DeliveryChipLabel::DeliveryChipLabel(const QString& texto, QWidget* parent) : QLabel(texto, parent)
{
    // Plain text keeps a name containing markup from being interpreted as rich text.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DeliveryChipLabel::setCores(const QColor& texto, const QColor& fundo)
{
    // Colours do not affect the size, so a repaint is enough, and equal colours cost nothing.
    if (texto == cor_ && fundo == fundo_) return;
    cor_ = texto;
    fundo_ = fundo;
    update();
}

void DeliveryChipLabel::setMargens(int lado, int topo)
{
    lado_ = lado;
    topo_ = topo;
    // The margins are part of the cached hint: without clearing it, sizeHint() would go on
    // returning the old size.
    hint_ = {};
    updateGeometry();
}

void DeliveryChipLabel::setIcone(const QPixmap& icone)
{
    icone_ = icone;
    hint_ = {};
    updateGeometry();
    update();
}

QSize DeliveryChipLabel::sizeHint() const
{
    // A label's own hint would lay the text out again on every ask; the chip's is one line.
    if (hint_.isValid() && hintTexto_ == text()) return hint_;
    const QFontMetrics fm = fontMetrics();
    // Measured in logical pixels: an icon of 28 physical pixels at ratio 2 counts as 14.
    const QSize icone = icone_.isNull() ? QSize() : icone_.deviceIndependentSize().toSize();
    // Whole pixels up, and one more: the text drawn in its hint is never cut.
    const int texto = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    const int largura = texto + (icone.isEmpty() ? 0 : icone.width() + kVaoIcone);
    hint_ = QSize(largura + 2 * lado_, std::max(fm.height(), icone.height()) + 2 * topo_);
    hintTexto_ = text();
    return hint_;
}

QSize DeliveryChipLabel::minimumSizeHint() const { return sizeHint(); }

void DeliveryChipLabel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange) hint_ = {};
    QLabel::changeEvent(e);
}

// Paints the whole chip without calling QLabel's own painting: background, then icon, then text in
// the width that remains. The margins and the gap must be those sizeHint() adds up, or the text
// would be cut at its own hint.
void DeliveryChipLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fundo_);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    QRect area = rect().adjusted(lado_, topo_, -lado_, -topo_);
    if (!icone_.isNull()) {
        const QSize s = icone_.deviceIndependentSize().toSize();
        p.drawPixmap(area.left(), area.top() + (area.height() - s.height()) / 2, icone_);
        area.setLeft(area.left() + s.width() + kVaoIcone);
    }
    p.setPen(cor_);
    p.setFont(font());
    // Narrower than its text (a narrow tile) it ends in an ellipsis; the whole text stays the label's.
    const bool cabe = QFontMetricsF(font()).horizontalAdvance(text()) <= area.width();
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, cabe ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// ---- wrapped text ----

DeliveryTextoLabel::DeliveryTextoLabel(const QString& texto, QWidget* parent) : QLabel(texto, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// Layouts ask for the same few widths repeatedly and wrapping a text is costly, so recent answers
// are kept as width and height pairs. A changed text empties them all.
int DeliveryTextoLabel::heightForWidth(int largura) const
{
    if (texto_ != text()) {
        texto_ = text();
        alturas_ = {};
    }
    // Unused slots hold width 0, so the test for a positive width keeps them from being taken as
    // answers.
    for (const auto& [w, h] : alturas_)
        if (w == largura && w > 0) return h;
    const int h = QLabel::heightForWidth(largura);
    if (largura > 0) {
        // The slots are used in a circle: once all are full, the next new width replaces the
        // oldest.
        alturas_[proxima_] = {largura, h};
        proxima_ = (proxima_ + 1) % alturas_.size();
    }
    return h;
}

void DeliveryTextoLabel::changeEvent(QEvent* e)
{
    // Each of these can change how the text wraps without changing the text, which
    // heightForWidth() would not notice.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange || e->type() == QEvent::ContentsRectChange) alturas_ = {};
    QLabel::changeEvent(e);
}

// ---- badge ----

DeliveryPedidoStatusWidget::DeliveryPedidoStatusWidget(std::shared_ptr<VendaStore> pedido, QWidget* parent)
    : DeliveryChipLabel(QString(), parent), pedido_(std::move(pedido))
{
    setObjectName(QStringLiteral("DeliveryPedidoStatus"));
    // The colour is appended after a bar so that a change of colour alone also triggers a redraw.
    // The lambda keeps its own pointer to the order and does not depend on the widget.
    auto texto = [p = pedido_]() {
        const auto b = DeliveryViews::badge(*p);
        QString t = b.aviso ? QStringLiteral("⚠ ") + b.texto : b.texto;
        if (b.relogio) {
            const auto d = p->delivery();
            QString tempo = d ? d->timeDisplay().value_or(QString()) : QString();
            // The elapsed time since the status was set is used only when the store offers no time
            // text of its own.
            if (tempo.isEmpty() && d && d->statusDataHora()) tempo = DateTimeExtension::elapsedTimeDisplay(*d->statusDataHora());
            t += QStringLiteral("  ◷ ") + tempo;
        }
        return t + QLatin1Char('|') + b.cor.name();
    };
    DeliveryViews::redesenhar(this, texto, [this, texto] {
        const auto b = DeliveryViews::badge(*pedido_);
        const QString t = texto();
        // Cut at the last bar because the text may contain one itself, while a colour name never
        // does: "A|B|#43a047" gives "A|B".
        setText(t.left(t.lastIndexOf(QLatin1Char('|'))));
        setCor(b.cor);
    });
}

// The timer is started when the badge is shown, so a badge that was built but never shown does not
// start it.
void DeliveryPedidoStatusWidget::showEvent(QShowEvent* e)
{
    DeliveryChipLabel::showEvent(e);
    if (auto d = pedido_->delivery.peek()) d->playTimer();
}

// ---- origin ----

DeliveryPedidoInformacoesAuxiliares::DeliveryPedidoInformacoesAuxiliares(std::shared_ptr<VendaDeliveryStore> delivery, QWidget* parent)
    : DeliveryTextoLabel(QString(), parent)
{
    setObjectName(QStringLiteral("DeliveryPedidoOrigem"));
    // Room for two lines at most: with a line spacing of 15 the limit is 34.
    setMaximumHeight(fontMetrics().lineSpacing() * 2 + 4);
    DeliveryViews::redesenhar(this, [delivery] { return DeliveryViews::origem(*delivery); },
                              [this, delivery] { setText(DeliveryViews::origem(*delivery)); });
}

// ---- payment orders ----

DeliveryStatusOrdemPagamentoWidget::DeliveryStatusOrdemPagamentoWidget(std::shared_ptr<VendaOrdemPagamentoStore> ordem, QWidget* parent)
    : DeliveryChipLabel(QString(), parent)
{
    setMargens(16, 3);
    auto desenhar = [this, ordem] {
        const auto s = ordem->status.peek();
        setText(EnumStatusOrdemPagamentoHelper::descricao(s));
        // Cancelled is tested first, then pending; every remaining status is green.
        setCor(ordem->cancelada() ? kRed : ordem->pendente() ? kOrange : kGreen);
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
    // The date is read once, while the row is built; afterwards only the status chip follows the
    // payment order.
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
    // setHabilitado() changes the flag and the look but leaves Qt's own enabled state alone, so a
    // greyed button still receives clicks. This test is what stops them, and it also covers an
    // empty callback.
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

// The style sheet is written anew from the flag, so it must run after each change to it. Disabled
// gives rgba(158,158,158,30) with text #9e9e9e; %5 serves both the text and the focus border.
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
