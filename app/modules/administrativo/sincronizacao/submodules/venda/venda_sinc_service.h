#pragma once

#include <memory>
#include <vector>

#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/base/entidade_carga_inicial.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/ganchos_sinc.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

class ClienteSincService;
class PontoImpressaoConfigSincService;
class ProdutoSincService;
class ComplementoSincService;
class OperadorSincService;
class NotaFiscalSincService;
struct OperadorDto;

// Sales at "vendas" of the centralised base.
// Its bases are instantiated once, in venda_sinc_service.cpp.
extern template class BaseSincService<VendaDto, VendaContract>;
extern template class EntidadeSincService<VendaDto, VendaContract, VendaRepositoryLocal>;
extern template class EntidadeComCarga<VendaDto, VendaContract, VendaRepositoryLocal>;
class VendaSincService final : public EntidadeComCarga<VendaDto, VendaContract, VendaRepositoryLocal> {
public:
    explicit VendaSincService(std::shared_ptr<VendaRepositoryLocal> repository = std::make_shared<VendaRepositoryLocal>(),
                              std::shared_ptr<ISincronizacaoRepositoryLocal> fila = std::make_shared<SincronizacaoRepositoryLocal>(),
                              std::shared_ptr<GanchosSinc> ganchos = nullptr)
        : EntidadeComCarga(QStringLiteral("vendas"), QStringLiteral("venda"), QStringLiteral("vendas"), std::move(repository)),
          salvos(ganchos), fila_(std::move(fila)), ganchos_(std::move(ganchos))
    {
    }
    int dadosPorRequisicao() const override { return 20; }

    // A new version goes with every send; a sale other than a counter sale keeps it here too.
    void onSincToCloud(VendaDto& venda) override;
    // A finished attendance or a delivery still queued here is not overwritten: the local
    // version goes first. Then what the sale points to and this device lacks is fetched.
    void antesDeSalvar(VendaDto& venda) override;
    // Tells the screens, silences the new-order alerts, refreshes the waiting deliveries.
    void depoisDeSalvar(const VendaDto& venda) override;

    // The operator of that id: from the list, else fetched once and added to it.
    OperadorDto _tratarOperador(std::vector<OperadorDto>& operadores, const QString& idOperador);

    void listenSaved(FluxoSinc<VendaDto>::Ouvinte o) { salvos.listen(std::move(o)); }
    void disposeListenSaved() { salvos.dispose(); }
    void listenManySaved(FluxoSinc<VendaDto>::Ouvinte o) { salvos.listenMany(std::move(o)); }

    // The open sale of a table or tab on the server; none for 204.
    std::optional<VendaDto> getByIdMesa(const QString& idMesa);
    std::optional<VendaDto> getByIdComanda(const QString& idComanda);
    // POST "finalizarAtendimentos" with "venda" and "vendasADeletar".
    void finalizarAtendimentos(const VendaDto& venda, const std::vector<VendaDto>& vendasADeletar);

    // Only unfinished attendances and deliveries, in pages of 20; finished sales are queued.
    void enviarCargaInicial(const Progresso& progresso) override;

    FluxoSinc<VendaDto> salvos;
    // What a downloaded sale may need first; set by whoever builds the services.
    std::shared_ptr<ClienteSincService> clientes;
    std::shared_ptr<PontoImpressaoConfigSincService> pontos;
    std::shared_ptr<ProdutoSincService> produtos;
    std::shared_ptr<ComplementoSincService> complementos;
    std::shared_ptr<OperadorSincService> operadores;
    std::shared_ptr<NotaFiscalSincService> notas;

protected:
    // Sorted by sale code: sales with receivables and no settlement, then their receivables,
    // then each sale with settlements followed by its receivables, then the rest.
    void salvarPagina(std::vector<VendaDto>& vendas, Batch& batch) override;

private:
    std::optional<VendaDto> abertaEm(const QString& caminho);
    void buscarRelacionados(VendaDto& venda);

    std::shared_ptr<ISincronizacaoRepositoryLocal> fila_;
    std::shared_ptr<GanchosSinc> ganchos_;
};
