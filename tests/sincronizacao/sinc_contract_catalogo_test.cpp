/*
 * Turns catalogue records into JSON through their contracts and back, and pins the written text,
 * the reading rules and the errors. Fixture records are written for one device, compared with
 * golden files, then read and written again, so a value lost on the way shows as a difference. The
 * refusal tests alter one spot in a copy of a sound JSON and compare where the read fails. Key
 * order counts in the golden files, since Json keeps keys as they were inserted. The key reader is
 * also tried alone, with keys asked for out of order.
 */
#include <gtest/gtest.h>

#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "sinc_contract_helpers.h"

using namespace sinc_test;

namespace {

// Record and contract both get kEste here, so this JSON cannot tell which of the two supplied a
// device id. The test about device ids builds its product for kOutro instead.
Json produtoJson() { return ProdutoContract(cadastros_completos::produto(kEste), kEste).toJson(); }

// Copies the record out of the temporary contract, so the result outlives it. The record is
// dereferenced unchecked: use this only for JSON that is expected to read, and ondeFalha for JSON
// that is not.
ProdutoDto lerProduto(const Json& j) { return *lerContrato<ProdutoContract>(j).record; }

// Every record of the catalogue with nothing filled but what the record itself must hold.
Json vaziosCatalogo()
{
    // Keys stay in insertion order, so the order of these lines is the order of the golden file;
    // moving one changes the compared text.
    Json j = Json::object();
    ProdutoDto p = ProdutoDto::novo();
    j["ProdutoContract"] = ProdutoContract(p, kEste).toJson();
    j["CodigoBarrasContract"] = CodigoBarrasContract(ProdCodBarrasDto{}, kEste).toJson();
    j["ProdAjusteEstoqueContract"] = ProdAjusteEstoqueContract(ProdAjusteEstoqueDto{}, kEste).toJson();
    j["PrecoPlataformaContract"] = PrecoPlataformaContract(ProdPrecoPlataformaDto{}, kEste).toJson();
    j["ProdFotoContract"] = ProdFotoContract(ProdFotoDto{}, kEste).toJson();
    j["ProdComposicaoItemContract"] = ProdComposicaoItemContract(ProdComposicaoItemDto{}, kEste).toJson();
    j["ComplementoContract"] = ComplementoContract(ProdComplementoDto{}, kEste).toJson();
    j["ComplementoItemContract"] = ComplementoItemContract(ProdComplementoItemDto{}, kEste).toJson();
    j["GrupoContract"] = GrupoContract(ProdGrupoDto{}, kEste).toJson();
    j["SubgrupoContract"] = SubgrupoContract(ProdSubgrupoDto{}, kEste).toJson();
    j["UnidadeContract"] = UnidadeContract(ProdUnidadeDto{}, kEste).toJson();
    return j;
}

// The catalogue's other contracts with every key filled.
Json completosCatalogo()
{
    using namespace cadastros_completos;
    // The tests pick single records out of this object by contract name, so a renamed key has to
    // change there and in the golden file too. The full product is left out because it has a
    // golden file of its own.
    Json j = Json::object();
    j["ProdFotoContract"] = ProdFotoContract(foto(), kEste).toJson();
    j["ProdComposicaoItemContract"] = ProdComposicaoItemContract(composicaoItem(), kEste).toJson();
    j["ComplementoContract"] = ComplementoContract(complemento(QStringLiteral("comp-1"), QStringLiteral("subgrupo-1")), kEste).toJson();
    j["GrupoContract"] = GrupoContract(grupo(), kEste).toJson();
    j["UnidadeContract"] = UnidadeContract(unidade(), kEste).toJson();
    return j;
}

}  // namespace

