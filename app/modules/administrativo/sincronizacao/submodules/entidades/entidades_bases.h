/*
 * Declares the template bases of the entity services as extern and supplies the macro that defines
 * them. Each LOTE list takes a macro X and applies it to rows of service, DTO, contract and
 * repository, so one row serves both the declarations at the end of this header and the
 * definitions made where QUELVO_SINC_BASES_DEFINIR is passed instead. The header includes nothing:
 * the base templates and the DTOs, contracts and repositories in the rows have to be declared
 * before it.
 */
#pragma once

// The entity services' template bases are instantiated once, in entidades_bases_1.cpp ... _4.cpp, and
// each service's class has its destructor and its default repository there, so its vtable, the
// bases' members and the repository's are built in those units alone: built wherever a service
// was made, they made the unit that binds the services the longest of the build, compiled alone at
// its end. A service declared with QUELVO_SINC_SERVICE goes into one of the lists below (its
// constructor and destructor are defined there). The stock entities' services
// (estoque_sinc_services.h) are classes of their own and instantiate their bases where they live.

#define QUELVO_SINC_BASES_EXTERN(Nome, D, C, R)         \
    extern template class BaseSincService<D, C>;        \
    extern template class EntidadeSincService<D, C, R>; \
    extern template class EntidadeComCarga<D, C, R>;
// The constructor replaces a null repository with a new RepositorioPadrao, then delegates to the
// constructor with an extra int parameter; the 0 selects that one, since the pointer alone would
// delegate back to this constructor. The cast gives both branches of the conditional the type
// shared_ptr<R>. Nome therefore has to declare both constructors, its destructor and
// RepositorioPadrao, whose pointer must convert to R by static_cast.
#define QUELVO_SINC_BASES_DEFINIR(Nome, D, C, R)                                                              \
    template class BaseSincService<D, C>;                                                                     \
    template class EntidadeSincService<D, C, R>;                                                              \
    template class EntidadeComCarga<D, C, R>;                                                                 \
    Nome::Nome(std::shared_ptr<R> r)                                                                          \
        : Nome(r ? std::move(r) : std::static_pointer_cast<R>(std::make_shared<Nome::RepositorioPadrao>()), 0) \
    {                                                                                                         \
    }                                                                                                         \
    Nome::~Nome() = default;

// The row of CidadeSincService makes the extern macro declare BaseSincService<CidadeDto,
// CidadeContract> and the two templates that also take ICidadeRepositoryLocal; the service's name
// is used only by the defining macro. A row belongs in one list only, or its bases and constructor
// would be defined twice in the program. Columns are split at commas, so a type with a comma of
// its own needs an alias.
#define QUELVO_SINC_BASES_LOTE_1(X) \
    X(CidadeSincService, CidadeDto, CidadeContract, ICidadeRepositoryLocal) \
    X(ClienteSincService, ClienteDto, ClienteContract, IClienteRepositoryLocal) \
    X(UnidadeSincService, ProdUnidadeDto, UnidadeContract, ProdUnidadeRepositoryLocal) \
    X(NotaFiscalSincService, NotaFiscalDto, NotaFiscalContract, INotaFiscalRepositoryLocal) \
    X(ContaDigitalConfigSincService, ContaDigitalConfigDto, ContaDigitalConfigContract, IContaDigitalConfigRepositoryLocal) \
    X(SuprimentoSincService, SuprimentoDto, SuprimentoContract, ISuprimentoRepositoryLocal) \
    X(ComandaConfigSincService, ComandaConfigDto, ComandaConfigContract, ComandaConfigRepositoryLocal) \
    X(PesavioVinculacaoSincService, PesavioVinculacaoDto, PesavioVinculacaoContract, IPesavioVinculacaoRepositoryLocal) \
    X(GrupoSincServiceBase, ProdGrupoDto, GrupoContract, ProdGrupoRepositoryLocal) \
    X(ConfiguracaoIFoodSincServiceBase, ConfiguracaoIFoodDto, ConfiguracaoIFoodContract, IConfiguracaoIFoodRepositoryLocal)

// A list is one logical line, joined by the backslashes. A row added at the end needs a backslash
// on the row before it, and a // comment between rows would swallow or cut off the rest.
#define QUELVO_SINC_BASES_LOTE_2(X) \
    X(ConfiguracaoFiscalSincService, ConfiguracaoFiscalDto, ConfiguracaoFiscalSincContract, IConfiguracaoFiscalRepositoryLocal) \
    X(DadosEmpresaSincService, DadosEmpresaDto, DadosEmpresaContract, IDadosEmpresaRepositoryLocal) \
    X(ComplementoSincService, ProdComplementoDto, ComplementoContract, ProdComplementoRepositoryLocal) \
    X(NotaFiscalInutilizacaoSincService, NotaFiscalInutilizacaoDto, NotaFiscalInutilizacaoContract, INotaFiscalInutilizacaoRepositoryLocal) \
    X(OperadorSincService, OperadorDto, OperadorContract, IOperadorRepositoryLocal) \
    X(LogAutenticacaoSincService, LogAutenticacaoDto, LogAutenticacaoContract, ILogAutenticacaoRepositoryLocal) \
    X(TaxaServicoSincService, TaxaServicoDto, TaxaServicoContract, TaxaServicoRepositoryLocal) \
    X(ProdAjusteEstoqueSincService, ProdAjusteEstoqueDto, ProdAjusteEstoqueContract, IProdAjusteEstoqueRepositoryLocal) \
    X(AutorizacaoObterXmlSincService, AutorizacaoObterXmlDto, AutorizacaoObterXmlContract, IAutorizacaoObterXmlRepositoryLocal) \
    X(BuscaPrecoVinculacaoSincService, BuscaPrecoVinculacaoDto, BuscaPrecoVinculacaoContract, IBuscaPrecoVinculacaoRepositoryLocal) \
    X(PontoImpressaoConfigSincServiceBase, PontoImpressaoConfigDto, PontoImpressaoConfigContract, PontoImpressaoConfigRepositoryLocal) \
    X(CatalogoOnlineSincServiceBase, ConfiguracaoCatalogoDto, ConfigCatalogoContract, IConfiguracaoCatalogoRepositoryLocal)

