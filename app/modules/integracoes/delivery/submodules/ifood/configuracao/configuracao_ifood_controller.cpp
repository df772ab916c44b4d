/*
 * Holds the state behind the iFood settings page and runs its steps. load reads the stored row
 * into an editable store and then fetches the merchant's details. salvar stores that row, fills in
 * merchant and catalogue when none is set, and starts or stops this device's poller. Blocking
 * service calls go through Background::run with copies of what they need, and the fields change
 * only after the co_await. save and load both replace the store object, so a pointer taken from
 * configuracao() must not be kept across either of them.
 */
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_controller.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "shared/classes/background.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// An absent, empty or blanks-only string counts as no text, so a merchant id of "  " is treated as
// not chosen yet.
bool temTexto(const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); }

std::vector<CatalogIFood> lerCatalogos(const QByteArray& resposta)
{
    // With exceptions switched off, malformed JSON gives a discarded value, which is not an array
    // and so ends in the same AppException as a wrong shape.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(resposta.toStdString(), nullptr, false);
    if (!j.is_array()) throw AppException(QStringLiteral("Resposta do iFood inválida: uma lista de catálogos era esperada."));
    std::vector<CatalogIFood> out;
    for (const auto& c : j) {
        // Entries that are not objects are skipped, while an object without a usable id is kept
        // with catalogId empty. `[{"catalogId":"a","context":["DEFAULT",3]}, 7]` gives one
        // catalogue, id "a", context DEFAULT.
        if (!c.is_object()) continue;
        CatalogIFood cat;
        if (c.contains("catalogId") && c["catalogId"].is_string()) cat.catalogId = QString::fromStdString(c["catalogId"].get<std::string>());
        if (c.contains("context") && c["context"].is_array())
            for (const auto& x : c["context"])
                if (x.is_string()) cat.context << QString::fromStdString(x.get<std::string>());
        out.push_back(std::move(cat));
    }
    return out;
}

}  // namespace

ConfiguracaoIFoodController::ConfiguracaoIFoodController(std::shared_ptr<IConfiguracaoIFoodService> service,
                                                         std::shared_ptr<IMerchantIFoodService> merchants)
    : service_(std::move(service)), merchants_(std::move(merchants))
{
}

// The row is shown before the merchant's details arrive: mudou runs once the store exists and
// again at the end. A marketplace failure while reading the details does not fail the load,
// because carregarInfoRestaurante keeps it in its flags. Other exceptions clear isLoading and
// reach the caller.
QCoro::Task<void> ConfiguracaoIFoodController::load()
{
    isLoading = true;
    try {
        // The pair in use is known only once the company was read.
        if (!ApiIFoodCredenciais::producao()) throw ApiIFoodCredenciaisNaoCarregadasException();
        auto service = service_;
        auto fonte = dispositivosService_;
        // Read here rather than in the pool's lambda, which works only on its captured copies. The
        // device list is read only with the centralized base active and a device service set;
        // otherwise it comes back empty.
        const bool base = BaseCentralizadaContext::ativada();
        using Leitura = std::pair<std::optional<ConfiguracaoIFoodDto>, std::vector<DispositivoClienteDto>>;
        QCoro::Task<Leitura> t = Background::run([service, fonte, base] {
            Leitura l{service->getFirst(), {}};
            if (base && fonte) l.second = fonte->getAll();
            return l;
        });
        Leitura lido = co_await std::move(t);
        // With no row stored yet the page edits a new store, so configuracao() is non-null after
        // this line.
        configuracao_ = lido.first ? ConfiguracaoIFoodStoreFactory::fromDto(*lido.first) : ConfiguracaoIFoodStoreFactory::novo();
        dispositivos = std::move(lido.second);
        mudou();
        if (temTexto(configuracao_->merchantId.peek())) co_await carregarInfoRestaurante(configuracao_->merchantId.peek());
    } catch (...) {
        isLoading = false;
        throw;
    }
    isLoading = false;
    mudou();
}

