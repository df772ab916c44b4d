/*
 * Builds reusable widgets for the catalogue's settings screens and the page frame that runs their
 * save and exit. A page derives from CatalogoPagina, fills the boxes and overrides the hooks; the
 * check mark and the leave question both go through confirmar, then gravar, then fechar with
 * resultado. Three flags on the page keep these flows from overlapping, and fechando_ stays set
 * once it is set. The coroutines test a QPointer after a suspension before touching the page,
 * which may be gone by then. The address widget rebuilds its URL from the stored subdomain on each
 * use.
 */
#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/utils/endereco_catalogo.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/export_utils.h"

// Created without a parent; the layout or widget it is added to becomes its owner.
QFrame* divisorCatalogo()
{
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    return f;
}

// The text is escaped before the tags go round it, so an ampersand or angle bracket in it is
// displayed as typed and can't change the label's markup.
QString negrito(const QString& texto) { return QStringLiteral("<b>") + texto.toHtmlEscaped() + QStringLiteral("</b>"); }

// QClipboard::setText reports no result, so success is judged by reading the text back. A null
// clipboard or different content counts as failure.
bool AreaTransferenciaSistema::copiar(const QString& texto)
{
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    c->setText(texto);
    return c->text() == texto;
}

QCoro::Task<bool> ConfirmLojaFechadaDialog::show(QWidget* context)
{
    QCoro::Task<bool> pergunta = ConfirmDialog::confirm(
        context, QStringLiteral("Loja fechada"),
        QStringLiteral("Não será possível realizar pedidos no Catálogo Online pois não há horários configurados."),
        QStringLiteral("CONFIRMAR"), QStringLiteral("CANCELAR"));
    co_return co_await std::move(pergunta);
}

// --- the address ---

namespace {
// Milliseconds, shared by all instances and read at each copy, so a change doesn't affect a check
// mark that is already showing.
int duracaoCopiado = 3000;

QString EnderecoSemBarra(const QUrl& u) { return u.toString(QUrl::StripTrailingSlash); }

// The hint doubles as accessible name and object name, so rewording it also changes the name under
// which the button can be looked up.
QToolButton* botaoIcone(AppIcons::Kind kind, const QString& dica, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(AppIcons::icon(kind, AppTheme::font(), 20));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setObjectName(dica);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    return b;
}
}  // namespace

void SubdominioWidget::setDuracaoCopiado(int ms) { duracaoCopiado = ms; }

