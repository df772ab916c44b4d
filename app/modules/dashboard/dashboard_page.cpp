/*
 * Builds the home screen: an app bar, figure cards, a grid of module tiles, a fiscal notice and an
 * alerts list. The constructor creates the widgets once through the montar methods, subscribes to
 * the stores, then calls the atualizar methods, which copy store state into those widgets on later
 * changes too. Taps lead to toRoute or toRelatorioFiltrado, which wait for the opened page and
 * then reload the figures through DashboardManager::load. iniciar is run on a built page: it
 * schedules the background checks, loads the figures and then tests the minimum version. Code that
 * resumes after a wait holds a QPointer to the page or copies of the shared stores, because the
 * page may have closed meanwhile.
 */
#include "modules/dashboard/dashboard_page.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/status_sincronizacao_cloud.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/dashboard/aviso_config_nfce_pendente_controller.h"
#include "modules/dashboard/certificado_digital_disponivel.h"
#include "modules/dashboard/components/atualizacao_aplicativo.h"
#include "modules/dashboard/dashboard_dialogs.h"
#include "modules/operador/dtos/operador_dto.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/app_updating_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"
#include "shared/utils/perform_action.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Stands in for an amount while values are hidden. The number of bullets is fixed, so the text
// gives no hint of how large the amount is.
const QString kOculto = QStringLiteral("R$ \u2022\u2022\u2022\u2022\u2022");

// The icon tells the present state, not what a click will do: the crossed eye means the values are
// hidden now.
QIcon iconeOlho(bool oculto, const QColor& cor)
{
    return AppIcons::icon(oculto ? AppIcons::Kind::eyeOff : AppIcons::Kind::eye, cor);
}

// Started and left to run; a failure ends in the log file.
void logarFalha(QCoro::Task<void>&& t)
{
    // The empty first callback is there because the error handler is the second argument. The
    // caller gets nothing back, so use this only where no later step depends on the result.
    std::move(t).then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
}

// A glyph of the icon font that no icon kind names; empty without the font.
QIcon iconeFonte(const QString& nome, const QColor& cor)
{
    // A codepoint of 0 counts as an unknown name. The null icon returned then is a valid answer:
    // the card builder tests isNull and leaves the icon label out.
    const QString familia = AppIcons::fontFamily();
    const char32_t codigo = AppIcons::codepoint(nome);
    if (familia.isEmpty() || codigo == 0) return {};
    // Drawn at 40 px while the card header asks for 20, so the glyph is scaled down rather than
    // up. The transparent fill is needed because a new pixmap's content is undefined.
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(familia);
    f.setPixelSize(40);
    p.setFont(f);
    p.setPen(cor);
    // fromUcs4 takes the full 32-bit code, so a glyph above U+FFFF becomes a surrogate pair; a
    // single QChar could not hold it.
    p.drawText(pm.rect(), Qt::AlignCenter, QString::fromUcs4(&codigo, 1));
    return QIcon(pm);
}

// A card that acts as one button: a click, Return or Space runs it.
class CardClicavel : public QFrame {
public:
    using QFrame::QFrame;
    // May be left empty, and then the card ignores taps. It must not delete the card directly,
    // since the mouse handler still calls the base class on it afterwards.
    std::function<void()> aoTocar;

protected:
    // The release has to fall inside the card, so a user who presses and slides off it cancels the
    // tap.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && aoTocar) aoTocar();
        QFrame::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && aoTocar) {
            aoTocar();
            // Returning without the base call keeps the key event accepted; QWidget's own handler
            // would ignore it and pass it on to the parent.
            return;
        }
        QFrame::keyPressEvent(e);
    }
};

}  // namespace

namespace {
// The balance needs the dashboard's answer on whether the account is on; its own failures stay on
// its card.
QCoro::Task<void> carregarControllerEConta(std::shared_ptr<DashboardController> controller, std::shared_ptr<ContaDigitalCardController> conta)
{
    // The account flag is read after this load has ended, which is why the two loads are chained
    // instead of started side by side. If this one throws, the balance is not requested and the
    // exception goes to DashboardManager::load. The balance itself is started without waiting, so
    // a slow answer does not hold up the other figures.
    auto leitura = controller->load();
    co_await std::move(leitura);
    if (conta && controller->exibirContaDigitalSaldoCard) logarFalha(conta->load());
}
}  // namespace

// Loads the figures for the whole screen and ends when the collected tasks have ended. The balance
// is the exception: it may still be running, as its task is started apart inside
// carregarControllerEConta.
QCoro::Task<void> DashboardManager::load()
{
    // Tasks start at once: the six run together and are collected in order.
    std::vector<QCoro::Task<void>> tarefas;
    tarefas.push_back(carregarControllerEConta(controller, contaDigital));
    tarefas.push_back(totalVendasHoje->load());
    tarefas.push_back(totaisCaixaAtual->load());
    tarefas.push_back(totalAReceber->load());
    tarefas.push_back(alertas->load());
    if (avisoConfigNFCePendente) tarefas.push_back(avisoConfigNFCePendente->load());
    // A failure does not stop the collecting: the remaining tasks are still awaited, and the first
    // one is rethrown at the end. First means first in the vector, not in time: if the second and
    // fourth tasks fail, the caller gets the second's exception even when the fourth failed
    // earlier, and the fourth's is dropped.
    std::exception_ptr falha;
    for (auto& t : tarefas) {
        try {
            co_await t;
        } catch (...) {
            if (!falha) falha = std::current_exception();
        }
    }
    if (falha) std::rethrow_exception(falha);
}

// One figure card: its widgets, and the functions that read its current values from a store. Cards
// live in cards_ behind unique_ptr, so their addresses stay fixed while the vector grows; the
// error button's click handler relies on that. The widgets belong to Qt's parent chain, not to
// this struct.
struct DashboardPage::Card {
    QFrame* frame = nullptr;
    QLabel* titulo = nullptr;
    // Pages by index: 0 the progress bar, 1 the error button, 2 the values. montarCards adds them
    // in this order and atualizarCards selects them by number, so the two must change together.
    QStackedWidget* estado = nullptr;
    QPushButton* erro = nullptr;
    QLabel* valor = nullptr;
    QLabel* legenda = nullptr;
    // Decided once in montarCards. An inactive card keeps its place in cards_ but is hidden and
    // gets no tap handling, whatever visivel says.
    bool ativo = false;
    DashboardCardController* controller = nullptr;
    // Empty for a card that has an acao, which the tap handling tries first.
    QString rota;
    // Opened with preset filters that the report applies at once (the sales card).
    std::optional<QVariantMap> filtroRelatorio;
    // Called at each refresh that shows the values, so the card keeps no copy of a figure that
    // could go stale.
    std::function<double()> valorAtual;
    std::function<QString()> legendaAtual;
    // The second value block, at the right (the balance card's "A receber").
    QLabel* valor2 = nullptr;
    QLabel* legenda2 = nullptr;
    std::function<double()> segundoAtual;
    std::function<QString()> legenda2Atual;
    // Shown only while this answers true (none: always).
    std::function<bool()> visivel;
    // A tap that opens something other than a route.
    std::function<void()> acao;
};

// A tile of the grid. chave is also the widget's object name. The widget is a child of grade_ and
// is placed by position in modulos_, so the vector's order is the order on screen.
struct DashboardPage::Modulo {
    QString chave;
    QWidget* widget = nullptr;
};

