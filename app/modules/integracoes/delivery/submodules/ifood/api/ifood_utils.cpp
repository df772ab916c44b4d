/*
 * Translates marketplace payment methods between their text names, the enum and the system's own
 * forms of payment. One table serves both name lookups, while the conversion to the system's form
 * is a separate switch. A new method therefore needs a row in the table and a case in the switch.
 */
#include "modules/integracoes/delivery/submodules/ifood/api/ifood_utils.h"

namespace {
struct Par {
    EnumPaymentMethodIFood metodo;
    const char* nome;
};
constexpr Par kNomes[] = {
    {EnumPaymentMethodIFood::CREDIT, "CREDIT"},
    {EnumPaymentMethodIFood::DEBIT, "DEBIT"},
    {EnumPaymentMethodIFood::MEAL_VOUCHER, "MEAL_VOUCHER"},
    {EnumPaymentMethodIFood::FOOD_VOUCHER, "FOOD_VOUCHER"},
    {EnumPaymentMethodIFood::GIFT_CARD, "GIFT_CARD"},
    {EnumPaymentMethodIFood::DIGITAL_WALLET, "DIGITAL_WALLET"},
    {EnumPaymentMethodIFood::PIX, "PIX"},
    {EnumPaymentMethodIFood::CASH, "CASH"},
    {EnumPaymentMethodIFood::OTHER_VOUCHER, "OTHER_VOUCHER"},
    {EnumPaymentMethodIFood::OTHER, "OTHER"},
};
}  // namespace

namespace PaymentMethodIFood {
// The match is exact and case-sensitive: "PIX" gives PIX, while "pix" or an unlisted name gives
// nullopt, which the caller has to handle.
std::optional<EnumPaymentMethodIFood> fromName(const QString& name)
{
    for (const Par& p : kNomes)
        if (name == QLatin1String(p.nome)) return p.metodo;
    return std::nullopt;
}
QString name(EnumPaymentMethodIFood method)
{
    for (const Par& p : kNomes)
        if (p.metodo == method) return QString::fromLatin1(p.nome);
    // Reached only by a value without a row in kNomes; the result is then a null QString.
    return {};
}
}  // namespace PaymentMethodIFood

namespace IFoodUtils {
EnumFormaPagamento converteFormaPagamentoIFood(EnumPaymentMethodIFood method)
{
    switch (method) {
    case EnumPaymentMethodIFood::CREDIT:
        return EnumFormaPagamento::cartaoCredito;
    case EnumPaymentMethodIFood::DEBIT:
        return EnumFormaPagamento::cartaoDebito;
    case EnumPaymentMethodIFood::MEAL_VOUCHER:
        return EnumFormaPagamento::valeRefeicao;
    case EnumPaymentMethodIFood::FOOD_VOUCHER:
        return EnumFormaPagamento::valeAlimentacao;
    case EnumPaymentMethodIFood::PIX:
        return EnumFormaPagamento::pix;
    case EnumPaymentMethodIFood::CASH:
        return EnumFormaPagamento::dinheiro;
    // These have no form of their own and share the fallback below. They are listed instead of
    // using a default, so a compiler with switch warnings can point out a new enumerator.
    case EnumPaymentMethodIFood::GIFT_CARD:
    case EnumPaymentMethodIFood::DIGITAL_WALLET:
    case EnumPaymentMethodIFood::OTHER_VOUCHER:
    case EnumPaymentMethodIFood::OTHER:
        break;
    }
    return EnumFormaPagamento::outros;
}
}  // namespace IFoodUtils
