/*
 * Turns sales built in memory into payment orders and checks what comes out, then sends an order
 * through JSON and back. Two builders give a plain sale with two lines, and the tests change it
 * into the case they need before calling the factory. The first test looks at the two headings,
 * the second at lines, fees and the written JSON, the third at refusals and at reading an answer.
 * Expected texts are compared exactly, accents and line breaks included.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "modules/ordem_pagamento/services/ordem_pagamento_factory.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/exceptions/app_exception.h"

namespace {

// The description doubles as the id, so lines of one sale need different descriptions to stay
// distinct. The three totals are all qtd * preco, without discount or add-ons: 2 x 10 gives 20.
VendaItemDto item(const QString& descricao, double qtd, double preco, bool cancelado = false)
{
    VendaItemDto i;
    i.base.id = descricao;
    i.descricao = descricao;
    i.qtd = qtd;
    i.valorUnitario = preco;
    i.valorTotalBruto = i.valorTotalLiquido = i.valorTotalOperacao = qtd * preco;
    i.cancelado = cancelado;
    return i;
}

// An open sale of 30,00 with nothing paid.
VendaDto venda(EnumTipoVenda tipo)
{
    VendaDto v;
    v.tipoVenda = tipo;
    v.vendaItens = {item(QStringLiteral("Suco"), 2, 10), item(QStringLiteral("Pão"), 1, 10)};
    v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = 30;
    return v;
}

// An empty result means that nothing was thrown, which is how callers tell success from refusal.
// The bytes are read as UTF-8 because the messages carry accents; anything not derived from
// std::exception passes through and fails the test.
QString mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(OrdemPagamentoFactoryTest, TitleAndSubtitleFollowTheKindOfSale)
{
    struct Caso {
        const char* nome;
        std::function<void(VendaDto&)> montar;
        EnumTipoVenda tipo;
        QString titulo, subtitulo;
    };
    // The inner lambda runs later, from the loop over the cases, so it copies mesa and comanda;
    // references would point at parameters that are gone by then.
    const auto atendimento = [](std::optional<QString> mesa, std::optional<QString> comanda) {
        return [=](VendaDto& v) {
            v.atendimento = VendaAtendimentoDto{};
            v.atendimento->identificador = QStringLiteral("12");
            v.atendimento->idMesa = mesa;
            v.atendimento->idComanda = comanda;
        };
    };
    const auto delivery = [](EnumDeliveryTipoEntrega tipo, bool comCliente, bool comEndereco) {
        return [=](VendaDto& v) {
            v.delivery = VendaDelivery{};
            v.delivery->tipoEntrega = tipo;
            if (!comCliente) return;
            v.cliente = VendaClienteDto{};
            v.cliente->nomeCliente = QStringLiteral("Ana");
            if (comEndereco) {
                v.cliente->endereco = EnderecoDto{};
                v.cliente->endereco->logradouro = QStringLiteral("Rua A");
                v.cliente->endereco->numero = QStringLiteral("5");
            }
        };
    };
    // A tab wins over a table when both are set. Delivery to an address puts the address in the
    // title and the customer below; without an address the title falls back to a fixed word. For
    // pick-up the customer moves up to the title, and eating on the premises gets the same
    // subtitle as pick-up.
    const std::vector<Caso> casos = {
        {"tab that also names a table", atendimento(QStringLiteral("m"), QStringLiteral("c")), EnumTipoVenda::atendimento, "Comanda 12", ""},
        {"table", atendimento(QStringLiteral("m"), std::nullopt), EnumTipoVenda::atendimento, "Mesa 12", ""},
        {"walk-in", atendimento(std::nullopt, std::nullopt), EnumTipoVenda::atendimento, "Atendimento 12", ""},
        {"counter", [](VendaDto&) {}, EnumTipoVenda::negociacao, "Negociação", ""},
        {"delivery to an address", delivery(EnumDeliveryTipoEntrega::entregaNoEndereco, true, true), EnumTipoVenda::delivery, "Rua A, 5\n\n", "Ana"},
        {"delivery, customer without address", delivery(EnumDeliveryTipoEntrega::entregaNoEndereco, true, false), EnumTipoVenda::delivery,
         "Delivery", "Ana"},
        {"pick-up", delivery(EnumDeliveryTipoEntrega::retiradaNoLocal, true, false), EnumTipoVenda::delivery, "Ana",
         "Delivery - Retirada no local"},
        {"pick-up without customer", delivery(EnumDeliveryTipoEntrega::consumirNoLocal, false, false), EnumTipoVenda::delivery, "Delivery",
         "Delivery - Retirada no local"},
    };
    for (const Caso& c : casos) {
        VendaDto v = venda(c.tipo);
        c.montar(v);
        const OrdemPagamentoDto o = OrdemPagamentoFactory::fromVendaDto(3, QStringLiteral("S3"), v);
        EXPECT_EQ(o.titulo, c.titulo) << c.nome;
        EXPECT_EQ(o.subtitulo, c.subtitulo) << c.nome;
    }
}

TEST(OrdemPagamentoFactoryTest, ItemsFeesAndTheRemainingAmount)
{
    VendaDto v = venda(EnumTipoVenda::delivery);
    v.observacao = QStringLiteral("sem cebola");
    v.descontoReais = 2;
    // A multi-flavour line: two flavours, one cancelled, and one add-on on the first.
    VendaItemComposicaoDto pizza;
    pizza.base.id = QStringLiteral("pz");
    pizza.descricao = QStringLiteral("Pizza G");
    pizza.qtd = 1;
    pizza.valorUnitario = 50;
    pizza.descontoReais = 5;
    VendaItemDto calabresa = item(QStringLiteral("Calabresa"), 0.5, 0);
    calabresa.idVendaItemComposicao = QStringLiteral("pz");
    VendaItemComplementoItemDto borda;
    borda.descricao = QStringLiteral("Borda");
    borda.preco = 6;
    calabresa.vendaItemComplementoItems = {borda};
    VendaItemDto atum = item(QStringLiteral("Atum"), 0.5, 0, true);
    atum.idVendaItemComposicao = QStringLiteral("pz");
    // The flavours are copied here and again into vendaItens, so their composition id and add-on
    // have to be set before this point.
    pizza.itens = {calabresa, atum};
    v.composicoes = {pizza};
    v.vendaItens += calabresa;
    v.vendaItens += atum;
    v.vendaItens += item(QStringLiteral("Água"), 1, 3, true);
    v.taxasServico = {VendaTaxaServicoDto{}, VendaTaxaServicoDto{}};
    v.taxasServico[0].nome = QStringLiteral("Serviço");
    v.taxasServico[0].valorTotal = 3;
    v.taxasServico[0].selecionada = true;
    v.taxasServico[1].nome = QStringLiteral("Couvert");
    v.taxasServico[1].valorTotal = 9;
    v.delivery = VendaDelivery{};
    v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
    v.delivery->taxaEntrega = VendaDeliveryTaxaEntrega{QStringLiteral("Entrega"), 4};
    v.valorTotal = 84;
    // 20 of 84 is paid, which leaves something to pay; a sale paid in full is refused, as the last
    // test shows.
    v.valorPago = 20;

    const OrdemPagamentoDto o = OrdemPagamentoFactory::fromVendaDto(9, QStringLiteral("S9"), v);
    // Five sale lines and one composition become three items: the pizza first, then Suco and Pão.
    // The flavours belong to the pizza by their composition id and are not listed again, and Água
    // is cancelled. ASSERT stops on a wrong count before the indexes below read past the end.
    ASSERT_EQ(o.itens.size(), 3u);
    EXPECT_EQ(o.itens[0].nome, QStringLiteral("Pizza G"));
    EXPECT_EQ(o.itens[0].desconto, 5);
    // A flavour and its add-on are flattened into one list, the add-on right after its flavour;
    // the cancelled Atum is left out.
    ASSERT_EQ(o.itens[0].subitens.size(), 2u);
    EXPECT_EQ(o.itens[0].subitens[0].nome, QStringLiteral("Calabresa"));
    EXPECT_EQ(o.itens[0].subitens[0].valor, 0);
    EXPECT_EQ(o.itens[0].subitens[1].nome, QStringLiteral("Borda"));
    EXPECT_EQ(o.itens[0].subitens[1].valor, 6);
    EXPECT_EQ(o.itens[1].nome, QStringLiteral("Suco"));
    EXPECT_EQ(o.itens[2].nome, QStringLiteral("Pão"));
    // The fee the customer did not take stays out; the delivery fee comes last.
    ASSERT_EQ(o.taxas.size(), 2u);
    EXPECT_EQ(o.taxas[0].nome, QStringLiteral("Serviço"));
    EXPECT_EQ(o.taxas[1].nome, QStringLiteral("Entrega"));
    EXPECT_EQ(o.taxas[1].valor, 4);
    EXPECT_EQ(o.desconto, 2);
    EXPECT_EQ(o.observacoes, QStringLiteral("sem cebola"));
    EXPECT_EQ(o.idPOS, 9);

    const nlohmann::ordered_json j = OrdemPagamentoFactory::toJson(o);
    EXPECT_EQ(j["itens"][0]["subitens"][1]["valor"], 6.0);
    // j is const, and operator[] on a const object needs the key to exist. An empty payment list
    // and an absent customer name are thus written as [] and null, not left out.
    EXPECT_TRUE(j["pagamentos"].is_array() && j["pagamentos"].empty());
    EXPECT_TRUE(j["nomeCliente"].is_null());

    // Everything cancelled: no items, the remaining amount still the total.
    VendaDto cancelada = venda(EnumTipoVenda::negociacao);
    for (auto& i : cancelada.vendaItens) i.cancelado = true;
    // The lines are cancelled but valorTotal stays 30, so the order is built and not refused.
    const OrdemPagamentoDto semItens = OrdemPagamentoFactory::fromVendaDto(1, {}, cancelada);
    EXPECT_TRUE(semItens.itens.empty());
}

TEST(OrdemPagamentoFactoryTest, NothingLeftToPayIsRefusedAndAnswersAreReadStrictly)
{
    VendaDto paga = venda(EnumTipoVenda::negociacao);
    VendaFormaPagamentoDto dinheiro;
    dinheiro.formaPagamento = EnumFormaPagamento::dinheiro;
    dinheiro.valor = dinheiro.valorVenda = 30;
    paga.pagamento.formasPagamento = {dinheiro};
    // 30 paid of 30 leaves 0, and zero is already refused, not just a negative amount.
    paga.valorPago = 30;
    EXPECT_EQ(mensagem([&] { OrdemPagamentoFactory::fromVendaDto(1, {}, paga); }),
              QStringLiteral("Não é possível gerar uma ordem de pagamento com valor total a pagar menor ou igual a zero."));

    // An order written by toJson, plus the id and pos fields, plays the service's answer. The
    // broken copies further down all start from it.
    nlohmann::ordered_json resposta = OrdemPagamentoFactory::toJson(OrdemPagamentoFactory::fromVendaDto(4, {}, venda(EnumTipoVenda::negociacao)));
    resposta["id"] = 88;
    resposta["pos"] = {{"serial", "ABC"}};
    // The number of decimals is optional on reading and becomes 0 when absent, unlike the four
    // keys tried below.
    resposta["itens"][0].erase("numeroCasasDecimais");
    const OrdemPagamentoDto lida = OrdemPagamentoFactory::fromJson(resposta);
    EXPECT_EQ(lida.id, 88);
    EXPECT_EQ(lida.serialPOS, QStringLiteral("ABC"));
    EXPECT_EQ(lida.itens.at(0).numeroCasasDecimais, 0);
    EXPECT_EQ(lida.total, 30);

    for (const char* chave : {"total", "titulo", "pos", "itens"}) {
        nlohmann::ordered_json faltando = resposta;
        faltando.erase(chave);
        EXPECT_FALSE(mensagem([&] { OrdemPagamentoFactory::fromJson(faltando); }).isEmpty()) << chave;
    }
    nlohmann::ordered_json tipoErrado = resposta;
    tipoErrado["total"] = "30";
    EXPECT_EQ(mensagem([&] { OrdemPagamentoFactory::fromJson(tipoErrado); }),
              QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"total\"."));
}

}  // namespace
