#pragma once

#include <optional>
#include <vector>

#include <QString>

// The values are what the tables and the centralised base hold: never renumber.

// How the customer of the online catalogue receives the order.
enum class EnumOpcaoEntrega : int { retirada = 1, entrega = 2, ambas = 3 };
// A form of payment the online catalogue offers (delivery and pick-up, or the digital account).
enum class EnumCatalogoFormaPagamento : int { cartao = 0, dinheiro = 1, pix = 2 };
// A weekday of the catalogue's opening hours.
enum class EnumDiaAtendimento : int {
    domingo = 1,
    segundaFeira,
    tercaFeira,
    quartaFeira,
    quintaFeira,
    sextaFeira,
    sabado,
};

namespace OpcaoEntrega {
QString descricao(EnumOpcaoEntrega o);
QString explicacao(EnumOpcaoEntrega o);
std::vector<EnumOpcaoEntrega> values();
// Outside the list: written to the message log, then ErroEnumException ("Erro ao converter valores.").
EnumOpcaoEntrega getByValue(std::optional<qint64> value);
}  // namespace OpcaoEntrega

namespace CatalogoFormaPagamento {
QString descricao(EnumCatalogoFormaPagamento f);
// Outside the list: AppException "Forma de pagamento inválida.".
EnumCatalogoFormaPagamento getByCodigo(qint64 codigo);
}  // namespace CatalogoFormaPagamento

namespace DiaAtendimento {
QString descricao(EnumDiaAtendimento d);
std::vector<EnumDiaAtendimento> values();
std::optional<EnumDiaAtendimento> getByValue(std::optional<qint64> value);
}  // namespace DiaAtendimento
