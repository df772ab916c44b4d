/*
 * Draws one table or tab entry as a card and turns mouse presses into the onTap and onMenu
 * callbacks. The store is the source of all it shows: a Reaction joins the displayed values into
 * one text and calls atualizar() when it changes. atualizar() fills the labels and sets which
 * marks are visible, then posicionar() places them, and paintEvent() draws the fill, flag, dot and
 * border behind. The blocked and busy states are read from the store each time, so look, cursor
 * and clicks follow the same rules.
 */
#include "modules/mesas_comandas/components/card_mesa_comanda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {

QColor corDe(const MesaComandaStore& e) { return QColor::fromRgba(EnumStatusMesaComandaHelper::cor(e.status())); }

// An entry whose mesa() is empty counts as not blocked.
bool bloqueada(const MesaComandaStore& e)
{
    const auto& m = e.mesa();
    return m && m->bloqueada();
}

// An unset loading() counts as not busy.
bool ocupada(const MesaComandaStore& e) { return e.loading().value_or(false); }

// A zero-width space between characters lets the text be cut anywhere.
QString quebravel(const QString& s)
{
    // The separator goes between characters, not at the ends: "123" becomes five characters and an
    // empty text stays empty.
    QString out;
    for (const QChar c : s) {
        if (!out.isEmpty()) out += QChar(0x200B);
        out += c;
    }
    return out;
}

}  // namespace

