#pragma once

#include <memory>
#include <vector>

#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/stores/configuracao_ifood_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

// The marketplace settings page's state: the row being edited, the merchants of the signed-in
// account and the chosen one's status. Service calls run on the pool; the state changes here,
// on the UI thread.
class IPollingIFood;
class ISincronizacaoIFoodService;

class ConfiguracaoIFoodController : public IFormController {
public:
    ConfiguracaoIFoodController(std::shared_ptr<IConfiguracaoIFoodService> service, std::shared_ptr<IMerchantIFoodService> merchants);

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }

    // Reads the merchant's status for the tile; a marketplace failure is kept, not thrown.
    QCoro::Task<void> carregarInfoRestaurante(std::optional<QString> merchantId);
    // The merchants the signed-in account reaches.
    QCoro::Task<void> carregarRestaurantes();
    // The poller a save starts (integration on) or stops; none outside the root.
    void setPolling(std::shared_ptr<IPollingIFood> polling) { polling_ = std::move(polling); }
    // The catalogue push the page's actions run; none outside the root.
    void setCatalogo(std::shared_ptr<ISincronizacaoIFoodService> catalogo) { catalogo_ = std::move(catalogo); }
    bool temCatalogo() const { return catalogo_ != nullptr; }
    // The queued catalogue records pushed, or the merchant's catalogue cleared (on the pool).
    QCoro::Task<void> sincronizarApi();
    QCoro::Task<void> limparBaseApi();

    ConfiguracaoIFoodStore* configuracao() const { return configuracao_.get(); }
    // Bumped whenever the page has something new to show.
    Observable<int> versao{0};
    Observable<std::shared_ptr<IFoodMerchantDataStore>> restauranteInfo;
    Observable<bool> carregandoInformacoesRestaurante{false};
    Observable<bool> erroAoCarregarInformacoesRestaurante{false};
    Observable<bool> erroAoReconectarApi{false};
    QString textoErroRestaurante;
    std::vector<MerchantIFood> restaurantes;

private:
    std::shared_ptr<IConfiguracaoIFoodService> service_;
    std::shared_ptr<IMerchantIFoodService> merchants_;
    std::unique_ptr<ConfiguracaoIFoodStore> configuracao_;
    std::shared_ptr<IPollingIFood> polling_;
    std::shared_ptr<ISincronizacaoIFoodService> catalogo_;
};
