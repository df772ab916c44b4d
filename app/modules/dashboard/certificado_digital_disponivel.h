#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

class INfeConfigService;

// The company's latest certificate as the account service lists it.
struct CertificadoDigitalLatestDto {
    qint64 id = 0;
    std::optional<QDateTime> dataHora;
    QString uuid;
};

// One certificate of the account service, with its file and password.
struct CertificadoDigitalApiDto {
    QString nome;
    std::optional<QDateTime> vencimento;
    QString senha;
    std::optional<int> idCsc;
    std::optional<QString> csc;
    QString uuid;
    QByteArray certificadoDigital;  // the PFX bytes
};

// The company's certificates kept by the account service. Blocking: run on a worker.
class ICertificadoDigitalApiService {
public:
    virtual ~ICertificadoDigitalApiService() = default;
    // Null for an empty answer.
    virtual std::optional<CertificadoDigitalLatestDto> latest(const QString& cnpj) = 0;
    virtual std::optional<CertificadoDigitalApiDto> get(const QString& cnpj, qint64 id) = 0;
};

// Over the account service client ("certificado_digital/latest", "certificado_digital/<id>").
class CertificadoDigitalApiService : public ICertificadoDigitalApiService {
public:
    std::optional<CertificadoDigitalLatestDto> latest(const QString& cnpj) override;
    std::optional<CertificadoDigitalApiDto> get(const QString& cnpj, qint64 id) override;
};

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
