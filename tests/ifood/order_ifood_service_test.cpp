/*
 * Runs marketplace orders through import into delivery sales, then exercises the actions sent back
 * to the marketplace, using a scripted fake marketplace and SQL checks on the stored rows. A test
 * usually edits the JSON from `pedidoBase`, passes it to `importar`, and inspects `ultimaVenda` or
 * reads the sale back through `vendas`. `importar` gives an empty string on success and the error
 * text otherwise, so a refusal is compared as plain text. Later tests call `pedidos` directly for
 * retries, confirmations, cancellations, disputes and status events. The tests share fixture state
 * such as `config`, `fake` and `desk`, so order ids are kept distinct within a test.
 */
#include <nlohmann/json.hpp>

#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "pedidos_ifood_fixture.h"

using namespace ifood;
using test_support::FakeIFood;

namespace {

// Turns a thrown `AppException` into its message so that a refusal can be compared in one
// expression. An empty result means that nothing was thrown. Exceptions outside that family are
// not caught and fail the calling test.
template <typename Fn>
QString falha(Fn&& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// Adds up the recorded payments, or just those of one method when `forma` is given. The sum is
// rounded to cents so that binary drift from adding decimals does not upset the exact comparisons
// made on it.
double somaPagamentos(const VendaDto& v, std::optional<EnumFormaPagamento> forma = std::nullopt)
{
    double s = 0;
    for (const auto& p : v.pagamento.formasPagamento)
        if (!forma || p.formaPagamento == *forma) s += p.valor;
    return DoubleExtension::toRound(s, 2);
}

// Stands in for the screen that has orders open. `pedidos` returns a copy of the list, but the
// copy shares its stores with `lista`, so a change the service makes to a store can be seen from
// the test.
class Desk : public IDeliveryPedidosAbertos {
public:
    std::vector<std::shared_ptr<VendaStore>> lista;
    std::vector<std::shared_ptr<VendaStore>> pedidos() const override { return lista; }
};

}  // namespace

class OrderIFoodServiceTest : public PedidosIFoodFixture {};

// Follows one prepaid order through every part of the sale it produces. The sale is read back by
// its marketplace id, not taken from `ultimaVenda`, so the assertions cover what was stored.
TEST_F(OrderIFoodServiceTest, PedidoEntreguePeloIFoodViraUmaVendaDeliveryAguardandoConfirmacao)
{
    ASSERT_EQ(importar(pedidoBase()), QString());
    ASSERT_TRUE(ultimaVenda);
    // The order as fetched is in the event log under its type, without an event id.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM event_ifood WHERE id_order = 'o-1' AND polling_event_type = 'DELIVERY' "
                                    "AND id_poll IS NULL AND metadata LIKE '%Maria Souza%'")),
              1);
    const std::optional<VendaDto> v = vendas->getByIdIFood(QStringLiteral("o-1"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->tipoVenda, EnumTipoVenda::delivery);
    ASSERT_TRUE(v->delivery && v->delivery->iFood);
    EXPECT_EQ(v->delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
    EXPECT_EQ(v->delivery->tipoEntrega, EnumDeliveryTipoEntrega::entregaNoEndereco);
    EXPECT_EQ(v->delivery->iFood->codigo, QStringLiteral("1234"));
    EXPECT_FALSE(v->delivery->iFood->agendado);
    EXPECT_FALSE(v->delivery->taxaEntrega);  // the marketplace keeps its fee
    // The marketplace sends UTC and the sale holds local time, so the expected value is converted
    // the same way and the check holds in whatever time zone the machine uses. The order's own
    // time serves as both creation time and first status time.
    EXPECT_EQ(v->delivery->statusDataHora, QDateTime::fromString(QStringLiteral("2026-12-17T10:00:00.000Z"), Qt::ISODateWithMs).toLocalTime());
    EXPECT_EQ(v->base.dataHoraCriado, v->delivery->statusDataHora);
    ASSERT_TRUE(v->cliente);
    EXPECT_EQ(v->cliente->nomeCliente, QStringLiteral("Maria Souza"));
    EXPECT_EQ(v->cliente->cpfCliente, QStringLiteral("123.456.789-09"));
    EXPECT_EQ(v->cliente->foneCliente, QStringLiteral("0800 700 1234 (11223344)"));
    ASSERT_TRUE(v->cliente->endereco);
    EXPECT_EQ(v->cliente->endereco->complemento, QStringLiteral("Ap 3 (Perto da praça)"));
    ASSERT_TRUE(v->cliente->endereco->cidade);
    EXPECT_EQ(v->cliente->endereco->cidade->base.id, QStringLiteral("cid-campinas"));
    EXPECT_EQ(v->cliente->endereco->cidade->descricao, QStringLiteral("Campinas"));
    EXPECT_EQ(v->cliente->endereco->cidade->siglaEstado, QStringLiteral("SP"));

    ASSERT_EQ(v->vendaItens.size(), 1);
    const VendaItemDto& item = v->vendaItens.front();
    EXPECT_EQ(item.idProduto, QStringLiteral("hamb"));
    EXPECT_EQ(item.qtd, 2);
    EXPECT_EQ(item.valorUnitario, 20);
    EXPECT_EQ(item.observacao, QStringLiteral("sem cebola"));
    // Repeated extras stay as separate rows, told apart by a suffix that starts with the second
    // one. The list comparison also fixes their order.
    QStringList adicionais;
    for (const auto& c : item.vendaItemComplementoItems) adicionais << c.descricao.value_or(QString());
    EXPECT_EQ(adicionais, (QStringList{QStringLiteral("Bacon"), QStringLiteral("Bacon (2)"), QStringLiteral("Bacon (3)")}));
    EXPECT_EQ(item.vendaItemComplementoItems.front().idComplemento, QStringLiteral("g-adic"));
    EXPECT_DOUBLE_EQ(v->valorTotal, 46);
    // 53,00 paid online less the 7,00 the marketplace keeps.
    EXPECT_DOUBLE_EQ(somaPagamentos(*v), 46);
    ASSERT_TRUE(v->delivery->pagamento);
    EXPECT_EQ(v->delivery->pagamento->momentoCobranca, EnumDeliveryMomentoCobranca::cobrancaAntecipada);
    EXPECT_EQ(v->delivery->pagamento->formaPagamentoEntrega, EnumDeliveryFormaPagamentoEntrega::cartao);
    EXPECT_EQ(v->delivery->pagamento->bandeiraCartao, QStringLiteral("VISA"));
    // An order already paid online is finalised on import. The pizza test holds the opposite case,
    // where cash is still to be collected and this time stays empty.
    EXPECT_TRUE(v->dataHoraFinalizada);
    // The note is compared whole, so blank lines and the trailing breaks count. Amounts have a
    // no-break space after `R$`; an ordinary space would not match. The payment line shows the
    // 53,00 the customer paid, while the recorded payment is the 46,00 left after the fee.
    EXPECT_EQ(v->observacao,
              QStringLiteral("Observações na entrega: \"Portão azul\".\n\n"
                             "Entrega intermediada pelo iFood (Plano Entrega): R$\u00a07,00\n\n"
                             "Pagamento: \n"
                             "* Cartão de crédito | Pago | Valor: R$\u00a053,00 | Bandeira: VISA\n\n"));
    EXPECT_EQ(errosVivos(), 0);
}

// Checks how the order type and the party that delivers choose the delivery kind, the note text
// and the fee, and then which of the several times in a scheduled order goes where.
TEST_F(OrderIFoodServiceTest, TiposDeEntregaTaxaPropriaEAgendamento)
{
    struct Caso {
        const char* nome;
        std::function<void(ojson&)> mudar;
        EnumDeliveryTipoEntrega tipo;
        QString trecho;
        // Fee expected on the sale. An empty value is itself an expectation: the sale must then
        // carry no fee at all.
        std::optional<double> taxa;
    };
    // A fee reaches the sale when the merchant delivers. Pickup in a parking bay and service at a
    // table both map to `retiradaNoLocal` and differ just in the note, whereas `DINE_IN` has a
    // delivery kind of its own. Those orders lose their `delivery` block, so the import must cope
    // without an address.
    const std::vector<Caso> casos = {
        {"entrega da loja", [](ojson& j) { j["delivery"]["deliveredBy"] = "MERCHANT"; j["total"]["deliveryFee"] = 5.0; },
         EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Observações na entrega: \"Portão azul\"."), 5.0},
        {"retirada em vaga", [](ojson& j) { j["orderType"] = "TAKEOUT"; j.erase("delivery"); j["takeout"] = {{"mode", "PICKUP_AREA"}, {"observations", "Carro prata"}}; },
         EnumDeliveryTipoEntrega::retiradaNoLocal,
         QStringLiteral("Cliente receberá o pedido em uma vaga especial no estabelecimento (estacionamento / drive-thru).\n\n"
                        "Observações sobre a retirada: \"Carro prata\".\n\n"),
         std::nullopt},
        {"mesa", [](ojson& j) { j["orderType"] = "INDOOR"; j.erase("delivery"); j["indoor"] = {{"mode", "TABLE"}, {"table", "12"}}; },
         EnumDeliveryTipoEntrega::retiradaNoLocal, QStringLiteral("O pedido será entregue na mesa.\nIdentificação: 12.\n\n"), std::nullopt},
        {"consumir no local", [](ojson& j) { j["orderType"] = "DINE_IN"; j.erase("delivery"); j["indoor"] = {{"observations", "Sem pressa"}}; },
         EnumDeliveryTipoEntrega::consumirNoLocal, QStringLiteral("Observações sobre o pedido: \"Sem pressa\".\n\n"), std::nullopt},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // A fresh id for each case keeps it from meeting the sale left by the case before it.
        ojson j = pedidoBase("o-t" + std::to_string(n++));
        c.mudar(j);
        ASSERT_EQ(importar(j), QString()) << c.nome;
        const VendaDto& v = *ultimaVenda;
        EXPECT_EQ(v.delivery->tipoEntrega, c.tipo) << c.nome;
        EXPECT_TRUE(v.observacao.value_or(QString()).contains(c.trecho)) << c.nome << "\n" << v.observacao.value_or(QString()).toStdString();
        if (c.taxa) {
            ASSERT_TRUE(v.delivery->taxaEntrega) << c.nome;
            EXPECT_EQ(v.delivery->taxaEntrega->nome, QStringLiteral("Taxa de entrega"));
            EXPECT_EQ(v.delivery->taxaEntrega->valor, *c.taxa);
            // The merchant's own fee is part of what the sale is worth: the 46 of the base order
            // plus 5 gives 51.
            EXPECT_DOUBLE_EQ(v.valorTotal, 51) << c.nome;
        } else {
            EXPECT_FALSE(v.delivery->taxaEntrega) << c.nome;
        }
    }

    // The three times differ so that a mix-up would show. The start of the delivery window, 19:00,
    // becomes the scheduled time, and the preparation time, 18:30, appears just in the note.
    ojson agendado = pedidoBase("o-agenda");
    agendado["orderTiming"] = "SCHEDULED";
    agendado["preparationStartDateTime"] = "2026-12-17T18:30:00-03:00";
    agendado["schedule"] = {{"deliveryDateTimeStart", "2026-12-17T19:00:00-03:00"}, {"deliveryDateTimeEnd", "2026-12-17T19:30:00-03:00"}};
    ASSERT_EQ(importar(agendado), QString());
    const auto& ifood = ultimaVenda->delivery->iFood;
    EXPECT_TRUE(ifood->agendado);
    EXPECT_EQ(ifood->dataHoraInicioAgendamento,
              QDateTime::fromString(QStringLiteral("2026-12-17T19:00:00-03:00"), Qt::ISODate).toLocalTime());
    // The expected text is built from the same instant converted to local time, since a fixed
    // "18:30" would match only on machines at the -03:00 offset.
    const QString preparo = QDateTime::fromString(QStringLiteral("2026-12-17T18:30:00-03:00"), Qt::ISODate)
                                .toLocalTime()
                                .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    EXPECT_TRUE(ultimaVenda->observacao->startsWith(QStringLiteral("Horário recomendado para início do preparo do pedido: %1.\n\n").arg(preparo)));
}

