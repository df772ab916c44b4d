#pragma once

#include <vector>

#include <QString>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/dtos/finalizacao_atendimento_dto.h"

class Row;

class IFinalizarAtendimentosRepository {
public:
    virtual ~IFinalizarAtendimentosRepository() = default;
    // The open tabs (free ones too) and then the open walk-ins whose identifier or tab number
    // begins with the text.
    virtual std::vector<FinalizacaoAtendimentoDto> getAtendimentosByIdentificador(const QString& texto) = 0;
};

class FinalizarAtendimentosRepository : public IFinalizarAtendimentosRepository {
public:
    std::vector<FinalizacaoAtendimentoDto> getAtendimentosByIdentificador(const QString& texto) override;

    static const QString& sql();
    // The text as a LIKE prefix pattern, its own "%", "_" and "\" taken literally.
    static QString padraoPrefixo(const QString& texto);
    static FinalizacaoAtendimentoDto fromRow(const Row& row);
};
