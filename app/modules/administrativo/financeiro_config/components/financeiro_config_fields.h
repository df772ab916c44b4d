#pragma once

#include <functional>

#include "modules/administrativo/financeiro_config/dtos/enum_tipo_juros.h"
#include "shared/components/form/line_edit_form_field.h"

class QComboBox;
class QLabel;

// "Tipo de juros": the interest types in their order; never invalid.
class TipoJurosFormField : public FormField {
    Q_OBJECT
public:
    TipoJurosFormField(EnumTipoJuros inicial, std::function<void(EnumTipoJuros)> onSaved, QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }
    EnumTipoJuros tipo() const;
    bool validate() override { return true; }
    void save() override;
    std::optional<QString> errorText() const override { return std::nullopt; }

private:
    QComboBox* combo_;
    std::function<void(EnumTipoJuros)> onSaved_;
};

// A percentage with two decimals, typed from the right ("2,50"), behind a "%" prefix; empty
// stores 0. Above 999.999.999.999 it is refused.
class PercentualFormField : public LineEditFormField {
    Q_OBJECT
public:
    static constexpr double kValorMaximo = 999'999'999'999.0;
    PercentualFormField(const QString& label, double inicial, std::function<void(double)> onSaved, QWidget* parent = nullptr);
    void save() override;
    // The text as a number: empty is 0, grouping dots ignored, the comma the decimal point.
    static double valorDe(const QString& text);

private:
    std::function<void(double)> onSaved_;
    QLabel* prefixo_;
};