// Covers a pizza split into three flavours with a stuffed crust, ordered twice. Each unit becomes
// one composition, and each flavour within it becomes a fractional sale item, giving 2 x 3 = 6
// items.
TEST_F(OrderIFoodServiceTest, PizzaDeTresSaboresComBordaViraUmaComposicaoPorUnidade)
{
    ojson j = pedidoBase("o-pizza");
    // The item's own `unitPrice` of 0 is accepted here because the price comes from the options,
    // while the same zero on a plain product is refused. The second flavour tells two sources
    // apart: its `price` says 10.35, but the expected total uses 9.349 + 1.0 cut to 10.34. Using
    // 10.35 would make each pizza 40.02 instead of 40.01, and the order 80.04 instead of 80.02.
    j["items"] = ojson::array({ojson{{"id", "i-p"},
                                     {"name", "Pizza grande"},
                                     {"quantity", 2},
                                     {"unitPrice", 0.0},
                                     {"totalPrice", 80.02},
                                     {"externalCode", "Ppizza"},
                                     {"observations", "Bem assada"},
                                     {"options", ojson::array({
                                                     ojson{{"name", "1/3 Calabresa"}, {"externalCode", "Sf-cal"}, {"quantity", 1}, {"unitPrice", 10.0}, {"addition", 0}, {"price", 10.0}},
                                                     ojson{{"name", "1/3 Mussarela"}, {"externalCode", "Sf-mus"}, {"quantity", 1}, {"unitPrice", 9.349}, {"addition", 1.0}, {"price", 10.35}},
                                                     ojson{{"name", "1/3 Portuguesa"}, {"externalCode", "Sf-por"}, {"quantity", 1}, {"unitPrice", 14.67}, {"price", 14.67}},
                                                     ojson{{"name", "Borda catupiry"}, {"externalCode", "Cci-borda"}, {"quantity", 1}, {"unitPrice", 5.0}, {"price", 5.0}},
                                                 })}}});
    j["payments"]["methods"] = ojson::array({ojson{{"value", 80.02}, {"type", "OFFLINE"}, {"method", "CASH"}, {"cash", {{"changeFor", 100}}}}});
    ASSERT_EQ(importar(j), QString());
    const VendaDto& v = *ultimaVenda;
    ASSERT_EQ(v.composicoes.size(), 2);
    ASSERT_EQ(v.vendaItens.size(), 6);
    // S = 10,00 + t2(9,349 + 1) = 10,34 + 14,67 = 35,01; with the crust the target is 40,01.
    for (const auto& comp : v.composicoes) {
        EXPECT_EQ(comp.observacao, QStringLiteral("Bem assada"));
        // Each item is rounded to cents before being added, as that is how the amounts must close.
        // The shares 0.34, 0.33 and 0.33 add up to one whole pizza, and every flavour carries the
        // crust, so the crust too is charged in fractions.
        double total = 0;
        QList<double> qtds;
        for (const auto& i : v.vendaItens) {
            if (i.idVendaItemComposicao != comp.base.id) continue;
            qtds << i.qtd;
            ASSERT_EQ(i.vendaItemComplementoItems.size(), 1);
            EXPECT_EQ(i.vendaItemComplementoItems.front().descricao, QStringLiteral("Borda catupiry"));
            total += DoubleExtension::toRound(i.valorTotalLiquido, 2);
        }
        EXPECT_EQ(qtds, (QList<double>{0.34, 0.33, 0.33}));
        EXPECT_NEAR(total, 40.01, 1e-9);
    }
    // Each composition has its own copies of the flavour items and of the crust.
    QSet<QString> ids, extras;
    // A missing id falls back to an empty string, so items without ids would collapse into one set
    // entry and make the counts drop. The counts of 6 thus prove both that ids exist and that none
    // is shared between the two pizzas.
    for (const auto& i : v.vendaItens) {
        ids.insert(i.base.id.value_or(QString()));
        extras.insert(i.vendaItemComplementoItems.front().base.id.value_or(QString()));
    }
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(extras.size(), 6);
    // Paid in cash on delivery with change for 100,00.
    EXPECT_EQ(v.pagamento.formasPagamento.size(), 0);
    // Money still to be collected is not recorded as a payment. The method and the change are kept
    // on the delivery instead, for whoever collects it.
    EXPECT_EQ(v.delivery->pagamento->formaPagamentoEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro);
    EXPECT_EQ(v.delivery->pagamento->troco, 100);
    EXPECT_EQ(v.delivery->pagamento->momentoCobranca, EnumDeliveryMomentoCobranca::cobrancaNaEntrega);
    EXPECT_FALSE(v.dataHoraFinalizada);
}

