#pragma once

#include <QString>
#include <QtGlobal>

#include "modules/ordem_pagamento/dtos/dispositivo_pos_vinculado.h"
#include "shared/dtos/base_dto_fields.h"

// A POS terminal paired for payment orders (table config_ordem_pagamento_pos).
struct OrdemPagamentoConfigPosDto : IDispositivoPOSVinculado {
    // Mirrors `base.id` (the row's key); kept for the pickers that name the choice by it.
    QString id;
    qint64 idPos = 0;  // the payment-order service's id of the POS; 0 sends no order
    QString nome;
    QString serial;
    // The row's times as the centralised base exchanges them; the key is `id`.
    BaseDtoFields base;

    OrdemPagamentoConfigPosDto() = default;
    OrdemPagamentoConfigPosDto(QString id, qint64 idPos, QString nome, QString serial)
        : id(std::move(id)), idPos(idPos), nome(std::move(nome)), serial(std::move(serial))
    {
        if (!this->id.isEmpty()) base.id = this->id;
    }

    QString nomeDispositivo() const override { return nome; }
    QString serialDispositivo() const override { return serial; }
    // The app record says nothing of Pix: it is never offered for a Pix charge.
    bool possuiPix() const override { return false; }
    bool deletado() const override { return base.isDeleted(); }

    // What "IGNORAR" answers: no order is sent.
    static OrdemPagamentoConfigPosDto ignorar()
    {
        const QString texto = QStringLiteral("IGNORAR");
        return OrdemPagamentoConfigPosDto(texto, 0, texto, texto);
    }
    bool ignorado() const { return idPos == 0; }

    bool operator==(const OrdemPagamentoConfigPosDto& o) const
    {
        return id == o.id && idPos == o.idPos && nome == o.nome && serial == o.serial && base == o.base;
    }
};
