#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "shared/components/form/form_fields.h"

class QLabel;
class QLineEdit;

// The postal-code field of the address block: key "Cep", label "CEP", mask "#####-###";
// "CEP inválido" below 8 digits, except an empty field that is not required. Its options are
// those of the shared postal-code form field, so the block can take that one in its place.
class CepField : public FormField {
    Q_OBJECT
public:
    struct Options {
        QString text;
        std::function<void(const QString&)> onSaved;
        bool required = false;
        // Every change the user makes, with the masked text.
        std::function<void(const QString&)> onChanged;
        bool enabled = true;
    };
    explicit CepField(Options options, QWidget* parent = nullptr);

    // The block reaches the text and the enabled state through the line edit only.
    QLineEdit* edit() const { return edit_; }
    QString labelText() const;

    bool validate() override;
    void save() override;
    std::optional<QString> errorText() const override;

private:
    Options options_;
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* error_;
};