// Calls the cent adjustment directly, with quantities and unit prices simple enough to follow by
// hand. What must hold is that the items, each rounded to cents, add up to the price of the whole
// pizza.
TEST_F(OrderIFoodServiceTest, AjusteDosSaboresAteOCentavo)
{
    struct Caso {
        std::vector<double> precos;
        std::vector<double> qtds;
        std::vector<double> unitarios;
    };
    // In the first case the sum is 10.01. Shares of 0.34, 0.33 and 0.33 give 3.40 + 3.30 + 3.30 =
    // 10.00, one cent short, so the first unit price goes up to 10.02 and its share becomes 3.41.
    // In the second case two halves of 5.00 give 2.50 each and nothing needs adjusting.
    const std::vector<Caso> casos = {
        {{3.00, 3.50, 3.51}, {0.34, 0.33, 0.33}, {10.02, 10.01, 10.01}},
        {{2.00, 3.00}, {0.5, 0.5}, {5.00, 5.00}},
    };
    // Dereferenced without a check, so the fixture must have stored a product with the id
    // `calabresa`.
    const ProdutoDto produto = *ProdutoRepositoryLocal().getById(QStringLiteral("calabresa"));
    for (const Caso& c : casos) {
        double soma = 0;
        for (double p : c.precos) soma += p;
        soma = DoubleExtension::toRound(soma, 2);
        std::vector<VendaItemPtr> itens;
        // Every item enters with quantity 1 and the price of the whole pizza, not that of its own
        // flavour. The call below replaces the quantities with shares, and it is the share that
        // brings the full price down to a part of it.
        for (size_t i = 0; i < c.precos.size(); ++i) {
            VendaItemPtr item = VendaItemStoreFactory::novo(produto, 1, QStringLiteral("v"));
            item->setValorUnitario(soma);
            itens.push_back(item);
        }
        OrderIFoodService::tratarDiferencasItensMultissabor(itens, soma);
        double total = 0;
        for (size_t i = 0; i < itens.size(); ++i) {
            EXPECT_DOUBLE_EQ(itens[i]->qtd.peek(), c.qtds[i]);
            EXPECT_DOUBLE_EQ(itens[i]->valorUnitario.peek(), c.unitarios[i]);
            total += DoubleExtension::toRound(itens[i]->valorTotalLiquido(), 2);
        }
        EXPECT_NEAR(total, soma, 1e-9);
    }
}

