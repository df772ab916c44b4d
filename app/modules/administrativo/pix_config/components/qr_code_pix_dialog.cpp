/*
 * Shows the Pix QR codes for one or more amounts as pages of a dialog, with copying, printing and
 * a final confirmation. Each amount becomes a payload text when the dialog opens, but its page is
 * built only when first needed. Buttons, keys and sideways drags end in advancePage() or
 * backPage(), which use irPara() to change the page, tell the controller and rebuild the action
 * buttons. The controller holds the current position, and the page stack has to stay in step with
 * it. Confirming on the last page closes with true; closing without a value makes show() return
 * nullopt.
 */
#include "modules/administrativo/pix_config/components/qr_code_pix_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/aws_download_dialog.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/utils/pix_payload.h"

namespace QrCodePix {

// Brings the stored key to the form the payload carries. A document key keeps only its digits, so
// "111.222.333-44" becomes "11122233344", and a missing one stays missing. A phone gets the
// country prefix before its digits, so "(11) 98765-4321" becomes "+5511987654321". Other kinds
// pass through unchanged.
std::optional<QString> cleanChavePix(EnumTipoChave tipo, const std::optional<QString>& chave)
{
    auto digitos = [](const QString& t) {
        QString out;
        for (QChar c : t)
            if (c.isDigit()) out += c;
        return out;
    };
    switch (tipo) {
    case EnumTipoChave::cpfOuCnpj: return chave ? std::optional<QString>(digitos(*chave)) : std::nullopt;
    case EnumTipoChave::telefone: return QStringLiteral("+55") + (chave ? digitos(*chave) : QString());
    case EnumTipoChave::email:
    case EnumTipoChave::outro: break;
    }
    return chave;
}

// A missing key, city or holder becomes an empty string, while the description is handed on as it
// is stored.
utilvano::PixDataPayload toPayload(const PixConfigDto& c, double valor, const QString& txid)
{
    utilvano::PixDataPayload p;
    p.chave = cleanChavePix(c.tipoChave, c.chavePix).value_or(QString());
    p.valor = valor;
    p.cidade = c.cidade.value_or(QString());
    p.nome = c.titularConta.value_or(QString());
    p.descricao = c.descricao;
    p.txid = txid;
    return p;
}

QString payload(const PixConfigDto& c, double valor, const QString& txid) { return utilvano::PixPayload::generate(toPayload(c, valor, txid)); }

}  // namespace QrCodePix

