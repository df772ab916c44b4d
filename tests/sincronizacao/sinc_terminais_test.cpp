#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <map>
#include <set>

#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"
#include "modules/administrativo/sincronizacao/submodules/mesas_comandas/mesas_comandas_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/nota_fiscal/nota_fiscal_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/perifericos/perifericos_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "sinc_base_test.h"
#include "sinc_loja.h"
#include "terminal_processo.h"
#include "venda_completa.h"

using namespace sinc_test;

namespace {

class SincTerminaisTest : public SincBaseTest {
protected:
    std::unique_ptr<Terminal> abrir(const char* pasta, const QString& dispositivo, const char* serial)
    {
        return std::make_unique<Terminal>(pathOf(QString::fromLatin1(pasta)), dispositivo, QString::fromLatin1(serial),
                                          QString::fromStdString(base->urlNuvem()), pathOf(QStringLiteral("ca-testes.pem")));
    }
};

}  // namespace

TEST_F(SincBaseTest, TerminalAPostsAFullSaleAndTerminalBReadsTheSameText)
{
    const QString ca = pathOf(QStringLiteral("ca-testes.pem"));
    const QString url = QString::fromStdString(base->urlNuvem());
    Terminal a(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), url, ca);
    Terminal b(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), url, ca);

    const Json deA = Json::parse(corpo(a.comando("postar-venda 1")));
    ASSERT_TRUE(deA.contains("json"));
    // The base keeps A's text as it was sent.
    EXPECT_EQ(base->registro("venda", "venda-1"), deA["json"].dump());

    const Json deB = Json::parse(corpo(b.comando("ler-venda venda-1")));
    // The attendance number stays with the device that issued it, and the two flags do not
    // travel; all else is A's.
    EXPECT_EQ(deA["registro"]["numeroAtendimento"], 12);
    EXPECT_EQ(deA["json"]["numeroAtendimento"], 12);
    EXPECT_EQ(deB["registro"], Json::parse(R"({"numeroAtendimento":null,"podeSerImpressa":false,"podeSerCompartilhada":false})"));
    Json jsonDeB = deB["json"];
    jsonDeB["numeroAtendimento"] = deA["json"]["numeroAtendimento"];
    EXPECT_EQ(jsonDeB.dump(), deA["json"].dump());

    // Each terminal has its own database file and signs in as itself.
    for (const char* pasta : {"terminal-a/databases", "terminal-b/databases"})
        EXPECT_FALSE(QDir(pathOf(QString::fromLatin1(pasta))).entryList(QDir::Files).isEmpty()) << pasta;
    std::set<std::string> seriais, dispositivos;
    for (const auto& r : base->requests()) {
        seriais.insert(r.header("serialDispositivo"));
        if (r.path == "/api/v1/usuarios/autenticar") dispositivos.insert(Json::parse(r.body)["dispositivo"].get<std::string>());
    }
    EXPECT_EQ(seriais, (std::set<std::string>{"SERIAL-A", "SERIAL-B"}));
    EXPECT_EQ(dispositivos, (std::set<std::string>{kEste.toStdString(), kOutro.toStdString()}));
    EXPECT_EQ(b.comando("ler-venda venda-404"), "ERRO Resposta vazia.");
}

