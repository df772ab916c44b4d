#include <gtest/gtest.h>

#include <set>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include "catalogo_fixture.h"
#include "components/component_test.h"
#include "escpos_decoder.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/comprovante/comprovante_service.h"
#include "tcp_sink.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/polling_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/services/logger.h"
#include "utilvano/utils/encrypt.h"

using namespace catalogo_test;
using Json = nlohmann::ordered_json;

namespace {

QString erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

Json pedido(long long id, const std::string& nome = "Ana")
{
    return Json{{"Codigo", "C" + std::to_string(id)},
                {"DataHoraCriadoTz", "2026-12-17T10:00:00-03:00"},
                {"Status", "Novo"},
                {"Itens", Json::array({Json{{"IdCarrinhoItem", "c1"},
                                            {"Produto", Json{{"Id", "hamb"}, {"Nome", "X"}, {"Preco", 20}, {"TipoProdutoComposicao", 1}}},
                                            {"Quantidade", 2},
                                            {"Observacao", "sem cebola"},
                                            {"Total", 42},
                                            {"SubItens", Json::array({Json{{"Complemento", Json{{"Id", "g-adic"}, {"Nome", "Adicionais"},
                                                                                               {"QuantidadeMinima", 0}, {"QuantidadeMaxima", 3}}},
                                                                           {"Itens", Json::array({Json{{"Id", "x"}, {"Nome", "Bacon"}, {"Valor", 1}}})}}})}}})},
                {"Cliente", Json{{"Nome", nome}, {"Telefone", "48999990000"}, {"CpfCnpj", "12345678909"}, {"Logradouro", "Rua A"},
                                 {"Numero", "10"}, {"Bairro", "Centro"}, {"Cidade", "Lugar Nenhum"}, {"CodigoCidade", 9999999}, {"Uf", "sc"}}},
                {"FormaEntrega", Json{{"Codigo", 0}, {"Nome", "Entrega"}}},
                {"FormaPagamento", Json{{"Codigo", 1}, {"Nome", "Dinheiro"}}},
                {"CobrancaAntecipada", false},
                {"Total", 49},
                {"Troco", 51},
                {"Id", id},
                {"TaxaDelivery", Json{{"Nome", "Centro"}, {"Valor", 7}}}};
}

class PedidoCatalogoOnlineTest : public CatalogoFixture {
protected:
    void SetUp() override
    {
        CatalogoFixture::SetUp();
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QStringLiteral("hamb");
        p.descricao = QStringLiteral("X-Burguer");
        p.precoVenda = 20;
        p.prodUnidade->base.id = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
        // The catalogue publishes the local add-on groups: the order names them by their ids.
        db->execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, nome, id_prod_subgrupo, tipo_complemento) "
                                   "VALUES ('g-adic', 'Adicionais', ?, 1)"),
                    {sub});
        servico->saveOrUpdate(habilitado(QStringLiteral("loja")));

        VendaService::Dependencias dv;
        dv.repository = std::make_shared<VendaRepositoryLocal>();
        dv.contas = std::make_shared<ContaPagarReceberService>();
        dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        vendas = std::make_shared<VendaService>(std::move(dv));
        entrada = std::make_shared<EntradaPedidoDelivery>(vendas, std::make_shared<VendaRepositoryLocal>(), [] { return kCnpj; });
        entrada->pedidoRecebido([this](const VendaDto& v) { recebidos << v.base.id.value_or(QString()); });
        criarPedidos();
    }
    void criarPedidos()
    {
        PedidoCatalogoOnlineMenuDigitalService::Dependencias d;
        d.configuracao = servico;
        d.produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.erros = erros;
        d.entrada = entrada;
        d.aviso = aviso;
        d.configMesasComandas = [] {
            auto linhas = ConfigMesasComandasRepositoryLocal().getAll();
            return linhas.empty() ? std::optional<ConfigMesasComandasDto>() : std::optional<ConfigMesasComandasDto>(linhas.front());
        };
        d.mesas = std::make_shared<MesaConfigRepositoryLocal>();
        d.comandas = std::make_shared<ComandaConfigRepositoryLocal>();
        d.atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                   std::make_shared<TaxaServicoRepositoryLocal>());
        d.vendasLocais = std::make_shared<VendaRepositoryLocal>();
        d.vendas = vendas;
        d.cpfCnpjEmpresa = [] { return kCnpj; };
        d.comprovantes = comprovantes;
        d.versaoMaisNova = versaoMaisNova;
        d.configComprovantes = std::make_shared<ConfigComprovantesService>();
        pedidos = std::make_shared<PedidoCatalogoOnlineMenuDigitalService>(std::move(d));
    }
    void colocar(const Json& p) { catalogo->colocarPedido("loja", p["Id"].get<long long>(), p.dump()); }
    qint64 vendasLocais() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NULL")).toLongLong(); }
    std::vector<IntegracoesPedidoErrorDto> errosVivos() { return erros->getAll(); }

    std::shared_ptr<VendaService> vendas;
    std::shared_ptr<EntradaPedidoDelivery> entrada;
    // None unless a test prints: the kitchen order then goes to its print points.
    std::shared_ptr<IComprovanteService> comprovantes;
    std::function<std::optional<VendaDto>(const VendaDto&)> versaoMaisNova;
    std::shared_ptr<IntegracoesPedidoErrorRepositoryLocal> erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
    std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> pedidos;
    QStringList recebidos;
};

}  // namespace