QrCodePixWidget::QrCodePixWidget(QString payload, int quantidade, int posicao, double valor, Imprimir imprimir, QWidget* parent)
    : QWidget(parent), payload_(std::move(payload)), quantidade_(quantidade), posicao_(posicao),
      valorTexto_(DoubleExtension::money(valor)), imprimirFn_(std::move(imprimir))
{
    setObjectName(QStringLiteral("QrCodePixWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->setAlignment(Qt::AlignHCenter);
    qr_ = new QLabel;
    qr_->setObjectName(QStringLiteral("qr code pix"));
    qr_->setAlignment(Qt::AlignCenter);
    // The picture is requested at 260, the same as the label's fixed size below, so it is shown
    // without being cut.
    qr_->setPixmap(QPixmap::fromImage(qrCodeImage(payload_, 260, 8)));
    qr_->setFixedSize(260, 260);
    col->addWidget(qr_, 0, Qt::AlignHCenter);

    copiar_ = new QPushButton;
    copiar_->setObjectName(QStringLiteral("btn copiar pix"));
    copiar_->setProperty("variant", "text");
    // The buttons take no focus, so a click leaves the keyboard with the dialog and its F keys go
    // on working.
    copiar_->setFocusPolicy(Qt::NoFocus);
    connect(copiar_, &QPushButton::clicked, this, [this] { copy(); });
    col->addWidget(copiar_, 0, Qt::AlignHCenter);
    imprimir_ = new QPushButton(QStringLiteral("Imprimir QR Code"));
    imprimir_->setObjectName(QStringLiteral("btn imprimir qr code"));
    imprimir_->setProperty("variant", "text");
    imprimir_->setIcon(AppIcons::icon(AppIcons::Kind::print, AppTheme::primary(), 20));
    imprimir_->setFocusPolicy(Qt::NoFocus);
    // The button is there even when no print function was given; the click then ends in an error
    // dialog.
    connect(imprimir_, &QPushButton::clicked, this, [this] { detach(impressaoQrCodePix()); });
    col->addWidget(imprimir_, 0, Qt::AlignHCenter);

    auto* valorLabel = new QLabel(valorTexto_);
    valorLabel->setObjectName(QStringLiteral("valor pix"));
    QFont f = valorLabel->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setWeight(QFont::DemiBold);
    valorLabel->setFont(f);
    col->addWidget(valorLabel, 0, Qt::AlignHCenter);
    // A single payment needs no position. With three payments the second page reads "Pagamento
    // 2/3", since posicao_ counts from 1.
    if (quantidade_ > 1) {
        auto* pos = new QLabel(QStringLiteral("Pagamento %1/%2").arg(posicao_).arg(quantidade_));
        pos->setObjectName(QStringLiteral("posicao pix"));
        col->addWidget(pos, 0, Qt::AlignHCenter);
    }
    col->addStretch();
    // Gives the copy button its first text and icon, so it has to come after copiar_ is created.
    desenharCopiado();
}

// Draws the copy button from copiado_ alone, so whoever changes that flag must call this
// afterwards. The empty style sheet in the normal state removes the green left by a copy.
void QrCodePixWidget::desenharCopiado()
{
    copiar_->setText(copiado_ ? QStringLiteral("Código copiado!") : QStringLiteral("Pix Copia e Cola"));
    copiar_->setIcon(copiado_ ? AppIcons::icon(AppIcons::Kind::checkCircle, QColor(0x2e, 0x7d, 0x32), 20)
                              : AppIcons::icon(AppIcons::Kind::contentCopy, AppTheme::primary(), 20));
    copiar_->setStyleSheet(copiado_ ? QStringLiteral("color: #2e7d32;") : QString());
}

void QrCodePixWidget::copy()
{
    QGuiApplication::clipboard()->setText(payload_);
    copiado_ = true;
    desenharCopiado();
    // Each copy clears its own mark two seconds later; a later copy does not postpone it.
    QPointer<QrCodePixWidget> self(this);
    // Copies at 0 and 1.5 seconds clear the mark at 2 seconds; the second timer at 3.5 only
    // redraws the normal state. With the widget as context, a pending timer is dropped when the
    // widget is destroyed.
    QTimer::singleShot(2000, this, [self] {
        if (!self) return;
        self->copiado_ = false;
        self->desenharCopiado();
    });
}

// Printing may outlast the page, so the widget is watched through a QPointer and the error is
// shown only if it still exists.
QCoro::Task<void> QrCodePixWidget::impressaoQrCodePix()
{
    QPointer<QrCodePixWidget> self(this);
    std::exception_ptr erro;
    try {
        if (!imprimirFn_) throw AppException(QStringLiteral("Impressora não configurada."));
        QCoro::Task<void> t = imprimirFn_(payload_, quantidade_, posicao_, valorTexto_);
        co_await std::move(t);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and shown
        // after it.
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

namespace {

DefaultDialog::Options opcoesQrCodePix(QWidget* context)
{
    DefaultDialog::Options o;
    // A narrow window stacks the three actions rather than cutting their words.
    o.forceActionsInline = context && context->window()->width() < 600;
    o.title = QStringLiteral("Pix");
    o.showCancelButton = false;
    o.key = QStringLiteral("QrCodePixDialog");
    o.requestFocus = true;
    o.actionsAlignment = Qt::AlignLeft;
    return o;
}

QWidget* caixa(QStackedWidget* paginas)
{
    // The base class wants its content before this dialog's own members exist. The stack is
    // therefore created inside this box and looked up again in the constructor body.
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    // One fixed size for all pages keeps the dialog from changing size as they turn.
    paginas->setFixedSize(320, 450);
    l->addWidget(paginas, 0, Qt::AlignHCenter);
    return box;
}

}  // namespace

QrCodePixDialog::QrCodePixDialog(QWidget* context, PixConfigDto config, std::vector<double> valores, QString transacao,
                                 std::shared_ptr<PixConfigController> controller, QrCodePixWidget::Imprimir imprimir)
    : DefaultDialog(context, caixa(new QStackedWidget), opcoesQrCodePix(context)), valores_(std::move(valores)),
      controller_(controller ? std::move(controller) : std::make_shared<PixConfigController>(nullptr, nullptr))
{
    setBarrierDismissible(false);
    // Finds the stack that caixa() put into the content; everything below that touches pages needs
    // it.
    paginas_ = content()->findChild<QStackedWidget*>();
    // The payloads now (a key that cannot be written fails the opening), the pages when shown.
    config_ = std::move(config);
    transacao_ = std::move(transacao);
    imprimir_ = std::move(imprimir);
    // All amounts share the same key, holder and transaction text; only the value differs between
    // payloads.
    for (double v : valores_) payloads_ << QrCodePix::payload(config_, v, transacao_);
    // Empty placeholders give each payment its index in the stack from the start, so pagina() can
    // replace any one of them without shifting the rest.
    for (int i = 0; i < quantidade(); ++i) paginas_->addWidget(new QWidget);
    pagina(0);
    // The controller may have been handed in with another page active, so it is set to the first
    // before the actions are drawn from it.
    controller_->setPageViewItemActive(0);
    atualizarAcoes();
}

QCoro::Task<std::optional<bool>> QrCodePixDialog::show(QWidget* context, PixConfigDto config, std::vector<double> valores,
                                                       QString transacao, std::shared_ptr<PixConfigController> controller,
                                                       QrCodePixWidget::Imprimir imprimir)
{
    auto* d = new QrCodePixDialog(context, std::move(config), std::move(valores), std::move(transacao), std::move(controller),
                                  std::move(imprimir));
    const QVariant r = co_await d->showAndWait();
    // No value means the dialog was closed without an answer, which callers can tell apart from
    // the true given by confirming.
    if (r.isNull() || !r.isValid()) co_return std::nullopt;
    co_return r.toBool();
}

int QrCodePixDialog::pageActive() const { return controller_->pageActive.peek(); }

// Returns the page at i, building it on the first call and reusing it later, or nullptr when i is
// out of range. A page already turned into a QrCodePixWidget keeps its state, such as a fresh copy
// mark.
QrCodePixWidget* QrCodePixDialog::pagina(int i)
{
    if (i < 0 || i >= quantidade()) return nullptr;
    if (auto* w = qobject_cast<QrCodePixWidget*>(paginas_->widget(i))) return w;
    QWidget* vazio = paginas_->widget(i);
    auto* w = new QrCodePixWidget(payloads_[i], quantidade(), i + 1, valores_[static_cast<size_t>(i)], imprimir_);
    w->installEventFilter(this);
    // Mouse events go first to the child under the pointer, so the children are watched too;
    // otherwise a drag begun on a button would go unseen.
    for (auto* filho : w->findChildren<QWidget*>()) filho->installEventFilter(this);
    const int atual = paginas_->currentIndex();
    // The new page goes in before the placeholder comes out, which moves the stack's current index
    // for a moment. The index saved above is put back so that building a page never changes which
    // one is shown.
    paginas_->insertWidget(i, w);
    paginas_->removeWidget(vazio);
    vazio->deleteLater();
    paginas_->setCurrentIndex(atual);
    return w;
}

namespace {
// Dragged sideways by this much, the pages turn.
constexpr int kArrasteMinimo = 60;

// The page that leaves slides out while the next one slides in, 300 ms, eased. Only the picture
// moves: the page on screen and its number change at once.
void deslizar(QStackedWidget* paginas, QWidget* saindo, QWidget* entrando, bool paraFrente)
{
    // Nothing slides while the stack is hidden or when the page stays the same; the change made by
    // irPara() stands without a picture.
    if (!paginas->isVisible() || !saindo || !entrando || saindo == entrando) return;
    const int largura = paginas->width();
    auto* foto = new QLabel(paginas);
    // The leaving page is already hidden by the stack, so a still image of it does the moving.
    foto->setPixmap(saindo->grab());
    foto->setGeometry(0, 0, largura, paginas->height());
    // Clicks and drags during the slide pass through the picture to the page beneath.
    foto->setAttribute(Qt::WA_TransparentForMouseEvents);
    foto->show();
    foto->raise();
    // At a width of 320, going forward moves the picture from 0 to -320 and the new page from 320
    // to 0. Going back reverses both signs: the picture ends at 320 and the page starts at -320.
    const int sentido = paraFrente ? -1 : 1;
    auto* sai = new QPropertyAnimation(foto, "pos", foto);
    sai->setDuration(300);
    sai->setEasingCurve(QEasingCurve::InOutCubic);
    sai->setStartValue(QPoint(0, 0));
    sai->setEndValue(QPoint(sentido * largura, 0));
    QObject::connect(sai, &QPropertyAnimation::finished, foto, &QObject::deleteLater);
    // This animation belongs to the picture, not to the page it moves, so deleting the picture
    // stops both animations together.
    auto* entra = new QPropertyAnimation(entrando, "pos", foto);
    entra->setDuration(300);
    entra->setEasingCurve(QEasingCurve::InOutCubic);
    entra->setStartValue(QPoint(-sentido * largura, 0));
    entra->setEndValue(QPoint(0, 0));
    QPointer<QWidget> alvo(entrando);
    // However the slide ends (the dialog closed, another turn), the page is back in its place.
    QObject::connect(foto, &QObject::destroyed, paginas, [alvo] {
        if (alvo) alvo->move(0, 0);
    });
    sai->start();
    entra->start();
}
}  // namespace

// Does not check index; advancePage() and backPage() keep it in range.
void QrCodePixDialog::irPara(int index)
{
    // The leaving page and the direction are read first, because both depend on the stack's index
    // before it changes.
    QWidget* saindo = paginas_->currentWidget();
    const bool paraFrente = index > paginas_->currentIndex();
    // Ends a slide still under way. The pictures are the only labels placed directly in the stack,
    // as a page's own labels are children of the page. Deleting one also puts its page back at 0,0
    // before a new slide starts.
    for (auto* foto : paginas_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) delete foto;
    QWidget* entrando = pagina(index);
    paginas_->setCurrentIndex(index);
    // Must come before atualizarAcoes(), which reads the active page to choose and enable the
    // buttons.
    controller_->setPageViewItemActive(index);
    atualizarAcoes();
    deslizar(paginas_, saindo, entrando, paraFrente);
}

bool QrCodePixDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A drag across the pages turns them, as the keys do; a press on a button still clicks it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            arrasteX_ = qRound(static_cast<QMouseEvent*>(event)->globalPosition().x());
        break;
    case QEvent::MouseButtonRelease:
        if (arrasteX_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const int dx = qRound(static_cast<QMouseEvent*>(event)->globalPosition().x()) - *arrasteX_;
            // A release that a label ignores travels on to its parent, which is watched too.
            // Clearing the start here makes the second sighting do nothing, so one drag turns one
            // page.
            arrasteX_.reset();
            // Pressed at 200 and released at 130, dx is -70 and the dialog goes forward; from 130
            // to 190 it is 60 and goes back; 59 either way does nothing. On the last page a
            // leftward drag is ignored, so dragging never confirms the payment.
            if (dx <= -kArrasteMinimo && !naUltima()) {
                // The turn waits until the release has been fully delivered, as it changes the
                // page receiving it. The last-page test is repeated because another turn may have
                // come first, and advancePage() would then close the dialog.
                QTimer::singleShot(0, this, [this] { if (!isClosed() && !naUltima()) advancePage(); });
            } else if (dx >= kArrasteMinimo) {
                QTimer::singleShot(0, this, [this] { backPage(); });
            }
        }
        break;
    default:
        break;
    }
    // The event is passed on whether or not a drag was seen, which is what lets a button still
    // receive its click.
    return DefaultDialog::eventFilter(watched, event);
}

// On the last page this is the confirmation: it closes with true. On earlier pages it only moves
// on by one, so with three payments the third call confirms.
void QrCodePixDialog::advancePage()
{
    if (isClosed()) return;
    if (naUltima()) {
        closeWith(true);
        return;
    }
    irPara(pageActive() + 1);
}

void QrCodePixDialog::backPage()
{
    if (isClosed() || pageActive() <= 0) return;
    irPara(pageActive() - 1);
}

// The buttons fix their text and enabled state when built, so the whole list is made anew after
// each page change. A single payment gets no back button, and on the first of several it is shown
// disabled.
void QrCodePixDialog::atualizarAcoes()
{
    QList<DialogAction> acoes;
    acoes << DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("btn cancelar pix"));
    if (quantidade() > 1) {
        const bool habilitado = pageActive() >= 1;
        acoes << DialogAction{[habilitado](DefaultDialog& d) -> QWidget* {
            auto* b = new QPushButton(QStringLiteral("F8 - ANTERIOR"));
            b->setObjectName(QStringLiteral("btn anterior pix"));
            b->setProperty("variant", "text");
            b->setEnabled(habilitado);
            b->setFocusPolicy(Qt::NoFocus);
            // The cast holds because these actions are only given to this dialog's own options.
            QObject::connect(b, &QPushButton::clicked, &d, [&d] { static_cast<QrCodePixDialog&>(d).backPage(); });
            return b;
        }};
    }
    const bool ultima = naUltima();
    acoes << DialogAction{[ultima](DefaultDialog& d) -> QWidget* {
        auto* b = new QPushButton(ultima ? QStringLiteral("F10 - CONFIRMAR") : QStringLiteral("F9 - PRÓXIMO"));
        b->setObjectName(ultima ? QStringLiteral("btn confirmar pix") : QStringLiteral("btn proximo pix"));
        b->setProperty("variant", "text");
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, &d, [&d] { static_cast<QrCodePixDialog&>(d).advancePage(); });
        return b;
    }};
    for (QWidget* w : actionWidgets()) w->setFocusPolicy(Qt::NoFocus);
    options_.actions = acoes;
    redraw();
    // The cancel button comes from DialogAction::text and gets no focus policy here, so the new
    // widgets are covered once redraw() has made them.
    for (QWidget* w : actionWidgets()) w->setFocusPolicy(Qt::NoFocus);
}

