/*
 * Builds the contract from the entry and the device id, read anew on each call.
 */
#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"

#include "shared/repositories/base_centralizada_context.h"

EntradaContract EntradaSincService::createContract(const EntradaDto& entrada) const
{
    return EntradaContract{entrada, BaseCentralizadaContext::idDispositivo()};
}