// Checks how the marketplace's 7,00 fee and the discounts are spread over the payments. In the
// orders paid online, recorded payments plus the merchant's discount come to 46, whatever the mix
// of methods.
TEST_F(OrderIFoodServiceTest, PagamentosTaxaDoIFoodEDescontosPorPatrocinador)
{
    struct Caso {
        const char* nome;
        std::function<void(ojson&)> mudar;
        // Total of the recorded payments other than `outros`; despite the name, Pix is counted
        // here too.
        double pagoCartao;
        double outros;
        // Discount borne by the merchant. The part the marketplace sponsors is expected in
        // `outros`, as money the merchant will still receive.
        double descontoReais;
        std::optional<EnumDeliveryFormaPagamentoEntrega> entrega;
        // Text the note must contain; when empty, the note is not checked for that case.
        QString trecho;
    };
    const auto metodo = [](double valor, const char* tipo, const char* m) {
        return ojson{{"value", valor}, {"currency", "BRL"}, {"type", tipo}, {"method", m}};
    };
    // The fee is taken from the payments in order. With 5 and 48, the first payment is reduced to
    // 0.01, which covers 4.99, and the remaining 2.01 comes off the second: 0.01 + 45.99 = 46.
    // With 7 and 46 the first payment equals the fee, and the total must again be 46.
    const std::vector<Caso> casos = {
        {"taxa maior que o primeiro pagamento",
         [&](ojson& j) { j["payments"]["methods"] = ojson::array({metodo(5, "ONLINE", "CREDIT"), metodo(48, "ONLINE", "DEBIT")}); },
         DoubleExtension::toRound(0.01 + (48 - 2.01), 2), 0, 0, EnumDeliveryFormaPagamentoEntrega::cartao, QString()},
        {"taxa igual ao pagamento",
         [&](ojson& j) { j["payments"]["methods"] = ojson::array({metodo(7, "ONLINE", "CREDIT"), metodo(46, "ONLINE", "CREDIT")}); },
         46, 0, 0, EnumDeliveryFormaPagamentoEntrega::cartao, QString()},
        {"vale-presente online vira outros",
         [&](ojson& j) { j["payments"]["methods"] = ojson::array({metodo(53, "ONLINE", "GIFT_CARD")}); },
         0, 46, 0, std::nullopt, QStringLiteral("* Outros | Pago | Valor: R$\u00a053,00\n\n")},
        {"dinheiro e depois cartão na entrega",
         [&](ojson& j) {
             // Two methods are due on delivery, but the sale has room for one, and the later one,
             // the card, is what stays. The cash part with its change survives in the note.
             // Nothing is paid yet, so no payment is recorded and the fee is not deducted from
             // one.
             ojson d = metodo(20, "OFFLINE", "CASH");
             d["cash"] = {{"changeFor", 100.0}};
             j["payments"]["methods"] = ojson::array({d, metodo(33, "OFFLINE", "MEAL_VOUCHER")});
         },
         0, 0, 0, EnumDeliveryFormaPagamentoEntrega::cartao, QStringLiteral("* Dinheiro | Não pago | Valor: R$\u00a020,00 | Troco para: R$\u00a0100,00\n\n")},
        {"pix na entrega", [&](ojson& j) { j["payments"]["methods"] = ojson::array({metodo(53, "OFFLINE", "PIX")}); }, 0, 0, 0,
         EnumDeliveryFormaPagamentoEntrega::pix, QString()},
        {"carrinho meio iFood meio loja",
         [&](ojson& j) {
             // The customer pays 53 - 10 = 43, and the fee leaves 36. The marketplace's half of
             // the discount comes back as 5 under `outros`, and the merchant's half is the sale's
             // discount of 5: 36 + 5 + 5 = 46.
             j["total"]["benefits"] = 10.0;
             j["benefits"] = ojson::array({ojson{{"value", 10.0}, {"target", "CART"},
                                                 {"sponsorshipValues", ojson::array({ojson{{"name", "IFOOD"}, {"value", 5.0}},
                                                                                     ojson{{"name", "MERCHANT"}, {"value", 5.0}}})}}});
             j["payments"]["methods"] = ojson::array({metodo(43, "ONLINE", "CREDIT")});
         },
         36, 5, 5, EnumDeliveryFormaPagamentoEntrega::cartao,
         QStringLiteral("Desconto:\n* Desconto é aplicado sobre o subtotal do carrinho (somatório dos itens do pedido).\n"
                        "  - IFOOD | R$\u00a05,00  - RESTAURANTE | R$\u00a05,00")},
        {"desconto na taxa do iFood não é da venda",
         [&](ojson& j) {
             // This discount lowers the fee, not the goods. The customer pays 50 and the
             // marketplace keeps 7 - 3 = 4, leaving 46 for the sale, so `descontoReais` stays at
             // zero although the note still mentions the sponsor.
             j["total"]["benefits"] = 3.0;
             j["benefits"] = ojson::array({ojson{{"value", 3.0}, {"target", "DELIVERY_FEE"},
                                                 {"sponsorshipValues", ojson::array({ojson{{"name", "EXTERNAL"}, {"value", 3.0}}})}}});
             j["payments"]["methods"] = ojson::array({metodo(50, "ONLINE", "PIX")});
         },
         46, 0, 0, EnumDeliveryFormaPagamentoEntrega::pix, QStringLiteral("  - PARCEIRO EXT | R$\u00a03,00")},
    };
    int n = 0;
    for (const Caso& c : casos) {
        ojson j = pedidoBase("o-p" + std::to_string(n++));
        c.mudar(j);
        ASSERT_EQ(importar(j), QString()) << c.nome;
        const VendaDto& v = *ultimaVenda;
        double semOutros = 0;
        for (const auto& p : v.pagamento.formasPagamento)
            if (p.formaPagamento != EnumFormaPagamento::outros) semOutros += p.valor;
        const double outrosPagos = somaPagamentos(v, EnumFormaPagamento::outros);
        // The branch is chosen by the text of the case's name, so the two strings have to change
        // together.
        if (std::string(c.nome) == "vale-presente online vira outros") {
            EXPECT_DOUBLE_EQ(outrosPagos, c.outros) << c.nome;
        } else {
            EXPECT_NEAR(semOutros, c.pagoCartao, 1e-9) << c.nome;
            EXPECT_NEAR(outrosPagos, c.outros, 1e-9) << c.nome;
        }
        EXPECT_NEAR(v.descontoReais, c.descontoReais, 1e-9) << c.nome;
        EXPECT_EQ(v.delivery->pagamento->formaPagamentoEntrega, c.entrega) << c.nome;
        if (!c.trecho.isEmpty())
            EXPECT_TRUE(v.observacao->contains(c.trecho)) << c.nome << "\n" << v.observacao->toStdString();
    }
}

