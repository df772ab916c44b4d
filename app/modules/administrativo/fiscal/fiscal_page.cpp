/*
 * Builds the tax settings index: an app bar above a scrollable column with a list, where choosing
 * the entry asks the controller to open its page.
 */
#include "modules/administrativo/fiscal/fiscal_page.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "modules/administrativo/fiscal/fiscal_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"

FiscalPage::FiscalPage(std::shared_ptr<FiscalController> controller, QWidget* parent) : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("FiscalPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBarWidget(QStringLiteral("Configurações fiscais"), {}, this));
    // Set by scrollable() through the reference; the list and the layout call below depend on it,
    // so that call must come first.
    QWidget* coluna = nullptr;
    outer->addWidget(PageBody::scrollable(this, coluna, 800, false), 1);
    lista_ = new QListWidget(coluna);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setIconSize(QSize(24, 24));
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 10px 4px; }"
                                         "QListWidget::item:selected { background: #ece9f7; color: black; }"));
    // The CFOP entry is left out: no page manages CFOPs.
    new QListWidgetItem(AppIcons::icon(AppIcons::Kind::settings, AppTheme::primary()),
                        QStringLiteral("Saída\nICMS, PIS, COFINS, Simples nacional"), lista_);
    lista_->setCurrentRow(0);
    coluna->layout()->addWidget(lista_);
    // Focus given to the page goes to the list, where row 0 is already current.
    setFocusProxy(lista_);
    // The item is ignored because there is a single entry; a second one would need to be told
    // apart here.
    auto abrir = [this](QListWidgetItem*) {
        auto c = c_;
        // The controller is a parameter, not a capture: parameters are copied into the coroutine,
        // while captures would die with the temporary lambda.
        detach([](std::shared_ptr<FiscalController> c) -> QCoro::Task<void> { co_await c->configuracoesFiscaisSaida(); }(c));
    };
    connect(lista_, &QListWidget::itemActivated, this, abrir);
    connect(lista_, &QListWidget::itemClicked, this, abrir);
}
