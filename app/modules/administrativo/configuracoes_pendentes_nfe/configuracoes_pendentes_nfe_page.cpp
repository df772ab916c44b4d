/*
 * Shows the checklist as a heading and a list of rows, with a loading view in its place while the
 * controller reads. The first show starts the analysis; after that a reaction on the controller's
 * state calls atualizar, which redraws everything from the stores. Choosing a row runs the
 * matching shortcut, which analyses again afterwards. Row positions follow
 * ConfiguracoesPendentesNFeDescription::todas(), and both the drawing and the shortcuts rely on
 * that order.
 */
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_page.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_controller.h"
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

ConfiguracoesPendentesNFePage::ConfiguracoesPendentesNFePage(std::shared_ptr<ConfiguracoesPendentesNFeController> controller,
                                                             QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfiguracoesPendentesNFePage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBarWidget(QStringLiteral("Pendências NFC-e"), {}, this));
    corpo_ = new QStackedWidget(this);
    // The order of insertion matters: atualizar selects the loading view as index 0 and the
    // content as index 1.
    corpo_->addWidget(new LoadWidget(true));
    // Filled in by PageBody::scrollable, so the widgets parented to it can only be created after
    // that call.
    QWidget* coluna = nullptr;
    corpo_->addWidget(PageBody::scrollable(corpo_, coluna, 800, false));
    titulo_ = new QLabel(coluna);
    titulo_->setObjectName(QStringLiteral("totalDisplay"));
    titulo_->setWordWrap(true);
    titulo_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; padding: 8px 0;"));
    lista_ = new QListWidget(coluna);
    lista_->setObjectName(QStringLiteral("configuracoesPendentes"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setIconSize(QSize(28, 28));
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 10px 4px; border-bottom: 1px solid #e0e0e0; }"
                                         "QListWidget::item:selected { background: #ece9f7; color: black; }"));
    lista_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row's second line wraps on a narrow window instead of running past its edge.
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setWordWrap(true);
    lista_->setTextElideMode(Qt::ElideNone);
    for (const auto* d : ConfiguracoesPendentesNFeDescription::todas()) new QListWidgetItem(d->texto, lista_);
    // This makes 252 pixels. The height is fixed and both scroll bars are off, so a longer
    // checklist needs a larger figure here.
    lista_->setFixedHeight(4 * 52 + 44);
    coluna->layout()->addWidget(titulo_);
    coluna->layout()->addWidget(lista_);
    static_cast<QVBoxLayout*>(coluna->layout())->addStretch(1);
    outer->addWidget(corpo_, 1);
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { detach(abrirLinha(lista_->row(item))); });
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { detach(abrirLinha(lista_->row(item))); });
    // Focus given to the page lands on the list, so the arrow keys work without a click.
    setFocusProxy(lista_);

    // A plain pointer is enough in the reaction, since c_ holds the controller and the destructor
    // ends the reaction first.
    ConfiguracoesPendentesNFeController* c = c_.get();
    // Any change of the loading flag, the list or a mark redraws.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Packs the whole state into one number: the loading flag is the lowest bit, and each
            // item adds 2 or 4 times its own power of 8. Not loading, with the first item done and
            // three pending, gives 2*8 + 4*64 + 4*512 + 4*4096 = 18704. Changing one mark
            // therefore always changes the key. An int has room for nine items this way.
            int chave = c->isLoading() ? 1 : 0;
            int i = 1;
            for (const auto& s : c->configuracoesPendentes.items()) chave += (s->completed() ? 2 : 4) * (i *= 8);
            return chave;
        },
        [this](const int&) { atualizar(); });
    // Draws the starting state without waiting for a change.
    atualizar();
}

// Ends the reaction while the widgets and the controller used by its callbacks still exist.
ConfiguracoesPendentesNFePage::~ConfiguracoesPendentesNFePage() { reacao_.reset(); }

void ConfiguracoesPendentesNFePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page reappears; only the first one starts an analysis.
    if (iniciada_) return;
    iniciada_ = true;
    detach(analisar());
}

QCoro::Task<void> ConfiguracoesPendentesNFePage::analisar()
{
    // The page may be deleted while the read is awaited. The QPointer tells whether it still
    // exists, and the local copy of the controller keeps that alive until the coroutine ends.
    QPointer<ConfiguracoesPendentesNFePage> self(this);
    auto c = c_;
    std::exception_ptr falha;
    try {
        co_await c->analyse();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the error is stored and its
        // dialog awaited below.
        falha = std::current_exception();
    }
    if (self && falha) co_await ErrorDialog::show(this, falha);
}

QCoro::Task<void> ConfiguracoesPendentesNFePage::abrirLinha(int linha)
{
    QPointer<ConfiguracoesPendentesNFePage> self(this);
    auto c = c_;
    std::exception_ptr falha;
    try {
        // An index outside 0 to 3 opens nothing and runs no analysis.
        if (linha == 0 || linha == 1) co_await c->dadosEmpresa();
        else if (linha == 2) co_await c->configuracoesFiscais();
        else if (linha == 3) co_await c->configuracoesNFCe();
    } catch (...) {
        falha = std::current_exception();
    }
    if (self && falha) co_await ErrorDialog::show(this, falha);
}

void ConfiguracoesPendentesNFePage::atualizar()
{
    const bool carregando = c_->isLoading.peek();
    corpo_->setCurrentIndex(carregando ? 0 : 1);
    // The rows are hidden now and are redrawn once loading ends.
    if (carregando) return;
    titulo_->setText(c_->totalDisplay.peek());
    const auto& todas = ConfiguracoesPendentesNFeDescription::todas();
    for (int i = 0; i < static_cast<int>(todas.size()); ++i) {
        const auto s = c_->store(todas[i]);
        // An item without a store, as before the first analysis, is drawn as pending.
        const bool feito = s && s->completed.peek();
        QListWidgetItem* item = lista_->item(i);
        item->setIcon(AppIcons::icon(AppIcons::Kind::checkCircle, feito ? QColor(0x2E7D32) : QColor(0xBDBDBD), 28));
        item->setData(Qt::UserRole, feito);
        // Gives assistive tools in words what the icon shows only by colour.
        item->setData(Qt::AccessibleDescriptionRole, feito ? QStringLiteral("concluída") : QStringLiteral("pendente"));
        // Resets the text on every pass, so a CSOSN hint added earlier disappears once the tax
        // settings no longer call for it.
        item->setText(todas[i]->texto);
    }
    // The default taxes may ask more of every product than the checklist itself checks: say so.
    if (const std::optional<ConfiguracaoFiscalDto> fiscal = ConfiguracaoFiscalRepositoryLocal().getFirst();
        fiscal && fiscal->sitTribIcms && fiscal->sitTribIcms->codigo == QStringLiteral("500"))
        if (QListWidgetItem* item = lista_->item(2))
            item->setText(ConfiguracoesPendentesNFeDescription::configuracaoFiscalSaida.texto +
                          QStringLiteral("\nCSOSN 500: informe o código CEST em cada produto."));
    // Selects the first row only when there is no current one, so a redraw keeps the user's place.
    if (!lista_->currentItem()) lista_->setCurrentRow(0);
}
