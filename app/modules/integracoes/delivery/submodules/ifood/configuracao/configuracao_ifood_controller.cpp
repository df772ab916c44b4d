#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_controller.h"

#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "shared/classes/background.h"

ConfiguracaoIFoodController::ConfiguracaoIFoodController(std::shared_ptr<IConfiguracaoIFoodService> service,
                                                         std::shared_ptr<IMerchantIFoodService> merchants)
    : service_(std::move(service)), merchants_(std::move(merchants))
{
}

QCoro::Task<void> ConfiguracaoIFoodController::load()
{
    isLoading = true;
    try {
        // The pair in use is known only once the company was read.
        if (!ApiIFoodCredenciais::producao()) throw ApiIFoodCredenciaisNaoCarregadasException();
        auto service = service_;
        auto ler = [service] { return service->getFirst(); };
        QCoro::Task<std::optional<ConfiguracaoIFoodDto>> t = Background::run(ler);
        const std::optional<ConfiguracaoIFoodDto> row = co_await std::move(t);
        configuracao_ = row ? ConfiguracaoIFoodStoreFactory::fromDto(*row) : ConfiguracaoIFoodStoreFactory::novo();
    } catch (...) {
        isLoading = false;
        throw;
    }
    isLoading = false;
    versao = versao.peek() + 1;
    if (configuracao_->configurado.peek()) {
        QCoro::Task<void> r = carregarRestaurantes();
        co_await std::move(r);
        QCoro::Task<void> i = carregarInfoRestaurante(configuracao_->merchantId.peek());
        co_await std::move(i);
    }
}

QCoro::Task<void> ConfiguracaoIFoodController::save()
{
    if (!configuracao_) throw AppException(QStringLiteral("Configuração do iFood não carregada."));
    const ConfiguracaoIFoodDto record = configuracao_->toDto();
    auto service = service_;
    auto salvar = [service, record] { return service->saveOrUpdate(record); };
    QCoro::Task<ConfiguracaoIFoodDto> t = Background::run(salvar);
    const ConfiguracaoIFoodDto stored = co_await std::move(t);
    configuracao_ = ConfiguracaoIFoodStoreFactory::fromDto(stored);
    formChanged = false;
    if (polling_) {
        if (stored.iFoodHabilitado) polling_->start();
        else polling_->stop();
    }
    versao = versao.peek() + 1;
}

QCoro::Task<void> ConfiguracaoIFoodController::deleteRecord()
{
    throw AppException(QStringLiteral("Não é permitido deletar a configuração do iFood."));
    co_return;
}

QCoro::Task<void> ConfiguracaoIFoodController::carregarRestaurantes()
{
    auto merchants = merchants_;
    try {
        auto listar = [merchants] { return merchants->listMerchants(); };
        QCoro::Task<std::vector<MerchantIFood>> t = Background::run(listar);
        restaurantes = co_await std::move(t);
        erroAoCarregarInformacoesRestaurante = false;
        erroAoReconectarApi = false;
    } catch (const AtualizacaoTokenException& e) {
        restaurantes.clear();
        textoErroRestaurante = e.message();
        erroAoCarregarInformacoesRestaurante = true;
        erroAoReconectarApi = true;
    } catch (const std::exception& e) {
        restaurantes.clear();
        textoErroRestaurante = QString::fromUtf8(e.what());
        erroAoCarregarInformacoesRestaurante = true;
    }
    versao = versao.peek() + 1;
}

QCoro::Task<void> ConfiguracaoIFoodController::carregarInfoRestaurante(std::optional<QString> merchantId)
{
    restauranteInfo = nullptr;
    if (!merchantId || merchantId->isEmpty()) co_return;
    carregandoInformacoesRestaurante = true;
    auto merchants = merchants_;
    try {
        auto ler = [merchants, merchantId] { return IFoodMerchantDataStoreFactory::get(merchants, merchantId); };
        QCoro::Task<std::shared_ptr<IFoodMerchantDataStore>> t = Background::run(ler);
        restauranteInfo = co_await std::move(t);
        erroAoCarregarInformacoesRestaurante = false;
        erroAoReconectarApi = false;
    } catch (const AtualizacaoTokenException& e) {
        textoErroRestaurante = e.message();
        erroAoCarregarInformacoesRestaurante = true;
        erroAoReconectarApi = true;
    } catch (const std::exception& e) {
        textoErroRestaurante = QString::fromUtf8(e.what());
        erroAoCarregarInformacoesRestaurante = true;
    }
    carregandoInformacoesRestaurante = false;
    versao = versao.peek() + 1;
}

QCoro::Task<void> ConfiguracaoIFoodController::sincronizarApi()
{
    if (!catalogo_) throw AppException(QStringLiteral("Configuração do iFood não carregada."));
    auto catalogo = catalogo_;
    QCoro::Task<void> t = Background::run([catalogo] { catalogo->sincronizar(); });
    co_await std::move(t);
}

QCoro::Task<void> ConfiguracaoIFoodController::limparBaseApi()
{
    if (!catalogo_) throw AppException(QStringLiteral("Configuração do iFood não carregada."));
    auto catalogo = catalogo_;
    QCoro::Task<void> t = Background::run([catalogo] { catalogo->limparBase(); });
    co_await std::move(t);
}
