/*
 * Derives titles, codes, origin checks and filtered lists from a sale without changing it.
 * Formatting that needs only a few values sits in VendaDisplay, and the VendaDto methods pass
 * their fields to it. The list methods return new lists, so editing a result leaves the sale as it
 * was.
 */
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

#include "modules/pdv/submodules/venda/utils/agrupar_itens.h"
#include "shared/repositories/base_centralizada_context.h"

QString VendaDisplay::codigoVenda(std::optional<int> codigoDispositivo, std::optional<int> codigoVenda)
{
    const QString dispositivo = codigoDispositivo ? QString::number(*codigoDispositivo) : QString();
    // A missing device gives "000" and a missing sale number leaves nothing after the dot. Padding
    // does not cut longer codes: device 1234 and sale 5 give "1234.5".
    return dispositivo.rightJustified(3, QLatin1Char('0')) + QLatin1Char('.') +
           (codigoVenda ? QString::number(*codigoVenda) : QString());
}

QString VendaDisplay::tituloAtendimento(const VendaAtendimentoDto& a, const QString& palavraComanda)
{
    // The table is tested first, so an attendance with both ids is titled as a table.
    if (a.idMesa) return QStringLiteral("Mesa ") + a.identificador;
    if (!a.idComanda) return QStringLiteral("Atendimento ") + a.identificador;
    return palavraComanda + a.identificador;
}

std::optional<QString> VendaDisplay::idDispositivoLocal()
{
    const QString id = BaseCentralizadaContext::idDispositivo();
    // The default id counts as no id, so callers have a single case to handle.
    if (id.isEmpty() || id == BaseCentralizadaContext::kIdDispositivoPadrao) return std::nullopt;
    return id;
}

QString VendaDto::codigoVendaDisplay() const { return VendaDisplay::codigoVenda(codigoDispositivo, codigoVenda); }

QString VendaDto::tituloVendaDisplay() const
{
    // An attendance sale without its record falls through to the plain "Atendimento", and an
    // absent kind reads as "Negociação".
    if (tipoVenda == EnumTipoVenda::atendimento && atendimento)
        return VendaDisplay::tituloAtendimento(*atendimento, QStringLiteral("Comanda "));
    return EnumTipoVendaHelper::descricao(tipoVenda.value_or(EnumTipoVenda::negociacao));
}

QString VendaDto::tituloVendaPAFDisplay() const
{
    if (tipoVenda == EnumTipoVenda::atendimento && atendimento)
        return VendaDisplay::tituloAtendimento(*atendimento, QStringLiteral("Conta de Cliente "));
    return EnumTipoVendaHelper::descricao(tipoVenda.value_or(EnumTipoVenda::negociacao));
}

QString VendaDto::tipoVendaDisplay() const
{
    if (tipoVenda == EnumTipoVenda::delivery)
        return isIFood() ? QStringLiteral("(iFood)") : QStringLiteral("(delivery)");
    // Matched on the exact text, accents included; a sale with this identifier gets no suffix.
    if ((atendimento && atendimento->identificador == QStringLiteral("Finalização de atendimentos")) ||
        tipoVenda != EnumTipoVenda::atendimento)
        return {};
    if (!atendimento) return {};
    // Here the tab wins over the table, the reverse of tituloAtendimento: with both ids the title
    // says "Mesa" and this suffix says "comanda".
    const QString tipo = atendimento->idComanda ? QStringLiteral("comanda")
                         : atendimento->idMesa  ? QStringLiteral("mesa")
                                                : QStringLiteral("avulso");
    return QLatin1Char('(') + tipo + QLatin1Char(' ') + atendimento->identificador + QLatin1Char(')');
}

bool VendaDto::isEntregaEndereco() const
{
    // Each optional is tested before it is read, and a cpfCliente made only of spaces counts as
    // missing.
    return tipoVenda == EnumTipoVenda::delivery && delivery &&
           delivery->tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco && cliente && cliente->cpfCliente &&
           !cliente->cpfCliente->trimmed().isEmpty();
}

// Two absent ids compare equal, so a sale without a device id counts as local while this device
// has none either.
bool VendaDto::criadoPeloProprioDispositivo() const { return idDispositivo == VendaDisplay::idDispositivoLocal(); }

QList<VendaItemDto> VendaDto::itensNaoCancelados() const
{
    QList<VendaItemDto> out;
    for (const auto& i : vendaItens)
        if (!i.cancelado) out.append(i);
    return out;
}

QList<VendaItemDto> VendaDto::itensNovos() const
{
    QList<VendaItemDto> out;
    // The cancelado flag is not consulted, so an item cancelled before it was ever stamped as
    // created is still listed.
    for (const auto& i : vendaItens)
        if (!i.base.dataHoraCriado && !i.base.dataHoraDeletado) out.append(i);
    return out;
}

QList<VendaItemComposicaoDto> VendaDto::composicoesNovas() const
{
    QList<VendaItemComposicaoDto> out;
    for (const auto& c : composicoes)
        if (!c.base.dataHoraCriado && !c.base.dataHoraDeletado) out.append(c);
    return out;
}

QList<VendaItemComposicaoDto> VendaDto::composicoesNaoCanceladas() const
{
    QList<VendaItemComposicaoDto> out;
    for (const auto& c : composicoes)
        if (!c.cancelado) out.append(c);
    return out;
}

// Passes the full lists, cancelled rows included.
QList<VendaItemDto> VendaDto::itensAgrupados() const { return AgruparItens::agruparItensVenda(vendaItens, composicoes); }

QList<std::variant<RecebimentoPagamentoDto, VendaItemDto>> VendaDto::itensMaisRecebimentos() const
{
    QList<std::variant<RecebimentoPagamentoDto, VendaItemDto>> out;
    // Receipts come first: with two receipts and three items, the items start at index 2.
    for (const auto& r : recebimentosPagamentos) out.append(r);
    for (const auto& i : vendaItens) out.append(i);
    return out;
}
