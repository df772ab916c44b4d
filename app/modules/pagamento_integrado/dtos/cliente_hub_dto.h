#pragma once

#include <optional>

#include <QString>

// The point-of-sale program that connects to the hub; "codigo" is always 1.
struct PDVHubDto {
    int codigo = 1;
    QString nome = QStringLiteral("Tarmelo");
    QString versao;
};

// This terminal's identity at the payment hub, as the global state builds and keeps it.
struct ClienteHubDto {
    std::optional<qint64> idCliente;
    std::optional<QString> conexaoId;
    QString nome;
    QString cpfCnpj;
    QString empresa;
    QString serial;
    std::optional<PDVHubDto> pdv;
};