SubdominioWidget::SubdominioWidget(bool catalogo, CatalogoPlataforma plataforma, QWidget* parent)
    : QWidget(parent), catalogo_(catalogo), plataforma_(std::move(plataforma))
{
    setObjectName(QStringLiteral("SubdominioWidget"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* icone = new QLabel(this);
    // A named icon may come back null; the built-in kind then takes its place so that the label
    // isn't left blank.
    QIcon link = AppIcons::named(QStringLiteral("link"), AppTheme::font());
    icone->setPixmap(link.isNull() ? AppIcons::pixmap(AppIcons::Kind::share, AppTheme::font(), 20) : link.pixmap(20, 20));
    row->addWidget(icone);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("enderecoCatalogo"));
    label_->setTextFormat(Qt::RichText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label_, 1);
    abrir_ = botaoIcone(AppIcons::Kind::send, QStringLiteral("Abrir"), this);
    if (QIcon i = AppIcons::named(QStringLiteral("open_in_new"), AppTheme::font()); !i.isNull()) abrir_->setIcon(i);
    copiar_ = botaoIcone(AppIcons::Kind::contentCopy, QStringLiteral("Copiar"), this);
    copiado_ = new QLabel(this);
    copiado_->setObjectName(QStringLiteral("copiadoCatalogo"));
    // Same size as the copy button it replaces, so the row keeps its width when the two swap.
    copiado_->setFixedSize(36, 36);
    copiado_->setAlignment(Qt::AlignCenter);
    AppIcons::setOn(copiado_, AppIcons::Kind::check, QColor(0x2e, 0x7d, 0x32), 20);
    copiado_->setToolTip(QStringLiteral("Copiado"));
    copiado_->hide();
    row->addWidget(abrir_);
    row->addWidget(copiar_);
    row->addWidget(copiado_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { mostrarCopiado(false); });
    connect(abrir_, &QToolButton::clicked, this, [this] { abrirEndereco(); });
    connect(copiar_, &QToolButton::clicked, this, [this] { copiarEndereco(); });
}

// Changes the stored name and the label only. Opening and copying work out the address again from
// subdominio_, so they follow the new value with no further call.
void SubdominioWidget::setSubdominio(const QString& subdominio)
{
    subdominio_ = subdominio;
    const QString host = EnderecoCatalogo::host(catalogo_);
    label_->setText(QStringLiteral("https://") + negrito(subdominio) + QStringLiteral(".") + host.toHtmlEscaped());
}

// Empty when no URL can be built from the current subdomain.
QString SubdominioWidget::endereco() const
{
    const std::optional<QUrl> u = EnderecoCatalogo::url(subdominio_, catalogo_);
    return u ? EnderecoSemBarra(*u) : QString();
}

// Both refusals are thrown and caught right here, so a bad address and a failed opening reach the
// user through the same error dialog.
void SubdominioWidget::abrirEndereco()
{
    const std::optional<QUrl> u = EnderecoCatalogo::url(subdominio_, catalogo_);
    try {
        // Only an address on the configured host reaches the browser.
        if (!u || !EnderecoCatalogo::confiavel(*u, catalogo_))
            throw AppException(QStringLiteral("O endereço da página não é válido."));
        // A missing opener counts as a failed opening.
        if (!plataforma_.urls || !plataforma_.urls->open(*u))
            throw AppException(QStringLiteral("Não foi possível abrir o endereço \"%1\".").arg(EnderecoSemBarra(*u)));
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}

// Failures here are silent, unlike those of abrirEndereco: the check mark simply doesn't appear.
// It is shown only after the clipboard has confirmed the text.
void SubdominioWidget::copiarEndereco()
{
    // Ignores further requests until the timer has brought the copy button back.
    if (copiadoFlag_) return;
    const std::optional<QUrl> u = EnderecoCatalogo::url(subdominio_, catalogo_);
    if (!u || !EnderecoCatalogo::confiavel(*u, catalogo_) || !plataforma_.clipboard) return;
    if (!plataforma_.clipboard->copiar(EnderecoSemBarra(*u))) return;
    mostrarCopiado(true);
    timer_->start(duracaoCopiado);
}

void SubdominioWidget::mostrarCopiado(bool sim)
{
    copiadoFlag_ = sim;
    // Must be read before the button is hidden, because a hidden widget loses the focus. Keyboard
    // users are then moved to the open button rather than to whatever widget comes next.
    const bool tinhaFoco = copiar_->hasFocus();
    copiar_->setVisible(!sim);
    copiado_->setVisible(sim);
    if (sim && tinhaFoco) abrir_->setFocus();
    // The one that comes in fades in over 200 ms.
    QWidget* entra = sim ? static_cast<QWidget*>(copiado_) : static_cast<QWidget*>(copiar_);
    // The widget takes ownership of the effect, and the animation is a child of the effect, so
    // replacing the effect also ends its fade.
    auto* efeito = new QGraphicsOpacityEffect(entra);
    entra->setGraphicsEffect(efeito);
    auto* anim = new QPropertyAnimation(efeito, "opacity", efeito);
    anim->setDuration(200);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(anim, &QPropertyAnimation::finished, entra, [entra] { entra->setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- rows ---

LinhaCatalogo::LinhaCatalogo(const QString& titulo, QWidget* parent) : QWidget(parent)
{
    // The title is also the object name, so rows with equal titles can't be told apart by name.
    setObjectName(titulo);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(titulo);
    setMinimumHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    icone_ = new QLabel(this);
    // Hidden until setIcone supplies a picture, so a row without an icon reserves no space for it.
    icone_->hide();
    row->addWidget(icone_);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    titulo_ = new QLabel(titulo, this);
    titulo_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    subtitulo_ = new QLabel(this);
    subtitulo_->setObjectName(QStringLiteral("subtitulo"));
    subtitulo_->setWordWrap(true);
    subtitulo_->setStyleSheet(QStringLiteral("color: #666;"));
    subtitulo_->hide();
    col->addWidget(titulo_);
    col->addWidget(subtitulo_);
    row->addLayout(col, 1);
    // An empty holder placed before the arrow, so that setFinal can add widgets later without
    // having to work out a position in the row.
    finalHost_ = new QWidget(this);
    auto* f = new QHBoxLayout(finalHost_);
    f->setContentsMargins(0, 0, 0, 0);
    row->addWidget(finalHost_);
    auto* seta = new QLabel(this);
    // The back arrow turned round: the forward one.
    seta->setPixmap(AppIcons::pixmap(AppIcons::Kind::back, QColor(0x75, 0x75, 0x75), 18).transformed(QTransform().scale(-1, 1)));
    row->addWidget(seta);
}

// Empty text hides the label, which lets the title centre itself in the row.
void LinhaCatalogo::setSubtitulo(const QString& texto)
{
    subtitulo_->setText(texto);
    subtitulo_->setVisible(!texto.isEmpty());
}

// Sets the colour only; it stays in force across later setSubtitulo calls until it is switched
// back.
void LinhaCatalogo::setSubtituloAlerta(bool sim)
{
    subtitulo_->setStyleSheet(sim ? QStringLiteral("color: #d32f2f;") : QStringLiteral("color: #666;"));
}

QString LinhaCatalogo::subtitulo() const { return subtitulo_->isVisible() ? subtitulo_->text() : QString(); }
QString LinhaCatalogo::titulo() const { return titulo_->text(); }

void LinhaCatalogo::setIcone(const QIcon& icone)
{
    icone_->setPixmap(icone.pixmap(24, 24));
    icone_->setVisible(!icone.isNull());
}

// The holder's layout reparents the widget, so the row owns it from here on. Repeated calls
// append, and null is ignored.
void LinhaCatalogo::setFinal(QWidget* w)
{
    if (w) finalHost_->layout()->addWidget(w);
}

// A handled key is accepted and not passed on, so a parent doesn't react to the same Enter. Other
// keys keep their default handling.
void LinhaCatalogo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        emit acionada();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void LinhaCatalogo::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    // Releasing outside the row cancels the click, as with an ordinary button.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit acionada();
}

void LinhaCatalogo::paintEvent(QPaintEvent*)
{
    // Without focus nothing is painted here; with it, a faint tint of the primary colour (alpha 30
    // of 255) marks the row for keyboard users.
    if (!hasFocus()) return;
    QPainter p(this);
    QColor c = AppTheme::primary();
    c.setAlpha(30);
    p.fillRect(rect(), c);
}

// The outer widget and the inner box carry the same object name, so a lookup by name needs the
// type as well.
CheckCatalogo::CheckCatalogo(const QString& titulo, const QString& texto, QWidget* parent) : QWidget(parent)
{
    setObjectName(titulo);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(4, 6, 4, 6);
    col->setSpacing(0);
    box_ = new QCheckBox(titulo, this);
    box_->setObjectName(titulo);
    box_->setStyleSheet(QStringLiteral("font-size: 15px;"));
    col->addWidget(box_);
    texto_ = new QLabel(texto, this);
    texto_->setWordWrap(true);
    texto_->setContentsMargins(26, 0, 0, 0);
    texto_->setStyleSheet(QStringLiteral("color: #666;"));
    // Without an explanation the label is hidden and takes no height.
    texto_->setVisible(!texto.isEmpty());
    col->addWidget(texto_);
    // QCheckBox::toggled fires for changes made by code as well as by the user, which is why
    // setValor has to block it.
    connect(box_, &QCheckBox::toggled, this, [this](bool v) { emit alterado(v); });
}

void CheckCatalogo::setValor(bool v)
{
    // Signals are blocked until the function returns, so filling a page with stored values doesn't
    // mark it as edited through alterado.
    const QSignalBlocker b(box_);
    box_->setChecked(v);
}

void CheckCatalogo::setEstiloIndentado()
{
    setContentsMargins(24, 0, 0, 0);
    setStyleSheet(QStringLiteral("CheckCatalogo { border-left: 2px solid #bdbdbd; }"));
    // A QWidget subclass doesn't draw a style sheet border without this attribute. The class
    // selector in the sheet keeps the border off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
}

// --- the page frame ---

CatalogoPagina::CatalogoPagina(const QString& titulo, bool comSalvar, QWidget* parent) : QWidget(parent)
{
    // The order of construction matters: the stack needs the scroll area at index 0 and the
    // loading view at index 1, and the trailing stretch must exist before novaCaixa is called.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    AppBarWidget::Options o;
    if (comSalvar) {
        salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Btn salvar"));
        o.actions = {salvar_};
    }
    appBar_ = new AppBarWidget(titulo, o, this);
    root->addWidget(appBar_);
    corpo_ = new QStackedWidget(this);
    root->addWidget(corpo_, 1);
    auto* scroll = new QScrollArea(corpo_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    caixas_ = new QVBoxLayout(conteudo);
    caixas_->setContentsMargins(0, 0, 0, 0);
    caixas_->setSpacing(0);
    // The stretch stays last and takes up the spare height, which keeps the boxes at the top.
    caixas_->addStretch(1);
    scroll->setWidget(conteudo);
    corpo_->addWidget(scroll);
    auto* carregandoHost = new QWidget(corpo_);
    auto* ch = new QVBoxLayout(carregandoHost);
    loading_ = new LoadWidget(true, QString(), true, carregandoHost);
    ch->addWidget(loading_);
    corpo_->addWidget(carregandoHost);
    coluna_ = novaCaixa();
    // Without comSalvar there is no button and salvar_ stays null.
    if (salvar_)
        connect(salvar_, &QToolButton::clicked, this, [this] {
            QCoro::Task<void> t = salvar();
            detach(std::move(t));
        });
}

CatalogoPagina::~CatalogoPagina() = default;

QVBoxLayout* CatalogoPagina::novaCaixa()
{
    auto* dentro = new QWidget;
    auto* col = new QVBoxLayout(dentro);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // Inserted just before the stretch: the first box sees a count of 1 and goes to index 0, the
    // second sees 2 and goes to index 1.
    caixas_->insertWidget(caixas_->count() - 1, new CenterBox(dentro, BoxBehavior::cardDinamico));
    return col;
}

// The index is also what carregando reads, so the two pages of the stack must keep their order.
void CatalogoPagina::setCarregando(bool sim)
{
    loading_->setShown(sim);
    corpo_->setCurrentIndex(sim ? 1 : 0);
}

bool CatalogoPagina::carregando() const { return corpo_->currentIndex() == 1; }

void CatalogoPagina::fechar(const QVariant& r)
{
    // Set before the pop, so that podeSair lets the page go without asking about unsaved changes.
    fechando_ = true;
    // Pops only while this page is on top; otherwise the call would close some other page.
    if (Router* router = Router::of(this); router && router->currentPage() == this) router->pop(r);
}

// Runs antesDeSalvar, confirmar and gravar in that order, and closes only when none of them threw
// and the answer was yes. A second click during a run, or after closing has begun, does nothing.
QCoro::Task<void> CatalogoPagina::salvar()
{
    if (salvando_ || fechando_) co_return;
    salvando_ = true;
    QPointer<CatalogoPagina> self(this);
    // co_await isn't allowed inside a catch block, so the exception is kept here and shown after
    // the try has ended.
    std::exception_ptr erro;
    try {
        antesDeSalvar();
        QCoro::Task<bool> pergunta = confirmar();
        const bool sim = co_await std::move(pergunta);
        if (!self) co_return;
        if (!sim) {
            // A refusal must release the flag, or neither saving nor the leave question would work
            // again.
            salvando_ = false;
            co_return;
        }
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [self](LoadingDialogController&) -> QCoro::Task<void> {
            // The page is tested again because the operation may start after it has been
            // destroyed.
            if (self) co_await self->gravar();
        };
        QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, mensagemSalvando(), op);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    // Released before the error dialog, so the page can be saved again after a failure.
    salvando_ = false;
    if (erro) {
        QCoro::Task<void> e = ErrorDialog::show(this, erro);
        co_await std::move(e);
        co_return;
    }
    fechar(resultado());
}

// Leaving is answered at once, while the question takes time: an edited page refuses now, and
// perguntarAoSair closes it later if the user agrees. During a save or an open question the
// refusal comes without a second sheet.
bool CatalogoPagina::podeSair()
{
    if (fechando_ || !alterado()) return true;
    if (!perguntando_ && !salvando_) detach(perguntarAoSair());
    return false;
}

QCoro::Task<void> CatalogoPagina::perguntarAoSair()
{
    perguntando_ = true;
    QPointer<CatalogoPagina> self(this);
    // Shared with the sheet's callback, because the sheet's own result only tells discard from not
    // discard. It turns true only after gravar has finished, so a refusal or an error leaves the
    // page open.
    auto salvou = std::make_shared<bool>(false);
    FormConfirmationWidget sheet;
    sheet.onSave = [self, salvou]() -> QCoro::Task<void> {
        if (!self) co_return;
        try {
            QCoro::Task<bool> pergunta = self->confirmar();
            const bool sim = co_await std::move(pergunta);
            if (!self || !sim) co_return;
            co_await self->gravar();
            *salvou = true;
        } catch (...) {
            // Detached because a catch block can't await; salvou is still false at this point.
            if (self) detach(ErrorDialog::show(self, std::current_exception()));
        }
    };
    QCoro::Task<bool> resposta = sheet.show(this);
    const bool descartar = co_await std::move(resposta);
    if (!self) co_return;
    // Cleared only once the sheet is done, so further attempts to leave can't stack a second one.
    perguntando_ = false;
    // Discarding closes with an empty result, so the caller can tell it from a save, which passes
    // resultado.
    if (descartar) fechar({});
    else if (*salvou) fechar(resultado());
}