void QrCodePixDialog::beforeLayout()
{
    const bool estreito = parentWidget() && parentWidget()->width() < 600;
    // Redraws only when the window crosses the 600 limit, not on each layout pass.
    if (estreito != options_.forceActionsInline) {
        options_.forceActionsInline = estreito;
        redraw();
        for (QWidget* w : actionWidgets()) w->setFocusPolicy(Qt::NoFocus);
        // The new bar's height is known once it is laid out: place the panel again then.
        QPointer<QrCodePixDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->layoutPanel();
        });
    }
    DefaultDialog::beforeLayout();
    // The frame leaves room for one row of actions; stacked ones take more of the height.
    if (options_.forceActionsInline && !actionWidgets().isEmpty() && parentWidget()) {
        auto* scroll = findChild<QScrollArea*>();
        const int barra = actionWidgets().first()->parentWidget()->sizeHint().height();
        // With a parent 600 high and a bar of 120, the limit is 600 - 48 - 40 - 120 = 392. With a
        // parent of 200 the sum is -8 and the floor of 80 applies. The minimum height is only ever
        // lowered, so a smaller one is kept.
        const int limite = qMax(80, parentWidget()->height() - 48 - 40 - barra);
        if (scroll && scroll->minimumHeight() > limite) scroll->setMinimumHeight(limite);
    }
}