DashboardPage::DashboardPage(DashboardManager manager, DashboardPageAmbiente ambiente, QWidget* parent)
    : QWidget(parent), m_(std::move(manager)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("dashboardPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The montar calls run from top to bottom of the screen: their order is the visual order,
    // since they append to a layout. They must also precede the subscriptions, whose callbacks use
    // the widgets made here.
    montarAppBar(layout);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fundo = new QWidget;
    fundo->setObjectName(QStringLiteral("dashboardFundo"));
    fundo->setStyleSheet(QStringLiteral("#dashboardFundo { background: #f2f2f5; }"));
    auto* centro = new QHBoxLayout(fundo);
    centro->setContentsMargins(0, 0, 0, 0);
    auto* corpo = new QWidget(fundo);
    // The content stops growing at 800 px, and Qt centres a widget that its maximum keeps narrower
    // than its cell. The same 800 appears in aplicarLayoutCards and posicionarGrade, which work
    // out widths from it, so change them together.
    corpo->setMaximumWidth(800);
    centro->addWidget(corpo);
    auto* corpoLayout = new QVBoxLayout(corpo);
    corpoLayout->setContentsMargins(0, 15, 0, 35);
    corpoLayout->setSpacing(15);
    montarCards(corpoLayout);
    // An empty holder that keeps the sync card's place between the figures and the grid, so the
    // card can be replaced without looking for its position again.
    sincCardHost_ = new QWidget(corpo);
    auto* sincLayout = new QVBoxLayout(sincCardHost_);
    sincLayout->setContentsMargins(15, 0, 15, 0);
    sincCardHost_->hide();
    corpoLayout->addWidget(sincCardHost_);
    montarGrade(corpoLayout);
    montarAvisoConfigNFCePendente(corpoLayout);
    montarAlertas(corpoLayout);
    corpoLayout->addStretch();
    // The scroll area becomes the owner of fundo here, which was created without a parent.
    scroll->setWidget(fundo);
    layout->addWidget(scroll, 1);

    // The stores outlive the page: each subscription ends with it.
    inscricoes_.push_back(m_.controller->mudou.ouvir([this] { atualizarAppBar(); atualizarCards(); refazer(); }));
    // The list's type is spelled out because the pointers are of different classes and could not
    // be deduced to one. A null entry is skipped, as the account card's controller may be absent.
    // These stores refresh the cards alone; the app bar and the grid depend on the main
    // controller.
    for (auto* c : std::initializer_list<DashboardCardController*>{m_.totalVendasHoje.get(), m_.totaisCaixaAtual.get(),
                                                                    m_.totalAReceber.get(), m_.contaDigital.get()})
        if (c) inscricoes_.push_back(c->mudou.ouvir([this] { atualizarCards(); }));
    inscricoes_.push_back(m_.alertas->mudou.ouvir([this] { atualizarAlertas(); }));
    if (m_.avisoConfigNFCePendente)
        inscricoes_.push_back(m_.avisoConfigNFCePendente->mudou.ouvir([this] { atualizarAvisoConfigNFCePendente(); }));
    if (amb_.baseCentralizada) {
        BaseCentralizadaStore* b = amb_.baseCentralizada;
        // Status and text are joined into one string so that a change in either gives a different
        // result. With the text alone changing, "1|a" becomes "1|b" and the sync widgets are still
        // refreshed.
        sincReaction_ = std::make_unique<Reaction<QString>>(
            [b] {
                return QStringLiteral("%1|%2").arg(int(b->displayStatusCloud.value())).arg(b->displayStatus.value().value_or(QString()));
            },
            [this](const QString&) { atualizarSincronizacao(); });
    }
    // A first fill by hand, so that the opening picture does not wait for a store to change.
    atualizarSincronizacao();
    atualizarAppBar();
    atualizarCards();
    atualizarAlertas();
    atualizarAvisoConfigNFCePendente();
}

// The subscriptions go before the rest of the page does. Their callbacks use cards_ and the child
// widgets, so a store that changed during the teardown would otherwise reach objects already
// destroyed.
DashboardPage::~DashboardPage()
{
    inscricoes_.clear();
    sincReaction_.reset();
}

// Brings the app bar icon and the error card in line with the store. The card is not updated in
// place: an existing one is dropped and, if the status is still an error, a new one is built with
// the current text.
void DashboardPage::atualizarSincronizacao()
{
    // Without the store the icon stays hidden, as montarAppBar left it, and the card's holder
    // stays hidden too.
    if (!amb_.baseCentralizada) return;
    const BaseCentralizadaStore& b = *amb_.baseCentralizada;
    const EnumStatusCloud status = b.displayStatusCloud.peek();
    sincIcone_->setStatus(status);
    sincIcone_->show();
    if (sincCard_) {
        // Gone at once for the layout; deleted later, as its own press may be running.
        sincCard_->hide();
        // The old card lives until the event loop deletes it. With its name cleared, a search by
        // object name finds the new card instead.
        sincCard_->setObjectName(QString());
        sincCard_->deleteLater();
    }
    sincCard_ = nullptr;
    if (status == EnumStatusCloud::erro) {
        QPointer<DashboardPage> self(this);
        sincCard_ = new StatusSincronizacaoCloudCard(
            status, [self] { if (self) logarFalha(self->onPressedSincronizacao()); }, QString(),
            b.displayStatus.peek().value_or(QString()), nullptr, sincCardHost_);
        sincCard_->setObjectName(QStringLiteral("dashboardCardSincronizacao"));
        sincCardHost_->layout()->addWidget(sincCard_);
    }
    // A visible but empty holder would still take the layout's 15 px spacing, leaving a gap
    // between cards and grid.
    sincCardHost_->setVisible(sincCard_ != nullptr);
}

// Shared by the app bar icon and the error card. When synchronisation is disabled, an
// administrator goes to its settings page and other users get a message; in other states the
// status dialog opens.
QCoro::Task<void> DashboardPage::onPressedSincronizacao()
{
    if (!amb_.baseCentralizada) co_return;
    QPointer<DashboardPage> self(this);
    if (amb_.baseCentralizada->status.peek() == EnumStatusCloud::desabilitado) {
        // Without an isAdmin hook the user counts as an administrator. The other methods here that
        // ask the same question use the same default.
        const bool admin = amb_.isAdmin ? amb_.isAdmin() : true;
        if (!admin) {
            co_await ErrorDialog::show(this, QStringLiteral("Apenas usuários administradores podem acessar o menu de sincronização."));
            co_return;
        }
        co_await toRoute(QStringLiteral("/configuracoes/base_centralizada"));
        co_return;
    }
    co_await StatusSincronizacaoCloudDialog::show(this, *amb_.baseCentralizada);
}

void DashboardPage::montarAppBar(QBoxLayout* layout)
{
    appBar_ = new QWidget(this);
    appBar_->setObjectName(QStringLiteral("dashboardAppBar"));
    appBar_->setAttribute(Qt::WA_StyledBackground);
    appBar_->setStyleSheet(QStringLiteral("#dashboardAppBar { background: #2F294E; } #dashboardAppBar QLabel, #dashboardAppBar QPushButton,"
                                          " #dashboardAppBar QToolButton { color: white; background: transparent; border: none; }"));
    auto* v = new QVBoxLayout(appBar_);
    v->setContentsMargins(16, 0, 8, 0);
    v->setSpacing(0);
    auto* linha = new QHBoxLayout;
    titulo_ = new QLabel(appBar_);
    titulo_->setObjectName(QStringLiteral("dashboardTitulo"));
    titulo_->setMinimumHeight(56);
    titulo_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    linha->addWidget(titulo_, 1);
    // Two controls for one action: the wide text and the compact icon. Both start hidden, and
    // atualizarAppBar shows at most one of them, depending on the window's shape.
    atualizacaoTexto_ = new QPushButton(QStringLiteral("ATUALIZAÇÃO DISPONÍVEL"), appBar_);
    atualizacaoIcone_ = new QToolButton(appBar_);
    atualizacaoIcone_->setIcon(AppIcons::icon(AppIcons::Kind::refresh, Qt::white));
    atualizacaoIcone_->setIconSize(QSize(24, 24));
    atualizacaoIcone_->setToolTip(QStringLiteral("Atualização disponível"));
    // The casts give the braced list a single element type; without them the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(atualizacaoTexto_), static_cast<QWidget*>(atualizacaoIcone_)}) {
        w->hide();
        linha->addWidget(w);
    }
    connect(atualizacaoTexto_, &QPushButton::clicked, this, [this] { detach(update()); });
    connect(atualizacaoIcone_, &QToolButton::clicked, this, [this] { detach(update()); });
    olho_ = new QToolButton(appBar_);
    olho_->setObjectName(QStringLiteral("hideValoresIcon"));
    olho_->setIconSize(QSize(24, 24));
    olho_->hide();
    // The click does not touch the widgets. The icon and the masked figures change when the
    // controller reports through mudou and the page's subscription redraws them.
    connect(olho_, &QToolButton::clicked, this, [this] { m_.controller->setHideValoresDashboard(); });
    linha->addWidget(olho_);
    // The disabled status is a starting value that is not seen: the icon stays hidden until
    // atualizarSincronizacao has set the real one.
    sincIcone_ = new StatusSincronizacaoCloudIcon(EnumStatusCloud::desabilitado, std::nullopt, QString(),
                                                  [this] { logarFalha(onPressedSincronizacao()); }, appBar_);
    sincIcone_->setObjectName(QStringLiteral("statusSincronizacaoCloudIcon"));
    sincIcone_->hide();
    linha->addWidget(sincIcone_);
    v->addLayout(linha);

    faixaOperador_ = new QWidget(appBar_);
    faixaOperador_->setFixedHeight(48);
    auto* h = new QHBoxLayout(faixaOperador_);
    h->setContentsMargins(0, 0, 0, 0);
    operador_ = new QPushButton(faixaOperador_);
    operador_->setObjectName(QStringLiteral("operadorLogout"));
    operador_->setIcon(AppIcons::icon(AppIcons::Kind::logout, Qt::white));
    operador_->setIconSize(QSize(20, 20));
    connect(operador_, &QPushButton::clicked, this, [this] { if (amb_.sair) amb_.sair(); });
    h->addWidget(operador_);
    h->addStretch();
    v->addWidget(faixaOperador_);
    layout->addWidget(appBar_);
}

