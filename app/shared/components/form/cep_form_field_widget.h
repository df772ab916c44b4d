#pragma once

#include <functional>

#include "shared/components/form/line_edit_form_field.h"

struct CepFormFieldOptions {
    // The caller's line edit, which keeps its text; the field makes its own without one.
    QLineEdit* edit = nullptr;
    // Shown at start when the field makes its own line edit.
    QString text;
    std::function<void(const QString&)> onSaved;
    bool required = false;
    // Every text the user leaves in the field, already masked ("12345-678").
    std::function<void(const QString&)> onChanged;
    bool enabled = true;
};

// The postal code "#####-###" ("Cep"): fewer than eight digits fail with "CEP inválido"; an
// empty field passes unless required. Looking the address up is the caller's part.
class CepFormFieldWidget : public LineEditFormField {
    Q_OBJECT
public:
    using Options = CepFormFieldOptions;
    explicit CepFormFieldWidget(Options options, QWidget* parent = nullptr);

    void save() override;

protected:
    void userEdited(const QString& text) override;

private:
    Options options_;
};
