/*
 * Declares the form for one service fee, built from a shared controller and an optional
 * TaxaServicoDto, with its input widgets left public.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class ConfigTaxaServicoCadastroController;
class NumeroFormField;
class QCheckBox;
class QRadioButton;
class TextFormField;

// "Taxa de serviço": name, kind and value, and whether the fee is mandatory.
class ConfigTaxaServicoCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    ConfigTaxaServicoCadastroPage(std::shared_ptr<ConfigTaxaServicoCadastroController> controller,
                                  const std::optional<TaxaServicoDto>& dto, QWidget* parent = nullptr);

    // The widget pointers start null and are valid only once assigned.
    TextFormField* nome = nullptr;
    QRadioButton* percentual = nullptr;
    QRadioButton* valorMonetario = nullptr;
    NumeroFormField* valor = nullptr;
    QCheckBox* obrigatoria = nullptr;

private:
    // Shared ownership keeps the controller alive for as long as the page holds it.
    std::shared_ptr<ConfigTaxaServicoCadastroController> c_;
};