// Called on controller changes and on resizes, because it depends both on store state and on the
// window's proportions.
void DashboardPage::atualizarAppBar()
{
    titulo_->setText(amb_.nomeAplicativo ? amb_.nomeAplicativo() : QString());
    const bool update = m_.controller->updateAvailable;
    // Measures the top-level window, not the page, which may be one part of it.
    const QWidget* janela = window();
    // The text needs a landscape window wider than 495 px. At 1024 x 768 the text shows; at 600 x
    // 800 the icon does, being portrait; at 490 x 400 the icon too, being too narrow.
    const bool largo = janela->width() > janela->height() && janela->width() > 495;
    atualizacaoTexto_->setVisible(update && largo);
    atualizacaoIcone_->setVisible(update && !largo);
    const bool admin = amb_.isAdmin ? amb_.isAdmin() : true;
    // An empty optional means there is no preference to switch, and the eye is left out. That
    // differs from false, where the eye is shown and the values are visible.
    const auto& hide = m_.controller->hideValoresDashboard;
    olho_->setVisible(admin && hide.has_value());
    if (hide) olho_->setIcon(iconeOlho(*hide, Qt::white));
    // Without an operator name the whole strip goes, and the logout button with it.
    const std::optional<QString> nome = amb_.operadorNome ? amb_.operadorNome() : std::nullopt;
    faixaOperador_->setVisible(nome.has_value());
    operador_->setText(nome.value_or(QString()));
}

