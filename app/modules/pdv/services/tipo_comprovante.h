#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "fiskaro/src/nfe/enum_modelo.h"

using fiskaro::EnumModelo;

struct VendaDto;

// The receipts of a sale that can be printed again, in the order the dialog lists them.
enum class EnumTipoComprovante {
    carnePagamento = 1,
    pix,
    conferencia,
    nfce,
    recebimentoCrediario,
    numeroAtendimento,
    vendaNaoFiscal,
    transacaoPos,
    ticket,
};

namespace TipoComprovante {
QString nome(EnumTipoComprovante tipo);
// What applies to a sale: receivables for the booklet, the note's model when the caller loaded
// it (and a company record is given), whether the receipt settings enable the ticket.
std::vector<EnumTipoComprovante> aplicaveis(const VendaDto* venda, bool temContasReceber, std::optional<EnumModelo> modeloNota,
                                            bool temDadosEmpresa, bool ticketHabilitado);
}  // namespace TipoComprovante

// Prints one kind for the sale at hand (the receipt service behind it).
class IReimpressaoComprovantes {
public:
    virtual ~IReimpressaoComprovantes() = default;
    virtual QCoro::Task<void> imprimir(EnumTipoComprovante tipo) = 0;
};
