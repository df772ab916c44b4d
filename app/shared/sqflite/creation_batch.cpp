/*
 * Builds the schema of a new database from two ordered registries, one of tables and one of
 * triggers, whose filled slots are run one after another into a Batch. The installed Steps are the
 * base copy: both registries and the city rows source are built from them at first use and rebuilt
 * from them by restoreDefaults, which drops replacements made slot by slot. The installed steps
 * and the city source each have a mutex. The registries have none, so filling, restoring or
 * installing must not overlap with a read or an append on another thread.
 */
#include "shared/sqflite/creation_batch.h"

#include <mutex>


namespace CreationBatch {
namespace {

// Order matters: seed rows that look others up come after them, and every trigger comes after
// every table and seed row so that no seed row passes a validation or queues a sync row.
std::vector<TableSlot> defaultTableSlots()
{
    // The position in this list is what counts: withSteps and setTableStep reach a slot at index
    // order - 1 and never look at its order field. Slot 26, sincronizacao, must therefore sit at
    // index 25; a row inserted in the middle without renumbering would send every later step to
    // the wrong table. The trailing {} is an empty step, which tests as false and is skipped when
    // appending.
    return {
        {1, "AppConfigRepositoryLocal", "app_config", {}},
        {2, "AppConfigDefaultUfRepositoryLocal", "app_config_default_uf", {}},
        {3, "NcmConfigRepositoryLocal", "ncm_config", {}},
        {4, "CidadeRepositoryLocal", "cidade", {}},
        {5, "DadosEmpresaRepositoryLocal", "dados_empresa", {}},
        {6, "ConfiguracaoFiscalRepositoryLocal", "config_fiscal", {}},
        {7, "NfeConfigRepositoryLocal", "config_nfe", {}},
        {8, "ClienteRepositoryLocal", "cliente", {}},
        {9, "ProdGrupoRepositoryLocal", "prod_grupo", {}},
        {10, "ProdSubgrupoRepositoryLocal", "prod_subgrupo", {}},
        {11, "ProdUnidadeRepositoryLocal", "prod_unidade", {}},
        {12, "ProdutoRepositoryLocal", "produto", {}},
        {13, "ProdCodBarrasRepositoryLocal", "prod_cod_barras", {}},
        {14, "VendaRepositoryLocal", "venda", {}},
        {15, "VendaItemRepositoryLocal", "venda_item", {}},
        {16, "VendaFormaPagamentoRepositoryLocal", "venda_forma_pagamento", {}},
        {17, "SuprimentoRepositoryLocal", "suprimento", {}},
        {18, "SangriaRepositoryLocal", "sangria", {}},
        {19, "FechamentoCaixaRepositoryLocal", "fechamento_caixa", {}},
        {20, "FechamentoCaixaFormaPagamentoRepositoryLocal", "fechamento_caixa_forma_pagamento", {}},
        {21, "NotaFiscalRepositoryLocal", "nota_fiscal", {}},
        {22, "NFeWebServiceConfigurationRepositoryLocal", "nfe_web_service", {}},
        {23, "ImpressoraConfigRepositoryLocal", "impressora_config", {}},
        {24, "NotaFiscalInutilizacaoRepositoryLocal", "nota_fiscal_inutilizacao", {}},
        {25, "BaseCentralizadaRepositoryLocal", "base_centralizada", {}},
        {26, "SincronizacaoRepositoryLocal", "sincronizacao", {}},
        {27, "ConfiguracaoIFoodRepositoryLocal", "config_ifood", {}},
        {28, "IntegracoesPedidoErrorRepositoryLocal", "integracoes_pedido_error", {}},
        {29, "TaxaDeliveryRepositoryLocal", "taxa_delivery", {}},
        {30, "ProdComplementoRepositoryLocal", "prod_complemento", {}},
        {31, "ProdComplementoItemRepositoryLocal", "prod_complemento_item", {}},
        {32, "VendaItemComplementoItemRepositoryLocal", "venda_item_complemento_item", {}},
        {33, "FinanceiroConfigRepositoryLocal", "financeiro_config", {}},
        {34, "ContaPagarReceberRepositoryLocal", "conta_pagar_receber", {}},
        {35, "RecebimentoPagamentoRepositoryLocal", "recebimento_pagamento", {}},
        {36, "SincronizacaoIFoodRepositoryLocal", "sincronizacao_ifood", {}},
        {37, "DispositivoClienteRepositoryLocal", "dispositivo_cliente", {}},
        {38, "PixConfigRepositoryLocal", "config_pix", {}},
        {39, "ProdAjusteEstoqueRepositoryLocal", "prod_ajuste_estoque", {}},
        {40, "ConfiguracaoCatalogoRepositoryLocal", "config_catalogo", {}},
        {41, "ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal", "config_catalogo_horario_atendimento", {}},
        {42, "OperadorRepositoryLocal", "operador", {}},
        {43, "PermissoesRepositoryLocal", "permissoes_operadores", {}},
        {44, "LoginRepositoryLocal", "login", {}},
        {45, "LogAutenticacaoRepositoryLocal", "log_autenticacao", {}},
        {46, "BalancaCheckoutConfigRepositoryLocal", "balanca_checkout_config", {}},
        {47, "ProdComposicaoItemRepositoryLocal", "prod_composicao_item", {}},
        {48, "VendaItemComposicaoRepositoryLocal", "venda_item_composicao", {}},
        {49, "ConfigComprovantesRepositoryLocal", "config_comprovantes", {}},
        {50, "VendaFormaPagamentoTransacaoRepositoryLocal", "venda_forma_pagamento_transacao", {}},
        {51, "ProdPrecoPlataformaRepositoryLocal", "prod_preco_plataforma", {}},
        {52, "ProdFotoRepositoryLocal", "prod_foto", {}},
        {53, "ConfigMesasComandasRepositoryLocal", "config_mesas_comandas", {}},
        {54, "MesaConfigRepositoryLocal", "mesa_config", {}},
        {55, "ComandaConfigRepositoryLocal", "comanda_config", {}},
        {56, "VendaAtendimentoRepository", "venda_atendimento", {}},
        {57, "TaxaServicoRepositoryLocal", "taxa_servico", {}},
        {58, "VendaTaxaServicoRepositoryLocal", "venda_taxa_servico", {}},
        {59, "VendaItemTransferenciaRepositoryLocal", "venda_item_transferencia", {}},
        {60, "InstituicaoFinanceiraRepositoryLocal", "instituicao_financeira", {}},
        {61, "PagamentoIntegradoPOSRepositoryLocal", "config_pagamento_integrado_pos", {}},
        {62, "PagamentoIntegradoConfigRepositoryLocal", "config_pagamento_integrado", {}},
        {63, "OrdemPagamentoConfigRepositoryLocal", "config_ordem_pagamento", {}},
        {64, "OrdemPagamentoConfigPosRepositoryLocal", "config_ordem_pagamento_pos", {}},
        {65, "VendaOrdemPagamentoRepositoryLocal", "venda_ordem_pagamento", {}},
        {66, "PontoImpressaoConfigRepositoryLocal", "config_ponto_impressao", {}},
        {67, "NotaFiscalCompraRepositoryLocal", "nota_fiscal_compra", {}},
        {68, "ProdutoFornecedorRepositoryLocal", "produto_fornecedor", {}},
        {69, "FornecedorRepositoryLocal", "fornecedor", {}},
        {70, "EntradaRepositoryLocal", "entrada", {}},
        {71, "EntradaItemRepositoryLocal", "entrada_item", {}},
        {72, "DfeConfigRepositoryLocal", "config_dfe", {}},
        {73, "BalancoEstoqueRepositoryLocal", "balanco_estoque", {}},
        {74, "BalancoEstoqueItemRepositoryLocal", "balanco_estoque_item", {}},
        {75, "ContaDigitalConfigRepositoryLocal", "config_conta_digital", {}},
        {76, "TransacaoPendenteRepositoryLocal", "transacao_pendente", {}},
        {77, "AutorizacaoObterXmlRepositoryLocal", "autorizacao_obter_xml", {}},
        {78, "ClienteEnderecoRepository", "cliente_endereco", {}},
        {79, "ConfigBalancaEtiquetadoraRepositoryLocal", "config_balanca_etiquetadora", {}},
        {80, "PesavioVinculacaoRepository", "pesavio_vinculacao", {}},
        {81, "PesavioConfigRepository", "config_pesavio", {}},
        {82, "PesavioProdutoRepository", "pesavio_produto", {}},
        {83, "ConfigDispositivoRepository", "config_dispositivo", {}},
        {84, "BuscaPrecoVinculacaoRepository", "busca_preco_vinculacao", {}},
        {85, "BuscaPrecoConfigRepository", "busca_preco_config", {}},
        {86, "EventIFoodRepositoryLocal", "event_ifood", {}},
    };
}

std::vector<TriggerSlot> defaultTriggerSlots()
{
    // Numbered apart from the tables, with the same rule that order n sits at index n - 1. The two
    // numbers of one repository need not agree: ProdutoRepositoryLocal is table 12 but trigger 8,
    // so a key from one step map can't be reused in the other.
    return {
        {1, "CidadeRepositoryLocal.createTrigger", {}},
        {2, "ClienteRepositoryLocal.createTrigger", {}},
        {3, "ProdGrupoRepositoryLocal.createTrigger", {}},
        {4, "ProdSubgrupoRepositoryLocal.createTrigger", {}},
        {5, "ProdCodBarrasRepositoryLocal.createTrigger", {}},
        {6, "ProdComplementoRepositoryLocal.createTriggers", {}},
        {7, "ProdComplementoItemRepositoryLocal.createTriggers", {}},
        {8, "ProdutoRepositoryLocal.createTrigger", {}},
        {9, "ProdUnidadeRepositoryLocal.createTrigger", {}},
        {10, "SangriaRepositoryLocal.createTrigger", {}},
        {11, "SuprimentoRepositoryLocal.createTrigger", {}},
        {12, "VendaRepositoryLocal.createTrigger", {}},
        {13, "VendaItemRepositoryLocal.createTrigger", {}},
        {14, "SincronizacaoRepositoryLocal._createTriggerVenda", {}},
        {15, "SincronizacaoRepositoryLocal.createTrigger(nota_fiscal)", {}},
        {16, "SincronizacaoRepositoryLocal.createTrigger(nota_fiscal_inutilizacao)", {}},
        {17, "SincronizacaoRepositoryLocal.createTrigger(fechamento_caixa)", {}},
        {18, "SincronizacaoRepositoryLocal.createTrigger(fechamento_caixa_forma_pagamento)", {}},
        {19, "SincronizacaoRepositoryLocal.createTrigger(sangria)", {}},
        {20, "SincronizacaoRepositoryLocal.createTrigger(suprimento)", {}},
        {21, "SincronizacaoRepositoryLocal.createTrigger(dispositivo_cliente)", {}},
        {22, "SincronizacaoRepositoryLocal.createTrigger(log_autenticacao)", {}},
        {23, "IntegracoesPedidoErrorRepositoryLocal.createTrigger", {}},
        {24, "ProdAjusteEstoqueRepositoryLocal.createTriggers", {}},
        {25, "OperadorRepositoryLocal.createTrigger", {}},
        {26, "ProdComposicaoItemRepositoryLocal.createTriggers", {}},
        {27, "ProdPrecoPlataformaRepositoryLocal.createTrigger", {}},
        {28, "ProdFotoRepositoryLocal.createTriggers", {}},
        {29, "InstituicaoFinanceiraRepositoryLocal.createTrigger", {}},
        {30, "PagamentoIntegradoPOSRepositoryLocal.createTrigger", {}},
        {31, "PontoImpressaoConfigRepositoryLocal.createTrigger", {}},
        {32, "NotaFiscalCompraRepositoryLocal.createTrigger", {}},
        {33, "ProdutoFornecedorRepositoryLocal.createTrigger", {}},
        {34, "FornecedorRepositoryLocal.createTrigger", {}},
        {35, "BalancoEstoqueRepositoryLocal.createTrigger", {}},
        {36, "ConfiguracaoFiscalRepositoryLocal.createTrigger", {}},
        {37, "AutorizacaoObterXmlRepositoryLocal.createTrigger", {}},
    };
}

// Serves both slot types because it touches only their create member. The list is taken by value,
// so the caller gets a filled copy, and slots the map doesn't mention keep the empty step.
template <typename Slot>
std::vector<Slot> withSteps(std::vector<Slot> list, const StepMap& steps)
{
    // Order 1 goes to index 0. An order of 0 becomes -1 and then a huge size_t, so at() throws
    // std::out_of_range for it just as it does for 87 in the list of 86 tables, instead of writing
    // outside the vector.
    for (const auto& [order, step] : steps) list.at(static_cast<size_t>(order - 1)).create = step;
    return list;
}

// Guards the Steps behind installed(). That function hands out a bare reference and takes no lock
// itself, so its callers must hold this mutex for as long as they use the reference.
std::mutex installMutex;
Steps& installed()
{
    // A local static is made at the first call, so code that runs during static initialisation of
    // another file still finds it constructed.
    static Steps steps;
    return steps;
}

Steps installedSteps()
{
    std::lock_guard lock(installMutex);
    // The returned copy is made before the lock is released, so the caller can go on reading it
    // while another thread installs new steps.
    return installed();
}

// The temporary Steps lives until the end of the full expression, so the reference to its map
// stays valid throughout withSteps.
std::vector<TableSlot> builtTableSlots() { return withSteps(defaultTableSlots(), installedSteps().tables); }
std::vector<TriggerSlot> builtTriggerSlots() { return withSteps(defaultTriggerSlots(), installedSteps().triggers); }

std::vector<TableSlot>& tableSlots()
{
    // Runs once, with whatever steps are installed at the first call. Steps installed later don't
    // reach the registry through this line but through the assignment in restoreDefaults.
    static std::vector<TableSlot> registry = builtTableSlots();
    return registry;
}

std::vector<TriggerSlot>& triggerSlots()
{
    static std::vector<TriggerSlot> registry = builtTriggerSlots();
    return registry;
}

// Guards the source returned by citySource(). On the first call installMutex is taken while this
// one is held, so the locking order is cityMutex, then installMutex; taking them the other way
// round could deadlock.
std::mutex cityMutex;
CityRowsSource& citySource()
{
    static CityRowsSource source = installedSteps().cityRows;
    return source;
}

}  // namespace

// A view of the live registry, not a snapshot: a step set later shows through it. References to
// single slots don't survive restoreDefaults, which replaces the vector's contents.
const std::vector<TableSlot>& tables() { return tableSlots(); }
const std::vector<TriggerSlot>& triggers() { return triggerSlots(); }


// Changes the registry alone and leaves the installed steps as they are, which is why
// restoreDefaults can undo it. An empty step switches the slot off, and an order outside the list
// throws std::out_of_range.
void setTableStep(int order, Step step) { tableSlots().at(static_cast<size_t>(order - 1)).create = std::move(step); }
void setTriggerStep(int order, Step step) { triggerSlots().at(static_cast<size_t>(order - 1)).create = std::move(step); }

// Tells whether the creation batch would build the table, not whether an open database has it.
// With steps for orders 1 to 4 only, "cidade" gives true and "venda", slot 14, gives false
// although it is listed. The names are compared by their characters, so `table` must not be null.
bool hasTable(const char* table)
{
    for (const TableSlot& s : tableSlots())
        if (s.create && std::string_view(s.table) == table) return true;
    return false;
}

void appendTables(Batch& batch)
{
    // The check is needed because calling an empty std::function throws std::bad_function_call. If
    // a step throws, the loop ends there and what earlier steps appended stays in the batch.
    for (const TableSlot& s : tableSlots())
        if (s.create) s.create(batch);
}

// Nothing here checks that the tables went first: the caller has to run appendTables on the batch
// before this.
void appendTriggers(Batch& batch)
{
    for (const TriggerSlot& s : triggerSlots())
        if (s.create) s.create(batch);
}

void restoreDefaults()
{
    // One copy serves all three parts, so tables, triggers and city rows come from the same
    // installation even if another one happens meanwhile.
    const Steps steps = installedSteps();
    // Assigns into the existing vector, so a reference obtained earlier from tables() still names
    // the current registry.
    tableSlots() = withSteps(defaultTableSlots(), steps.tables);
    triggerSlots() = withSteps(defaultTriggerSlots(), steps.triggers);
    // Goes through the setter because the source is guarded by cityMutex.
    setCityRowsSource(steps.cityRows);
}

// Also discards steps and a city source set by hand before, so replacements must be made after
// installing.
void installSteps(Steps steps)
{
    {
        // The inner block releases the mutex before restoreDefaults, which locks it again through
        // installedSteps; std::mutex is not recursive, so holding it across that call would hang
        // or worse.
        std::lock_guard lock(installMutex);
        installed() = std::move(steps);
    }
    restoreDefaults();
}

void setCityRowsSource(CityRowsSource source)
{
    std::lock_guard lock(cityMutex);
    // The first call builds the source from the installed steps and then overwrites it. An empty
    // source is accepted and makes cityRows give no rows.
    citySource() = std::move(source);
}

std::vector<Batch::Statement> cityRows()
{
    // The source is copied under the lock and run after its release, so a slow one doesn't block
    // setCityRowsSource and one that calls back into it doesn't deadlock.
    CityRowsSource source;
    {
        std::lock_guard lock(cityMutex);
        source = citySource();
    }
    // With no source installed the result is an empty list, not a std::bad_function_call.
    return source ? source() : std::vector<Batch::Statement>{};
}

}  // namespace CreationBatch