// Creates the cards and their grid. The cards are put into cards_ first and placed by
// aplicarLayoutCards at the end, which is also the method that moves them later.
void DashboardPage::montarCards(QBoxLayout* layout)
{
    cardsArea_ = new QWidget(this);
    cardsArea_->setObjectName(QStringLiteral("dashboardCards"));
    // As tall as the cards: the page's spare height goes below the content, not around it.
    cardsArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* v = new QVBoxLayout(cardsArea_);
    v->setContentsMargins(0, 0, 0, 0);
    cardsGrade_ = new QWidget(cardsArea_);
    cardsGradeLayout_ = new QGridLayout(cardsGrade_);
    cardsGradeLayout_->setContentsMargins(16, 0, 16, 0);
    cardsGradeLayout_->setSpacing(12);
    v->addWidget(cardsGrade_);

    // Builds one card and appends it to cards_, which is why callers set further fields through
    // cards_.back() right after the call. segundo adds a right-hand value block, acao replaces the
    // route, and icone is placed beside the title.
    auto novo = [this](const QString& titulo, DashboardCardController* c, QString rota, std::function<double()> valor,
                       std::function<QString()> legenda, std::function<double()> segundo = {},
                       std::function<QString()> legenda2 = {}, std::function<void()> acao = {}, QIcon icone = {}) {
        auto card = std::make_unique<Card>();
        card->controller = c;
        card->rota = std::move(rota);
        card->valorAtual = std::move(valor);
        card->legendaAtual = std::move(legenda);
        // Created without a parent; aplicarLayoutCards gives it cardsGrade_ as parent before
        // showing it.
        card->frame = new QFrame;
        card->frame->setObjectName(QStringLiteral("dashboardCard"));
        // The unfocused border is as thick as the focused one, only white, so gaining focus
        // changes the colour without shifting the content.
        card->frame->setStyleSheet(QStringLiteral("#dashboardCard { background: white; border: 2px solid white; border-radius: 8px; }"
                                                  "#dashboardCard:focus { border: 2px solid #5645AC; }"));
        card->frame->setMinimumHeight(98);
        auto* cv = new QVBoxLayout(card->frame);
        cv->setContentsMargins(16, 12, 16, 12);
        cv->setSpacing(10);
        card->titulo = new QLabel(titulo, card->frame);
        card->titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto* cabecalho = new QHBoxLayout;
        cabecalho->setContentsMargins(0, 0, 0, 0);
        cabecalho->addWidget(card->titulo, 1);
        if (!icone.isNull()) {
            auto* i = new QLabel(card->frame);
            i->setObjectName(QStringLiteral("cardIcone"));
            i->setPixmap(icone.pixmap(20, 20));
            cabecalho->addWidget(i);
        }
        cv->addLayout(cabecalho);
        card->estado = new QStackedWidget(card->frame);
        auto* progresso = new QProgressBar;
        // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
        progresso->setRange(0, 0);
        progresso->setFixedSize(20, 20);
        progresso->setTextVisible(false);
        // The wrapper and its stretch keep the small bar at the left; put straight into the stack,
        // it would not sit where the value appears.
        auto* pw = new QWidget;
        auto* pl = new QHBoxLayout(pw);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(progresso);
        pl->addStretch();
        card->estado->addWidget(pw);
        card->erro = new QPushButton(AppIcons::icon(AppIcons::Kind::error, QColor(0xC62828)), QStringLiteral("Erro ao buscar dados"));
        card->erro->setObjectName(QStringLiteral("cardErro"));
        card->erro->setFlat(true);
        card->erro->setStyleSheet(QStringLiteral("color: #c62828; font-size: 12px; text-align: left; background: transparent; border: none;"));
        // Captured by the click handler below. It remains valid after card is moved into cards_,
        // because moving a unique_ptr does not move the object it points to.
        Card* raw = card.get();
        connect(card->erro, &QPushButton::clicked, this, [this, raw] {
            logarFalha(ErrorDialog::show(this, raw->controller->error.value_or(QString())));
        });
        card->estado->addWidget(card->erro);
        auto* valores = new QWidget;
        auto* blocos = new QHBoxLayout(valores);
        blocos->setContentsMargins(0, 0, 0, 0);
        blocos->setSpacing(12);
        auto* vl = new QVBoxLayout;
        vl->setContentsMargins(0, 0, 0, 0);
        vl->setSpacing(2);
        blocos->addLayout(vl, 1);
        card->valor = new QLabel;
        card->valor->setObjectName(QStringLiteral("cardValor"));
        card->valor->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
        card->legenda = new QLabel;
        card->legenda->setObjectName(QStringLiteral("cardLegenda"));
        card->legenda->setStyleSheet(QStringLiteral("font-size: 11px; color: #555;"));
        // The texts never widen a card past its column on a narrow window.
        for (QWidget* w : std::initializer_list<QWidget*>{card->titulo, card->valor, card->legenda, card->erro, card->estado})
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        vl->addWidget(card->valor);
        vl->addWidget(card->legenda);
        if (segundo) {
            // The second block shares the width and keeps to the right.
            card->segundoAtual = std::move(segundo);
            card->legenda2Atual = std::move(legenda2);
            auto* v2 = new QVBoxLayout;
            v2->setContentsMargins(0, 0, 0, 0);
            v2->setSpacing(2);
            card->valor2 = new QLabel;
            card->valor2->setObjectName(QStringLiteral("cardValor"));
            card->valor2->setStyleSheet(card->valor->styleSheet());
            card->legenda2 = new QLabel;
            card->legenda2->setObjectName(QStringLiteral("cardLegenda"));
            card->legenda2->setStyleSheet(card->legenda->styleSheet());
            for (QLabel* l : {card->valor2, card->legenda2}) {
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                v2->addWidget(l);
            }
            blocos->addLayout(v2, 1);
        }
        card->estado->addWidget(valores);
        cv->addWidget(card->estado);
        // A card whose page is not in the route tables is left out: a tap must open something.
        card->acao = std::move(acao);
        // A card with its own action needs no route. For the others a missing rotaExiste hook
        // counts as "no such page", so the card stays inactive.
        card->ativo = card->acao ? true : amb_.rotaExiste && amb_.rotaExiste(card->rota);
        if (card->ativo) {
            card->frame->setCursor(Qt::PointingHandCursor);
            // Reached by Tab and opened by Return or Space, like a click.
            card->frame->setFocusPolicy(Qt::StrongFocus);
            // The frame is a plain QFrame without click handling, so the page's eventFilter sees
            // its events and finds the card by comparing frames.
            card->frame->installEventFilter(this);
        }
        cards_.push_back(std::move(card));
    };
    // Needs both the store and the hook that opens the account; without either there is no such
    // card. The lambdas hold raw controller pointers, which stay valid because m_ shares ownership
    // for the page's lifetime.
    if (auto* cd = m_.contaDigital.get(); cd && amb_.abrirContaDigital) {
        novo(QStringLiteral("Conta Digital"), cd, QString(), [cd] { return cd->valorDisponivel(); },
             [] { return QStringLiteral("Disponível"); }, [cd] { return cd->valorAReceber(); }, [] { return QStringLiteral("A receber"); },
             amb_.abrirContaDigital, iconeFonte(QStringLiteral("open_in_new"), AppTheme::font()));
        // The style sheet selects by object name, so a new name needs its own sheet: under this
        // name the #dashboardCard rules would no longer match.
        cards_.back()->frame->setObjectName(QStringLiteral("contaDigitalSaldoCard"));
        cards_.back()->frame->setStyleSheet(QStringLiteral("#contaDigitalSaldoCard { background: white; border: 2px solid white; border-radius: 8px; }"
                                                           "#contaDigitalSaldoCard:focus { border: 2px solid #5645AC; }"));
        auto* controller = m_.controller.get();
        // Asks the controller at each layout pass, because the flag is not known until its load
        // has ended. The card therefore exists from the start and appears later.
        cards_.back()->visivel = [controller] { return controller->exibirContaDigitalSaldoCard; };
    }
    auto* vh = m_.totalVendasHoje.get();
    novo(QStringLiteral("Vendas"), vh, QStringLiteral("/relatorios/vendas"), [vh] { return vh->valorTotal.value_or(0); },
         [vh] { return QStringLiteral("Hoje - ") + QString::number(vh->quantidade.value_or(0)) + QStringLiteral(" vendas realizadas"); });
    cards_.back()->filtroRelatorio = QVariantMap{{QStringLiteral("filtro_periodo"), 0}};
    auto* tc = m_.totaisCaixaAtual.get();
    novo(QStringLiteral("Totais em caixa"), tc, QStringLiteral("/pdv/fechamento_caixa/totais_caixa"),
         [tc] { return tc->valorTotal.value_or(0); }, [tc] { return tc->textoAbertura(); });
    auto* ar = m_.totalAReceber.get();
    novo(QStringLiteral("Total a receber"), ar, QStringLiteral("/relatorios/contas_receber"), [ar] { return ar->valorTotal.value_or(0); },
         [ar] { return QString::number(ar->numParcelas.value_or(0)) + QStringLiteral(" parcelas em aberto"); });
    // An empty map is not the same as no map: the optional has a value, so the tap still goes
    // through abrirRelatorioFiltrado, with no preset filters.
    cards_.back()->filtroRelatorio = QVariantMap{};
    layout->addWidget(cardsArea_);
    aplicarLayoutCards();
}

// Places the visible cards for the current width. It runs on resizes and on store changes, so it
// first works out what the grid should be and rebuilds it only when that differs from what is
// there.
void DashboardPage::aplicarLayoutCards()
{
    int ativos = 0;
    // A signature of the layout: one character per card, then L or C for how the two-value card is
    // placed. Four cards with the first one hidden give "0111C". Together with the column count it
    // tells whether a rebuild is needed.
    QString mostrados;
    for (const auto& c : cards_) {
        const bool mostra = c->ativo && (!c->visivel || c->visivel());
        ativos += mostra ? 1 : 0;
        mostrados += mostra ? QLatin1Char('1') : QLatin1Char('0');
    }
    const int colunas = DashboardLayout::colunasCards(width(), ativos);
    duasColunas_ = DashboardLayout::cardsEmDuasColunas(width());
    // A card with two values needs 280 px: narrower columns give it a whole row.
    const int coluna = (std::min(width(), 800) - 32 - 12 * (colunas - 1)) / std::max(1, colunas);
    // The width leaves out the two 16 px margins and the 12 px gaps. With two columns, a 600 px
    // page gives (600 - 32 - 12) / 2 = 278, so the card takes a row; 620 px gives 288 and it stays
    // in a column. One column needs no special case, since it already spans the row.
    const bool linhaInteira = colunas > 1 && coluna < 280;
    mostrados += linhaInteira ? QLatin1Char('L') : QLatin1Char('C');
    // cardsMontados_ forces the first pass through, when no earlier layout exists to compare with.
    if (cardsMontados_ && colunas == colunasCards_ && mostrados == cardsMostrados_) return;
    cardsMontados_ = true;
    colunasCards_ = colunas;
    cardsMostrados_ = mostrados;
    // A fresh grid: one that had more rows keeps their height.
    for (auto& c : cards_) cardsGradeLayout_->removeWidget(c->frame);
    // Deleting the layout leaves the frames alive, as a layout does not own its widgets. It has to
    // go before the next line, because Qt does not install a second layout on a widget that
    // already has one.
    delete cardsGradeLayout_;
    cardsGradeLayout_ = new QGridLayout(cardsGrade_);
    cardsGradeLayout_->setContentsMargins(16, 0, 16, 0);
    cardsGradeLayout_->setSpacing(12);
    // Every card in view on a narrow window: rows of equal cards instead of a strip scrolled sideways.
    int i = 0;
    for (auto& c : cards_) {
        c->frame->setParent(cardsGrade_);
        if (!c->ativo || (c->visivel && !c->visivel())) {
            c->frame->hide();
            continue;
        }
        if (c->valor2 && linhaInteira) {
            // Moves to the start of the next row when the current one is partly filled: with three
            // columns, i = 1 becomes 3, while i = 0 stays.
            if (i % colunas != 0) i += colunas - i % colunas;
            cardsGradeLayout_->addWidget(c->frame, i / colunas, 0, 1, colunas);
            // Counts the spanned row as full, so the next card begins the row after it.
            i += colunas;
        } else {
            // i counts grid cells from left to right and top to bottom: with two columns, i = 3 is
            // row 1, column 1.
            cardsGradeLayout_->addWidget(c->frame, i / colunas, i % colunas);
            ++i;
        }
        // A widget becomes hidden when its parent changes, so a frame placed for the first time
        // must be shown explicitly. The same call brings back a card that was hidden in an earlier
        // pass.
        c->frame->show();
    }
    // Equal stretch gives equal columns, whatever the length of the texts in them.
    for (int col = 0; col < colunas; ++col) cardsGradeLayout_->setColumnStretch(col, 1);
    // The card area has a fixed vertical policy and follows its size hint, so a change in the
    // number of rows must be announced to the layouts above.
    cardsGrade_->updateGeometry();
    cardsArea_->updateGeometry();
}

