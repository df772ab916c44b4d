/*
 * Exercises the JSON contracts that carry a sale and its parts between devices, in both
 * directions. The usual path starts from one full sale built by `venda_completa`, writes it to
 * JSON, changes a key or two, reads it back and compares the record or the error text. Whole
 * documents are compared byte for byte with golden files, which pins key order and number
 * formatting, while the departures from a plain round trip get checks of their own. Reading
 * depends on the installed device context as well as on the JSON, so the fixture installs a known
 * device before a test runs.
 */
#include <gtest/gtest.h>

#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_contract.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_contract.h"
#include "sinc_test_support.h"
#include "utilvano/utils/date_time_utils.h"
#include "venda_completa.h"

using namespace sinc_test;

namespace {

// Gives the tests a known device and the write and read steps they share. The helpers are static
// and build a new contract on each call, so the installed device context is the one thing that
// outlives a call.
class VendaContractTest : public ::testing::Test {
protected:
    // Has to be in place before a sale is read: the attendance number survives only when the
    // sale's device is the installed one. The sales here are built for `kEste`, so they count as
    // this device's own unless a test changes the key.
    void SetUp() override { instalarDispositivo(kEste); }
    // The context is global to the process, so it is taken out again to keep a later test from
    // running with this device by accident.
    void TearDown() override { BaseCentralizadaContext::install(nullptr); }

    // `dispositivo` is the sender written into the JSON and is independent of the installed
    // device. Passing `kOutro` shows which nested parts take the sender's id and which keep their
    // own.
    static Json escrever(const VendaDto& v, const QString& dispositivo = kEste)
    {
        return VendaContract(v, dispositivo).toJson();
    }
    // Reads into an empty contract and hands out the record. When `fromJson` throws, the
    // dereference is not reached, so a caller that expects a failure wraps the call in `falha`.
    static VendaDto ler(const Json& j)
    {
        VendaContract c;
        c.fromJson(j);
        return *c.record;
    }
    // The full sale's JSON with `muda` applied.
    static Json completa(const std::function<void(Json&)>& muda = {})
    {
        // Sale and JSON are built anew on each call, so what one table case erases or overwrites
        // is not carried into the next.
        Json j = escrever(venda_completa::venda(kEste));
        // The default argument is an empty `std::function`, and calling one throws
        // `std::bad_function_call`.
        if (muda) muda(j);
        return j;
    }
};

// What a sale read back holds for a sale written: the fields that do not travel as they arrive.
VendaDto comoChega(VendaDto v)
{
    // The two flags are not part of the JSON, so whatever the written sale held, the one read back
    // has them false.
    v.podeSerImpressa = false;
    v.podeSerCompartilhada = false;
    // Only the operator's id travels. The operator itself stays, with an empty name, and an item
    // without an operator remains without one.
    for (VendaItemDto& i : v.vendaItens)
        if (i.operador) i.operador->nome.clear();
    // A payment without a device is written with the sender's id and comes back holding it. Using
    // the sale's own device here is right only when the sale was written with that same id as
    // sender, as `escrever(v)` does for a sale of `kEste`.
    for (VendaFormaPagamentoDto& p : v.pagamento.formasPagamento)
        if (!p.idDispositivo) p.idDispositivo = v.idDispositivo;
    return v;
}

}  // namespace

TEST_F(VendaContractTest, AFullSaleIsWrittenAsTheGoldenFileAndReadBackUnchanged)
{
    const VendaDto v = venda_completa::venda(kEste);
    const Json j = escrever(v);
    // The final newline is part of the golden file. `Json` is an ordered type, so moving a key in
    // the contract changes the text and fails here even though the values are the same.
    EXPECT_TRUE(igualAoArquivo(j.dump(2) + "\n", QStringLiteral("venda_completa.json")));
    EXPECT_EQ(ler(j), comoChega(v));
    // Sent as is, the text parses back to the same object.
    EXPECT_EQ(Json::parse(j.dump()), j);
}

