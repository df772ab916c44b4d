/*
 * Runs the required check, if asked for, and then the rules in list order, returning the first
 * message or nullopt when none objects.
 */
#include "utilvano/validators/input_validator.h"

namespace utilvano {

InputValidator::InputValidator(QList<Rule> validators, bool isRequired, std::optional<QString> messageError)
    : validators(std::move(validators)), isRequired(isRequired), messageError(std::move(messageError))
{
}

std::optional<QString> InputValidator::validate(const OptionalText& text) const
{
    if (isRequired && RequiredValidator().hasError(text))
        return messageError ? *messageError : RequiredValidator().getMessage();
    for (const Rule& rule : validators) {
        // Null rules are skipped. messageError replaces only the required message; a rule reports
        // its own.
        if (rule && rule->hasError(text))
            return rule->getMessage();
    }
    return std::nullopt;
}

std::optional<QString> InputValidator::required(const OptionalText& text, const std::optional<QString>& messageError)
{
    return InputValidator({}, true, messageError).validate(text);
}

}  // namespace utilvano
