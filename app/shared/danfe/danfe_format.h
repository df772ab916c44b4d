#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace fiskaro {
class DetPag;
}

// The DANFE's own number and date texts.
namespace DanfeFormat {
// pt-BR with an empty currency symbol: U+00A0 then 1.234,50 (the blank that follows the symbol
// stays; not trimmed); a negative amount starts with "-".
QString money(double valor);
// "dd/MM/yyyy", with " HH:mm:ss" when `timestamp`.
QString date(const QDateTime& dataHora, bool timestamp = true);
// A document date-time (ISO 8601 with offset) in local time; the current moment when absent or
// unreadable.
QDateTime dataHoraLocal(const std::optional<QString>& texto);
// `nNF` left-padded with "0" to nine characters; empty when absent.
QString numeroNota(const std::optional<QString>& nNF);
}  // namespace DanfeFormat

// Digit masks for CPF and CNPJ. A value with fewer digits than the mask has "#" fails.
namespace Mask {
QString keepNumber(const QString& valor);
// Throws AppException "Documento com menos dígitos que a máscara." when digits are missing.
QString format(const QString& valor, const QString& mascara);
QString cnpj(const QString& valor);
QString cpf(const QString& valor);
// The CNPJ mask for exactly 14 digits, the CPF mask otherwise.
QString cnpjOrCpf(const QString& valor);
}  // namespace Mask

// The texts of one payment of the NFC-e.
namespace FormaPagamento {
QString descricao(const fiskaro::DetPag& pagamento);
QString valor(const fiskaro::DetPag& pagamento);
// The card brand; none without a card or for an unknown code.
std::optional<QString> bandeira(const fiskaro::DetPag& pagamento);
}  // namespace FormaPagamento
