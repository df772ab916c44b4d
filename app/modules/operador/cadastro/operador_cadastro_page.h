/*
 * Holds the widgets of the operator form and hands them out through accessors, while a shared
 * controller and a small set of flags tell the page how it is being used. Deleting and skipping
 * are coroutine tasks, so a caller gets a task back and not a finished result.
 */
#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class ComissaoFormField;
class LineEditFormField;
class OperadorCadastroController;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class SenhaFormFieldWidget;
class TextFormField;

// "Usuário": add, change or delete one operator; in the first steps, the optional first
// administrator behind "Habilitar controle de usuários".
class OperadorCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    struct Argumentos {
        bool podeSalvarCaixaOuAtendente = false;
        bool primeirosPassos = false;
        bool editando = false;
    };
    OperadorCadastroPage(std::shared_ptr<OperadorCadastroController> controller, Argumentos argumentos, QWidget* parent = nullptr);
    ~OperadorCadastroPage() override;

    TextFormField* nome() const { return nome_; }
    TextFormField* login() const { return login_; }
    SenhaFormFieldWidget* senha() const { return senha_; }
    SenhaFormFieldWidget* confirmacao() const { return confirmacao_; }
    // Defined out of line, unlike its neighbours: comissao_ is a ComissaoFormField, only
    // forward-declared here, and getting a LineEditFormField from it needs the full type.
    LineEditFormField* comissao() const;
    QRadioButton* funcao(int indice) const;
    QCheckBox* habilitar() const { return habilitar_; }
    QPushButton* pular() const { return pular_; }

    QCoro::Task<void> excluir();
    QCoro::Task<void> pularEtapa();

private:
    OperadorCadastroPage(std::shared_ptr<OperadorCadastroController> controller, Argumentos argumentos, QPushButton* pular,
                         QWidget* parent);
    void preencher();
    void aplicarHabilitar();

    std::shared_ptr<OperadorCadastroController> controller_;
    Argumentos argumentos_;
    // These plain pointers start as null and do not delete their widgets, so the accessors above
    // give null until construction has set them.
    TextFormField* nome_ = nullptr;
    TextFormField* login_ = nullptr;
    SenhaFormFieldWidget* senha_ = nullptr;
    SenhaFormFieldWidget* confirmacao_ = nullptr;
    ComissaoFormField* comissao_ = nullptr;
    QButtonGroup* funcoes_ = nullptr;
    QCheckBox* habilitar_ = nullptr;
    QLabel* aviso_ = nullptr;
    QPushButton* pular_ = nullptr;
};
