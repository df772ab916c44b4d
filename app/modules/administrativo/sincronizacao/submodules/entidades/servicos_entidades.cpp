/*
 * Builds the entity services once, links them to each other and puts them behind the interfaces
 * that other modules ask the injector for. `criar` must run first, since `lista`, `vendas` and
 * `ligar` read the object it fills. After that the same service instances are reached two ways: by
 * the engine through `lista`, and by the modules through the bindings of `ligar`. Most bindings go
 * through a small adapter that calls the service, takes the record out of the answer and throws
 * when there is none. A few services implement their module's interface themselves and are bound
 * directly.
 */
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/catalogo_online/services/i_catalogo_online_sinc_service.h"
#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/i_config_balanca_etiquetadora_sinc_service.h"
#include "modules/administrativo/config_taxa_servico/services/i_taxa_servico_sinc_service.h"
#include "modules/integracoes/delivery/submodules/taxa/services/i_taxa_delivery_sinc_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"
#include "modules/administrativo/financeiro_config/services/i_financeiro_config_service.h"
#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/i_ponto_impressao_config_service.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades_impl.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_base_sinc_service.h"
#include "modules/cidade/i_cidade_sinc_service.h"
#include "modules/companheiros/i_companheiros_sinc_services.h"
#include "modules/cliente/services/i_cliente_sinc_service.h"
#include "modules/fornecedor/services/i_fornecedor_sinc_service.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/operador/services/i_operador_sinc_service.h"
#include "modules/ordem_pagamento/services/i_ordem_pagamento_config_pos_sinc_service.h"
#include "modules/operador/services/i_permissoes_sinc_service.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/i_venda_atendimento_sinc_service.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "modules/produto/services/i_unidade_sinc_service.h"
#include "shared/module/injector.h"