TEST(ProdutoContractTest, AFullProductIsWrittenAsTheGoldenFileAndReadsBackWithoutItsStock)
{
    const Json j = produtoJson();
    // The two-space indent and the final newline are part of the compared text.
    EXPECT_TRUE(igualAoArquivo(j.dump(2) + "\n", QStringLiteral("produto_completo.json")));
    const ProdutoContract lido = lerContrato<ProdutoContract>(j);
    ASSERT_TRUE(lido.record);
    EXPECT_EQ(lido.idDispositivo, kEste);
    // The same text again, and the stock that does not travel is 0.
    EXPECT_EQ(ProdutoContract(*lido.record, kEste).toJson().dump(), j.dump());
    const ProdutoDto& p = *lido.record;
    // The fixture's stock is 7, as the failed-read test further down shows, so a 0 here proves
    // that the value was not carried over.
    EXPECT_EQ(p.qtdEstoque, 0.0);
    EXPECT_EQ(p.numeroCasasDecimaisEstoque, 0);
    // The unit comes back as a bare reference: its id is set but its description is not. Code that
    // needs the description has to get it elsewhere than from a product just read.
    EXPECT_EQ(p.prodUnidade->base.id, QStringLiteral("unidade-1"));
    EXPECT_EQ(p.prodUnidade->descricao, std::nullopt);
    EXPECT_EQ(p.prodSubgrupo->base.id, QStringLiteral("subgrupo-1"));
    // Unlike the unit, the subgroup keeps a second value besides its id, the group it belongs to.
    EXPECT_EQ(p.prodSubgrupo->idProdGrupo, QStringLiteral("grupo-1"));
    ASSERT_TRUE(p.pontoImpressao);
    EXPECT_EQ(p.pontoImpressao->base.id, QStringLiteral("ponto-1"));
    // Only the reference to the print point is carried, so its other settings hold the defaults of
    // a new record, not those of the product that was written.
    EXPECT_EQ(p.pontoImpressao->tamanhoBobinaImpressora, PontoImpressaoConfigDto{}.tamanhoBobinaImpressora);
    ASSERT_TRUE(p.prodMultissabor);
    EXPECT_EQ(p.prodMultissabor->formaCalculoMultissabor, EnumFormaCalculoMultissabor::maiorPreco);
    EXPECT_EQ(p.prodMultissabor->limiteSabores, 2);
    // The settings of the multi-flavour product travel, its composition list does not.
    EXPECT_TRUE(p.prodMultissabor->produtosComposicao.isEmpty());
    ASSERT_EQ(p.ajustesEstoques.size(), 1);
    EXPECT_EQ(p.ajustesEstoques[0].idDispositivo, kEste);
    EXPECT_EQ(p.complementos[0].itens.size(), 2);
    EXPECT_EQ(p.sitTribIcms->codigo, QStringLiteral("102"));
    EXPECT_EQ(p.origemMercadoria->codigo, 0);
}

TEST(ProdutoContractTest, EmptyAndFullRecordsOfTheCatalogueMatchTheirGoldenFiles)
{
    // The empty records are compared only as written; none of them is read back here.
    EXPECT_TRUE(igualAoArquivo(vaziosCatalogo().dump(2) + "\n", QStringLiteral("catalogo_vazios.json")));
    const Json c = completosCatalogo();
    EXPECT_TRUE(igualAoArquivo(c.dump(2) + "\n", QStringLiteral("catalogo_completos.json")));
    // Each full one reads back into the same text (the photo's device id is not read).
    EXPECT_EQ(ComplementoContract(*lerContrato<ComplementoContract>(c["ComplementoContract"]).record, kEste).toJson(),
              c["ComplementoContract"]);
    EXPECT_EQ(UnidadeContract(*lerContrato<UnidadeContract>(c["UnidadeContract"]).record, kEste).toJson(), c["UnidadeContract"]);
    EXPECT_EQ(ProdComposicaoItemContract(*lerContrato<ProdComposicaoItemContract>(c["ProdComposicaoItemContract"]).record, kEste).toJson(),
              c["ProdComposicaoItemContract"]);
    // The contract is built anew with kEste, which puts back the device id that reading left out.
    // Without that the two texts would differ.
    EXPECT_EQ(ProdFotoContract(*lerContrato<ProdFotoContract>(c["ProdFotoContract"]).record, kEste).toJson(), c["ProdFotoContract"]);
    // A group read has subgroups without add-on groups: those travel on their own.
    const ProdGrupoDto g = *lerContrato<GrupoContract>(c["GrupoContract"]).record;
    // Stops the test before the [0] below could index an empty list.
    ASSERT_EQ(g.prodSubgrupos.size(), 1);
    // The list is unset, which is not the same as empty: an unset one is written as null, as the
    // last check shows, while a product's empty lists are written as [].
    EXPECT_FALSE(g.prodSubgrupos[0].complementos);
    EXPECT_EQ(g.prodSubgrupos[0].idGrupoOpcoesSaboresPizzaIFood, QStringLiteral("sabores-1"));
    EXPECT_TRUE(SubgrupoContract(g.prodSubgrupos[0], kEste).toJson()["complementos"].is_null());
}

