#pragma once

#include "utilvano/exceptions/app_exception.h"

namespace fiskaro {

// The error of one fiscal field: `message()` is the text, a line feed, "Campo: " and the label.
class CampoInvalidoException : public AppException {
public:
    CampoInvalidoException(QString label, QString texto)
        : AppException(texto + QStringLiteral("\nCampo: ") + label), label_(std::move(label)), texto_(std::move(texto)) {}
    const QString& label() const noexcept { return label_; }
    const QString& texto() const noexcept { return texto_; }

private:
    QString label_;
    QString texto_;
};

// A required field is missing. Callers tell it apart from its base by its type (a missing
// customer field of a note is offered for correction).
class CampoObrigatorioException : public CampoInvalidoException {
public:
    explicit CampoObrigatorioException(QString label)
        : CampoInvalidoException(std::move(label), QStringLiteral("Campo obrigatório não informado.")) {}
};

}  // namespace fiskaro
