/*
 * Checks the JSON of customers, cities, delivery fees and cash register records, written and read
 * through their contracts. Empty and full records are compared with golden files, and several full
 * ones are read back and compared with what was written. The remaining tests change one value in a
 * copy of a sound JSON, or build a minimal one, to fix which keys are required, which values fall
 * back to a default and which are refused. For cash records they also settle whose device id
 * counts: the contract's when writing, the JSON's when reading.
 */
#include <gtest/gtest.h>

#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/submodules/caixa/caixa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"
#include "sinc_contract_helpers.h"

using namespace sinc_test;

namespace {

Json vaziosClienteCaixa()
{
    // Insertion order is the order in the golden file, so a new record type has to be added at the
    // same place in both.
    Json j = Json::object();
    j["ClienteContract"] = ClienteContract(ClienteDto{}, kEste).toJson();
    j["ClienteEnderecoContract"] = ClienteEnderecoContract(ClienteEnderecoDto{}, kEste).toJson();
    j["CidadeContract"] = CidadeContract(CidadeDto{}, kEste).toJson();
    j["TaxaDeliveryContract"] = TaxaDeliveryContract(TaxaDeliveryDto{}, kEste).toJson();
    j["FechamentoCaixaContract"] = FechamentoCaixaContract(FechamentoCaixaDto{}, kEste).toJson();
    j["FechamentoCaixaFormaPagamentoContract"] = FechamentoCaixaFormaPagamentoContract(FechamentoCaixaFormaPagamentoDto{}, kEste).toJson();
    j["SangriaContract"] = SangriaContract(SangriaDto{}, kEste).toJson();
    j["SuprimentoContract"] = SuprimentoContract(SuprimentoDto{}, kEste).toJson();
    return j;
}

Json completosClienteCaixa()
{
    using namespace cadastros_completos;
    // The closing and the two cash movements are built for kEste, the device they are written for,
    // so these texts do not show which id wins; a later test does.
    Json j = Json::object();
    j["ClienteContract"] = ClienteContract(cliente(), kEste).toJson();
    j["CidadeContract"] = CidadeContract(cidade(), kEste).toJson();
    j["TaxaDeliveryContract"] = TaxaDeliveryContract(taxaDelivery(), kEste).toJson();
    j["FechamentoCaixaContract"] = FechamentoCaixaContract(fechamento(kEste), kEste).toJson();
    j["SangriaContract"] = SangriaContract(movimento<SangriaDto>(kEste, QStringLiteral("sangria-1"), -50.0), kEste).toJson();
    j["SuprimentoContract"] = SuprimentoContract(movimento<SuprimentoDto>(kEste, QStringLiteral("suprimento-1"), 100.0), kEste).toJson();
    return j;
}

// Lists the keys of one level in stored order, so comparing two lists compares order as well as
// names. Nested objects are not entered.
std::vector<std::string> chavesDe(const Json& j)
{
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

}  // namespace

TEST(ClienteCaixaContractTest, EmptyAndFullRecordsMatchTheirGoldenFilesAndReadBack)
{
    EXPECT_TRUE(igualAoArquivo(vaziosClienteCaixa().dump(2) + "\n", QStringLiteral("cliente_caixa_vazios.json")));
    const Json c = completosClienteCaixa();
    EXPECT_TRUE(igualAoArquivo(c.dump(2) + "\n", QStringLiteral("cliente_caixa_completos.json")));
    EXPECT_EQ(ClienteContract(*lerContrato<ClienteContract>(c["ClienteContract"]).record, kEste).toJson(), c["ClienteContract"]);
    EXPECT_EQ(CidadeContract(*lerContrato<CidadeContract>(c["CidadeContract"]).record, kEste).toJson(), c["CidadeContract"]);
    // Compared as a record, not as text, so this one needs the fee's fields to come back equal
    // rather than merely to be written alike.
    EXPECT_EQ(*lerContrato<TaxaDeliveryContract>(c["TaxaDeliveryContract"]).record, cadastros_completos::taxaDelivery());
    EXPECT_EQ(FechamentoCaixaContract(*lerContrato<FechamentoCaixaContract>(c["FechamentoCaixaContract"]).record, kEste).toJson(),
              c["FechamentoCaixaContract"]);

    // An address writes its last change after the deletion and its device last.
    const Json& endereco = c["ClienteContract"]["clienteEnderecos"][0];
    const std::vector<std::string> k = chavesDe(endereco);
    // Index 3 is the fourth key. A key added before it breaks this check even when the order of
    // the others is unchanged.
    EXPECT_EQ(k[3], "dataHoraUltimaAlteracao");
    EXPECT_EQ(k.back(), "idDispositivo");
    // A withdrawal and a deposit have the same keys in the same order.
    EXPECT_EQ(chavesDe(c["SangriaContract"]), chavesDe(c["SuprimentoContract"]));
}

TEST(ClienteCaixaContractTest, CustomerAddressesReadTheirCityInAnyFormAndRequireTheirKeys)
{
    const Json c = ClienteContract(cadastros_completos::cliente(), kEste).toJson();
    // Removing the whole list is accepted and gives a customer without addresses, who is then
    // written with [] rather than without the key.
    const ClienteDto semEnderecos = *lerContrato<ClienteContract>(com(c, [](Json& j) { j.erase("clienteEnderecos"); })).record;
    EXPECT_TRUE(semEnderecos.clienteEnderecos.empty());
    EXPECT_EQ(ClienteContract(semEnderecos, kEste).toJson()["clienteEnderecos"], Json::array());

    // The city id arrives as the integer 42 and is kept as the text "42", so both forms lead to
    // the same kind of id.
    const ClienteDto numerica =
        *lerContrato<ClienteContract>(com(c, [](Json& j) { j["clienteEnderecos"][1]["idCidade"] = 42; })).record;
    EXPECT_EQ(numerica.clienteEnderecos[1].cidade->base.id, QStringLiteral("42"));

    // The second address is the one spoiled, so a check of the first alone would not pass. The
    // error names the key but not which address it was in.
    for (const char* chave : {"idCliente", "principal", "nome"})
        EXPECT_EQ(ondeFalha<ClienteContract>(com(c, [&](Json& j) { j["clienteEnderecos"][1].erase(chave); })),
                  std::string("chave ") + chave);
    // No number is taken for a boolean, not even 1.
    EXPECT_EQ(ondeFalha<ClienteContract>(com(c, [](Json& j) { j["clienteEnderecos"][0]["principal"] = 1; })), "chave principal");
}

TEST(ClienteCaixaContractTest, CashRecordsBelongToTheDeviceTheirJsonNames)
{
    // Written by this device: its id, whatever device the record names.
    const SangriaDto s = cadastros_completos::movimento<SangriaDto>(kOutro, QStringLiteral("sangria-1"), -50.0);
    EXPECT_EQ(SangriaContract(s, kEste).toJson()["idDispositivo"], kEste.toStdString());
    const Json f = FechamentoCaixaContract(cadastros_completos::fechamento(kOutro), kEste).toJson();
    // The totals were built for kOutro like their closing, so finding kEste in each shows that the
    // contract's id reaches them too.
    for (const Json& t : f["fechamentoCaixaFormaPagamentos"]) EXPECT_EQ(t["idDispositivo"], kEste.toStdString());

    // Read: the record belongs to the device named, the totals too.
    const FechamentoCaixaDto lido = *lerContrato<FechamentoCaixaContract>(
                                         com(f, [](Json& j) { j["idDispositivo"] = kOutro.toStdString(); }))
                                         .record;
    // Only the outer id was changed, so the closing belongs to kOutro while its totals still
    // belong to kEste. Each level reads its own id, and none is inherited from the closing.
    EXPECT_EQ(lido.idDispositivo, kOutro);
    EXPECT_EQ(lido.fechamentoCaixaFormaPagamentos[0].idDispositivo, kEste);
    EXPECT_TRUE(lido.operacoes.empty());
    // The device id alone is enough to read a deposit: the amount and the other keys may be
    // absent.
    EXPECT_EQ(lerContrato<SuprimentoContract>(Json{{"idDispositivo", "d-9"}}).record->idDispositivo, QStringLiteral("d-9"));

    // Forms of payment: outside the eight, absent or null is cash.
    const auto total = [](const Json& forma) {
        // A discarded Json means that the key is left out, so absent and null can be tried apart.
        Json j = {{"idDispositivo", "d"}, {"valor", 10.0}};
        if (!forma.is_discarded()) j["formaPagamento"] = forma;
        return lerContrato<FechamentoCaixaFormaPagamentoContract>(j).record->formaPagamento;
    };
    EXPECT_EQ(total(Json(3)), EnumFormaPagamento::pix);
    EXPECT_EQ(total(Json(4)), EnumFormaPagamento::cartaoDebito);
    // Covers a number above the list and one below it. An unknown form is not an error, so a
    // caller cannot tell it from real cash.
    for (const Json& forma : {Json(9), Json(-1), Json(nullptr), Json(Json::value_t::discarded)})
        EXPECT_EQ(total(forma), EnumFormaPagamento::dinheiro) << forma;
    // Without totals: none.
    EXPECT_TRUE(lerContrato<FechamentoCaixaContract>(Json{{"idDispositivo", "d"}}).record->fechamentoCaixaFormaPagamentos.empty());
}

TEST(ClienteCaixaContractTest, BadValuesAreRefusedAtTheirKey)
{
    const Json cidade = CidadeContract(cadastros_completos::cidade(), kEste).toJson();
    // A city needs a device id that is not null, but its content is not checked: the next line
    // passes with an arbitrary word.
    EXPECT_EQ(ondeFalha<CidadeContract>(com(cidade, [](Json& j) { j["idDispositivo"] = nullptr; })), "chave idDispositivo");
    EXPECT_EQ(ondeFalha<CidadeContract>(com(cidade, [](Json& j) { j["idDispositivo"] = "qualquer"; })), "ok");
    // The value has eight digits and is refused, although it is an integer.
    EXPECT_EQ(ondeFalha<CidadeContract>(com(cidade, [](Json& j) { j["codigoCidade"] = 35503080; })), "chave codigoCidade");

    const Json taxa = TaxaDeliveryContract(cadastros_completos::taxaDelivery(), kEste).toJson();
    // The unchanged fee reads first, so the refusals below come from the altered value alone.
    EXPECT_EQ(lerContrato<TaxaDeliveryContract>(taxa).record->valor, 5.0);
    EXPECT_EQ(ondeFalha<TaxaDeliveryContract>(com(taxa, [](Json& j) { j.erase("nome"); })), "chave nome");
    EXPECT_EQ(ondeFalha<TaxaDeliveryContract>(com(taxa, [](Json& j) { j["valor"] = 5; })), "chave valor");
    // A real number of the right form is still refused when it is negative.
    EXPECT_EQ(ondeFalha<TaxaDeliveryContract>(com(taxa, [](Json& j) { j["valor"] = -0.5; })), "chave valor");
    // Two separate calls of the fixture are compared here, so it has to give the same creation
    // time on each call.
    EXPECT_EQ(lerContrato<TaxaDeliveryContract>(taxa).record->base.dataHoraCriado, cadastros_completos::taxaDelivery().base.dataHoraCriado);

    const Json f = FechamentoCaixaContract(cadastros_completos::fechamento(kEste), kEste).toJson();
    EXPECT_EQ(ondeFalha<FechamentoCaixaContract>(com(f, [](Json& j) { j["idDispositivo"] = nullptr; })), "chave idDispositivo");
    // The closing's own id does not stand in for the one missing from its second total.
    EXPECT_EQ(ondeFalha<FechamentoCaixaContract>(com(f, [](Json& j) { j["fechamentoCaixaFormaPagamentos"][1].erase("idDispositivo"); })),
              "chave idDispositivo");
    EXPECT_EQ(ondeFalha<FechamentoCaixaContract>(com(f, [](Json& j) { j["fechamentoCaixaFormaPagamentos"][0]["valor"] = 50; })),
              "chave valor");
    // Unlike the integer 50 above, this is a real; it is refused for its size.
    EXPECT_EQ(ondeFalha<FechamentoCaixaContract>(com(f, [](Json& j) { j["fechamentoCaixaFormaPagamentos"][0]["valor"] = 1e13; })),
              "chave valor");
    const FechamentoCaixaDto nulo = *lerContrato<FechamentoCaixaContract>(
                                         com(f, [](Json& j) { j["fechamentoCaixaFormaPagamentos"][0]["valor"] = nullptr; }))
                                         .record;
    // Null is taken as 0 where the integer 50 was refused, so a missing amount is milder than one
    // of the wrong type.
    EXPECT_EQ(nulo.fechamentoCaixaFormaPagamentos[0].valor, 0.0);

    // These objects hold nothing but the amount, and the next line reads one successfully, so a
    // withdrawal does not require a device id as a closing does.
    EXPECT_EQ(ondeFalha<SangriaContract>(Json{{"valor", 50}}), "chave valor");
    EXPECT_EQ(lerContrato<SangriaContract>(Json{{"valor", nullptr}}).record->valor, 0.0);
}
