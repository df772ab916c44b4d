/*
 * Draws the settings menu as cards and keeps them in step with the controller through two
 * reactions: a new menu version rebuilds the cards, while a new search only shows and hides what
 * is already there. Text from the search bar goes to the controller's setSearch and comes back
 * through the search reaction, so the bar never touches the cards itself. The version button opens
 * the history in a detached coroutine, and a failure there ends in an error dialog. The reactions
 * and the bar must go before the rest of the page, which the destructor sees to.
 */
#include "modules/configuracoes/configuracoes_page.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/configuracoes/configuracoes_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_bar/busca_por_teclado.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// The menu's glyph names drawn with the application's own icons.
QIcon iconeDe(const QString& nome)
{
    using K = AppIcons::Kind;
    // Built on the first call and shared by all later ones. Several names may map to one icon, as
    // "paid" and "ordem_pagamento" do.
    static const QHash<QString, K> icones = {
        {QStringLiteral("storefront"), K::storefront},     {QStringLiteral("groups"), K::people},
        {QStringLiteral("manage_accounts"), K::person},    {QStringLiteral("paid"), K::payments},
        {QStringLiteral("pix"), K::pix},                   {QStringLiteral("table_bar"), K::tableRestaurant},
        {QStringLiteral("category"), K::inventory},        {QStringLiteral("straighten"), K::sell},
        {QStringLiteral("print"), K::pointOfSale},         {QStringLiteral("file_download"), K::backup},
        {QStringLiteral("cloud"), K::cloudDownload},       {QStringLiteral("fact_check"), K::history},
        {QStringLiteral("settings_ethernet"), K::settings}, {QStringLiteral("receipt"), K::contentPaste},
        {QStringLiteral("cancel"), K::close},              {QStringLiteral("signal_wifi_off"), K::warning},
        {QStringLiteral("rule"), K::checkCircle},          {QStringLiteral("pagamento_integrado"), K::creditCard},
        {QStringLiteral("ordem_pagamento"), K::payments},  {QStringLiteral("catalogo_online"), K::storefront},
        {QStringLiteral("menu_digital"), K::restaurant},   {QStringLiteral("precivo"), K::sell},
        {QStringLiteral("pesavio"), K::lunchDining},       {QStringLiteral("moped"), K::deliveryDining},
        {QStringLiteral("local_shipping"), K::deliveryDining}, {QStringLiteral("factory"), K::storage},
        {QStringLiteral("location_on"), K::roomService},   {QStringLiteral("device_hub"), K::pointOfSale},
        {QStringLiteral("balanca_checkout"), K::inventory}, {QStringLiteral("balanca_etiquetadora"), K::sell},
        {QStringLiteral("update"), K::refresh},
    };
    // A name not in the table, including the empty one passed for an entry the controller does not
    // know, gets the settings icon.
    return AppIcons::icon(icones.value(nome, K::settings), AppTheme::secondary(), 24);
}

}  // namespace

// The order here matters: the column and the bar controller must exist before the reactions and
// the first rebuild, which insert cards into colunaCards_.
ConfiguracoesPage::ConfiguracoesPage(std::shared_ptr<ConfiguracoesController> controller, const QString& versao,
                                     std::function<QCoro::Task<void>()> historicoVersoes, QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), historicoVersoes_(std::move(historicoVersoes))
{
    setObjectName(QStringLiteral("configuracoesPage"));
    setProperty("page", true);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Takes the keys typed while the search field has no focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_ = new AppBarController;
    // As a child, the bar controller is deleted by the base destructor, after the destructor body
    // of the page has run.
    appBar_->setParent(this);
    // The callbacks capture a plain pointer; the c_ member keeps the controller alive for as long
    // as the page exists.
    auto* c = c_.get();
    bar_ = new SearchBarWidget(QStringLiteral("Configurações"), QStringLiteral("Digite para buscar"),
                               [c](const QString& t) { c->setSearch(t); }, {}, appBar_, this);
    BuscaPorTeclado::manterFoco(this, bar_->field());
    layout->addWidget(bar_);

    QWidget* coluna = nullptr;
    QWidget* scroll = PageBody::scrollable(this, coluna, 800, false);
    scroll->setObjectName(QStringLiteral("scroll configuracoes"));
    // scrollable sets coluna through its reference parameter. The cast is unchecked, so it depends
    // on that widget having a vertical box layout.
    auto* col = static_cast<QVBoxLayout*>(coluna->layout());
    col->setContentsMargins(8, 15, 8, 15);
    col->setSpacing(12);
    // The cards go first in the column, the version under them.
    colunaCards_ = col;
    // Three extra pixels on top of the column's spacing of 12 put 15 between the last card and the
    // version.
    col->addSpacing(15 - 12);
    versao_ = new QPushButton(QStringLiteral("Versão: ") + versao, coluna);
    versao_->setObjectName(QStringLiteral("btn versao"));
    versao_->setProperty("variant", "text");
    versao_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    versao_->setCursor(Qt::PointingHandCursor);
    col->addWidget(versao_, 0, Qt::AlignHCenter);
    col->addStretch(1);
    layout->addWidget(scroll, 1);
    // A click handler cannot wait for a coroutine, so the task is detached; abrirHistorico catches
    // what the opening throws.
    connect(versao_, &QPushButton::clicked, this, [this] { detach(abrirHistorico()); });

    // The bar closed from its controller ends the search as its clear button does.
    connect(appBar_, &AppBarController::searchChanged, this, [c](const QString& t) {
        // Only a null string ends the search here. Text that is empty but not null is ignored.
        if (t.isNull()) c->setSearch(QString());
    });
    reacaoMenu_ = std::make_unique<Reaction<int>>([c] { return c->versaoMenu(); }, [this](int) { reconstruirCards(); });
    reacaoBusca_ = std::make_unique<Reaction<QString>>([c] { return c->search(); }, [this](const QString&) { aplicarBusca(); });
    reconstruirCards();
}

