#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/stores/observable.h"

struct Certificate;

// The NF-e settings in force for the whole run, the certificate opened from them and the
// emission modes they set.
class INfeConfigAtual {
public:
    virtual ~INfeConfigAtual() = default;

    Observable<bool> modoOffline{false};
    Observable<bool> modoHomologacao{false};
    // As the last verificarContingencia found it.
    int diasEmContingencia = 0;

    void setModoOffline(bool v) { modoOffline = v; }
    void setModoHomologacao(bool v) { modoHomologacao = v; }

    // The copy every write of the settings repository refreshes; none before any settings exist
    // or are loaded.
    virtual std::optional<NfeConfigDto> nfeConfigDto() const = 0;
    virtual void setNfeConfigDto(const std::optional<NfeConfigDto>& config) = 0;
    // The settings as stored now, without touching the copy; none without the settings service.
    virtual std::optional<NfeConfigDto> nfeConfigGravada() const = 0;
    // Opens the held settings' certificate (reading the settings first when none are held).
    // Blocking: call it off the UI thread.
    virtual void atualizarInstanciaCertificadoDigital() = 0;
    // The certificate last opened; none before.
    virtual std::optional<Certificate> certificadoDigital() const = 0;
    // The PAF-NFC-e rules apply: NFC-e on and the company's city in SC.
    virtual bool isPAFNFCe() const = 0;
    // The installation's PAF-NFC-e accreditation.
    virtual bool PAFNFCeCredenciado() const = 0;
    // Throws ExpiredCertificateException when the NFC-e certificate has expired or expires
    // within 30 days.
    virtual QCoro::Task<void> verificaValidadeCertificado() = 0;
    // Reads the settings again: the whole days since offline contingency began while offline mode
    // is on, else -1. Kept in diasEmContingencia.
    virtual QCoro::Task<int> verificarContingencia() = 0;
    // Offline mode follows the stored emission type (false without NF-e settings).
    virtual QCoro::Task<void> carregarConfigNfe() = 0;
};
