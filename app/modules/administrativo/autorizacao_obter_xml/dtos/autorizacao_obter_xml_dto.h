#pragma once

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A CPF or CNPJ allowed to download the documents' XML, kept as typed through the mask.
struct AutorizacaoObterXmlDto {
    BaseDtoFields base;
    QString cpfCnpj;
};