TEST_F(VendaContractTest, ChildContractsAloneMatchTheirGoldenFiles)
{
    const VendaDto v = venda_completa::venda(kEste);
    // The child contracts are built straight from parts of the sale, which shows that they can be
    // written without `VendaContract` around them.
    EXPECT_TRUE(igualAoArquivo(ContaPagarReceberContract(v.contasPagarReceber.front(), kEste).toJson().dump(2) + "\n",
                               QStringLiteral("conta_pagar_receber.json")));
    EXPECT_TRUE(igualAoArquivo(VendaAtendimentoContract(*v.atendimento, kEste).toJson().dump(2) + "\n",
                               QStringLiteral("venda_atendimento.json")));
    // Works on a copy because the link contract takes the whole sale and needs an invoice id in
    // it, while `v` stays as built.
    VendaDto vinculada = v;
    vinculada.idNotaFiscal = QStringLiteral("nota-1");
    EXPECT_TRUE(igualAoArquivo(VincularVendaNotaFiscalContract(vinculada, kEste).toJson().dump(2) + "\n",
                               QStringLiteral("vincular_venda_nota_fiscal.json")));
    vinculada.cliente.reset();
    // Without a customer the customer, address and city keys are still written, as null, and in
    // the same order. The exact text catches a dropped key as well as a moved one.
    EXPECT_EQ(VincularVendaNotaFiscalContract(vinculada, kEste).toJson().dump(),
              R"({"idDispositivo":")" + kEste.toStdString() +
                  R"(","idNotaFiscal":"nota-1","idVenda":"venda-1","versao":3,"cpfCliente":null,"cnpjCliente":null,)"
                  R"("logradouroCliente":null,"numeroCliente":null,"cepCliente":null,"bairroCliente":null,)"
                  R"("idCidadeCliente":null,"codigoCidadeCliente":null,"descricaoCidadeCliente":null,)"
                  R"("siglaEstadoCidadeCliente":null})");
}

