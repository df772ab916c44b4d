#pragma once

#include <optional>

#include <QString>

// The form rules of a catalogue subdomain.
namespace ValidatorSubdominio {
// The message of the first rule the text breaks, or none.
std::optional<QString> validate(const QString& texto);
// The subdomain as addresses and requests use it: lower case, and it must pass the rules
// (their message otherwise).
QString paraEndereco(const QString& texto);
}  // namespace ValidatorSubdominio
