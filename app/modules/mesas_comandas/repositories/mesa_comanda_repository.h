#pragma once

#include <vector>

#include <QStringList>

#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"

class Row;

// The grid's one question: which cards are there now. Read-only; one query per call.
class IMesaComandaRepository {
public:
    virtual ~IMesaComandaRepository() = default;
    // Every live table (and a deleted one while an attendance on it is open), by number, then
    // the open walk-ins by identifier. `idsAtendimento` not empty: only those attendances.
    virtual std::vector<MesaComandaDto> getVendasAtendimentosMesasSimples(const QStringList& idsAtendimento = {}) = 0;
    // The tabs with an open attendance, by number, then the open walk-ins.
    virtual std::vector<MesaComandaDto> getVendasAtendimentosComandasSimples(const QStringList& idsAtendimento = {}) = 0;
};

class MesaComandaRepository : public IMesaComandaRepository {
public:
    std::vector<MesaComandaDto> getVendasAtendimentosMesasSimples(const QStringList& idsAtendimento = {}) override;
    std::vector<MesaComandaDto> getVendasAtendimentosComandasSimples(const QStringList& idsAtendimento = {}) override;

    // A result row to a card; a required column that is null or of another type throws.
    static MesaComandaDto cardMesaComandaDtoFromMap(const Row& row);
    // The text and the parameters of either query.
    static QString sql(bool mesas, int quantidadeIds);
};