TEST_F(VendaContractTest, WritingKeepsTheDeparturesTheServerReliesOn)
{
    // Clears the created moment at three levels, the sale, its first item and its first payment,
    // because each is filled in by its own contract.
    VendaDto v = venda_completa::venda(kEste);
    v.base.dataHoraCriado.reset();
    v.vendaItens.front().base.dataHoraCriado.reset();
    v.pagamento.formasPagamento.front().base.dataHoraCriado.reset();
    v.idNotaFiscal = QStringLiteral("nota-1");
    // Lower bound for the generated moments, taken before writing and set back one millisecond. If
    // the clock reads 10:00:00.005 here, a moment of 10:00:00.004 or later passes.
    const QDateTime antes = LocalTime::now().addMSecs(-1);
    // The sale was built for `kEste` but is sent by `kOutro`, so the device checks below show that
    // the argument wins over the id held in the record.
    const Json j = escrever(v, kOutro);
    // No created moment: now, for the sale and for its children.
    for (const Json* o : {&j, &j["vendaItens"][0], &j["vendaFormasPagamentos"][0]}) {
        const auto criado = DateTimeUtils::parseIfNotNull(QString::fromStdString((*o)["dataHoraCriado"].get<std::string>()));
        // Stops the test here, since the next line dereferences the parsed moment.
        ASSERT_TRUE(criado);
        EXPECT_GE(*criado, antes);
    }
    // Compares the dumped text because nlohmann treats the numbers 0 and 0.0 as equal; only the
    // text shows that an integer was written.
    EXPECT_EQ(j["valorTotalAcrescimos"].dump(), "0");
    // The invoice id was set above and is still left out on writing. Reading does accept the key,
    // so the two directions differ on purpose of the check in the reading test.
    EXPECT_FALSE(j.contains("idNotaFiscal"));
    EXPECT_FALSE(j.contains("podeSerImpressa"));
    // The card payment keeps its own device; store credit and the other children take the sender's.
    EXPECT_EQ(j["vendaFormasPagamentos"][0]["idDispositivo"], "dispositivo-do-pagamento");
    // The nested transaction follows the device of its payment, not the sender.
    EXPECT_EQ(j["vendaFormasPagamentos"][0]["vendaFormaPagamentoTransacao"]["idDispositivo"], "dispositivo-do-pagamento");
    EXPECT_EQ(j["vendaFormasPagamentos"][1]["idDispositivo"], kOutro.toStdString());
    EXPECT_EQ(j["idDispositivo"], kOutro.toStdString());
    EXPECT_EQ(j["vendaAtendimento"]["idDispositivo"], kOutro.toStdString());
    EXPECT_EQ(j["vendaItens"][0]["vendaItemComplementoItems"][0]["idDispositivo"], kOutro.toStdString());
    EXPECT_EQ(j["contasPagarReceber"][0]["positivaNegativa"].dump(), "1");
    EXPECT_EQ(j["codigoEstadoCidadeCliente"].dump(), "35");  // "sp" in lower case

    // A customer without an address: null for the ten address and city keys and the state code.
    v.cliente->endereco.reset();
    const Json sem = escrever(v);
    for (const char* k : {"logradouroCliente", "numeroCliente", "cepCliente", "complementoCliente", "bairroCliente",
                          "pontoReferenciaCliente", "idCidadeCliente", "codigoCidadeCliente", "descricaoCidadeCliente",
                          "siglaEstadoCidadeCliente", "codigoEstadoCidadeCliente"})
        EXPECT_TRUE(sem[k].is_null()) << k;
    // Losing the address does not lose the customer: the name is still written.
    EXPECT_EQ(sem["nomeCliente"], "José da Silva");
    // Initials of no state.
    v = venda_completa::venda(kEste);
    // Needs the sale rebuilt just above, because the earlier one had its address reset and there
    // would be no city to change.
    v.cliente->endereco->cidade->siglaEstado = QStringLiteral("XX");
    EXPECT_TRUE(escrever(v)["codigoEstadoCidadeCliente"].is_null());

    // The receivable's sign is 1 or 0, never a boolean.
    ContaPagarReceberDto conta;
    // The absent sign comes out as 0, the same as false, so the difference between the two is lost
    // in the JSON.
    for (const auto& [sinal, escrito] : std::vector<std::pair<std::optional<bool>, const char*>>{{true, "1"}, {false, "0"}, {std::nullopt, "0"}}) {
        conta.positivaNegativa = sinal;
        EXPECT_EQ(ContaPagarReceberContract(conta, kEste).toJson()["positivaNegativa"].dump(), escrito);
    }
    // `tipoConta` was not set on this record. Unlike the sign, which falls back to 0, a missing
    // kind is written as null.
    EXPECT_TRUE(ContaPagarReceberContract(conta, kEste).toJson()["tipoConta"].is_null());
}

