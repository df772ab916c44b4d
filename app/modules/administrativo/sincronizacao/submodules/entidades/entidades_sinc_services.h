/*
 * Binds record types, contracts and local repositories into service classes over EntidadeComCarga,
 * which receives the path, table name and description through its constructor. QUELVO_SINC_SERVICE
 * writes the plain ones; classes further down derive from those ending in Base and override hooks
 * around saving and sending. When a change is applied, antesDeSalvar runs before the transaction
 * and depoisDeSalvar after its commit, so related records are fetched first, and pollers and
 * listeners react to committed data. Several services share one GanchosSinc, through which they
 * call back into the application.
 */
#pragma once

// The synchronisation services of the entities, one per synchronised table, in the engine's
// order. Each has its path, entity name (its repository's table), description, page size and
// contract; a few have hooks. Only the root module, the engine's list and tests include this.

#include <memory>

#include "modules/administrativo/autorizacao_obter_xml/autorizacao_obter_xml_repository_local.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/dfe_config/dfe_config_repository_local.h"
#include "modules/administrativo/financeiro_config/financeiro_config_repository_local.h"
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"
#include "modules/administrativo/instituicao_financeira/instituicao_financeira_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_repository_local.h"
#include "modules/administrativo/pix_config/repositories/config_pix_repository_local.h"
#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/base/entidade_carga_inicial.h"
#include "modules/administrativo/sincronizacao/submodules/base/tabela_como_entidade.h"
#include "modules/administrativo/sincronizacao/submodules/caixa/caixa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/canais_venda/canais_venda_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/config_fiscal/config_fiscal_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/ganchos_sinc.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/administrativo/sincronizacao/submodules/mesas_comandas/mesas_comandas_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/nota_fiscal/nota_fiscal_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/pagamentos/pagamentos_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/perifericos/perifericos_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/busca_preco/repositories/busca_preco_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/repositories/cliente_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/repositories/operador_repository_local.h"
#include "modules/operador/repositories/permissoes_repository_local.h"
#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pesavio/repositories/pesavio_config_repository_local.h"
#include "modules/pesavio/repositories/pesavio_vinculacao_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/prod_foto_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"

