/*
 * Registers the services behind the customer screens and maps the module's paths to their pages.
 * Everything is bound as a lazy singleton, so the list controller that the list pages show is also
 * the one handed to the form. The routes fetch what they need from the injector at the moment a
 * page is opened.
 */
#include "modules/cliente/cliente_module.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"
#include "modules/cidade/cidade_service.h"
#include "modules/cliente/controllers/cliente_busca_controller.h"
#include "modules/cliente/controllers/cliente_cadastro_controller.h"
#include "modules/cliente/pages/cliente_busca_page.h"
#include "modules/cliente/pages/cliente_cadastro_page.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "shared/module/router.h"

namespace {
// Gives null instead of failing when nothing is bound for the type. The services below thus take
// their synchronisation service as optional, and the answer is fixed when the singleton is
// created: a binding added later is not picked up.
template <typename I>
std::shared_ptr<I> seLigado(Injector& i)
{
    return i.isBound<I>() ? i.get<I>() : nullptr;
}
}  // namespace

void ClienteModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ClienteService>([](Injector& i) {
        return std::make_shared<ClienteService>(std::make_shared<ClienteRepositoryLocal>(), seLigado<IClienteSincService>(i));
    });
    // Bound under the interface, so it has to be requested as ICidadeService, not as
    // CidadeService.
    injector.bindLazySingleton<ICidadeService>([](Injector& i) {
        return std::make_shared<CidadeService>(std::make_shared<CidadeRepositoryLocal>(), seLigado<ICidadeSincService>(i));
    });
    injector.bindLazySingleton<IContaPagarReceberService>([] { return std::make_shared<ContaPagarReceberService>(); });
    injector.bindLazySingleton<IFinanceiroConfigService>([](Injector& i) {
        return std::make_shared<FinanceiroConfigService>(std::make_shared<FinanceiroConfigRepositoryLocal>(),
                                                         seLigado<IFinanceiroConfigSincService>(i));
    });
    injector.bindLazySingleton<ClienteBuscaController>([](Injector& i) {
        return std::make_shared<ClienteBuscaController>(i.get<ClienteService>(), seLigado<Router>(i));
    });
}

std::vector<ModuleRoute> ClienteModule::routes() const
{
    // A new form controller per opening, telling the list of this module instance.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        ClienteCadastroController::Servicos s;
        s.cliente = i.get<ClienteService>();
        s.lista = i.get<ClienteBuscaController>();
        s.cidade = i.get<ICidadeService>();
        s.contas = i.get<IContaPagarReceberService>();
        s.financeiroConfig = i.get<IFinanceiroConfigService>();
        auto controller = std::make_shared<ClienteCadastroController>(s);
        std::optional<ClienteDto> cliente;
        const QVariant v = a.data.value(QStringLiteral("cliente"));
        // Both form paths share this factory, so the "cliente" argument, not the path, decides
        // whether the page receives a customer. The type must match exactly; a missing value or
        // one of another type leaves it empty.
        if (v.metaType() == QMetaType::fromType<ClienteDto>()) cliente = v.value<ClienteDto>();
        // A weak pointer, so an open page does not keep the company object alive. If none is bound
        // it stays empty and the lambda answers nullopt.
        std::weak_ptr<IEmpresaAtual> app;
        if (i.isBound<IEmpresaAtual>()) app = i.get<IEmpresaAtual>();
        // Evaluated when the page calls it, so it gives the company's city as it is then, not as
        // it was when the form was opened.
        auto cidadeEmpresa = [app]() -> std::optional<CidadeDto> {
            auto a = app.lock();
            if (!a || !a->dadosEmpresa.peek()) return std::nullopt;
            return a->dadosEmpresa.peek()->endereco.cidade;
        };
        return new ClienteCadastroPage(controller, cliente, cidadeEmpresa);
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) {
                               // Uses the same controller as "buscar"; only the flag tells the two
                               // lists apart.
                               return cliente_pages::listaClientes(a.injector->get<ClienteBuscaController>(), false);
                           }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) {
                               return cliente_pages::listaClientes(a.injector->get<ClienteBuscaController>(), true);
                           }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
    };
}
