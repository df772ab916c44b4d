#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// How NFC-e are issued, as stored in "tipo_emissao_nfce".
enum class EnumTipoEmissaoNfce { normal = 1, contingencia = 9 };

// The certificate stored with the NF-e settings (columns senha, vencimento, sujeito,
// certificado_digital_arquivo). Password and file never reach a text form.
struct CertificadoDigitalDto {
    std::optional<QDateTime> vencimento;
    QString senha;
    QString nome;
    QByteArray arquivo;
};

// The NF-e/NFC-e settings row (config_nfe): what the global state and the home screen read and
// write of it (NFC-e switch, emission type, contingency, certificate and CSC).
struct NfeConfigDto {
    BaseDtoFields base;
    bool isNfcHabilitada = false;
    std::optional<CertificadoDigitalDto> certificadoDigital;
    EnumTipoEmissaoNfce tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
    std::optional<QDateTime> dataHoraEntradaEmContingencia;
    std::optional<QString> uuidCertificadoDigital;
    int idCsc = 0;
    QString csc;

    // For logs: the CSC, the certificate's password and its file are left out.
    QString toString() const;
};