// The fiscal and financial settings keep their older byte-level contracts; these carry them
// through the sync services' JSON.
class ConfiguracaoFiscalSincContract final : public ISincContract<ConfiguracaoFiscalDto> {
public:
    using ISincContract::ISincContract;
    // The inner contract is parsed before either member is assigned, so a parse error leaves
    // record and idDispositivo as they were.
    void fromJson(const nlohmann::ordered_json& json) override;
    // Works on a temporary contract and costs one serialisation plus one parse per call.
    nlohmann::ordered_json toJson() const override;
};
// Same bridge for the financial settings. The inherited constructors let it be built like any
// other ISincContract.
class FinanceiroConfigSincContract final : public ISincContract<FinanceiroConfigDto> {
public:
    using ISincContract::ISincContract;
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

namespace sinc {
// Lets a constructor accept nullptr and still hold a usable repository. R must have a default
// constructor even where callers pass their own, because the make_shared<R>() branch is compiled
// either way.
template <typename R>
std::shared_ptr<R> repositorio(std::shared_ptr<R> r)
{
    // r is this function's own copy, so moving from it does not touch the caller's pointer.
    return r ? std::move(r) : std::make_shared<R>();
}
}  // namespace sinc

// One service: its class, record, contract, repository interface, repository made by default,
// path, description and page size. The constructor that makes the default repository is defined
// with the destructor: made here, every unit including this header instantiated every repository.
#define QUELVO_SINC_SERVICE(Nome, Dto, Contrato, IRepo, Repo, caminho, descricao, pagina)                             \
    class Nome : public EntidadeComCarga<Dto, Contrato, IRepo> {                                                      \
    public:                                                                                                           \
        using RepositorioPadrao = Repo;                                                                               \
        explicit Nome(std::shared_ptr<IRepo> r = nullptr); /* defined in entidades_bases_N.cpp */                     \
        ~Nome() override; /* defined in entidades_bases_N.cpp, with the vtable */                                     \
        int dadosPorRequisicao() const override { return pagina; }                                                    \
                                                                                                                      \
    private:                                                                                                          \
        Nome(std::shared_ptr<IRepo> r, int)                                                                           \
            : EntidadeComCarga(QStringLiteral(caminho), r->getTableName(), QStringLiteral(descricao), r) {}           \
    }

// The macro's private constructor takes an extra int only to differ from the public one. It reads
// the entity name with r->getTableName(), so r must already be set when it is called. It passes r
// as a copy on purpose: the order in which arguments are evaluated is not fixed, and a move could
// empty r before getTableName() is called on it.
QUELVO_SINC_SERVICE(CidadeSincService, CidadeDto, CidadeContract, ICidadeRepositoryLocal, CidadeRepositoryLocal, "cidades",
                    "cidades", 200);
// Uses the bridging contract declared above, because ConfiguracaoFiscalContract itself reads and
// writes bytes instead of a JSON tree.
QUELVO_SINC_SERVICE(ConfiguracaoFiscalSincService, ConfiguracaoFiscalDto, ConfiguracaoFiscalSincContract,
                    IConfiguracaoFiscalRepositoryLocal, ConfiguracaoFiscalRepositoryLocal, "configuracoesfiscais",
                    "configuração fiscal", 200);
// Needs FinanceiroConfigSincContract for the same reason as the fiscal settings.
QUELVO_SINC_SERVICE(FinanceiroConfigSincService, FinanceiroConfigDto, FinanceiroConfigSincContract, IFinanceiroConfigRepositoryLocal,
                    FinanceiroConfigRepositoryLocal, "financeiroconfigs", "configurações financeiras", 200);
// The paths follow no single spelling: this one is capitalised, while "cidades" is not. Take a
// path as it stands here and do not derive it from the class or table name.
QUELVO_SINC_SERVICE(FechamentoCaixaSincService, FechamentoCaixaDto, FechamentoCaixaContract, IFechamentoCaixaRepositoryLocal,
                    FechamentoCaixaRepositoryLocal, "FechamentosCaixas", "fechamentos de caixa", 200);
// The page size becomes the limit of each read in enviarPaginas: with 200, a table of 450 rows is
// sent in pages of 200, 200 and 50.
QUELVO_SINC_SERVICE(ClienteSincService, ClienteDto, ClienteContract, IClienteRepositoryLocal, ClienteRepositoryLocal, "clientes",
                    "clientes", 200);
QUELVO_SINC_SERVICE(DadosEmpresaSincService, DadosEmpresaDto, DadosEmpresaContract, IDadosEmpresaRepositoryLocal,
                    DadosEmpresaRepositoryLocal, "dadosempresas", "dados da empresa", 200);
QUELVO_SINC_SERVICE(InstituicaoFinanceiraSincService, InstituicaoFinanceiraDto, InstituicaoFinanceiraContract,
                    IInstituicaoFinanceiraRepositoryLocal, InstituicaoFinanceiraRepositoryLocal, "instituicaoFinanceira",
                    "instituições financeiras", 200);
QUELVO_SINC_SERVICE(FornecedorSincService, FornecedorDto, FornecedorContract, IFornecedorRepositoryLocal, FornecedorRepositoryLocal,
                    "fornecedores", "fornecedores", 200);
// Here the interface and the default repository are the same class, so a replacement passed to the
// constructor must derive from that concrete class.
QUELVO_SINC_SERVICE(UnidadeSincService, ProdUnidadeDto, UnidadeContract, ProdUnidadeRepositoryLocal, ProdUnidadeRepositoryLocal,
                    "unidades", "unidades", 200);
// GrupoSincService reads through the same repository class to fill the add-on lists of its
// subgroups, so a change to ProdComplementoRepositoryLocal affects both services.
QUELVO_SINC_SERVICE(ComplementoSincService, ProdComplementoDto, ComplementoContract, ProdComplementoRepositoryLocal,
                    ProdComplementoRepositoryLocal, "Complementos", "complementos", 200);
using ProdComplementoItemTabela = TabelaComoEntidade<ProdComplementoItemDto, ProdComplementoItemRepositoryLocal>;
// The alias above is needed because the preprocessor would take the comma inside
// TabelaComoEntidade<...> as a separator between macro arguments. The same alias serves as
// interface and as default repository.
QUELVO_SINC_SERVICE(ComplementoItemSincService, ProdComplementoItemDto, ComplementoItemContract, ProdComplementoItemTabela,
                    ProdComplementoItemTabela, "ComplementosItens", "itens de complementos", 200);
QUELVO_SINC_SERVICE(DispositivoClienteSincService, DispositivoClienteDto, DispositivoClienteContract, IDispositivoClienteRepositoryLocal,
                    DispositivoClienteRepositoryLocal, "DispositivosCliente", "dispositivos da sincronização", 200);
QUELVO_SINC_SERVICE(NotaFiscalSincService, NotaFiscalDto, NotaFiscalContract, INotaFiscalRepositoryLocal, NotaFiscalRepositoryLocal,
                    "NotasFiscais", "notas fiscais", 200);
QUELVO_SINC_SERVICE(NotaFiscalInutilizacaoSincService, NotaFiscalInutilizacaoDto, NotaFiscalInutilizacaoContract,
                    INotaFiscalInutilizacaoRepositoryLocal, NotaFiscalInutilizacaoRepositoryLocal, "NotasFiscaisInutilizacoes",
                    "notas inutilizadas", 200);
QUELVO_SINC_SERVICE(TaxaDeliverySincService, TaxaDeliveryDto, TaxaDeliveryContract, ITaxaDeliveryRepositoryLocal,
                    TaxaDeliveryRepositoryLocal, "taxasdelivery", "taxas de delivery", 200);
QUELVO_SINC_SERVICE(PixConfigSincService, PixConfigDto, PixConfigContract, IPixConfigRepositoryLocal, PixConfigRepositoryLocal,
                    "PixConfig", "configurações do pix", 200);
QUELVO_SINC_SERVICE(ContaDigitalConfigSincService, ContaDigitalConfigDto, ContaDigitalConfigContract, IContaDigitalConfigRepositoryLocal,
                    ContaDigitalConfigRepositoryLocal, "configContaDigital", "configurações da Conta Digital", 200);
QUELVO_SINC_SERVICE(OperadorSincService, OperadorDto, OperadorContract, IOperadorRepositoryLocal, OperadorRepositoryLocal,
                    "operadores", "usuários", 200);
QUELVO_SINC_SERVICE(PermissoesSincService, PermissoesDto, PermissoesContract, IPermissoesRepositoryLocal, PermissoesRepositoryLocal,
                    "PermissoesOperadores", "permissões de operadores", 200);
QUELVO_SINC_SERVICE(SangriaSincService, SangriaDto, SangriaContract, ISangriaRepositoryLocal, SangriaRepositoryLocal, "sangrias",
                    "sangrias", 200);
QUELVO_SINC_SERVICE(SuprimentoSincService, SuprimentoDto, SuprimentoContract, ISuprimentoRepositoryLocal, SuprimentoRepositoryLocal,
                    "suprimentos", "suprimentos", 200);
QUELVO_SINC_SERVICE(LogAutenticacaoSincService, LogAutenticacaoDto, LogAutenticacaoContract, ILogAutenticacaoRepositoryLocal,
                    LogAutenticacaoRepositoryLocal, "LogAutenticacao", "logs de autenticações", 200);
QUELVO_SINC_SERVICE(DfeConfigSincService, DfeConfigDto, DfeConfigContract, IDfeConfigRepositoryLocal, DfeConfigRepositoryLocal,
                    "dfeconfig", "configurações de notas fiscais", 200);
QUELVO_SINC_SERVICE(ComandaConfigSincService, ComandaConfigDto, ComandaConfigContract, ComandaConfigRepositoryLocal,
                    ComandaConfigRepositoryLocal, "comandaConfig", "configuração das comandas", 200);
QUELVO_SINC_SERVICE(TaxaServicoSincService, TaxaServicoDto, TaxaServicoContract, TaxaServicoRepositoryLocal, TaxaServicoRepositoryLocal,
                    "taxaServico", "taxas de serviço", 200);
using VendaItemTransferenciaTabela = TabelaComoEntidade<VendaItemTransferenciaDto, VendaItemTransferenciaRepositoryLocal>;
// Goes through an alias for the same reason as ComplementoItemSincService: a template with two
// arguments cannot be written directly in the macro call.
QUELVO_SINC_SERVICE(VendaItemTransferenciaSincService, VendaItemTransferenciaDto, VendaItemTransferenciaContract,
                    VendaItemTransferenciaTabela, VendaItemTransferenciaTabela, "VendaItensTransferencia", "transferência de itens", 200);
QUELVO_SINC_SERVICE(ProdAjusteEstoqueSincService, ProdAjusteEstoqueDto, ProdAjusteEstoqueContract, IProdAjusteEstoqueRepositoryLocal,
                    ProdAjusteEstoqueRepositoryLocal, "AjusteEstoque", "ajustes de estoque", 200);
QUELVO_SINC_SERVICE(OrdemPagamentoConfigSincService, OrdemPagamentoConfigDto, OrdemPagamentoConfigContract,
                    IOrdemPagamentoConfigRepositoryLocal, OrdemPagamentoConfigRepositoryLocal, "OrdemPagamentoConfig",
                    "configurações da Ordem de Pagamento", 200);
// Has the same description as OrdemPagamentoConfigSincService, so the progress texts of the two
// read alike; only the path and the table name tell them apart.
QUELVO_SINC_SERVICE(OrdemPagamentoConfigPosSincService, OrdemPagamentoConfigPosDto, OrdemPagamentoConfigPosContract,
                    IOrdemPagamentoConfigPosRepository, OrdemPagamentoConfigPosRepository, "OrdemPagamentoConfigPos",
                    "configurações da Ordem de Pagamento", 200);
// The description is shown to the user after "Sincronizando" and "Enviando", so it has to read
// well behind both words.
QUELVO_SINC_SERVICE(AutorizacaoObterXmlSincService, AutorizacaoObterXmlDto, AutorizacaoObterXmlContract,
                    IAutorizacaoObterXmlRepositoryLocal, AutorizacaoObterXmlRepositoryLocal, "autorizacaoObterXml",
                    "CPF/CNPJ autorizados", 200);
QUELVO_SINC_SERVICE(ConfigBalancaEtiquetadoraSincService, ConfigBalancaEtiquetadoraDto, ConfigBalancaEtiquetadoraContract,
                    IConfigBalancaEtiquetadoraRepositoryLocal, ConfigBalancaEtiquetadoraRepositoryLocal, "configBalancaEtiquetadora",
                    "configurações da balança etiquetadora", 200);
// A name ending in Base marks a service that a class further down extends. Created directly, this
// one would lack the derived createContract, which hands the encrypter to the contract.
QUELVO_SINC_SERVICE(PesavioConfigSincServiceBase, PesavioConfigDto, PesavioConfigContract, IPesavioConfigRepositoryLocal,
                    PesavioConfigRepositoryLocal, "PesavioConfig", "configurações do Pesavio", 200);
QUELVO_SINC_SERVICE(PesavioVinculacaoSincService, PesavioVinculacaoDto, PesavioVinculacaoContract, IPesavioVinculacaoRepositoryLocal,
                    PesavioVinculacaoRepositoryLocal, "PesavioVinculacao", "vinculação do Pesavio", 200);
QUELVO_SINC_SERVICE(BuscaPrecoVinculacaoSincService, BuscaPrecoVinculacaoDto, BuscaPrecoVinculacaoContract,
                    IBuscaPrecoVinculacaoRepositoryLocal, BuscaPrecoVinculacaoRepositoryLocal, "BuscaPrecoVinculacao",
                    "vinculação do Precivo", 200);
// ProdFotoSincService extends this base to stay out of the initial send; the base alone does not
// opt out here.
QUELVO_SINC_SERVICE(ProdFotoSincServiceBase, ProdFotoDto, ProdFotoContract, ProdFotoRepositoryLocal, ProdFotoRepositoryLocal,
                    "prodFotos", "fotos", 200);
// BuscaPrecoConfigSincService extends this base to build the contract with its encrypter.
QUELVO_SINC_SERVICE(BuscaPrecoConfigSincServiceBase, BuscaPrecoConfigDto, BuscaPrecoConfigContract, IBuscaPrecoConfigRepositoryLocal,
                    BuscaPrecoConfigRepositoryLocal, "BuscaPrecoConfig", "configurações do Precivo", 200);
// The description names the subgroups too because they travel inside the group's record.
// ProdutoSincService relies on this when it updates a group to obtain a missing subgroup.
QUELVO_SINC_SERVICE(GrupoSincServiceBase, ProdGrupoDto, GrupoContract, ProdGrupoRepositoryLocal, ProdGrupoRepositoryLocal, "grupos",
                    "grupos e subgrupos", 200);
// desvincularMonitorKds builds its own request on endPoint(), so a change to this path moves that
// request as well.
QUELVO_SINC_SERVICE(PontoImpressaoConfigSincServiceBase, PontoImpressaoConfigDto, PontoImpressaoConfigContract,
                    PontoImpressaoConfigRepositoryLocal, PontoImpressaoConfigRepositoryLocal, "PontoImpressaoConfig",
                    "configurações do ponto de impressão", 200);
// The base alone does not fetch what a product refers to. That step is in ProdutoSincService,
// which should be the one used for downloads.
QUELVO_SINC_SERVICE(ProdutoSincServiceBase, ProdutoDto, ProdutoContract, ProdutoRepositoryLocal, ProdutoRepositoryLocal, "produtos",
                    "produtos", 200);
// NfeConfigSincService reads the local row through this repository interface before a downloaded
// record replaces it.
QUELVO_SINC_SERVICE(NfeConfigSincServiceBase, NfeConfigDto, NfeConfigContract, INfeConfigRepositoryLocal, NfeConfigRepositoryLocal,
                    "NfeConfigs", "certificado digital", 200);
// Saving through this base alone would neither start nor stop a poller;
// ConfiguracaoIFoodSincService adds that decision.
QUELVO_SINC_SERVICE(ConfiguracaoIFoodSincServiceBase, ConfiguracaoIFoodDto, ConfiguracaoIFoodContract, IConfiguracaoIFoodRepositoryLocal,
                    ConfiguracaoIFoodRepositoryLocal, "ConfiguracoesIFood", "configurações do IFood", 200);
QUELVO_SINC_SERVICE(CatalogoOnlineSincServiceBase, ConfiguracaoCatalogoDto, ConfigCatalogoContract,
                    IConfiguracaoCatalogoRepositoryLocal, ConfiguracaoCatalogoRepositoryLocal, "ConfiguracoesCatalogo",
                    "configurações do Catálogo Online e Menu Digital", 200);
QUELVO_SINC_SERVICE(ConfigMesasComandasSincServiceBase, ConfigMesasComandasDto, ConfigMesasComandasContract,
                    ConfigMesasComandasRepositoryLocal, ConfigMesasComandasRepositoryLocal, "configMesasComandas",
                    "configuração das mesas e comandas", 200);
// Saved records reach listeners only through the derived MesaConfigSincService, which owns the
// stream.
QUELVO_SINC_SERVICE(MesaConfigSincServiceBase, MesaConfigDto, MesaConfigContract, MesaConfigRepositoryLocal, MesaConfigRepositoryLocal,
                    "mesaConfig", "configuração das mesas", 200);

// Photos are queued one by one after an upload: no bulk send.
class ProdFotoSincService final : public ProdFotoSincServiceBase {
public:
    using ProdFotoSincServiceBase::ProdFotoSincServiceBase;
    // Defined out of line in entidades_bases_1.cpp. On compilers that place the vtable with the
    // first virtual function that is not inline, this keeps it in that one unit.
    ~ProdFotoSincService() override;
    bool participaDoEnvioInicial() const override { return false; }
};

// Its contract writes the password through the app's encrypter.
class BuscaPrecoConfigSincService final : public BuscaPrecoConfigSincServiceBase {
public:
    using BuscaPrecoConfigSincServiceBase::BuscaPrecoConfigSincServiceBase;
    // Overridden because this contract takes the encrypter as a third constructor argument.
    BuscaPrecoConfigContract createContract(std::optional<BuscaPrecoConfigDto> record) const override;
};

// Its contract writes the password through the app's encrypter; the products travel inside.
class PesavioConfigSincService final : public PesavioConfigSincServiceBase {
public:
    using PesavioConfigSincServiceBase::PesavioConfigSincServiceBase;
    // As with BuscaPrecoConfigSincService, the override exists to supply the encrypter.
    PesavioConfigContract createContract(std::optional<PesavioConfigDto> record) const override;
};

// A group travels with its subgroups, each with its live add-on groups.
class GrupoSincService final : public GrupoSincServiceBase {
public:
    // Both repositories may be left null: the base constructor deals with the first, and
    // sinc::repositorio creates the second. Tests can pass either one alone.
    explicit GrupoSincService(std::shared_ptr<ProdGrupoRepositoryLocal> r = nullptr,
                              std::shared_ptr<ProdComplementoRepositoryLocal> complementos = nullptr)
        : GrupoSincServiceBase(std::move(r)), complementos_(sinc::repositorio(std::move(complementos)))
    {
    }
    // Takes the group by reference and changes the caller's record, not a copy.
    void onSincToCloud(ProdGrupoDto& grupo) override;

private:
    // Set once in the constructor and never null afterwards, which is why onSincToCloud uses it
    // without a test.
    std::shared_ptr<ProdComplementoRepositoryLocal> complementos_;
};

// Adds one request beside the normal synchronisation. desvincularMonitorKds calls the server at
// once and makes no queue row, so a failure reaches its caller and is not kept here for a later
// try.
class PontoImpressaoConfigSincService final : public PontoImpressaoConfigSincServiceBase {
public:
    using PontoImpressaoConfigSincServiceBase::PontoImpressaoConfigSincServiceBase;
    // Defined in entidades_bases_2.cpp, next to the batch that holds its base.
    ~PontoImpressaoConfigSincService() override;
    // PUT "PontoImpressaoConfig/desvincular-monitor-kds/<id>" without a body.
    void desvincularMonitorKds(const PontoImpressaoConfigDto& ponto);
};

// A downloaded product first brings what it points to and this device lacks.
class ProdutoSincService final : public ProdutoSincServiceBase {
public:
    using ProdutoSincServiceBase::ProdutoSincServiceBase;
    // Must run outside the save transaction, because the services it calls contact the server and
    // store their own records. It throws when the unit, group or subgroup has no id, before
    // anything is fetched.
    void antesDeSalvar(ProdutoDto& produto) override;

