#pragma once

#include <functional>
#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/controllers/ambiente_servidor_cloud_controller.h"
#include "shared/module/router.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// "Ambiente do servidor": cloud or a local server by its address; tested before it is stored.
class AmbienteServidorCloudPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    explicit AmbienteServidorCloudPage(std::shared_ptr<AmbienteServidorCloudController> controller, QWidget* parent = nullptr);
    ~AmbienteServidorCloudPage() override;
    QRadioButton* nuvemButton() const { return nuvem_; }
    QRadioButton* redeLocalButton() const { return redeLocal_; }
    QLineEdit* ipField() const { return ip_; }
    QPushButton* testarButton() const { return testar_; }
    QToolButton* salvarButton() const { return salvar_; }
    bool podeSair() override;
    // Validates, refuses a switch between cloud and local network while synchronising, tests the
    // local server, asks when the environment changes, stores, then runs `depois`.
    QCoro::Task<void> saveAction(std::function<void()> depois);

private:
    void atualizar();
    QCoro::Task<void> testarConexao();
    QCoro::Task<void> sair();
    std::shared_ptr<AmbienteServidorCloudController> controller_;
    QRadioButton* nuvem_ = nullptr;
    QRadioButton* redeLocal_ = nullptr;
    QLineEdit* ip_ = nullptr;
    QLabel* ipErro_ = nullptr;
    QPushButton* testar_ = nullptr;
    QLabel* conectado_ = nullptr;
    QToolButton* salvar_ = nullptr;
    std::unique_ptr<Reaction<QString>> reaction_;
    bool validarSempre_ = false;
    bool saindo_ = false;
};
