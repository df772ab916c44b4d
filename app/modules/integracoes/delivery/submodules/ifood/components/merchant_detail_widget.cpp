/*
 * Shows the iFood store's availability as a clickable card and, on request, a dialog with the
 * checks iFood reports. The card keeps no status of its own: a reaction on the shared data store
 * calls atualizar(), which repaints everything from it. The refresh button asks that store to
 * reload, and the change comes back through the same reaction. A click or a confirming key opens
 * the status dialog, built from what the store holds at that moment. Both actions are refused
 * while a reload is running, and the card also works without a store, as unavailable.
 */
#include "modules/integracoes/delivery/submodules/ifood/components/merchant_detail_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/shimmer_widget.h"

namespace {

const QColor kVerde(0x2e, 0x7d, 0x32);
const QColor kCinza(0x75, 0x75, 0x75);
const QColor kVermelho(0xc6, 0x28, 0x28);

// The block sign from the icon font; the crossed circle where the font lacks it.
void iconeBloqueio(QLabel* label, const QColor& cor, int tamanho)
{
    // The glyph is drawn as text in the icon font, which needs both the font family and a code
    // point for the name; if either is missing, the drawn icon is used instead.
    const QString familia = AppIcons::fontFamily();
    const char32_t code = AppIcons::codepoint(QStringLiteral("block"));
    if (familia.isEmpty() || code == 0) {
        AppIcons::setOn(label, AppIcons::Kind::highlightOff, cor, tamanho);
        return;
    }
    QFont f(familia);
    f.setPixelSize(tamanho);
    // The label is reused between repaints, so the former icon is removed before the glyph is set
    // as text.
    label->setPixmap(QPixmap());
    label->setFont(f);
    label->setText(QString::fromUcs4(&code, 1));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cor.name()));
}

QLabel* rotulo(const QString& texto, const QString& estilo, QWidget* parent)
{
    auto* l = new QLabel(texto, parent);
    l->setWordWrap(true);
    l->setStyleSheet(estilo);
    return l;
}

// Builds one row for a check, in one of three looks: grey for a store closed by an active
// unavailability, green for state "OK", red for the rest. Message, code and state are optional,
// and a missing one counts as empty text, so a check without a state comes out red.
QWidget* validacao(const MerchantIFoodStatusValidation& v, QWidget* parent)
{
    const QString titulo = v.message ? v.message->title.value_or(QString()) : QString();
    const QString subtitulo = v.message ? v.message->subtitle.value_or(QString()) : QString();
    const QString descricao = v.message ? v.message->description.value_or(QString()) : QString();
    // Both must hold, whatever their letter case: "HAS.UNAVAILABILITIES.ACTIVE" with "closed"
    // gives the grey box, while the same code with state "OK" gives the green row.
    const bool fechadaPorIndisponibilidade = v.code.value_or(QString()).toLower() == QStringLiteral("has.unavailabilities.active") &&
                                             v.state.value_or(QString()).toUpper() == QStringLiteral("CLOSED");
    auto* w = new QFrame(parent);
    auto* row = new QHBoxLayout(w);
    auto* icone = new QLabel(w);
    icone->setAlignment(Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    if (fechadaPorIndisponibilidade) {
        // The name is also the selector of the style sheet below, which keeps the background on
        // the box and off its labels; the two must change together.
        w->setObjectName(QStringLiteral("validacaoIndisponivel"));
        w->setStyleSheet(QStringLiteral("#validacaoIndisponivel { background: #eeeeee; border-radius: 6px; }"));
        row->setContentsMargins(10, 8, 10, 8);
        AppIcons::setOn(icone, AppIcons::Kind::pending, QColor(0x42, 0x42, 0x42), 22);
        col->addWidget(rotulo(titulo, QStringLiteral("QLabel { color: #424242; font-weight: bold; }"), w));
        if (!subtitulo.isEmpty()) col->addWidget(rotulo(subtitulo, QStringLiteral("QLabel { color: #424242; }"), w));
        if (!descricao.isEmpty()) col->addWidget(rotulo(descricao, QStringLiteral("QLabel { color: #616161; font-size: 11px; }"), w));
    } else {
        // Compared exactly, unlike the test above, so only the upper-case "OK" counts as passed.
        const bool ok = v.state.value_or(QString()) == QStringLiteral("OK");
        w->setObjectName(ok ? QStringLiteral("validacaoOk") : QStringLiteral("validacaoFalha"));
        row->setContentsMargins(0, 4, 0, 4);
        AppIcons::setOn(icone, ok ? AppIcons::Kind::checkCircle : AppIcons::Kind::close, ok ? kVerde : kVermelho, 22);
        col->addWidget(rotulo(titulo, QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg((ok ? kVerde : kVermelho).name()), w));
        // The description is left out here; only the grey box shows it.
        if (!subtitulo.isEmpty()) col->addWidget(rotulo(subtitulo, QString(), w));
    }
    row->addWidget(icone, 0, Qt::AlignTop);
    row->addLayout(col, 1);
    return w;
}

}  // namespace