// The reactions go first, so that no change in the controller can call reconstruirCards or
// aplicarBusca on a page that is being taken apart.
ConfiguracoesPage::~ConfiguracoesPage()
{
    // The bar lets go of the page's bar controller, which it outlives otherwise.
    reacaoBusca_.reset();
    reacaoMenu_.reset();
    // Deleting a child also removes it from the page's list of children, so the base destructor
    // does not delete it a second time.
    delete bar_;
}

// isVisibleTo asks whether a card would show if the page did, so the answer holds even before the
// page itself is on screen.
std::vector<MenuGrupoWidget*> ConfiguracoesPage::cards() const
{
    std::vector<MenuGrupoWidget*> out;
    for (MenuGrupoWidget* w : cards_)
        if (w->isVisibleTo(this)) out.push_back(w);
    return out;
}

// Looks only through the cards shown now and relies on a tile's object name being its entry's key.
// The pointer is good until the next rebuild, which schedules the cards for deletion.
QWidget* ConfiguracoesPage::entrada(const QString& key) const
{
    for (MenuGrupoWidget* w : cards())
        for (menu::MenuItemWidget* t : w->tiles())
            if (t->objectName() == key && t->isVisibleTo(this)) return t;
    return nullptr;
}

void ConfiguracoesPage::reconstruirCards()
{
    // Old cards leave the layout and the screen at once, but are destroyed only from the event
    // loop, so a card whose own event led to this rebuild is not deleted beneath it.
    for (MenuGrupoWidget* w : cards_) {
        colunaCards_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    cards_.clear();
    const QStringList termos = c_->matches();
    for (const MenuGrupo& g : c_->menuGrupos()) {
        if (!g.visible) continue;
        // The card holds the displayed entries; the search only shows and hides them.
        MenuGrupo card;
        card.title = g.title;
        for (const MenuItem& i : g.items) {
            if (!i.visible) continue;
            MenuItem item = i;
            item.icon = iconeDe(c_->entrada(i.key) ? c_->entrada(i.key)->icone : QString());
            // The trailing widget marks an entry that is switched on; it is made later, with the
            // parent it is given.
            if (item.habilitado) item.trailing = [](QWidget* parent) -> QWidget* { return new MenuItemHabilitadoWidget(parent); };
            card.items.push_back(std::move(item));
        }
        // A visible group whose entries are all hidden still gets a card, without items;
        // aplicarBusca then hides it.
        auto* w = new MenuGrupoWidget(std::move(card), termos);
        // Cards are inserted by their count so far: with two in place the third goes to index 2,
        // ahead of the spacer, the version button and the stretch.
        colunaCards_->insertWidget(int(cards_.size()), w);
        cards_.push_back(w);
    }
    // New tiles know nothing of a search in progress, so it is applied again after each rebuild.
    aplicarBusca();
}

void ConfiguracoesPage::aplicarBusca()
{
    const QString busca = c_->search.peek();
    // A search of blanks only counts as no search, and every entry in the cards is shown.
    const bool vazia = busca.trimmed().isEmpty();
    const QStringList termos = c_->matches();
    for (MenuGrupoWidget* w : cards_) {
        // One flag per item, in the card's own order. If only the second of three items matches,
        // the flags are false, true, false and the card stays; with no match, algum stays false
        // and the whole card is hidden.
        std::vector<bool> visiveis;
        bool algum = false;
        for (const MenuItem& i : w->grupo().items) {
            // A hidden tile keeps its visible flag off in the card; test the entry's own texts.
            const bool v = vazia || ConfiguracoesController::corresponde(i, termos);
            visiveis.push_back(v);
            algum |= v;
        }
        w->setTermos(vazia ? QStringList() : termos);
        w->setVisiveis(visiveis);
        w->setVisible(algum);
    }
}

void ConfiguracoesPage::keyPressEvent(QKeyEvent* event)
{
    // Key events start out accepted, so the base class gets this one only if the handling has
    // ignored it.
    handleKeyEvent(event);
    if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

void ConfiguracoesPage::handleKeyEvent(QKeyEvent* event)
{
    // Qt does not support exceptions leaving an event handler, so they are caught here and shown
    // in a dialog that runs detached.
    try {
        BuscaPorTeclado::tratar(event, *appBar_, bar_->field());
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}

QCoro::Task<void> ConfiguracoesPage::abrirHistorico()
{
    // The page may be destroyed while the history is open. The guarded pointer then turns null,
    // and members must not be used after the wait without checking it.
    QPointer<ConfiguracoesPage> self(this);
    // C++ does not allow co_await inside a catch block, so the exception is kept here and the
    // dialog is awaited after it.
    std::exception_ptr falha;
    try {
        if (historicoVersoes_) {
            QCoro::Task<void> t = historicoVersoes_();
            co_await std::move(t);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // With the page gone there is no parent for the dialog, and the failure is dropped.
    if (!falha || !self) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
    co_await std::move(mostrando);
}