TEST_F(SincTerminaisTest, ACounterSaleOfTerminalAIsOnBAfterARoundOfEachWithoutEcho)
{
    auto a = abrir("terminal-a", kEste, "SERIAL-A");
    auto b = abrir("terminal-b", kOutro, "SERIAL-B");
    const std::string id = corpo(a->comando("sale 1"));
    EXPECT_EQ(a->comando("queue"), "OK venda:" + id);
    const std::string depoisDeA = corpo(a->comando("dump"));
    EXPECT_EQ(a->comando("round"), "OK sincronizado");
    EXPECT_EQ(a->comando("queue"), "OK");
    ASSERT_TRUE(base->registro("venda", id));

    EXPECT_EQ(b->comando("round"), "OK sincronizado");
    const Json deB = Json::parse(corpo(b->comando("dump")));
    EXPECT_EQ(deB["vendas"], Json::array({id}));
    EXPECT_EQ(deB["estoque"], 998.0);  // the sale's two units, once
    EXPECT_EQ(deB["cursor"], base->mudancas().back().id);
    // Not an own change of B: nothing queued to send back.
    EXPECT_EQ(b->comando("queue"), "OK");

    // A total of a cash register travels inside its closing: its queued row goes without a request.
    EXPECT_EQ(a->comando("totais total-1"), "OK");
    EXPECT_EQ(a->comando("queue"), "OK fechamento_caixa_forma_pagamento:total-1");
    const size_t antes = base->requests().size();

    // A's own change comes back to it and leaves it as it was.
    EXPECT_EQ(a->comando("round"), "OK sincronizado");
    EXPECT_EQ(a->comando("queue"), "OK");
    // Nothing was sent in that round: only the change list and A's sale coming back were read.
    const auto pedidos = base->requests();
    for (size_t k = antes; k < pedidos.size(); ++k)
        if (pedidos[k].path != "/api/v1/usuarios/autenticar") EXPECT_EQ(pedidos[k].method, "GET") << pedidos[k].path;
    Json deA = Json::parse(corpo(a->comando("dump")));
    EXPECT_EQ(deA["vendas"], Json::parse(depoisDeA)["vendas"]);
    EXPECT_EQ(deA["estoque"], 998.0);
    EXPECT_EQ(a->comando("queue"), "OK");
}

// A product edited on both terminals between rounds ends, on both, as the copy the base took
// last: each save goes to the base first, and a download reads the base's current copy rather
// than the change's moment. No product row waits in either queue.
TEST_F(SincTerminaisTest, AProductEditedOnBothTerminalsEndsAsTheBasesLastCopyOnBoth)
{
    auto a = abrir("terminal-a", kEste, "SERIAL-A");
    auto b = abrir("terminal-b", kOutro, "SERIAL-B");
    auto descricao = [](Terminal& t) {
        const Json tabelas = Json::parse(corpo(t.comando("tabelas produto")));
        for (const Json& linha : tabelas["produto"])
            if (linha["id_produto"] == "prod-x") return linha["descricao"].get<std::string>();
        return std::string("(sem produto)");
    };
    auto filaDeProdutos = [](Terminal& t) {
        const std::string fila = t.comando("queue");
        return fila.find("produto:") != std::string::npos;
    };
    ASSERT_EQ(a->comando("produto prod-x Bolo"), "OK");
    EXPECT_EQ(b->comando("round"), "OK sincronizado");
    EXPECT_EQ(descricao(*b), "Bolo");

    ASSERT_EQ(a->comando("produto prod-x Bolo de A"), "OK");
    ASSERT_EQ(b->comando("produto prod-x Bolo de B"), "OK");
    const std::optional<std::string> naBase = base->registro("produto", "prod-x");
    ASSERT_TRUE(naBase);
    EXPECT_EQ(Json::parse(*naBase)["descricao"], "Bolo de B");
    for (int rodada = 0; rodada < 2; ++rodada) {
        EXPECT_EQ(a->comando("round"), "OK sincronizado");
        EXPECT_EQ(b->comando("round"), "OK sincronizado");
    }
    EXPECT_EQ(descricao(*a), "Bolo de B");
    EXPECT_EQ(descricao(*b), "Bolo de B");
    EXPECT_FALSE(filaDeProdutos(*a)) << a->comando("queue");
    EXPECT_FALSE(filaDeProdutos(*b)) << b->comando("queue");
}

