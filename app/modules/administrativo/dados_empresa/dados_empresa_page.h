/*
 * Declares the form page for the company record, with accessors that expose its fields. The record
 * lives in the shared controller and the address in endereco_, so the page itself keeps only
 * widgets and a few display flags. Some widgets exist only for certain arguments: email_ is null
 * unless the document is editable, and ramos_ and pular_ are null outside the first run, so their
 * accessors can return null.
 */
#pragma once

#include <memory>

#include "modules/administrativo/dados_empresa/dados_empresa_controller.h"
#include "modules/cidade/endereco/endereco_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class CheckboxFormField;
class EnderecoWidget;
class ICidadeService;
class QLabel;
class QPushButton;
class TelefoneFormFieldWidget;
class TextFormField;

// "Dados da empresa": the company record, opened plain, on the first-run path, after a restore
// (document and e-mail editable) or to edit the phone.
class DadosEmpresaPage : public ScaffoldForm {
    Q_OBJECT
public:
    DadosEmpresaPage(std::shared_ptr<DadosEmpresaController> controller, std::shared_ptr<ICidadeService> cidades,
                     DadosEmpresaArgsPage args, QWidget* parent = nullptr);
    ~DadosEmpresaPage() override;

    // The edited picture as stored, once it decodes (with a memory limit); raises otherwise.
    static QByteArray lerLogo(const QByteArray& bytes);

    DadosEmpresaController& dados() const { return *controller_; }
    TextFormField* razaoSocial() const { return razaoSocial_; }
    TextFormField* nome() const { return nome_; }
    TextFormField* cpfCnpj() const { return cpfCnpj_; }
    TextFormField* email() const { return email_; }
    TextFormField* inscricaoEstadual() const { return ie_; }
    TelefoneFormFieldWidget* fone() const { return fone_; }
    QWidget* ramos() const { return ramos_; }
    QWidget* pularButton() const { return pular_; }
    EnderecoStore& endereco() { return endereco_; }
    EnderecoWidget* enderecoWidget() const { return enderecoWidget_; }
    void setLogo(const std::optional<QByteArray>& logo);

private:
    static ScaffoldFormOptions opcoes(const DadosEmpresaArgsPage& args, DadosEmpresaPage* page);
    void preencher();
    // Safe to repeat: it derives labels and visibility from the current state alone.
    void atualizarVisibilidade();
    bool razaoVisivel() const;
    bool ieVisivel() const;
    QCoro::Task<void> pular();
    QCoro::Task<void> escolherLogo();

    std::shared_ptr<DadosEmpresaController> controller_;
    DadosEmpresaArgsPage args_;
    EnderecoStore endereco_;
    // Whether the record was a legal person when last loaded; typing does not change it.
    bool carregadoPj_ = false;
    // Keeps the glide to the phone from running again on a later load.
    bool focouTelefone_ = false;
    QLabel* logo_ = nullptr;
    QWidget* ramos_ = nullptr;
    TextFormField* razaoSocial_ = nullptr;
    TextFormField* nome_ = nullptr;
    TextFormField* cpfCnpj_ = nullptr;
    TextFormField* email_ = nullptr;
    TextFormField* ie_ = nullptr;
    TextFormField* contato_ = nullptr;
    TelefoneFormFieldWidget* fone_ = nullptr;
    EnderecoWidget* enderecoWidget_ = nullptr;
    QWidget* pular_ = nullptr;
    // Declared last so that it is destroyed first: its functions use controller_ and the field
    // pointers.
    std::unique_ptr<Reaction<bool>> pjReaction_;
};