namespace {

// Message of the exception thrown by `registro`, so the adapters that unwrap an answer through it
// fail with the same text.
const QString kSemRetorno = QStringLiteral("Não foi possível obter o retorno da nuvem.");

// Takes the record out of a server answer by moving it, even when the argument is an lvalue, so
// the contract must not be read for its record afterwards. The result is returned by value and
// does not depend on the contract's lifetime.
template <typename C>
auto registro(C&& contract)
{
    // Must come before the dereference below, which has no defined result on an empty record.
    if (!contract.record) throw AppException(kSemRetorno);
    return std::move(*contract.record);
}

// Unwraps a batch in order, all or nothing: with three answers of which the second has no record,
// the first is already moved out when the exception leaves, and the caller gets no list at all. An
// empty batch gives an empty list.
template <typename C>
auto registros(std::vector<C> contracts)
{
    std::vector<typename C::Record> out;
    out.reserve(contracts.size());
    // The loop variable is a non-const reference so that each record is moved out of the batch
    // instead of copied.
    for (C& c : contracts) out.push_back(registro(std::move(c)));
    return out;
}

// A module's interface over its entity service: the records of the server's answers.
template <typename I, typename S>
class PostPut : public I {
public:
    // Derived adapters inherit this constructor, which lets `ligarUm` build any of them from the
    // service pointer alone.
    explicit PostPut(std::shared_ptr<S> s) : s_(std::move(s)) {}
    using T = typename std::remove_reference_t<decltype(*std::declval<S>().repository)>::Record;
    // `T` is the record type of the service's repository, worked out at compile time without
    // touching a service. The `override` makes the build fail if the interface's record type
    // differs from it. An exception from the service passes through unchanged; an answer without a
    // record becomes an AppException.
    T post(const T& r) override { return registro(s_->post(r)); }
    T put(const T& r) override { return registro(s_->put(r)); }

protected:
    // Shared with the injector's binding and the engine's list, so a call through the adapter
    // reaches the same instance the engine uses.
    std::shared_ptr<S> s_;
};

// For interfaces that also have an `updatePatch` returning the changed records. One answer without
// a record fails the whole call, although the service has already carried out the patch by then.
template <typename I, typename S>
class ComPatch : public PostPut<I, S> {
public:
    using PostPut<I, S>::PostPut;
    using T = typename PostPut<I, S>::T;
    // The `this->` is required: the base class depends on the template parameters, so a bare `s_`
    // would not be found.
    std::vector<T> updatePatch(const JsonPatchDocument& d) override { return registros(this->s_->updatePatch(d)); }
};

// Cannot use ComPatch because this interface declares `updatePatch` with no result, and an
// override may not change void into a list.
class GrupoSinc final : public PostPut<IGrupoSincService, GrupoSincService> {
public:
    using PostPut::PostPut;
    // The answers are dropped without being unwrapped, so an answer lacking its record raises
    // nothing here, unlike in ComPatch. Exceptions from the service still reach the caller.
    void updatePatch(const JsonPatchDocument& d) override { s_->updatePatch(d); }
};

// Stands apart from PostPut because its `post` returns an optional and so cannot override with a
// plain record.
class ComplementoItemSinc final : public IComplementoItemSincService {
public:
    explicit ComplementoItemSinc(std::shared_ptr<ComplementoItemSincService> s) : s_(std::move(s)) {}
    // A missing record comes back as an empty optional instead of an exception, so the caller has
    // to test the result. `updatePatch` below keeps the strict rule and throws.
    std::optional<ProdComplementoItemDto> post(const ProdComplementoItemDto& item) override { return s_->post(item).record; }
    std::vector<ProdComplementoItemDto> updatePatch(const JsonPatchDocument& d) override { return registros(s_->updatePatch(d)); }

private:
    std::shared_ptr<ComplementoItemSincService> s_;
};

// Adds the unlinking of a KDS monitor to the usual post and put.
class PontoImpressaoSinc final : public PostPut<IPontoImpressaoConfigSincService, PontoImpressaoConfigSincService> {
public:
    using PostPut::PostPut;
    // The result is empty even on success, so callers must not read it as a failure; a failure
    // shows as an exception from the service.
    std::optional<PontoImpressaoConfigDto> desvincularMonitorKds(const QString& idPontoImpressao) override
    {
        // The service takes a whole record, so one is made with just the id set and the other
        // fields at their defaults. It serves to name the print point and is not a full copy of
        // it.
        PontoImpressaoConfigDto p;
        p.base.id = idPontoImpressao;
        s_->desvincularMonitorKds(p);
        return std::nullopt;
    }
};

// Adds the reading of the whole list to post and put.
class DfeConfigSinc final : public PostPut<IDfeConfigSincService, DfeConfigSincService> {
public:
    using PostPut::PostPut;
    // A single answer without a record makes the whole read throw, so a caller never receives a
    // shortened list that looks complete.
    std::vector<DfeConfigDto> getAll() override { return registros(s_->getAll()); }
};

// The writing side of sales; the reading side is ConsultaVendaSinc, which wraps the same service
// instance.
class VendaSinc final : public ComPatch<IVendaSincService, VendaSincService> {
public:
    using ComPatch::ComPatch;
    void finalizarAtendimentos(const VendaDto& venda, const std::vector<VendaDto>& vendasADeletar) override
    {
        s_->finalizarAtendimentos(venda, vendasADeletar);
    }
};

// The reading side of sales, kept under an interface of its own so that a module can ask for a
// sale without depending on the writing one.
class ConsultaVendaSinc final : public IVendaSincConsulta {
public:
    explicit ConsultaVendaSinc(std::shared_ptr<VendaSincService> s) : s_(std::move(s)) {}
    // Two different failures: no answer at all throws NoContentException, while an answer that
    // came without its record throws the AppException of `registro`. Callers that treat "not
    // found" as normal should catch the first.
    VendaDto getById(const QString& idVenda) override
    {
        std::optional<VendaContract> c = s_->getById(idVenda);
        if (!c) throw NoContentException();
        return registro(std::move(*c));
    }
    // This lookup and the next pass the service's optional on as it is, so finding no sale is an
    // empty result here and not an exception as in `getById`.
    std::optional<VendaDto> getByIdComanda(const QString& id) override { return s_->getByIdComanda(id); }
    std::optional<VendaDto> getByIdMesa(const QString& id) override { return s_->getByIdMesa(id); }
    // The sale is passed by non-const reference, so what the service changes is seen in the
    // caller's own object.
    void antesDeSalvar(VendaDto& venda) override { s_->antesDeSalvar(venda); }

private:
    std::shared_ptr<VendaSincService> s_;
};

// Reads one table's settings through the same service that `ligar` binds for writing them.
class ConsultaMesaSinc final : public IMesaConfigSincConsulta {
public:
    explicit ConsultaMesaSinc(std::shared_ptr<MesaConfigSincService> s) : s_(std::move(s)) {}
    // Follows the rule of the sales lookup: no answer gives NoContentException, an answer without
    // a record gives AppException.
    MesaConfigDto getById(const QString& idMesa) override
    {
        std::optional<MesaConfigContract> c = s_->getById(idMesa);
        if (!c) throw NoContentException();
        return registro(std::move(*c));
    }

private:
    std::shared_ptr<MesaConfigSincService> s_;
};

// The attendance questions the tables-and-tabs screens ask the server.
class VendaAtendimentoSinc final : public IVendaAtendimentoSincService {
public:
    bool existsAtendimentoAberto() override { return existe(QStringLiteral("vendaAtendimento/exists/atendimento-aberto")); }
    bool existsAtendimentoAbertoEmMesaOuComanda() override
    {
        return existe(QStringLiteral("vendaAtendimento/exists/atendimento-aberto-mesa-comanda"));
    }
    // Asks by POST with the identifier in the body. The answer must be an object with a boolean
    // `disponivel`: {"disponivel": false} returns false, while {"disponivel": "false"} or a bare
    // list throws, so a malformed answer is not taken for a yes or a no.
    bool verificaIdentificadorDisponivel(const QString& identificador) override
    {
        sinc::Json corpo = sinc::Json::object();
        corpo["identificador"] = identificador.toStdString();
        const sinc::Json r = api_.post(QStringLiteral("vendaAtendimento/disponivel/identificador"), corpo);
        // The order of the tests matters: `contains` has meaning on an object, and reading a
        // missing key of a const JSON value is undefined, so each test guards the next.
        if (!r.is_object() || !r.contains("disponivel") || !r["disponivel"].is_boolean())
            throw sinc::SincContractException(QStringLiteral("vendaAtendimento"), QStringLiteral("disponivel"),
                                              QStringLiteral("esperado um valor lógico"));
        return r["disponivel"].get<bool>();
    }
    std::vector<VendaAtendimentoDto> updatePatch(const JsonPatchDocument& d) override { return registros(base_.updatePatch(d)); }

private:
    // Shared by the two open-attendance questions, which differ in path alone. Returns the boolean
    // `exists` of the answer and throws a contract exception when it is absent or of another type,
    // so that "unknown" is not reported as "none open".
    bool existe(const QString& caminho)
    {
        const sinc::Json r = api_.get(caminho);
        if (!r.is_object() || !r.contains("exists") || !r["exists"].is_boolean())
            throw sinc::SincContractException(QStringLiteral("vendaAtendimento"), QStringLiteral("exists"),
                                              QStringLiteral("esperado um valor lógico"));
        return r["exists"].get<bool>();
    }
    // Both members are built with the adapter itself, not taken from ServicosEntidades, which is
    // why its binding needs no service pointer.
    BaseCentralizadaApi api_;
    VendaAtendimentoBaseSincService base_;
};

// Each binding stays a function of its own: inlined, the forty of them made `ligar` one huge
// function, slow to optimise.
template <typename I, typename A, typename S>
[[gnu::noinline]] void ligarUm(Injector& injector, const std::shared_ptr<S>& s)
{
    // The lambda holds the service by value, so the binding keeps it alive. The adapter is built
    // when the injector first needs the interface, and `S` is deduced while `I` and `A` are named
    // by the caller.
    injector.bindLazySingleton<I>([s] { return std::static_pointer_cast<I>(std::make_shared<A>(s)); });
}

// The service itself, under the interface it implements.
template <typename I, typename S>
[[gnu::noinline]] void ligarProprio(Injector& injector, const std::shared_ptr<S>& s)
{
    // No adapter is made: whoever resolves the interface gets the very object that is in the
    // engine's list, with its state.
    injector.bindLazySingleton<I>([s] { return std::static_pointer_cast<I>(s); });
}

// Fits interfaces that ask for nothing beyond `post` and `put`. If one gains another pure virtual
// method, PostPut stays abstract and the binding stops compiling; it then needs an adapter of its
// own, bound with `ligarUm`.
template <typename I, typename S>
void ligarPostPut(Injector& injector, const std::shared_ptr<S>& s)
{
    ligarUm<I, PostPut<I, S>>(injector, s);
}

}  // namespace

