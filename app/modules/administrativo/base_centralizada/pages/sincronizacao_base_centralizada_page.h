/*
 * Declares a page with three roles: a widget, a guard that can refuse to be popped, and the
 * interface through which the controller's flows talk to the user. The overrides from emProgresso
 * to cargaInterrompida belong to that last role and return tasks, so a flow can wait for an answer
 * without blocking the event loop.
 */
#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/controllers/sincronizacao_base_centralizada_controller.h"
#include "shared/module/router.h"

class LoadWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// "Sincronização": the switch that activates or deactivates the centralised base on this
// device, the device's name, the server environment and the live status.
class SincronizacaoBaseCentralizadaPage : public QWidget, public IPopGuard, public ISincronizacaoBaseCentralizadaUi {
    Q_OBJECT
public:
    // `backup`: the database backup the download choice offers.
    SincronizacaoBaseCentralizadaPage(std::shared_ptr<SincronizacaoBaseCentralizadaController> controller,
                                      std::function<QCoro::Task<void>(QWidget*)> backup, QWidget* parent = nullptr);
    ~SincronizacaoBaseCentralizadaPage() override;

    // The reference is sure to be valid only as long as the page exists.
    SincronizacaoBaseCentralizadaController& controller() const { return *controller_; }
    QCheckBox* habilitarSwitch() const { return switch_; }
    QPushButton* identificacaoTile() const { return identificacao_; }
    QPushButton* ambienteTile() const { return ambiente_; }
    // Replaced on each redraw, so callers should fetch it anew and not keep it.
    QWidget* statusCard() const { return statusCard_; }
    // Null unless the status is erro.
    QWidget* pendentesCard() const { return pendentesCard_; }

    // A false during a synchronisation may still be followed by a pop, once sair has its answer.
    bool podeSair() override;

    QCoro::Task<void> emProgresso(const QString& mensagem, std::function<QCoro::Task<void>(LoadingDialogController&)> operacao,
                                  bool cancelavel) override;
    QCoro::Task<bool> escolherEnvio() override;
    QCoro::Task<bool> escolherDownload() override;
    QCoro::Task<bool> escolherDesativacao() override;
    QCoro::Task<bool> confirmar(const QString& titulo, const QString& texto, const QString& botao) override;
    QCoro::Task<bool> perguntarPolling() override;
    QCoro::Task<void> sucesso() override;
    QCoro::Task<void> aviso(const QString& texto) override;
    QCoro::Task<void> erro(std::exception_ptr falha) override;
    QCoro::Task<void> cargaInterrompida() override;

private:
    void atualizar();
    void atualizarStatus();
    QCoro::Task<void> carregar();
    QCoro::Task<void> sair();

    // Must stay declared before the reactions: members are destroyed in reverse order, and the
    // reactions hold a raw pointer to this controller.
    std::shared_ptr<SincronizacaoBaseCentralizadaController> controller_;
    std::function<QCoro::Task<void>(QWidget*)> backup_;
    QStackedWidget* body_ = nullptr;
    LoadWidget* loading_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QPushButton* identificacao_ = nullptr;
    QPushButton* ambiente_ = nullptr;
    QVBoxLayout* statusHost_ = nullptr;
    QWidget* statusCard_ = nullptr;
    QWidget* pendentesCard_ = nullptr;
    // True while sair waits for an answer, so a second attempt to leave does not ask twice.
    bool saindo_ = false;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
    std::unique_ptr<Reaction<QString>> estadoReaction_;
};
