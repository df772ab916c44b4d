#pragma once

#include <functional>
#include <optional>

#include <QString>

struct VendaDto;
struct VendaItemDto;
struct VendaItemComposicaoDto;
struct VendaFormaPagamentoDto;

// The business rules a sale must keep before it is written. Each check raises an AppException
// with the message of the first broken rule.
namespace VendaRegras {

// The discount and total rules of one item or composition line.
void validarItem(const VendaItemDto& item);
void validarComposicao(const VendaItemComposicaoDto& composicao);
void validarFormaPagamento(const VendaFormaPagamentoDto& pagamento);

// The sale's own amounts are finite numbers (the children's are checked by their rules). Raised
// for every write, also a synchronised one.
void validarNumeros(const VendaDto& venda);

// The sale's own rules, children first. `diasContingencia` is the number of whole days of
// offline NFC-e contingency (-1 when not in contingency).
void validarVenda(const VendaDto& venda, int diasContingencia);

// What the repository reads of the process state; tests replace it.
struct Ambiente {
    std::function<int()> diasContingencia = [] { return -1; };
    // A rule broken while the record is written anyway (synchronisation): reported, not raised.
    std::function<void(const VendaDto&, const QString& mensagem)> relatarValidacao;
};

}  // namespace VendaRegras
