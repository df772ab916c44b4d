#include "modules/pdv/submodules/venda/repositories/venda_regras.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/extensions/double_extension.h"

namespace {

const QString kNegociacao = QStringLiteral("Negociação").toLower();

[[noreturn]] void falhar(const QString& m) { throw AppException(m); }

// The rules shared by an item and a composition line. NaN passes every comparison, as the
// comparisons are written.
void validarDescontoLinha(double percentual, double reais, double liquido, const std::optional<QString>& descricao)
{
    const QString produto = QStringLiteral("Produto: ") + descricao.value_or(QString()) + QLatin1Char('.');
    if ((percentual > 0) != (reais > 0))
        falhar(QStringLiteral("O desconto em percentual e em reais devem ser informados.\n") + produto);
    if (percentual < 0 || percentual >= 100)
        falhar(QStringLiteral("O desconto percentual deve ser maior ou igual a zero e menor que cem. \n") + produto);
    if (reais < 0)
        falhar(QStringLiteral("O desconto em reais deve ser maior ou igual a zero e menor que o valor total do item.\n") + produto);
    if (!(liquido > 0))
        falhar(QStringLiteral("Valor total líquido do produto deve ser maior que zero.\n") + produto);
}

// An infinite or NaN amount would be stored as such and then poison every sum over it; one past
// the keypads' ceiling (sales also come from the centralised base, the marketplace and the online
// catalogue) would make a cash session's sum infinite.
// In the order of gravity: the worse of two is the greater.
enum class Numeros { validos, acimaDoLimite, invalidos };

Numeros numeros(std::initializer_list<std::optional<double>> valores)
{
    Numeros r = Numeros::validos;
    for (const auto& v : valores) {
        if (!v) continue;
        if (!std::isfinite(*v)) return Numeros::invalidos;
        if (std::fabs(*v) > NumeroExterno::kValorMaximo) r = Numeros::acimaDoLimite;
    }
    return r;
}

Numeros pior(Numeros a, Numeros b) { return std::max(a, b); }

const QString kLimite = QStringLiteral("9.999.999.999,99");

void validarNumerosLinha(Numeros n, const std::optional<QString>& descricao)
{
    const QString produto = QStringLiteral("\nProduto: ") + descricao.value_or(QString()) + QLatin1Char('.');
    if (n == Numeros::invalidos) falhar(QStringLiteral("A quantidade e os valores do produto devem ser números válidos.") + produto);
    if (n == Numeros::acimaDoLimite)
        falhar(QStringLiteral("A quantidade e os valores do produto devem ser no máximo ") + kLimite + QLatin1Char('.') + produto);
}

bool emBranco(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

void validarDelivery(const VendaDto& v)
{
    if (!v.delivery) falhar(QStringLiteral("Venda do tipo \"Delivery\" deve conter informações do Delivery."));
    const VendaDelivery& d = *v.delivery;
    if (d.taxaEntrega && d.taxaEntrega->valor < 0) falhar(QStringLiteral("O valor da taxa deve ser maior ou igual a zero."));
    if (!v.cliente || v.cliente->nomeCliente.trimmed().isEmpty())
        falhar(QStringLiteral("Deve ser informado um cliente para o delivery."));
    if (!d.status) falhar(QStringLiteral("Deve ser informado um status inicial para o delivery."));
    if (!d.tipoEntrega) falhar(QStringLiteral("Deve ser informado um tipo de entrega para o delivery."));
    if (!d.pagamento || !d.pagamento->momentoCobranca)
        falhar(QStringLiteral("Deve ser informado o momento da cobrança quando for um delivery."));
    if (d.tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco) {
        if (d.pagamento->momentoCobranca == EnumDeliveryMomentoCobranca::cobrancaNaEntrega) {
            if (!d.pagamento->formaPagamentoEntrega)
                falhar(QStringLiteral("Deve ser informada a forma de pagamento na entrega do pedido Delivery."));
            if (d.pagamento->formaPagamentoEntrega == EnumDeliveryFormaPagamentoEntrega::dinheiro && d.pagamento->troco > 0 &&
                d.pagamento->troco < v.valorTotal)
                falhar(QStringLiteral("O valor de \"Troco para quanto\", quando informado, deve ser maior ou igual ao valor total da "
                                      "Negociação."));
        }
        const auto& e = v.cliente->endereco;
        if (!e || !e->cidade || emBranco(e->logradouro) || emBranco(e->numero))
            falhar(QStringLiteral("Deve ser informado o endereço completo do cliente para atendimento com entrega no endereço."));
    }
    if (d.status == EnumDeliveryPedidoStatus::saiuParaEntrega && d.tipoEntrega == EnumDeliveryTipoEntrega::retiradaNoLocal)
        falhar(QStringLiteral("O status 'Saiu para entrega' não pode ser vinculado ao tipo de entrega 'Retirada no local'."));
    if (d.status == EnumDeliveryPedidoStatus::prontoParaEntregar && d.tipoEntrega == EnumDeliveryTipoEntrega::retiradaNoLocal)
        falhar(QStringLiteral("O status 'Pronto para entrega' não pode ser vinculado ao tipo de entrega 'Retirada no local'."));
    if (d.status == EnumDeliveryPedidoStatus::prontoParaRetirar && d.tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco)
        falhar(QStringLiteral("O status 'Pronto para retirar' não pode ser vinculado ao tipo de entrega 'Entrega no endereço'."));
}

}  // namespace

void VendaRegras::validarItem(const VendaItemDto& i)
{
    Numeros n = numeros({i.precoCustoUnitario, i.outrosCustosUnitario, i.margem, i.valorUnitario, i.qtd, i.valorTotalBruto,
                         i.valorTotalComplementos, i.descontoPercentual, i.descontoReais, i.valorTotalLiquido,
                         i.descontoReaisOperacao, i.taxaEntregaReaisOperacao, i.taxaServicoReaisOperacao, i.valorTotalOperacao,
                         i.comissaoReais, i.comissaoPercentual});
    for (const auto& c : i.vendaItemComplementoItems) n = pior(n, numeros({c.preco, c.limiteMinimoComplemento, c.limiteMaximoComplemento}));
    validarNumerosLinha(n, i.descricao);
    validarDescontoLinha(i.descontoPercentual, i.descontoReais, i.valorTotalLiquido, i.descricao);
}

void VendaRegras::validarComposicao(const VendaItemComposicaoDto& c)
{
    validarNumerosLinha(numeros({c.qtd, c.valorUnitario, c.valorTotalBruto, c.descontoPercentual, c.descontoReais, c.valorTotalLiquido}),
                        c.descricao);
    validarDescontoLinha(c.descontoPercentual, c.descontoReais, c.valorTotalLiquido, c.descricao);
}

void VendaRegras::validarFormaPagamento(const VendaFormaPagamentoDto& p)
{
    if (!(p.valor > 0)) falhar(QStringLiteral("O valor da forma de pagamento deve ser maior que zero."));
    const Numeros n = numeros({p.valor, p.valorRecebimento, p.valorVenda});
    if (n == Numeros::invalidos) falhar(QStringLiteral("O valor da forma de pagamento deve ser um número válido."));
    if (n == Numeros::acimaDoLimite) falhar(QStringLiteral("O valor da forma de pagamento deve ser no máximo ") + kLimite + QLatin1Char('.'));
    if (emBranco(p.idDispositivo)) falhar(QStringLiteral("O dispositivo não foi identificado na forma de pagamento."));
}

void VendaRegras::validarNumeros(const VendaDto& v)
{
    const auto taxa = v.delivery && v.delivery->taxaEntrega ? std::optional<double>(v.delivery->taxaEntrega->valor) : std::nullopt;
    const auto troco = v.delivery && v.delivery->pagamento ? std::optional<double>(v.delivery->pagamento->troco) : std::nullopt;
    const Numeros n = numeros({v.valorTotalBrutoItens, v.valorTotalComplementosItens, v.valorTotalDescontoReaisItens, v.valorTotalTaxasServico,
                               v.valorTotalLiquidoItens, v.descontoPercentual, v.descontoReais, v.valorTotalLiquido,
                               v.valorTotalLiquidoRecebimentos, v.valorTotal, v.valorPago, v.valorTroco, taxa, troco});
    if (n == Numeros::invalidos) falhar(QStringLiteral("Os valores da venda devem ser números válidos."));
    if (n == Numeros::acimaDoLimite) falhar(QStringLiteral("Os valores da venda devem ser no máximo ") + kLimite + QLatin1Char('.'));
}

void VendaRegras::validarVenda(const VendaDto& v, int diasContingencia)
{
    validarNumeros(v);
    // Children in the order they are written: payments, composition lines, items.
    for (const auto& p : v.pagamento.formasPagamento) validarFormaPagamento(p);
    for (const auto& c : v.composicoes) validarComposicao(c);
    for (const auto& i : v.vendaItens) validarItem(i);

    if (diasContingencia > 29)
        falhar(QStringLiteral("A emissão da NFC-e está em contingência offline a %1 dias.\nPara realizar a venda desabilite a "
                              "contingência offline.")
                   .arg(diasContingencia));
    if (!v.tipoVenda) falhar(QStringLiteral("A venda deve ter algum tipo."));
    const bool finalizada = v.dataHoraFinalizada.has_value();
    if (v.tipoVenda == EnumTipoVenda::negociacao) {
        if (!finalizada) falhar(QStringLiteral("Venda do tipo \"Negociação\" deve ser finalizada."));
        if (!(v.valorTotal > 0)) falhar(QStringLiteral("O valor total da Negociação deve ser maior que zero."));
    }
    if (v.tipoVenda == EnumTipoVenda::atendimento && !(v.valorTotal > 0) && finalizada &&
        !v.base.isDeleted())
        falhar(QStringLiteral("O valor total para finalizar um Atendimento deve ser maior que zero."));
    if (finalizada && v.valorPago < v.valorTotal)
        falhar(QStringLiteral("O valor total pago deve ser maior ou igual ao valor total da Negociação."));

    bool temItemVivo = false;
    for (const auto& i : v.vendaItens)
        if (!i.cancelado) temItemVivo = true;
    if ((v.descontoPercentual > 0) != (v.descontoReais > 0) && temItemVivo)
        falhar(QStringLiteral("O desconto em percentual e o desconto em reais devem ser informados."));
    if (v.descontoPercentual < 0 || v.descontoPercentual >= 100)
        falhar(QStringLiteral("O desconto percentual deve ser maior ou igual a zero e menor que cem."));
    const double limite = v.valorTotalLiquidoItens + v.valorTotalTaxasServico.value_or(0) +
                          (v.delivery && v.delivery->taxaEntrega ? v.delivery->taxaEntrega->valor : 0);
    if (v.descontoReais < 0 || (v.descontoReais > 0 && !(v.descontoReais < limite)))
        falhar(QStringLiteral("O desconto em reais deve ser maior ou igual a zero e menor que o valor total da ") + kNegociacao +
               QLatin1Char('.'));

    if (v.tipoVenda == EnumTipoVenda::atendimento)
        for (const auto& p : v.pagamento.formasPagamento)
            if (p.formaPagamento == EnumFormaPagamento::crediario)
                falhar(QStringLiteral("Não é possível realizar o pagamento de um atendimento com crediário."));

    if (v.tipoVenda == EnumTipoVenda::delivery) validarDelivery(v);

    bool temCrediario = false;
    double somaCrediario = 0;
    for (const auto& p : v.pagamento.formasPagamento)
        if (!p.base.isDeleted() && p.formaPagamento == EnumFormaPagamento::crediario) {
            temCrediario = true;
            somaCrediario += p.valor;
        }
    if (temCrediario) {
        if (!v.cliente || emBranco(v.cliente->idCliente))
            falhar(QStringLiteral("É necessário salvar o cliente para realizar uma Negociação com forma de pagamento em \"Crediário\"."));
        if (DoubleExtension::toRound(somaCrediario, 2) > v.valorTotal)
            falhar(QStringLiteral("O valor pago em 'Crediário' não pode ultrapassar o valor total da Negociação."));
    }
}