// Refreshes the cards from their controllers. The layout goes first, since a change in the account
// flag may add or remove a card.
void DashboardPage::atualizarCards()
{
    // The balance card comes and goes with the account.
    aplicarLayoutCards();
    const bool admin = amb_.isAdmin ? amb_.isAdmin() : true;
    bool algum = false;
    for (const auto& c : cards_) algum = algum || c->ativo;
    // The figures are for administrators: for other users the whole area is hidden, though the
    // cards are still kept up to date.
    cardsArea_->setVisible(admin && algum);
    const bool oculto = m_.controller->hideValoresDashboard.value_or(false);
    for (auto& c : cards_) {
        // Loading is tested before the error, so a retry shows progress instead of the previous
        // failure.
        if (c->controller->loading) {
            c->estado->setCurrentIndex(0);
        } else if (c->controller->error && !c->controller->error->trimmed().isEmpty()) {
            // Reached when the error has visible text. A blank message falls through to the
            // values, because the dialog behind the button would have nothing to say.
            c->estado->setCurrentIndex(1);
        } else {
            c->estado->setCurrentIndex(2);
            // Hiding masks the amounts and leaves the captions, so the number of sales or open
            // instalments remains readable.
            c->valor->setText(oculto ? kOculto : DoubleExtension::money(c->valorAtual()));
            c->legenda->setText(c->legendaAtual());
            if (c->valor2) {
                c->valor2->setText(oculto ? kOculto : DoubleExtension::money(c->segundoAtual()));
                c->legenda2->setText(c->legenda2Atual ? c->legenda2Atual() : QString());
            }
        }
    }
}

// Creates the tiles the current operator may use. Its results depend on the role and on the table
// settings at the time of the call, so refazer runs it again when the controller changes.
void DashboardPage::montarGrade(QBoxLayout* layout)
{
    grade_ = new QWidget(this);
    grade_->setObjectName(QStringLiteral("gridModulos"));
    struct Def {
        const char* chave;
        AppIcons::Kind icone;
        const char* legenda;
        std::vector<EnumFuncaoOperador> funcoes;
        const char* rota;
    };
    using F = EnumFuncaoOperador;
    // The order here is the order on screen. funcoes lists the operator roles that see the tile,
    // and the route decides whether it can exist at all.
    const std::vector<Def> defs = {
        {"BtnCaixa", AppIcons::Kind::pointOfSale, "Caixa", {F::admin, F::caixa}, "/pdv/"},
        {"BtnMesasComandas", AppIcons::Kind::tableRestaurant, "Mesas", {F::admin, F::caixa, F::atendente}, "/mesas_comandas/"},
        {"BtnDelivery", AppIcons::Kind::deliveryDining, "Delivery", {F::admin, F::caixa}, "/delivery/"},
        {"BtnEstoque", AppIcons::Kind::inventory, "Estoque", {F::admin}, "/estoque/"},
        {"BtnProdutos", AppIcons::Kind::sell, "Produtos", {F::admin}, "/produto/"},
        {"BtnClientes", AppIcons::Kind::people, "Clientes", {F::admin, F::caixa, F::atendente}, "/cliente/"},
        {"BtnRelatorios", AppIcons::Kind::assessment, "Relatórios", {F::admin}, "/relatorios/"},
        {"BtnConfig", AppIcons::Kind::settings, "Config", {F::admin}, "/configuracoes/"},
    };
    for (const auto& d : defs) {
        const QString rota = QString::fromLatin1(d.rota);
        // Only modules that exist get a tile.
        if (!amb_.rotaExiste || !amb_.rotaExiste(rota)) continue;
        const auto funcao = amb_.funcaoOperador ? amb_.funcaoOperador() : std::nullopt;
        // No role at all means no restriction. Otherwise the role must be in the tile's list: a
        // caixa operator passes for Caixa, Mesas, Delivery and Clientes, an atendente for Mesas
        // and Clientes.
        bool pode = !funcao.has_value();
        for (auto f : d.funcoes) pode = pode || (funcao && *funcao == static_cast<int>(f));
        if (!pode) continue;
        const QString chave = QString::fromLatin1(d.chave);
        if (chave == QLatin1String("BtnMesasComandas")) {
            // The settings may not have arrived yet. Until they have, and unless they enable the
            // feature, the tile is left out; the controller's next change rebuilds the grid.
            const auto& cfg = m_.controller->configMesasComandas;
            if (!cfg || !cfg->habilitado) continue;
        }
        auto* w = new QWidget(grade_);
        w->setObjectName(chave);
        // posicionarGrade counts on this width and on the height of 100. The tile is not in a
        // layout, so a different size here would make tiles overlap or spread.
        w->setFixedSize(DashboardLayout::kLarguraModulo, 100);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        auto* botao = new QToolButton(w);
        botao->setFixedSize(65, 65);
        botao->setIcon(AppIcons::icon(d.icone, AppTheme::primary()));
        botao->setIconSize(QSize(26, 26));
        botao->setStyleSheet(QStringLiteral("QToolButton { background: white; border: none; border-radius: 16px; }"));
        // Captions hold accented letters and are read as UTF-8; the keys and routes are plain
        // ASCII, for which Latin-1 is enough.
        QString legenda = QString::fromUtf8(d.legenda);
        // The settings can be dereferenced here because a missing value has already skipped this
        // tile above.
        if (chave == QLatin1String("BtnMesasComandas") && !m_.controller->configMesasComandas->isMesa) legenda = QStringLiteral("Comandas");
        auto* label = new QLabel(legenda, w);
        label->setAlignment(Qt::AlignHCenter);
        label->setObjectName(QStringLiteral("moduloLegenda"));
        label->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 500;"));
        v->addWidget(botao, 0, Qt::AlignHCenter);
        v->addWidget(label);
        // Caixa takes its own path, as abrirCaixa may refuse to open it after too many days in
        // offline contingency. The other tiles go straight to their route.
        if (chave == QLatin1String("BtnCaixa")) {
            connect(botao, &QToolButton::clicked, this, [this] { logarFalha(abrirCaixa()); });
        } else {
            connect(botao, &QToolButton::clicked, this, [this, rota] {
                logarFalha(performAction([this, rota]() -> QCoro::Task<void> { co_await toRoute(rota); }));
            });
        }
        modulos_.push_back(std::make_unique<Modulo>(Modulo{chave, w}));
    }
    // The tiles follow the grid's own width, known only once it is laid out.
    grade_->installEventFilter(this);
    layout->addWidget(grade_);
    posicionarGrade();
}