TEST_F(VendaContractTest, DeliveryPartsAreWrittenAndReadOnlyForADelivery)
{
    VendaDto v = venda_completa::venda(kEste);
    v.tipoVenda = EnumTipoVenda::delivery;
    v.atendimento.reset();
    VendaDelivery d;
    d.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
    d.status = EnumDeliveryPedidoStatus::saiuParaEntrega;
    // From the marketplace in universal time: written as held, with its "Z".
    d.statusDataHora = QDateTime(QDate(2024, 3, 5), QTime(17, 40, 0, 5), Qt::UTC);
    d.taxaEntrega = VendaDeliveryTaxaEntrega{QStringLiteral("Bairro"), 7.0};
    d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro,
                                         50.0, std::nullopt};
    VendaDeliveryIFood f;
    f.id = QStringLiteral("ifood-1");
    f.codigo = QStringLiteral("1234");
    f.agendado = true;
    f.dataHoraInicioAgendamento = venda_completa::em(5, 18, 0);
    f.dataHoraFinalAgendamento = venda_completa::em(5, 18, 30);
    d.iFood = f;
    v.delivery = d;
    const Json j = escrever(v);
    // The moment is built as 17:40:00 plus 5 milliseconds in UTC, so the text has three
    // millisecond digits and no shift to local time.
    EXPECT_EQ(j["deliveryStatusDataHora"], "2024-03-05T17:40:00.005Z");
    // A whole amount in a real field keeps its decimal part. This matters for reading, where an
    // integer such as 25 in `valorTotal` is refused.
    EXPECT_EQ(j["deliveryTaxaValor"].dump(), "7.0");
    EXPECT_TRUE(igualAoArquivo(j.dump(2) + "\n", QStringLiteral("venda_delivery.json")));
    VendaDto esperado = comoChega(v);
    EXPECT_EQ(ler(j), esperado);

    // The same keys with "tipoVenda" 1: no delivery part at all.
    Json balcao = j;
    // The delivery keys all stay in the JSON, so the result depends on `tipoVenda` alone.
    balcao["tipoVenda"] = 1;
    EXPECT_EQ(ler(balcao).delivery, std::nullopt);
    // "tipoVenda" 2 without a status: open; an unknown status too.
    Json semStatus = j;
    semStatus.erase("deliveryStatus");
    EXPECT_EQ(ler(semStatus).delivery->status, EnumDeliveryPedidoStatus::aberto);
    semStatus["deliveryStatus"] = 40;
    EXPECT_EQ(ler(semStatus).delivery->status, EnumDeliveryPedidoStatus::aberto);
    // Marketplace data only with its id; with the id, its code and three flags are required.
    Json semIFood = j;
    // Only the id is cleared. The other marketplace keys are still there and are ignored without
    // it.
    semIFood["deliveryIFoodId"] = nullptr;
    EXPECT_EQ(ler(semIFood).delivery->iFood, std::nullopt);
    Json iFoodIncompleto = j;
    // With the id present, a missing flag is an error and does not read as false.
    iFoodIncompleto.erase("deliveryIFoodAgendado");
    EXPECT_NE(falha([&] { ler(iFoodIncompleto); }), QString());
}

