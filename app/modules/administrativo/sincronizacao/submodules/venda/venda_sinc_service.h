#pragma once

#include <memory>

#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/base/entidade_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

// Sales at "vendas" of the centralised base.
class VendaSincService final : public EntidadeSincService<VendaDto, VendaContract, VendaRepositoryLocal> {
public:
    explicit VendaSincService(std::shared_ptr<VendaRepositoryLocal> repository = std::make_shared<VendaRepositoryLocal>(),
                              std::shared_ptr<ISincronizacaoRepositoryLocal> fila = std::make_shared<SincronizacaoRepositoryLocal>())
        : EntidadeSincService(QStringLiteral("vendas"), QStringLiteral("venda"), QStringLiteral("vendas"), std::move(repository)),
          fila_(std::move(fila))
    {
    }
    int dadosPorRequisicao() const override { return 20; }

    // A new version goes with every send; a sale other than a counter sale keeps it here too.
    void onSincToCloud(VendaDto& venda) override;
    // A finished attendance or a delivery still queued here is not overwritten: the local
    // version goes first.
    void antesDeSalvar(VendaDto& venda) override;

private:
    std::shared_ptr<ISincronizacaoRepositoryLocal> fila_;
};
