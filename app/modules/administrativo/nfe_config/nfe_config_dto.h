#pragma once

#include <optional>

#include <QDateTime>

#include "shared/dtos/base_dto_fields.h"

// The certificate inside the NF-e settings, as far as the expiry warning reads it.
struct CertificadoDigitalDto {
    std::optional<QDateTime> vencimento;
};

// The NF-e/NFC-e settings row (config_nfe), as far as the global state reads it; the fiscal
// settings module completes the record.
struct NfeConfigDto {
    BaseDtoFields base;
    bool isNfcHabilitada = false;
    std::optional<CertificadoDigitalDto> certificadoDigital;
};
