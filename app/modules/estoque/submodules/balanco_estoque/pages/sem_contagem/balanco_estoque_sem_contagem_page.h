/*
 * Declares a QWidget whose loading, per-row counting, zeroing and step change run as QCoro
 * coroutines, working through two controllers it shares ownership of. Child widgets are kept as
 * raw pointers that start null, and the flags that record what the user did start false with each
 * new page object.
 */
#pragma once

#include <memory>

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BalancoEstoqueCadastroController;
class BalancoEstoqueSemContagemController;
class ButtonWidget;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
template <typename T>
class Reaction;

// "Produtos sem contagem": products with stock the count left out, to count one by one, zero all
// or skip, before the differences.
class BalancoEstoqueSemContagemPage : public QWidget {
    Q_OBJECT
public:
    BalancoEstoqueSemContagemPage(std::shared_ptr<BalancoEstoqueSemContagemController> controller,
                                  std::shared_ptr<BalancoEstoqueCadastroController> cadastro, QWidget* parent = nullptr);
    // Declared here and defined elsewhere because Reaction is only forward-declared: the
    // unique_ptr member needs the complete type to destroy it, so a destructor defaulted in this
    // header would fail to compile.
    ~BalancoEstoqueSemContagemPage() override;

    QCoro::Task<void> carregar();
    QCoro::Task<void> contar(int linha);
    QCoro::Task<void> zerarTodos();
    QCoro::Task<void> proximoPasso(bool pular);
    ButtonWidget* continuarButton() const { return continuar_; }
    QToolButton* pularButton() const { return pular_; }
    int linhas() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mostrar();

    std::shared_ptr<BalancoEstoqueSemContagemController> controller_;
    std::shared_ptr<BalancoEstoqueCadastroController> cadastro_;
    QStackedWidget* corpo_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    QLabel* grupos_ = nullptr;
    QLabel* erro_ = nullptr;
    QToolButton* pular_ = nullptr;
    ButtonWidget* continuar_ = nullptr;
    QWidget* rodape_ = nullptr;
    std::unique_ptr<Reaction<QStringList>> reacao_;
    bool aberta_ = false;
    bool zerouTodos_ = false;
    bool editouAlgumItem_ = false;
    bool editouTodosItensManualmente_ = false;
};