// Defined here because the header merely declares ServicosEntidadesImpl, and the unique_ptr needs
// the complete type to delete it.
ServicosEntidades::~ServicosEntidades() = default;

// Works in three steps: the default members appear with the Impl, then the services that need the
// hooks, the queue or the sales repository are made, and last the services are linked to one
// another. `lista` and `ligar` may be called once it returns.
std::shared_ptr<ServicosEntidades> ServicosEntidades::criar(std::shared_ptr<ISincronizacaoRepositoryLocal> fila,
                                                            std::shared_ptr<GanchosSinc> ganchos)
{
    // Plain `new` because the constructor is private and make_shared could not reach it.
    std::shared_ptr<ServicosEntidades> s(new ServicosEntidades());
    s->impl_ = std::make_unique<ServicosEntidadesImpl>();
    ServicosEntidadesImpl& e = *s->impl_;
    // A null argument is replaced by an empty set of hooks, so the services made below and the
    // `ganchos` accessor get a real object whose functions are simply unset.
    if (!ganchos) ganchos = std::make_shared<GanchosSinc>();
    e.ganchos = ganchos;
    e.ifood = std::make_shared<ConfiguracaoIFoodSincService>(nullptr, ganchos);
    e.catalogo = std::make_shared<CatalogoOnlineSincService>(nullptr, ganchos);
    e.nfe = std::make_shared<NfeConfigSincService>(nullptr, ganchos);
    e.mesasComandas = std::make_shared<ConfigMesasComandasSincService>(nullptr, ganchos);
    e.mesas = std::make_shared<MesaConfigSincService>(nullptr, ganchos);
    // One repository object serves both the sales service and the service that links sales to
    // invoices.
    auto vendasRepo = std::make_shared<VendaRepositoryLocal>();
    // `fila` is moved because this is its last use; `ganchos` is copied because others hold it
    // too.
    e.vendas = std::make_shared<VendaSincService>(vendasRepo, std::move(fila), ganchos);
    e.vinculos = std::make_shared<VincularVendaNotaFiscalSincService>(vendasRepo);
    // The links have to point at the instances of this same object. A separately made service
    // would be a different object from the one the engine runs and the modules write through.
    e.produtos->unidades = e.unidades;
    e.produtos->grupos = e.grupos;
    e.produtos->pontos = e.pontos;
    // Sales draw on six other services. The links run from sales to them and none is set back, so
    // no ring of shared pointers is formed here.
    e.vendas->clientes = e.clientes;
    e.vendas->pontos = e.pontos;
    e.vendas->produtos = e.produtos;
    e.vendas->complementos = e.complementos;
    e.vendas->operadores = e.operadores;
    e.vendas->notas = e.notas;
    return s;
}

