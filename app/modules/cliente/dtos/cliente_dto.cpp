/*
 * Answers from the CPF's digits alone, so punctuation without digits counts as no CPF.
 */
#include "modules/cliente/dtos/cliente_dto.h"

#include "utilvano/extensions/string_extension.h"

bool ClienteDto::isCpfOrCnpj() const
{
    return cpf && !StringExtension::extractNumbers(*cpf).isEmpty();
}
