/*
 * Checks how marketplace orders and events are read from JSON, written back, and kept in the local
 * database. The order tests take the fixture's sample order, alter a few fields and pass the text
 * through Order::fromJson, so each case shows the effect of its own change. A wrong type or range
 * must refuse the whole document with a message that gives the field's path, while null counts as
 * absent. The later tests go through the repositories for events and for orders that failed to
 * import, and need the test database opened with db() first.
 */
#include <nlohmann/json.hpp>

#include "modules/integracoes/delivery/submodules/ifood/dtos/enum_payment_method_ifood.h"
#include "pedidos_ifood_fixture.h"

using namespace ifood;

namespace {

// Returns the refusal message, or an empty string when the order is accepted, so comparing with an
// expected message also fails if nothing was refused. An exception of another type is not caught
// here and fails the test.
std::string falhaLeitura(const std::string& json)
{
    try {
        (void)Order::fromJson(QByteArray::fromStdString(json));
    } catch (const OrderIFoodJsonException& e) {
        return e.message().toStdString();
    }
    return {};
}

}  // namespace

TEST(OrderIFoodModelo, LeEEscreveNaOrdemDoMarketplaceSemOsCamposSoDeLeitura)
{
    ojson j = PedidosIFoodFixture::pedidoBase();
    // This top-level list and dineIn are read but not written back. The total has a field of the
    // same name, set below, which is written.
    j["additionalFees"] = ojson::array({ojson{{"type", "SMALL_ORDER_FEE"}, {"value", 2}, {"description", "Pedido mínimo"}}});
    j["dineIn"] = ojson{{"deliveryDateTime", "2026-12-17T11:00:00Z"}};
    j["total"]["additionalFees"] = 2;
    j["items"][0]["unitPrice"] = 20;  // an integer reads as the same amount
    const Order o = Order::fromJson(QByteArray::fromStdString(j.dump()));
    // Stops the test here if the list was not read, since front() is called on it next.
    ASSERT_TRUE(o.additionalFees);
    EXPECT_EQ(o.additionalFees->front().value, 2.0);
    EXPECT_EQ(o.items->front().unitPrice, 20.0);

    // The key comparisons rely on ojson keeping keys in the order of the text instead of sorting
    // them.
    const ojson escrito = ojson::parse(o.toJson().toStdString());
    std::vector<std::string> chaves;
    for (auto it = escrito.begin(); it != escrito.end(); ++it) chaves.push_back(it.key());
    // Compares names and order together, so a new written field must be added here at its
    // position. additionalFees and dineIn are missing although the input had them.
    EXPECT_EQ(chaves, (std::vector<std::string>{"id", "displayId", "orderType", "salesChannel", "orderTiming", "isTest", "createdAt",
                                                "preparationStartDateTime", "extraInfo", "customer", "payments", "delivery", "merchant",
                                                "items", "total"}));
    // A field without a value is written as an explicit null, so its key is still in the list
    // above.
    EXPECT_TRUE(escrito["preparationStartDateTime"].is_null());
    EXPECT_EQ(escrito["total"]["additionalFees"], 2.0);
    // The price came in as the integer 20 and goes out as a decimal number, so the output type
    // does not depend on how the input was spelled.
    EXPECT_TRUE(escrito["items"][0]["unitPrice"].is_number_float());
    std::vector<std::string> opcao;
    for (auto it = escrito["items"][0]["options"][0].begin(); it != escrito["items"][0]["options"][0].end(); ++it) opcao.push_back(it.key());
    EXPECT_EQ(opcao, (std::vector<std::string>{"id", "index", "name", "externalCode", "quantity", "unit", "unitPrice", "addition", "price"}));
    EXPECT_FALSE(escrito["customer"].contains("segmentation"));
    // Written and read again, the order is the same.
    EXPECT_EQ(Order::fromJson(o.toJson()).toJson(), o.toJson());
}

