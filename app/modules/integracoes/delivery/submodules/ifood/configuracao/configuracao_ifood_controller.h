#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QStringList>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/stores/configuracao_ifood_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class IAvisoSonoro;
class IDispositivoClienteService;
class IPollingIFood;
class ISincronizacaoIFoodService;

// One catalogue of the merchant, as the catalogue list gives it.
struct CatalogIFood {
    std::optional<QString> catalogId;
    QStringList context;
};

// The marketplace settings page's state: the row being edited, the merchant's details and why
// they cannot be shown, the company's devices for the polling choice. Service calls run on the
// pool; the state changes here, on the UI thread.
class ConfiguracaoIFoodController : public IFormController {
public:
    ConfiguracaoIFoodController(std::shared_ptr<IConfiguracaoIFoodService> service, std::shared_ptr<IMerchantIFoodService> merchants);

    QCoro::Task<void> load() override;
    // Stores the row and rebuilds the store from what was stored; switched off, the iFood sound stops.
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }

    // Reads the merchant's details for the section; a marketplace failure is kept, not thrown.
    QCoro::Task<void> carregarInfoRestaurante(std::optional<QString> merchantId);
    QCoro::Task<std::vector<MerchantIFood>> restaurantesApi();
    // The current merchant's catalogues (the stored row's merchant when the store has none).
    QCoro::Task<std::vector<CatalogIFood>> catalogsApi();
    // The queued catalogue records pushed, or the merchant's catalogue cleared (on the pool).
    QCoro::Task<void> sincronizarApi();
    QCoro::Task<void> limparBaseApi();

    // The page's save: the row, the merchant and catalogue on first enabling, then this device's
    // poller started or stopped. `mensagem` shows each step; `escolher` asks for one of two or
    // more merchants (its id, or none when closed without a choice).
    using EscolhaRestaurante = std::function<QCoro::Task<std::optional<QString>>(std::vector<MerchantIFood>)>;
    QCoro::Task<void> salvar(std::function<void(const QString&)> mensagem, EscolhaRestaurante escolher);
    static QCoro::Task<QString> selecionarRestaurante(std::vector<MerchantIFood> restaurantes, EscolhaRestaurante escolher);
    // One: it; more: the first with "DEFAULT", else the first with "INDOOR".
    static QString selecionarCatalogo(const std::vector<CatalogIFood>& catalogos);

    void setPolling(std::shared_ptr<IPollingIFood> polling) { polling_ = std::move(polling); }
    void setCatalogo(std::shared_ptr<ISincronizacaoIFoodService> catalogo) { catalogo_ = std::move(catalogo); }
    void setDispositivos(std::shared_ptr<IDispositivoClienteService> d) { dispositivosService_ = std::move(d); }
    void setAvisoSonoro(std::shared_ptr<IAvisoSonoro> aviso) { aviso_ = std::move(aviso); }
    bool temCatalogo() const { return catalogo_ != nullptr; }

    ConfiguracaoIFoodStore* configuracao() const { return configuracao_.get(); }
    // Bumped whenever the page has something new to show.
    Observable<int> versao{0};
    void mudou() { versao = versao.peek() + 1; }
    Observable<std::shared_ptr<IFoodMerchantDataStore>> restauranteInfo;
    Observable<bool> carregandoInformacoesRestaurante{false};
    Observable<bool> erroAoCarregarInformacoesRestaurante{false};
    Observable<bool> erroAoReconectarApi{false};
    std::vector<DispositivoClienteDto> dispositivos;

private:
    std::shared_ptr<IConfiguracaoIFoodService> service_;
    std::shared_ptr<IMerchantIFoodService> merchants_;
    std::unique_ptr<ConfiguracaoIFoodStore> configuracao_;
    std::shared_ptr<IPollingIFood> polling_;
    std::shared_ptr<ISincronizacaoIFoodService> catalogo_;
    std::shared_ptr<IDispositivoClienteService> dispositivosService_;
    std::shared_ptr<IAvisoSonoro> aviso_;
};