TEST(ProdutoContractTest, ChildrenCarryTheParentsDeviceIdAndDropTheirOwnExceptStockAdjustments)
{
    // The record is built for kOutro and wrapped for kEste, so a child that wrote its own device
    // id would show kOutro and fail.
    const Json j = ProdutoContract(cadastros_completos::produto(kOutro), kEste).toJson();
    for (const char* lista : {"codigosBarras", "ajustesEstoques", "complementos", "precosPlataforma"})
        for (const Json& e : j[lista]) EXPECT_EQ(e["idDispositivo"], kEste.toStdString()) << lista;
    // Add-on items sit one level deeper, so this shows that the id is handed down through the
    // add-on group as well.
    for (const Json& e : j["complementos"][0]["itens"]) EXPECT_EQ(e["idDispositivo"], kEste.toStdString());
    // Barcodes and platform prices put it last.
    EXPECT_EQ(j["codigosBarras"][0].items().begin().key(), "id");
    // Stepping back from end() gives the last key, which means something only because Json keeps
    // insertion order.
    EXPECT_EQ((--j["codigosBarras"][0].end()).key(), "idDispositivo");
    EXPECT_EQ((--j["precosPlataforma"][0].end()).key(), "idDispositivo");

    // Read back: an adjustment belongs to the device its element names.
    const Json outro = com(j, [](Json& p) { p["ajustesEstoques"][0]["idDispositivo"] = kOutro.toStdString(); });
    // Reading works the other way round from writing: the element's own id is kept, although the
    // product around it still names kEste.
    EXPECT_EQ(lerProduto(outro).ajustesEstoques[0].idDispositivo, kOutro);
}

TEST(ProdutoContractTest, ListsMultiFlavourAndEnumerationsReadByTheirRules)
{
    const Json j = produtoJson();
    // Absent lists read empty and are written as [].
    const ProdutoDto semListas = lerProduto(com(j, [](Json& p) {
        // The keys are removed altogether, not set to null or [], so this covers only absent
        // lists.
        for (const char* k : {"codigosBarras", "ajustesEstoques", "complementos", "precosPlataforma"}) p.erase(k);
    }));
    EXPECT_TRUE(semListas.codigosBarras.isEmpty() && semListas.ajustesEstoques.isEmpty() && semListas.complementos.isEmpty() &&
                semListas.precosPlataforma.isEmpty());
    // Writing the record again shows that an absent list does not stay absent: the second text has
    // the key with [].
    const Json reescrito = ProdutoContract(semListas, kEste).toJson();
    for (const char* k : {"codigosBarras", "ajustesEstoques", "complementos", "precosPlataforma"})
        EXPECT_EQ(reescrito[k], Json::array()) << k;

    // Type 1 ignores the object (even a broken one); any other type reads normal.
    for (const Json& tipo : {Json(1), Json(7), Json(nullptr)}) {
        const ProdutoDto p = lerProduto(com(j, [&](Json& o) {
            o["tipoProdutoComposicao"] = tipo;
            // A calculation of 3 is refused when the product is of type 2, as the refusal table
            // below shows. That these reads succeed proves the object is not looked at for other
            // types.
            o["multissabor"]["formaCalculoMultissabor"] = 3;
        }));
        EXPECT_EQ(p.tipoProdutoComposicao, EnumTipoProdutoComposicao::normal) << tipo;
        EXPECT_FALSE(p.prodMultissabor);
        // A normal product writes null for the whole object, unlike the multi-flavour one below,
        // which writes an object of nulls.
        EXPECT_TRUE(ProdutoContract(p, kEste).toJson()["multissabor"].is_null());
    }
    // A multi-flavour record without settings writes four nulls.
    ProdutoDto semConfig = cadastros_completos::produto(kEste);
    semConfig.prodMultissabor.reset();
    // Even the type inside the object is null here, though the product itself is still
    // multi-flavour. The text is compared whole, so the order of the four keys is fixed as well.
    EXPECT_EQ(ProdutoContract(semConfig, kEste).toJson()["multissabor"].dump(),
              R"({"limiteSabores":null,"formaCalculoMultissabor":null,"idProduto":null,"tipoProdutoComposicao":null})");
    EXPECT_EQ(j["multissabor"].dump(), R"({"limiteSabores":2,"formaCalculoMultissabor":2,"idProduto":"produto-1","tipoProdutoComposicao":2})");

    // An add-on kind outside its list reads outro; a price reads 0 for null.
    const ProdutoDto p = lerProduto(com(j, [](Json& o) {
        o["complementos"][0]["tipoComplemento"] = 9;
        o["precoVenda"] = nullptr;
    }));
    // An unknown kind is tolerated, whereas an unknown flavour calculation or sales platform is
    // refused. Price differs too: null reads 0, but an integer or text is an error.
    EXPECT_EQ(p.complementos[0].tipoComplemento, EnumTipoComplemento::outro);
    EXPECT_EQ(p.precoVenda, 0.0);
}