TEST(ImportarPedidoCatalogoDtoTest, ValueKindsAndTheFormWrittenBack)
{
    const struct {
        const char* caso;
        std::function<void(Json&)> mudar;
        QString erro;
    } casos[] = {
        {"Id as digits", [](Json& j) { j["Id"] = "1234"; }, QString()},
        {"Id not a number", [](Json& j) { j["Id"] = "12a"; }, QStringLiteral("Pedido do Catálogo Online inválido: \"Id\" ausente ou não numérico.")},
        {"no Id", [](Json& j) { j.erase("Id"); }, QStringLiteral("Pedido do Catálogo Online inválido: \"Id\" ausente ou não numérico.")},
        {"Total null", [](Json& j) { j["Total"] = nullptr; }, QStringLiteral("Valor inválido.")},
        {"item price missing", [](Json& j) { j["Itens"][0]["Produto"].erase("Preco"); }, QStringLiteral("Valor inválido.")},
        {"name of the wrong kind", [](Json& j) { j["Cliente"]["Nome"] = 5; },
         QStringLiteral("Pedido do Catálogo Online inválido: o campo \"Nome\" tem um tipo inesperado.")},
        {"Transacao null", [](Json& j) { j["FormaPagamento"]["Transacao"] = nullptr; },
         QStringLiteral("Pedido do Catálogo Online inválido: o campo \"Transacao\" tem um tipo inesperado.")},
        {"bad date", [](Json& j) { j["DataHoraCriadoTz"] = "ontem"; },
         QStringLiteral("Pedido do Catálogo Online inválido: data \"ontem\" inválida.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Json j = pedido(1234);
        c.mudar(j);
        EXPECT_EQ(erro([&] { ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(j.dump())); }), c.erro);
    }

    Json j = pedido(7);
    j.erase("Troco");
    j["Itens"][0]["Produto"]["TipoProdutoComposicao"] = "2";
    j["FormaPagamento"]["Transacao"] = Json{{"CartaoNsu", "nsu"}, {"CartaoTBand", "02"}, {"CartaoTid", "t"}, {"CartaoBandeira", "Visa"}};
    const auto p = ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(j.dump()));
    EXPECT_EQ(p.troco, 0);
    EXPECT_EQ(p.itens->at(0).produto->tipoProdutoComposicao, 2);
    EXPECT_EQ(p.descricao(), QStringLiteral("Ana"));
    EXPECT_EQ(p.qtdItens(), 1);
    const Json escrito = Json::parse(p.toJson().toStdString());
    std::vector<std::string> chaves;
    for (auto it = escrito.begin(); it != escrito.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"Codigo", "DataHoraCriadoTz", "Status", "Itens", "Cliente", "FormaEntrega", "FormaPagamento",
                                                "CobrancaAntecipada", "Total", "Troco", "Id", "Observacao", "TaxaDelivery"}));
    EXPECT_NE(p.toJson().indexOf("\"Total\":49.0"), -1);
    EXPECT_EQ(p.toJson().indexOf("CartaoTid"), -1);
    EXPECT_EQ(p.toJson().indexOf("CartaoBandeira"), -1);
    // Read back it is the same order, the local time included.
    const auto volta = ImportarPedidoCatalogoDto::fromJsonText(p.toJson());
    EXPECT_EQ(volta.toJson(), p.toJson());
    EXPECT_EQ(volta.dataHoraCriadoTz, QDateTime::fromString(QStringLiteral("2026-12-17T10:00:00-03:00"), Qt::ISODate).toLocalTime().toString(
                                          QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));

    Json menu = pedido(8);
    menu.erase("Itens");
    menu["MesaComanda"] = Json{{"Numero", 12}, {"IsMesa", true}};
    const auto m = ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(menu.dump()));
    EXPECT_FALSE(m.itens);
    EXPECT_EQ(m.descricao(), QStringLiteral("Mesa 12"));
    menu["MesaComanda"].erase("IsMesa");
    EXPECT_EQ(ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(menu.dump())).descricao(), QStringLiteral("Comanda 12"));
}

TEST_F(PedidoCatalogoOnlineTest, AFetchTakesEachOrderInOnceKeepsTheBadOnesAndMovesThePointer)
{
    colocar(pedido(10));
    Json ilegivel = pedido(11);
    ilegivel["Total"] = "muito";
    catalogo->colocarPedido("loja", 11, ilegivel.dump());
    colocar(pedido(12, ""));

    const std::vector<VendaDto> importados = pedidos->obterNovosPedidos();
    QStringList motivos;
    for (const auto& r : errosVivos()) motivos << r.idPedido + QStringLiteral(": ") + r.error;
    ASSERT_EQ(importados.size(), 2u) << motivos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(vendasLocais(), 2);
    EXPECT_EQ(recebidos.size(), 2);
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 12);

    const VendaDto& v = importados[0];
    ASSERT_TRUE(v.delivery);
    EXPECT_EQ(v.delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
    EXPECT_EQ(v.delivery->idCatalogoOnline, QStringLiteral("10"));
    EXPECT_EQ(v.delivery->codigoCatalogoOnline, QStringLiteral("C10"));
    EXPECT_EQ(v.delivery->tipoEntrega, EnumDeliveryTipoEntrega::entregaNoEndereco);
    ASSERT_TRUE(v.delivery->taxaEntrega);
    EXPECT_EQ(v.delivery->taxaEntrega->nome, QStringLiteral("Centro"));
    EXPECT_EQ(v.base.id, EntradaPedidoDelivery::idVendaDerivado(EnumIntegrador::catalogoOnline, kCnpj, QStringLiteral("10")));
    ASSERT_EQ(v.vendaItens.size(), 1);
    EXPECT_EQ(v.vendaItens[0].valorUnitario, 20);
    ASSERT_TRUE(v.cliente);
    EXPECT_EQ(v.cliente->cpfCliente, QStringLiteral("12345678909"));
    // A city not in the table: the order's name, code and state, no id.
    ASSERT_TRUE(v.cliente->endereco && v.cliente->endereco->cidade);
    EXPECT_FALSE(v.cliente->endereco->cidade->base.id);
    EXPECT_EQ(v.cliente->endereco->cidade->siglaEstado, QStringLiteral("SC"));
    EXPECT_EQ(importados[1].cliente->nomeCliente, QStringLiteral("Cliente não informado"));

    // The unreadable one is an error row holding its raw text; later orders were not blocked.
    const auto rows = errosVivos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].idPedido, QStringLiteral("11"));
    EXPECT_EQ(rows[0].integrador, EnumIntegrador::catalogoOnline);
    EXPECT_EQ(rows[0].error, QStringLiteral("Valor inválido."));

    // The same orders again (the pointer passed them, the service sends them anyway): nothing twice.
    catalogo->proximaRespostaPedidos(Json::array({Json{{"Pedido", pedido(10).dump()}}, Json{{"Sem", 1}}, Json{{"Pedido", pedido(10).dump()}}}).dump());
    EXPECT_TRUE(pedidos->obterNovosPedidos().empty());
    EXPECT_EQ(vendasLocais(), 2);
    EXPECT_EQ(errosVivos().size(), 1u);
    // A deleted sale of an order never comes back.
    db->execute(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-12-17T12:00:00.000'"));
    catalogo->proximaRespostaPedidos(Json::array({Json{{"Pedido", pedido(10).dump()}}}).dump());
    EXPECT_TRUE(pedidos->obterNovosPedidos().empty());

    // Older orders sent again never move the pointer back.
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 12);
    // Nothing new: 204.
    EXPECT_THROW(pedidos->obterNovosPedidos(), NoContentException);
}

