#pragma once

#include <vector>

#include <QString>

#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"

struct JsonPatchDocument;

// The attendances' questions to the centralised base ("vendaAtendimento"); the synchronisation
// binds it.
class IVendaAtendimentoSincService {
public:
    virtual ~IVendaAtendimentoSincService() = default;
    virtual bool existsAtendimentoAberto() = 0;
    virtual bool existsAtendimentoAbertoEmMesaOuComanda() = 0;
    virtual bool verificaIdentificadorDisponivel(const QString& identificador) = 0;
    // The records as the base stored them after the patch.
    virtual std::vector<VendaAtendimentoDto> updatePatch(const JsonPatchDocument& documento) = 0;
};