TEST(ProdutoContractTest, BadValuesAreRefusedAtTheirKey)
{
    // One way to spoil a sound product. The string esperado is what ondeFalha has to return: the
    // failing key, or the message when a tax or origin code is not found.
    struct Caso {
        const char* nome;
        std::function<void(Json&)> muda;
        std::string esperado;
    };
    // Decimals must be JSON reals, so 10 is refused where 10.0 would be read, and 1e300 is refused
    // though it is a real. A nested failure names the inner key alone, without list or position;
    // an element that is not an object is reported at the key of its list.
    const Caso casos[] = {
        {"preço inteiro", [](Json& p) { p["precoVenda"] = 10; }, "chave precoVenda"},
        {"preço em texto", [](Json& p) { p["precoVenda"] = "10.0"; }, "chave precoVenda"},
        {"preço infinito", [](Json& p) { p["precoVenda"] = 1e300; }, "chave precoVenda"},
        {"sem descrição", [](Json& p) { p.erase("descricao"); }, "chave descricao"},
        {"sem produção própria", [](Json& p) { p["producaoPropria"] = nullptr; }, "chave producaoPropria"},
        {"sem produto financeiro", [](Json& p) { p.erase("produtoFinanceiro"); }, "chave produtoFinanceiro"},
        {"cálculo multissabor 3", [](Json& p) { p["multissabor"]["formaCalculoMultissabor"] = 3; }, "chave formaCalculoMultissabor"},
        {"multissabor ausente", [](Json& p) { p.erase("multissabor"); }, "chave multissabor"},
        {"multissabor sem produto", [](Json& p) { p["multissabor"].erase("idProduto"); }, "chave idProduto"},
        {"plataforma fora", [](Json& p) { p["precosPlataforma"][0]["plataformaVenda"] = 3; }, "chave plataformaVenda"},
        {"limite 2 inteiro", [](Json& p) { p["complementos"][0]["limiteMaximo"] = 2; }, "chave limiteMaximo"},
        {"limite ausente", [](Json& p) { p["complementos"][0].erase("limiteMinimo"); }, "chave limiteMinimo"},
        {"preço de item inteiro", [](Json& p) { p["complementos"][0]["itens"][0]["preco"] = 3; }, "chave preco"},
        {"código de barras número", [](Json& p) { p["codigosBarras"][1]["codigoBarra"] = 7891; }, "chave codigoBarra"},
        {"elemento que não é objeto", [](Json& p) { p["codigosBarras"].push_back(1); }, "chave codigosBarras"},
        {"ajuste sem dispositivo", [](Json& p) { p["ajustesEstoques"][0]["idDispositivo"] = nullptr; }, "chave idDispositivo"},
        {"código da balança com 7 dígitos", [](Json& p) { p["codigoProdutoBalancaEtiquetadora"] = 1234567; },
         "chave codigoProdutoBalancaEtiquetadora"},
        {"ICMS fora do Simples", [](Json& p) { p["cstIcms"] = "00"; }, "Situação tributária de ICMS não encontrada"},
        {"PIS/COFINS fora", [](Json& p) { p["cstPisCofins"] = "77"; }, "Situação tributária não encontrada"},
        {"origem fora", [](Json& p) { p["origemMercadoria"] = 12; }, "Nenhuma origem da mercadoria encontrada com o código 12."},
    };
    const Json j = produtoJson();
    // Each case starts from a fresh copy of j, so one spoiled value never hides another.
    for (const Caso& c : casos) EXPECT_EQ(ondeFalha<ProdutoContract>(com(j, c.muda)), c.esperado) << c.nome;

    // A failed read keeps what the contract held.
    ProdutoContract antes(cadastros_completos::produto(kEste), kOutro);
    // The JSON names kEste and carries no stock, while the contract holds kOutro and 7. A read
    // that assigned values as it went could therefore leave kEste or a stock of 0 behind.
    EXPECT_ANY_THROW(antes.fromJson(com(j, [](Json& p) { p["precoVenda"] = 10; })));
    EXPECT_EQ(antes.idDispositivo, kOutro);
    EXPECT_EQ(antes.record->qtdEstoque, 7.0);
}