TEST_F(PedidoCatalogoOnlineTest, FaultsOfTheFetchTakeNothingInAndKeepThePointer)
{
    colocar(pedido(20));
    const struct {
        const char* caso;
        std::function<void()> roteiro;
    } casos[] = {
        {"500", [this] { catalogo->falhar("GET", "integracoes/", test_support::ScriptedAnswer(500, R"({"message":"x"})")); }},
        {"426", [this] { catalogo->falhar("GET", "integracoes/", test_support::ScriptedAnswer(426, R"({"message":"x"})")); }},
        {"dropped body", [this] { catalogo->falhar("GET", "integracoes/", test_support::ScriptedAnswer(200, "[{\"Pedido\": \"x\"}]").dropped()); }},
        {"no readable Id", [this] { catalogo->proximaRespostaPedidos(R"([{"Pedido": "{\"Total\": 1}"}])"); }},
        {"over 500 orders", [this] {
             Json l = Json::array();
             for (int i = 0; i < 501; ++i) l.push_back(Json{{"Pedido", pedido(100 + i).dump()}});
             catalogo->proximaRespostaPedidos(l.dump());
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        c.roteiro();
        const QString e = erro([&] { pedidos->obterNovosPedidos(); });
        EXPECT_FALSE(e.isEmpty());
        EXPECT_EQ(vendasLocais(), 0);
        EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 0);
    }
    // The cancel: only the key and the account token (stored encrypted, sent plain).
    db->execute(QStringLiteral("INSERT INTO config_conta_digital (id_config_conta_digital, habilitado, token, catalogo_formas_pagamento) "
                               "VALUES ('cd', 1, ?, '[]')"),
                {Encrypt::encrypt(QStringLiteral("tok-1"))});
    pedidos->cancelarPedido(QStringLiteral("20/x"));
    const auto dels = catalogo->requests("DELETE", "pedidos/");
    ASSERT_EQ(dels.size(), 1u);
    EXPECT_EQ(dels[0].path, "/v1/pedidos/20/x");
    EXPECT_NE(dels[0].target.find("20%2Fx"), std::string::npos);
    EXPECT_EQ(dels[0].header("contaDigitalToken"), "tok-1");
    EXPECT_TRUE(dels[0].header("cnpj").empty());
}

TEST_F(PedidoCatalogoOnlineTest, ThePollerTicksAfterItsPeriodDropsBusyTicksAndLogsFailures)
{
    colocar(pedido(30));
    int recarregou = 0;
    std::vector<VendaDto> notificados;
    PollingCatalogoOnlineService::Ganchos g;
    g.recarregarDelivery = [&] { ++recarregou; };
    g.notificarNovosPedidos = [&](const std::vector<VendaDto>& v) { notificados = v; };
    PollingCatalogoOnlineService poller(servico, pedidos, g, std::chrono::milliseconds(150));
    QSignalSpy spy(&poller, &PollingCatalogoOnlineService::sincronizado);
    poller.start();
    poller.start();  // a second start makes no second timer
    EXPECT_TRUE(poller.running());
    // Held for a moment: no fetch before the first period.
    QTest::qWait(60);
    EXPECT_TRUE(catalogo->requests("GET", "integracoes/").empty());
    ASSERT_TRUE(spy.wait(5000));
    QStringList motivos;
    for (const auto& r : errosVivos()) motivos << r.idPedido + QStringLiteral(": ") + r.error;
    EXPECT_EQ(notificados.size(), 1u) << motivos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(recarregou, 1);
    EXPECT_EQ(vendasLocais(), 1);

    // A failing run goes to the message log; the next tick runs normally.
    catalogo->falhar("GET", "integracoes/", test_support::ScriptedAnswer(500, R"({"message":"fora do ar"})"));
    ASSERT_TRUE(spy.wait(5000));
    QFile log(QDir(Logger::logsPath()).filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                       QStringLiteral("-message.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(texto.isEmpty());
    // The key never reaches a log.
    EXPECT_EQ(texto.indexOf(QString::fromStdString(catalogo->chave())), -1);
    ASSERT_TRUE(spy.wait(5000));

    poller.stop();
    EXPECT_FALSE(poller.running());

    // Both channels off: a start ends stopped, nothing fetched.
    ConfiguracaoCatalogoDto off = *repo->getFirst();
    off.habilitado = false;
    servico->saveOrUpdate(off);
    const auto antes = catalogo->requests("GET", "integracoes/").size();
    poller.start();
    QTest::qWait(400);
    EXPECT_FALSE(poller.running());
    EXPECT_EQ(catalogo->requests("GET", "integracoes/").size(), antes);
}

// A customer who paid online keeps the payment's transaction, stamped with the order's time; an
// order too large to take in becomes an error row and the later ones still come.
TEST_F(PedidoCatalogoOnlineTest, AnAdvancePaymentKeepsItsTransactionAndOversizedOrdersBecomeErrorRows)
{
    Json pago = pedido(20);
    pago["CobrancaAntecipada"] = true;
    pago["FormaPagamento"] = Json{{"Codigo", 0},
                                  {"Nome", "Cartão"},
                                  {"Transacao", Json{{"CartaoNsu", "NSU77"}, {"CartaoCodigoAutorizacao", "AUT9"}, {"CartaoTBand", "2"}}}};
    colocar(pago);
    Json longo = pedido(21);
    longo["Observacao"] = std::string(10001, 'x');
    colocar(longo);
    Json sabores = pedido(22);
    Json composicoes = Json::array();
    for (int i = 0; i < 101; ++i) composicoes.push_back(Json{{"IdProduto", "hamb"}, {"Nome", "X"}, {"Preco", 1}, {"Quantidade", 0.01}});
    sabores["Itens"][0]["Composicoes"] = composicoes;
    colocar(sabores);
    Json noLimite = pedido(23);
    noLimite["Observacao"] = std::string(10000, 'y');
    colocar(noLimite);

    const std::vector<VendaDto> importados = pedidos->obterNovosPedidos();
    ASSERT_EQ(importados.size(), 2u);
    const VendaDto& v = importados[0];
    ASSERT_EQ(v.pagamento.formasPagamento.size(), 1);
    const VendaFormaPagamentoDto& pagamento = v.pagamento.formasPagamento[0];
    ASSERT_TRUE(pagamento.transacao);
    EXPECT_EQ(pagamento.transacao->nsuTransacao, QStringLiteral("NSU77"));
    EXPECT_EQ(pagamento.transacao->codigoAutorizacao, QStringLiteral("AUT9"));
    EXPECT_EQ(pagamento.transacao->idVendaFormaPagamento, pagamento.base.id.value_or(QString()));
    EXPECT_EQ(pagamento.transacao->dataHoraTransacao, QDateTime::fromString(QStringLiteral("2026-12-17T10:00:00-03:00"), Qt::ISODate).toLocalTime());
    // Stored as it was built.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT nsu_transacao FROM venda_forma_pagamento_transacao")).toString(), QStringLiteral("NSU77"));
    // The sales are created when the orders were.
    const QDateTime criado = QDateTime::fromString(QStringLiteral("2026-12-17T10:00:00-03:00"), Qt::ISODate).toLocalTime();
    EXPECT_EQ(v.base.dataHoraCriado, criado);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_criado = ?"), {DbTime::toText(criado)}).toInt(), 2);

    std::map<QString, QString> motivos;
    for (const auto& r : errosVivos()) motivos[r.idPedido] = r.error;
    EXPECT_EQ(motivos, (std::map<QString, QString>{{QStringLiteral("21"), QStringLiteral("O pedido tem um texto com mais de 10.000 caracteres.")},
                                                   {QStringLiteral("22"), QStringLiteral("O pedido tem mais de 100 composições.")}}));
    EXPECT_EQ(vendasLocais(), 2);
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 23);
}

// With the base on, the pointer's write after an order goes while the next order is taken in:
// each write still comes after its own order's sale reached the base, in order, and a refused
// one ends the fetch once the order in hand is stored, the pointer left where it was stored; the
// next fetch brings those orders again and takes in only the new one.
TEST_F(PedidoCatalogoOnlineTest, WithTheBaseOnThePointerFollowsEachStoredOrderWhileTheNextIsTakenIn)
{
    baseAtiva();
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    dv.sinc = injector.get<IVendaSincService>();
    vendas = std::make_shared<VendaService>(std::move(dv));
    entrada = std::make_shared<EntradaPedidoDelivery>(vendas, std::make_shared<VendaRepositoryLocal>(), [] { return kCnpj; });
    criarPedidos();
    // What reached the base since `desde`: "S<order>" for a sale write, "P<pointer>" for the pointer's.
    const auto escritas = [&](size_t desde) {
        QStringList out;
        const auto todas = base->requests();
        for (size_t i = desde; i < todas.size(); ++i) {
            const auto& r = todas[i];
            if (r.method == "POST" && r.path.find("/vendas") != std::string::npos)
                out << QStringLiteral("S") + QString::fromStdString(Json::parse(r.body)["deliveryCatalogoOnlineId"].get<std::string>());
            else if (r.method == "PUT" && r.path.find("ConfiguracoesCatalogo") != std::string::npos)
                out << QStringLiteral("P%1").arg(Json::parse(r.body)["ultimoIdPedidoImportado"].get<long long>());
        }
        return out;
    };

    // The writes of one kind, in the order they came.
    const auto so = [](const QStringList& l, QChar tipo) {
        QStringList out;
        for (const QString& e : l)
            if (e.startsWith(tipo)) out << e;
        return out;
    };
    BaseCentralizadaApi().gerarToken();

    colocar(pedido(10));
    colocar(pedido(11));
    size_t antes = base->requests().size();
    base->falhar({std::nullopt, "PUT", "ConfiguracoesCatalogo", false, test_support::FalhaFake::status(500)});
    EXPECT_FALSE(erro([&] { pedidos->obterNovosPedidos(); }).isEmpty());
    // Order 11 went on while 10's pointer was refused; that pointer came after 10's sale.
    QStringList feitas = escritas(antes);
    EXPECT_EQ(so(feitas, u'S'), (QStringList{QStringLiteral("S10"), QStringLiteral("S11")}));
    EXPECT_EQ(so(feitas, u'P'), QStringList{QStringLiteral("P10")});
    EXPECT_GT(feitas.indexOf(QStringLiteral("P10")), feitas.indexOf(QStringLiteral("S10")));
    EXPECT_EQ(vendasLocais(), 2);
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 0);

    colocar(pedido(12));
    antes = base->requests().size();
    const std::vector<VendaDto> importados = pedidos->obterNovosPedidos();
    ASSERT_EQ(importados.size(), 1u);
    EXPECT_EQ(importados[0].delivery->idCatalogoOnline, QStringLiteral("12"));
    feitas = escritas(antes);
    EXPECT_EQ(so(feitas, u'S'), QStringList{QStringLiteral("S12")});
    EXPECT_EQ(so(feitas, u'P'), (QStringList{QStringLiteral("P10"), QStringLiteral("P11"), QStringLiteral("P12")}));
    EXPECT_GT(feitas.indexOf(QStringLiteral("P12")), feitas.indexOf(QStringLiteral("S12")));
    EXPECT_EQ(vendasLocais(), 3);
    EXPECT_TRUE(errosVivos().empty());
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 12);
    ASSERT_TRUE(repo->getFirst()->base.id);
    EXPECT_NE(base->registro("config_catalogo", repo->getFirst()->base.id->toStdString())->find("\"ultimoIdPedidoImportado\":12"),
              std::string::npos);
}

// A multi-flavour item: one composition of every flavour per whole unit ordered, each carrying
// the item's add-ons, its prices brought to the item's total; bad ones become error rows.
TEST_F(PedidoCatalogoOnlineTest, MultiFlavourItemsBecomeOneCompositionPerWholeUnit)
{
    const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM produto WHERE id_produto = 'hamb'")).toString();
    auto produto = [&](const QString& id, const QString& nome, double preco, EnumTipoProdutoComposicao tipo) {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = id;
        p.descricao = nome;
        p.precoVenda = preco;
        p.prodUnidade->base.id = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.tipoProdutoComposicao = tipo;
        if (tipo == EnumTipoProdutoComposicao::multissabor) p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
        ProdutoRepositoryLocal().save(p);
    };
    produto(QStringLiteral("pizza"), QStringLiteral("Pizza"), 0, EnumTipoProdutoComposicao::multissabor);
    produto(QStringLiteral("cal"), QStringLiteral("Calabresa"), 30, EnumTipoProdutoComposicao::normal);
    produto(QStringLiteral("mus"), QStringLiteral("Mussarela"), 28, EnumTipoProdutoComposicao::normal);
    auto comPizza = [](long long id, double quantidade, Json composicoes) {
        Json p = pedido(id);
        Json& item = p["Itens"][0];
        item["Produto"] = Json{{"Id", "pizza"}, {"Nome", "Pizza"}, {"Preco", 0}, {"TipoProdutoComposicao", 2}};
        item["Quantidade"] = quantidade;
        item["Total"] = 58.98;
        item["Composicoes"] = std::move(composicoes);
        p["Troco"] = 200;
        return p;
    };
    const Json sabores = Json::array({Json{{"IdProduto", "cal"}, {"Nome", "Calabresa"}, {"Preco", 30}, {"Quantidade", 1}},
                                      Json{{"IdProduto", "mus"}, {"Nome", "Mussarela"}, {"Preco", 28}, {"Quantidade", 1}}});
    colocar(comPizza(30, 2, sabores));
    colocar(comPizza(31, 1, Json::array()));
    colocar(comPizza(32, 0.5, sabores));

    const std::vector<VendaDto> importados = pedidos->obterNovosPedidos();
    QStringList erros;
    for (const auto& r : errosVivos()) erros << r.idPedido + QStringLiteral(": ") + r.error;
    ASSERT_EQ(importados.size(), 2u) << erros.join(QStringLiteral(" | ")).toStdString();
    const VendaDto& v = importados[0];
    ASSERT_EQ(v.composicoes.size(), 2) << "two whole units";
    ASSERT_EQ(v.vendaItens.size(), 4);
    for (const VendaItemComposicaoDto& c : v.composicoes) {
        double total = 0;
        int sabor = 0;
        for (const VendaItemDto& i : v.vendaItens)
            if (i.idVendaItemComposicao == c.base.id) {
                total += i.valorTotalLiquido;
                ++sabor;
                EXPECT_EQ(i.vendaItemComplementoItems.size(), 1) << "each flavour carries the add-on";
            }
        EXPECT_EQ(sabor, 2);
        // 30 + 28 and the add-on once (1,00) brought to the item's 58,98.
        EXPECT_NEAR(total, 58.98, 1e-9);
    }
    EXPECT_EQ(importados[1].composicoes.size(), 0) << "half a unit makes no composition";

    std::map<QString, QString> motivos;
    for (const auto& r : errosVivos()) motivos[r.idPedido] = r.error;
    EXPECT_EQ(motivos[QStringLiteral("31")], QStringLiteral("Nenhum sabor informado para o produto \"Pizza\"."));

    // A product that is no longer multi-flavour.
    db->execute(QStringLiteral("UPDATE produto SET tipo_produto_composicao = 1 WHERE id_produto = 'pizza'"));
    colocar(comPizza(33, 1, sabores));
    EXPECT_TRUE(pedidos->obterNovosPedidos().empty());
    motivos.clear();
    for (const auto& r : errosVivos()) motivos[r.idPedido] = r.error;
    EXPECT_EQ(motivos[QStringLiteral("33")], QStringLiteral("O produto \"Pizza\" não é mais do tipo multissabor."));
}

namespace {

// Tables 5 and 6 (blocked) and tab 12; the module on, working with tables.
class PedidoMenuDigitalTest : public PedidoCatalogoOnlineTest {
protected:
    void SetUp() override
    {
        PedidoCatalogoOnlineTest::SetUp();
        configurar(EnumTipoAtendimentoConfig::mesas, true);
        MesaConfigService mesas(std::make_shared<MesaConfigRepositoryLocal>(), nullptr);
        for (int n : {5, 6}) {
            MesaConfigDto m;
            m.numero = n;
            m.bloqueada = n == 6;
            mesas.saveOrUpdate(m);
        }
        db->execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES ('c12', 12)"));
    }
    void configurar(EnumTipoAtendimentoConfig tipo, bool habilitado)
    {
        auto linhas = ConfigMesasComandasRepositoryLocal().getAll();
        ConfigMesasComandasDto c = linhas.empty() ? ConfigMesasComandasDto{} : linhas.front();
        c.habilitado = habilitado;
        c.tipoAtendimento = tipo;
        ConfigMesasComandasService(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr).saveOrUpdate(c);
    }
    // An order placed at a table or tab: no customer, no delivery.
    static Json naMesa(long long id, std::optional<int> numero, std::optional<bool> isMesa, const std::string& produto = "hamb")
    {
        Json p = pedido(id);
        for (const char* k : {"Cliente", "FormaEntrega", "TaxaDelivery"}) p.erase(k);
        p["Itens"][0]["Produto"]["Id"] = produto;
        Json mc = Json{{"Id", "mc-x"}};
        if (numero) mc["Numero"] = *numero;
        if (isMesa) mc["IsMesa"] = *isMesa;
        p["MesaComanda"] = mc;
        return p;
    }
    static ImportarPedidoCatalogoDto ler(const Json& j) { return ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(j.dump())); }
    // "<description> x<qty>" of the live items of table 5's attendance, in the order written.
    QString itensDaMesa(int numero)
    {
        return db->scalar(QStringLiteral("SELECT group_concat(i.descricao || ' x' || i.qtd, ', ') FROM venda_item i "
                                         "JOIN venda_atendimento a ON a.id_venda = i.id_venda JOIN mesa_config m ON m.id_mesa_config = a.id_mesa_config "
                                         "WHERE m.numero = ? AND i.data_hora_deletado IS NULL"),
                          {numero})
            .toString();
    }
    void produtoNoPonto(const QString& id, const QString& nome, const QString& idPonto)
    {
        ProdutoDto p = *ProdutoRepositoryLocal().getById(QStringLiteral("hamb"), true);
        p.base = BaseDtoFields{};
        p.base.id = id;
        p.descricao = nome;
        p.codigosBarras.clear();
        p.codigoProduto.reset();
        p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
        p.pontoImpressao->base.id = idPonto;
        ProdutoRepositoryLocal().save(p);
    }
};

}  // namespace

