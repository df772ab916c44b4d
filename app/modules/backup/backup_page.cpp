#include "modules/backup/backup_page.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "shared/plugins/share_services.h"

QWidget* backupAppBar(QWidget* parent, const QString& titulo)
{
    auto* bar = new QLabel(titulo, parent);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setMinimumHeight(48);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setStyleSheet(QStringLiteral("QLabel#appBar { background: palette(highlight); color: palette(highlighted-text); "
                                      "font-size: 18px; font-weight: 600; }"));
    return bar;
}

QWidget* backupSecao(QWidget* parent, const QIcon& icon, const QString& texto, QPushButton* botao)
{
    auto* secao = new QWidget(parent);
    auto* layout = new QVBoxLayout(secao);
    layout->setSpacing(16);
    auto* icone = new QLabel(secao);
    // Platform icons come small: drawn larger for the page's main symbol.
    icone->setPixmap(icon.pixmap(72, 72).scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icone->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(texto, secao);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 15px;"));
    botao->setParent(secao);
    botao->setMinimumHeight(40);
    botao->setMinimumWidth(260);
    layout->addWidget(icone);
    layout->addWidget(label);
    layout->addWidget(botao, 0, Qt::AlignHCenter);
    return secao;
}

BackupPage::BackupPage(std::shared_ptr<BackupController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backupAppBar(this, QStringLiteral("Backup")));
    botao_ = new QPushButton(QStringLiteral("Fazer backup"));
    layout->addStretch();
    layout->addWidget(backupSecao(this, style()->standardIcon(QStyle::SP_DriveHDIcon),
                                  QStringLiteral("Faça backup dos seus dados e salve-os em um local seguro."), botao_));
    layout->addStretch();
    connect(botao_, &QPushButton::clicked, this, [this] { controller_->backup(*this); });
}

void BackupPage::showProgress(const QString& text)
{
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setCancelButton(nullptr);
        progress_->setRange(0, 0);
        progress_->setMinimumDuration(0);
    }
    progress_->setLabelText(text);
    progress_->show();
    QApplication::processEvents();
}

void BackupPage::closeProgress()
{
    if (progress_) progress_->deleteLater();
    progress_ = nullptr;
}

std::optional<EnumSharingMode> BackupPage::chooseShareMode() { return defaultShareServices().ui.chooseShareMode(); }

void BackupPage::showSuccess(const QString& message) { QMessageBox::information(this, QStringLiteral("Backup"), message); }

void BackupPage::showError(const QString& message) { QMessageBox::critical(this, QStringLiteral("Ops!"), message); }
