#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class FechamentoCaixaBuscaController;
class QListWidget;
class QStackedWidget;

// "Totais em caixa": the company's devices to choose from; with nothing to choose it gives way
// to this device's totals.
class FechamentoCaixaBuscaPage : public QWidget {
    Q_OBJECT
public:
    explicit FechamentoCaixaBuscaPage(std::shared_ptr<FechamentoCaixaBuscaController> controller, QWidget* parent = nullptr);
    ~FechamentoCaixaBuscaPage() override;

    QCoro::Task<void> carregar();
    FechamentoCaixaBuscaController& controller() const { return *c_; }
    QListWidget* lista() const { return lista_; }
    // 0 while empty ("Nenhum registro encontrado."), 1 with the list.
    int estado() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void atualizar();
    std::shared_ptr<FechamentoCaixaBuscaController> c_;
    QStackedWidget* pilha_ = nullptr;
    QListWidget* lista_ = nullptr;
    bool carregado_ = false;
    std::unique_ptr<Reaction<size_t>> reacao_;
};