// Each check in its turn, as the retry screen sees it (the failure passed on); through the fetch a
// refused order is an error row of the digital menu and the later orders still come.
TEST_F(PedidoMenuDigitalTest, TheChecksOfATableOrderRefuseInTheirOrder)
{
    ASSERT_TRUE(pedidos->convertePedidoParaMesasComandas(ler(naMesa(90, 5, true)), true));
    const struct {
        const char* caso;
        std::function<void()> preparar;
        Json pedido;
        QString erro;
    } casos[] = {
        {"no number", {}, naMesa(50, std::nullopt, true), QStringLiteral("Número da mesa ou comanda não informado no pedido.")},
        {"module off", [&] { configurar(EnumTipoAtendimentoConfig::mesas, false); }, naMesa(51, 5, true),
         QStringLiteral("Módulo de mesas e comandas desabilitado.")},
        {"a tab while tables", {}, naMesa(52, 12, false), QStringLiteral("Módulo de comandas desabilitado.")},
        {"no kind", {}, naMesa(53, 5, std::nullopt), QStringLiteral("Módulo de mesas e comandas desabilitado.")},
        {"a table while tabs", [&] { configurar(EnumTipoAtendimentoConfig::comandas, true); }, naMesa(54, 5, true),
         QStringLiteral("Módulo de mesas desabilitado.")},
        {"no such table", {}, naMesa(55, 99, true), QStringLiteral("Mesa não encontrada.")},
        {"blocked table", {}, naMesa(56, 6, true), QStringLiteral("Mesa bloqueada.")},
        {"no such tab", [&] { configurar(EnumTipoAtendimentoConfig::comandas, true); }, naMesa(57, 13, false),
         QStringLiteral("Comanda não encontrada.")},
        {"taken in already", {}, naMesa(90, 5, true), QStringLiteral("Este pedido já foi importado para um atendimento.")},
        {"being closed", [&] { db->execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 1")); }, naMesa(58, 5, true),
         QStringLiteral("Não é possível adicionar itens em um atendimento em fechamento.\nMesa 5")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        configurar(EnumTipoAtendimentoConfig::mesas, true);
        if (c.preparar) c.preparar();
        EXPECT_EQ(erro([&] { pedidos->convertePedidoParaMesasComandas(ler(c.pedido), true); }), c.erro);
    }
    EXPECT_TRUE(errosVivos().empty()) << "a retry records nothing";
    EXPECT_EQ(itensDaMesa(5), QStringLiteral("X-Burguer x2.0")) << "nothing half-written";

    // Through the fetch: a tab order while working with tables is kept, the delivery after it taken in.
    db->execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 0"));
    colocar(naMesa(70, 12, false));
    colocar(pedido(71));
    const std::vector<VendaDto> importados = pedidos->obterNovosPedidos();
    ASSERT_EQ(importados.size(), 1u);
    EXPECT_EQ(importados[0].tipoVenda, EnumTipoVenda::delivery);
    const auto rows = errosVivos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].idPedido, QStringLiteral("70"));
    EXPECT_EQ(rows[0].integrador, EnumIntegrador::menuDigital);
    EXPECT_EQ(rows[0].error, QStringLiteral("Módulo de comandas desabilitado."));
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 71);

    // Mended and retried from the error screen: taken in, its row gone with the same write.
    configurar(EnumTipoAtendimentoConfig::comandas, true);
    const auto salva = pedidos->convertePedidoParaMesasComandas(ler(naMesa(70, 12, false)), true);
    ASSERT_TRUE(salva && salva->atendimento);
    EXPECT_EQ(salva->atendimento->identificador, QStringLiteral("12"));
    EXPECT_EQ(salva->atendimento->idComanda, QStringLiteral("c12"));
    EXPECT_TRUE(errosVivos().empty());
}