// Gives the same object that was handed to the services, so a hook set on it later is visible to
// whoever kept that pointer.
std::shared_ptr<GanchosSinc> ServicosEntidades::ganchos() const { return impl_->ganchos; }

std::shared_ptr<VendaSincService> ServicosEntidades::vendas() const { return impl_->vendas; }

// Returns a new vector of shared pointers, so changing the vector leaves the services and their
// order here untouched. Position has meaning: units, groups and print points come before products,
// and the services that sales are linked to come before sales. A new service must be added here as
// well as to the Impl, or the engine will not see it.
std::vector<std::shared_ptr<ISincService>> ServicosEntidades::lista() const
{
    const ServicosEntidadesImpl& e = *impl_;
    // The engine's order.
    return {e.cidades,      e.configuracaoFiscal, e.financeiro,    e.fechamentos, e.clientes,         e.empresa,
            e.instituicoes, e.fornecedores,       e.unidades,      e.grupos,      e.complementos,     e.complementoItens,
            e.dispositivos, e.pontos,             e.produtos,      e.notas,       e.inutilizacoes,    e.taxasDelivery, e.pix,
            e.ifood,        e.catalogo,           e.operadores,         e.permissoes,    e.sangrias,    e.suprimentos,      e.logs,
            e.fotos,        e.produtosFornecedor, e.nfe,           e.dfe,         e.composicoes,      e.mesasComandas,
            e.comandas,     e.mesas,  e.atendimentos,            e.taxasServico,  e.contas,      e.transferencias,   e.vendas,
            e.vinculos,     e.notasCompra,        e.entradas,      e.ajustes,     e.ordemPagamento,   e.ordemPagamentoPos,
            e.balancos,     e.contaDigital,       e.autorizacoes,       e.balanca,       e.pesavioConfig, e.pesavioVinculacao, e.buscaPreco, e.buscaPrecoVinculacao};
}

