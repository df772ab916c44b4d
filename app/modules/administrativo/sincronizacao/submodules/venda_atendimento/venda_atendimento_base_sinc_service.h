/*
 * Fixes the generic sync service to the attendance record and its contract; the constructor hands
 * the base its two names, and the behaviour is inherited.
 */
#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_contract.h"

// Attendances at "vendaAtendimento" of the centralised base.
class VendaAtendimentoBaseSincService final : public BaseSincService<VendaAtendimentoDto, VendaAtendimentoContract> {
public:
    VendaAtendimentoBaseSincService()
        : BaseSincService(QStringLiteral("vendaAtendimento"), QStringLiteral("venda_atendimento")) {}
};
