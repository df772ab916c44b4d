/*
 * Draws the synchronisation status as a small icon, as a card around that icon and as a dialog,
 * with a separate card for the number of pending changes. Colours, texts and icon names come from
 * StatusCloud, and iconeStatus adds a fallback for the drawing. The icon can change its status
 * after construction and manages its own animation, whereas the cards are fixed when built. The
 * dialog reads the store once on opening and does not follow later changes.
 */
#include "modules/administrativo/base_centralizada/components/status_sincronizacao_cloud.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/icon_action_button.h"

namespace {

// The widget itself is 12 larger, 36 by 36, which leaves 6 on each side of the icon for the focus
// ring.
constexpr int kTamanhoIcone = 24;

// Style sheet form without the alpha, such as #757575 for the grey used below.
QString textoCor(const QColor& c) { return c.name(QColor::HexRgb); }

// alfa goes from 0 to 1: the grey 0x75, 0x75, 0x75 with 0.15 gives rgba(117, 117, 117, 0.15).
QString rgba(const QColor& c, double alfa)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alfa);
}

// The status's own icon where the icon set has it, else the nearest one it draws here.
QIcon iconeStatus(const QString& nome, const QColor& cor)
{
    // Stays in force for a name not listed below, so an unknown icon name still has a fallback.
    AppIcons::Kind reserva = AppIcons::Kind::pending;
    if (nome == QLatin1String("sync")) reserva = AppIcons::Kind::history;
    else if (nome == QLatin1String("cloud_done") || nome == QLatin1String("check_circle")) reserva = AppIcons::Kind::checkCircle;
    else if (nome == QLatin1String("cloud_off")) reserva = AppIcons::Kind::errorOutline;
    else if (nome == QLatin1String("info_outline")) reserva = AppIcons::Kind::info;
    return IconActionButton::iconeOu(nome, int(reserva), cor);
}

// Written in the time zone the value carries, without conversion: 14:05 on 3 February 2024 gives
// 03/02/2024 14:05. An invalid time gives an empty text.
QString formatado(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// A caption above its value. The widget has no parent yet, so the caller must put it in a layout
// that takes it over. The value label is named after the caption, so rewording a caption also
// changes the name it is found by.
QWidget* linhaInformacao(const QString& rotulo, const QString& valor)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(2);
    auto* r = new QLabel(rotulo, w);
    r->setStyleSheet(QStringLiteral("color: #424242;"));
    auto* v = new QLabel(valor, w);
    v->setObjectName(rotulo);
    v->setStyleSheet(QStringLiteral("font-weight: 500;"));
    col->addWidget(r);
    col->addWidget(v);
    return w;
}

}  // namespace

// Covers both directions, sending and receiving. The animation and the choice of icon in
// paintEvent both depend on it.
bool StatusSincronizacaoCloudIcon::sincronizando(EnumStatusCloud s)
{
    return s == EnumStatusCloud::sincronizandoEnviandoDados || s == EnumStatusCloud::sincronizandoBaixandoDados;
}

// Does not start the animation even for a synchronising status: a new widget is not visible yet,
// and showEvent takes care of it.
StatusSincronizacaoCloudIcon::StatusSincronizacaoCloudIcon(EnumStatusCloud status, std::optional<QColor> cor, QString customIcon,
                                                           std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent), status_(status), cor_(std::move(cor)), customIcon_(std::move(customIcon))
{
    setAutoRaise(true);
    setFixedSize(kTamanhoIcone + 12, kTamanhoIcone + 12);
    setToolTip(StatusCloud::descricao(status_));
    if (onPressed) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QToolButton::clicked, this, [onPressed] { onPressed(); });
    } else {
        setFocusPolicy(Qt::NoFocus);
        // Clicks go through to the widget underneath, so tapping the icon inside a card counts as
        // tapping the card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Tells whether the animation runs, not whether data moves: a hidden icon answers false even in a
// synchronising status.
bool StatusSincronizacaoCloudIcon::girando() const
{
    return animacao_ && animacao_->state() == QAbstractAnimation::Running;
}

// A colour or icon given to the constructor is kept across the change. The update call is needed
// because a still icon has no animation to trigger a repaint.
void StatusSincronizacaoCloudIcon::setStatus(EnumStatusCloud status)
{
    status_ = status;
    setToolTip(StatusCloud::descricao(status_));
    atualizarAnimacao();
    update();
}

// Brings the animation in line with the status and the visibility. setStatus, showEvent and
// hideEvent all call it, and calling it again with nothing changed has no effect.
void StatusSincronizacaoCloudIcon::atualizarAnimacao()
{
    const bool deve = sincronizando(status_) && isVisible();
    if (deve && !animacao_) {
        animacao_ = new QVariantAnimation(this);
        // The angle grows from 0 to 360 in each loop, so 375 ms in it is 90. As 360 draws like 0,
        // the restart shows no jump.
        animacao_->setStartValue(0.0);
        animacao_->setEndValue(360.0);
        animacao_->setDuration(1500);
        animacao_->setLoopCount(-1);
        connect(animacao_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angulo_ = v.toReal();
            update();
        });
    }
    if (!animacao_) return;
    if (deve && animacao_->state() != QAbstractAnimation::Running) animacao_->start();
    if (!deve) {
        // Released as soon as it is not needed: no timer runs for a still icon.
        animacao_->stop();
        // The object lives on until control returns to the event loop, while the null pointer
        // makes the next start build a new one.
        animacao_->deleteLater();
        animacao_ = nullptr;
        angulo_ = 0;
    }
}