// A new attendance for table 5, then a second order appended to it; the rows' ids derived from the
// order, so the same order sent again after a stop adds nothing and records nothing.
TEST_F(PedidoMenuDigitalTest, TableOrdersBecomeItemsOfOneAttendanceWithIdsDerivedFromTheOrder)
{
    colocar(naMesa(40, 5, true));
    colocar(naMesa(41, 5, true));
    const std::vector<VendaDto> importados = pedidos->obterNovosPedidos();
    ASSERT_EQ(importados.size(), 2u) << (errosVivos().empty() ? std::string() : errosVivos()[0].error.toStdString());
    EXPECT_TRUE(aviso->chamadas.isEmpty()) << "digital-menu orders never ring";
    EXPECT_TRUE(recebidos.isEmpty()) << "not a delivery order";

    const VendaDto& v = importados[1];
    EXPECT_EQ(v.base.id, importados[0].base.id) << "appended, not a second attendance";
    EXPECT_EQ(v.base.id, PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, 40, QString()));
    ASSERT_TRUE(v.atendimento);
    EXPECT_EQ(v.atendimento->identificador, QStringLiteral("5"));
    EXPECT_EQ(v.atendimento->idMesa, db->scalar(QStringLiteral("SELECT id_mesa_config FROM mesa_config WHERE numero = 5")).toString());
    EXPECT_EQ(v.tipoVenda, EnumTipoVenda::atendimento);
    EXPECT_GT(v.versao, importados[0].versao);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), 1);
    EXPECT_EQ(itensDaMesa(5), QStringLiteral("X-Burguer x2.0, X-Burguer x2.0"));
    const auto linhas = db->query(QStringLiteral("SELECT id_venda_item, id_pedido_menu_digital, codigo_pedido_menu_digital FROM venda_item "
                                                 "ORDER BY id_pedido_menu_digital"));
    ASSERT_EQ(linhas.size(), 2u);
    for (size_t i = 0; i < linhas.size(); ++i) {
        const qint64 id = 40 + static_cast<qint64>(i);
        EXPECT_EQ(linhas[i].value(u"id_venda_item").toString(), PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, id, QStringLiteral("item/0")));
        EXPECT_EQ(linhas[i].value(u"id_pedido_menu_digital").toString(), QString::number(id));
        EXPECT_EQ(linhas[i].value(u"codigo_pedido_menu_digital").toString(), QStringLiteral("C%1").arg(id));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT id_venda_item_complemento_item FROM venda_item_complemento_item WHERE id_venda_item = ?"),
                         {PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, 40, QStringLiteral("item/0"))})
                  .toString(),
              PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, 40, QStringLiteral("item/0/complemento/0")));

    // The same two again, as after a stop before the pointer's write: taken in already, quietly.
    catalogo->proximaRespostaPedidos(Json::array({Json{{"Pedido", naMesa(40, 5, true).dump()}}, Json{{"Pedido", naMesa(41, 5, true).dump()}}}).dump());
    EXPECT_TRUE(pedidos->obterNovosPedidos().empty());
    EXPECT_EQ(itensDaMesa(5), QStringLiteral("X-Burguer x2.0, X-Burguer x2.0"));
    EXPECT_TRUE(errosVivos().empty());

    // Once the attendance is finished, the next order for table 5 opens a new one.
    db->execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-12-17T12:00:00.000'"));
    const auto nova = pedidos->convertePedidoParaMesasComandas(ler(naMesa(42, 5, true)));
    ASSERT_TRUE(nova);
    EXPECT_EQ(nova->base.id, PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, 42, QString()));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), 2);
}

