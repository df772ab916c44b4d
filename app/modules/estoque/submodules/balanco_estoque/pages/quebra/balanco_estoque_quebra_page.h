#pragma once

#include <memory>

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BalancoEstoqueCadastroController;
class ButtonWidget;
class NenhumRegistroWidget;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
template <typename T>
class Reaction;

// "Resumo do balanço": each counted product with its stock before, the counted quantity and the
// difference; the count is saved or finalised from here. Works on the editor's controller.
class BalancoEstoqueQuebraPage : public QWidget {
    Q_OBJECT
public:
    explicit BalancoEstoqueQuebraPage(std::shared_ptr<BalancoEstoqueCadastroController> controller, QWidget* parent = nullptr);
    ~BalancoEstoqueQuebraPage() override;

    // Saves ("Salvar") or finalises after the confirmation ("Finalizar"), then closes with the
    // saved record; a failure is shown and the page stays.
    QCoro::Task<void> salvarOuFinalizar(bool finalizar);
    ButtonWidget* salvarButton() const { return salvar_; }
    ButtonWidget* finalizarButton() const { return finalizar_; }
    int linhas() const;

private:
    void mostrar();

    std::shared_ptr<BalancoEstoqueCadastroController> controller_;
    QStackedWidget* corpo_ = nullptr;
    QWidget* cabecalho_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    ButtonWidget* salvar_ = nullptr;
    ButtonWidget* finalizar_ = nullptr;
    QWidget* botoes_ = nullptr;
    std::unique_ptr<Reaction<QStringList>> reacao_;
    bool ocupado_ = false;
};