QCoro::Task<void> ConfiguracaoIFoodController::save()
{
    if (!configuracao_) throw AppException(QStringLiteral("Configuração do iFood não carregada."));
    // The DTO is a snapshot taken before the pool call, so edits made to the store while it is
    // being written are not in it, and the rebuild below replaces them with the stored values.
    const ConfiguracaoIFoodDto record = configuracao_->toDto();
    auto service = service_;
    QCoro::Task<ConfiguracaoIFoodDto> t = Background::run([service, record] { return service->saveOrUpdate(record); });
    const ConfiguracaoIFoodDto stored = co_await std::move(t);
    configuracao_ = ConfiguracaoIFoodStoreFactory::fromDto(stored);
    if (!stored.iFoodHabilitado && aviso_) aviso_->stop(EnumIntegrador::iFood, true);
    mudou();
}

QCoro::Task<void> ConfiguracaoIFoodController::deleteRecord()
{
    throw AppException(QStringLiteral("Não é permitido deletar a configuração do iFood."));
    // Makes the function a coroutine, so the exception reaches whoever awaits the task instead of
    // leaving the call itself.
    co_return;
}

QCoro::Task<std::vector<MerchantIFood>> ConfiguracaoIFoodController::restaurantesApi()
{
    auto merchants = merchants_;
    QCoro::Task<std::vector<MerchantIFood>> t = Background::run([merchants] { return merchants->listMerchants(); });
    co_return co_await std::move(t);
}

QCoro::Task<std::vector<CatalogIFood>> ConfiguracaoIFoodController::catalogsApi()
{
    auto service = service_;
    // The id on screen wins over the stored one. salvar depends on this: it picks a merchant and
    // asks for its catalogues before that merchant has been written to the row.
    const std::optional<QString> atual = configuracao_ ? configuracao_->merchantId.peek() : std::nullopt;
    QCoro::Task<std::vector<CatalogIFood>> t = Background::run([service, atual] {
        std::optional<QString> merchant = atual;
        if (!temTexto(merchant))
            if (const std::optional<ConfiguracaoIFoodDto> row = service->getFirst()) merchant = row->merchantId;
        if (!temTexto(merchant)) throw AppException(QStringLiteral("É necessário identificar a loja primeiro."));
        ApiIFoodRequest r;
        r.path = QStringLiteral("/catalog/v2.0/merchants/:merchantId/catalogs");
        r.pathVariables = {{QStringLiteral(":merchantId"), *merchant}};
        return lerCatalogos(ApiIFood(service).execute(r));
    });
    co_return co_await std::move(t);
}

// Clears both error flags, raises the loading flag and tells the page before going to the pool.
// The id is taken by value because the store it came from may be replaced while this waits. A
// failed read leaves the earlier restauranteInfo in place.
QCoro::Task<void> ConfiguracaoIFoodController::carregarInfoRestaurante(std::optional<QString> merchantId)
{
    erroAoReconectarApi = false;
    erroAoCarregarInformacoesRestaurante = false;
    carregandoInformacoesRestaurante = true;
    mudou();
    auto merchants = merchants_;
    std::exception_ptr outro;
    try {
        QCoro::Task<std::shared_ptr<IFoodMerchantDataStore>> t =
            Background::run([merchants, merchantId] { return IFoodMerchantDataStoreFactory::get(merchants, merchantId); });
        restauranteInfo = co_await std::move(t);
    } catch (const AtualizacaoTokenException&) {
        // A token failure sets both flags; the page offers its authorisation link only when the
        // second one is set.
        erroAoCarregarInformacoesRestaurante = true;
        erroAoReconectarApi = true;
    } catch (const ApiIFoodException&) {
        erroAoCarregarInformacoesRestaurante = true;
    } catch (...) {
        // Kept until the loading flag is cleared and the page told, then rethrown; leaving from
        // here would keep the page on its loading case.
        outro = std::current_exception();
    }
    carregandoInformacoesRestaurante = false;
    mudou();
    if (outro) std::rethrow_exception(outro);
}

