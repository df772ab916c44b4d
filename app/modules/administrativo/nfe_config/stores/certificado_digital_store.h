#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/stores/observable.h"

// The certificate being edited on the settings screen. The password is in clear here.
class CertificadoDigitalStore {
public:
    CertificadoDigitalStore() = default;
    CertificadoDigitalStore(const CertificadoDigitalStore&) = delete;
    CertificadoDigitalStore& operator=(const CertificadoDigitalStore&) = delete;

    Observable<std::optional<QString>> senha;
    Observable<std::optional<QDateTime>> vencimento;
    Observable<std::optional<QString>> sujeito;
    Observable<std::optional<QByteArray>> arquivo;

    std::optional<QString> setSenha(std::optional<QString> value);
    std::optional<QDateTime> setVencimento(std::optional<QDateTime> value);
    std::optional<QString> setSujeito(std::optional<QString> value);
    std::optional<QByteArray> setArquivo(std::optional<QByteArray> value);

    CertificadoDigitalDto toDto() const;
    // Password and file are never written out: only whether they are set.
    QString toString() const;
};
