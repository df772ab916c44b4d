#pragma once

#include <memory>

#include "modules/administrativo/sincronizacao/submodules/base/entidade_carga_inicial.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"
#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"

// Its bases are instantiated once, in conta_pagar_receber_sinc_service.cpp.
extern template class BaseSincService<ContaPagarReceberDto, ContaPagarReceberContract>;
extern template class EntidadeSincService<ContaPagarReceberDto, ContaPagarReceberContract, IContaPagarReceberRepositoryLocal>;
extern template class EntidadeComCarga<ContaPagarReceberDto, ContaPagarReceberContract, IContaPagarReceberRepositoryLocal>;

// Receivables at "contaPagarReceber" of the centralised base.
class ContaPagarReceberSincService final
    : public EntidadeComCarga<ContaPagarReceberDto, ContaPagarReceberContract, IContaPagarReceberRepositoryLocal> {
public:
    explicit ContaPagarReceberSincService(std::shared_ptr<IContaPagarReceberRepositoryLocal> repository =
                                              std::make_shared<ContaPagarReceberRepositoryLocal>())
        : EntidadeComCarga(QStringLiteral("contaPagarReceber"), QStringLiteral("conta_pagar_receber"),
                           QStringLiteral("Contas a receber"), std::move(repository))
    {
    }
    // Receivables without a sale are queued one by one after an upload.
    bool participaDoEnvioInicial() const override { return false; }
    // Only the receivables made without a sale: those of sales come with their sales. The
    // server's pages mix both, so the loop runs to a short or empty page, not to the count.
    void buscarCargaInicial(const Progresso& progresso, const AoTerminar& aoTerminar) override;
    // "contaPagarReceber/count-sem-venda"
    qint64 getCountSemVenda();
};
