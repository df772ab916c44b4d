// Tables 1-25 of the creation batch and their triggers.
#include "modules/administrativo/base_centralizada/base_centralizada_schema.h"
#include "modules/administrativo/dados_empresa/dados_empresa_schema.h"
#include "modules/administrativo/fiscal/config_fiscal_schema.h"
#include "modules/administrativo/impressora_config/impressora_config_schema.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/config_nfe_schema.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/cliente_schema.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_schema.h"
#include "modules/nota_fiscal/nota_fiscal_schema.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_schema.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_schema.h"
#include "modules/pdv/submodules/sangria/sangria_schema.h"
#include "modules/pdv/submodules/suprimento/suprimento_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_forma_pagamento_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_schema.h"
#include "modules/produto/repositories/prod_cod_barras_schema.h"
#include "modules/produto/repositories/prod_grupo_schema.h"
#include "modules/produto/repositories/prod_subgrupo_schema.h"
#include "modules/produto/repositories/prod_unidade_schema.h"
#include "modules/produto/repositories/produto_schema.h"
#include "schema/creation_steps.h"

namespace CreationBatch {
namespace {

// Turns a table accessor into a creation step. Only the function's address is captured, so the
// accessor is not called while the map is being built; it runs when the step receives its batch.
Step tabela(const schema::Table& (*table)())
{
    return [table](Batch& b) { table().create(b); };
}

}  // namespace

// Maps slots 1 to 25, without gaps, to the steps that create their tables. Slots 1 to 4 make a
// temporary repository and call its create; from slot 5 on, tabela wraps a table declaration. For
// example, running slot 12 calls produtoTable().create(b).
StepMap tableStepsA()
{
    return {
        {1, [](Batch& b) { AppConfigRepositoryLocal().create(b); }},
        {2, [](Batch& b) { AppConfigDefaultUfRepositoryLocal().create(b); }},
        {3, [](Batch& b) { NcmConfigRepositoryLocal().create(b); }},
        {4, [](Batch& b) { CidadeRepositoryLocal().create(b); }},
        {5, tabela(&dadosEmpresaTable)},
        {6, tabela(&configFiscalTable)},
        {7, tabela(&configNfeTable)},
        {8, tabela(&clienteTable)},
        {9, tabela(&prodGrupoTable)},
        {10, tabela(&prodSubgrupoTable)},
        {11, tabela(&prodUnidadeTable)},
        {12, tabela(&produtoTable)},
        {13, tabela(&prodCodBarrasTable)},
        {14, tabela(&vendaTable)},
        {15, tabela(&vendaItemTable)},
        {16, tabela(&vendaFormaPagamentoTable)},
        {17, tabela(&suprimentoTable)},
        {18, tabela(&sangriaTable)},
        {19, tabela(&fechamentoCaixaTable)},
        {20, tabela(&fechamentoCaixaFormaPagamentoTable)},
        {21, tabela(&notaFiscalTable)},
        {22, tabela(&nfeWebServiceTable)},
        {23, tabela(&impressoraConfigTable)},
        {24, tabela(&notaFiscalInutilizacaoTable)},
        {25, tabela(&baseCentralizadaTable)},
    };
}

// Trigger slots have their own numbering, apart from the table slots: the cliente triggers are
// slot 2 while the cliente table is slot 8.
StepMap triggerStepsA()
{
    // The missing numbers are taken elsewhere: 6, 7 and 14 to 28 in triggerStepsB, 29 to 35 and 37
    // in triggerStepsC. Slot 36 stays here, away from its neighbours, because it goes with the
    // fiscal configuration table of slot 6. Across the three maps each number from 1 to 37 is used
    // once, so a new trigger step needs a number that none of them has.
    return {
        {1, &CidadeRepositoryLocal::createTrigger},
        {2, &createClienteTriggers},
        {3, &createProdGrupoTriggers},
        {4, &createProdSubgrupoTriggers},
        {5, &createProdCodBarrasTriggers},
        {8, &createProdutoTriggers},
        {9, &createProdUnidadeTriggers},
        {10, &createSangriaTriggers},
        {11, &createSuprimentoTriggers},
        {12, &createVendaTriggers},
        {13, &createVendaItemTriggers},
        {36, &createConfigFiscalTriggers},
    };
}

}  // namespace CreationBatch
