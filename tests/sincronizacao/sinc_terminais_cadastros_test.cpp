#include <gtest/gtest.h>

#include "sinc_base_test.h"
#include "terminal_processo.h"

using namespace sinc_test;

namespace {

class TerminaisCadastrosTest : public SincBaseTest {
protected:
    void SetUp() override
    {
        SincBaseTest::SetUp();
        const QString ca = pathOf(QStringLiteral("ca-testes.pem"));
        const QString url = QString::fromStdString(base->urlNuvem());
        a = std::make_unique<Terminal>(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), url, ca);
        b = std::make_unique<Terminal>(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), url, ca);
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        SincBaseTest::TearDown();
    }

    // A posts its full record of `endPoint`; B reads it. The text A sent and what B read.
    std::pair<Json, Json> deAParaB(const std::string& endPoint, const std::string& id)
    {
        const std::string enviado = corpo(a->comando("postar " + endPoint));
        const std::string lido = corpo(b->comando("ler " + endPoint + " " + id));
        if (enviado.empty() || lido.empty()) return {};
        return {Json::parse(enviado), Json::parse(lido)};
    }

    std::unique_ptr<Terminal> a;
    std::unique_ptr<Terminal> b;
};

}  // namespace

TEST_F(TerminaisCadastrosTest, AProductPostedByAReadsOnBAsTheSameTextWithStockZero)
{
    const auto [enviado, lido] = deAParaB("produtos", "produto-1");
    ASSERT_FALSE(enviado.is_null());
    EXPECT_EQ(base->registro("produto", "produto-1"), enviado.dump());
    EXPECT_EQ(lido["json"].dump(), enviado.dump());
    EXPECT_EQ(lido["registro"]["qtdEstoque"], 0.0);
    // Its stock adjustment stays A's.
    EXPECT_EQ(lido["registro"]["ajusteDoDispositivo"], kEste.toStdString());
    EXPECT_EQ(enviado["codigosBarras"].size(), 2u);
    EXPECT_EQ(enviado["complementos"][0]["itens"].size(), 2u);
    EXPECT_EQ(enviado["precosPlataforma"].size(), 2u);
    EXPECT_EQ(enviado["multissabor"]["tipoProdutoComposicao"], 2);
}

TEST_F(TerminaisCadastrosTest, CustomersWithdrawalsAndClosingsKeepWhatTheyCarry)
{
    const auto [cliente, clienteLido] = deAParaB("clientes", "cliente-1");
    EXPECT_EQ(clienteLido["json"].dump(), cliente.dump());
    EXPECT_EQ(clienteLido["registro"]["enderecos"], (Json{"Casa", "Trabalho"}));

    // A withdrawal made on A, read on B, belongs to A.
    const auto [sangria, sangriaLida] = deAParaB("sangrias", "sangria-1");
    EXPECT_EQ(sangriaLida["json"].dump(), sangria.dump());
    EXPECT_EQ(sangriaLida["registro"]["idDispositivo"], kEste.toStdString());
    EXPECT_EQ(base->mudancas().back().idDispositivo, kEste.toStdString());

    const auto [fechamento, fechamentoLido] = deAParaB("FechamentosCaixas", "fechamento-1");
    EXPECT_EQ(fechamentoLido["json"].dump(), fechamento.dump());
    EXPECT_EQ(fechamentoLido["registro"]["idDispositivo"], kEste.toStdString());
    EXPECT_EQ(fechamentoLido["registro"]["totais"].dump(), R"({"Dinheiro":150.25,"Pix":80.0,"Cartão de débito":42.1})");
}

TEST_F(TerminaisCadastrosTest, EveryOtherEntityTravelsAsItsContract)
{
    // Each one's text read back on B is A's (a photo's device id is not read, so it comes back null).
    const std::pair<const char*, const char*> outras[] = {
        {"ComposicoesItens", "composicao-1"}, {"Complementos", "comp-1"},   {"ComplementosItens", "comp-1-item-1"},
        {"grupos", "grupo-1"},                 {"unidades", "unidade-1"},    {"AjusteEstoque", "produto-1-ajuste-1"},
        {"notaFiscalCompra", "nota-compra-1"}, {"balancoEstoque", "balanco-1"}, {"produtofornecedor", "vinculo-1"},
        {"fornecedores", "fornecedor-1"},      {"cidades", "cidade-3550308"}, {"taxasdelivery", "taxa-1"},
        {"suprimentos", "suprimento-1"},
    };
    for (const auto& [endPoint, id] : outras) {
        const auto [enviado, lido] = deAParaB(endPoint, id);
        Json esperado = enviado;
        // A group read has no add-on groups in its subgroups: those travel on their own.
        if (std::string(endPoint) == "grupos") esperado["subgrupos"][0]["complementos"] = nullptr;
        EXPECT_EQ(lido["json"].dump(), esperado.dump()) << endPoint;
    }
    const auto [foto, fotoLida] = deAParaB("prodFotos", "foto-1");
    EXPECT_EQ(foto["idDispositivo"], kEste.toStdString());
    EXPECT_TRUE(fotoLida["json"]["idDispositivo"].is_null());
    EXPECT_EQ(fotoLida["json"]["foto"], foto["foto"]);
    // An entry read from its own text has lost its supplier and invoice, as the server expects.
    const auto [entrada, entradaLida] = deAParaB("entrada", "entrada-1");
    EXPECT_EQ(entrada["idFornecedor"], "fornecedor-1");
    EXPECT_TRUE(entradaLida["json"]["idFornecedor"].is_null());
    EXPECT_EQ(entradaLida["json"]["itens"], entrada["itens"]);
}
