#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/pdv/pdv_caixa_tipos.h"

class ISessaoOperador;

// The production wiring of the cash commands: the local tables, the printer settings, the sale
// service and the payment-order service.
PdvCaixaServicos criarPdvCaixaServicos(std::shared_ptr<ISessaoOperador> app);

// The situation of the live note that references `idNotaFiscal`; none when the note itself or
// such a reference does not exist.
std::optional<int> situacaoNotaReferenciando(const QString& idNotaFiscal);
