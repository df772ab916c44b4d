/*
 * Collects what a PagamentoHub depends on into one copyable struct. Services that are not bound
 * are tolerated, and the company document and base state are looked up at each call, not when the
 * struct is built.
 */
#include "modules/pagamento_integrado/pagamento_hub_fabrica.h"

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "shared/module/injector.h"

PagamentoHubFabrica PagamentoHubFabrica::ligar(Injector& i, std::shared_ptr<PagamentoIntegradoConfigService> config)
{
    PagamentoHubFabrica f;
    PagamentoHub::Dependencias& d = f.dependencias;
    d.config = std::move(config);
    if (i.isBound<IClienteHubAtual>()) d.cliente = i.get<IClienteHubAtual>();
    // The closures hold weak pointers, so they do not keep the stores alive; with the store
    // unbound or gone, they return an empty document or a default BaseCentralizadaDto.
    std::weak_ptr<IEmpresaAtual> empresa;
    if (i.isBound<IEmpresaAtual>()) empresa = i.get<IEmpresaAtual>();
    d.cpfCnpjEmpresa = [empresa] {
        auto e = empresa.lock();
        if (!e) return QString();
        std::optional<DadosEmpresaDto> dados = e->dadosEmpresa.peek();
        if (!dados) dados = e->dadosEmpresaGravados();
        return dados ? dados->cpfCnpj.value_or(QString()) : QString();
    };
    std::weak_ptr<BaseCentralizadaStore> base;
    if (i.isBound<BaseCentralizadaStore>()) base = i.get<BaseCentralizadaStore>();
    d.baseCentralizada = [base] {
        auto b = base.lock();
        return b ? b->toDto() : BaseCentralizadaDto();
    };
    return f;
}
