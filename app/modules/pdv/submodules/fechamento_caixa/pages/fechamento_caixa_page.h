#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class FechamentoCaixaController;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// "Totais em caixa": one session of one device with its total per form of payment, browsing
// to the sessions before and after it and, in the editable mode, opening and closing the cash
// register of this device.
class FechamentoCaixaPage : public QWidget {
    Q_OBJECT
public:
    FechamentoCaixaPage(std::shared_ptr<FechamentoCaixaController> controller, std::optional<QString> idDispositivo,
                        std::optional<QString> nomeDispositivo, bool readOnly, QWidget* parent = nullptr);
    ~FechamentoCaixaPage() override;

    QCoro::Task<void> carregar();
    // Asks "Confirmar fechamento?" and runs the closing steps.
    QCoro::Task<void> fecharCaixa();

    FechamentoCaixaController& controller() const { return *c_; }
    QToolButton* compartilhar = nullptr;
    QToolButton* imprimir = nullptr;
    QPushButton* anterior = nullptr;
    QPushButton* proximo = nullptr;
    QPushButton* abrirFechar = nullptr;  // absent in the read-only mode
    // The text of every line of the body, top to bottom (for the checks of its look).
    QStringList linhas() const;
    // The loading indicator fills the body.
    bool carregando() const;

protected:
    // The first showing loads the session.
    void showEvent(QShowEvent* event) override;

private:
    void atualizar();
    QCoro::Task<void> rodar(QCoro::Task<void> acao);

    std::shared_ptr<FechamentoCaixaController> c_;
    const bool readOnly_;
    const bool comNome_;
    bool carregado_ = false;
    QStackedWidget* pilha_ = nullptr;
    // Holds the body's lines, built anew for each session shown.
    QScrollArea* rolagem_ = nullptr;
    std::unique_ptr<Reaction<QString>> reacao_;
};