// Killed at random points of its rounds, a terminal loses and doubles nothing: the base holds
// each of A's 200 sales once, and B, killed while it downloads, has each once with its stock
// moved once per item and its cursor at the last change.
TEST_F(SincTerminaisTest, KilledDuringUploadOrDownloadNothingIsLostOrDoubled)
{
    base->postRepetidoConflita(true);
    const quint32 semente = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << semente);
    QRandomGenerator aleatorio(semente);
    auto a = abrir("terminal-a", kEste, "SERIAL-A");
    corpo(a->comando("sale 0 200"));
    for (int k = 0; k < 3; ++k) {
        a->enviar("round");
        QThread::msleep(aleatorio.bounded(20, 700));
        a->matar();
        a = abrir("terminal-a", kEste, "SERIAL-A");
    }
    for (int k = 0; k < 5 && a->comando("queue") != "OK"; ++k) a->comando("round");
    EXPECT_EQ(a->comando("queue"), "OK");
    const Json vendas = Json::parse(corpo(a->comando("dump")))["vendas"];
    ASSERT_EQ(vendas.size(), 200u);
    std::map<std::string, int> postados;
    for (const auto& m : base->mudancas())
        if (m.nomeEntidade == "venda" && m.operacao == 0) ++postados[m.idEntidade];
    for (const auto& v : vendas) {
        EXPECT_TRUE(base->registro("venda", v.get<std::string>()));
        EXPECT_EQ(postados[v.get<std::string>()], 1) << v;
    }

    auto b = abrir("terminal-b", kOutro, "SERIAL-B");
    for (int k = 0; k < 2; ++k) {
        b->enviar("round");
        QThread::msleep(aleatorio.bounded(50, 1500));
        b->matar();
        b = abrir("terminal-b", kOutro, "SERIAL-B");
    }
    EXPECT_EQ(b->comando("round"), "OK sincronizado");
    const Json deB = Json::parse(corpo(b->comando("dump")));
    EXPECT_EQ(deB["vendas"], vendas);
    double vendido = 0;
    for (int n = 0; n < 200; ++n) vendido += 1 + n % 3;
    EXPECT_EQ(deB["estoque"], 1000.0 - vendido);
    EXPECT_EQ(deB["cursor"], base->mudancas().back().id);
    EXPECT_EQ(b->comando("queue"), "OK");
}

