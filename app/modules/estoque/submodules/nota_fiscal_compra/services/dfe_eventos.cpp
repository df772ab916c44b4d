/*
 * Forwards each DF-e event to the static reporting functions: the usage event goes to
 * ColetaDadosUtil and the two error events go to ColetaErrosUtil, with the arguments passed on
 * unchanged and no state kept here.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/services/dfe_eventos.h"

#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/coleta_dados/coleta_erros_util.h"

void DfeEventosColeta::consultaDFe(int quantidadeNotas) { ColetaDadosUtil::consultaDFe(quantidadeNotas); }

void DfeEventosColeta::consultaDfeErro(const QString& erro, const QString& log, const QString& stackTrace)
{
    ColetaErrosUtil::consultaDfe(erro, log, stackTrace);
}

void DfeEventosColeta::manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo)
{
    ColetaErrosUtil::manifestacaoDfe(cStat, chaveAcesso, tipo);
}
