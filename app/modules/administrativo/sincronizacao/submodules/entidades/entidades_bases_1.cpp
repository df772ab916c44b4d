/*
 * Expands the first batch of service bases and anchors ProdFotoSincService's destructor.
 */
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"

QUELVO_SINC_BASES_LOTE_1(QUELVO_SINC_BASES_DEFINIR)
ProdFotoSincService::~ProdFotoSincService() = default;
