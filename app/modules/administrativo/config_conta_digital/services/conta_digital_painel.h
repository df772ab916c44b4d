#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

namespace ContaDigitalPainel {
// The panel's address; with `registerApp`, its registration page carrying the application's
// name and the company's CPF/CNPJ, name, e-mail and phone (base64url) as the panel expects.
// A blank CPF/CNPJ throws DadosEmpresaIncompletoException.
QString url(const std::optional<DadosEmpresaDto>& empresa, const QString& appName, bool registerApp);
}  // namespace ContaDigitalPainel
