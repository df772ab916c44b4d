/*
 * Holds the fixed catalogue of cancellation reasons and cuts it into the lists offered for an
 * order. `paraStatus` picks one of three code ranges from the status, and each range goes through
 * `faixa`, which filters by code and then sorts by unaccented text. The sort works on a separate
 * list, so the catalogue keeps its defined order.
 */
#include "modules/integracoes/delivery/helper/delivery_pedido_motivo_cancelamento.h"

#include <algorithm>
#include <limits>

namespace {

// Decomposition splits an accented letter into its base letter and a combining mark, and dropping
// the marks leaves the base: "ÁREA DE RISCO" becomes "AREA DE RISCO". Compared raw, "Á" would sort
// after "Z".
QString semAcentos(const QString& s)
{
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out;
}

}  // namespace

QList<DeliveryPedidoMotivoCancelamento> DeliveryPedidoMotivoCancelamento::values()
{
    // Built on the first call and kept for the life of the program. Callers get a list by value,
    // which shares the data until one of them changes it.
    static const QList<DeliveryPedidoMotivoCancelamento> todos = {
        {501, QStringLiteral("PROBLEMAS DE SISTEMA")},
        {502, QStringLiteral("PEDIDO EM DUPLICIDADE")},
        {503, QStringLiteral("ITEM INDISPONÍVEL")},
        {504, QStringLiteral("RESTAURANTE SEM MOTOBOY")},
        {505, QStringLiteral("CARDÁPIO DESATUALIZADO")},
        {506, QStringLiteral("PEDIDO FORA DA ÁREA DE ENTREGA")},
        {507, QStringLiteral("CLIENTE GOLPISTA / TROTE")},
        {508, QStringLiteral("FORA DO HORÁRIO DO DELIVERY")},
        {509, QStringLiteral("DIFICULDADES INTERNAS DO RESTAURANTE")},
        {511, QStringLiteral("ÁREA DE RISCO")},
        {512, QStringLiteral("RESTAURANTE ABRIRÁ MAIS TARDE")},
        {513, QStringLiteral("RESTAURANTE FECHOU MAIS CEDO")},
        {803, QStringLiteral("ITEM INDISPONÍVEL")},
        {805, QStringLiteral("RESTAURANTE SEM MOTOBOY")},
        {801, QStringLiteral("PROBLEMAS DE SISTEMA")},
        {804, QStringLiteral("CADASTRO DO CLIENTE INCOMPLETO - CLIENTE NÃO ATENDE")},
        {807, QStringLiteral("PEDIDO FORA DA ÁREA DE ENTREGA")},
        {808, QStringLiteral("CLIENTE GOLPISTA / TROTE")},
        {809, QStringLiteral("FORA DO HORÁRIO DO DELIVERY")},
        {815, QStringLiteral("DIFICULDADES INTERNAS DO RESTAURANTE")},
        {818, QStringLiteral("TAXA DE ENTREGA INCONSISTENTE")},
        {820, QStringLiteral("ÁREA DE RISCO")},
        {901, QStringLiteral("ALTA DEMANDA NA LOJA")},
        {902, QStringLiteral("PROBLEMAS DE SISTEMA NA LOJA")},
        {903, QStringLiteral("FALTA DE ENTREGADORES")},
        {904, QStringLiteral("PROBLEMAS OPERACIONAIS")},
        {905, QStringLiteral("PEDIDO SAIU PARA ENTREGA")},
        {906, QStringLiteral("ENTREGADOR JÁ ESTÁ NO ENDEREÇO")},
        {907, QStringLiteral("OUTROS MOTIVOS")},
    };
    return todos;
}

// Both bounds are inclusive, and a range that matches nothing gives an empty list. Reasons with
// equal text keep their catalogue order.
QList<DeliveryPedidoMotivoCancelamento> DeliveryPedidoMotivoCancelamento::faixa(const QList<DeliveryPedidoMotivoCancelamento>& todos, int de, int ate)
{
    QList<DeliveryPedidoMotivoCancelamento> out;
    for (const auto& m : todos)
        if (m.codigo >= de && m.codigo <= ate) out.append(m);
    // Plain code-unit order of the unaccented texts: the same on every machine and locale.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return semAcentos(a.descricao) < semAcentos(b.descricao); });
    return out;
}

// The lower end is open, and 799 meets the 800 of the next range, so no code falls between the
// lists or into two of them. Here 511 comes first ("AREA"), then 505 ("CARDAPIO").
QList<DeliveryPedidoMotivoCancelamento> DeliveryPedidoMotivoCancelamento::valuesDeliveryPlaced()
{
    return faixa(values(), std::numeric_limits<int>::min(), 799);
}

QList<DeliveryPedidoMotivoCancelamento> DeliveryPedidoMotivoCancelamento::valuesDeliveryConfirmed() { return faixa(values(), 800, 899); }

// The upper end is open, so a code added above 907 lands here without a change.
QList<DeliveryPedidoMotivoCancelamento> DeliveryPedidoMotivoCancelamento::valuesHandshakeDisputeAccept()
{
    return faixa(values(), 900, std::numeric_limits<int>::max());
}

QList<DeliveryPedidoMotivoCancelamento> DeliveryPedidoMotivoCancelamento::paraStatus(std::optional<EnumDeliveryPedidoStatus> status)
{
    // Must come before the comparison below, which dereferences the optional.
    if (!status) return valuesHandshakeDisputeAccept();
    if (*status == EnumDeliveryPedidoStatus::aberto) return valuesDeliveryPlaced();
    return valuesDeliveryConfirmed();
}
