#pragma once

#include <QString>

// A configured delivery fee: its name and value.
struct TaxaDeliveryDto {
    QString id;
    QString nome;
    double valor = 0;
    bool operator==(const TaxaDeliveryDto&) const = default;
};