// Two orders with different additional fees must share one `taxa_servico` row. The second import
// overwrites its value, 2.5 becoming 4, and the row is marked as deleted, yet each sale can still
// carry the fee. The first count ignores the deletion mark so that a duplicate of either kind
// would be noticed.
TEST_F(OrderIFoodServiceTest, TaxasAdicionaisFicamNumaDefinicaoExcluidaComOUltimoValor)
{
    ojson j = pedidoBase("o-a1");
    j["total"]["additionalFees"] = 2.5;
    ASSERT_EQ(importar(j), QString());
    ASSERT_EQ(ultimaVenda->taxasServico.size(), 1);
    EXPECT_EQ(ultimaVenda->taxasServico.front().nome, QStringLiteral("Taxas adicionais iFood"));
    ojson k = pedidoBase("o-a2");
    k["total"]["additionalFees"] = 4.0;
    ASSERT_EQ(importar(k), QString());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM taxa_servico WHERE nome = 'Taxas adicionais iFood'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM taxa_servico WHERE nome = 'Taxas adicionais iFood' AND data_hora_deletado IS NOT NULL "
                                    "AND valor = 4")),
              1);
}

// For each reason to refuse an order, the same message must come back to the caller and be stored
// in a live error row, together with the order, and no sale may remain.
TEST_F(OrderIFoodServiceTest, CadaRecusaDeixaSoUmaLinhaDeErroComOPedidoENenhumaVenda)
{
    struct Caso {
        std::function<void(ojson&)> mudar;
        QString mensagem;
    };
    // Builds a one-pizza item list around the given options, so that the cases differ only in
    // flavours and crusts.
    const auto pizza = [](ojson opcoes) {
        return ojson::array({ojson{{"name", "Pizza grande"}, {"quantity", 1}, {"totalPrice", 30.0}, {"externalCode", "Ppizza"}, {"options", opcoes}}});
    };
    // Similar problems have different messages. A product with no `externalCode` was never
    // synchronised, while one with an unknown code is not found. A missing price is shown as
    // `null` and a zero price as `R$ 0,00`. For pizzas the checks apply to the options: there must
    // be a flavour, and it must have a price.
    const std::vector<Caso> casos = {
        {[](ojson& j) { j["items"][0].erase("externalCode"); }, QStringLiteral("Produto \"X-Burguer\" não sincronizado pelo aplicativo \"Tarmelo\".")},
        {[](ojson& j) { j["items"][0].erase("totalPrice"); }, QStringLiteral("Produto \"X-Burguer\" deve ter o preço de venda maior que zero.\nPreço no IFood: null.")},
        {[](ojson& j) { j["items"][0]["externalCode"] = "Pnada"; }, QStringLiteral("Produto \"X-Burguer\" não encontrado.")},
        {[](ojson& j) { j["items"][0]["unitPrice"] = 0; },
         QStringLiteral("Produto \"X-Burguer\" deve ter o preço de venda maior que zero.\nPreço no IFood: R$\u00a00,00.")},
        {[](ojson& j) { j["orderType"] = "DRONE"; }, QStringLiteral("Tipo de entrega não implementada: \"DRONE\".")},
        {[](ojson& j) { j["payments"]["methods"][0]["method"] = "BITCOIN"; }, QStringLiteral("Método de pagamento não implementado. Método: \"BITCOIN\".")},
        {[&](ojson& j) { j["items"] = pizza(ojson::array()); }, QStringLiteral("Nenhum sabor informado pedido para o produto \"Pizza grande\"")},
        {[&](ojson& j) { j["items"] = pizza(ojson::array({ojson{{"name", "Calabresa"}, {"externalCode", "Sf-cal"}}})); },
         QStringLiteral("Sabor \"Calabresa\" deve ter o preço de venda maior que zero.\nPreço no IFood: null.")},
        {[&](ojson& j) {
             // A pizza takes one crust. The first is accepted and the second is the one named in
             // the refusal, although both have the same code.
             j["items"] = pizza(ojson::array({ojson{{"name", "Calabresa"}, {"externalCode", "Sf-cal"}, {"price", 30.0}, {"unitPrice", 30.0}},
                                              ojson{{"name", "Borda 1"}, {"externalCode", "Cci-borda"}, {"price", 5.0}},
                                              ojson{{"name", "Borda 2"}, {"externalCode", "Cci-borda"}, {"price", 5.0}}}));
         },
         QStringLiteral("\"Borda 2\" não sincronizado pelo aplicativo \"Tarmelo\"")},
        {[&](ojson& j) { j["items"] = pizza(ojson::array({ojson{{"name", "Sabor solto"}}})); },
         QStringLiteral("\"Sabor solto\" não sincronizado pelo aplicativo \"Tarmelo\"")},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const std::string id = "o-r" + std::to_string(n++);
        ojson j = pedidoBase(id);
        c.mudar(j);
        EXPECT_EQ(importar(j), c.mensagem);
        EXPECT_FALSE(vendas->getByIdIFood(QString::fromStdString(id))) << id;
        const auto erro = pedidos->getOrderErrorByOrderId(QString::fromStdString(id));
        ASSERT_TRUE(erro) << id;
        EXPECT_EQ(erro->error, c.mensagem);
        ASSERT_TRUE(erro->itens);
        // The comparison is with the order as parsed and written out again, because the row holds
        // what the reader understood and not the raw JSON text.
        EXPECT_EQ(erro->itens->toJson(), ler(j).toJson());
    }
    EXPECT_EQ(vendasVivas(), 0);
    EXPECT_EQ(errosVivos(), static_cast<int>(casos.size()));
    // The same order again: the log keeps its one live row.
    EXPECT_EQ(falha([&] { pedidos->saveOrderError(ler(pedidoBase("o-r0")), QStringLiteral("outra")); }),
              QStringLiteral("Já existe um pedido cadastrado com este id."));
    EXPECT_EQ(errosVivos(), static_cast<int>(casos.size()));
}

