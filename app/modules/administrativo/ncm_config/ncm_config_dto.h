#pragma once

#include "shared/dtos/base_dto_fields.h"

// The approximate tax burden (percent) of one NCM code and exception, from the IBPTax table of
// one state.
struct NcmConfigDto {
    BaseDtoFields base;
    QString siglaEstado;
    QString codigoNcm;
    QString excecao;
    double valorTributosNacionalFederal = 0;
    double valorTributosImportadosFederal = 0;
    double valorTributosEstadual = 0;
    double valorTributosMunicipal = 0;
};