// A multi-flavour item at a table: its compositions and flavours under ids derived from the order,
// pointing at the attendance's sale.
TEST_F(PedidoMenuDigitalTest, AMultiFlavourItemAtATableKeepsItsCompositionsUnderDerivedIds)
{
    const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM produto WHERE id_produto = 'hamb'")).toString();
    for (const auto& [id, nome, tipo] : {std::tuple{"pizza", "Pizza", EnumTipoProdutoComposicao::multissabor},
                                         std::tuple{"cal", "Calabresa", EnumTipoProdutoComposicao::normal},
                                         std::tuple{"mus", "Mussarela", EnumTipoProdutoComposicao::normal}}) {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QString::fromLatin1(id);
        p.descricao = QString::fromUtf8(nome);
        p.prodUnidade->base.id = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.tipoProdutoComposicao = tipo;
        if (tipo == EnumTipoProdutoComposicao::multissabor) p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
        ProdutoRepositoryLocal().save(p);
    }
    Json j = naMesa(80, 5, true);
    Json& item = j["Itens"][0];
    item["Produto"] = Json{{"Id", "pizza"}, {"Nome", "Pizza"}, {"Preco", 0}, {"TipoProdutoComposicao", 2}};
    item["Total"] = 59;
    item["Composicoes"] = Json::array({Json{{"IdProduto", "cal"}, {"Nome", "Calabresa"}, {"Preco", 30}, {"Quantidade", 0.5}},
                                       Json{{"IdProduto", "mus"}, {"Nome", "Mussarela"}, {"Preco", 28}, {"Quantidade", 0.5}}});
    const auto v = pedidos->convertePedidoParaMesasComandas(ler(j), true);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->composicoes.size(), 2) << "two whole units";
    const QString idVenda = PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, 80, QString());
    for (int m = 0; m < 2; ++m) {
        const QString idComposicao = PedidoCatalogoOnlineMenuDigitalService::idDerivado(kCnpj, 80, QStringLiteral("composicao/%1").arg(m));
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT id_venda FROM venda_item_composicao WHERE id_venda_item_composicao = ?"), {idComposicao})
                      .toString(),
                  idVenda);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE id_venda_item_composicao = ? AND id_venda = ? "
                                            "AND id_pedido_menu_digital = '80'"),
                             {idComposicao, idVenda})
                      .toInt(),
                  2);
    }
}

