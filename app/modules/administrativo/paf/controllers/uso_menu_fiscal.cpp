/*
 * Forwards each fiscal menu entry's text to the static usage-event sender.
 */
#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"

#include "modules/coleta_dados/coleta_dados_util.h"

void UsoMenuFiscal::menuFiscalPAFNFCe(const QString& registro) { ColetaDadosUtil::menuFiscalPAFNFCe(registro); }
