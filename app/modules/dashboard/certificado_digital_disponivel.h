#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"

class INfeConfigService;

// Whether the cloud holds a newer certificate than the stored one, and taking it.
class CertificadoDigitalDisponivelController {
public:
    struct Fontes {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;  // blocking
        std::shared_ptr<INfeConfigService> nfeConfig;
        std::shared_ptr<ICertificadoDigitalApiService> api;
    };
    explicit CertificadoDigitalDisponivelController(Fontes fontes);

    // True when NFC-e is on and the cloud's latest certificate is not the stored one; false
    // without company, settings or NFC-e, and for an empty answer. Failures go to the caller.
    QCoro::Task<bool> temNovoCertificadoDigitalDisponivel();

    enum class Resultado { atualizado, jaAtualizado };
    // Stores the cloud's latest certificate, CSC and CSC id in the NF-e settings. Fails with a
    // message when there is nothing to take or the file does not open with its password; the
    // stored settings then stay as they were.
    QCoro::Task<Resultado> atualizarCertificadoDigitalFromApi();

private:
    Fontes fontes_;
};
