#pragma once

#include <QString>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"

// The cash-closing report as an A4 PDF: company, device, period, the total of each form of
// payment with the cash and credit-card breakdown, and the grand total.
namespace FechamentoCaixaRelatorio {
// The lines of the report as text, one per line (what the PDF prints).
QStringList linhas(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao, const QString& nomeDispositivo);
// Writes the PDF into `pasta` (the temporary folder when empty) and returns its path. Safe off
// the UI thread.
QString gerar(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao, const QString& nomeDispositivo,
              const QString& pasta = QString());
}  // namespace FechamentoCaixaRelatorio