TEST(OrderIFoodModelo, UmValorDeOutroTipoOuForaDoIntervaloRecusaOPedidoInteiroNomeandoOCampo)
{
    // mudar spoils one field of a sample order, and esperado is the complete message, path
    // included.
    struct Caso {
        const char* nome;
        std::function<void(ojson&)> mudar;
        std::string esperado;
    };
    // Type is judged before range. A quantity of 1.5 is not an integer and gets the type message,
    // while -2 and 9223372036854775807, the largest signed 64-bit value, are integers and get the
    // range message. Likewise 1e300 is a valid JSON number but too large for a payment. Paths
    // count list positions from zero, as in items[0].options[0].quantity.
    const std::vector<Caso> casos = {
        {"quantidade fracionada", [](ojson& j) { j["items"][0]["quantity"] = 1.5; },
         "Pedido do iFood inválido: o campo \"items[0].quantity\" deve ser um número inteiro."},
        {"texto no lugar de número", [](ojson& j) { j["total"]["deliveryFee"] = "7,00"; },
         "Pedido do iFood inválido: o campo \"total.deliveryFee\" deve ser um número."},
        {"número no lugar de texto", [](ojson& j) { j["id"] = 10; }, "Pedido do iFood inválido: o campo \"id\" deve ser um texto."},
        {"lista no lugar de objeto", [](ojson& j) { j["customer"] = ojson::array(); },
         "Pedido do iFood inválido: o campo \"customer\" deve ser um objeto."},
        {"objeto no lugar de lista", [](ojson& j) { j["items"] = ojson::object(); },
         "Pedido do iFood inválido: o campo \"items\" deve ser uma lista."},
        {"valor absurdo", [](ojson& j) { j["payments"]["methods"][0]["value"] = 1e300; },
         "Pedido do iFood inválido: o campo \"payments.methods[0].value\" está fora do intervalo aceito."},
        {"quantidade negativa", [](ojson& j) { j["items"][0]["options"][0]["quantity"] = -2; },
         "Pedido do iFood inválido: o campo \"items[0].options[0].quantity\" está fora do intervalo aceito."},
        {"quantidade enorme", [](ojson& j) { j["items"][0]["quantity"] = 9223372036854775807LL; },
         "Pedido do iFood inválido: o campo \"items[0].quantity\" está fora do intervalo aceito."},
        {"latitude impossível", [](ojson& j) { j["delivery"]["deliveryAddress"]["coordinates"]["latitude"] = 200; },
         "Pedido do iFood inválido: o campo \"delivery.deliveryAddress.coordinates.latitude\" está fora do intervalo aceito."},
        {"booleano como texto", [](ojson& j) { j["isTest"] = "true"; },
         "Pedido do iFood inválido: o campo \"isTest\" deve ser verdadeiro ou falso."},
        {"dineIn com data numérica", [](ojson& j) { j["dineIn"] = ojson{{"deliveryDateTime", 5}}; },
         "Pedido do iFood inválido: o campo \"dineIn.deliveryDateTime\" deve ser um texto."},
    };
    for (const Caso& c : casos) {
        // A new sample for each case, so the damage done by one does not reach the next.
        ojson j = PedidosIFoodFixture::pedidoBase();
        c.mudar(j);
        EXPECT_EQ(falhaLeitura(j.dump()), c.esperado) << c.nome;
    }
    // Text cut off in the middle and valid JSON whose root is a list are told apart by their
    // messages; neither has a field to name.
    EXPECT_EQ(falhaLeitura("{\"id\": "), "Pedido do iFood inválido: a resposta não é um JSON válido.");
    EXPECT_EQ(falhaLeitura("[]"), "Pedido do iFood inválido: a resposta não é um objeto.");
    // Null is absent, never a type error.
    ojson j = PedidosIFoodFixture::pedidoBase();
    // A list in this same field is refused above, but null leaves customer empty. descricao(),
    // which otherwise gives the customer's name, then returns an empty string.
    j["customer"] = nullptr;
    j["total"]["deliveryFee"] = nullptr;
    const Order o = Order::fromJson(QByteArray::fromStdString(j.dump()));
    EXPECT_FALSE(o.customer);
    EXPECT_EQ(o.descricao(), QString());
    EXPECT_FALSE(o.total->deliveryFee);
}

