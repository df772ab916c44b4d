/*
 * Checks a subdomain for length, then for ASCII letters and digits, then for the text "http", and
 * reports the first rule broken. paraEndereco() lower-cases the text before the same check and
 * turns a message into an AppException, so its callers get either a usable subdomain or an
 * exception.
 */
#include "modules/administrativo/catalogo_online/utils/validator_subdominio.h"

#include "shared/exceptions/app_exception.h"

std::optional<QString> ValidatorSubdominio::validate(const QString& texto)
{
    if (texto.size() < 3) return QStringLiteral("O subdomínio deve conter no mínimo 3 caracteres.");
    const QString especiais = QStringLiteral("O subdomínio não pode conter caracter especiais ou espaços em branco.");
    for (const QChar c : texto) {
        const bool asciiAlnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!asciiAlnum) return especiais;  // the underscore too
    }
    // Matches anywhere in the text, so "lojahttp1" is refused too.
    if (texto.contains(QStringLiteral("http"), Qt::CaseInsensitive)) return QStringLiteral("URL inválida.");
    return std::nullopt;
}

QString ValidatorSubdominio::paraEndereco(const QString& texto)
{
    const QString minusculo = texto.toLower();
    if (const auto erro = validate(minusculo)) throw AppException(*erro);
    return minusculo;
}
