/*
 * Holds the two identification records as observables for a view, which stay optional because
 * load() fills them.
 */
#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/paf/dtos/registro_paf_nfce_dtos.h"
#include "shared/stores/observable.h"

class IRegistroPAFNFCeService;
class IUsoMenuFiscal;

// "Identificação do PAF-NFC-e": the developer and the application as the registers carry them.
class IdentificacaoPAFNFCeController {
public:
    IdentificacaoPAFNFCeController(std::shared_ptr<IRegistroPAFNFCeService> service, std::shared_ptr<IUsoMenuFiscal> uso);

    Observable<bool> loading{false};
    // Assigned before aplicativo, so if the second lookup throws, this one is already new while
    // aplicativo keeps its earlier value.
    Observable<std::optional<RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto>> desenvolvedora;
    Observable<std::optional<RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto>> aplicativo;

    void setLoading(bool v) { loading = v; }
    QCoro::Task<void> load();

private:
    std::shared_ptr<IRegistroPAFNFCeService> service_;
    // May be null; load() then skips the usage call.
    std::shared_ptr<IUsoMenuFiscal> uso_;
};