TEST(OrderIFoodModelo, ValoresCalculadosEEnumeracoesExatas)
{
    struct Caso {
        ojson itens;
        bool entregador;
    };
    // An item marks the order as a delivery-boy order when its name is the "no items selected"
    // text, in upper or lower case, and it has no externalCode. The second case has the name but
    // also a code, so it is false. In the third, the second item alone is enough, even beside an
    // ordinary one.
    const std::vector<Caso> casos = {
        {ojson::array({ojson{{"name", "SEM ITENS SELECIONADOS"}}}), true},
        {ojson::array({ojson{{"name", "Sem itens selecionados"}, {"externalCode", "Phamb"}}}), false},
        {ojson::array({ojson{{"name", "X"}, {"externalCode", "Phamb"}}, ojson{{"name", "sem itens selecionados"}}}), true},
        {ojson::array(), false},
    };
    for (const Caso& c : casos) {
        ojson j = PedidosIFoodFixture::pedidoBase();
        j["items"] = c.itens;
        const Order o = PedidosIFoodFixture::ler(j);
        EXPECT_EQ(o.deliveryBoyOrder(), c.entregador) << c.itens.dump();
        // Counts the entries of the list: 2 for the third case, 0 for the empty one.
        EXPECT_EQ(o.qtdItens(), static_cast<int>(c.itens.size()));
    }
    // A missing list must behave like the empty one, without being dereferenced.
    ojson sem = PedidosIFoodFixture::pedidoBase();
    sem.erase("items");
    EXPECT_FALSE(PedidosIFoodFixture::ler(sem).deliveryBoyOrder());
    EXPECT_EQ(PedidosIFoodFixture::ler(sem).qtdItens(), 0);
    EXPECT_EQ(PedidosIFoodFixture::ler(PedidosIFoodFixture::pedidoBase()).descricao(), QStringLiteral("Maria Souza"));

    // The comparison ignores surrounding spaces and letter case, so " merchant " counts as the
    // store's own delivery.
    for (const auto& [valor, propria] : {std::pair{" merchant ", true}, {"MERCHANT", true}, {"IFOOD", false}}) {
        Delivery d;
        d.deliveredBy = QString::fromLatin1(valor);
        EXPECT_EQ(d.entregaPropria(), propria) << valor;
    }
    // With no deliveredBy at all, the answer is false.
    EXPECT_FALSE(Delivery{}.entregaPropria());

    // Unlike deliveredBy, these lookups are exact: "TAKEOUT" is found, while "takeout" and an
    // unknown name give no value.
    EXPECT_EQ(OrderTypeIFood::getById(QStringLiteral("TAKEOUT")), EnumOrderTypeIFood::TAKEOUT);
    EXPECT_FALSE(OrderTypeIFood::getById(QStringLiteral("takeout")));
    EXPECT_FALSE(OrderTypeIFood::getById(QStringLiteral("DRONE")));
    EXPECT_EQ(PaymentMethodIFood::fromName(QStringLiteral("GIFT_CARD")), EnumPaymentMethodIFood::GIFT_CARD);
    EXPECT_FALSE(PaymentMethodIFood::fromName(QStringLiteral("credit")));
}

TEST(PollingIFood, OsTiposDeEventoEOsEventosNaOrdemDoMarketplace)
{
    // Adding or removing an event type means changing this number as well.
    ASSERT_EQ(PollingEventType::values().size(), 36u);
    const auto hsd = PollingEventType::get(QStringLiteral("HANDSHAKE_DISPUTE"));
    ASSERT_TRUE(hsd);
    // code is a C string, so its characters are compared; EXPECT_EQ would compare the pointers.
    EXPECT_STREQ(hsd->code, "HSD");
    EXPECT_EQ(PollingEventType::get(QStringLiteral("UPDATED"))->descricao(), QStringLiteral("(ORDER)\tPedido alterado - Uso exclusivo iFood"));
    EXPECT_FALSE(PollingEventType::get(QStringLiteral("PLC")));  // by full code only

    // The input keys are in a different order from the expected output, which shows that the order
    // comes from the writer and is not copied from the input.
    const Polling p = Polling::fromJson(R"({"createdAt":"2026-12-17T10:00:00Z","id":"e-1","metadata":{"disputeId":"d-1"},
        "orderId":"o-1","merchantId":"m-1","code":"HSD","fullCode":"HANDSHAKE_DISPUTE"})");
    const ojson escrito = ojson::parse(p.toJson().toStdString());
    std::vector<std::string> chaves;
    for (auto it = escrito.begin(); it != escrito.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"fullCode", "code", "merchantId", "orderId", "createdAt", "id", "metadata"}));
    EXPECT_EQ(escrito["metadata"]["disputeId"], "d-1");
    EXPECT_EQ(Acknowledgment{QStringLiteral("e-1")}.toJson(), QByteArray(R"({"id":"e-1"})"));
    try {
        (void)Polling::listFromJson(R"([{"id": 5}])");
        // Without this, a list that was accepted by mistake would pass unnoticed, as no exception
        // would reach the check below. The expected path starts with the event's position in the
        // list, [0].
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Evento do iFood inválido: o campo \"[0].id\" deve ser um texto."));
    }
}