// Going back and cancelling act on the first press, while the forward keys wait for the release or
// for auto-repeat. Each key is accepted, so none goes on to the parent.
void QrCodePixDialog::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    if (!event->isAutoRepeat()) {
        if (k == Qt::Key_F8) backPage();
        else if (k == Qt::Key_Escape) dismiss();
        event->accept();
        return;
    }
    // Held down: the forward keys repeat.
    if (k == Qt::Key_F9 && !naUltima()) advancePage();
    else if ((k == Qt::Key_F10 && naUltima())) advancePage();
    event->accept();
}

// A quick tap moves forward here. Auto-repeat also sends releases, and those are dropped so that a
// held key is counted by keyPressEvent() alone. Holding F9 runs to the last page and stops there,
// and its final release does nothing because confirming takes F10 or Enter.
void QrCodePixDialog::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int k = event->key();
    // Enter goes on as the right-hand action does.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) advancePage();
    else if (k == Qt::Key_F9 && !naUltima()) advancePage();
    else if (k == Qt::Key_F10 && naUltima()) advancePage();
    event->accept();
}

void QrCodePixDialog::showEvent(QShowEvent* event)
{
    DefaultDialog::showEvent(event);
    // The key handlers only work while the dialog has the focus. It is taken at once and again
    // after 400 ms, in case something else took it in between, unless the dialog has closed by
    // then.
    setFocus();
    QPointer<QrCodePixDialog> self(this);
    QTimer::singleShot(400, this, [self] {
        if (self && !self->isClosed()) self->setFocus();
    });
}
