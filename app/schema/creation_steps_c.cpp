// Tables 56-86 of the creation batch and their triggers.
#include "modules/administrativo/autorizacao_obter_xml/repositories/autorizacao_obter_xml_schema.h"
#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_schema.h"
#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_schema.h"
#include "modules/administrativo/config_dispositivo/repositories/config_dispositivo_schema.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_schema.h"
#include "modules/administrativo/dfe_config/repositories/dfe_config_schema.h"
#include "modules/administrativo/instituicao_financeira/repositories/instituicao_financeira_schema.h"
#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_schema.h"
#include "modules/busca_preco/repositories/busca_preco_schema.h"
#include "modules/cliente/repositories/cliente_endereco_schema.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_schema.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_schema.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_schema.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_schema.h"
#include "modules/fornecedor/repositories/fornecedor_schema.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_schema.h"
#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_schema.h"
#include "modules/pagamento_integrado/repositories/pagamento_integrado_schema.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_schema.h"
#include "modules/pdv/submodules/venda/submodules/taxa/repositories/venda_taxa_servico_schema.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/transacao_pendente_schema.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/repositories/venda_item_transferencia_schema.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_schema.h"
#include "modules/pesavio/repositories/pesavio_schema.h"
#include "schema/creation_steps.h"
#include "shared/sqflite/table_schema.h"

namespace CreationBatch {
namespace {

using TableOf = const schema::Table& (*)();

// Makes a creation step from a table accessor. The declaration is fetched and written to the batch
// only when the step runs; until then the step holds just a function pointer.
Step table(TableOf declaration)
{
    return [declaration](Batch& b) { declaration().create(b); };
}

}  // namespace

// Maps slots 56 to 86, without gaps, to table steps, the last of the three table ranges. For
// example, running slot 70 calls entradaTable().create(b), and slot 71 does the same for the table
// of its items.
StepMap tableStepsC()
{
    // The number is the key that identifies a step, so a table added here needs one that no table
    // map uses yet; 1 to 55 are taken by tableStepsA and tableStepsB. The range comments in this
    // file and in the header need to follow such a change.
    return {
        {56, table(&vendaAtendimentoTable)},
        {57, table(&taxaServicoTable)},
        {58, table(&vendaTaxaServicoTable)},
        {59, table(&vendaItemTransferenciaTable)},
        {60, table(&instituicaoFinanceiraTable)},
        {61, table(&pagamentoIntegradoPosTable)},
        {62, table(&pagamentoIntegradoConfigTable)},
        {63, table(&ordemPagamentoConfigTable)},
        {64, table(&ordemPagamentoConfigPosTable)},
        {65, table(&vendaOrdemPagamentoTable)},
        {66, table(&pontoImpressaoConfigTable)},
        {67, table(&notaFiscalCompraTable)},
        {68, table(&produtoFornecedorTable)},
        {69, table(&fornecedorTable)},
        {70, table(&entradaTable)},
        {71, table(&entradaItemTable)},
        {72, table(&dfeConfigTable)},
        {73, table(&balancoEstoqueTable)},
        {74, table(&balancoEstoqueItemTable)},
        {75, table(&contaDigitalConfigTable)},
        {76, table(&transacaoPendenteTable)},
        {77, table(&autorizacaoObterXmlTable)},
        {78, table(&clienteEnderecoTable)},
        {79, table(&configBalancaEtiquetadoraTable)},
        {80, table(&pesavioVinculacaoTable)},
        {81, table(&pesavioConfigTable)},
        {82, table(&pesavioProdutoTable)},
        {83, table(&configDispositivoTable)},
        {84, table(&buscaPrecoVinculacaoTable)},
        {85, table(&buscaPrecoConfigTable)},
        {86, table(&eventIFoodTable)},
    };
}

// Supplies trigger slots 29 to 35 and 37. Slot 36 is absent because triggerStepsA holds it, with
// the fiscal configuration triggers. The numbers are independent of the table slots above: the
// triggers in slot 29 go with the table in slot 60, and those in slot 34 with the table in slot
// 69.
StepMap triggerStepsC()
{
    // The entries are plain function pointers with no hasTable test around them, unlike the
    // guarded ones in triggerStepsB. Each function is therefore called whenever its slot runs, and
    // the tables its triggers are created on must exist by then.
    return {
        {29, &createInstituicaoFinanceiraTriggers},
        {30, &createPagamentoIntegradoPosTriggers},
        {31, &createPontoImpressaoConfigTriggers},
        {32, &createNotaFiscalCompraTriggers},
        // On the product table: a new database needs that table's slot filled.
        {33, &createProdutoFornecedorTriggers},
        {34, &createFornecedorTriggers},
        {35, &createBalancoEstoqueTriggers},
        {37, &createAutorizacaoObterXmlTriggers},
    };
}

}  // namespace CreationBatch