// A quantity sent as text fails while the JSON is being read, before there is an order to attach
// to an error row. The raw response is logged first, so the event log is the one place where such
// an order can be found.
TEST_F(OrderIFoodServiceTest, RespostaComTiposErradosFicaNoLogENaoDeixaVendaNemErro)
{
    ojson j = pedidoBase("o-tipo");
    j["items"][0]["quantity"] = "2";
    EXPECT_EQ(importar(j), QStringLiteral("Pedido do iFood inválido: o campo \"items[0].quantity\" deve ser um número inteiro."));
    // The pattern has no space after the colon, so it matches just when the response is logged in
    // compact form.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM event_ifood WHERE id_order = 'o-tipo' AND metadata LIKE '%\"quantity\":\"2\"%'")), 1);
    EXPECT_EQ(vendasVivas(), 0);
    EXPECT_EQ(errosVivos(), 0);
    // An unknown order: the marketplace's 404, nothing stored.
    EXPECT_EQ(falha([&] { (void)pedidos->get(QStringLiteral("o-nenhum")); }), QStringLiteral("O pedido solicitado não foi encontrado."));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM event_ifood WHERE id_order = 'o-nenhum'")), 0);
    // An id that would leave its path segment is refused before anything is sent.
    const size_t antes = fake->requests().size();
    EXPECT_FALSE(falha([&] { (void)pedidos->get(QStringLiteral("../merchant")); }).isEmpty());
    EXPECT_FALSE(falha([&] { pedidos->confirm(QStringLiteral("o-1/../x")); }).isEmpty());
    EXPECT_EQ(fake->requests().size(), antes);
}

// Proves that removing the old error row and saving the sale succeed or fail together. If they
// were separate, a failed retry would leave neither a sale nor an error, and the order would
// vanish from view.
TEST_F(OrderIFoodServiceTest, UmaGravacaoQueFalhaDeixaALinhaDeErroVivaEARetentativaARemove)
{
    ojson j = pedidoBase("o-f");
    j["items"][0]["externalCode"] = "Pnada";
    ASSERT_FALSE(importar(j).isEmpty());
    ASSERT_EQ(errosVivos(), 1);
    // The desk retries with the product fixed, but the sale's save fails after the error row was
    // taken off inside it (its last write, the creation time, is refused).
    db().execute(QStringLiteral("CREATE TRIGGER falhar_venda BEFORE UPDATE OF data_hora_criado ON venda BEGIN SELECT RAISE(ABORT, 'Disco cheio.'); END"));
    const Order corrigido = ler(pedidoBase("o-f"));
    // In SQLite, `RAISE(ABORT)` undoes just the failing statement and leaves the transaction open.
    // The counts after it are therefore right only if the service rolls back the rest: the
    // inserted sale disappears and the error row returns.
    EXPECT_EQ(falha([&] { (void)pedidos->placed(corrigido); }), QStringLiteral("Disco cheio."));
    EXPECT_EQ(vendasVivas(), 0);
    EXPECT_EQ(errosVivos(), 1);
    // With the trigger gone, the very same order object is placed again, which also shows that the
    // failed attempt did not spoil it for reuse.
    db().execute(QStringLiteral("DROP TRIGGER falhar_venda"));
    ASSERT_NO_THROW((void)pedidos->placed(corrigido));
    EXPECT_EQ(vendasVivas(), 1);
    EXPECT_EQ(errosVivos(), 0);
    EXPECT_FALSE(pedidos->getOrderErrorByOrderId(QStringLiteral("o-f")));
}

// The event handlers extend an error row's text through updateOrderError: the same live row
// changes its text and keeps its order; a row whose stored order this version cannot read keeps
// that stored text, rather than an empty order in its place.
TEST_F(OrderIFoodServiceTest, AtualizarOErroMudaSoOTextoDaMesmaLinha)
{
    ojson j = pedidoBase("o-u");
    j["items"][0]["externalCode"] = "Pnada";
    const QString anterior = importar(j);
    ASSERT_FALSE(anterior.isEmpty());
    IntegracoesPedidoErrorDto erro = *pedidos->getOrderErrorByOrderId(QStringLiteral("o-u"));
    // Copied before the update, so that the identity and creation time read later can be compared
    // with the earlier ones. Only the modification time is expected to be filled in.
    const BaseDtoFields antes = erro.base;
    erro.error = QStringLiteral("O iFood recusou o cancelamento do pedido. Motivo:\n\"Loja fechada\"\n\nErro anterior: \"%1\"").arg(anterior);
    pedidos->updateOrderError(erro);
    const auto lido = pedidos->getOrderErrorByOrderId(QStringLiteral("o-u"));
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->base.id, antes.id);
    EXPECT_EQ(lido->base.dataHoraCriado, antes.dataHoraCriado);
    EXPECT_TRUE(lido->base.dataHoraUltimaAlteracao);
    EXPECT_EQ(lido->error, erro.error);
    EXPECT_EQ(lido->integrador, EnumIntegrador::iFood);
    ASSERT_TRUE(lido->itens);
    EXPECT_EQ(lido->itens->toJson(), ler(j).toJson());
    EXPECT_EQ(errosVivos(), 1);

    // A row stored by an older version, with an order this reader refuses.
    pedidos->saveOrderError(ler(pedidoBase("o-v")), QStringLiteral("Produto \"X\" não encontrado."));
    // A quantity of 1.5 is not a whole number, so the reader cannot turn this text into an order.
    // It is written by plain SQL because the service stores only orders it has already read.
    const QString guardado = QStringLiteral(R"({"id":"o-v","items":[{"name":"X","quantity":1.5}]})");
    db().execute(QStringLiteral("UPDATE integracoes_pedido_error SET json = ? WHERE id_pedido = 'o-v'"), {guardado});
    IntegracoesPedidoErrorDto velho = *pedidos->getOrderErrorByOrderId(QStringLiteral("o-v"));
    // An unreadable order leaves `itens` empty but does not make the whole row unreadable. The
    // update below must take the empty value as "leave the stored JSON alone", not as an order to
    // write.
    EXPECT_FALSE(velho.itens);
    velho.error = QStringLiteral("O iFood recusou o cancelamento do pedido.");
    pedidos->updateOrderError(velho);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT json FROM integracoes_pedido_error WHERE id_pedido = 'o-v'")).toString(), guardado);
    EXPECT_EQ(pedidos->getOrderErrorByOrderId(QStringLiteral("o-v"))->error, velho.error);
    EXPECT_EQ(errosVivos(), 2);
}

