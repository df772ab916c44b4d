#pragma once

#include <optional>

#include <QDateTime>

#include "shared/dtos/base_dto_fields.h"

// The certificate inside the NF-e settings: its expiry, for the expiry warning.
struct CertificadoDigitalDto {
    std::optional<QDateTime> vencimento;
};

// The NF-e/NFC-e settings row (config_nfe): the fields the global state reads (environment,
// emission type, contingency, certificate).
struct NfeConfigDto {
    BaseDtoFields base;
    bool isNfcHabilitada = false;
    std::optional<CertificadoDigitalDto> certificadoDigital;
};
