#pragma once

#include <optional>

#include <QString>

// This terminal's identity at the payment hub, as far as the global state keeps it; the
// integrated-payment module completes it (its message form and the point-of-sale part).
struct ClienteHubDto {
    std::optional<qint64> idCliente;
    std::optional<QString> conexaoId;
    QString nome;
    QString cpfCnpj;
    QString empresa;
    QString serial;
};