// Takes automatic acceptance through its four outcomes: switched off, accepted, skipped for a
// scheduled order, and refused by the marketplace.
TEST_F(OrderIFoodServiceTest, AceiteAutomaticoConfirmaEAbreMasNuncaUmAgendado)
{
    // Runs the asynchronous call to its end and returns its error text, or an empty string if it
    // had none. The task stores its exception instead of throwing it, so it is thrown again here
    // to reach the message. `rethrow_exception` never returns, so the last line is not reached.
    const auto aceitar = [&](const VendaDto& v) {
        auto r = startTask(pedidos->autoAccept(v));
        waitUntil([&] { return r->done; }, 10000);
        if (!r->error) return QString();
        try {
            std::rethrow_exception(r->error);
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("?");
    };
    ASSERT_EQ(importar(pedidoBase("o-aa")), QString());
    // Off: nothing is sent.
    EXPECT_EQ(aceitar(*ultimaVenda), QString());
    EXPECT_EQ(fake->contar("POST", "/order/v1.0/orders/o-aa/confirm"), 0u);

    config.aceitarPedidoAutomaticamente = true;
    config = service->saveOrUpdate(config);
    EXPECT_EQ(aceitar(*ultimaVenda), QString());
    EXPECT_EQ(fake->estadoPedido("o-aa"), "CONFIRMED");
    EXPECT_EQ(vendas->getByIdIFood(QStringLiteral("o-aa"))->delivery->status, EnumDeliveryPedidoStatus::aberto);

    // The setting is still on here. A scheduled order is skipped silently: no error is reported,
    // but no confirmation request is sent either.
    ojson agendado = pedidoBase("o-ag");
    agendado["orderTiming"] = "SCHEDULED";
    ASSERT_EQ(importar(agendado), QString());
    EXPECT_EQ(aceitar(*ultimaVenda), QString());
    EXPECT_EQ(fake->contar("POST", "/order/v1.0/orders/o-ag/confirm"), 0u);

    // A refused confirmation leaves the sale awaiting confirmation.
    ASSERT_EQ(importar(pedidoBase("o-ax")), QString());
    // The fake is told to answer this one request with a server error. The user sees that as the
    // time-limit message, and the local status moves to `aberto` only after the marketplace has
    // accepted.
    fake->roteirizar("POST", "/order/v1.0/orders/o-ax/confirm", {FakeIFood::Falha::erro500});
    EXPECT_EQ(aceitar(*ultimaVenda), QStringLiteral("Tempo limite de resposta foi excedido."));
    EXPECT_EQ(vendas->getByIdIFood(QStringLiteral("o-ax"))->delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
}

// Drives the actions that are sent by order id. The order is registered in the fake without being
// imported, so these calls have to work without a local sale.
TEST_F(OrderIFoodServiceTest, AcoesDoPedidoChegamAoMarketplaceComAsMensagensDele)
{
    fake->addPedido("o-1", pedidoBase().dump());
    pedidos->confirm(QStringLiteral("o-1"));
    pedidos->confirm(QStringLiteral("o-1"));  // a repeated confirm is accepted
    EXPECT_EQ(fake->estadoPedido("o-1"), "CONFIRMED");
    pedidos->readyToPickup(QStringLiteral("o-1"));
    EXPECT_EQ(fake->estadoPedido("o-1"), "READY_TO_PICKUP");
    pedidos->dispatch(QStringLiteral("o-1"));
    EXPECT_EQ(fake->estadoPedido("o-1"), "DISPATCHED");
    EXPECT_NO_THROW(pedidos->checkOrderStillAlive(QStringLiteral("o-1")));
    EXPECT_EQ(falha([&] { pedidos->checkOrderStillAlive(QStringLiteral("o-x")); }), QStringLiteral("O pedido solicitado não foi encontrado."));

    pedidos->requestCancellation(QStringLiteral("o-1"), QStringLiteral("501"), QStringLiteral("Problemas de sistema"));
    EXPECT_EQ(fake->estadoPedido("o-1"), "CANCELLATION_REQUESTED");
    // The request list is copied into a local so that the reference to its last entry stays valid.
    // The body is compared as text, which fixes the order of its keys as well as their values.
    const auto reqs = fake->requests();
    const auto& ultimo = reqs.back();
    EXPECT_EQ(ultimo.body, R"({"cancellationCode":"501","reason":"Problemas de sistema"})");

    struct Recusa {
        FakeIFood::Roteiro roteiro;
        QString mensagem;
    };
    // Both refusals come with status 400, so the text of the answer decides the message. A bare
    // `400 BAD_REQUEST` on a cancellation is taken to mean that the order had already been
    // cancelled.
    for (const Recusa& r : {Recusa{{FakeIFood::Falha::recusado400, "OrderExceededCancellationDeadline"}, QStringLiteral("O prazo para cancelamento foi excedido.")},
                            Recusa{{FakeIFood::Falha::recusado400, "400 BAD_REQUEST"}, QStringLiteral("O pedido já foi cancelado antes.")}}) {
        fake->roteirizar("POST", "/order/v1.0/orders/o-1/requestCancellation", r.roteiro);
        EXPECT_EQ(falha([&] { pedidos->requestCancellation(QStringLiteral("o-1"), QStringLiteral("501"), QStringLiteral("x")); }), r.mensagem);
    }

    // Blank ids and codes are refused before anything is sent; the id is tested first.
    const size_t antes = fake->requests().size();
    const QString semId = QStringLiteral("Invalid argument(s) (orderId): Must not be null");
    EXPECT_EQ(falha([&] { pedidos->confirm(QStringLiteral("  ")); }), semId);
    EXPECT_EQ(falha([&] { pedidos->dispatch(std::nullopt); }), semId);
    // Caught by its exact type because the argument's name is what matters here: with both values
    // missing, `orderId` must be the one reported. `ADD_FAILURE` makes the test fail if the call
    // returns normally.
    try {
        pedidos->requestCancellation(std::nullopt, std::nullopt, QString());
        ADD_FAILURE();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("orderId"));
    }
    EXPECT_EQ(falha([&] { pedidos->requestCancellation(QStringLiteral("o-1"), QString(), QString()); }),
              QStringLiteral("Invalid argument(s) (cancellationCode): Must not be null"));
    EXPECT_EQ(fake->requests().size(), antes);
}

// A dispute is answered by order id, while the marketplace knows it by dispute id. The link comes
// from the stored handshake event, so without one there is nothing to answer.
TEST_F(OrderIFoodServiceTest, DisputaPeloIdGuardadoUmaVezSo)
{
    EXPECT_EQ(falha([&] { pedidos->acceptDisputeCancellation(QStringLiteral("o-1")); }), QStringLiteral("Pedido de cancelamento não encontrado."));
    EXPECT_FALSE(pedidos->checkHandshakeReasons(QStringLiteral("o-1")));
    fake->addDisputa("d-1");
    fake->addDisputa("d-2");
    // The two events differ in one respect: the first has `acceptCancellationReasons`, though
    // empty, and the second lacks it. The presence of the key, not its content, makes
    // `checkHandshakeReasons` return true.
    eventos->createEvents(R"([{"id":"e-1","orderId":"o-1","fullCode":"HANDSHAKE_DISPUTE","metadata":{"disputeId":"d-1","acceptCancellationReasons":[]}},
                               {"id":"e-2","orderId":"o-2","fullCode":"HANDSHAKE_DISPUTE","metadata":{"disputeId":"d-2"}}])");
    EXPECT_TRUE(pedidos->checkHandshakeReasons(QStringLiteral("o-1")));
    EXPECT_FALSE(pedidos->checkHandshakeReasons(QStringLiteral("o-2")));
    pedidos->acceptDisputeCancellation(QStringLiteral("o-1"));
    EXPECT_EQ(fake->resolucaoDisputa("d-1"), "ACCEPTED: OTHER_REASONS");
    // Accepting has used up the dispute, so a later rejection is refused before it can contradict
    // the first answer. The dispute of `o-2` is unaffected and can still be rejected.
    EXPECT_EQ(falha([&] { pedidos->rejectDisputeCancellation(QStringLiteral("o-1"), QStringLiteral("Pedido já saiu")); }),
              QStringLiteral("Essa requisição já foi enviada."));
    pedidos->rejectDisputeCancellation(QStringLiteral("o-2"), QStringLiteral("Pedido já saiu"));
    EXPECT_EQ(fake->resolucaoDisputa("d-2"), "REJECTED: Pedido já saiu");
}

