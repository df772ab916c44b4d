/*
 * Wires the supplier screens: the imported export module supplies the services, binds() adds the
 * list controller, and routes() builds the pages. The list controller is a singleton shared by the
 * list pages and by each form controller, which is how a save or delete in a form reaches the
 * list. The form's routes differ in path alone; whether a supplier is edited or added depends on
 * the data sent along.
 */
#include "modules/fornecedor/fornecedor_module.h"

#include "modules/cidade/cidade_service.h"
#include "modules/fornecedor/controllers/fornecedor_busca_controller.h"
#include "modules/fornecedor/controllers/fornecedor_cadastro_controller.h"
#include "modules/fornecedor/fornecedor_export_module.h"
#include "modules/fornecedor/pages/fornecedor_busca_page.h"
#include "modules/fornecedor/pages/fornecedor_cadastro_page.h"
#include "shared/module/router.h"

std::vector<std::shared_ptr<Module>> FornecedorModule::imports() const { return {std::make_shared<FornecedorExportModule>()}; }

void FornecedorModule::binds(Injector& injector)
{
    injector.bindLazySingleton<FornecedorBuscaController>([](Injector& i) {
        std::shared_ptr<Router> router;
        // The router is optional: without a binding the list controller gets a null pointer.
        if (i.isBound<Router>()) router = i.get<Router>();
        return std::make_shared<FornecedorBuscaController>(i.get<IFornecedorService>(), router);
    });
}

std::vector<ModuleRoute> FornecedorModule::routes() const
{
    // A new form controller per opening, telling the list of this module instance.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        auto controller = std::make_shared<FornecedorCadastroController>(i.get<IFornecedorService>(), i.get<CidadeService>(),
                                                                         i.get<FornecedorBuscaController>());
        std::optional<FornecedorDto> fornecedor;
        const QVariant v = a.data.value(QStringLiteral("fornecedor"));
        // The type must match exactly. A missing key gives an invalid QVariant, which fails the
        // test as a value of another type does, and the form then opens with the controller's new,
        // empty store.
        if (v.metaType() == QMetaType::fromType<FornecedorDto>()) fornecedor = v.value<FornecedorDto>();
        return new FornecedorCadastroPage(controller, fornecedor);
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) {
                               // The flag is the difference between the two list routes: false
                               // opens the register, true the picker.
                               return new FornecedorBuscaPage(a.injector->get<FornecedorBuscaController>(), false);
                           }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) {
                               return new FornecedorBuscaPage(a.injector->get<FornecedorBuscaController>(), true);
                           }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
    };
}