TEST(ProdAjusteEstoqueContractTest, QuantityReadsRealsIntegersAndDecimalTextAndWritesTheZeroBand)
{
    // A discarded Json stands for leaving the key out, since null is a case of its own.
    const auto ajuste = [](const Json& qtd) {
        Json j = {{"id", "a"}, {"idDispositivo", "d"}, {"idProduto", "p"}};
        if (!qtd.is_discarded()) j["qtdAjuste"] = qtd;
        return j;
    };
    // This quantity is laxer than the prices: the integer 3 and the text "2.5" are both read.
    const std::pair<Json, double> bons[] = {{Json(2.5), 2.5}, {Json(3), 3.0}, {Json("2.5"), 2.5}, {Json(-4), -4.0}, {Json("-0.125"), -0.125}};
    for (const auto& [qtd, esperado] : bons)
        EXPECT_EQ(lerContrato<ProdAjusteEstoqueContract>(ajuste(qtd)).record->qtdAjuste, esperado) << qtd;
    // Text needs a decimal point, so "2,5" fails, and the size limit holds for text too, as
    // "1e300" shows. Null and an absent key are errors here, not 0.
    for (const Json& qtd : {Json(nullptr), Json(Json::value_t::discarded), Json("2,5"), Json("muito"), Json(true), Json("1e300")})
        EXPECT_EQ(ondeFalha<ProdAjusteEstoqueContract>(ajuste(qtd)), "chave qtdAjuste") << qtd;

    // Amounts smaller than 0.001 either way are written as 0.0: -0.0009 becomes 0, while -0.001 is
    // kept. The limit itself lies outside the band.
    const std::pair<double, double> faixa[] = {{0.0004, 0.0}, {-0.0009, 0.0}, {-0.001, -0.001}, {0.001, 0.001}, {-3.0, -3.0}};
    for (const auto& [qtd, escrito] : faixa) {
        ProdAjusteEstoqueDto a;
        a.qtdAjuste = qtd;
        a.idDispositivo = kOutro;
        const Json j = ProdAjusteEstoqueContract(a, kEste).toJson();
        EXPECT_EQ(j["qtdAjuste"].get<double>(), escrito) << qtd;
        // Whole amounts must stay reals, so -3.0 may not be written as the integer -3.
        EXPECT_TRUE(j["qtdAjuste"].is_number_float());
        // The record's own device is never written.
        EXPECT_EQ(j["idDispositivo"], kEste.toStdString());
    }
}