// Events can arrive late or out of order, so a status may move forward but never back. The test
// also covers events that cannot be applied and the copy of the order held by an open desk.
TEST_F(OrderIFoodServiceTest, StatusSoAvancaEADeskAbertaVeAMudanca)
{
    struct Caso {
        const char* tipo;
        std::vector<EnumPollingEventType> eventos;
        EnumDeliveryPedidoStatus esperado;
    };
    using E = EnumPollingEventType;
    // The two ready states do not replace each other: whichever arrives first stays, as the third
    // and fourth cases show with the events swapped. In the last case the order has already left,
    // so the confirmation and the ready event that follow change nothing.
    const std::vector<Caso> casos = {
        {"DELIVERY", {E::CONFIRMED}, EnumDeliveryPedidoStatus::aberto},
        {"DELIVERY", {E::DISPATCHED}, EnumDeliveryPedidoStatus::saiuParaEntrega},
        {"TAKEOUT", {E::READY_TO_PICKUP, E::READY_TO_DELIVER}, EnumDeliveryPedidoStatus::prontoParaRetirar},
        {"DELIVERY", {E::READY_TO_DELIVER, E::READY_TO_PICKUP}, EnumDeliveryPedidoStatus::prontoParaEntregar},
        {"DELIVERY", {E::DISPATCHED, E::CONFIRMED, E::READY_TO_DELIVER}, EnumDeliveryPedidoStatus::saiuParaEntrega},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const std::string id = "o-s" + std::to_string(n++);
        ojson j = pedidoBase(id);
        j["orderType"] = c.tipo;
        ASSERT_EQ(importar(j), QString());
        const Order o = ler(j);
        for (E e : c.eventos) pedidos->updateOrderStatus(o, PollingEventType::of(e));
        EXPECT_EQ(vendas->getByIdIFood(QString::fromStdString(id))->delivery->status, c.esperado) << id;
    }
    // A sale in preparation stays there on a late confirmation.
    ASSERT_EQ(importar(pedidoBase("o-prep")), QString());
    // Preparation is a local step, so it is set through the sale's own update and not by a
    // marketplace event. The late `CONFIRMED` would otherwise take the order back to `aberto`.
    VendaDto prep = *vendas->getByIdIFood(QStringLiteral("o-prep"));
    prep.delivery->status = EnumDeliveryPedidoStatus::emPreparo;
    vendas->updateStatusPedidoDelivery(prep);
    pedidos->updateOrderStatus(ler(pedidoBase("o-prep")), PollingEventType::of(E::CONFIRMED));
    EXPECT_EQ(vendas->getByIdIFood(QStringLiteral("o-prep"))->delivery->status, EnumDeliveryPedidoStatus::emPreparo);

    EXPECT_EQ(falha([&] { pedidos->updateOrderStatus(ler(pedidoBase("o-prep")), PollingEventType::of(E::CANCELLED)); }),
              QStringLiteral("Método não implementado para atualização do pedido. Método Evento: \"CANCELLED\"."));
    // The display number is changed so that the message can be seen to use it, the number people
    // know the order by, rather than the internal id.
    ojson outro = pedidoBase("o-sem-venda");
    outro["displayId"] = "9999";
    EXPECT_EQ(falha([&] { pedidos->updateOrderStatus(ler(outro), PollingEventType::of(E::CONFIRMED)); }),
              QStringLiteral("Pedido nº 9999 não encontrado."));

    // With the desk open, its order shows the new status at once.
    ASSERT_EQ(importar(pedidoBase("o-desk")), QString());
    // The desk's store is built from a separate read of the sale, so writing to the database does
    // not alter it. It shows the new status only if the service also updates the open order, found
    // through `desk`.
    auto aberta = std::make_shared<Desk>();
    aberta->lista.push_back(VendaStoreFactory::fromDto(*vendas->getByIdIFood(QStringLiteral("o-desk"))));
    desk = aberta;
    pedidos->updateOrderStatus(ler(pedidoBase("o-desk")), PollingEventType::of(E::DISPATCHED));
    EXPECT_EQ(aberta->lista.front()->delivery.peek()->status.peek(), EnumDeliveryPedidoStatus::saiuParaEntrega);
    desk.reset();
}

// The device counts as the marketplace's one only if the configured id equals its own. With no
// configuration at all the answer is false, not an error.
TEST_F(OrderIFoodServiceTest, DispositivoDoIFoodPeloIdDaConfiguracao)
{
    config.idDispositivoPolling = QStringLiteral("11111111-2222-3333-4444-555555555555");
    config = service->saveOrUpdate(config);
    EXPECT_FALSE(pedidos->isDispositivoIFood());
    config.idDispositivoPolling = BaseCentralizadaContext::idDispositivo();
    config = service->saveOrUpdate(config);
    EXPECT_TRUE(pedidos->isDispositivoIFood());
    // The row is deleted behind the service's back while `config` still holds the matching id, so
    // a false answer shows that the stored configuration is consulted on each call.
    db().execute(QStringLiteral("DELETE FROM config_ifood"));
    EXPECT_FALSE(pedidos->isDispositivoIFood());
}