// The kitchen's print point gets the order's own items only, not what the table had before.
TEST_F(PedidoMenuDigitalTest, TheKitchenGetsOnlyTheNewItemsOfTheTable)
{
    test_support::TcpSink cozinha;
    DadosEmpresaDto empresa;
    empresa.nome = QStringLiteral("Cantina");
    empresa.cpfCnpj = kCnpj;
    DadosEmpresaService().saveOrUpdate(empresa);
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    auto pontos = std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr, produtos);
    auto ponto = PontoImpressaoConfigStoreFactory::novo();
    ponto->setDescricao(QStringLiteral("Cozinha"));
    ponto->setServidor(QStringLiteral("127.0.0.1"));
    ponto->setPorta(QString::number(cozinha.port()));
    ponto->setNumeroColunas(32);
    ponto->setImpressaoHabilitada(true);
    PontoImpressaoConfigDto p = ponto->toDto();
    const PontoImpressaoConfigDto salvo = pontos->saveOrUpdate(p);
    produtoNoPonto(QStringLiteral("lasanha"), QStringLiteral("Lasanha"), *salvo.base.id);
    produtoNoPonto(QStringLiteral("suco"), QStringLiteral("Suco de uva"), *salvo.base.id);
    ConfigComprovantesService cfg;
    ConfigComprovantesDto cc = cfg.getConfig();
    cc.habilitadoPedidoAtendimento = true;
    cfg.saveOrUpdate(cc);
    comprovantes = std::make_shared<ComprovanteService>(
        std::make_shared<DadosEmpresaService>(), std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>()),
        std::make_shared<ConfigComprovantesService>(), pontos);
    criarPedidos();

    const auto fechadas = [&](int n) { return waitUntil([&] { return cozinha.waitForCloses(n, std::chrono::milliseconds(0)); }, 8000); };
    ASSERT_TRUE(pedidos->convertePedidoParaMesasComandas(ler(naMesa(60, 5, true, "lasanha"))));
    ASSERT_TRUE(fechadas(1));
    ASSERT_TRUE(pedidos->convertePedidoParaMesasComandas(ler(naMesa(61, 5, true, "suco"))));
    ASSERT_TRUE(fechadas(2));
    const std::vector<std::string> jobs = cozinha.connections();
    ASSERT_EQ(jobs.size(), 2u);
    const QString primeiro = EscPosDecoder::plainText(QByteArray::fromStdString(jobs[0]));
    const QString segundo = EscPosDecoder::plainText(QByteArray::fromStdString(jobs[1]));
    EXPECT_TRUE(primeiro.contains(QStringLiteral("Lasanha"))) << primeiro.toStdString();
    EXPECT_TRUE(segundo.contains(QStringLiteral("Suco de uva"))) << segundo.toStdString();
    EXPECT_FALSE(segundo.contains(QStringLiteral("Lasanha"))) << segundo.toStdString();
    EXPECT_EQ(itensDaMesa(5), QStringLiteral("Lasanha x2.0, Suco de uva x2.0"));
}

// With the centralised base on, an open attendance takes the items only over its current version:
// a newer copy at the base takes them in its turn, and a newer copy that holds them already (the
// base's write went through, this device's did not) counts as taken in, written nowhere again.
TEST_F(PedidoMenuDigitalTest, WithTheBaseOnAnOpenAttendanceTakesTheItemsOnlyOverItsCurrentVersion)
{
    baseAtiva();
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    dv.sinc = injector.get<IVendaSincService>();
    vendas = std::make_shared<VendaService>(std::move(dv));
    MesaComandaService::Dependencias dm;
    dm.vendaRepository = std::make_shared<VendaRepositoryLocal>();
    dm.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
    dm.vendaSinc = injector.get<IVendaSincConsulta>();
    auto mesas = std::make_shared<MesaComandaService>(std::move(dm));
    versaoMaisNova = [mesas](const VendaDto& aberta) -> std::optional<VendaDto> {
        if (mesas->validarVersoesCloud(aberta.atendimento, std::nullopt, aberta)) return std::nullopt;
        return mesas->buscarVersoesAtualizadasCloud(aberta.atendimento, std::nullopt, aberta).venda;
    };
    criarPedidos();

    const auto primeira = pedidos->convertePedidoParaMesasComandas(ler(naMesa(40, 5, true)), true);
    ASSERT_TRUE(primeira && primeira->base.id);
    const std::string id = primeira->base.id->toStdString();
    const auto versaoNaBase = [&] { return Json::parse(*base->registro("venda", id))["versao"].get<int>(); };
    ASSERT_TRUE(base->registro("venda", id));

    // Another device moved the sale on at the base: its copy is read and takes order 41.
    Json nuvem = Json::parse(*base->registro("venda", id));
    nuvem["versao"] = nuvem["versao"].get<int>() + 5;
    base->guardar("venda", id, nuvem.dump());
    const int antes = nuvem["versao"].get<int>();
    ASSERT_TRUE(pedidos->convertePedidoParaMesasComandas(ler(naMesa(41, 5, true)), true));
    EXPECT_EQ(versaoNaBase(), antes + 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT versao FROM venda")).toInt(), antes + 1);
    EXPECT_EQ(itensDaMesa(5), QStringLiteral("X-Burguer x2.0, X-Burguer x2.0"));

    // Order 42 reached the base, but this device stopped before its own write.
    ASSERT_TRUE(pedidos->convertePedidoParaMesasComandas(ler(naMesa(42, 5, true)), true));
    db->execute(QStringLiteral("DELETE FROM venda_item_complemento_item WHERE id_venda_item IN "
                               "(SELECT id_venda_item FROM venda_item WHERE id_pedido_menu_digital = '42')"));
    db->execute(QStringLiteral("DELETE FROM venda_item WHERE id_pedido_menu_digital = '42'"));
    db->execute(QStringLiteral("UPDATE venda SET versao = versao - 1"));
    const size_t gravacoesAntes = [&] {
        size_t n = 0;
        for (const auto& r : base->requests()) n += (r.method == "PUT" || r.method == "POST") && r.path.find("/vendas") != std::string::npos;
        return n;
    }();
    colocar(naMesa(42, 5, true));
    EXPECT_EQ(pedidos->obterNovosPedidos().size(), 1u);
    size_t gravacoesDepois = 0;
    for (const auto& r : base->requests()) gravacoesDepois += (r.method == "PUT" || r.method == "POST") && r.path.find("/vendas") != std::string::npos;
    EXPECT_EQ(gravacoesDepois, gravacoesAntes) << "nothing written twice";
    EXPECT_EQ(itensDaMesa(5), QStringLiteral("X-Burguer x2.0, X-Burguer x2.0, X-Burguer x2.0")) << "the base's copy stored here";
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT versao FROM venda")).toInt(), versaoNaBase());
    EXPECT_TRUE(errosVivos().empty());

    // The attendance locked at the base: the fetch ends at that order, nothing of it written or
    // recorded, and the next fetch takes it.
    base->falhar({std::nullopt, "PUT", "vendas", false, test_support::FalhaFake::status(423, R"({"errors":{"messages":["Bloqueado"]}})")});
    colocar(naMesa(43, 5, true));
    const qint64 ponteiro = repo->getFirst()->ultimoIdPedidoImportado;
    EXPECT_THROW(pedidos->obterNovosPedidos(), LockedException);
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, ponteiro);
    EXPECT_TRUE(errosVivos().empty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE id_pedido_menu_digital = '43'")).toInt(), 0);
    EXPECT_EQ(pedidos->obterNovosPedidos().size(), 1u);
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 43);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE id_pedido_menu_digital = '43'")).toInt(), 1);
}

