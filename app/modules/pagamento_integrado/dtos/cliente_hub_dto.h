#pragma once

#include <optional>

#include <QString>

// This terminal's identity at the payment hub, as the global state builds and keeps it.
struct ClienteHubDto {
    std::optional<qint64> idCliente;
    std::optional<QString> conexaoId;
    QString nome;
    QString cpfCnpj;
    QString empresa;
    QString serial;
};