// Handles two kinds of watched object: the grid, whose resize moves its tiles, and the active
// cards, whose click or key press opens something. A click on a label inside a card also gets
// here, since labels pass it to the frame; the error button keeps its own click.
bool DashboardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grade_ && event->type() == QEvent::Resize) posicionarGrade();
    // The lambda runs after the type test has succeeded, which is what makes the cast to QKeyEvent
    // valid.
    const bool tecla = event->type() == QEvent::KeyPress && [event] {
        const int k = static_cast<QKeyEvent*>(event)->key();
        return k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
    }();
    if (event->type() == QEvent::MouseButtonRelease || tecla) {
        for (const auto& c : cards_) {
            if (c->frame != watched) continue;
            if (c->acao) {
                QPointer<DashboardPage> self(this);
                // Copied out of the card so that the task does not depend on the card while it
                // runs.
                std::function<void()> acao = c->acao;
                logarFalha(performAction([self, acao]() -> QCoro::Task<void> {
                    // co_await is not allowed inside a catch block, so the exception is stored and
                    // the dialog is awaited after it. The other coroutines that report errors do
                    // the same.
                    std::exception_ptr falha;
                    try {
                        acao();
                    } catch (...) {
                        falha = std::current_exception();
                    }
                    if (falha && self) co_await ErrorDialog::show(self, falha);
                }));
                // The event stops here; otherwise the frame and its parents would go on to handle
                // the same click or key.
                return true;
            }
            const QString rota = c->rota;
            const std::optional<QVariantMap> filtro = c->filtroRelatorio;
            QPointer<DashboardPage> self(this);
            logarFalha(performAction([self, rota, filtro]() -> QCoro::Task<void> {
                if (!self) co_return;
                // Needs both preset filters and the hook that accepts them. When either is
                // missing, the same report opens through its plain route.
                if (filtro && self->amb_.abrirRelatorioFiltrado) {
                    co_await self->toRelatorioFiltrado(rota, *filtro);
                } else {
                    co_await self->toRoute(rota);
                }
            }));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Places the tiles by hand from the grid's width and sets the height they need, as no layout
// manages them.
void DashboardPage::posicionarGrade()
{
    // A grid without a width yet is estimated from the page, with the content's 800 px limit.
    const int largura = grade_->width() > 0 ? grade_->width() : std::min(width(), 800);
    const int n = DashboardLayout::colunasGrade(largura);
    const int espaco = DashboardLayout::espacamentoGrade(largura);
    int i = 0;
    for (auto& m : modulos_) {
        // With n = 4, tile 5 goes to column 1 and row 1, so its top is at 120: a tile height of
        // 100 plus a gap of 20.
        m->widget->move((i % n) * (DashboardLayout::kLarguraModulo + espaco), (i / n) * (100 + 20));
        ++i;
    }
    // Rounds up to whole rows: 8 tiles in 3 columns give (8 + 2) / 3 = 3.
    const int linhas = modulos_.empty() ? 0 : (static_cast<int>(modulos_.size()) + n - 1) / n;
    // There is one gap fewer than rows: 3 rows take 300 + 40 = 340 px. An empty grid gets 0
    // explicitly, since the formula would give -20. Changing the height sends another resize, but
    // the result depends on the width alone, so it settles.
    grade_->setFixedHeight(linhas == 0 ? 0 : linhas * 100 + (linhas - 1) * 20);
}

// Replaces the grid with a newly built one in the same place. It runs on each change the main
// controller reports, so code must not keep pointers to tiles or to grade_ across such a change.
void DashboardPage::refazer()
{
    // The grid follows the role and the tables/tabs settings.
    for (auto& m : modulos_) delete m->widget;
    modulos_.clear();
    auto* layout = static_cast<QBoxLayout*>(grade_->parentWidget()->layout());
    // Must be read before grade_ is deleted, as its deletion also takes it out of the layout.
    const int idx = layout->indexOf(grade_);
    delete grade_;
    // montarGrade appends to the layout it is given, which would put the grid at the bottom of the
    // page. A throwaway layout takes it first, and insertWidget then puts it at the old index.
    // Deleting temp does not delete the grid.
    auto* temp = new QVBoxLayout;
    montarGrade(temp);
    layout->insertWidget(idx, grade_);
    delete temp;
    posicionarGrade();
}

// Gives the tiles' keys in screen order, after the route, role and settings tests of montarGrade.
QStringList DashboardPage::modulosVisiveis() const
{
    QStringList r;
    for (const auto& m : modulos_) r << m->chave;
    return r;
}

// Builds the notice even when its controller is absent; atualizarAvisoConfigNFCePendente then
// keeps it hidden.
void DashboardPage::montarAvisoConfigNFCePendente(QBoxLayout* layout)
{
    // A flat card, tappable as a whole (Return or Space when focused): opens the checklist.
    auto* card = new CardClicavel(this);
    card->setObjectName(QStringLiteral("avisoConfigNFCePendente"));
    card->setCursor(Qt::PointingHandCursor);
    card->setFocusPolicy(Qt::StrongFocus);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#avisoConfigNFCePendente { background: white; border: 2px solid white; border-radius: 8px; }"
                                       "#avisoConfigNFCePendente:focus { border: 2px solid #5645AC; }"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 6, 20, 12);
    v->setSpacing(0);
    auto* linha = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Pendências NFC-e"), card);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* fechar = new QToolButton(card);
    fechar->setObjectName(QStringLiteral("avisoConfigNFCePendenteFechar"));
    fechar->setIcon(AppIcons::icon(AppIcons::Kind::close, AppTheme::font()));
    fechar->setToolTip(QStringLiteral("Fechar"));
    fechar->setAccessibleName(QStringLiteral("Fechar"));
    fechar->setAutoRaise(true);
    linha->addWidget(titulo, 1);
    linha->addWidget(fechar);
    v->addLayout(linha);
    v->addSpacing(5);
    auto* texto = new QLabel(QStringLiteral("Você deve completar as configurações fiscais obrigatórias para a emissão da NFC-e."), card);
    texto->setWordWrap(true);
    texto->setStyleSheet(QStringLiteral("font-size: 12px;"));
    v->addWidget(texto);
    v->addSpacing(10);
    auto* configurar = new QLabel(QStringLiteral("Configurar"), card);
    configurar->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(AppTheme::primary().name()));
    v->addWidget(configurar, 0, Qt::AlignLeft);
    // Clicks on the texts pass through to the card, so its whole surface reacts. The close button
    // is not in this list: it takes its own click, and closing does not open the settings.
    for (QLabel* l : {titulo, texto, configurar}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->aoTocar = [this] {
        QPointer<DashboardPage> self(this);
        logarFalha(performAction([self]() -> QCoro::Task<void> {
            if (self) co_await self->toRoute(AvisoConfigNFCePendenteController::rota);
        }));
    };
    connect(fechar, &QToolButton::clicked, this, [this] {
        QPointer<DashboardPage> self(this);
        // A shared copy lets the hiding finish after the page has closed. The page itself is
        // needed just for showing an error.
        auto aviso = m_.avisoConfigNFCePendente;
        // The lambda has no captures and receives what it needs as parameters, which are copied
        // into the coroutine's frame and outlive the lambda object.
        detach([](QPointer<DashboardPage> page, std::shared_ptr<AvisoConfigNFCePendenteController> a) -> QCoro::Task<void> {
            std::exception_ptr falha;
            try {
                std::function<QCoro::Task<void>()> fechar = [a]() -> QCoro::Task<void> {
                    if (a) co_await a->hide();
                };
                auto acao = performAction(std::move(fechar));
                co_await std::move(acao);
            } catch (...) {
                falha = std::current_exception();
            }
            if (falha && page) co_await ErrorDialog::show(page, falha);
        }(self, aviso));
    });
    avisoNFCe_ = card;
    auto* margem = new QHBoxLayout;
    margem->setContentsMargins(16, 0, 16, 0);
    margem->addWidget(avisoNFCe_);
    layout->addLayout(margem);
}

// The close button does not hide the card itself; the card leaves when the controller's change
// brings control here with exibir false.
void DashboardPage::atualizarAvisoConfigNFCePendente()
{
    const bool admin = amb_.isAdmin ? amb_.isAdmin() : true;
    avisoNFCe_->setVisible(admin && m_.avisoConfigNFCePendente && m_.avisoConfigNFCePendente->exibir);
}

namespace {
// A button sizes itself by its own (empty) text: the row's labels set its size, as they are
// styled now (the theme's font may come after the row is built).
class LinhaDeAlerta final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Falls back to the button's own size until the row has its layout, which is attached after
    // construction.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }
};
}  // namespace