namespace {

// On the base, without entries in its change list, every record the full test sale points to:
// its customer, the products of its items and of its composition (with their unit, group,
// subgroup and print point), its add-on, its composition's print point, the operators of its
// items and of the sale, and the fiscal note given.
void registrosDaVenda(test_support::FakeBaseCentralizada& base, const VendaDto& v, const QString& dispositivo)
{
    using namespace cadastros_completos;
    base.registrarEndpoint("operadores", "operador");
    base.registrarEndpoint("PontoImpressaoConfig", "config_ponto_impressao");
    base.registrarEndpoint("NotasFiscais", "nota_fiscal");
    ClienteDto c = cliente(*v.cliente->idCliente);
    // The sale's address is one of its customer's.
    c.clienteEnderecos.resize(1);
    c.clienteEnderecos[0].base.id = v.cliente->idClienteEndereco;
    base.guardar("cliente", c.base.id->toStdString(), ClienteContract(c, dispositivo).toJson().dump());
    base.guardar("prod_unidade", "unidade-1", UnidadeContract(unidade(), dispositivo).toJson().dump());
    ProdGrupoDto g = grupo();
    g.prodSubgrupos[0].complementos.reset();
    base.guardar("prod_grupo", "grupo-1", GrupoContract(g, dispositivo).toJson().dump());
    for (const char* id : {"ponto-1", "cozinha"}) {
        PontoImpressaoConfigDto ponto;
        ponto.base = cadastros_completos::base(QString::fromLatin1(id), 1);
        ponto.descricao = QStringLiteral("Ponto ") + QString::fromLatin1(id);
        ponto.servidor = QStringLiteral("127.0.0.1");
        ponto.porta = QStringLiteral("9100");
        ponto.numeroColunas = 48;
        base.guardar("config_ponto_impressao", id, PontoImpressaoConfigContract(ponto, dispositivo).toJson().dump());
    }
    QStringList produtos;
    for (const VendaItemDto& i : v.vendaItens) produtos << *i.idProduto;
    for (const VendaItemComposicaoDto& c : v.composicoes) produtos << *c.idProduto;
    produtos.removeDuplicates();
    int codigo = 500;
    for (const QString& id : produtos) {
        ProdutoDto p = ProdutoDto::novo();
        p.base = cadastros_completos::base(id, 1);
        p.descricao = QStringLiteral("Produto ") + id;
        p.codigoProduto = ++codigo;
        p.precoVenda = 10;
        p.prodUnidade->base.id = QStringLiteral("unidade-1");
        p.prodGrupo->base.id = QStringLiteral("grupo-1");
        p.prodSubgrupo->base.id = QStringLiteral("subgrupo-1");
        p.prodSubgrupo->idProdGrupo = QStringLiteral("grupo-1");
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102"));
        p.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99"));
        p.ncm = QStringLiteral("19059090");
        p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
        p.pontoImpressao->base.id = QStringLiteral("ponto-1");
        base.guardar("produto", id.toStdString(), ProdutoContract(p, dispositivo).toJson().dump());
    }
    base.guardar("prod_complemento", "bordas", ComplementoContract(complemento(QStringLiteral("bordas"), QStringLiteral("subgrupo-1")), dispositivo).toJson().dump());
    QStringList operadores{*v.idOperador};
    for (const VendaItemDto& i : v.vendaItens)
        if (i.operador) operadores << i.operador->id;
    operadores.removeDuplicates();
    for (const QString& id : operadores) {
        OperadorDto op;
        op.base = cadastros_completos::base(id, 1);
        op.nome = QStringLiteral("Operador ") + id;
        op.login = id;
        op.senha = QStringLiteral("1234");
        op.funcao = EnumFuncaoOperador::admin;
        base.guardar("operador", id.toStdString(), OperadorContract(op, dispositivo).toJson().dump());
    }
    NotaFiscalDto n;
    n.base = cadastros_completos::base(*v.idNotaFiscal, 5);
    n.chaveAcesso = QStringLiteral("35240311222333000181650010000001231000001234");
    n.serie = 1;
    n.numero = 123;
    n.dataHoraEmissao = venda_completa::em(5, 14, 31);
    n.cnf = QStringLiteral("00000123");
    n.valorTotal = v.valorTotal;
    n.situacao = EnumSituacaoNotaFiscal::autorizada;
    base.guardar("nota_fiscal", n.base.id->toStdString(), NotaFiscalContract(n, dispositivo).toJson().dump());
}

// What the sale points to that a terminal gets before the sale, through the change list, and
// not through the sale: the table, the service fee, the table's earlier sale its items came from,
// and the older receivable it settles. (The address's city is each joined terminal's own row.)
void registrosDoCaminho(test_support::FakeBaseCentralizada& base, const VendaDto& v, const QString& dispositivo)
{
    const std::optional<std::string> de = dispositivo.toStdString();
    base.registrarEndpoint("mesaConfig", "mesa_config");
    const MesaConfigDto mesa(venda_completa::base(*v.atendimento->idMesa, 0), 4, false, 1);
    base.publicar("mesa_config", mesa.base.id->toStdString(), MesaConfigContract(mesa, dispositivo).toJson().dump(), de);

    base.registrarEndpoint("taxaServico", "taxa_servico");
    for (const VendaTaxaServicoDto& t : v.taxasServico) {
        TaxaServicoDto taxa;
        taxa.base = venda_completa::base(*t.idTaxaServico, 0);
        taxa.nome = t.nome;
        taxa.tipo = t.tipo;
        taxa.valor = t.valor;
        taxa.gorjeta = t.gorjeta;
        base.publicar("taxa_servico", t.idTaxaServico->toStdString(), TaxaServicoContract(taxa, dispositivo).toJson().dump(), de);
    }

    for (const VendaItemDto& i : v.vendaItens) {
        if (!i.vendaItemTransferencia) continue;
        const VendaItemTransferenciaDto& t = *i.vendaItemTransferencia;
        VendaDto mesa3 = sinc_test::vendaBalcao(dispositivo, 1);
        mesa3.base = venda_completa::base(*t.idVendaOriginal, 0);
        mesa3.codigoVenda = 30;
        mesa3.vendaItens[0].base = venda_completa::base(*t.idVendaItem, 0);
        mesa3.vendaItens[0].idVenda = mesa3.base.id;
        mesa3.pagamento.formasPagamento[0].base = venda_completa::base(*t.idVendaOriginal + QStringLiteral("-pag"), 0);
        mesa3.pagamento.formasPagamento[0].idVenda = mesa3.base.id;
        base.publicar("venda", mesa3.base.id->toStdString(), VendaContract(mesa3, dispositivo).toJson().dump(), de);
    }

    for (const RecebimentoPagamentoDto& r : v.recebimentosPagamentos) {
        ContaPagarReceberDto conta;
        conta.base = venda_completa::base(*r.contaPagarReceber.base.id, 0);
        conta.tipoConta = EnumTipoConta::crediario;
        conta.positivaNegativa = true;
        conta.valor = r.valor;
        conta.vencimento = venda_completa::em(1, 0, 0);
        base.publicar("conta_pagar_receber", conta.base.id->toStdString(), ContaPagarReceberContract(conta, dispositivo).toJson().dump(), de);
    }
}

}  // namespace

