/*
 * Builds the stock menu as a column of full-width buttons, one for each function the controller
 * reports as available. A click remembers the row and starts the controller's action without
 * waiting for it; when the page is shown again, that row takes the focus. Mouse and keyboard share
 * one path, since Return clicks the focused button. `linhas_` holds only the visible rows, and
 * both the remembered index and the arrow keys count positions in it.
 */
#include "modules/estoque/estoque_page.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/estoque/estoque_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"
#include "shared/utils/perform_action.h"

EstoquePage::EstoquePage(std::shared_ptr<EstoqueController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("EstoquePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBarWidget(QStringLiteral("Estoque"), {}, this));
    auto* divisor = new QFrame(this);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    layout->addWidget(divisor);

    // One menu entry. `acao` is a pointer to a controller method, so a single loop can build and
    // connect rows with different actions.
    struct Linha {
        const char* chave;
        const char* titulo;
        AppIcons::Kind icone;
        bool visivel;
        QCoro::Task<void> (EstoqueController::*acao)();
    };
    // Availability is read once, while the page is built; a route that becomes available later
    // does not add a row to an existing page.
    const Linha linhas[] = {
        {"balancoEstoque", "Balanço de estoque", AppIcons::Kind::inventory, controller_->temBalancoEstoque(),
         &EstoqueController::onBalancoEstoque},
        {"notasFiscais", "Notas fiscais", AppIcons::Kind::description, controller_->temNotasFiscaisCompra(),
         &EstoqueController::onNotasFiscaisCompra},
        {"entradaManual", "Entrada manual", AppIcons::Kind::localShipping, controller_->temEntradaManual(),
         &EstoqueController::onEntradaManual},
    };
    for (const Linha& l : linhas) {
        if (!l.visivel) continue;
        // The titles contain accented letters and are decoded as UTF-8; the keys are plain ASCII.
        auto* botao = new QPushButton(AppIcons::icon(l.icone, AppTheme::primary(), 24), QString::fromUtf8(l.titulo), this);
        botao->setObjectName(QString::fromLatin1(l.chave));
        botao->setIconSize(QSize(24, 24));
        botao->setMinimumHeight(56);
        botao->setFocusPolicy(Qt::StrongFocus);
        botao->setCursor(Qt::PointingHandCursor);
        botao->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding: 0 16px; min-height: 56px; border: none; border-radius: 0; "
            "border-bottom: 1px solid #e6e6e6; font-size: 15px; color: %1; background: transparent; }"
            "QPushButton:hover { background: rgba(0, 0, 0, 0.04); }"
            "QPushButton:focus { background: rgba(0, 0, 0, 0.08); }")
                                 .arg(AppTheme::font().name()));
        // Taken before the push, so it is this button's own position. If the first entry is
        // hidden, "notasFiscais" gets 0, not 1.
        const int indice = static_cast<int>(linhas_.size());
        connect(botao, &QPushButton::clicked, this, [this, indice, c = controller_, acao = l.acao] {
            linhaAberta_ = indice;
            // The inner lambda captures the controller and the method but not the page, so the
            // action does not touch the page's members after the click.
            detach(performAction([c, acao]() -> QCoro::Task<void> { co_await ((*c).*acao)(); }));
        });
        layout->addWidget(botao);
        linhas_.push_back(botao);
    }
    layout->addStretch(1);
}

EstoquePage::~EstoquePage() = default;

void EstoquePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the page stack has given the focus to its first control (the bar's back button); back
    // from a function, its row has the focus again.
    QTimer::singleShot(0, this, [this] {
        // The index starts at 0, so the first showing focuses the first row. With no rows, 0 < 0
        // is false and nothing is accessed.
        if (linhaAberta_ < static_cast<int>(linhas_.size())) linhas_[static_cast<size_t>(linhaAberta_)]->setFocus(Qt::OtherFocusReason);
    });
}

void EstoquePage::keyPressEvent(QKeyEvent* event)
{
    const auto atual = std::find(linhas_.begin(), linhas_.end(), focusWidget());
    // -1 means that the focus is on none of the rows, for instance on the bar.
    const int i = atual == linhas_.end() ? -1 : static_cast<int>(atual - linhas_.begin());
    const int n = static_cast<int>(linhas_.size());
    switch (event->key()) {
    case Qt::Key_Down:
        // Wraps around: with three rows, 2 leads to 0, and -1 also leads to 0. The test on `n`
        // prevents a remainder by zero.
        if (n) linhas_[static_cast<size_t>((i + 1) % n)]->setFocus(Qt::TabFocusReason);
        return;
    case Qt::Key_Up:
        // Both the first row and no row (-1) lead to the last one, so the index never goes
        // negative.
        if (n) linhas_[static_cast<size_t>(i <= 0 ? n - 1 : i - 1)]->setFocus(Qt::BacktabFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (i >= 0) linhas_[static_cast<size_t>(i)]->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