// The entry must not be null, as it is read at once for the object name. The labels have to exist
// before atualizar() runs, which fills them for the first time at the end.
CardMesaComanda::CardMesaComanda(std::shared_ptr<MesaComandaStore> entrada, bool compacto, QWidget* parent)
    : QWidget(parent), entrada_(std::move(entrada)), compacto_(compacto)
{
    setObjectName(QStringLiteral("MesaComanda") + entrada_->identificador());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    identificador_ = new QLabel(this);
    identificador_->setObjectName(QStringLiteral("identificador"));
    identificador_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tempo_ = new QLabel(this);
    tempo_->setObjectName(QStringLiteral("display"));
    tempo_->setAlignment(Qt::AlignCenter);
    observacao_ = new QLabel(this);
    observacao_->setObjectName(QStringLiteral("observacao"));
    observacao_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    observacao_->setWordWrap(true);
    observacao_->setStyleSheet(QStringLiteral("font-size: 11px; color: #555;"));
    ordem_ = new QLabel(this);
    ordem_->setObjectName(QStringLiteral("OrdemPagamentoIcon"));
    parcial_ = new QLabel(this);
    parcial_->setObjectName(QStringLiteral("PagamentoParcialIcon"));
    parcial_->setToolTip(QStringLiteral("Pagamento parcial"));
    ocupado_ = new CircularProgress(compacto_ ? 10 : 12, 2, this);
    // Clicks on these texts go through to the card. The two payment marks are left out, because a
    // widget transparent to the mouse would not show its own tooltip.
    for (QWidget* w : std::initializer_list<QWidget*>{identificador_, tempo_, observacao_}) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Everything the card shows, in one text: a change repaints it.
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] {
            const MesaComandaStore& e = *entrada_;
            const auto& o = e.ordemPagamento();
            // A new value shown on the card has to join this text too, or its change alone would
            // not lead to atualizar().
            return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                .arg(e.identificador(), e.display(), e.observacao().value_or(QString()))
                .arg(static_cast<int>(e.status()))
                .arg(bloqueada(e))
                .arg(ocupada(e))
                .arg(o && o->pendente())
                .arg(e.temPagamentoParcial());
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

// Members are destroyed in reverse order, so reacao_, declared last, goes before the entry its
// callbacks read.
CardMesaComanda::~CardMesaComanda() = default;

// The early return makes it cheap for the grid to call this on each layout pass.
void CardMesaComanda::setCompacto(bool compacto)
{
    if (compacto_ == compacto) return;
    compacto_ = compacto;
    ocupado_->setFixedSize(compacto ? 10 : 12, compacto ? 10 : 12);
    atualizar();
}

bool CardMesaComanda::podeAbrir() const { return !bloqueada(*entrada_) && !ocupada(*entrada_); }

bool CardMesaComanda::podeAbrirMenu() const { return !ocupada(*entrada_); }

// The label keeps its last tooltip after being hidden, hence the visibility test. isVisible() is
// also false while the card itself is hidden.
QString CardMesaComanda::tooltipOrdemPagamento() const { return ordem_->isVisible() ? ordem_->toolTip() : QString(); }

QString CardMesaComanda::tooltipPagamentoParcial() const { return parcial_->isVisible() ? parcial_->toolTip() : QString(); }

void CardMesaComanda::atualizar()
{
    const MesaComandaStore& e = *entrada_;
    const QColor cor = corDe(e);
    const bool bloq = bloqueada(e);
    // A blocked card has no white fill, so its texts take the status colour instead of near-black.
    const QString corTexto = bloq ? cor.name() : QStringLiteral("#1d1d1f");
    identificador_->setText(quebravel(e.identificador()));
    identificador_->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500; color: %1;").arg(corTexto));
    tempo_->setText(e.display());
    tempo_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 500; color: %2;").arg(compacto_ ? 12 : 15).arg(corTexto));
    const QString obs = e.observacao().value_or(QString()).trimmed();
    observacao_->setText(obs);
    observacao_->setVisible(!obs.isEmpty());

    const int tamanho = compacto_ ? 14 : 18;
    const auto& ordem = e.ordemPagamento();
    const bool pendente = ordem && ordem->pendente();
    if (pendente) {
        AppIcons::setOn(ordem_, AppIcons::Kind::pointOfSale, QColor(0x1d, 0x1d, 0x1f), tamanho);
        const QString criada = ordem->base.dataHoraCriado ? ordem->base.dataHoraCriado->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
        ordem_->setToolTip(QStringLiteral("Ordem de pagamento criada em ") + criada + QStringLiteral(" no POS \"") + ordem->nomePOS +
                           QStringLiteral("\""));
    }
    ordem_->setVisible(pendente);
    if (e.temPagamentoParcial()) AppIcons::setOn(parcial_, AppIcons::Kind::payments, QColor(0xFF, 0xB3, 0x00), tamanho);
    parcial_->setVisible(e.temPagamentoParcial());
    ocupado_->setVisible(ocupada(e));
    setCursor(podeAbrir() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Has to follow the setVisible() calls above: the height of the time and the places of the
    // marks depend on isVisible().
    posicionar();
    update();
}

// Places the labels for the current size and mode. It reads the texts from the store again,
// because the labels may hold text already cut for a narrower card, and a wider one must get the
// full text back.
void CardMesaComanda::posicionar()
{
    const int w = width();
    const int h = height();
    const int lado = static_cast<int>(w / 2.1);
    const int margem = compacto_ ? 8 : 12;
    // The identifier keeps clear of the corner flag's triangle.
    const int inicio = static_cast<int>(lado / std::sqrt(2.0) * 0.75);
    const int altIdent = 22;
    // At width 150 in normal mode lado is 71 and inicio 37, which leaves 150 - 37 - 12 = 101 for
    // the text. The minimum of 10 keeps the width positive on very narrow cards.
    identificador_->setGeometry(inicio, margem - 2, std::max(10, w - inicio - margem), altIdent);
    const QString texto = entrada_->identificador();
    identificador_->setText(identificador_->fontMetrics().elidedText(quebravel(texto), Qt::ElideRight, identificador_->width()));
    const int altTempo = compacto_ ? 18 : 22;
    // With a note the time moves up so that the note starts at half the height: for h = 180 in
    // normal mode meio is 90 - 19 = 71, and topoObs is 71 + 11 + 8 = 90. Without one the time is
    // centred.
    const int meio = h / 2 - (observacao_->isVisible() ? altTempo / 2 + (compacto_ ? 0 : 8) : 0);
    tempo_->setGeometry(margem, meio - altTempo / 2, w - 2 * margem, altTempo);
    const int topoObs = meio + altTempo / 2 + (compacto_ ? 0 : 8);
    const int altObs = observacao_->fontMetrics().lineSpacing() * 2 + 2;
    observacao_->setGeometry(margem, topoObs, w - 2 * margem, altObs);
    const QString obs = entrada_->observacao().value_or(QString()).trimmed();
    // Two lines at most, the rest cut with an ellipsis.
    observacao_->setText(observacao_->fontMetrics().elidedText(obs, Qt::ElideRight, (w - 2 * margem) * 2 - 8));
    const int icone = compacto_ ? 14 : 18;
    int x = w - margem - icone;
    const int y = h - margem - icone;
    if (parcial_->isVisible()) {
        parcial_->setGeometry(x, y, icone, icone);
        // The partial payment mark takes the corner and pushes the order mark left by its size and
        // a gap of 4. Alone, the order mark sits in the corner itself.
        x -= icone + 4;
    }
    if (ordem_->isVisible()) ordem_->setGeometry(x, y, icone, icone);
    const int d = static_cast<int>(lado * 0.24);
    const int s = compacto_ ? 10 : 12;
    // Centred on the point where paintEvent() draws the white dot, which is left out while busy.
    ocupado_->setGeometry(d - s / 2, d - s / 2, s, s);
}

void CardMesaComanda::resizeEvent(QResizeEvent*) { posicionar(); }

void CardMesaComanda::paintEvent(QPaintEvent*)
{
    const MesaComandaStore& e = *entrada_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor = corDe(e);
    const qreal raio = compacto_ ? 14 : 18;
    // The pen is 2.2 wide and centred on the outline, so an inset of 1.1 keeps the whole stroke
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.1, 1.1, -1.1, -1.1);
    QPainterPath contorno;
    contorno.addRoundedRect(r, raio, raio);
    if (!bloqueada(e)) p.fillPath(contorno, Qt::white);
    // The flag: a square turned 45 degrees on the top-left corner, of which a triangle shows.
    const qreal lado = width() / 2.1;
    // Half the diagonal of the turned square is the triangle's leg: a width of 150 gives lado 71.4
    // and meia about 50.5.
    const qreal meia = lado / std::sqrt(2.0);
    p.save();
    // The clip cuts the flag to the rounded corner; restore() lifts it before the border is drawn.
    p.setClipPath(contorno);
    QPainterPath bandeira;
    bandeira.moveTo(0, 0);
    bandeira.lineTo(meia, 0);
    bandeira.lineTo(0, meia);
    bandeira.closeSubpath();
    p.fillPath(bandeira, cor);
    p.restore();
    if (!ocupada(e)) {
        const qreal d = lado * 0.24;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(d, d), lado * 0.07, lado * 0.07);
    }
    QPen pen(cor, 2.2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(contorno);
}

// The menu opens on the press, while a left press is just noted and waits for the release.
void CardMesaComanda::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (podeAbrirMenu() && onMenu) onMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) pressionado_ = true;
    event->accept();
}

void CardMesaComanda::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both press and release on the card, so dragging off it before letting go
    // cancels.
    const bool clique = pressionado_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressionado_ = false;
    // Tested at the release, so an entry that became blocked or busy since the press does not
    // open.
    if (clique && podeAbrir() && onTap) onTap();
    event->accept();
}
