// Tables 26-55 of the creation batch and their triggers.
#include "modules/administrativo/balanca_checkout_config/repositories/balanca_checkout_config_schema.h"
#include "modules/administrativo/base_centralizada/repositories/dispositivo_cliente_schema.h"
#include "modules/administrativo/catalogo_online/repositories/config_catalogo_schema.h"
#include "modules/administrativo/config_comprovantes/repositories/config_comprovantes_schema.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_schema.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_schema.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_schema.h"
#include "modules/administrativo/financeiro_config/repositories/financeiro_config_schema.h"
#include "modules/administrativo/pix_config/repositories/config_pix_schema.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_schema.h"
#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_schema.h"
#include "modules/conta_pagar_receber/repositories/recebimento_pagamento_schema.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/config_ifood_schema.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_schema.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_schema.h"
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_schema.h"
#include "modules/operador/repositories/log_autenticacao_schema.h"
#include "modules/operador/repositories/login_schema.h"
#include "modules/operador/repositories/operador_schema.h"
#include "modules/operador/repositories/permissoes_operadores_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_complemento_item_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_composicao_schema.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_schema.h"
#include "modules/produto/repositories/prod_ajuste_estoque_schema.h"
#include "modules/produto/repositories/prod_complemento_item_schema.h"
#include "modules/produto/repositories/prod_complemento_schema.h"
#include "modules/produto/repositories/prod_composicao_item_schema.h"
#include "modules/produto/repositories/prod_foto_schema.h"
#include "modules/produto/repositories/prod_preco_plataforma_schema.h"
#include "schema/creation_steps.h"
#include "shared/sqflite/table_schema.h"

namespace CreationBatch {
namespace {

// Wraps a table accessor so that it is called when the step runs, not while the map is built. The
// pointer is captured by value, so the step stays valid after this function returns.
Step tableStep(const schema::Table& (*table)())
{
    return [table](Batch& b) { table().create(b); };
}

// Builds a step that creates the synchronization triggers for the named table. The lambda keeps
// the raw pointer and not a copy of the text, so the name must outlive the step. The callers here
// pass string literals, which last for the whole program; a temporary buffer would dangle.
Step syncTriggers(const char* table)
{
    // The name becomes a QString only when the step runs, and is read as Latin-1, so it should
    // stay plain ASCII.
    return [table](Batch& b) { createSincronizacaoTriggers(b, QString::fromLatin1(table)); };
}

// A trigger is created ON its table, which must exist. The steps whose table belongs to
// another range of slots stay out while that table's slot is empty in the build; once every
// slot is filled this changes nothing.
Step onTableOf(const char* table, Step step)
{
    // hasTable is asked when the step runs, not when the map is built. A false answer skips the
    // step without an error, so a wrong name here would silently leave the triggers out. For slot
    // 15, a true answer for nota_fiscal runs the inner step, which calls
    // createSincronizacaoTriggers with that same name.
    return [table, step](Batch& b) {
        if (hasTable(table)) step(b);
    };
}

}  // namespace

// Maps slots 26 to 55, without gaps, to table steps. Every entry goes through tableStep, so a slot
// differs from the next only in the accessor it names: running slot 42 calls
// operadorTable().create(b).
StepMap tableStepsB()
{
    return {
        {26, tableStep(&sincronizacaoTable)},
        {27, tableStep(&configIFoodTable)},
        {28, tableStep(&integracoesPedidoErrorTable)},
        {29, tableStep(&taxaDeliveryTable)},
        {30, tableStep(&prodComplementoTable)},
        {31, tableStep(&prodComplementoItemTable)},
        {32, tableStep(&vendaItemComplementoItemTable)},
        {33, tableStep(&financeiroConfigTable)},
        {34, tableStep(&contaPagarReceberTable)},
        {35, tableStep(&recebimentoPagamentoTable)},
        {36, tableStep(&sincronizacaoIFoodTable)},
        {37, tableStep(&dispositivoClienteTable)},
        {38, tableStep(&configPixTable)},
        {39, tableStep(&prodAjusteEstoqueTable)},
        {40, tableStep(&configCatalogoTable)},
        {41, tableStep(&configCatalogoHorarioAtendimentoTable)},
        {42, tableStep(&operadorTable)},
        {43, tableStep(&permissoesOperadoresTable)},
        {44, tableStep(&loginTable)},
        {45, tableStep(&logAutenticacaoTable)},
        {46, tableStep(&balancaCheckoutConfigTable)},
        {47, tableStep(&prodComposicaoItemTable)},
        {48, tableStep(&vendaItemComposicaoTable)},
        {49, tableStep(&configComprovantesTable)},
        {50, tableStep(&vendaFormaPagamentoTransacaoTable)},
        {51, tableStep(&prodPrecoPlataformaTable)},
        {52, tableStep(&prodFotoTable)},
        {53, tableStep(&configMesasComandasTable)},
        {54, tableStep(&mesaConfigTable)},
        {55, tableStep(&comandaConfigTable)},
    };
}

// Supplies trigger slots 6, 7 and 14 to 28; the other numbers up to 37 belong to the maps of the
// other two ranges. A trigger slot does not match the slot of its table: slot 21 works on
// dispositivo_cliente, whose table is slot 37.
StepMap triggerStepsB()
{
    // The guarded entries name tables created by tableStepsA, such as venda in slot 14 and produto
    // in slot 12. The unguarded syncTriggers entries name tables from this range, slots 37 and 45.
    // Slots 26 to 28 are guarded by produto although the composition, price and photo tables are
    // created here. A new step whose triggers sit on a table of another range needs the same
    // onTableOf wrapper, with the name of the table that carries the trigger.
    return {
        {6, &createProdComplementoTriggers},
        {7, &createProdComplementoItemTriggers},
        {14, onTableOf("venda", &createSincronizacaoTriggersVenda)},
        {15, onTableOf("nota_fiscal", syncTriggers("nota_fiscal"))},
        {16, onTableOf("nota_fiscal_inutilizacao", syncTriggers("nota_fiscal_inutilizacao"))},
        {17, onTableOf("fechamento_caixa", syncTriggers("fechamento_caixa"))},
        {18, onTableOf("fechamento_caixa_forma_pagamento", syncTriggers("fechamento_caixa_forma_pagamento"))},
        {19, onTableOf("sangria", syncTriggers("sangria"))},
        {20, onTableOf("suprimento", syncTriggers("suprimento"))},
        {21, syncTriggers("dispositivo_cliente")},
        {22, syncTriggers("log_autenticacao")},
        {23, &createIntegracoesPedidoErrorTriggers},
        {24, &createProdAjusteEstoqueTriggers},
        {25, &createOperadorTriggers},
        {26, onTableOf("produto", &createProdComposicaoItemTriggers)},
        {27, onTableOf("produto", &createProdPrecoPlataformaTriggers)},
        {28, onTableOf("produto", &createProdFotoTriggers)},
    };
}

}  // namespace CreationBatch
