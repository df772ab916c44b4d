#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"

// Receivables at "contaPagarReceber" of the centralised base.
class ContaPagarReceberSincService final : public BaseSincService<ContaPagarReceberDto, ContaPagarReceberContract> {
public:
    ContaPagarReceberSincService()
        : BaseSincService(QStringLiteral("contaPagarReceber"), QStringLiteral("conta_pagar_receber")) {}
};