    // The three services are assigned after construction, since the inherited constructor takes
    // only the product repository. A null one does not stop the save; it only leaves its related
    // record unchecked.
    std::shared_ptr<UnidadeSincService> unidades;
    // Serves two checks: a missing group is fetched as an insert, and a missing subgroup by
    // updating the group that carries it.
    std::shared_ptr<GrupoSincService> grupos;
    // Consulted only when the product names a print point that has an id.
    std::shared_ptr<PontoImpressaoConfigSincService> pontos;
};

// The device's own NF-e columns survive a download; the settings are reloaded after the initial one.
class NfeConfigSincService final : public NfeConfigSincServiceBase {
public:
    // g may be null: the settings are then still downloaded and saved, and only the reload is left
    // out.
    explicit NfeConfigSincService(std::shared_ptr<INfeConfigRepositoryLocal> r = nullptr, std::shared_ptr<GanchosSinc> g = nullptr)
        : NfeConfigSincServiceBase(std::move(r)), ganchos_(std::move(g))
    {
    }
    // Has to run before the save, because the device's values are read from the local row that the
    // save would overwrite.
    void antesDeSalvar(NfeConfigDto& config) override;
    // Hands both callbacks to the base unchanged and asks for the reload once the base has
    // returned.
    void buscarCargaInicial(const Progresso& progresso, const AoTerminar& aoTerminar) override;
    // The local row's device columns over a downloaded record.
    static void manterColunasDoDispositivo(NfeConfigDto& baixado, const NfeConfigDto& local);

private:
    // The hook is looked up at the moment of the call, so a function set on the shared object
    // after construction is still used.
    std::shared_ptr<GanchosSinc> ganchos_;
};

// The marketplace settings name the one device that polls.
class ConfiguracaoIFoodSincService final : public ConfiguracaoIFoodSincServiceBase {
public:
    // Applies to the start only. It converts without loss to the 5000 milliseconds that
    // pollerConforme passes to adiar.
    static constexpr std::chrono::seconds kAtrasoPoller{5};
    // Without g the settings are saved as usual and no poller is touched.
    explicit ConfiguracaoIFoodSincService(std::shared_ptr<IConfiguracaoIFoodRepositoryLocal> r = nullptr,
                                          std::shared_ptr<GanchosSinc> g = nullptr)
        : ConfiguracaoIFoodSincServiceBase(std::move(r)), ganchos_(std::move(g))
    {
    }
    // If devices A and B both receive settings that name B, A calls pararPollerIFood, while B has
    // iniciarPollerIFood run after the delay. Saving is thus enough to hand the polling from one
    // device to the other.
    void depoisDeSalvar(const ConfiguracaoIFoodDto& config) override;

private:
    // Shared with the code that sets the hooks; depoisDeSalvar accepts it being null.
    std::shared_ptr<GanchosSinc> ganchos_;
};

// The catalogue settings name the one device that polls its orders.
class CatalogoOnlineSincService final : public CatalogoOnlineSincServiceBase {
public:
    // Kept apart from the iFood constant, so either delay can change without the other.
    static constexpr std::chrono::seconds kAtrasoPoller{5};
    explicit CatalogoOnlineSincService(std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> r = nullptr,
                                       std::shared_ptr<GanchosSinc> g = nullptr)
        : CatalogoOnlineSincServiceBase(std::move(r)), ganchos_(std::move(g))
    {
    }
    // Decides in the same way as the iFood service but with the catalogue's own start and stop
    // functions, so the two pollers can run on different devices.
    void depoisDeSalvar(const ConfiguracaoCatalogoDto& config) override;

private:
    std::shared_ptr<GanchosSinc> ganchos_;
};

// Passes each saved configuration to the application through the configMesasComandas hook. The
// hook is optional, and a std::exception it throws is only logged, so it cannot make a finished
// save look failed.
class ConfigMesasComandasSincService final : public ConfigMesasComandasSincServiceBase {
public:
    explicit ConfigMesasComandasSincService(std::shared_ptr<ConfigMesasComandasRepositoryLocal> r = nullptr,
                                            std::shared_ptr<GanchosSinc> g = nullptr)
        : ConfigMesasComandasSincServiceBase(std::move(r)), ganchos_(std::move(g))
    {
    }
    // Calls the application's hook first and the base hook second, the latter even after a logged
    // error.
    void depoisDeSalvar(const ConfigMesasComandasDto& config) override;

private:
    // May be null, and the function inside may be unset; both are tested before the call.
    std::shared_ptr<GanchosSinc> ganchos_;
};

// Publishes saved table configurations: depoisDeSalvar adds each record to salvos, and listenSaved
// registers who receives them.
class MesaConfigSincService final : public MesaConfigSincServiceBase {
public:
    // g is not kept by this class; it is only handed to salvos when the stream is built.
    explicit MesaConfigSincService(std::shared_ptr<MesaConfigRepositoryLocal> r = nullptr, std::shared_ptr<GanchosSinc> g = nullptr)
        : MesaConfigSincServiceBase(std::move(r)), salvos(g)
    {
    }
    // Defined in entidades_bases_3.cpp, next to the batch that holds its base.
    ~MesaConfigSincService() override;
    void depoisDeSalvar(const MesaConfigDto& mesa) override
    {
        // Comes before the base hook, so an exception there cannot keep the record from the
        // stream.
        salvos.add(mesa);
        MesaConfigSincServiceBase::depoisDeSalvar(mesa);
    }
    // Pair it with disposeListenSaved() when the listener's owner goes away, so that the stream
    // does not call into something already destroyed.
    void listenSaved(FluxoSinc<MesaConfigDto>::Ouvinte o) { salvos.listen(std::move(o)); }
    void disposeListenSaved() { salvos.dispose(); }

