/*
 * Keeps one paired terminal as a stored record and shows it through the same interface as a
 * terminal the hub has just announced, so both can go to the naming dialog.
 */
#pragma once

#include <QString>

#include "modules/ordem_pagamento/dtos/dispositivo_pos_vinculado.h"
#include "shared/dtos/base_dto_fields.h"

// A card terminal paired with this device through the payment hub.
struct PagamentoIntegradoPOSDto : IDispositivoPOSVinculado {
    BaseDtoFields base;
    QString nome;
    QString serial;
    bool possuiPixPos = false;

    QString nomeDispositivo() const override { return nome; }
    QString serialDispositivo() const override { return serial; }
    bool possuiPix() const override { return possuiPixPos; }
    bool deletado() const override { return base.isDeleted(); }
    // Compares the base fields too, so equal names and serials alone are not enough.
    bool operator==(const PagamentoIntegradoPOSDto& o) const
    {
        return base == o.base && nome == o.nome && serial == o.serial && possuiPixPos == o.possuiPixPos;
    }
};