// A full sale of A reaches B, which has none of what it points to: B fetches them all before it
// stores the sale, each once, and queues none of them back. The note is known to the base from
// the link A posts after the sale.
TEST_F(SincTerminaisTest, ASaleOfAWhoseRecordsBLacksArrivesOnBWithThemAllFetchedFirst)
{
    VendaDto v = venda_completa::venda(kEste, 1);
    v.idNotaFiscal = QStringLiteral("nota-1");
    registrosDaVenda(*base, v, kEste);
    registrosDoCaminho(*base, v, kEste);
    auto a = abrir("terminal-a", kEste, "SERIAL-A");
    auto b = abrir("terminal-b", kOutro, "SERIAL-B");
    ASSERT_FALSE(corpo(a->comando("postar-venda 1 nota-1")).empty());
    const size_t antes = base->requests().size();
    const auto caminhos = [&] {
        std::string out;
        const auto pedidos = base->requests();
        for (size_t k = antes; k < pedidos.size(); ++k) out += pedidos[k].method + " " + pedidos[k].path + "\n";
        return out;
    };
    ASSERT_EQ(b->comando("round"), "OK sincronizado") << caminhos();

    const Json t = Json::parse(corpo(b->comando("tabelas cliente config_ponto_impressao produto prod_complemento operador nota_fiscal venda")));
    const auto ids = [&](const char* tabela, const char* coluna) {
        std::set<std::string> out;
        for (const Json& l : t[tabela]) out.insert(l[coluna].get<std::string>());
        return out;
    };
    EXPECT_EQ(ids("venda", "id_venda"), (std::set<std::string>{"venda-1", "venda-mesa-3"}));
    EXPECT_TRUE(ids("cliente", "id_cliente").count("cliente-1"));
    EXPECT_TRUE(ids("config_ponto_impressao", "id_config_ponto_impressao").count("cozinha"));
    EXPECT_TRUE(ids("config_ponto_impressao", "id_config_ponto_impressao").count("ponto-1"));
    for (const VendaItemDto& i : v.vendaItens) EXPECT_TRUE(ids("produto", "id_produto").count(i.idProduto->toStdString())) << i.idProduto->toStdString();
    EXPECT_TRUE(ids("produto", "id_produto").count("pizza"));
    EXPECT_TRUE(ids("prod_complemento", "id_prod_complemento").count("bordas"));
    EXPECT_TRUE(ids("operador", "id_operador").count("operador-1"));
    EXPECT_TRUE(ids("operador", "id_operador").count("garcom-1"));
    EXPECT_EQ(ids("nota_fiscal", "id_nota_fiscal"), (std::set<std::string>{"nota-1"}));

    // Each fetched once, after the sale was read.
    std::map<std::string, int> lidos;
    bool vendaLida = false;
    const auto pedidos = base->requests();
    for (size_t k = antes; k < pedidos.size(); ++k) {
        const auto& r = pedidos[k];
        if (r.method != "GET") continue;
        if (r.path == "/api/v1/vendas/venda-1") vendaLida = true;
        else if (vendaLida) ++lidos[r.path];
    }
    for (const char* caminho : {"clientes/cliente-1", "PontoImpressaoConfig/cozinha", "produtos/pizza", "Complementos/bordas",
                                "operadores/garcom-1", "operadores/operador-1", "NotasFiscais/nota-1"})
        EXPECT_EQ(lidos["/api/v1/" + std::string(caminho)], 1) << caminho;
    EXPECT_EQ(b->comando("queue"), "OK");
}