TEST_F(VendaContractTest, ReadingKeepsTheDepartures)
{
    // One row of the table: `muda` alters the JSON of the full sale and `confere` checks the
    // record read from it. `nome` appears in the output when a check fails.
    struct Caso {
        const char* nome;
        std::function<void(Json&)> muda;
        std::function<void(const VendaDto&)> confere;
    };
    const std::vector<Caso> casos = {
        {"no versao reads 1", [](Json& j) { j.erase("versao"); }, [](const VendaDto& v) { EXPECT_EQ(v.versao, 1); }},
        {"no valorTotal reads 0.0", [](Json& j) { j.erase("valorTotal"); }, [](const VendaDto& v) { EXPECT_EQ(v.valorTotal, 0.0); }},
        {"tipoVenda 9 is a counter sale", [](Json& j) { j["tipoVenda"] = 9; },
         [](const VendaDto& v) { EXPECT_EQ(v.tipoVenda, EnumTipoVenda::negociacao); }},
        {"no tipoVenda is a counter sale", [](Json& j) { j.erase("tipoVenda"); },
         [](const VendaDto& v) { EXPECT_EQ(v.tipoVenda, EnumTipoVenda::negociacao); }},
        {"idNotaFiscal is read", [](Json& j) { j["idNotaFiscal"] = "nota-9"; },
         [](const VendaDto& v) { EXPECT_EQ(v.idNotaFiscal, QStringLiteral("nota-9")); }},
        {"a name alone gives a customer without id, with an empty address and city",
         [](Json& j) {
             // Clears the customer's id, document and address keys but leaves `nomeCliente`, the
             // one key that should be enough to create a customer.
             for (const char* k : {"idCliente", "cpfCliente", "idClienteEndereco", "logradouroCliente", "numeroCliente", "cepCliente",
                                   "complementoCliente", "bairroCliente", "pontoReferenciaCliente", "idCidadeCliente",
                                   "codigoCidadeCliente", "descricaoCidadeCliente", "siglaEstadoCidadeCliente"})
                 j[k] = nullptr;
         },
         [](const VendaDto& v) {
             ASSERT_TRUE(v.cliente);
             EXPECT_EQ(v.cliente->idCliente, std::nullopt);
             EXPECT_EQ(v.cliente->nomeCliente, QStringLiteral("José da Silva"));
             // Address and city are objects with empty fields here, not absent, and must be
             // checked before the lines below dereference them.
             ASSERT_TRUE(v.cliente->endereco && v.cliente->endereco->cidade);
             EXPECT_EQ(v.cliente->endereco->logradouro, std::nullopt);
             EXPECT_EQ(v.cliente->endereco->cidade->base.id, std::nullopt);
         }},
        {"no customer keys give no customer",
         [](Json& j) { j["idCliente"] = nullptr; j["nomeCliente"] = nullptr; },
         [](const VendaDto& v) { EXPECT_EQ(v.cliente, std::nullopt); }},
        {"another device's sale loses its attendance number", [](Json& j) { j["idDispositivo"] = kOutro.toStdString(); },
         [](const VendaDto& v) {
             // The installed device is `kEste` and the JSON says `kOutro`, so the number 12 is
             // dropped while the foreign device id itself is kept.
             EXPECT_EQ(v.numeroAtendimento, std::nullopt);
             EXPECT_EQ(v.idDispositivo, kOutro);
         }},
        {"this device's sale keeps it", [](Json&) {}, [](const VendaDto& v) { EXPECT_EQ(v.numeroAtendimento, 12); }},
        {"a positivaNegativa boolean reads false",
         [](Json& j) { j["contasPagarReceber"][0]["positivaNegativa"] = true; },
         [](const VendaDto& v) { EXPECT_EQ(v.contasPagarReceber.front().positivaNegativa, false); }},
        {"a tipoConta outside reads none", [](Json& j) { j["contasPagarReceber"][0]["tipoConta"] = 5; },
         [](const VendaDto& v) { EXPECT_EQ(v.contasPagarReceber.front().tipoConta, std::nullopt); }},
        {"a settlement without receivable, grace or amount settled",
         [](Json& j) {
             for (const char* k : {"idContaPagarReceber", "carencia", "valorLiquidado"}) j["recebimentosPagamentos"][0].erase(k);
         },
         [](const VendaDto& v) {
             const RecebimentoPagamentoDto& r = v.recebimentosPagamentos.front();
             EXPECT_EQ(r.contaPagarReceber.base.id, std::nullopt);
             EXPECT_EQ(r.carencia, 0);
             EXPECT_EQ(r.valorLiquidado, 0.0);
             // Writes the record just read once more: a missing receivable goes out as an explicit
             // null, not as an empty id.
             EXPECT_TRUE(RecebimentoPagamentoContract(r, kEste).toJson()["idContaPagarReceber"].is_null());
         }},
        {"an item without cancelado is not cancelled; idOperador gives an empty name",
         [](Json& j) { j["vendaItens"][0].erase("cancelado"); },
         [](const VendaDto& v) {
             EXPECT_FALSE(v.vendaItens.front().cancelado);
             // The JSON holds only the operator's id, so the expected name is an empty string, as
             // in `comoChega`.
             EXPECT_EQ(v.vendaItens.front().operador, (VendaOperador{QStringLiteral("garcom-1"), QString()}));
         }},
        {"a transaction without tipoParcelamento has none; modeloPos 99 is not integrated",
         [](Json& j) {
             // Must be a reference; a copy would leave `j` unchanged and the case would test the
             // untouched sale.
             auto& t = j["vendaFormasPagamentos"][0]["vendaFormaPagamentoTransacao"];
             t.erase("tipoParcelamento");
             t["modeloPos"] = 99;
         },
         [](const VendaDto& v) {
             const auto& t = *v.pagamento.formasPagamento.front().transacao;
             EXPECT_EQ(t.tipoParcelamento, std::nullopt);
             EXPECT_EQ(t.modeloPos, posquin::EnumModeloPOS::naoIntegrado);
         }},
        {"a payment order with status 8 is pending", [](Json& j) { j["ordensPagamento"][0]["status"] = 8; },
         [](const VendaDto& v) { EXPECT_EQ(v.ordensPagamento.front().status, EnumStatusOrdemPagamento::pendente); }},
        {"a fee without gorjeta is not a tip", [](Json& j) { j["vendaTaxasServicos"][0].erase("gorjeta"); },
         [](const VendaDto& v) { EXPECT_FALSE(v.taxasServico.front().gorjeta); }},
        {"a composition of kind 2 is multi-flavour with no items", [](Json& j) { j["vendaItensComposicoes"][0]["tipoProdutoComposicao"] = 2; },
         [](const VendaDto& v) {
             EXPECT_EQ(v.composicoes.front().tipoProdutoComposicao, EnumTipoProdutoComposicao::multissabor);
             EXPECT_TRUE(v.composicoes.front().itens.isEmpty());
         }},
        {"a payment read is not closed in a cash register; its device goes into the record",
         [](Json& j) { j["vendaFormasPagamentos"][1]["idDispositivo"] = "d-9"; },
         [](const VendaDto& v) {
             EXPECT_FALSE(v.pagamento.formasPagamento[1].fechadoEmCaixa);
             EXPECT_EQ(v.pagamento.formasPagamento[1].idDispositivo, QStringLiteral("d-9"));
         }},
        {"absent lists are empty",
         [](Json& j) {
             for (const char* k : {"vendaItens", "vendaItensComposicoes", "vendaFormasPagamentos", "contasPagarReceber",
                                   "recebimentosPagamentos", "vendaTaxasServicos", "ordensPagamento"})
                 j.erase(k);
             // The attendance is set to null where the lists are erased, so the case covers both
             // ways of leaving a part out.
             j["vendaAtendimento"] = nullptr;
             j.erase("finalizacaoAtendimentos");
         },
         [](const VendaDto& v) {
             EXPECT_TRUE(v.vendaItens.isEmpty() && v.composicoes.isEmpty() && v.pagamento.formasPagamento.isEmpty() &&
                         v.contasPagarReceber.isEmpty() && v.recebimentosPagamentos.empty() && v.taxasServico.isEmpty() &&
                         v.ordensPagamento.empty());
             EXPECT_EQ(v.atendimento, std::nullopt);
             EXPECT_FALSE(v.finalizacaoAtendimentos);
         }},
        {"blank text in dataHoraDeletado is no deletion", [](Json& j) { j["dataHoraDeletado"] = "   "; },
         [](const VendaDto& v) { EXPECT_EQ(v.base.dataHoraDeletado, std::nullopt); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        VendaDto lida;
        // `falha` turns an `AppException` into its text, so a refused read shows its message under
        // the case name.
        const QString erro = falha([&] { lida = ler(completa(c.muda)); });
        // Ends the whole test on a refused read, because `lida` would still be the default record
        // and `confere` may dereference parts it lacks.
        ASSERT_EQ(erro, QString());
        c.confere(lida);
    }
}

TEST_F(VendaContractTest, BrokenInputStopsAtItsKeyAndLeavesTheContractAsItWas)
{
    // `contrato` and `chave` are what the message must name: the contract that met the problem and
    // the key in it. A fault inside an item is reported by `VendaItemContract`, not by the sale
    // around it.
    struct Caso {
        const char* nome;
        std::function<void(Json&)> muda;
        const char* contrato;
        const char* chave;
    };
    const std::vector<Caso> casos = {
        {"an integer for a real", [](Json& j) { j["valorTotal"] = 25; }, "VendaContract", "valorTotal"},
        {"an item without qtd", [](Json& j) { j["vendaItens"][1].erase("qtd"); }, "VendaItemContract", "qtd"},
        {"an attendance without versao", [](Json& j) { j["vendaAtendimento"].erase("versao"); }, "VendaAtendimentoContract", "versao"},
        {"an attendance without identificador", [](Json& j) { j["vendaAtendimento"]["identificador"] = nullptr; },
         "VendaAtendimentoContract", "identificador"},
        {"an attendance with emFechamento null", [](Json& j) { j["vendaAtendimento"]["emFechamento"] = nullptr; },
         "VendaAtendimentoContract", "emFechamento"},
        {"a fee tipo outside its enumeration", [](Json& j) { j["vendaTaxasServicos"][0]["tipo"] = 3; }, "VendaTaxaServicoContract", "tipo"},
        {"a bad date", [](Json& j) { j["dataHoraFinalizada"] = "31/02/2024"; }, "VendaContract", "dataHoraFinalizada"},
        {"a customer id without a name", [](Json& j) { j["nomeCliente"] = nullptr; }, "VendaContract", "nomeCliente"},
        {"a list element that is not an object", [](Json& j) { j["ordensPagamento"].push_back(1); }, "VendaContract", "ordensPagamento"},
        {"a transfer with an unknown operation", [](Json& j) { j["vendaItens"][2]["vendaItemTransferencia"]["operacao"] = 3; },
         "VendaItemTransferenciaContract", "operacao"},
        {"a composition without cancelado", [](Json& j) { j["vendaItensComposicoes"][0].erase("cancelado"); },
         "VendaItemComposicaoContract", "cancelado"},
        {"a transaction without nsu", [](Json& j) { j["vendaFormasPagamentos"][0]["vendaFormaPagamentoTransacao"].erase("nsuTransacao"); },
         "VendaFormaPagamentoTransacaoContract", "nsuTransacao"},
    };
    // The record the contract holds before the failed read, and the one it must still hold
    // afterwards.
    const VendaDto anterior = venda_completa::venda(kEste, 2);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a new contract holding `kOutro`, while the JSON carries `kEste`. A device
        // id overwritten before the error would therefore show up below.
        VendaContract contrato(anterior, kOutro);
        const QString erro = falha([&] { contrato.fromJson(completa(c.muda)); });
        // For the item without `qtd` the text must contain `VendaItemContract, chave "qtd"`. The
        // closing quote keeps a longer key with the same beginning from matching.
        EXPECT_TRUE(erro.contains(QString::fromLatin1(c.contrato) + QStringLiteral(", chave \"") + QString::fromLatin1(c.chave) +
                                  QLatin1Char('"')))
            << erro.toStdString();
        // Reading is all or nothing. Even when the error lies deep in a child, no part of the new
        // sale may have reached the record.
        EXPECT_EQ(contrato.record, anterior);
        EXPECT_EQ(contrato.idDispositivo, kOutro);
    }

    // The receivable and the attendance alone.
    ContaPagarReceberContract conta;
    EXPECT_NE(falha([&] { conta.fromJson(Json::parse(R"({"valor": 10})")); }), QString());
    VendaAtendimentoContract at;
    // The attendance has its other two required keys, so it is the absent `versao` that has to be
    // refused.
    EXPECT_NE(falha([&] { at.fromJson(Json::parse(R"({"identificador": "Mesa 1", "emFechamento": false})")); }), QString());
}

// Goes through `IVendaContract` by const reference and expects the same results as using
// `VendaContract` directly. Here `fromJson` returns the sale instead of filling a record in the
// contract.
TEST_F(VendaContractTest, TheSaleContractIsBehindTheSaleInterface)
{
    const VendaContractJson contrato;
    const IVendaContract& i = contrato;
    const VendaDto v = venda_completa::venda(kEste);
    const Json j = i.toJson(v, kEste);
    EXPECT_EQ(j, escrever(v));
    EXPECT_EQ(i.fromJson(j), comoChega(v));
}
