#pragma once

#include <functional>

#include "shared/components/form/line_edit_form_field.h"
#include "utilvano/validators/input_validator.h"

class QLabel;

// A stock or price field: only the allowed characters, the amount mask, a prefix ("R$", "%")
// before the text, and the validators.
class NumeroFormField : public LineEditFormField {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString key;
        QString prefix;
        QString permitidos;  // the characters that may be typed
        utilvano::LineEditFormatter::Formatters mascara;
        utilvano::InputValidator validator;
        // After every edit by the user, with the text as it then is.
        std::function<void(const QString&)> onChanged;
        std::function<void(const QString&)> onSaved;
    };
    explicit NumeroFormField(Options options, QWidget* parent = nullptr);
    void save() override;
    // Replaces the mask (another number of decimals) and shows `text`.
    void setMascara(utilvano::LineEditFormatter::Formatters mascara);
    void setTextoSemEditar(const QString& text);
    void setFieldEnabled(bool enabled);
    // A prefix that follows another control ("R$" or "%"); only for a field made with one.
    void setPrefixo(const QString& prefix);

protected:
    void userEdited(const QString& text) override;

private:
    Options options_;
    QLabel* prefixo_ = nullptr;
};

// A pt-BR number of a field ("1.234,5"); blank is 0.
double numeroDoTexto(const QString& text);