// Builds the alerts box with a collapsible body. The rows are left to atualizarAlertas, since they
// depend on the counts.
void DashboardPage::montarAlertas(QBoxLayout* layout)
{
    alertas_ = new QFrame(this);
    alertas_->setObjectName(QStringLiteral("dashboardAlertas"));
    alertas_->setStyleSheet(QStringLiteral("#dashboardAlertas { background: white; border-radius: 8px; }"));
    auto* v = new QVBoxLayout(alertas_);
    v->setContentsMargins(0, 0, 0, 8);
    auto* cab = new QHBoxLayout;
    cab->setContentsMargins(16, 8, 16, 8);
    auto* sino = new QLabel(alertas_);
    AppIcons::setOn(sino, AppIcons::Kind::notifications, AppTheme::font(), 24);
    badge_ = new QLabel(alertas_);
    badge_->setObjectName(QStringLiteral("alertasBadge"));
    badge_->setStyleSheet(QStringLiteral("background: #5645AC; color: white; font-size: 11px; border-radius: 8px; padding: 0 5px;"));
    alertasCabecalho_ = new QToolButton(alertas_);
    alertasCabecalho_->setText(QStringLiteral("Alertas"));
    alertasCabecalho_->setCheckable(true);
    // Set before toggled is connected, so restoring the saved state is not written back to the
    // controller as if the user had clicked. For the same reason the body's visibility is set
    // separately further down.
    alertasCabecalho_->setChecked(m_.controller->alertExpanded);
    alertasCabecalho_->setStyleSheet(QStringLiteral("border: none; font-weight: bold;"));
    cab->addWidget(sino);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cab->addWidget(badge_, 0, Qt::AlignTop);
    cab->addWidget(alertasCabecalho_);
    cab->addStretch(1);
    v->addLayout(cab);
    alertasCorpo_ = new QWidget(alertas_);
    alertasLinhas_ = new QVBoxLayout(alertasCorpo_);
    alertasLinhas_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(alertasCorpo_);
    connect(alertasCabecalho_, &QToolButton::toggled, this, [this](bool aberto) {
        m_.controller->setAlertExpanded(aberto);
        alertasCorpo_->setVisible(aberto);
    });
    alertasCorpo_->setVisible(m_.controller->alertExpanded);
    auto* margem = new QHBoxLayout;
    margem->setContentsMargins(16, 0, 16, 0);
    margem->addWidget(alertas_);
    layout->addLayout(margem);
}

// Rebuilds the rows from the current counts. The box is shown to administrators, and only when the
// total is above zero.
void DashboardPage::atualizarAlertas()
{
    const auto& a = *m_.alertas;
    const bool admin = amb_.isAdmin ? amb_.isAdmin() : true;
    alertas_->setVisible(admin && a.qtd() > 0);
    badge_->setText(QString::number(a.qtd()));
    // takeAt hands over the layout item but not its widget, so both are deleted; deleting the item
    // alone would leave the old row on screen.
    while (auto* item = alertasLinhas_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    struct Linha {
        std::optional<int> qtd;
        QString titulo, singular, plural;
        QString rota;  // the row opens it once the route exists
    };
    for (const Linha& l : {Linha{a.qtdEstoqueMinimo, QStringLiteral("Estoque mínimo"), QStringLiteral("Produto"), QStringLiteral("Produtos"),
                                 QStringLiteral("/relatorios/estoque_minimo")},
                           Linha{a.qtdNotasOffline, QStringLiteral("Notas pendentes"), QStringLiteral("Nota"), QStringLiteral("Notas"),
                                 QStringLiteral("/configuracoes/nota_fiscal_pendente/by_serie")},
                           Linha{a.qtdProdutosNcmInvalido, QStringLiteral("NCM inválido"), QStringLiteral("Produto"), QStringLiteral("Produtos"),
                                 QStringLiteral("/configuracoes/ncm_produtos_invalidos")}}) {
        // An unknown count is treated like zero: neither produces a row. Past this line l.qtd
        // holds a value and can be dereferenced.
        if (l.qtd.value_or(0) <= 0) continue;
        QWidget* w = nullptr;
        // A row without a page to open is a plain widget, which keeps the information but offers
        // no click. Both kinds get the same content below.
        if (l.rota.isEmpty() || !amb_.rotaExiste || !amb_.rotaExiste(l.rota)) {
            w = new QWidget(alertasCorpo_);
        } else {
            auto* b = new LinhaDeAlerta(alertasCorpo_);
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setAccessibleName(l.titulo);
            // Copied because l belongs to a temporary list that is gone by the time the row is
            // clicked.
            const QString rota = l.rota;
            connect(b, &QPushButton::clicked, this, [this, rota] {
                logarFalha(performAction([this, rota]() -> QCoro::Task<void> { co_await toRoute(rota); }));
            });
            w = b;
        }
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(24, 8, 24, 8);
        h->setSpacing(12);
        auto* ponto = new QLabel(w);
        ponto->setFixedSize(8, 8);
        ponto->setStyleSheet(QStringLiteral("background: #5645AC; border-radius: 4px;"));
        // The tags make QLabel treat the text as rich text: the title on the first line, the count
        // in bold beneath it.
        auto* texto = new QLabel(l.titulo + QStringLiteral("<br><b>") +
                                     DashboardAlertasController::textoQuantidade(*l.qtd, l.singular, l.plural) + QStringLiteral("</b>"),
                                 w);
        texto->setObjectName(QStringLiteral("alertaLinha"));
        h->addWidget(ponto);
        h->addWidget(texto, 1);
        alertasLinhas_->addWidget(w);
    }
}

// Columns, tile positions and the choice of update control depend on the size, so the three are
// worked out again; the card grid returns early if nothing changes.
void DashboardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    aplicarLayoutCards();
    posicionarGrade();
    atualizarAppBar();
}

// Like toRoute, but for a report with preset filters. The abrirRelatorioFiltrado hook must be set,
// which eventFilter tests before calling. The arguments are references, so the caller has to keep
// them alive until the task ends.
QCoro::Task<void> DashboardPage::toRelatorioFiltrado(const QString& path, const QVariantMap& args)
{
    DashboardManager m = m_;
    co_await amb_.abrirRelatorioFiltrado(path, args);
    co_await m.load();
}

