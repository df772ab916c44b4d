/*
 * Expands the third batch of service bases and defines MesaConfigSincService's destructor.
 */
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"

QUELVO_SINC_BASES_LOTE_3(QUELVO_SINC_BASES_DEFINIR)
MesaConfigSincService::~MesaConfigSincService() = default;