QCoro::Task<void> ConfiguracaoIFoodController::sincronizarApi()
{
    // Thrown when no catalogue service was set; the page disables its two catalogue buttons in
    // that case through temCatalogo.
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

QCoro::Task<QString> ConfiguracaoIFoodController::selecionarRestaurante(std::vector<MerchantIFood> restaurantes, EscolhaRestaurante escolher)
{
    if (restaurantes.empty()) throw AppException(QStringLiteral("Nenhum restaurante iFood foi encontrado."));
    // A single merchant is taken without asking, and one without an id gives an empty string. With
    // two or more, a missing callback counts the same as closing the dialog without a choice.
    if (restaurantes.size() == 1) co_return restaurantes.front().id.value_or(QString());
    const std::optional<QString> id = escolher ? co_await escolher(std::move(restaurantes)) : std::nullopt;
    if (!id) throw AppException(QStringLiteral("Nenhum restaurante foi selecionado."));
    co_return *id;
}

QString ConfiguracaoIFoodController::selecionarCatalogo(const std::vector<CatalogIFood>& catalogos)
{
    if (catalogos.empty()) throw AppException(QStringLiteral("Nenhum catálogo do iFood foi encontrado."));
    // Points into the caller's vector and is used only until the id is copied out.
    const CatalogIFood* escolhido = nullptr;
    if (catalogos.size() == 1) escolhido = &catalogos.front();
    // The context is the outer loop, so it outranks list order: for A with INDOOR followed by B
    // with DEFAULT, the first pass finds B and A is not chosen. A lone catalogue skips the search
    // whatever its context, but still needs an id.
    for (const QString contexto : {QStringLiteral("DEFAULT"), QStringLiteral("INDOOR")}) {
        if (escolhido) break;
        for (const CatalogIFood& c : catalogos)
            if (c.context.contains(contexto)) {
                escolhido = &c;
                break;
            }
    }
    if (!escolhido || !temTexto(escolhido->catalogId)) throw AppException(QStringLiteral("Nenhum catálogo foi selecionado."));
    return *escolhido->catalogId;
}

QCoro::Task<void> ConfiguracaoIFoodController::salvar(std::function<void(const QString&)> mensagem, EscolhaRestaurante escolher)
{
    auto dizer = [&](const QString& m) {
        if (mensagem) mensagem(m);
    };
    // Leaves only when the store is missing, or has no token and is switched off. Switched off
    // with a token goes on, so the change is stored and the poller stopped; switched on without a
    // token goes on too.
    if (!configuracao_ || !configuracao_->accessToken.peek()) {
        if (!configuracao_ || !configuracao_->habilitado.peek()) co_return;
    }
    co_await save();
    if (configuracao_->habilitado.peek()) {
        // An earlier failure to read the details is retried through load, which reads the row
        // again and replaces the store; that is why the lines below go through configuracao_ each
        // time.
        if (erroAoCarregarInformacoesRestaurante.peek()) co_await load();
        if (!temTexto(configuracao_->merchantId.peek())) {
            dizer(QStringLiteral("Carregando restaurantes..."));
            std::vector<MerchantIFood> restaurantes = co_await restaurantesApi();
            // Set in the store before the details and the catalogues are requested, since
            // catalogsApi takes the merchant from there. The row gets merchant and catalogue
            // together in the second save.
            configuracao_->merchantId = co_await selecionarRestaurante(std::move(restaurantes), escolher);
            dizer(QStringLiteral("Carregando detalhes do restaurante..."));
            co_await carregarInfoRestaurante(configuracao_->merchantId.peek());
            dizer(QStringLiteral("Carregando catálogo do restaurante..."));
            const std::vector<CatalogIFood> catalogos = co_await catalogsApi();
            configuracao_->catalogId = selecionarCatalogo(catalogos);
            co_await save();
        }
        const QString polling = configuracao_->idDispositivoPolling.peek();
        // True without the centralized base, when the chosen device is this one, or when the
        // choice is kIdDispositivoPollingNenhum. With the base active, device "A" and polling set
        // to "B", it is false and the poller here is stopped below.
        const bool este = !BaseCentralizadaContext::ativada() || BaseCentralizadaContext::idDispositivo() == polling ||
                          polling == kIdDispositivoPollingNenhum;
        if (este) {
            dizer(QStringLiteral("Iniciando monitoramento de pedidos..."));
            if (polling_) polling_->start();
            co_return;
        }
    }
    // Reached when the integration is off or another device does the polling; a poller already
    // stopped gets neither message nor call.
    if (polling_ && !polling_->stopped()) {
        dizer(QStringLiteral("Encerrando monitoramento de pedidos..."));
        polling_->stop();
    }
}
