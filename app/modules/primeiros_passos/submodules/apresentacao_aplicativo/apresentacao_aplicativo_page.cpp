/*
 * Builds the welcome screen and opens the page behind each of its two buttons, company
 * registration and backup restore. A click starts a detached coroutine of the page, which waits on
 * the controller; the controller pushes a route and completes when that push does. A failure comes
 * back up the same path, and the page shows it in an error dialog. The loading widget follows the
 * controller's isLoading flag through a reaction.
 */
#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shared/classes/routing.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "shared/stores/observable.h"

QCoro::Task<void> ApresentacaoAplicativoController::restaurarBackup()
{
    // The local copy keeps the router alive while the push is pending, even if the page and the
    // controller inside it are destroyed. Without a router the call ends quietly and opens
    // nothing.
    auto router = router_;
    if (!router) co_return;
    const QString path = route().module(QStringLiteral("restaurar_backup")).to();
    auto aberta = router->push(path);
    co_await std::move(aberta);
}

QCoro::Task<void> ApresentacaoAplicativoController::cadastrarEmpresa()
{
    auto router = router_;
    if (!router) co_return;
    // A new installation types its document and e-mail here: the record is created by this page.
    const QVariantMap args{{QStringLiteral("primeirosPassos"), true}, {QStringLiteral("editarCpfCnpj"), true}};
    auto aberta = router->push(route().module(QStringLiteral("dados_empresa")).to(), args);
    co_await std::move(aberta);
}

QString ApresentacaoAplicativoController::toString() const
{
    // With isLoading false and the text "Abrindo" this gives "isLoading: false," and, on the next
    // line, "loadingText: Abrindo". Both values go in one arg call, so a "%1" inside the text is
    // not replaced in turn.
    return QStringLiteral("isLoading: %1,\nloadingText: %2")
        .arg(isLoading.value() ? QStringLiteral("true") : QStringLiteral("false"), loadingText.value());
}

ApresentacaoAplicativoPage::ApresentacaoAplicativoPage(std::shared_ptr<Router> router, QWidget* parent)
    : QWidget(parent), controller_(std::move(router))
{
    setObjectName(QStringLiteral("apresentacaoAplicativoPage"));
    setProperty("page", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A column 480 wide at most, scrolling when the window is short.
    QWidget* column = nullptr;
    // The call sets column, which is null until then. The cast below is unchecked and depends on
    // the column having a QVBoxLayout.
    outer->addWidget(PageBody::scrollable(this, column, 480));
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    layout->setContentsMargins(24, 36, 24, 36);
    auto* logo = new QLabel(column);
    logo->setObjectName(QStringLiteral("logoApresentacao"));
    AppIcons::setSvgOn(logo, QStringLiteral("icons/launcher.svg"), 80);
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addSpacing(45);
    auto* heading = new QLabel(QStringLiteral("Comece a usar!"), column);
    heading->setObjectName(QStringLiteral("tituloApresentacao"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; background: transparent; border: none;"));
    layout->addWidget(heading);
    layout->addSpacing(15);
    ButtonOptions primaria;
    primaria.style = ButtonDefaultStyle::primary;
    primaria.shadowEnable = true;
    primaria.key = QStringLiteral("Btn cadastrar empresa");
    // A click handler cannot wait, so the coroutine is detached; onCadastrar catches failures of
    // the opening itself, as nobody awaits it.
    auto* cadastrar = new ButtonWidget([this] { detach(onCadastrar()); }, QStringLiteral("Cadastrar empresa"), primaria, column);
    layout->addWidget(cadastrar);
    layout->addSpacing(10);
    ButtonOptions options;
    options.style = ButtonDefaultStyle::secondary;
    options.shadowEnable = true;
    options.key = QStringLiteral("Btn backup");
    auto* button = new ButtonWidget([this] { detach(onRestaurar()); }, QStringLiteral("Restaurar backup"), options, column);
    layout->addWidget(button);
    // Created after the scrolling body, so as a later sibling it is stacked above it.
    load_ = new LoadWidget(false, QString(), false, this);
    // controller_ is declared before the reaction and so outlives it; the flag read here stays
    // valid for as long as the reaction exists.
    loadingReaction_ = std::make_unique<Reaction<bool>>([this] { return controller_.isLoading.value(); },
                                                        [this](const bool& shown) { load_->setShown(shown); });
}

QCoro::Task<void> ApresentacaoAplicativoPage::onCadastrar()
{
    // Keeps the exception past the handler, since co_await is not allowed inside a catch block. It
    // stays null when the page opened and closed without failure.
    std::exception_ptr failure;
    try {
        co_await controller_.cadastrarEmpresa();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_await ErrorDialog::show(this, failure);
}

QCoro::Task<void> ApresentacaoAplicativoPage::onRestaurar()
{
    std::exception_ptr failure;
    try {
        co_await controller_.restaurarBackup();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_await ErrorDialog::show(this, failure);
}
