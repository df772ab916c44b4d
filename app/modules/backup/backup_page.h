#pragma once

#include <memory>

#include <QWidget>

#include "modules/backup/backup_controller.h"
#include "shared/components/widgets/app_icons.h"

class QProgressDialog;
class QPushButton;

// "Backup": one text and the button that runs the backup flow.
class BackupPage : public QWidget, public IBackupUi {
    Q_OBJECT
public:
    explicit BackupPage(std::shared_ptr<BackupController> controller, QWidget* parent = nullptr);
    QPushButton* botaoBackup() const { return botao_; }

    void showProgress(const QString& text) override;
    void closeProgress() override;
    QCoro::Task<std::optional<EnumSharingMode>> chooseShareMode() override;
    void showSuccess(const QString& message) override;
    void showError(const QString& message) override;

private:
    std::shared_ptr<BackupController> controller_;
    QPushButton* botao_ = nullptr;
    QProgressDialog* progress_ = nullptr;
};

// The page's frame: the app bar with its way back, a scrollable centred column, and sections of a
// large icon, a text and one button.
QWidget* backupSecao(QWidget* parent, AppIcons::Kind icon, const QString& texto, QPushButton* botao);
QWidget* backupAppBar(QWidget* parent, const QString& titulo);
QWidget* backupCorpo(QWidget* parent, QWidget*& coluna);
