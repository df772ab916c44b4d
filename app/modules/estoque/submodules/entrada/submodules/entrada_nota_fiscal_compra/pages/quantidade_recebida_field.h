#pragma once

#include <functional>
#include <optional>

#include "shared/components/form/line_edit_form_field.h"

// "Qtd. recebida": a pt-BR decimal with the quantity's decimal places (digits only without
// any); each edit gives the value read (0 when blank). Checked only on save.
class QuantidadeRecebidaField : public LineEditFormField {
    Q_OBJECT
public:
    explicit QuantidadeRecebidaField(std::function<void(double)> onEdit, QWidget* parent = nullptr);

    void setCasas(int casas);
    int casas() const { return casas_; }
    void setTexto(const QString& texto);
    void save() override {}

    // The first rule the text breaks, in order: filled, a number, above zero, at most the maximum.
    static std::optional<QString> mensagem(const QString& text);

protected:
    void userEdited(const QString& text) override;

private:
    std::function<void(double)> onEdit_;
    int casas_ = -1;
};
