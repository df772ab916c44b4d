/*
 * Builds a function that, at each call, gathers what a companion device needs to be linked:
 * company, application name and the address of the local server. The stores are looked up once,
 * when the function is made, but their values are read at call time, so later changes are seen.
 */
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/companheiros/vinculacao_companheiro.h"
#include "shared/api/api_context.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/module/injector.h"
#include "shared/repositories/base_centralizada_context.h"

std::function<ContextoVinculacao()> contextoVinculacaoDoApp(Injector& i)
{
    // Weak pointers, so the returned function does not keep the stores alive. Without the
    // application state bound they stay empty and the defaults below apply.
    std::weak_ptr<IEstadoAplicacao> app;
    std::weak_ptr<IEmpresaAtual> empresa;
    std::weak_ptr<BaseCentralizadaStore> base;
    if (i.isBound<IEstadoAplicacao>()) {
        app = i.get<IEstadoAplicacao>();
        empresa = i.get<IEmpresaAtual>();
        base = i.get<BaseCentralizadaStore>();
    }
    return [app, empresa, base] {
        ContextoVinculacaoMonitorKds c;
        c.baseCentralizadaAtiva = BaseCentralizadaContext::ativada();
        c.nomeAplicativo = CustomizacaoApp::padrao().appName;
        if (auto a = app.lock()) {
            auto b = base.lock();
            auto emp = empresa.lock();
            // Either source is enough: the store can turn the flag on but not off.
            c.baseCentralizadaAtiva = c.baseCentralizadaAtiva || (b && b->ativada.peek());
            c.nomeAplicativo = a->customizacaoApp.peek().appName;
            if (const auto& e = emp ? emp->dadosEmpresa.peek() : std::optional<DadosEmpresaDto>()) {
                c.possuiEmpresa = true;
                c.nomeEmpresa = e->nome.value_or(QString());
                c.cpfCnpjEmpresa = e->cpfCnpj.value_or(QString());
            }
        }
        auto api = ApiContext::get();
        c.idCliente = api->idCliente().value_or(0);
        // From here on `base` is this value and hides the captured pointer.
        const BaseCentralizadaApiInfo base = api->baseCentralizada();
        c.redeLocal = !base.ambienteNuvem;
        c.ipServidorLocal = base.ipServidorLocal;
        return c;
    };
}

