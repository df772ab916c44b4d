#pragma once

#include "shared/dtos/base_dto_fields.h"

// The company-wide permissions row (table permissoes_operadores); each flag set means the action
// needs an administrator.
struct PermissoesDto {
    BaseDtoFields base;
    bool validarCancelamentos = false;
    bool validarCadastroItemComplemento = false;
    bool validarTransferenciaItensAtendimento = false;
    bool validarReimpressaoTicket = false;
    bool validarDesconto = false;
    double valorMaximoDesconto = 0.0;  // percent an operator may grant alone while validarDesconto is set
};
