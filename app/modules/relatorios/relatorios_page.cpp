/*
 * Shows the report menu as a column of cards under a search bar. Typed text goes to the
 * controller's search, and a reaction on that search discards the cards and builds new ones from
 * the groups the controller returns. Keys that reach the page itself are passed to the same search
 * handling.
 */
#include "modules/relatorios/relatorios_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/relatorios/relatorios_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_bar/busca_por_teclado.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/scaffolds/page_body.h"

RelatoriosPage::RelatoriosPage(std::shared_ptr<RelatoriosController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("relatoriosPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    // Takes the keys typed while the search field has no focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_ = new AppBarController;
    appBar_->setParent(this);
    auto* c = c_.get();
    bar_ = new SearchBarWidget(QStringLiteral("Relatórios"), QStringLiteral("Digite para buscar"),
                               [c](const QString& t) { c->setSearch(t); }, {}, appBar_, this);
    BuscaPorTeclado::manterFoco(this, bar_->field());
    layout->addWidget(bar_);

    QWidget* coluna = nullptr;
    QWidget* scroll = PageBody::scrollable(this, coluna, 800, false);
    scroll->setObjectName(QStringLiteral("scroll relatorios"));
    colunaCards_ = static_cast<QVBoxLayout*>(coluna->layout());
    colunaCards_->setContentsMargins(8, 15, 8, 15);
    colunaCards_->setSpacing(12);
    // The stretch stays last in the column and keeps the cards at the top; cards are inserted
    // before it by index.
    colunaCards_->addStretch(1);
    layout->addWidget(scroll, 1);

    connect(appBar_, &AppBarController::searchChanged, this, [c](const QString& t) {
        // Only a null text is handled here, as the bar's own callback passes on what is typed.
        if (t.isNull()) c->setSearch(QString());
    });
    reacaoBusca_ = std::make_unique<Reaction<QString>>([c] { return c->search(); }, [this](const QString&) { reconstruirCards(); });
    reconstruirCards();
}

// The reaction goes first, so that no change of search rebuilds cards on a page being torn down.
RelatoriosPage::~RelatoriosPage()
{
    // The bar lets go of the page's bar controller, which it outlives otherwise.
    reacaoBusca_.reset();
    delete bar_;
}

QWidget* RelatoriosPage::entrada(const QString& rota) const
{
    // isVisibleTo tells whether the tile would show with the page, so it is found even before the
    // page itself is shown; isVisible would be false then.
    for (MenuGrupoWidget* w : cards_)
        for (menu::MenuItemWidget* t : w->tiles())
            if (t->objectName() == rota && t->isVisibleTo(this)) return t;
    return nullptr;
}

void RelatoriosPage::reconstruirCards()
{
    for (MenuGrupoWidget* w : cards_) {
        colunaCards_->removeWidget(w);
        // deleteLater leaves the widget alive until the event loop runs, so it is hidden now to
        // keep the old card from showing beside the new ones.
        w->hide();
        w->deleteLater();
    }
    cards_.clear();
    const QString busca = c_->search.peek();
    const QStringList termos = busca.trimmed().isEmpty() ? QStringList() : c_->matches();
    // The groups are copies made for this call, so each can be moved into its widget.
    for (MenuGrupo& g : c_->menuGruposDisplay()) {
        // An empty or invisible group draws nothing.
        if (!g.visible || g.isEmpty()) continue;
        auto* w = new MenuGrupoWidget(std::move(g), termos);
        // The count of cards so far is the index just after the last one and before the stretch.
        colunaCards_->insertWidget(static_cast<int>(cards_.size()), w);
        cards_.push_back(w);
    }
}

void RelatoriosPage::keyPressEvent(QKeyEvent* event)
{
    handleKeyEvent(event);
    if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

void RelatoriosPage::handleKeyEvent(QKeyEvent* event)
{
    try {
        // An exception must not travel through Qt's event delivery, so it ends here in a dialog.
        // The dialog's task is detached because this function cannot await it.
        BuscaPorTeclado::tratar(event, *appBar_, bar_->field(), true);
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}