// Opens a page, waits for it and reloads the dashboard, because the user may have changed the
// figures there. Without an abrir hook it just reloads. A failed load is thrown to the caller.
QCoro::Task<void> DashboardPage::toRoute(const QString& path)
{
    // The stores outlive the page; the page may be gone when the opened one closes.
    DashboardManager m = m_;
    if (amb_.abrir) co_await amb_.abrir(path);
    co_await m.load();
}

AtualizacaoAplicativo::Ganchos DashboardPage::ganchosAtualizacao() const
{
    // The hooks are matched by position, so their order must be that of the fields in Ganchos.
    return {amb_.versaoDisponivel, amb_.baixarAtualizacao, amb_.abrir};
}

// What the two update controls in the app bar run. It starts with
// AtualizacaoAplicativo::atualizar, while getUpdate goes directly to baixar.
QCoro::Task<void> DashboardPage::update()
{
    QCoro::Task<void> t = AtualizacaoAplicativo::atualizar(this, ganchosAtualizacao());
    co_await std::move(t);
}

// Used by the minimum version dialog, where the update is required.
QCoro::Task<void> DashboardPage::getUpdate()
{
    QCoro::Task<void> t = AtualizacaoAplicativo::baixar(this, ganchosAtualizacao());
    co_await std::move(t);
}

namespace {

// Has no singular form: its callers reach it from 2 days upward.
QString textoContingencia(int dias)
{
    return QStringLiteral("A emissão da NFC-e está em contingência offline a ") + QString::number(dias) + QStringLiteral(" dias.");
}

// The coroutines take the page as a parameter: a lambda's captures die with the lambda.
QCoro::Task<void> verificarDiasContingencia(QPointer<DashboardPage> page, DashboardPageAmbiente amb, DashboardManager m)
{
    if (!page || !amb.verificarContingencia) co_return;
    auto consulta = amb.verificarContingencia();
    const int dias = co_await std::move(consulta);
    // The page is tested again because it may have closed during the query. Results of 0 and 1
    // pass silently, so the first notice comes at 2 days.
    if (!page || dias <= 1) co_return;
    auto aviso = AvisoDiasEmContingenciaDialog::show(page, m.controller, textoContingencia(dias));
    co_await std::move(aviso);
}

QCoro::Task<void> verificarNovidades(QPointer<DashboardPage> page, DashboardPageAmbiente amb)
{
    if (!page || !amb.exibirNovidades) co_return;
    auto novidades = amb.exibirNovidades(page);
    co_await std::move(novidades);
}

// An expired certificate arrives as an exception, and its message is what the user sees. Other
// failures mean the check could not be made and go to the log without a dialog.
QCoro::Task<void> verificarValidade(QPointer<DashboardPage> page, DashboardPageAmbiente amb)
{
    if (!page || !amb.verificarCertificado) co_return;
    // Carries the message out of the catch block to the dialog, and stays empty when there is
    // nothing to show.
    QString aviso;
    try {
        auto verificacao = amb.verificarCertificado();
        co_await std::move(verificacao);
    } catch (const ExpiredCertificateException& e) {
        aviso = e.message();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
    if (page && !aviso.isEmpty()) co_await CertificadoVencidoDialog::show(page, aviso);
}

QCoro::Task<void> verificarNovoCertificado(QPointer<DashboardPage> page, DashboardManager m)
{
    if (!page || !m.certificado) co_return;
    bool novo = false;
    try {
        auto consulta = m.certificado->temNovoCertificadoDigitalDisponivel();
        novo = co_await std::move(consulta);
    } catch (const std::exception& e) {
        // A check in the background that failed (offline, say) is logged, never shown at start.
        Logger::saveLogFile(e, Logger::currentStackTrace());
        co_return;
    } catch (...) {
        // An exception of another type has no text to log, so the check simply ends.
        co_return;
    }
    if (!page) co_return;
    if (novo) {
        auto dialogo = CertificadoDigitalDisponivelDialog::show(page, m.certificado);
        co_await std::move(dialogo);
    }
}

}  // namespace

// The timer has the page as its context, so closing the page within the half second cancels it.
// The asynchronous checks are started without waiting for one another, and a failure in one does
// not hold back the rest.
void DashboardPage::agendarVerificacoes()
{
    // Five checks half a second after opening; each may open its own dialog, and one that ends
    // after the page closed shows nothing.
    QTimer::singleShot(500, this, [this] {
        QPointer<DashboardPage> self(this);
        logarFalha(verificarDiasContingencia(self, amb_, m_));
        // This hook is called directly rather than as a task, so it needs its own try: an
        // exception here would skip the checks that follow.
        if (amb_.criarConfiguracaoInnerPrinter) {
            try {
                amb_.criarConfiguracaoInnerPrinter();
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        }
        logarFalha(verificarNovidades(self, amb_));
        logarFalha(verificarValidade(self, amb_));
        logarFalha(verificarNovoCertificado(self, m_));
    });
}

// Opens Caixa unless the contingency has lasted too long. If the query itself throws, Caixa does
// not open either, and the tile's click handler logs the failure.
QCoro::Task<void> DashboardPage::abrirCaixa()
{
    QPointer<DashboardPage> self(this);
    // Stays below the limit when there is no hook to ask, so Caixa opens.
    int dias = -1;
    if (amb_.verificarContingencia) {
        auto consulta = amb_.verificarContingencia();
        dias = co_await std::move(consulta);
    }
    if (!self) co_return;
    // At 29 days Caixa still opens; from 30 the user gets the dialog, and the method ends without
    // opening it.
    if (dias >= 30) {
        auto aviso = AvisoDiasEmContingenciaDialog::show(
            this, m_.controller, textoContingencia(dias) + QStringLiteral("\nPara utilizar o Caixa desabilite a contingência offline."));
        co_await std::move(aviso);
        co_return;
    }
    // Named: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<QCoro::Task<void>()> abrir = [self]() -> QCoro::Task<void> {
        if (self) co_await self->toRoute(QStringLiteral("/pdv/"));
    };
    auto acao = performAction(std::move(abrir));
    co_await std::move(acao);
}

// The start sequence, to be run once the page is built. The figures are loaded before the version
// test, so a required update is announced over a filled screen.
QCoro::Task<void> DashboardPage::iniciar()
{
    QPointer<DashboardPage> self(this);
    DashboardManager m = m_;
    // Scheduled before the load, so the half second counts from the opening and a slow load does
    // not delay the checks.
    agendarVerificacoes();
    {
        // The figures (or their errors) are on the cards once the refresh ends, however it ends.
        struct Marca {
            // Tested in the destructor, because the page may close while the load is running.
            QPointer<DashboardPage> page;
            ~Marca()
            {
                if (!page) return;
                page->figurasCarregadas_ = true;
                // QWidget's repaint request: the page's own update() is the application's update.
                page->QWidget::update();
            }
        } marca{self};
        // A load that throws leaves iniciar here: marca still marks the figures as loaded, but the
        // version test below is not reached.
        co_await m.load();
    }
    if (!self) co_return;
    std::exception_ptr falha;
    // Stays false if the version test fails, in which case the error dialog is shown and the
    // method ends.
    bool abaixo = false;
    try {
        auto verificacao = m.controller->estaAbaixoDaVersaoMinima();
        abaixo = co_await std::move(verificacao);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (falha) {
        co_await ErrorDialog::show(this, falha);
        co_return;
    }
    if (abaixo) {
        // The running version is below the minimum: nothing else until the installer runs.
        auto baixar = [](QPointer<DashboardPage> page) -> QCoro::Task<void> {
            if (page) co_await page->getUpdate();
        };
        // The dialog gets a function, so the download starts when the dialog calls it and not when
        // it opens. The page is tested again at that moment.
        auto dialogo = VersaoMinimaDialog::show([self, baixar] { return baixar(self); }, this);
        co_await std::move(dialogo);
    }
}
