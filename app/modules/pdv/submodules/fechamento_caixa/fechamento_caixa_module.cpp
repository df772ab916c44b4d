#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_module.h"

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"
#include "shared/module/injector.h"

std::vector<ModuleRoute> FechamentoCaixaModule::routes() const
{
    auto pagina = [abrir = abrirCaixa_](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        FechamentoCaixaController::Dependencias d;
        d.service = i.isBound<IFechamentoCaixaService>() ? i.get<IFechamentoCaixaService>() : FechamentoCaixaService::criar();
        if (i.isBound<IDadosEmpresaService>()) d.dadosEmpresa = i.get<IDadosEmpresaService>();
        d.abrirCaixaDialog = abrir;
        auto texto = [&a](const char* chave) -> std::optional<QString> {
            const QVariant v = a.data.value(QString::fromLatin1(chave));
            return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        const QVariant ro = a.data.value(QStringLiteral("read_only"));
        // Absent arguments: this device, no device name, read-only.
        return new FechamentoCaixaPage(std::make_shared<FechamentoCaixaController>(std::move(d)), texto("id_dispositivo"),
                                       texto("nome_dispositivo"), ro.isValid() ? ro.toBool() : true);
    };
    return {ModuleRoute::child(QStringLiteral("/totais_caixa_dispositivos"), pagina),
            ModuleRoute::child(QStringLiteral("/totais_caixa"), pagina)};
}