void StatusSincronizacaoCloudIcon::showEvent(QShowEvent* event)
{
    QToolButton::showEvent(event);
    atualizarAnimacao();
}

// When the widget or a parent is hidden, Qt clears the visible state before sending this event, so
// the animation is released here.
void StatusSincronizacaoCloudIcon::hideEvent(QHideEvent* event)
{
    QToolButton::hideEvent(event);
    atualizarAnimacao();
}

// Paints without calling the base class, so no button frame or background appears. The focus ring
// comes first because it uses widget coordinates, before the origin moves to the centre.
void StatusSincronizacaoCloudIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x19, 0x76, 0xD2), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const QColor cor = cor_.value_or(StatusCloud::getColor(status_));
    const bool gira = sincronizando(status_);
    // While data moves, the sync icon takes precedence over a custom one.
    const QString nome = gira ? QStringLiteral("sync") : (customIcon_.isEmpty() ? StatusCloud::icone(status_) : customIcon_);
    const QPixmap pm = iconeStatus(nome, cor).pixmap(kTamanhoIcone, kTamanhoIcone);
    // With the origin at the centre, (18, 18), the turning and mirroring pivot there, and drawing
    // from (-12, -12) centres the 24-pixel icon.
    p.translate(width() / 2.0, height() / 2.0);
    if (gira) {
        // Mirrored left to right, then turned clockwise.
        p.rotate(angulo_);
        p.scale(-1, 1);
    }
    p.drawPixmap(QPointF(-kTamanhoIcone / 2.0, -kTamanhoIcone / 2.0), pm);
}

