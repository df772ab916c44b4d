/*
 * Holds the four values of a certificate under edit: each setter writes one observable inside an
 * action and returns what it was given, and `toDto` copies the current values out.
 */
#include "modules/administrativo/nfe_config/stores/certificado_digital_store.h"

std::optional<QString> CertificadoDigitalStore::setSenha(std::optional<QString> value)
{
    action([&] { senha = value; });
    return value;
}

std::optional<QDateTime> CertificadoDigitalStore::setVencimento(std::optional<QDateTime> value)
{
    action([&] { vencimento = value; });
    return value;
}

std::optional<QString> CertificadoDigitalStore::setSujeito(std::optional<QString> value)
{
    action([&] { sujeito = value; });
    return value;
}

std::optional<QByteArray> CertificadoDigitalStore::setArquivo(std::optional<QByteArray> value)
{
    action([&] { arquivo = value; });
    return value;
}

CertificadoDigitalDto CertificadoDigitalStore::toDto() const
{
    // The values are positional and must follow the field order of CertificadoDigitalDto; password
    // and subject are both optional strings, so swapping them would still compile.
    return {senha.peek(), vencimento.peek(), sujeito.peek(), arquivo.peek()};
}

QString CertificadoDigitalStore::toString() const
{
    // Receives only whether a value is set, so the secret itself does not reach the formatting.
    const auto oculto = [](bool set) { return set ? QStringLiteral("***") : QStringLiteral("null"); };
    return QStringLiteral("senha: %1,\nvencimento: %2,\nsujeito: %3,\narquivo: %4")
        .arg(oculto(senha.peek().has_value()),
             vencimento.peek() ? vencimento.peek()->toString(Qt::ISODate) : QStringLiteral("null"),
             sujeito.peek().value_or(QStringLiteral("null")), oculto(arquivo.peek().has_value()));
}