// A null store is allowed: the card then paints as unavailable, without a refresh button, and
// opens nothing.
MerchantDetailWidget::MerchantDetailWidget(std::shared_ptr<IFoodMerchantDataStore> store, QWidget* parent)
    : QFrame(parent), store_(std::move(store))
{
    setObjectName(QStringLiteral("merchantDetailWidget"));
    // Lets the card take focus by Tab or click, which keyPressEvent() and the `:focus` border
    // depend on.
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("#merchantDetailWidget { border: 1px solid #d0d0d0; border-radius: 8px; background: white; }"
                                 "#merchantDetailWidget:focus { border: 2px solid %1; }")
                      .arg(AppTheme::primary().name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(12);
    icone_ = new QLabel(this);
    icone_->setFixedSize(28, 28);
    icone_->setAlignment(Qt::AlignCenter);
    row->addWidget(icone_);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    titulo_ = new QLabel(this);
    titulo_->setObjectName(QStringLiteral("merchantTitulo"));
    titulo_->setWordWrap(true);
    col->addWidget(titulo_);
    // Takes the title's place during a reload; atualizar() shows one or the other.
    shimmer_ = new ShimmerWidget(QSize(200, 20), this);
    col->addWidget(shimmer_, 0, Qt::AlignLeft);
    subtitulo_ = new QLabel(QStringLiteral("Clique para mais detalhes"), this);
    subtitulo_->setStyleSheet(QStringLiteral("QLabel { color: #757575; font-size: 12px; }"));
    col->addWidget(subtitulo_);
    row->addLayout(col, 1);
    recarregar_ = new QToolButton(this);
    recarregar_->setObjectName(QStringLiteral("Btn recarregar merchant"));
    recarregar_->setToolTip(QStringLiteral("Atualizar"));
    recarregar_->setIcon(AppIcons::icon(AppIcons::Kind::refresh, AppTheme::primary(), 24));
    recarregar_->setIconSize(QSize(24, 24));
    recarregar_->setAutoRaise(true);
    recarregar_->setCursor(Qt::PointingHandCursor);
    row->addWidget(recarregar_);
    connect(recarregar_, &QToolButton::clicked, this, [this] {
        QCoro::Task<void> t = recarregar();
        detach(std::move(t));
    });
    // The three values are read just to make the reaction depend on them; what they hold is
    // fetched again in atualizar().
    if (store_)
        reacao_ = std::make_unique<Reaction<int>>(
            [this] {
                (void)store_->status.value();
                (void)store_->details.value();
                (void)store_->recarregando.value();
                // A new number on each evaluation, so the result never equals the previous one and
                // no change is taken for a repeat.
                return ++versao_;
            },
            [this](const int&) { atualizar(); });
    // The first paint. Without a store there is no reaction, so this is then the only one.
    atualizar();
}

MerchantDetailWidget::~MerchantDetailWidget() = default;

bool MerchantDetailWidget::disponivel() const { return store_ && store_->disponivel(); }
bool MerchantDetailWidget::recarregando() const { return store_ && store_->recarregando.peek(); }

// Repaints the whole card from the store. During a reload the shimmer replaces icon, title and
// subtitle; otherwise the card is green with a check when available and grey with the block sign
// when not.
void MerchantDetailWidget::atualizar()
{
    const bool ok = disponivel();
    const bool lendo = recarregando();
    const QColor cor = ok ? kVerde : kCinza;
    icone_->setVisible(!lendo);
    if (!lendo) {
        // The block sign leaves a glyph and a colour sheet on the label; both are cleared so they
        // don't carry over to the next icon.
        icone_->setText(QString());
        icone_->setStyleSheet(QString());
        if (ok) AppIcons::setOn(icone_, AppIcons::Kind::checkCircle, cor, 26);
        else iconeBloqueio(icone_, cor, 26);
    }
    iconeMostrado_ = lendo ? QString() : ok ? QStringLiteral("check") : QStringLiteral("block");
    titulo_->setText(QStringLiteral("iFood - ") + (store_ ? store_->tituloStatus() : QString()));
    titulo_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; font-size: 15px; }").arg(cor.name()));
    titulo_->setVisible(!lendo);
    shimmer_->setVisible(lendo);
    subtitulo_->setVisible(!lendo);
    recarregar_->setVisible(static_cast<bool>(store_));
    recarregar_->setEnabled(store_ && !lendo);
    // The hand cursor appears under the same conditions in which abrirStatus() opens the dialog.
    setCursor(store_ && !lendo ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QCoro::Task<void> MerchantDetailWidget::recarregar()
{
    // A reload already running makes this request a no-op rather than a second reload.
    if (!store_ || store_->recarregando.peek()) co_return;
    // The widget may be destroyed during the await. The guarded pointer then suppresses the error
    // dialog, and the copied shared pointer keeps the store alive until its reload ends.
    QPointer<MerchantDetailWidget> self(this);
    auto store = store_;
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = store->reload();
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> MerchantDetailWidget::abrirStatus()
{
    if (!store_ || store_->recarregando.peek()) co_return;
    // show() takes the store by reference, so this frame holds its own share of it until the
    // dialog closes, even if the widget goes first.
    auto store = store_;
    co_await StatusLojaDialog::show(this, *store);
}

void MerchantDetailWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Counts as a click only if the left button is released inside the card, so pressing and then
    // dragging out cancels it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    QCoro::Task<void> t = abrirStatus();
    detach(std::move(t));
}

void MerchantDetailWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        QCoro::Task<void> t = abrirStatus();
        detach(std::move(t));
        // Accepting the event keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

namespace StatusLojaDialog {

// The content is a snapshot: it is built once from the store, and a reload while the dialog is
// open doesn't change it.
DefaultDialog* criar(QWidget* context, const IFoodMerchantDataStore& store)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const auto& status = store.status.peek();
    // The order matters: front() is undefined on an empty list, and the validations must be
    // present before their emptiness is asked. Only the first status entry is shown.
    if (status.empty() || !status.front().validations || status.front().validations->empty())
        col->addWidget(rotulo(QStringLiteral("Nenhuma verificação informada pelo iFood."), QStringLiteral("QLabel { color: #616161; }"),
                              content));
    else
        for (const auto& v : *status.front().validations) col->addWidget(validacao(v, content));
    col->addSpacing(8);
    col->addWidget(rotulo(QStringLiteral("Esta informação pode levar até 1 minuto para atualizar depois de ser alterada."),
                          QStringLiteral("QLabel { color: #616161; font-size: 12px; }"), content));
    DefaultDialogOptions o;
    o.title = QStringLiteral("Status da loja");
    o.width = 450;
    o.showCancelButton = false;
    o.key = QStringLiteral("statusLojaDialog");
    o.actions << DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("Btn ok status"));
    return new DefaultDialog(context, content, std::move(o));
}

QCoro::Task<void> show(QWidget* context, const IFoodMerchantDataStore& store)
{
    // The store is read only while the dialog is being built, before the wait begins.
    DefaultDialog* d = criar(context, store);
    co_await d->showAndWait();
}

}  // namespace StatusLojaDialog