    // Public, so it can also be reached directly and not just through the two methods above.
    FluxoSinc<MesaConfigDto> salvos;
};

// Written without the macro because its default repository is built around a
// ProdutoRepositoryLocal, which sinc::repositorio, with its make_shared<R>() without arguments,
// could not supply. Its template bases are therefore instantiated by hand in
// entidades_bases_4.cpp, and a change to the macro has to be repeated here.
class ProdComposicaoItemSincService final
    : public EntidadeComCarga<ProdComposicaoItemDto, ProdComposicaoItemContract, ProdComposicaoItemRepositoryLocal> {
public:
    // A null r is replaced by a repository with a new ProdutoRepositoryLocal; pass one to share an
    // existing instance.
    explicit ProdComposicaoItemSincService(std::shared_ptr<ProdComposicaoItemRepositoryLocal> r = nullptr);
    ~ProdComposicaoItemSincService() override;

private:
    // Mirrors the macro's private constructor: the unnamed int only separates the two signatures,
    // and r must not be null.
    ProdComposicaoItemSincService(std::shared_ptr<ProdComposicaoItemRepositoryLocal> r, int)
        : EntidadeComCarga(QStringLiteral("ComposicoesItens"), r->getTableName(), QStringLiteral("itens composição"), r)
    {
    }
};
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_bases.h"
