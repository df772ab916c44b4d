/*
 * Declares the supplier form page, which shares ownership of its controller and keeps plain
 * pointers to field widgets created with the page as parent. The accessors lend those objects out,
 * so what they return must not be used after the page is gone.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

class EnderecoWidget;
class FornecedorCadastroController;
class TelefoneFormFieldWidget;
class TextFormField;

// "Fornecedor": names, CPF/CNPJ (stored as digits), IE, phone and the address.
class FornecedorCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    FornecedorCadastroPage(std::shared_ptr<FornecedorCadastroController> controller, std::optional<FornecedorDto> fornecedor,
                           QWidget* parent = nullptr);
    ~FornecedorCadastroPage() override;

    TextFormField* nomeFantasia() const { return nomeFantasia_; }
    TextFormField* razaoSocial() const { return razaoSocial_; }
    TextFormField* cpfCnpj() const { return cpfCnpj_; }
    TextFormField* ie() const { return ie_; }
    TelefoneFormFieldWidget* fone() const { return fone_; }
    EnderecoWidget* endereco() const { return endereco_; }
    FornecedorCadastroController& controller() const { return *c_; }

private:
    void atualizarWhatsapp();

    std::shared_ptr<FornecedorCadastroController> c_;
    // The field pointers have no initial value; they are set in the constructor's body and must
    // not be read before that.
    TextFormField* nomeFantasia_;
    TextFormField* razaoSocial_;
    TextFormField* cpfCnpj_;
    TextFormField* ie_;
    TelefoneFormFieldWidget* fone_;
    EnderecoWidget* endereco_;
    // Declared last and so destroyed first: its callback holds a plain pointer to the controller
    // that c_ keeps alive.
    std::unique_ptr<Reaction<QString>> cidadeMudou_;
};
