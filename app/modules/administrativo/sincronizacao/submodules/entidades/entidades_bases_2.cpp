/*
 * Expands the second batch of service bases and defines PontoImpressaoConfigSincService's
 * destructor.
 */
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_sinc_service.h"

QUELVO_SINC_BASES_LOTE_2(QUELVO_SINC_BASES_DEFINIR)
PontoImpressaoConfigSincService::~PontoImpressaoConfigSincService() = default;

// The sale service comes from its own header, so its two template bases are instantiated by hand.
template class BaseSincService<VendaAtendimentoDto, VendaAtendimentoContract>;
template class EntidadeSincService<VendaAtendimentoDto, VendaAtendimentoContract, VendaAtendimentoRepositorioSinc>;
VendaAtendimentoSincService::~VendaAtendimentoSincService() = default;
