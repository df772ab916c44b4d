/*
 * Declares the page that edits the device's name, a widget that can also refuse to be popped while
 * edits are unsaved. Its button, the Enter key and the question asked on leaving all store the
 * name through saveAction.
 */
#pragma once

#include <functional>
#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/controllers/identificacao_base_centralizada_controller.h"
#include "shared/module/router.h"

class QLabel;
class QLineEdit;
class QToolButton;

// "Identificação": the device's name; closes with true once saved.
class IdentificacaoBaseCentralizadaPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    explicit IdentificacaoBaseCentralizadaPage(std::shared_ptr<IdentificacaoBaseCentralizadaController> controller,
                                               QWidget* parent = nullptr);
    QLineEdit* nomeField() const { return nome_; }
    QLabel* serialLabel() const { return serial_; }
    QToolButton* salvarButton() const { return salvar_; }
    // A false may only postpone the exit: sair then asks and pops the page itself.
    bool podeSair() override;
    // Saves and runs `depois`; a failure is shown and the page stays.
    QCoro::Task<void> saveAction(std::function<void()> depois);

private:
    QCoro::Task<void> sair();
    // Shared, so a save still running keeps it alive after the page is destroyed.
    std::shared_ptr<IdentificacaoBaseCentralizadaController> controller_;
    QLineEdit* nome_ = nullptr;
    QLabel* serial_ = nullptr;
    QToolButton* salvar_ = nullptr;
    // True while the question of sair is open.
    bool saindo_ = false;
};