// Each binding copies its own service pointer, so the services outlive `servicos` if that is
// released after the call. Nothing is resolved here; adapters are made on first use.
void ServicosEntidades::ligar(Injector& i, std::shared_ptr<ServicosEntidades> servicos)
{
    // Valid during this call alone, so the binding lambdas must capture service pointers and not
    // this reference.
    const ServicosEntidadesImpl& e = *servicos->impl_;
    ligarPostPut<ICidadeSincService>(i, e.cidades);
    ligarPostPut<IConfiguracaoFiscalSincService>(i, e.configuracaoFiscal);
    ligarPostPut<IFinanceiroConfigSincService>(i, e.financeiro);
    ligarPostPut<IClienteSincService>(i, e.clientes);
    ligarPostPut<IDadosEmpresaSincService>(i, e.empresa);
    ligarPostPut<IInstituicaoFinanceiraSincService>(i, e.instituicoes);
    ligarPostPut<IPixConfigSincService>(i, e.pix);
    ligarPostPut<IContaDigitalConfigSincService>(i, e.contaDigital);
    ligarPostPut<IFornecedorSincService>(i, e.fornecedores);
    ligarPostPut<IUnidadeSincService>(i, e.unidades);
    // Bound with its own adapter because the patch of this interface returns nothing.
    ligarUm<IGrupoSincService, GrupoSinc>(i, e.grupos);
    ligarPostPut<IComplementoSincService>(i, e.complementos);
    ligarUm<IComplementoItemSincService, ComplementoItemSinc>(i, e.complementoItens);
    ligarUm<IPontoImpressaoConfigSincService, PontoImpressaoSinc>(i, e.pontos);
    // Products need patching too, hence ComPatch in place of the plain post and put.
    ligarUm<IProdutoSincService, ComPatch<IProdutoSincService, ProdutoSincService>>(i, e.produtos);
    ligarPostPut<IConfiguracaoIFoodSincService>(i, e.ifood);
    ligarPostPut<ICatalogoOnlineSincService>(i, e.catalogo);
    ligarPostPut<IOperadorSincService>(i, e.operadores);
    ligarPostPut<IPermissoesSincService>(i, e.permissoes);
    ligarPostPut<IProdFotoSincService>(i, e.fotos);
    ligarPostPut<INfeConfigSincService>(i, e.nfe);
    ligarUm<IDfeConfigSincService, DfeConfigSinc>(i, e.dfe);
    ligarUm<IProdComposicaoItemSincService, ComPatch<IProdComposicaoItemSincService, ProdComposicaoItemSincService>>(i, e.composicoes);
    ligarPostPut<IConfigMesasComandasSincService>(i, e.mesasComandas);
    ligarPostPut<IComandaConfigSincService>(i, e.comandas);
    ligarPostPut<IMesaConfigSincService>(i, e.mesas);
    ligarPostPut<ITaxaServicoSincService>(i, e.taxasServico);
    ligarPostPut<ITaxaDeliverySincService>(i, e.taxasDelivery);
    ligarPostPut<IConfigBalancaEtiquetadoraSincService>(i, e.balanca);
    ligarPostPut<IAutorizacaoObterXmlSincService>(i, e.autorizacoes);
    ligarPostPut<IBuscaPrecoVinculacaoSincService>(i, e.buscaPrecoVinculacao);
    ligarPostPut<IBuscaPrecoConfigSincService>(i, e.buscaPreco);
    ligarPostPut<IPesavioVinculacaoSincService>(i, e.pesavioVinculacao);
    ligarPostPut<IPesavioConfigSincService>(i, e.pesavioConfig);
    ligarPostPut<IOrdemPagamentoConfigPosSincService>(i, e.ordemPagamentoPos);
    // From here four services are bound as themselves, as they implement the module's interface
    // directly.
    ligarProprio<IProdutoFornecedorSincService>(i, e.produtosFornecedor);
    ligarProprio<INotaFiscalCompraSincService>(i, e.notasCompra);
    ligarProprio<IEntradaSincService>(i, e.entradas);
    ligarProprio<IBalancoEstoqueSincService>(i, e.balancos);
    // Two interfaces over one sales service: each gets its own adapter, but both reach the same
    // instance and its links.
    ligarUm<IVendaSincService, VendaSinc>(i, e.vendas);
    ligarUm<IVendaSincConsulta, ConsultaVendaSinc>(i, e.vendas);
    // The second binding over `e.mesas`, this time for reading; the first, above, is for post and
    // put.
    ligarUm<IMesaConfigSincConsulta, ConsultaMesaSinc>(i, e.mesas);
    // Takes nothing from `e`, since this adapter makes its own API client and base service.
    i.bindLazySingleton<IVendaAtendimentoSincService>([] { return std::static_pointer_cast<IVendaAtendimentoSincService>(std::make_shared<VendaAtendimentoSinc>()); });
}
