/*
 * Pins the JSON that stock records exchange with the cloud. The tests build a record, write it
 * with the contract's `toJson` and read it back with `daNuvem`, comparing names, order and values.
 * They then spoil one member at a time in a copy of that good JSON and expect the reader to refuse
 * it with the message of that record type. Starting from accepted JSON ties the refusal to the
 * spoiled member and not to some other gap.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "estoque_fixture.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"

using namespace estoque_teste;
using Json = nlohmann::ordered_json;

namespace {

// Lists the member names in the order they were written. That works because `Json` is the ordered
// variant; the default nlohmann type sorts its keys, and the order checks would then prove
// nothing.
std::vector<std::string> chaves(const Json& j)
{
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

// A purchase entry with one item, consistent in itself: 2 units at 1.5 make the total of 3, and
// the item points to the entry's own id. Supplier and invoice are filled in so that the test can
// see them missing after the reading.
EntradaDto entrada()
{
    EntradaDto e;
    e.dataHora = QDateTime(QDate(2026, 2, 10), QTime(9, 0));
    e.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
    FornecedorDto f;
    f.base.id = QStringLiteral("f-1");
    e.fornecedor = f;
    e.notaFiscalCompra = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
    EntradaItemDto i;
    ProdutoDto p = ProdutoDto::novo();
    p.base.id = QStringLiteral("p-1");
    i.produto = p;
    i.idEntrada = *e.base.id;
    i.quantidade = 2;
    i.precoCusto = 1.5;
    i.precoCustoTotal = 3;
    i.numeroItemNotaFiscal = QStringLiteral("1");
    e.itens.push_back(i);
    return e;
}

TEST(ContratosTest, EntriesGoOutInTheListedOrderAndComeBackWithPlaceholders)
{
    const EntradaDto e = entrada();
    const Json j = EntradaContract{e, QStringLiteral("d-1")}.toJson();
    EXPECT_EQ(chaves(j), (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "dataHora", "idFornecedor",
                                                   "idNotaFiscalCompra", "tipoEntrada", "itens"}));
    EXPECT_EQ(chaves(j["itens"][0]),
              (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "idEntrada", "quantidade",
                                        "precoCusto", "precoCustoTotal", "numeroItemNotaFiscal", "idProduto"}));
    // The entry type travels as a number, so renumbering the enum would change what is exchanged
    // with the server.
    EXPECT_EQ(j["tipoEntrada"], 2);
    EXPECT_EQ(j["itens"][0]["idDispositivo"], "d-1");

    const auto lida = EntradaContract::daNuvem(j);
    ASSERT_TRUE(lida.record);
    EXPECT_EQ(lida.record->base.id, e.base.id);
    // The written ids are not read: the server sends the whole supplier and invoice instead.
    EXPECT_FALSE(lida.record->fornecedor);
    EXPECT_FALSE(lida.record->notaFiscalCompra);
    ASSERT_EQ(lida.record->itens.size(), 1u);
    // Unlike supplier and invoice, the product is rebuilt from its written id, as a placeholder
    // that the item can refer to.
    EXPECT_EQ(lida.record->itens[0].produto->base.id, QStringLiteral("p-1"));
    EXPECT_DOUBLE_EQ(lida.record->itens[0].precoCustoTotal, 3);

    struct Caso {
        const char* membro;
        Json valor;
    };
    // Four ways to be wrong: a number sent as text, a number that is no accepted entry type, a
    // number where a date text belongs, and a text where the list of items belongs.
    for (const Caso& c : {Caso{"tipoEntrada", "2"}, Caso{"tipoEntrada", 9}, Caso{"dataHora", 10}, Caso{"itens", "x"}}) {
        // A fresh copy per case keeps an earlier fault from causing a later refusal.
        Json ruim = j;
        ruim[c.membro] = c.valor;
        EXPECT_EQ(falha([&] { EntradaContract::daNuvem(ruim); }), QStringLiteral("Entrada inválida no retorno da nuvem.")) << c.membro;
    }
    // A fault inside one item refuses the whole entry, under the entry's message; the item is not
    // dropped quietly.
    Json itemRuim = j;
    itemRuim["itens"][0]["quantidade"] = "2";
    EXPECT_EQ(falha([&] { EntradaContract::daNuvem(itemRuim); }), QStringLiteral("Entrada inválida no retorno da nuvem."));
}

// The same round trip and refusals for the purchase invoice, the link between supplier and
// product, and the stock adjustment, each with a message of its own.
TEST(ContratosTest, InvoicesLinksAndAdjustmentsRefuseWrongTypes)
{
    NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
    n.chaveAcesso = kChave;
    n.xmlCompactado = QByteArray("PK\x03\x04", 4);
    const Json nj = NotaFiscalCompraContract{n, QStringLiteral("d-1")}.toJson();
    const auto nota = NotaFiscalCompraContract::daNuvem(nj);
    ASSERT_TRUE(nota.record);
    EXPECT_EQ(nota.record->xmlCompactado, n.xmlCompactado) << "base64 both ways";
    // A JSON null is no error: it reads as an answer without a record.
    EXPECT_FALSE(NotaFiscalCompraContract::daNuvem(nullptr).record);
    for (const char* membro : {"situacao", "manifestacaoRealizada", "xmlCompactado", "chaveAcesso"}) {
        Json ruim = nj;
        // The wrong value must suit the member. `true` is wrong for the status and the access key,
        // the compressed XML gets text that is not base64, and the manifestation flag gets 1,
        // since `true` would be valid there.
        ruim[membro] = membro == std::string("xmlCompactado") ? Json("não é base64!") : Json(true);
        if (membro == std::string("manifestacaoRealizada")) ruim[membro] = 1;
        EXPECT_EQ(falha([&] { NotaFiscalCompraContract::daNuvem(ruim); }),
                  QStringLiteral("Nota fiscal de compra inválida no retorno da nuvem."))
            << membro;
    }

    ProdutoFornecedorDto l = ProdutoFornecedorDto::novo(QStringLiteral("12345678000199"), QStringLiteral("p-1"), QStringLiteral("CX"), 12);
    const Json lj = ProdutoFornecedorContract{l, QStringLiteral("d-1")}.toJson();
    // Compares the whole record, so a field lost on the way out or back would show here.
    EXPECT_EQ(ProdutoFornecedorContract::daNuvem(lj).record, l);
    Json linkRuim = lj;
    linkRuim["quantidadeProduto"] = "12";
    EXPECT_EQ(falha([&] { ProdutoFornecedorContract::daNuvem(linkRuim); }),
              QStringLiteral("Produto do fornecedor inválido no retorno da nuvem."));

    ProdAjusteEstoqueDto a;
    a.base.id = QStringLiteral("a-1");
    a.idProduto = QStringLiteral("p-1");
    // Negative on purpose: an adjustment may lower the stock, so the reader must keep the sign.
    a.qtdAjuste = -3;
    a.idEntrada = QStringLiteral("e-1");
    const Json aj = ProdAjusteEstoqueContract{a, QStringLiteral("d-1")}.toJson();
    EXPECT_EQ(chaves(aj), (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "idProduto", "qtdAjuste",
                                                    "idEntrada"}));
    EXPECT_DOUBLE_EQ(ProdAjusteEstoqueContract::daNuvem(aj).record->qtdAjuste, -3);
    Json ajusteRuim = aj;
    // The quantity is mandatory; a null must be refused and not read as an adjustment of zero.
    ajusteRuim["qtdAjuste"] = nullptr;
    EXPECT_EQ(falha([&] { ProdAjusteEstoqueContract::daNuvem(ajusteRuim); }), QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
}

// A number of a server's answer must be one the field could hold: 1e308 would become a stock
// or a total (1e400 is refused by the JSON reader itself).
TEST(ContratosTest, NumbersOutsideTheirFieldsRangeAreRefused)
{
    const Json entradaJ = EntradaContract{entrada(), QStringLiteral("d-1")}.toJson();
    for (const char* membro : {"quantidade", "precoCusto", "precoCustoTotal"}) {
        // One value for each sign. -1e13 is far nearer to ordinary numbers than 1e300, so it also
        // shows that the limit lies well below what a double can hold.
        for (const Json& valor : {Json(1e300), Json(-1e13)}) {
            Json ruim = entradaJ;
            ruim["itens"][0][membro] = valor;
            EXPECT_EQ(falha([&] { EntradaContract::daNuvem(ruim); }), QStringLiteral("Entrada inválida no retorno da nuvem.")) << membro;
        }
    }

    ProdAjusteEstoqueDto a;
    a.base.id = QStringLiteral("a-1");
    a.idProduto = QStringLiteral("p-1");
    a.qtdAjuste = 1e308;
    // Writing does not check the range: this line runs outside `falha`, so the refusal below comes
    // from the reader.
    const Json aj = ProdAjusteEstoqueContract{a, QStringLiteral("d-1")}.toJson();
    EXPECT_EQ(falha([&] { ProdAjusteEstoqueContract::daNuvem(aj); }), QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));

    NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
    n.chaveAcesso = kChave;
    n.valorTotal = 1e300;
    // Writing and reading share the lambda here, and the expected message is the reader's.
    EXPECT_EQ(falha([&] { NotaFiscalCompraContract::daNuvem(NotaFiscalCompraContract{n, QStringLiteral("d-1")}.toJson()); }),
              QStringLiteral("Nota fiscal de compra inválida no retorno da nuvem."));

    // The quantity of a supplier link is a range-checked number too, although the link holds no
    // stock itself.
    const ProdutoFornecedorDto l = ProdutoFornecedorDto::novo(QStringLiteral("12345678000199"), QStringLiteral("p-1"), QStringLiteral("CX"), 1e300);
    EXPECT_EQ(falha([&] { ProdutoFornecedorContract::daNuvem(ProdutoFornecedorContract{l, QStringLiteral("d-1")}.toJson()); }),
              QStringLiteral("Produto do fornecedor inválido no retorno da nuvem."));
}

}  // namespace