class EventIFoodTest : public DbTest {};

TEST_F(EventIFoodTest, GuardaOsEventosEAchaADisputaMaisRecenteDoPedido)
{
    // Called for its effect on the database, as the result is dropped; the repository below is
    // given no connection.
    db();
    EventIFoodRepositoryLocal repo;
    // Two rows are there to be filtered out for order o-1: e-2 has the right order but another
    // type, and e-3 the right type but another order. e-3 also has metadata without a disputeId.
    repo.createEvents(R"([
        {"id":"e-1","orderId":"o-1","merchantId":"m-1","fullCode":"HANDSHAKE_DISPUTE","code":"HSD","metadata":{"disputeId":"d-antiga"}},
        {"id":"e-2","orderId":"o-1","merchantId":"m-1","fullCode":"PLACED","code":"PLC"},
        {"id":"e-3","orderId":"o-2","merchantId":"m-1","fullCode":"HANDSHAKE_DISPUTE","code":"HSD","metadata":{"message":"x"}}])");
    // A second batch, stored after the first, whose dispute must win over d-antiga. It has no code
    // or merchantId, and is still accepted.
    repo.createEvents(R"([{"id":"e-4","orderId":"o-1","fullCode":"HANDSHAKE_DISPUTE","metadata":{"disputeId":"d-nova","acceptCancellationReasons":[]}}])");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM event_ifood")).toInt(), 4);
    // The lookup takes the event type itself, not its name, so the enum value is turned into one
    // first.
    const auto hsd = PollingEventType::of(EnumPollingEventType::HANDSHAKE_DISPUTE);
    const auto d = repo.getByOrderIdAndPollingEventType(QStringLiteral("o-1"), hsd);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->idDispute, QStringLiteral("d-nova"));
    EXPECT_EQ(d->idPoll, QStringLiteral("e-4"));
    // A dispute without an id stays without one.
    EXPECT_FALSE(repo.getByOrderIdAndPollingEventType(QStringLiteral("o-2"), hsd)->idDispute);
    EXPECT_FALSE(repo.getByOrderIdAndPollingEventType(QStringLiteral("o-3"), hsd));
    // The lookup is served by the index.
    const auto plano = db().query(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM event_ifood WHERE id_order = ? AND polling_event_type = ? "
                                                 "AND data_hora_deletado IS NULL ORDER BY data_hora_criado DESC LIMIT 1"),
                                  {QStringLiteral("o-1"), QStringLiteral("HANDSHAKE_DISPUTE")});
    QString texto;
    // SQLite may spread a plan over several rows, so their details are joined before looking for
    // the index name.
    for (const Row& r : plano) texto += r.text(u"detail") + QLatin1Char('\n');
    EXPECT_TRUE(texto.contains(QStringLiteral("idx_event_ifood_id_order_polling_event_type"))) << texto.toStdString();
}

