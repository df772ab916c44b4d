#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"
#include "shared/dtos/endereco_dto.h"
#include "shared/exceptions/app_exception.h"

// The company record, as far as the global state reads it; the company module completes it.
struct DadosEmpresaDto {
    BaseDtoFields base;
    std::optional<QString> nome;
    std::optional<QString> cpfCnpj;
    std::optional<QString> fone;
    std::optional<QString> email;
    std::optional<EnderecoDto> endereco;
};

// An operation needs company data that are missing; the message says which.
class DadosEmpresaIncompletoException : public AppException {
public:
    using AppException::AppException;
};