TEST(CatalogoContractTest, LimitsUnitsAndPhotosFollowTheirOwnRules)
{
    // Limits: zero in either form is 0.0; another integer is an error.
    const auto grupo = [](const Json& limite) { return Json{{"limiteMinimo", 0}, {"limiteMaximo", limite}}; };
    EXPECT_EQ(lerContrato<ComplementoContract>(grupo(0)).record->limiteMaximo, 0.0);
    EXPECT_EQ(lerContrato<ComplementoContract>(grupo(0.0)).record->limiteMaximo, 0.0);
    EXPECT_EQ(lerContrato<ComplementoContract>(grupo(2.0)).record->limiteMaximo, 2.0);
    // Only zero is excused from being a real: 2.0 is read as 2, but the integer 2 is refused, and
    // so is zero written as text.
    for (const Json& ruim : {Json(2), Json(nullptr), Json("0")})
        EXPECT_EQ(ondeFalha<ComplementoContract>(grupo(ruim)), "chave limiteMaximo") << ruim;

    // A unit: absent is false, null stays null.
    EXPECT_EQ(lerContrato<UnidadeContract>(Json::object()).record->pesadaNoCaixa, false);
    EXPECT_EQ(lerContrato<UnidadeContract>(Json{{"pesadaNoCaixa", nullptr}}).record->pesadaNoCaixa, std::nullopt);
    EXPECT_EQ(lerContrato<UnidadeContract>(Json{{"pesadaNoCaixa", true}}).record->pesadaNoCaixa, true);
    EXPECT_EQ(ondeFalha<UnidadeContract>(Json{{"numeroCasasDecimais", 9}}), "chave numeroCasasDecimais");

    // A photo: the device id is not read; bad base64 is an error, never an empty picture.
    const Json foto = {{"id", "f"}, {"idDispositivo", "d"}, {"foto", "iVBORw0KGgo="}, {"principal", true}, {"idProduto", "p"}};
    const ProdFotoContract lida = lerContrato<ProdFotoContract>(foto);
    EXPECT_EQ(lida.idDispositivo, std::nullopt);
    // The size is given explicitly, so exactly 8 bytes are compared; twelve base64 characters with
    // one "=" hold that many.
    EXPECT_EQ(lida.record->foto, QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(ondeFalha<ProdFotoContract>(com(foto, [](Json& f) { f.erase("principal"); })), "chave principal");
    EXPECT_EQ(ondeFalha<ProdFotoContract>(com(foto, [](Json& f) { f.erase("idProduto"); })), "chave idProduto");
    EXPECT_EQ(ondeFalha<ProdFotoContract>(com(foto, [](Json& f) { f["foto"] = "não é base64!"; })), "chave foto");
    // 5 MiB is 5242880 bytes; divided by 3 and rounded down that is 1747626 groups. Two more make
    // 1747628 groups of 4 characters, which decode to 5242884 bytes, 4 above the limit.
    const std::string grande((5 * 1024 * 1024 / 3 + 2) * 4, 'A');
    EXPECT_EQ(ondeFalha<ProdFotoContract>(com(foto, [&](Json& f) { f["foto"] = grande; })), "chave foto");
    // 1747626 groups decode to 5242878 bytes, 2 below 5 MiB and the most that whole groups can
    // hold within it.
    const std::string limite((5 * 1024 * 1024 / 3) * 4, 'A');
    EXPECT_EQ(ondeFalha<ProdFotoContract>(com(foto, [&](Json& f) { f["foto"] = limite; })), "ok");
    // A contract built without a record cannot be written: toJson fails instead of giving an empty
    // object.
    EXPECT_FALSE(falha([] { ProdFotoContract().toJson(); }).isEmpty());
}

TEST(CatalogoContractTest, AReaderFindsEachKeyInAnyOrderOfReading)
{
    // Keys read in their written order, out of it, again, and absent ones in between.
    const Json j = Json::parse(R"({"a": 1, "b": "dois", "c": null, "d": 4.5, "e": true})");
    // The reads below go forward, skip ahead, return to the first key and then run backwards, so
    // an answer that depended on the previous read would show up.
    const sinc::Leitor in(j, "ContratoTeste");
    EXPECT_EQ(in.inteiro("a"), 1);
    EXPECT_EQ(in.texto("b"), QStringLiteral("dois"));
    // Asking for a missing key gives no value and must not disturb the reads after it.
    EXPECT_EQ(in.texto("ausente"), std::nullopt);
    EXPECT_EQ(in.booleano("e"), true);
    EXPECT_EQ(in.real("d"), 4.5);
    EXPECT_EQ(in.inteiro("a"), 1);
    // A key holding null counts as not present, just like "f", which does not exist at all.
    EXPECT_FALSE(in.presente("c"));
    EXPECT_EQ(in.real("d"), 4.5);
    EXPECT_EQ(in.booleano("e"), true);
    EXPECT_EQ(in.texto("b"), QStringLiteral("dois"));
    EXPECT_FALSE(in.presente("f"));
    // A product read with its keys shuffled is the same product.
    const Json produto = ProdutoContract(cadastros_completos::produto(kEste), kEste).toJson();
    std::vector<std::pair<std::string, Json>> pares;
    for (const auto& [k, v] : produto.items()) pares.emplace_back(k, v);
    Json invertido = Json::object();
    // Only the outermost keys are reversed; nested objects keep their order.
    for (auto it = pares.rbegin(); it != pares.rend(); ++it) invertido[it->first] = it->second;
    // The texts match because writing follows the contract's own order, whatever order was read.
    EXPECT_EQ(ProdutoContract(lerProduto(invertido), kEste).toJson().dump(), produto.dump());
}
