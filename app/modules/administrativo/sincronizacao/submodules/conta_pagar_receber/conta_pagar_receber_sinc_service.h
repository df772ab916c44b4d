#pragma once

#include <memory>

#include "modules/administrativo/sincronizacao/submodules/base/entidade_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"
#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"

// Receivables at "contaPagarReceber" of the centralised base.
class ContaPagarReceberSincService final
    : public EntidadeSincService<ContaPagarReceberDto, ContaPagarReceberContract, IContaPagarReceberRepositoryLocal> {
public:
    explicit ContaPagarReceberSincService(std::shared_ptr<IContaPagarReceberRepositoryLocal> repository =
                                              std::make_shared<ContaPagarReceberRepositoryLocal>())
        : EntidadeSincService(QStringLiteral("contaPagarReceber"), QStringLiteral("conta_pagar_receber"),
                              QStringLiteral("Contas a receber"), std::move(repository))
    {
    }
};
