#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_repository_local.h"
#include "modules/administrativo/ponto_impressao_config/services/i_ponto_impressao_config_service.h"
#include "shared/repositories/base_service.h"

class ProdutoService;

// Print points. With the centralised base active every write goes there first through the sync
// service; without one bound such a write is refused before anything is written.
class PontoImpressaoConfigService final : public BaseService<PontoImpressaoConfigDto>, public IPontoImpressaoConfigService {
public:
    PontoImpressaoConfigService(std::shared_ptr<PontoImpressaoConfigRepositoryLocal> repository,
                                std::shared_ptr<IPontoImpressaoConfigSincService> sinc, std::shared_ptr<ProdutoService> produtos);

    std::vector<PontoImpressaoConfigDto> getAllPontosImpressaoComImpressaoHabilitada() const override;
    bool temPontoImpressaoConfigurado() const override;
    std::vector<ProdutoDto> getProdutosByIdPontoImpressao(const QString& idPontoImpressao) const override;
    std::vector<ProdutoDto> produtosConfiguradosEmOutroPontoImpressao(const QString& idPontoImpressao) const override;
    void saveOrUpdateProdutosModificados(const std::vector<ProdutoDto>& produtos) override;

    // Registers the link with the linking service, then stores it with the flag on the stored
    // point (only those two fields); an unsaved point gets the link in the returned copy only.
    PontoImpressaoConfigDto vincularMonitorKDS(const std::optional<QString>& codigo, PontoImpressaoConfigDto record,
                                               const ContextoVinculacaoMonitorKds& contexto);
    // Tells the centralised base first when it is active; then clears the link locally.
    std::optional<PontoImpressaoConfigDto> desvincularMonitorKDS(const PontoImpressaoConfigDto& record);
    // The linking service's post; tests and the host may point it elsewhere.
    using PostVinculacao = std::function<nlohmann::ordered_json(const nlohmann::ordered_json&)>;
    void setPostVinculacao(PostVinculacao post) { postVinculacao_ = std::move(post); }

    PontoImpressaoConfigDto onPostBaseCentralizada(const PontoImpressaoConfigDto& record) override;
    PontoImpressaoConfigDto onPutBaseCentralizada(const PontoImpressaoConfigDto& record, Transaction* txn) override;
    // Refuses a point live products use before the base hears of it: the local trigger would
    // refuse it only after the base (and the other terminals) had dropped it.
    std::optional<PontoImpressaoConfigDto> onDeleteBaseCentralizada(const PontoImpressaoConfigDto& record) override;

private:
    IPontoImpressaoConfigSincService& sinc() const;

    std::shared_ptr<PontoImpressaoConfigRepositoryLocal> pontos_;
    std::shared_ptr<IPontoImpressaoConfigSincService> sinc_;
    std::shared_ptr<ProdutoService> produtos_;
    PostVinculacao postVinculacao_;
};
