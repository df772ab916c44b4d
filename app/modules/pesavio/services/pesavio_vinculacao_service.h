/*
 * Specialises the shared companion-device service for the weighing app by fixing its record type,
 * its cloud service and the app's identifier. Constructors are inherited, and vincularPesavio
 * passes the code unchanged to vincular.
 */
#pragma once

#include "modules/companheiros/i_companheiros_sinc_services.h"
#include "modules/companheiros/vinculacao_service.h"
#include "modules/pesavio/repositories/pesavio_vinculacao_repository_local.h"

// The automatic-weighing app's linked devices.
class PesavioVinculacaoService final
    : public VinculacaoCompanheiroService<PesavioVinculacaoDto, IPesavioVinculacaoSincService, AppCompanheiro::pesavio> {
public:
    using VinculacaoCompanheiroService::VinculacaoCompanheiroService;
    PesavioVinculacaoDto vincularPesavio(const QString& codigo) { return vincular(codigo); }
};
using IPesavioService = PesavioVinculacaoService;
