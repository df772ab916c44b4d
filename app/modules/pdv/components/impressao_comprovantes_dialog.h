#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/components/nota_fiscal_erros.h"
#include "shared/stores/observable.h"

class ISolicitarPermissaoAdmin;
class QWidget;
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

// One printable kind and its tick.
class ImpressaoComprovanteStore {
public:
    explicit ImpressaoComprovanteStore(EnumTipoComprovante tipo) : tipo(tipo), nomeComprovante(TipoComprovante::nome(tipo)) {}
    const EnumTipoComprovante tipo;
    Observable<QString> nomeComprovante;
    Observable<bool> selecionado{false};
    void setSelecionado(std::optional<bool> v) { selecionado = v.value_or(false); }
};

// "Impressão de comprovantes": ticks the kinds to print (or prints at once when only one
// applies) and prints them in order; a printer failure stops there with its retry.
class ImpressaoComprovantesDialog {
public:
    struct Dependencias {
        std::shared_ptr<IReimpressaoComprovantes> comprovantes;
        // Throws OperadorNaoPodeReimprimirTicket when the operator needs authorisation.
        std::function<void()> verificaReimpressaoTicket;
        std::shared_ptr<ISolicitarPermissaoAdmin> autorizacao;
    };
    static QCoro::Task<void> show(QWidget* context, std::vector<EnumTipoComprovante> tipos, Dependencias dependencias);
};
