#pragma once

#include <functional>

#include "shared/components/form/line_edit_form_field.h"

class QLabel;

// "Limite de desconto permitido ao usuário.": a percentage with two decimals behind "%", only
// digits and the comma typed; empty is valid and stores 0, above 100 is refused.
class LimiteDescontoFormField : public LineEditFormField {
    Q_OBJECT
public:
    LimiteDescontoFormField(double inicial, std::function<void(double)> onSaved, QWidget* parent = nullptr);
    void save() override;
    // Disabled (and greyed) while discounts are not restricted; the typed value stays.
    void setHabilitado(bool habilitado);
    // The message for a text, none when it is valid.
    static std::optional<QString> mensagem(const QString& text);

private:
    std::function<void(double)> onSaved_;
    QLabel* prefixo_;
};
