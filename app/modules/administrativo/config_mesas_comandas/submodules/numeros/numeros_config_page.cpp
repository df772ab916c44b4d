/*
 * Shows the table or tab numbers with an app bar, a body that is either the grid or an empty
 * message, and a floating button with a menu for adding, removing and QR codes. The constructor
 * builds the widgets, starts the reaction that redraws on list or loading changes, and begins the
 * load. Actions run as detached coroutines that work through the controller and show failures in
 * an error dialog. The page can be destroyed while one waits, so they hold the controller in a
 * local shared_ptr and test a QPointer before touching the page again.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_controller.h"
#include "modules/mesas_comandas/components/grid_config_mesas_comandas.h"
#include "modules/mesas_comandas/components/range_mesas_comandas_dialog.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/plugins/share_plugin.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// The 28px radius in the button's style sheet is half of this; change both together to keep it
// round.
constexpr int kFab = 56;
constexpr int kMargem = 16;

// A small QR picture: three finder squares and a few modules.
QIcon iconeQrCode(const QColor& cor)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    for (const QPoint canto : {QPoint(4, 4), QPoint(28, 4), QPoint(4, 28)}) {
        // The squares nest with even borders: 16 wide, then 10 inset by 3, then 4 inset by 6. The
        // brush ends on the given colour, ready for the next corner and for the modules.
        p.drawRect(QRect(canto, QSize(16, 16)));
        p.setBrush(Qt::white);
        p.drawRect(QRect(canto + QPoint(3, 3), QSize(10, 10)));
        p.setBrush(cor);
        p.drawRect(QRect(canto + QPoint(6, 6), QSize(4, 4)));
    }
    for (const QPoint m : {QPoint(30, 30), QPoint(38, 30), QPoint(34, 36), QPoint(30, 40), QPoint(40, 40)}) p.drawRect(QRect(m, QSize(5, 5)));
    // The painter must let go of the pixmap before it is copied into the icon.
    p.end();
    return QIcon(pm);
}

QPushButton* entradaMenu(const QString& texto, const QIcon& icone, const QString& chave)
{
    auto* b = new QPushButton(icone, texto);
    b->setObjectName(chave);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(22, 22));
    b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #212121; border: 1px solid #D0D0D0; border-radius: 20px; "
                                    "padding: 10px 18px; min-height: 20px; text-align: left; font-weight: 500; }"
                                    "QPushButton:hover, QPushButton:focus { background: #EEEEEE; color: #212121; border-color: #9E9E9E; }"));
    return b;
}

}  // namespace

NumerosConfigPage::NumerosConfigPage(std::shared_ptr<INumerosConfigController> controller, bool abrirCadastro, SharePlugin& share,
                                     QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), share_(share)
{
    setObjectName(c_->isMesa() ? QStringLiteral("MesaConfigPage") : QStringLiteral("ComandaConfigPage"));
    setProperty("page", true);
    // A QWidget subclass needs this for its style sheet background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
    connect(salvar_, &QToolButton::clicked, this, [this] { detach(salvar()); });
    appBar_ = new AppBarWidget(c_->isMesa() ? QStringLiteral("Mesas") : QStringLiteral("Comandas"), {{salvar_}, nullptr, nullptr, true});
    col->addWidget(appBar_);

    corpo_ = new QStackedWidget;
    grid_ = new GridConfigMesasComandas({}, {});
    grid_->setObjectName(QStringLiteral("gridNumeros"));
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty,
                                      c_->isMesa() ? QStringLiteral("Nenhuma mesa cadastrada.") : QStringLiteral("Nenhuma comanda cadastrada."));
    corpo_->addWidget(grid_);
    corpo_->addWidget(vazio_);
    col->addWidget(corpo_, 1);

    // The floating button and its menu lie over the body, at the lower right.
    menu_ = new QWidget(this);
    menu_->setObjectName(QStringLiteral("menuNumeros"));
    auto* menuCol = new QVBoxLayout(menu_);
    menuCol->setContentsMargins(0, 0, 0, 0);
    menuCol->setSpacing(8);
    const QColor cor = AppTheme::secondary();
    menuAdicionar_ = entradaMenu(QStringLiteral("Adicionar ") + plural(), AppIcons::icon(AppIcons::Kind::add, cor, 22),
                                 QStringLiteral("menuAdicionar"));
    menuRemover_ = entradaMenu(QStringLiteral("Remover ") + plural(), AppIcons::icon(AppIcons::Kind::minus, cor, 22),
                               QStringLiteral("menuRemover"));
    menuQr_ = entradaMenu(QStringLiteral("Gerar QR Codes"), iconeQrCode(cor), QStringLiteral("menuQrCodes"));
    for (QPushButton* b : {menuAdicionar_, menuRemover_, menuQr_}) menuCol->addWidget(b, 0, Qt::AlignRight);
    menu_->hide();
    connect(menuAdicionar_, &QPushButton::clicked, this, [this] {
        setMenuAberto(false);
        detach(adicionar());
    });
    connect(menuRemover_, &QPushButton::clicked, this, [this] {
        setMenuAberto(false);
        detach(remover());
    });
    connect(menuQr_, &QPushButton::clicked, this, [this] {
        setMenuAberto(false);
        detach(gerarQrcodes());
    });

    fab_ = new QToolButton(this);
    fab_->setObjectName(QStringLiteral("fabNumeros"));
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setFixedSize(kFab, kFab);
    fab_->setIconSize(QSize(26, 26));
    fab_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 28px; background: %1; } QToolButton:focus { border: 2px solid #333; }")
                            .arg(AppTheme::primary().name()));
    connect(fab_, &QToolButton::clicked, this, [this] {
        // With no active number there is nothing to remove or encode, so the button goes straight
        // to adding.
        if (c_->numerosAtivos().empty()) detach(adicionar());
        else setMenuAberto(!menu_->isVisible());
    });

    // Folds two observables into one number that differs whenever either changes: version 3 gives
    // 6 idle and 7 loading, version 4 gives 8 and 9.
    reacao_ = std::make_unique<Reaction<int>>(
        [c = c_.get()] { return c->versaoLista() * 2 + (c->isLoading() ? 1 : 0); },
        [this](const int&) { atualizar(); });
    atualizar();
    detach(iniciar(abrirCadastro));
}

NumerosConfigPage::~NumerosConfigPage() = default;

QString NumerosConfigPage::plural() const { return c_->isMesa() ? QStringLiteral("mesas") : QStringLiteral("comandas"); }

QString NumerosConfigPage::corpo() const { return corpo_->currentWidget() == grid_ ? QStringLiteral("grid") : QStringLiteral("vazio"); }

QCoro::Task<void> NumerosConfigPage::iniciar(bool abrirCadastro)
{
    // The coroutine can outlive the page: self turns null then, while c keeps the controller alive
    // for the rest of the load.
    QPointer<NumerosConfigPage> self(this);
    std::shared_ptr<INumerosConfigController> c = c_;
    std::exception_ptr erro;
    try {
        QCoro::Task<void> carregando = c->load();
        co_await std::move(carregando);
    } catch (...) {
        // co_await is not allowed inside a catch block, so the error is kept and shown after it;
        // the other actions do the same.
        erro = std::current_exception();
    }
    if (!self) co_return;
    atualizar();
    if (erro) {
        co_await ErrorDialog::show(self, erro);
        co_return;
    }
    // Only after a successful load, because the proposed number comes from the loaded list.
    if (abrirCadastro) detach(adicionar());
}

void NumerosConfigPage::atualizar()
{
    const bool carregando = c_->isLoading.peek();
    const bool nenhum = c_->numerosAtivos().empty();
    grid_->setStores(c_->mesasAtivasGrid(), c_->comandasAtivasGrid());
    // The empty message waits until loading has ended, so it does not flash before the numbers
    // arrive. The cast gives both branches one pointer type.
    corpo_->setCurrentWidget(!carregando && nenhum ? static_cast<QWidget*>(vazio_) : grid_);
    const QColor branco(Qt::white);
    fab_->setIcon(nenhum ? AppIcons::icon(AppIcons::Kind::add, branco, 26) : AppIcons::icon(AppIcons::Kind::moreVert, branco, 26));
    fab_->setToolTip(nenhum ? QStringLiteral("Adicionar ") + plural() : QString());
    // An emptied list turns the button back into a plain add, so its menu must not stay open.
    if (nenhum) setMenuAberto(false);
    posicionar();
}

void NumerosConfigPage::setMenuAberto(bool aberto)
{
    // Shown before placing: posicionar moves the menu only while it is visible.
    menu_->setVisible(aberto);
    if (aberto) {
        menu_->adjustSize();
        posicionar();
        menu_->raise();
        menuAdicionar_->setFocus();
    }
}

void NumerosConfigPage::posicionar()
{
    // Neither widget is in the layout, so they are placed by hand, again after every resize. At
    // 800 by 600 the button lands at 728, 528; a menu of 200 by 150 goes to 584, 366, with its
    // right edge on the button's at 784 and a gap of 12 between them.
    fab_->move(width() - kFab - kMargem, height() - kFab - kMargem);
    fab_->raise();
    if (menu_->isVisible()) {
        const QSize s = menu_->sizeHint();
        menu_->setGeometry(width() - s.width() - kMargem, fab_->y() - s.height() - 12, s.width(), s.height());
        menu_->raise();
    }
}

void NumerosConfigPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionar();
}

void NumerosConfigPage::keyPressEvent(QKeyEvent* event)
{
    // Escape closes an open menu and is used up by that; otherwise it goes on to the base class.
    // The focus returns to the button because the entry that had it may now be hidden.
    if (event->key() == Qt::Key_Escape && menu_->isVisible()) {
        setMenuAberto(false);
        fab_->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> NumerosConfigPage::adicionar()
{
    QPointer<NumerosConfigPage> self(this);
    std::shared_ptr<INumerosConfigController> c = c_;
    // The next number is passed for both ends, so the proposal is a single number.
    const qint64 proximo = c->proximoNumero();
    QCoro::Task<std::optional<RangeMesasComandasResult>> pergunta = RangeMesasComandasDialog::show(
        this, QStringLiteral("ADICIONAR"), QStringLiteral("Adicionar ") + plural(), proximo, proximo, nullptr, false);
    const std::optional<RangeMesasComandasResult> faixa = co_await std::move(pergunta);
    // Nothing chosen, or the page gone while the dialog was open: stop before the list is touched.
    if (!faixa || !self) co_return;
    std::exception_ptr erro;
    try {
        // No redraw is needed here: a change raises versaoLista and the reaction follows. A
        // refused range throws before changing anything.
        c->adicionar(faixa->valorInicial, faixa->valorFinal);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> NumerosConfigPage::remover()
{
    QPointer<NumerosConfigPage> self(this);
    std::shared_ptr<INumerosConfigController> c = c_;
    QCoro::Task<std::optional<RangeMesasComandasResult>> pergunta =
        RangeMesasComandasDialog::show(this, QStringLiteral("REMOVER"), QStringLiteral("Remover ") + plural(), 1, 1);
    const std::optional<RangeMesasComandasResult> faixa = co_await std::move(pergunta);
    if (!faixa || !self) co_return;
    std::exception_ptr erro;
    try {
        // The controller does not limit the size of this range, and numbers not in the list are
        // skipped.
        c->remover(faixa->valorInicial, faixa->valorFinal);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> NumerosConfigPage::gerarQrcodes()
{
    QPointer<NumerosConfigPage> self(this);
    std::shared_ptr<INumerosConfigController> c = c_;
    // Taken before the first wait, since share_ cannot be read once the page is gone.
    SharePlugin* share = &share_;
    std::exception_ptr erro;
    try {
        // Checked before asking, so the user does not pick a range in vain; it also guarantees an
        // active number, which ativos.back() below needs.
        c->conferirQRCodes();
        const std::vector<qint64> ativos = c->numerosAtivos();
        auto* subtitulo = new QLabel(QStringLiteral("O QR Code servirá para abrir o Menu Digital e também para finalizar um pedido."));
        subtitulo->setProperty("role", "smallBody");
        subtitulo->setWordWrap(true);
        QCoro::Task<std::optional<RangeMesasComandasResult>> pergunta = RangeMesasComandasDialog::show(
            this, QStringLiteral("GERAR"), QStringLiteral("Gerar QR Codes para o Menu Digital"), ativos.back(), 1, subtitulo, true);
        const std::optional<RangeMesasComandasResult> faixa = co_await std::move(pergunta);
        if (!faixa || !self) co_return;
        std::vector<QRCodeContent> conteudos = c->conteudosQRCode(faixa->valorInicial, faixa->valorFinal);
        // The lambda holds a copy of the list and the plugin pointer, so the generation does not
        // reach through the page.
        std::function<QCoro::Task<std::optional<SharePluginResponse>>(LoadingDialogController&)> gerar =
            [conteudos, share](LoadingDialogController&) { return QRCodeMesasComandasUtils::gerarECompartilhar(conteudos, *share); };
        QCoro::Task<std::optional<SharePluginResponse>> gerando =
            LoadingDialog::inProgress<std::optional<SharePluginResponse>>(this, QStringLiteral("Gerando QR Codes..."), gerar);
        const std::optional<SharePluginResponse> resposta = co_await std::move(gerando);
        if (self && resposta && resposta->mode == EnumSharingMode::SO && !resposta->location.value_or(QString()).trimmed().isEmpty())
            SnackBarOpenFile::show(window(), *resposta->location, defaultShareServices().urls);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> NumerosConfigPage::salvar()
{
    QPointer<NumerosConfigPage> self(this);
    std::shared_ptr<INumerosConfigController> c = c_;
    const QString mensagem =
        BaseCentralizadaContext::ativada() ? QStringLiteral("Salvando na nuvem...") : QStringLiteral("Salvando...");
    std::exception_ptr erro;
    try {
        // Holding c keeps the controller alive while its save runs, even if that save closes the
        // page.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) { return c->save(); };
        QCoro::Task<void> salvando = LoadingDialog::inProgress<void>(this, mensagem, op);
        co_await std::move(salvando);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

bool NumerosConfigPage::podeSair()
{
    if (menu_->isVisible()) setMenuAberto(false);
    // Answers at once: without changes leaving is allowed, otherwise it is held back and sair()
    // asks, then leaves by itself. saindo_ keeps a second attempt from opening another sheet.
    if (!c_->formChanged.peek()) return true;
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> NumerosConfigPage::sair()
{
    QPointer<NumerosConfigPage> self(this);
    saindo_ = true;
    FormConfirmationWidget sheet;
    // The sheet shows its own progress while it saves.
    std::shared_ptr<INumerosConfigController> c = c_;
    // The captures live in the lambda and not in its coroutine, so sheet, kept in this coroutine's
    // frame, has to last until the save ends. A failure is shown here and does not leave through
    // the sheet.
    sheet.onSave = [self, c]() -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            QCoro::Task<void> salvando = c->save();
            co_await std::move(salvando);
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    };
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    saindo_ = false;
    // Only a discard pops here, as a save closes through the controller; the page must still be
    // the current one, or another page would be popped.
    if (descartar)
        if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop();
}
