#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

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
