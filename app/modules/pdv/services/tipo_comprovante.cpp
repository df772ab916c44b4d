/*
 * Names the receipt kinds for display and decides which ones fit a sale. One pass over the
 * payments and one over the items gather the facts, then the kinds are appended in the enum's
 * order; the order of the push_back calls is therefore the order of the result.
 */
#include "modules/pdv/services/tipo_comprovante.h"

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

QString TipoComprovante::nome(EnumTipoComprovante tipo)
{
    switch (tipo) {
    case EnumTipoComprovante::carnePagamento: return QStringLiteral("Carnê de pagamento");
    case EnumTipoComprovante::pix: return QStringLiteral("Pix");
    case EnumTipoComprovante::conferencia: return QStringLiteral("Conferência");
    case EnumTipoComprovante::nfce: return QStringLiteral("NFC-e");
    case EnumTipoComprovante::recebimentoCrediario: return QStringLiteral("Recebimento de crediário");
    case EnumTipoComprovante::numeroAtendimento: return QStringLiteral("Número de atendimento");
    case EnumTipoComprovante::vendaNaoFiscal: return QStringLiteral("Venda não fiscal");
    case EnumTipoComprovante::transacaoPos: return QStringLiteral("Transação POS");
    case EnumTipoComprovante::ticket: return QStringLiteral("Ticket");
    }
    // Reached only by a value outside the enum, which gets an empty name.
    return {};
}

std::vector<EnumTipoComprovante> TipoComprovante::aplicaveis(const VendaDto* venda, bool temContasReceber,
                                                            std::optional<EnumModelo> modeloNota, bool temDadosEmpresa,
                                                            bool ticketHabilitado)
{
    using T = EnumTipoComprovante;
    std::vector<T> out;
    // The booklet depends on receivables alone, so it is the one kind possible with a null sale.
    if (temContasReceber) out.push_back(T::carnePagamento);
    if (!venda) {
        return out;
    }
    bool pix = false, pos = false, itemVivo = false;
    for (const auto& p : venda->pagamento.formasPagamento) {
        if (p.formaPagamento == EnumFormaPagamento::pix) pix = true;
        if (p.transacao) pos = true;
    }
    for (const auto& i : venda->vendaItens)
        if (!i.cancelado) itemVivo = true;
    const bool delivery = venda->tipoVenda == EnumTipoVenda::delivery;
    const bool atendimento = venda->tipoVenda == EnumTipoVenda::atendimento;
    if (pix) out.push_back(T::pix);
    // A service charge is enough here: a delivery whose items are all cancelled still qualifies if
    // it has one.
    if ((delivery || atendimento) && (itemVivo || !venda->taxasServico.isEmpty())) out.push_back(T::conferencia);
    if (venda->idNotaFiscal && temDadosEmpresa && modeloNota == EnumModelo::NFCe) out.push_back(T::nfce);
    if (!venda->recebimentosPagamentos.empty()) out.push_back(T::recebimentoCrediario);
    if (venda->numeroAtendimento) out.push_back(T::numeroAtendimento);
    // Not exclusive with the conference slip: a finished "atendimento" sale with one live item
    // gets both.
    if (!delivery && itemVivo && venda->dataHoraFinalizada) out.push_back(T::vendaNaoFiscal);
    if (pos) out.push_back(T::transacaoPos);
    if (ticketHabilitado) out.push_back(T::ticket);
    return out;
}
