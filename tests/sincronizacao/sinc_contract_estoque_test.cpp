/*
 * Checks the JSON contracts for stock entries, stock counts, purchase invoices, suppliers and
 * supplier-product links, in writing, reading back and refusing bad input. Builders in the
 * anonymous namespace turn sample records into JSON, and the tests compare that text with golden
 * files or feed it back to the readers. Refusal cases start from a valid text and change it, so
 * the expected error can be tied to that change. The last tests cover daNuvem, which reports
 * failures in its own words or passes an enumeration error through.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "shared/services/logger.h"
#include "sinc_contract_helpers.h"
#include "work_dir_test.h"

using namespace sinc_test;

namespace {

// Writes a blank record through each contract, keyed by contract name. Four DTOs get base
// overwritten with BaseDtoFields{}, so whatever their constructors put there cannot reach the
// golden text; a value differing between runs would break the comparison.
Json vaziosEstoque()
{
    Json j = Json::object();
    EntradaDto e;
    e.base = BaseDtoFields{};
    j["EntradaContract"] = EntradaContract(e, kEste).toJson();
    EntradaItemDto i;
    i.base = BaseDtoFields{};
    j["EntradaItemContract"] = EntradaItemContract(i, kEste).toJson();
    j["NotaFiscalCompraContract"] = NotaFiscalCompraContract(NotaFiscalCompraDto{}, kEste).toJson();
    BalancoEstoqueDto b;
    b.base = BaseDtoFields{};
    j["BalancoEstoqueContract"] = BalancoEstoqueContract(b, kEste).toJson();
    BalancoEstoqueItemDto bi;
    bi.base = BaseDtoFields{};
    j["BalancoEstoqueItemContract"] = BalancoEstoqueItemContract(bi, kEste).toJson();
    j["ProdutoFornecedorContract"] = ProdutoFornecedorContract(ProdutoFornecedorDto{}, kEste).toJson();
    j["FornecedorContract"] = FornecedorContract(FornecedorDto{}, kEste).toJson();
    return j;
}

// The item contracts have no entry of their own here: entry and count items are written inside
// their parents' itens lists.
Json completosEstoque()
{
    using namespace cadastros_completos;
    Json j = Json::object();
    j["EntradaContract"] = EntradaContract(entrada(), kEste).toJson();
    j["NotaFiscalCompraContract"] = NotaFiscalCompraContract(notaFiscalCompra(), kEste).toJson();
    j["BalancoEstoqueContract"] = BalancoEstoqueContract(balanco(), kEste).toJson();
    j["ProdutoFornecedorContract"] = ProdutoFornecedorContract(produtoFornecedor(), kEste).toJson();
    j["FornecedorContract"] = FornecedorContract(fornecedor(), kEste).toJson();
    return j;
}

// An entry as the server answers it: the ids written, plus the whole supplier and invoice.
Json entradaComObjetos()
{
    // Written under kOutro rather than kEste, so a reader that took the device id from anywhere
    // but the text would be noticed. The two assignments below add whole objects beside the ids,
    // which EntradaContract itself does not write.
    Json j = EntradaContract(cadastros_completos::entrada(), kOutro).toJson();
    j["fornecedor"] = FornecedorContract(cadastros_completos::fornecedor(), kOutro).toJson();
    j["notaFiscalCompra"] = NotaFiscalCompraContract(cadastros_completos::notaFiscalCompra(), kOutro).toJson();
    return j;
}

}  // namespace

TEST(EstoqueContractTest, EmptyAndFullRecordsMatchTheirGoldenFilesAndReadBack)
{
    // The comparison is on text, so the two-space indent, the key order and the final newline all
    // count. Changing any of them means regenerating both golden files.
    EXPECT_TRUE(igualAoArquivo(vaziosEstoque().dump(2) + "\n", QStringLiteral("estoque_vazios.json")));
    const Json c = completosEstoque();
    EXPECT_TRUE(igualAoArquivo(c.dump(2) + "\n", QStringLiteral("estoque_completos.json")));

    EXPECT_EQ(*lerContrato<NotaFiscalCompraContract>(c["NotaFiscalCompraContract"]).record, cadastros_completos::notaFiscalCompra());
    // Of the contracts here only the invoice writes its last change.
    ProdutoFornecedorDto vinculo = cadastros_completos::produtoFornecedor();
    vinculo.base.dataHoraUltimaAlteracao.reset();
    EXPECT_EQ(*lerContrato<ProdutoFornecedorContract>(c["ProdutoFornecedorContract"]).record, vinculo);
    // The record is copied out because the contract returned by the reader is a temporary that
    // dies at the end of the statement. Writing the copy again and comparing JSON covers the
    // nested items and groups too.
    const BalancoEstoqueDto b = *lerContrato<BalancoEstoqueContract>(c["BalancoEstoqueContract"]).record;
    EXPECT_EQ(BalancoEstoqueContract(b, kEste).toJson(), c["BalancoEstoqueContract"]);
    EXPECT_EQ(b.itens.at(0).produto().base.id, QStringLiteral("produto-1"));
    // The supplier's address is always built; its reference point does not travel.
    const FornecedorDto f = *lerContrato<FornecedorContract>(c["FornecedorContract"]).record;
    ASSERT_TRUE(f.endereco);
    EXPECT_EQ(f.endereco->pontoReferencia, std::nullopt);
    EXPECT_EQ(f.endereco->cidade->base.id, QStringLiteral("cidade-3550308"));
    EXPECT_EQ(FornecedorContract(f, kEste).toJson(), c["FornecedorContract"]);
    // With idCidade gone the address still exists but has no city, and writing it again yields
    // null for idCidade. With the key present, the city comes back carrying that id, as checked
    // above.
    const FornecedorDto semCidade = *lerContrato<FornecedorContract>(com(c["FornecedorContract"], [](Json& j) { j.erase("idCidade"); })).record;
    ASSERT_TRUE(semCidade.endereco);
    EXPECT_FALSE(semCidade.endereco->cidade);
    EXPECT_TRUE(FornecedorContract(semCidade, kEste).toJson()["idCidade"].is_null());

    // The invoice writes its last change right after the deletion, before the device.
    std::vector<std::string> chaves;
    // This relies on Json keeping insertion order. With alphabetically sorted keys, id would come
    // after the dataHora keys and the comparison of the first five would fail.
    for (const auto& [k, v] : c["NotaFiscalCompraContract"].items()) chaves.push_back(k);
    EXPECT_EQ(std::vector<std::string>(chaves.begin(), chaves.begin() + 5),
              (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao", "idDispositivo"}));
    // The link's supplier key keeps the server's spelling.
    EXPECT_TRUE(c["ProdutoFornecedorContract"].contains("cpfCnpjForncedor"));
}

TEST(EstoqueContractTest, AnEntryIsWrittenWithIdsAndReadWithWholeObjects)
{
    // Its own text read back loses the supplier and the invoice.
    const Json escrito = EntradaContract(cadastros_completos::entrada(), kEste).toJson();
    EXPECT_EQ(escrito["idFornecedor"], "fornecedor-1");
    EXPECT_FALSE(escrito.contains("fornecedor"));
    // Reading needs only the ids to succeed, but idFornecedor alone does not produce a supplier
    // object. Items differ: each product is rebuilt, so the second still answers produto-2.
    const EntradaDto semObjetos = *lerContrato<EntradaContract>(escrito).record;
    EXPECT_FALSE(semObjetos.fornecedor);
    EXPECT_FALSE(semObjetos.notaFiscalCompra);
    EXPECT_EQ(semObjetos.itens.size(), 2u);
    EXPECT_EQ(semObjetos.itens[1].produto->base.id, QStringLiteral("produto-2"));
    EXPECT_EQ(semObjetos.tipoEntrada, EnumTipoEntrada::notaFiscalCompra);

    // The device id read is the one in the text, kOutro. Writing the record again under kEste must
    // drop the whole objects and return to ids, giving exactly escrito.
    const EntradaContract lida = lerContrato<EntradaContract>(entradaComObjetos());
    EXPECT_EQ(lida.idDispositivo, kOutro);
    ASSERT_TRUE(lida.record->fornecedor);
    EXPECT_EQ(lida.record->fornecedor->razaoSocial, QStringLiteral("Distribuidora Exemplo Ltda"));
    ASSERT_TRUE(lida.record->notaFiscalCompra);
    EXPECT_EQ(*lida.record->notaFiscalCompra, cadastros_completos::notaFiscalCompra());
    // Written again, the same text as this device wrote.
    EXPECT_EQ(EntradaContract(*lida.record, kEste).toJson(), escrito);
    EXPECT_EQ(lerContrato<EntradaContract>(com(escrito, [](Json& j) { j["tipoEntrada"] = 1; })).record->tipoEntrada,
              EnumTipoEntrada::manual);
    // No lists: empty ones.
    const BalancoEstoqueDto b = *lerContrato<BalancoEstoqueContract>(Json{{"id", "b"}, {"status", 0}}).record;
    EXPECT_TRUE(b.itens.empty());
    EXPECT_TRUE(b.grupos.empty());
}

TEST(EstoqueContractTest, BadValuesAreRefusedAtTheirKey)
{
    // muda edits a copy of a valid entry, esperado is the exact text ondeFalha must return, and
    // nome only labels a failed expectation.
    struct Caso {
        const char* nome;
        std::function<void(Json&)> muda;
        std::string esperado;
    };
    // A nested failure names the innermost key: a supplier without razaoSocial gives "chave
    // razaoSocial", while a supplier that is plain text gives "chave fornecedor". Number kinds
    // matter as well: quantidade 2 and valorTotal 1520 are refused for being JSON integers. An
    // empty or blank date counts as bad, just like an absent one.
    const Caso entradas[] = {
        {"item com quantidade inteira", [](Json& j) { j["itens"][0]["quantidade"] = 2; }, "chave quantidade"},
        {"item sem entrada", [](Json& j) { j["itens"][0].erase("idEntrada"); }, "chave idEntrada"},
        {"item com custo enorme", [](Json& j) { j["itens"][0]["precoCusto"] = 1e15; }, "chave precoCusto"},
        {"sem data", [](Json& j) { j.erase("dataHora"); }, "chave dataHora"},
        {"data vazia", [](Json& j) { j["dataHora"] = ""; }, "chave dataHora"},
        {"tipo 3", [](Json& j) { j["tipoEntrada"] = 3; }, "chave tipoEntrada"},
        {"fornecedor sem razão social", [](Json& j) { j["fornecedor"].erase("razaoSocial"); }, "chave razaoSocial"},
        {"fornecedor com cidade numérica", [](Json& j) { j["fornecedor"]["idCidade"] = 42; }, "chave idCidade"},
        {"fornecedor que não é objeto", [](Json& j) { j["fornecedor"] = "f"; }, "chave fornecedor"},
        {"nota com situação 4", [](Json& j) { j["notaFiscalCompra"]["situacao"] = 4; }, "chave situacao"},
        {"nota com total inteiro", [](Json& j) { j["notaFiscalCompra"]["valorTotal"] = 1520; }, "chave valorTotal"},
        {"nota com chave curta", [](Json& j) { j["notaFiscalCompra"]["chaveAcesso"] = "123"; }, "chave chaveAcesso"},
        {"nota com XML em base64 ruim", [](Json& j) { j["notaFiscalCompra"]["xmlCompactado"] = "@@"; }, "chave xmlCompactado"},
        {"nota sem emissão", [](Json& j) { j["notaFiscalCompra"]["dataHoraEmissao"] = " "; }, "chave dataHoraEmissao"},
    };
    // The base must hold the whole supplier and invoice. On the ids-only text, erasing a key
    // inside fornecedor would throw in the edit itself, before any reading.
    const Json e = entradaComObjetos();
    for (const Caso& c : entradas) EXPECT_EQ(ondeFalha<EntradaContract>(com(e, c.muda)), c.esperado) << c.nome;

    const Json b = BalancoEstoqueContract(cadastros_completos::balanco(), kEste).toJson();
    EXPECT_EQ(ondeFalha<BalancoEstoqueContract>(com(b, [](Json& j) { j["grupos"][0].erase("descricao"); })), "chave descricao");
    EXPECT_EQ(ondeFalha<BalancoEstoqueContract>(com(b, [](Json& j) { j["itens"][0]["qtdEstoque"] = 12; })), "chave qtdEstoque");
    EXPECT_EQ(ondeFalha<BalancoEstoqueContract>(com(b, [](Json& j) { j["itens"][0].erase("estoqueAnterior"); })), "chave estoqueAnterior");
    const Json l = ProdutoFornecedorContract(cadastros_completos::produtoFornecedor(), kEste).toJson();
    // The key spelt right is not the one the server uses: the required one is then absent.
    EXPECT_EQ(ondeFalha<ProdutoFornecedorContract>(com(l, [](Json& j) {
                  // Copy first, then erase; the other way round the value would already be gone.
                  j["cpfCnpjFornecedor"] = j["cpfCnpjForncedor"];
                  j.erase("cpfCnpjForncedor");
              })),
              "chave cpfCnpjForncedor");
    EXPECT_EQ(ondeFalha<ProdutoFornecedorContract>(com(l, [](Json& j) { j["quantidadeProduto"] = 12; })), "chave quantidadeProduto");
}

// A separate suite is needed because GoogleTest does not allow TEST and TEST_F to share one suite
// name.
class BalancoStatusTest : public test_support::WorkDirTest {};

TEST_F(BalancoStatusTest, AStatusOutsideItsEnumerationFailsWithItsOwnErrorAndIsLogged)
{
    // Loaded before the failing read, since the message is later looked for under
    // Logger::logsPath().
    Logger::loadLogsPath();
    const Json b = com(BalancoEstoqueContract(cadastros_completos::balanco(), kEste).toJson(), [](Json& j) { j["status"] = 2; });
    // A try block instead of EXPECT_THROW, because both message and detail are inspected. If
    // nothing is thrown, FAIL ends the test here; an exception of another type escapes the catch
    // and fails it too.
    try {
        lerContrato<BalancoEstoqueContract>(b);
        FAIL() << "read";
    } catch (const ErroEnumException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter valores."));
        EXPECT_EQ(e.detail(), QStringLiteral("Enum: \"EnumStatusBalancoEstoque\", Value: \"2\"."));
    }
    // The answer reader passes it unchanged, not as a broken count.
    EXPECT_EQ(falha([&] { BalancoEstoqueContract::daNuvem(b); }), QStringLiteral("Erro ao converter valores."));
    // And the message log has it.
    QString log;
    // Every file in the folder is joined, so the test does not depend on a log file's name. Either
    // of the two reads above may have written the text searched for.
    for (const QFileInfo& f : QDir(Logger::logsPath()).entryInfoList(QDir::Files)) {
        QFile arquivo(f.absoluteFilePath());
        if (arquivo.open(QIODevice::ReadOnly)) log += QString::fromUtf8(arquivo.readAll());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Enum: \"EnumStatusBalancoEstoque\", Value: \"2\"."))) << log.toStdString();
}

TEST(EstoqueContractTest, AnswersOfTheStockOperationsKeepTheirOwnRefusals)
{
    // The same change gave "chave tipoEntrada" in the table of bad values; through daNuvem the
    // caller sees one general sentence instead. This differs from a count's status 2, whose
    // enumeration error comes through as it is.
    const Json e = com(entradaComObjetos(), [](Json& j) { j["tipoEntrada"] = 3; });
    EXPECT_EQ(falha([&] { EntradaContract::daNuvem(e); }), QStringLiteral("Entrada inválida no retorno da nuvem."));
    // An object holding just an id lacks required keys, so it is refused rather than read as a
    // partial record.
    EXPECT_EQ(falha([&] { FornecedorContract::daNuvem(Json{{"id", "f"}}); }), QStringLiteral("Fornecedor inválido no retorno da nuvem."));
    EXPECT_EQ(falha([&] { NotaFiscalCompraContract::daNuvem(Json{{"id", "n"}}); }),
              QStringLiteral("Nota fiscal de compra inválida no retorno da nuvem."));
    EXPECT_EQ(falha([&] { ProdutoFornecedorContract::daNuvem(Json{{"id", "l"}}); }),
              QStringLiteral("Produto do fornecedor inválido no retorno da nuvem."));
    // No object: no record.
    EXPECT_FALSE(NotaFiscalCompraContract::daNuvem(nullptr).record);
    // An empty array is treated like null: the call returns a contract without a record and does
    // not throw, so callers must test record before using it.
    EXPECT_FALSE(EntradaContract::daNuvem(Json::array()).record);
}
