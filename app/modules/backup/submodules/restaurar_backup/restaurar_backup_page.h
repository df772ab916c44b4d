#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/backup/submodules/restaurar_backup/restaurar_backup_controller.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Restaurar backup": from a local file or from a download link, then the success dialog and
// the restart.
class Router;

class RestaurarBackupPage : public QWidget {
    Q_OBJECT
public:
    // `router` opens the company page offered after the restore; without one it is not offered.
    explicit RestaurarBackupPage(std::shared_ptr<RestaurarBackupController> controller, std::weak_ptr<Router> router = {},
                                 QWidget* parent = nullptr);

    QLineEdit* campoLink() const { return link_; }
    QLabel* erroLink() const { return erroLink_; }
    QPushButton* botaoLocal() const { return local_; }
    QPushButton* botaoNuvem() const { return nuvem_; }
    // Validates the field as the form does; true when it passed.
    bool validarFormulario();

    // After a successful restore; replaced in tests.
    std::function<void()> aposRestaurar;

private:
    QCoro::Task<void> restaurarArquivoLocal();
    QCoro::Task<void> restaurar(std::function<void()> acao);
    QCoro::Task<void> mostrarSucesso();

    std::shared_ptr<RestaurarBackupController> controller_;
    std::weak_ptr<Router> router_;
    QLineEdit* link_ = nullptr;
    QLabel* erroLink_ = nullptr;
    QPushButton* local_ = nullptr;
    QPushButton* nuvem_ = nullptr;
    bool validarSempre_ = false;
};