TEST_F(EventIFoodTest, OPedidoBuscadoFicaComoVeioEAPurgaLevaSoOQueTemMaisDeTrintaDias)
{
    db();
    EventIFoodRepositoryLocal repo;
    // items is text here, which Order::fromJson refuses, yet the event is stored: only the id and
    // the order type are needed. The type column receives TAKEOUT, the order's type, in place of
    // an event name.
    const EventIFoodDto e = repo.createPlaced(QStringLiteral("o-9"), R"({"id":"o-9","orderType":"TAKEOUT","items":"quebrado"})");
    EXPECT_EQ(e.idOrder, QStringLiteral("o-9"));
    EXPECT_EQ(e.pollingEventType, QStringLiteral("TAKEOUT"));
    // This event comes from a fetched order and not from polling, so it has neither a poll id nor
    // a dispute id.
    EXPECT_FALSE(e.idPoll);
    EXPECT_FALSE(e.idDispute);
    // Not JSON at all: kept under the order asked for.
    EXPECT_EQ(repo.createPlaced(QStringLiteral("o-10"), "<html>").metadata, QByteArray("<html>"));

    const QDateTime agora = QDateTime::currentDateTime();
    // Writes the row directly, because the test has to choose the creation time.
    const auto inserir = [&](const QString& id, const QDateTime& quando) {
        db().execute(QStringLiteral("INSERT INTO event_ifood (id_event_ifood, data_hora_criado) VALUES (?, ?)"), {id, DbTime::toText(quando)});
    };
    // One row lies a second past the age limit and the other a minute inside it. Both are measured
    // from agora, which is also handed to the purge, so the time the test takes to run does not
    // matter.
    inserir(QStringLiteral("velho"), agora.addSecs(-EventIFoodRepositoryLocal::kIdadeMaximaSegundos - 1));
    inserir(QStringLiteral("limite"), agora.addSecs(-EventIFoodRepositoryLocal::kIdadeMaximaSegundos + 60));
    repo.deleteOldestsEventsIFood(agora);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM event_ifood WHERE id_event_ifood = 'velho'")).toInt(), 0);
    // The three left are limite and the two orders stored above, o-9 and o-10.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM event_ifood")).toInt(), 3);

    // A failing purge is logged and does not stop the start-up.
    db().execute(QStringLiteral("DROP TABLE event_ifood"));
    EXPECT_NO_THROW(repo.deleteOldestsEventsIFood(agora));
}

TEST_F(EventIFoodTest, UmSoErroVivoPorPedidoEOPedidoVoltaDaLinha)
{
    db();
    IntegracoesPedidoErrorRepositoryLocal repo;
    IntegracoesPedidoErrorDto e;
    e.idPedido = QStringLiteral("o-1");
    e.itens = std::make_shared<Order>(PedidosIFoodFixture::ler(PedidosIFoodFixture::pedidoBase()));
    e.error = QStringLiteral("Produto \"X\" não encontrado.");
    repo.save(e);
    IntegracoesPedidoErrorDto outro = e;
    // Clears what the copy took over from the saved record, so this is a separate record that
    // shares only the order id and contents. The refusal must therefore come from idPedido.
    outro.base = {};
    try {
        repo.save(outro);
        ADD_FAILURE();
    } catch (const AppException& ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Já existe um pedido cadastrado com este id."));
    }
    // The test never sets an integrator on the record, so finding it under iFood also shows that
    // this is what it gets by default.
    const auto lido = repo.getByIdPedido(QStringLiteral("o-1"), EnumIntegrador::iFood);
    ASSERT_TRUE(lido && lido->itens);
    EXPECT_EQ(lido->itens->descricao(), QStringLiteral("Maria Souza"));
    EXPECT_EQ(lido->itens->qtdItens(), 1);
    // Compares the complete written form, so any field lost on the way through the database would
    // show.
    EXPECT_EQ(lido->itens->toJson(), e.itens->toJson());
    // The result is the number of records removed. The lookup after it must no longer find the
    // order.
    EXPECT_EQ(repo.deleteByIdPedido(QStringLiteral("o-1")), 1);
    EXPECT_FALSE(repo.getByIdPedido(QStringLiteral("o-1"), EnumIntegrador::iFood));
    // Removed, it no longer blocks a new one.
    outro.base = {};
    // base was cleared again first, so nothing the refused attempt may have left in it plays a
    // part here.
    EXPECT_NO_THROW(repo.save(outro));
}
