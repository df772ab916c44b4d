#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "modules/pdv/components/step_nota_fiscal.h"

class VendaService;
struct NotaFiscalDto;

// The note of one sale issued as the fiscal step, wherever the sale is shown: online with the
// step's retry flag, or offline as its contingency. The service writes the note id (or clears
// it) into the record either way, so the screen takes the record back after every attempt.
namespace EmissaoNotaFiscalVenda {

struct Fonte {
    // None: the step refuses to issue.
    std::shared_ptr<VendaService> servico;
    // The record to issue, as it is now.
    std::function<VendaDto()> venda;
    // What the service left in the record, and the note when one came out.
    std::function<void(VendaDto venda, std::optional<NotaFiscalDto> nota)> escrever;
    // A failed contingency is shown here; the step keeps its earlier failure.
    std::function<void(QString mensagem)> mostrarErro;
};

std::shared_ptr<StepNotaFiscal> passo(EnumModelo modelo, Fonte fonte, StepNotaFiscalTrail trail, std::function<QString()> ufEmpresa);

// The customer's document: CPF, else CNPJ; none when neither is filled.
std::optional<QString> documentoDe(const std::optional<VendaClienteDto>& c);
// The digits of a document, so that "123.456.789-09" compares equal to "12345678909".
QString digitos(const std::optional<QString>& t);

}  // namespace EmissaoNotaFiscalVenda
