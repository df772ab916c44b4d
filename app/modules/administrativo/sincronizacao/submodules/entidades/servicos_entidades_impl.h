/*
 * Holds one shared instance of each entity service, together with the hooks they were given.
 * Services that need nothing from outside are made by their member initialisers, while the others
 * start null and are filled by `ServicosEntidades::criar`, which also sets the links between
 * services. The engine's list and the injector's bindings then copy these pointers, so they all
 * lead to the same objects. It brings in the full service headers, which is why the public header
 * just declares the struct and holds it by pointer.
 */
#pragma once

#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"

// A bare instance is not ready for use: until `criar` has run, some pointers are null and the
// links between services are unset. A service added here must also be placed in `lista` to be
// synchronised, and bound in `ligar` if a module asks for it. The order of the fields does not
// decide the engine's order; the list does.
struct ServicosEntidadesImpl {
    // Not null after `criar`, which puts an empty set of hooks here when it receives none.
    std::shared_ptr<GanchosSinc> ganchos;
    std::shared_ptr<CidadeSincService> cidades = std::make_shared<CidadeSincService>();
    std::shared_ptr<ConfiguracaoFiscalSincService> configuracaoFiscal = std::make_shared<ConfiguracaoFiscalSincService>();
    std::shared_ptr<FinanceiroConfigSincService> financeiro = std::make_shared<FinanceiroConfigSincService>();
    std::shared_ptr<FechamentoCaixaSincService> fechamentos = std::make_shared<FechamentoCaixaSincService>();
    // Also linked into the sales service, so both work with this one instance.
    std::shared_ptr<ClienteSincService> clientes = std::make_shared<ClienteSincService>();
    std::shared_ptr<DadosEmpresaSincService> empresa = std::make_shared<DadosEmpresaSincService>();
    std::shared_ptr<InstituicaoFinanceiraSincService> instituicoes = std::make_shared<InstituicaoFinanceiraSincService>();
    std::shared_ptr<FornecedorSincService> fornecedores = std::make_shared<FornecedorSincService>();
    // Linked into the products service by `criar`, as are the groups below and the print points.
    std::shared_ptr<UnidadeSincService> unidades = std::make_shared<UnidadeSincService>();
    std::shared_ptr<GrupoSincService> grupos = std::make_shared<GrupoSincService>();
    std::shared_ptr<ComplementoSincService> complementos = std::make_shared<ComplementoSincService>();
    std::shared_ptr<ComplementoItemSincService> complementoItens = std::make_shared<ComplementoItemSincService>();
    std::shared_ptr<DispositivoClienteSincService> dispositivos = std::make_shared<DispositivoClienteSincService>();
    // Used by two others, products and sales, which both receive this same pointer.
    std::shared_ptr<PontoImpressaoConfigSincService> pontos = std::make_shared<PontoImpressaoConfigSincService>();
    // Made before its links exist; `criar` gives it the units, groups and print points, and then
    // hands it to sales.
    std::shared_ptr<ProdutoSincService> produtos = std::make_shared<ProdutoSincService>();
    // The invoices' service, which the sales service also holds.
    std::shared_ptr<NotaFiscalSincService> notas = std::make_shared<NotaFiscalSincService>();
    std::shared_ptr<NotaFiscalInutilizacaoSincService> inutilizacoes = std::make_shared<NotaFiscalInutilizacaoSincService>();
    std::shared_ptr<TaxaDeliverySincService> taxasDelivery = std::make_shared<TaxaDeliverySincService>();
    std::shared_ptr<PixConfigSincService> pix = std::make_shared<PixConfigSincService>();
    // Saves write through it; the engine's walk does not list it yet.
    std::shared_ptr<ContaDigitalConfigSincService> contaDigital = std::make_shared<ContaDigitalConfigSincService>();
    // Null until `criar`, because its constructor takes the hooks, which are not known when the
    // members are initialised. The same holds for the catalogue below.
    std::shared_ptr<ConfiguracaoIFoodSincService> ifood;
    std::shared_ptr<CatalogoOnlineSincService> catalogo;
    std::shared_ptr<OperadorSincService> operadores = std::make_shared<OperadorSincService>();
    std::shared_ptr<PermissoesSincService> permissoes = std::make_shared<PermissoesSincService>();
    std::shared_ptr<SangriaSincService> sangrias = std::make_shared<SangriaSincService>();
    std::shared_ptr<SuprimentoSincService> suprimentos = std::make_shared<SuprimentoSincService>();
    std::shared_ptr<LogAutenticacaoSincService> logs = std::make_shared<LogAutenticacaoSincService>();
    std::shared_ptr<ProdFotoSincService> fotos = std::make_shared<ProdFotoSincService>();
    std::shared_ptr<ProdutoFornecedorSincService> produtosFornecedor = std::make_shared<ProdutoFornecedorSincService>();
    // Made in `criar` with the hooks, unlike its neighbour `dfe`, which needs none and is ready at
    // once.
    std::shared_ptr<NfeConfigSincService> nfe;
    std::shared_ptr<DfeConfigSincService> dfe = std::make_shared<DfeConfigSincService>();
    std::shared_ptr<ProdComposicaoItemSincService> composicoes = std::make_shared<ProdComposicaoItemSincService>();
    // Null until `criar` makes it with the hooks.
    std::shared_ptr<ConfigMesasComandasSincService> mesasComandas;
    std::shared_ptr<ComandaConfigSincService> comandas = std::make_shared<ComandaConfigSincService>();
    // Made in `criar` with the hooks, then bound under two interfaces, one to save tables and one
    // to read them.
    std::shared_ptr<MesaConfigSincService> mesas;
    std::shared_ptr<TaxaServicoSincService> taxasServico = std::make_shared<TaxaServicoSincService>();
    // Serves the engine's list. The attendance interface bound for the modules does not use it, as
    // that adapter makes its own base service.
    std::shared_ptr<VendaAtendimentoSincService> atendimentos = std::make_shared<VendaAtendimentoSincService>();
    std::shared_ptr<ContaPagarReceberSincService> contas = std::make_shared<ContaPagarReceberSincService>();
    std::shared_ptr<VendaItemTransferenciaSincService> transferencias = std::make_shared<VendaItemTransferenciaSincService>();
    // The last to be complete: it needs the queue, the hooks and a sales repository to be made,
    // and then the links to customers, print points, products, complements, operators and
    // invoices.
    std::shared_ptr<VendaSincService> vendas;
    // Made in `criar` because it must share the repository object of `vendas`; a default
    // initialiser here could not reach it.
    std::shared_ptr<VincularVendaNotaFiscalSincService> vinculos;
    std::shared_ptr<NotaFiscalCompraSincService> notasCompra = std::make_shared<NotaFiscalCompraSincService>();
    std::shared_ptr<EntradaSincService> entradas = std::make_shared<EntradaSincService>();
    std::shared_ptr<ProdAjusteEstoqueSincService> ajustes = std::make_shared<ProdAjusteEstoqueSincService>();
    std::shared_ptr<OrdemPagamentoConfigSincService> ordemPagamento = std::make_shared<OrdemPagamentoConfigSincService>();
    std::shared_ptr<OrdemPagamentoConfigPosSincService> ordemPagamentoPos = std::make_shared<OrdemPagamentoConfigPosSincService>();
    // Bound to its module without an adapter, like the supplier products, purchase invoices and
    // entries, so callers use this object directly.
    std::shared_ptr<BalancoEstoqueSincService> balancos = std::make_shared<BalancoEstoqueSincService>();
    std::shared_ptr<AutorizacaoObterXmlSincService> autorizacoes = std::make_shared<AutorizacaoObterXmlSincService>();
    std::shared_ptr<ConfigBalancaEtiquetadoraSincService> balanca = std::make_shared<ConfigBalancaEtiquetadoraSincService>();
    std::shared_ptr<PesavioConfigSincService> pesavioConfig = std::make_shared<PesavioConfigSincService>();
    std::shared_ptr<PesavioVinculacaoSincService> pesavioVinculacao = std::make_shared<PesavioVinculacaoSincService>();
    std::shared_ptr<BuscaPrecoConfigSincService> buscaPreco = std::make_shared<BuscaPrecoConfigSincService>();
    std::shared_ptr<BuscaPrecoVinculacaoSincService> buscaPrecoVinculacao = std::make_shared<BuscaPrecoVinculacaoSincService>();
};
