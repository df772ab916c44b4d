#pragma once

#include "utilvano/validators/validator.h"

#include <QList>

#include <memory>

namespace utilvano {

// The check of one form field: an optional required test, then the rules in order; the first
// message that applies is the one shown under the field.
class InputValidator {
public:
    using Rule = std::shared_ptr<const Validator>;

    explicit InputValidator(QList<Rule> validators = {}, bool isRequired = false,
                            std::optional<QString> messageError = std::nullopt);

    std::optional<QString> validate(const OptionalText& text) const;

    // For fields that only have to be filled.
    static std::optional<QString> required(const OptionalText& text,
                                           const std::optional<QString>& messageError = std::nullopt);

    QList<Rule> validators;
    bool isRequired = false;
    std::optional<QString> messageError;
};

}  // namespace utilvano
