/*
 * Builds a round button that folds a short list of two export actions in and out above it. The
 * open state has no variable of its own: aberto reads it from the hidden flag of acoes_, and
 * setAberto changes that flag and moves focus and size along with it. A click on an action folds
 * the list first and then runs its callback.
 */
#include "shared/components/widgets/exportar_button_widget.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"

namespace {
QToolButton* acao(QWidget* parent, const QString& texto, const QString& icone)
{
    auto* b = new QToolButton(parent);
    b->setText(texto);
    b->setAccessibleName(texto);
    b->setIcon(AppIcons::svg(icone, 20, AppTheme::primary()));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setMinimumHeight(40);
    // The 20 px radius is half the minimum height of 40, which rounds the ends fully.
    b->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #D0D0D0; border-radius: 20px; padding: 4px 14px; }"
                                    "QToolButton:focus, QToolButton:hover { border: 2px solid %1; }")
                         .arg(AppTheme::primary().name()));
    return b;
}
}  // namespace

ExportarButtonWidget::ExportarButtonWidget(std::function<void()> onPdf, std::function<void()> onCsv, QWidget* parent)
    : QWidget(parent), onPdf_(std::move(onPdf)), onCsv_(std::move(onCsv))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    acoes_ = new QWidget(this);
    auto* lista = new QVBoxLayout(acoes_);
    lista->setContentsMargins(0, 0, 0, 0);
    lista->setSpacing(8);
    pdf_ = acao(acoes_, QStringLiteral("Exportar para PDF"), QStringLiteral("icons/pdf_icon.svg"));
    csv_ = acao(acoes_, QStringLiteral("Exportar para CSV"), QStringLiteral("icons/csv_icon.svg"));
    lista->addWidget(pdf_, 0, Qt::AlignRight);
    lista->addWidget(csv_, 0, Qt::AlignRight);
    acoes_->hide();

    botao_ = new QToolButton(this);
    botao_->setToolTip(QStringLiteral("Exportar relatório"));
    botao_->setAccessibleName(QStringLiteral("Exportar relatório"));
    botao_->setIcon(AppIcons::svg(QStringLiteral("icons/file_export_icon.svg"), 26, Qt::white));
    botao_->setIconSize(QSize(26, 26));
    botao_->setFixedSize(56, 56);
    botao_->setFocusPolicy(Qt::StrongFocus);
    botao_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 28px; }"
                                         "QToolButton:focus { border: 3px solid %2; }")
                              .arg(AppTheme::primary().name(), AppTheme::primary().darker(160).name()));
    layout->addWidget(acoes_);
    layout->addWidget(botao_, 0, Qt::AlignRight);

    connect(botao_, &QToolButton::clicked, this, [this] { setAberto(!aberto()); });
    connect(pdf_, &QToolButton::clicked, this, [this] {
        // Folding comes first, so the focus is already back on the main button when the callback
        // runs and whatever the callback focuses keeps it. With an empty callback the click just
        // folds the list.
        setAberto(false);
        if (onPdf_) onPdf_();
    });
    connect(csv_, &QToolButton::clicked, this, [this] {
        setAberto(false);
        if (onCsv_) onCsv_();
    });
}

// Reads the explicit hidden flag, so the answer also holds while this widget or a parent is not on
// screen.
bool ExportarButtonWidget::aberto() const { return !acoes_->isHidden(); }

void ExportarButtonWidget::setAberto(bool aberto)
{
    acoes_->setVisible(aberto);
    // Opening puts the keyboard on the first action; closing returns it to the main button, since
    // the focused action has just vanished. If the widget itself is not visible, closing leaves
    // the focus alone.
    if (aberto) pdf_->setFocus(Qt::OtherFocusReason);
    else if (isVisible()) botao_->setFocus(Qt::OtherFocusReason);
    // The layout skips hidden children, so the height hint is 56 closed and at least 40 + 8 + 40 +
    // 8 + 56 = 152 open.
    adjustSize();
}

void ExportarButtonWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape is used up here only while the list is open; otherwise the base class passes it on,
    // so an enclosing dialog can still react to it.
    if (event->key() == Qt::Key_Escape && aberto()) {
        setAberto(false);
        return;
    }
    QWidget::keyPressEvent(event);
}