// onTap decides whether the card takes focus and shows the hand cursor. trailing may be null;
// otherwise it goes to the right end and the layout makes it a child of the card.
StatusSincronizacaoCloudCard::StatusSincronizacaoCloudCard(EnumStatusCloud status, std::function<void()> onTap, QString titulo,
                                                           QString detalhe, QWidget* trailing, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap))
{
    // Keyed by the status: a new status is a new card.
    setObjectName(StatusCloud::descricao(status));
    const QColor cor = StatusCloud::getColor(status);
    setMinimumHeight(60);
    setProperty("statusCard", true);
    // Naming the class in the selectors keeps the background and the border off the labels inside.
    setStyleSheet(QStringLiteral("StatusSincronizacaoCloudCard { background: %1; border-radius: 18px; }"
                                 "StatusSincronizacaoCloudCard:focus { border: 2px solid %2; }")
                      .arg(rgba(cor, 0.15), textoCor(cor)));
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(14, 8, 14, 8);
    linha->setSpacing(12);
    auto* icone = new StatusSincronizacaoCloudIcon(status, std::nullopt,
                                                   status == EnumStatusCloud::sincronizado ? QStringLiteral("check_circle") : QString(),
                                                   {}, this);
    linha->addWidget(icone, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    // titulo is never drawn on the card: a non-blank one only leaves out the status text, for a
    // caller that shows the title itself, as the dialog below does.
    if (titulo.trimmed().isEmpty()) {
        auto* texto = new QLabel(StatusCloud::descricao(status), this);
        texto->setObjectName(QStringLiteral("statusTexto"));
        texto->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 14px;").arg(textoCor(cor)));
        col->addWidget(texto);
    }
    const QStringList linhas = linhasDetalhe(detalhe);
    for (const QString& l : linhas) {
        auto* d = new QLabel(l, this);
        d->setWordWrap(true);
        d->setProperty("detalhe", true);
        d->setStyleSheet(QStringLiteral("font-size: 12px; color: #212121;"));
        col->addWidget(d);
    }
    if (linhas.isEmpty()) col->setAlignment(Qt::AlignVCenter);
    linha->addLayout(col, 1);
    if (trailing) linha->addWidget(trailing, 0, Qt::AlignVCenter);
}

// A text of "A", a blank line and "  B " gives the two entries "A" and "B"; an empty text gives an
// empty list.
QStringList StatusSincronizacaoCloudCard::linhasDetalhe(const QString& detalhe)
{
    QStringList out;
    for (const QString& l : detalhe.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) out << l.trimmed();
    return out;
}

void StatusSincronizacaoCloudCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Letting go outside the card is not a tap, so a press can be taken back by dragging away.
    if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

// Gives the keyboard the same tap as the mouse. Other keys, and all keys on a card without an
// action, go to the base class so that a parent can still handle them.
void StatusSincronizacaoCloudCard::keyPressEvent(QKeyEvent* event)
{
    if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        onTap_();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Zero and negative counts share the first text, and 1 has its own singular form; 5 gives "Existem
// 5 dados pendentes para envio".
QString DadosPendentesEnvioCloudCard::texto(int n)
{
    if (n <= 0) return QStringLiteral("Nenhum dado pendente para envio");
    if (n == 1) return QStringLiteral("Existe 1 dado pendente para envio");
    return QStringLiteral("Existem %1 dados pendentes para envio").arg(n);
}

// The count is written once into the label, so a changed count needs a new card.
DadosPendentesEnvioCloudCard::DadosPendentesEnvioCloudCard(int quantidade, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dadosPendentesEnvio"));
    const QColor cinza(0x75, 0x75, 0x75);
    setMinimumHeight(60);
    setStyleSheet(QStringLiteral("DadosPendentesEnvioCloudCard { background: %1; border-radius: 12px; }").arg(rgba(cinza, 0.15)));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(14, 8, 14, 8);
    linha->setSpacing(12);
    auto* icone = new QLabel(this);
    icone->setPixmap(iconeStatus(QStringLiteral("info_outline"), cinza).pixmap(24, 24));
    linha->addWidget(icone);
    auto* t = new QLabel(texto(quantidade), this);
    t->setObjectName(QStringLiteral("textoPendentes"));
    t->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(textoCor(cinza)));
    linha->addWidget(t, 1);
}

// The stored message matters only in the error status; any other status uses its description and
// an empty detail, even if a message is present.
std::pair<QString, QString> StatusSincronizacaoCloudDialog::tituloEDetalhe(EnumStatusCloud status,
                                                                          const std::optional<QString>& mensagemErro)
{
    QString titulo = StatusCloud::descricao(status);
    QString detalhe;
    if (status == EnumStatusCloud::erro && mensagemErro) {
        // "Sem conexão", "Tente mais tarde" and "Fim" on three lines give the first as title and
        // the other two, rejoined, as detail. split returns at least one element even for an empty
        // message, so takeFirst has one to take.
        QStringList linhas = mensagemErro->split(QLatin1Char('\n'));
        titulo = linhas.takeFirst();
        detalhe = linhas.join(QLatin1Char('\n'));
    }
    return {titulo, detalhe};
}

// store is read only before the co_await, so the reference is not used while the dialog is open.
QCoro::Task<void> StatusSincronizacaoCloudDialog::show(QWidget* context, const BaseCentralizadaStore& store)
{
    const EnumStatusCloud status = store.status.peek();
    const auto [titulo, detalhe] = tituloEDetalhe(status, store.mensagemErro.peek());
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (status == EnumStatusCloud::erro) {
        col->addWidget(new StatusSincronizacaoCloudCard(EnumStatusCloud::erro, {}, titulo, detalhe, nullptr, conteudo));
        col->addSpacing(10);
    }
    // Without a check time both the row and its divider are left out, whereas the data row below
    // stays and shows a dash.
    if (const auto t = store.dataUltimaVerificacao.peek()) {
        col->addWidget(linhaInformacao(QStringLiteral("Última verificação"), formatado(*t)));
        auto* divisor = new QFrame(conteudo);
        divisor->setFrameShape(QFrame::HLine);
        divisor->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
        col->addWidget(divisor);
    }
    const auto dados = store.dataUltimaSincronizacao.peek();
    col->addWidget(linhaInformacao(QStringLiteral("Última atualização de dados"), dados ? formatado(*dados) : QStringLiteral("—")));
    DefaultDialog::Options o;
    o.title = titulo;
    o.showCancelButton = false;
    o.width = 460;
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); })};
    auto* d = new DefaultDialog(context, conteudo, o);
    d->setObjectName(QStringLiteral("StatusSincronizacaoCloudDialog"));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    (void)co_await std::move(aberto);
}
