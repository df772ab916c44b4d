/*
 * Declares the city form page, which shares its controller and keeps plain pointers to three
 * fields that belong to the page as Qt children.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/cidade/cidade_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class CidadeCadastroController;
class TextFormField;
class UfFormFieldWidget;

// "Cidade": IBGE code, name and state of one city.
class CidadeCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    // Without a `cidade` the form shows whatever store the controller already holds, empty for a
    // new one.
    CidadeCadastroPage(std::shared_ptr<CidadeCadastroController> controller, std::optional<CidadeDto> cidade,
                       QWidget* parent = nullptr);
    TextFormField* codigo() const { return codigo_; }
    TextFormField* descricao() const { return descricao_; }
    UfFormFieldWidget* uf() const { return uf_; }

private:
    std::shared_ptr<CidadeCadastroController> c_;
    // Assigned in the constructor body, so they must not be read before it has run that far.
    TextFormField* codigo_;
    TextFormField* descricao_;
    UfFormFieldWidget* uf_;
};
