/*
 * Shows one button that starts the controller's flow and serves as that flow's user interface. The
 * controller calls back into the page for progress, the sharing choice and the closing dialogs.
 * progress_ is set only while a progress window is open, so the flow can close one and open
 * another. The free functions build the page's frame and its icon, text and button section.
 */
#include "modules/backup/backup_page.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/plugins/share_services.h"
#include "shared/stores/observable.h"

QWidget* backupAppBar(QWidget* parent, const QString& titulo) { return new AppBarWidget(titulo, {}, parent); }

// `coluna` is an output, the column that takes the content; the returned widget is what goes into
// the page's layout.
QWidget* backupCorpo(QWidget* parent, QWidget*& coluna) { return PageBody::scrollable(parent, coluna, 520); }

QWidget* backupSecao(QWidget* parent, AppIcons::Kind icon, const QString& texto, QPushButton* botao)
{
    auto* secao = new QWidget(parent);
    auto* layout = new QVBoxLayout(secao);
    layout->setSpacing(16);
    auto* icone = new QLabel(secao);
    AppIcons::setOn(icone, icon, AppTheme::primary(), 72);
    icone->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(texto, secao);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 15px;"));
    // The section takes the button over, so callers can create it without a parent and it is
    // destroyed with the section.
    botao->setParent(secao);
    botao->setMinimumHeight(40);
    botao->setMinimumWidth(220);
    layout->addWidget(icone);
    layout->addWidget(label);
    // The alignment keeps the button at its own width; without it the layout would stretch it
    // across the column.
    layout->addWidget(botao, 0, Qt::AlignHCenter);
    return secao;
}

BackupPage::BackupPage(std::shared_ptr<BackupController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(backupAppBar(this, QStringLiteral("Backup")));
    QWidget* coluna = nullptr;
    // Has to run before the section is added, as it fills `coluna`. The stretch of 1 gives the
    // body the height the app bar leaves.
    outer->addWidget(backupCorpo(this, coluna), 1);
    botao_ = new QPushButton(QStringLiteral("Fazer backup"));
    coluna->layout()->addWidget(backupSecao(coluna, AppIcons::Kind::backup,
                                            QStringLiteral("Faça backup dos seus dados e salve-os em um local seguro."), botao_));
    // detach lets the flow go on after the click handler returns, so the interface stays
    // responsive.
    connect(botao_, &QPushButton::clicked, this, [this] { detach(controller_->backup(*this)); });
}

void BackupPage::showProgress(const QString& text)
{
    // An open window is reused and only its text changes.
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setCancelButton(nullptr);
        // A range of 0 to 0 shows a busy indicator, since the flow reports no percentage.
        progress_->setRange(0, 0);
        // Qt otherwise waits about four seconds before showing the dialog.
        progress_->setMinimumDuration(0);
    }
    progress_->setLabelText(text);
    progress_->show();
}

void BackupPage::closeProgress()
{
    // Does nothing when no window is open, as when backup closes again after a cancelled choice.
    // Deletion waits for the event loop, but the pointer is cleared at once so the next
    // showProgress makes a new window.
    if (progress_) progress_->deleteLater();
    progress_ = nullptr;
}

QCoro::Task<std::optional<EnumSharingMode>> BackupPage::chooseShareMode()
{
    QCoro::Task<std::optional<EnumSharingMode>> pergunta = defaultShareServices().ui.awaitShareMode();
    co_return co_await std::move(pergunta);
}

// The flow has ended when these are shown: they are opened, not waited for.
void BackupPage::showSuccess(const QString& message) { detach(SuccessDialog::ok(this, message)); }

void BackupPage::showError(const QString& message) { detach(ErrorDialog::show(this, message)); }