namespace {

class PedidoCatalogoKillTest : public PedidoMenuDigitalTest {
protected:
    // 150 orders (every fifth one placed at table 5) taken in by a child killed three times at
    // random moments of its writes, then fetched to the end here: each delivery order is one sale
    // and each table order one item of table 5's one attendance (a kill between a write and the
    // pointer's only makes the order come again, and it is seen as taken in), the pointer at the
    // last, no error row. `comBase`: the child and this fetch write to the centralised base first.
    void matarEBuscarAteOFim(bool comBase)
    {
        constexpr int kPedidos = 150;
        constexpr int kMesa = kPedidos / 5;
        for (int i = 1; i <= kPedidos; ++i) colocar(i % 5 == 0 ? naMesa(i, 5, true) : pedido(i));
        SQFLiteHelper::closeDb();
        const auto contarVendas = [] {
            return SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt();
        };
        QStringList argumentos{QString::fromStdString(catalogo->url()), QString::fromStdString(catalogo->chave()), kCnpj};
        if (comBase) argumentos << sinc_test::kEste;
        constexpr int kMortes = 3;
        int mortes = 0;
        for (int rodada = 0; rodada < kMortes; ++rodada) {
            SCOPED_TRACE(rodada);
            const int alvo = contarVendas() + 1 + QRandomGenerator::global()->bounded(30);
            QProcess filho;
            filho.setWorkingDirectory(workDir());
            filho.start(QStringLiteral(CATALOGO_KILL_CHILD), argumentos);
            ASSERT_TRUE(filho.waitForStarted(10000));
            ASSERT_TRUE(waitUntil([&] { return contarVendas() >= alvo || filho.state() == QProcess::NotRunning; }, 20000));
            QThread::usleep(QRandomGenerator::global()->bounded(3000));
            mortes += filho.state() != QProcess::NotRunning;
            filho.kill();
            filho.waitForFinished(10000);
            EXPECT_FALSE(filho.readAllStandardOutput().contains("FALHA"));
        }
        EXPECT_GT(mortes, 0) << "a kill came before the end";

        SQFLiteHelper::closeDb();
        db = SQFLiteHelper::getDb();
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_LT(contarVendas(), kPedidos - kMesa + 1) << "the kills came before the end";
        for (int i = 0; i < 3; ++i) {
            try {
                pedidos->obterNovosPedidos();
            } catch (const NoContentException&) {
                break;
            }
        }
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), kPedidos - kMesa + 1);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT delivery_catalogo_online_id) FROM venda")).toInt(), kPedidos - kMesa);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT MIN(CAST(delivery_catalogo_online_id AS INTEGER)) || '-' || "
                                            "MAX(CAST(delivery_catalogo_online_id AS INTEGER)) FROM venda")).toString(),
                  QStringLiteral("1-%1").arg(kPedidos - 1));
        // Table 5: one attendance, one item per table order, none twice.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM venda_atendimento")).toInt(), 1);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT id_pedido_menu_digital) FROM venda_item "
                                            "WHERE id_pedido_menu_digital IS NOT NULL AND data_hora_deletado IS NULL")).toString(),
                  QStringLiteral("%1/%1").arg(kMesa));
        EXPECT_EQ(servico->getFirst()->ultimoIdPedidoImportado, kPedidos);
        EXPECT_TRUE(errosVivos().empty());
        if (!comBase) return;
        // The base holds the same: one sale per delivery order, the attendance as stored here,
        // the pointer at the last.
        std::set<std::string> pedidosNaBase;
        int atendimentos = 0;
        for (const auto& [id, texto] : base->registros("venda")) {
            const Json v = Json::parse(texto);
            if (v.contains("deliveryCatalogoOnlineId") && v["deliveryCatalogoOnlineId"].is_string())
                pedidosNaBase.insert(v["deliveryCatalogoOnlineId"].get<std::string>());
            else {
                ++atendimentos;
                EXPECT_EQ(v["versao"].get<int>(), db->scalar(QStringLiteral("SELECT versao FROM venda WHERE id_venda = ?"), {QString::fromStdString(id)}).toInt());
            }
        }
        EXPECT_EQ(base->registros("venda").size(), static_cast<size_t>(kPedidos - kMesa + 1));
        EXPECT_EQ(pedidosNaBase.size(), static_cast<size_t>(kPedidos - kMesa));
        EXPECT_EQ(atendimentos, 1);
        EXPECT_NE(base->registro("config_catalogo", servico->getFirst()->base.id->toStdString())->find("\"ultimoIdPedidoImportado\":150"),
                  std::string::npos);
    }
};

TEST_F(PedidoCatalogoKillTest, AnIntakeKilledAnywhereAndFetchedAgainMakesEachOrderOneSale) { matarEBuscarAteOFim(false); }

// The same with the base on: the pointer's write overlaps the next order there, and a kill while
// both are on the way still leaves each order once, at the base and here.
TEST_F(PedidoCatalogoKillTest, WithTheBaseOnAnIntakeKilledAnywhereMakesEachOrderOneSaleThereAndHere)
{
    baseAtiva();
    BaseCentralizadaApi().gerarToken();
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    dv.sinc = injector.get<IVendaSincService>();
    vendas = std::make_shared<VendaService>(std::move(dv));
    entrada = std::make_shared<EntradaPedidoDelivery>(vendas, std::make_shared<VendaRepositoryLocal>(), [] { return kCnpj; });
    MesaComandaService::Dependencias dm;
    dm.vendaRepository = std::make_shared<VendaRepositoryLocal>();
    dm.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
    dm.vendaSinc = injector.get<IVendaSincConsulta>();
    auto mesas = std::make_shared<MesaComandaService>(std::move(dm));
    versaoMaisNova = [mesas](const VendaDto& aberta) -> std::optional<VendaDto> {
        if (mesas->validarVersoesCloud(aberta.atendimento, std::nullopt, aberta)) return std::nullopt;
        return mesas->buscarVersoesAtualizadasCloud(aberta.atendimento, std::nullopt, aberta).venda;
    };
    criarPedidos();
    matarEBuscarAteOFim(true);
}

}  // namespace