// BaseSincService takes only the DTO and the contract, so two rows sharing that pair would clash
// even with different repositories. A row whose first name ends in Base defines the constructor
// and destructor of that very class, not of one derived from it.
#define QUELVO_SINC_BASES_LOTE_3(X) \
    X(FinanceiroConfigSincService, FinanceiroConfigDto, FinanceiroConfigSincContract, IFinanceiroConfigRepositoryLocal) \
    X(InstituicaoFinanceiraSincService, InstituicaoFinanceiraDto, InstituicaoFinanceiraContract, IInstituicaoFinanceiraRepositoryLocal) \
    X(ComplementoItemSincService, ProdComplementoItemDto, ComplementoItemContract, ProdComplementoItemTabela) \
    X(TaxaDeliverySincService, TaxaDeliveryDto, TaxaDeliveryContract, ITaxaDeliveryRepositoryLocal) \
    X(PermissoesSincService, PermissoesDto, PermissoesContract, IPermissoesRepositoryLocal) \
    X(VendaItemTransferenciaSincService, VendaItemTransferenciaDto, VendaItemTransferenciaContract, VendaItemTransferenciaTabela) \
    X(OrdemPagamentoConfigSincService, OrdemPagamentoConfigDto, OrdemPagamentoConfigContract, IOrdemPagamentoConfigRepositoryLocal) \
    X(ConfigBalancaEtiquetadoraSincService, ConfigBalancaEtiquetadoraDto, ConfigBalancaEtiquetadoraContract, IConfigBalancaEtiquetadoraRepositoryLocal) \
    X(ProdFotoSincServiceBase, ProdFotoDto, ProdFotoContract, ProdFotoRepositoryLocal) \
    X(ProdutoSincServiceBase, ProdutoDto, ProdutoContract, ProdutoRepositoryLocal) \
    X(ConfigMesasComandasSincServiceBase, ConfigMesasComandasDto, ConfigMesasComandasContract, ConfigMesasComandasRepositoryLocal)

// The list a row is in decides only where its definitions are built: all four are expanded below,
// so moving a row changes nothing for code that uses the service.
#define QUELVO_SINC_BASES_LOTE_4(X) \
    X(FechamentoCaixaSincService, FechamentoCaixaDto, FechamentoCaixaContract, IFechamentoCaixaRepositoryLocal) \
    X(FornecedorSincService, FornecedorDto, FornecedorContract, IFornecedorRepositoryLocal) \
    X(DispositivoClienteSincService, DispositivoClienteDto, DispositivoClienteContract, IDispositivoClienteRepositoryLocal) \
    X(PixConfigSincService, PixConfigDto, PixConfigContract, IPixConfigRepositoryLocal) \
    X(SangriaSincService, SangriaDto, SangriaContract, ISangriaRepositoryLocal) \
    X(DfeConfigSincService, DfeConfigDto, DfeConfigContract, IDfeConfigRepositoryLocal) \
    X(OrdemPagamentoConfigPosSincService, OrdemPagamentoConfigPosDto, OrdemPagamentoConfigPosContract, IOrdemPagamentoConfigPosRepository) \
    X(PesavioConfigSincServiceBase, PesavioConfigDto, PesavioConfigContract, IPesavioConfigRepositoryLocal) \
    X(BuscaPrecoConfigSincServiceBase, BuscaPrecoConfigDto, BuscaPrecoConfigContract, IBuscaPrecoConfigRepositoryLocal) \
    X(NfeConfigSincServiceBase, NfeConfigDto, NfeConfigContract, INfeConfigRepositoryLocal) \
    X(MesaConfigSincServiceBase, MesaConfigDto, MesaConfigContract, MesaConfigRepositoryLocal)

// These lines leave the code of the bases to the units that define them. Such a unit can include
// this header as well, because an explicit instantiation definition may follow its extern
// declaration; the opposite order is not allowed.
QUELVO_SINC_BASES_LOTE_1(QUELVO_SINC_BASES_EXTERN)
QUELVO_SINC_BASES_LOTE_2(QUELVO_SINC_BASES_EXTERN)
QUELVO_SINC_BASES_LOTE_3(QUELVO_SINC_BASES_EXTERN)
QUELVO_SINC_BASES_LOTE_4(QUELVO_SINC_BASES_EXTERN)
extern template class BaseSincService<ProdComposicaoItemDto, ProdComposicaoItemContract>;
// This entity has no row in the lists, so the defining macro does not cover it: the three matching
// definitions have to be written out in exactly one unit, with the same arguments, or users of the
// bases fail to link.
extern template class EntidadeSincService<ProdComposicaoItemDto, ProdComposicaoItemContract, ProdComposicaoItemRepositoryLocal>;
extern template class EntidadeComCarga<ProdComposicaoItemDto, ProdComposicaoItemContract, ProdComposicaoItemRepositoryLocal>;
