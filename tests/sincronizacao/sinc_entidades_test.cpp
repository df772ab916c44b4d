/*
 * Exercises the real entity services and the initial load against a fake server and a local SQLite
 * database. The load walks a list of services: the download empties each table, fills it page by
 * page and records the entity as done, while the upload clears the server's table and posts the
 * local rows. The list's order decides what is loaded first, and the reset goes through it
 * backwards. The other tests call the hooks that single services run before and after a save, and
 * the interfaces through which the rest of the program reaches the same service objects.
 */
#include <gtest/gtest.h>

#include <set>

#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/services/carga_inicial_sinc.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades_impl.h"
#include "modules/administrativo/ponto_impressao_config/services/i_ponto_impressao_config_service.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/i_venda_atendimento_sinc_service.h"
#include "shared/module/injector.h"
#include "sinc_motor_support.h"
#include "venda_completa.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

// Registers the server paths most tests use and keeps the helpers for both sides. A test that
// needs another path, such as sales or operators, registers it itself before storing or asking for
// anything there.
class SincEntidadesTest : public SincMotorBaseTest {
protected:
    void SetUp() override
    {
        SincMotorBaseTest::SetUp();
        base->registrarEndpoint("unidades", "prod_unidade");
        base->registrarEndpoint("cidades", "cidade");
        base->registrarEndpoint("contaPagarReceber", "conta_pagar_receber");
    }
    static ProdUnidadeDto unidade(const QString& id, const QString& descricao)
    {
        ProdUnidadeDto u = cadastros_completos::unidade();
        u.base.id = id;
        u.descricao = descricao;
        return u;
    }
    void unidadeNoServidor(const QString& id, const QString& descricao)
    {
        // Stamped with the other device, so what is downloaded looks like somebody else's data.
        base->guardar("prod_unidade", id.toStdString(), UnidadeContract(unidade(id, descricao), kOutro).toJson().dump());
    }
    void unidadesAqui(int n, const QString& prefixo = QStringLiteral("u"))
    {
        Transaction txn(*db);
        ProdUnidadeRepositoryLocal repo;
        // Ids rise while creation times fall: with n = 3, u-000 is made at 8:00:03, u-001 at
        // 8:00:02 and u-002 at 8:00:01. Sorting by id and sorting by creation thus give opposite
        // results. The three-digit padding keeps text order equal to number order up to 999.
        for (int i = 0; i < n; ++i) {
            ProdUnidadeDto u = unidade(QStringLiteral("%1-%2").arg(prefixo).arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("UN"));
            u.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(8, 0)).addSecs(n - i);
            repo.saveInTransaction(u, txn, true);
        }
        txn.commit();
    }
    QStringList unidadesLocais() const
    {
        QStringList ids;
        for (const auto& u : ProdUnidadeRepositoryLocal().getFull({})) ids << u.base.id.value_or(QString());
        // Sorted, so the comparisons do not depend on the order in which the repository returns
        // rows.
        ids.sort();
        return ids;
    }
    qint64 triggers() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")).toLongLong(); }
    // SQLite answers 1 when foreign keys are enforced on this connection and 0 when they are not.
    qint64 chavesEstrangeiras() { return db->scalar(QStringLiteral("PRAGMA foreign_keys")).toLongLong(); }

    // Builds a load over just the services a test names, in the order given. It gets the address
    // of the engine's own flag, so a test can check on the engine that the flag is back after a
    // failure.
    CargaInicialSinc carga(std::vector<std::shared_ptr<ISincService>> servicos)
    {
        CargaInicialSinc::Dependencias d;
        d.servicos = std::move(servicos);
        d.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
        d.triggersHabilitadas = &motor->triggersHabilitadas;
        return CargaInicialSinc(std::move(d));
    }

    std::shared_ptr<UnidadeSincService> unidades = std::make_shared<UnidadeSincService>();
    std::shared_ptr<CidadeSincService> cidades = std::make_shared<CidadeSincService>();
    QStringList textos;
    // Captures the fixture and appends, so the texts of several loads in one test pile up in
    // `textos`.
    ICargaInicialSinc::Progresso progresso = [this](const QString& t) { textos << t; };
};

}  // namespace

TEST_F(SincEntidadesTest, TheEngineListKeepsTheEntitiesOrderAndEachNameFindsItsService)
{
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    const auto lista = servicos->lista();
    std::set<QString> nomes;
    // The insertion fails on a repeated name, so two services claiming the same table are reported
    // here.
    for (const auto& s : lista) EXPECT_TRUE(nomes.insert(s->getNomeEntidade()).second) << s->getNomeEntidade().toStdString();
    // The order of the initial loads, all 53.
    const QStringList ordem = {"cidades", "configuracoesfiscais", "financeiroconfigs", "FechamentosCaixas", "clientes",
                               "dadosempresas", "instituicaoFinanceira", "fornecedores", "unidades", "grupos", "Complementos",
                               "ComplementosItens", "DispositivosCliente", "PontoImpressaoConfig", "produtos", "NotasFiscais",
                               "NotasFiscaisInutilizacoes", "taxasdelivery", "PixConfig", "ConfiguracoesIFood", "ConfiguracoesCatalogo", "operadores",
                               "PermissoesOperadores", "sangrias", "suprimentos", "LogAutenticacao", "prodFotos",
                               "produtofornecedor", "NfeConfigs", "dfeconfig", "ComposicoesItens", "configMesasComandas",
                               "comandaConfig", "mesaConfig", "vendaAtendimento", "taxaServico", "contaPagarReceber", "VendaItensTransferencia",
                               "vendas", "vincularVendaNotaFiscal", "notaFiscalCompra", "entrada", "AjusteEstoque",
                               "OrdemPagamentoConfig", "OrdemPagamentoConfigPos", "balancoEstoque", "configContaDigital", "autorizacaoObterXml",
                               "configBalancaEtiquetadora", "PesavioConfig", "PesavioVinculacao", "BuscaPrecoConfig", "BuscaPrecoVinculacao"};
    QStringList caminhos;
    for (const auto& s : lista) caminhos << s->endPoint();
    // An exact, case-sensitive comparison of the whole sequence: a service that is added, dropped
    // or moved must be placed in `ordem` as well.
    EXPECT_EQ(caminhos, ordem);

    // Looks services up by table name, since that is what a change record carries. The page column
    // holds the general size of 200 beside the two smaller ones, 20 for sales and 40 for purchase
    // invoices. The last row makes sure an unknown table finds nothing.
    const struct {
        const char* entidade;
        const char* endPoint;  // empty: no service answers
        const char* descricao;
        int pagina;
    } casos[] = {
        {"prod_grupo", "grupos", "grupos e subgrupos", 200},
        {"entrada", "entrada", "entradas de estoque", 200},
        {"taxa_delivery", "taxasdelivery", "taxas de delivery", 200},
        {"venda", "vendas", "vendas", 20},
        {"nota_fiscal_compra", "notaFiscalCompra", "notas fiscais de compra", 40},
        {"config_ponto_impressao", "PontoImpressaoConfig", "configurações do ponto de impressão", 200},
        {"prod_complemento_item", "ComplementosItens", "itens de complementos", 200},
        {"vincular_venda_nota_fiscal", "vincularVendaNotaFiscal", "vínculo da venda com nota fiscal", 200},
        {"config_pesavio", "PesavioConfig", "configurações do Pesavio", 200},
        {"config_conta_digital", "configContaDigital", "configurações da Conta Digital", 200},
        {"tabela_que_nao_existe", "", "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entidade);
        const auto it = std::find_if(lista.begin(), lista.end(),
                                     [&](const auto& s) { return s->getNomeEntidade() == QString::fromUtf8(c.entidade); });
        // Tests the first character, so an empty path marks the entity that must not be found. The
        // `continue` keeps the missing iterator from being dereferenced.
        if (!*c.endPoint) {
            EXPECT_EQ(it, lista.end());
            continue;
        }
        ASSERT_NE(it, lista.end());
        EXPECT_EQ((*it)->endPoint(), QString::fromUtf8(c.endPoint));
        EXPECT_EQ((*it)->getDescricaoEntidade(), QString::fromUtf8(c.descricao));
        EXPECT_EQ((*it)->dadosPorRequisicao(), c.pagina);
    }
}

TEST_F(SincEntidadesTest, TheDownloadReplacesEachTableRecordsItAndResumesAfterTheLastOneRecorded)
{
    unidadesAqui(1, QStringLiteral("local"));
    // A city the server does not have; it must be gone after the download although no city page
    // brings a row.
    inserir(*db, QStringLiteral("cidade"), {{QStringLiteral("id_cidade"), QStringLiteral("c-local")}});
    unidadeNoServidor(QStringLiteral("u-1"), QStringLiteral("KG"));
    unidadeNoServidor(QStringLiteral("u-2"), QStringLiteral("LT"));
    unidadeNoServidor(QStringLiteral("u-3"), QStringLiteral("CX"));
    BaseCentralizadaDto row = linha();
    auto walk = carga({unidades, cidades});
    walk.buscarCargaInicial(progresso, row);

    EXPECT_EQ(unidadesLocais(), (QStringList{"u-1", "u-2", "u-3"}));
    // A server count of 0 still empties the table.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toInt(), 0);
    // Cities leave no progress text because their count is 0, yet the next check finds them
    // recorded as done like the units.
    EXPECT_EQ(textos, (QStringList{"Sincronizando unidades\n0 de 3 baixados"}));
    EXPECT_EQ(linha().tabelasSincronizadas, (QStringList{"unidades", "cidades"}));
    // The load works with the triggers and the foreign keys out of the way, so both must be back
    // once it ends.
    EXPECT_GT(triggers(), 0);
    EXPECT_EQ(chavesEstrangeiras(), 1);
    // The downloaded rows were not queued back.
    EXPECT_EQ(naFila(), 0u);

    // Resumed with both recorded: nothing is asked again.
    const size_t antes = base->requests().size();
    row = linha();
    carga({unidades, cidades}).buscarCargaInicial(progresso, row);
    // The request total does not move at all: a recorded entity is skipped before its count is
    // even asked.
    EXPECT_EQ(base->requests().size(), antes);
}

TEST_F(SincEntidadesTest, AFailedOrShortDownloadLeavesEachEntityWholeAndTheDatabaseAsItWas)
{
    unidadesAqui(2, QStringLiteral("local"));
    unidadeNoServidor(QStringLiteral("u-1"), QStringLiteral("KG"));
    // The server announces more than it gives: the walk ends on the empty page.
    base->falhar({std::nullopt, "GET", "unidades/count", true, FalhaFake::status(200, R"({"data":{"value":7}})")});
    BaseCentralizadaDto row = linha();
    carga({unidades}).buscarCargaInicial(progresso, row);
    EXPECT_EQ(unidadesLocais(), (QStringList{"u-1"}));
    // Seven were announced and one row came, so the next page starts at offset 1, the number of
    // rows received, and not at 200. Its empty answer ends the walk; waiting for seven rows would
    // never finish.
    EXPECT_EQ(pedidos("GET", "unidades/1/offset/200/limit"), 1u);
    // The short download counts as complete: the entity is recorded with the single row it got.
    EXPECT_EQ(linha().tabelasSincronizadas, (QStringList{"unidades"}));

    // A page that fails: the clear is undone with the pages, the entity stays unrecorded, and
    // the triggers and foreign keys come back.
    unidadesAqui(2, QStringLiteral("outra"));
    // Clears the record of finished entities; otherwise the second load would skip the units and
    // the failure below would never be met.
    db->execute(QStringLiteral("UPDATE base_centralizada SET tabelas_sincronizadas = NULL"));
    base->falhar({std::nullopt, "GET", "unidades/0/offset/200/limit", false, FalhaFake::status(500)});
    row = linha();
    EXPECT_FALSE(falha([&] { carga({unidades}).buscarCargaInicial(progresso, row); }).isEmpty());
    // u-1 from the first load and the two new rows are all still there, though the download had to
    // empty the table before asking for the page that failed.
    EXPECT_EQ(unidadesLocais(), (QStringList{"outra-000", "outra-001", "u-1"}));
    EXPECT_TRUE(linha().tabelasSincronizadas.isEmpty());
    EXPECT_GT(triggers(), 0);
    EXPECT_EQ(chavesEstrangeiras(), 1);
    // The flag belongs to the engine and outlives the load. Left at false after an error, it would
    // affect the synchronization that follows.
    EXPECT_TRUE(motor->triggersHabilitadas.load());
}

TEST_F(SincEntidadesTest, TheUploadSendsPagesInOrderClearsOnlyTablesWithRowsAndRecordsEachEntity)
{
    // A row only the server has; the upload must remove it, as the local table replaces the
    // server's.
    unidadeNoServidor(QStringLiteral("velha"), QStringLiteral("XX"));
    base->registrarEndpoint("cidades", "cidade");
    // The new file's own units count too.
    const int semeadas = db->scalar(QStringLiteral("SELECT COUNT(*) FROM prod_unidade")).toInt();
    // Tops the table up to exactly 450 rows, whatever it started with, which makes pages of 200,
    // 200 and 50 and the three progress texts below.
    unidadesAqui(450 - semeadas);
    BaseCentralizadaDto row = linha();
    entrar();
    carga({unidades, cidades}).enviarCargaInicial(progresso, row);
    EXPECT_EQ(textos, (QStringList{"Enviando unidades\n0 de 450 já enviados.", "Enviando unidades\n200 de 450 já enviados.",
                                   "Enviando unidades\n400 de 450 já enviados."}));
    // One clearing for three pages: a DELETE before each page would wipe the rows already sent.
    EXPECT_EQ(pedidos("DELETE", "unidades/remover/todos"), 1u);
    EXPECT_EQ(pedidos("POST", "unidades/carga-inicial"), 3u);
    EXPECT_FALSE(base->registro("prod_unidade", "velha"));
    EXPECT_TRUE(base->registro("prod_unidade", "u-000"));
    // The last id made is (450 - semeadas) - 1, so the first and the last row both have to arrive.
    EXPECT_TRUE(base->registro("prod_unidade", QStringLiteral("u-%1").arg(449 - semeadas).toStdString()));
    // No local city: the server's table is left alone.
    EXPECT_EQ(pedidos("DELETE", "cidades/remover/todos"), 0u);
    // Cities are recorded even though nothing was sent for them, so a resumed upload does not come
    // back to them.
    EXPECT_EQ(linha().tabelasSincronizadas, (QStringList{"unidades", "cidades"}));

    // Within a page, by creation time: the rows were made newest first.
    const auto feitos = base->requests();
    const auto primeira =
        std::find_if(feitos.begin(), feitos.end(), [](const auto& r) { return r.path == "/api/v1/unidades/carga-inicial"; });
    ASSERT_NE(primeira, feitos.end());
    const sinc::Json pagina = sinc::Json::parse(primeira->body);
    // The loop below compares the moments as text, which works because they share one fixed-width
    // form from year down to milliseconds. A pair in which either row has no moment is passed
    // over.
    ASSERT_EQ(pagina.size(), 200u);
    // The page holds the rows of the first 200 ids; the newest of them goes first.
    for (size_t k = 1; k < pagina.size(); ++k)
        if (pagina[k - 1]["dataHoraCriado"].is_string() && pagina[k]["dataHoraCriado"].is_string())
            EXPECT_LE(pagina[k - 1]["dataHoraCriado"].get<std::string>(), pagina[k]["dataHoraCriado"].get<std::string>());

    // The reset goes last to first and the link sends nothing.
    const size_t antes = base->requests().size();
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    CargaInicialSinc::Dependencias d;
    // The link stands between the other two on purpose: the two requests checked below must follow
    // each other with none in between, cities first although they come last here.
    d.servicos = {unidades, servicos->impl().vinculos, cidades};
    d.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
    CargaInicialSinc(d).limparTodasTabelasApi();
    const auto reqs = base->requests();
    ASSERT_EQ(reqs.size(), antes + 2);
    EXPECT_EQ(reqs[antes].path, "/api/v1/cidades/remover/todos");
    EXPECT_EQ(reqs[antes + 1].path, "/api/v1/unidades/remover/todos");
}

TEST_F(SincEntidadesTest, ReceivablesWithoutASaleAreAllDownloadedWhenThePagesMixBothKinds)
{
    // 205 receivables, three made by hand (one on the second page); sale-made ones are skipped.
    int avulsas = 0;
    // Rows 50 and 150 fall within the first 200 and row 204 after them, so a download that stops
    // after one page misses the last.
    for (int i = 0; i < 205; ++i) {
        ContaPagarReceberDto c;
        c.base.id = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
        c.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        c.tipoConta = EnumTipoConta::crediario;
        c.positivaNegativa = true;
        c.valor = 10;
        const bool avulsa = i == 50 || i == 150 || i == 204;
        if (!avulsa) c.idVenda = QStringLiteral("venda-%1").arg(i);
        avulsas += avulsa;
        base->guardar("conta_pagar_receber", c.base.id->toStdString(), ContaPagarReceberContract(c, kOutro).toJson().dump());
    }
    // Guards the setup: if the loop made another number of hand-made receivables, the checks below
    // would mean nothing.
    ASSERT_EQ(avulsas, 3);
    auto contas = std::make_shared<ContaPagarReceberSincService>();
    BaseCentralizadaDto row = linha();
    entrar();
    // The announced total is 3 while the first page alone brings 200 rows and keeps two of them. A
    // walk that stopped as soon as the rows received reached the total would lose c204, so the end
    // cannot be judged by that comparison.
    carga({contas}).buscarCargaInicial(progresso, row);
    QStringList ids;
    for (const auto& c : ContaPagarReceberRepositoryLocal().getFull({})) ids << c.base.id.value_or(QString());
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"c050", "c150", "c204"}));
    // The count comes from a path of its own that leaves sale-made receivables out, which is why
    // the progress text says 3 and not 205.
    EXPECT_EQ(pedidos("GET", "contaPagarReceber/count-sem-venda"), 1u);
    EXPECT_EQ(textos.front(), QStringLiteral("Sincronizando Contas a receber\n0 de 3 baixados"));
    // Receivables take no part in the bulk upload.
    EXPECT_FALSE(contas->participaDoEnvioInicial());
}

TEST_F(SincEntidadesTest, AGroupIsSentWithEachSubgroupsLiveAddOnGroups)
{
    // The group and the subgroup are inserted first because the add-on groups saved below point at
    // s1.
    inserir(*db, QStringLiteral("prod_grupo"), {{QStringLiteral("id_prod_grupo"), QStringLiteral("g1")}});
    inserir(*db, QStringLiteral("prod_subgrupo"),
            {{QStringLiteral("id_prod_subgrupo"), QStringLiteral("s1")}, {QStringLiteral("id_prod_grupo"), QStringLiteral("g1")}});
    ProdComplementoDto vivo = cadastros_completos::complemento(QStringLiteral("comp-vivo"), QStringLiteral("s1"));
    vivo.itens = {};
    ProdComplementoDto apagado = cadastros_completos::complemento(QStringLiteral("comp-apagado"), QStringLiteral("s1"));
    apagado.itens = {};
    ProdComplementoRepositoryLocal complementos;
    complementos.save(vivo, true);
    complementos.save(apagado, true);
    // Deleted through the repository after being saved, so the table has known both add-on groups
    // and the filter on deleted ones is put to work.
    complementos.deleteRecord(*complementos.getById(QStringLiteral("comp-apagado")));

    ProdGrupoDto g;
    g.base.id = QStringLiteral("g1");
    ProdSubgrupoDto s1;
    s1.base.id = QStringLiteral("s1");
    ProdSubgrupoDto semId;
    g.prodSubgrupos.append(s1);
    g.prodSubgrupos.append(semId);
    GrupoSincService grupos;
    // The group goes in without add-on groups; the hook fills them in place from the local
    // database for each subgroup.
    grupos.onSincToCloud(g);
    ASSERT_TRUE(g.prodSubgrupos[0].complementos);
    ASSERT_EQ(g.prodSubgrupos[0].complementos->size(), 1);
    EXPECT_EQ((*g.prodSubgrupos[0].complementos)[0].base.id, QStringLiteral("comp-vivo"));
    ASSERT_TRUE(g.prodSubgrupos[1].complementos);
    // A subgroup without an id has nothing to look up, but it gets an empty list and not an absent
    // one, so the field is set for both.
    EXPECT_EQ(g.prodSubgrupos[1].complementos->size(), 0);
}

TEST_F(SincEntidadesTest, TheMarketplaceSettingsStartThePollerOfTheNamedDeviceLaterAndStopItElsewhereAtOnce)
{
    auto g = std::make_shared<GanchosSinc>();
    QStringList feito;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> adiados;
    g->iniciarPollerIFood = [&] { feito << "iniciar"; };
    g->pararPollerIFood = [&] { feito << "parar"; };
    // Keeps the delay and the function in place of a timer, so the test can look at the delay and
    // run the function itself without waiting.
    g->adiar = [&](std::chrono::milliseconds t, std::function<void()> f) { adiados.emplace_back(t, std::move(f)); };
    ConfiguracaoIFoodSincService servico(nullptr, g);
    const struct {
        const char* caso;
        QString dispositivo;
        bool inicia;
    } casos[] = {{"this device", kEste, true}, {"another device", kOutro, false}, {"none", kIdDispositivoPollingNenhum, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The hooks write into these two by reference, so what one case left behind would be
        // counted in the next.
        feito.clear();
        adiados.clear();
        ConfiguracaoIFoodDto config;
        config.idDispositivoPolling = c.dispositivo;
        servico.depoisDeSalvar(config);
        if (c.inicia) {
            ASSERT_EQ(adiados.size(), 1u);
            EXPECT_EQ(adiados[0].first, std::chrono::milliseconds(5000));
            // Nothing may start while the function is merely scheduled; the start shows up once
            // the test runs it by hand.
            EXPECT_TRUE(feito.isEmpty());
            adiados[0].second();
            EXPECT_EQ(feito, QStringList{"iniciar"});
        } else {
            // Stopping must not go through the delay, or this device would go on polling for a
            // while after another was named.
            EXPECT_TRUE(adiados.empty());
            EXPECT_EQ(feito, QStringList{"parar"});
        }
    }
}

TEST_F(SincEntidadesTest, DownloadedNfeSettingsKeepTheDeviceColumnsAndTheFourOthersOnlyWhenEmpty)
{
    NfeConfigDto local;
    local.nfcHabilitada = false;
    local.ambiente = EnumAmbiente::homologacao;
    local.serieNfce = 3;
    local.serieNfe = 4;
    local.ultimoNumeroNfce = 120;
    local.ultimoNumeroNfe = 45;
    local.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    local.justificativaContingenciaNfce = QStringLiteral("Sem internet no caixa");
    local.informacoesPosHabilitado = true;
    local.motivoCancelamentoNfce = QStringLiteral("Motivo local");
    local.informacoesAdicionais = QStringLiteral("Info local");
    local.imprimirComprovanteNaoFiscal = true;

    NfeConfigDto baixado;
    // Only the CSC and one of the texts are set, so what else turns up in this record after the
    // call was copied from `local`.
    baixado.csc = QStringLiteral("csc-do-servidor");
    baixado.motivoCancelamentoNfce = QStringLiteral("Motivo do servidor");
    // Changes the downloaded record in place and takes the local one as its source. It has to run
    // before the record is saved, while the local values can still be read.
    NfeConfigSincService::manterColunasDoDispositivo(baixado, local);
    EXPECT_EQ(baixado.nfcHabilitada, false);
    EXPECT_EQ(baixado.ambiente, EnumAmbiente::homologacao);
    EXPECT_EQ(baixado.serieNfce, 3);
    EXPECT_EQ(baixado.serieNfe, 4);
    // The last numbers go with their series: 120 belongs to series 3 and 45 to series 4, so the
    // four values are kept together.
    EXPECT_EQ(baixado.ultimoNumeroNfce, 120);
    EXPECT_EQ(baixado.ultimoNumeroNfe, 45);
    EXPECT_EQ(baixado.tipoEmissaoNfce, EnumTipoEmissaoNfce::contingencia);
    EXPECT_EQ(baixado.justificativaContingenciaNfce, QStringLiteral("Sem internet no caixa"));
    EXPECT_TRUE(baixado.informacoesPosHabilitado);
    // From the server: the CSC, and a non-empty text of the four.
    EXPECT_EQ(baixado.csc, QStringLiteral("csc-do-servidor"));
    EXPECT_EQ(baixado.motivoCancelamentoNfce, QStringLiteral("Motivo do servidor"));
    // This text came empty from the server, so the local one fills the gap, while the cancellation
    // reason above kept the server's wording.
    EXPECT_EQ(baixado.informacoesAdicionais, QStringLiteral("Info local"));
    EXPECT_EQ(baixado.imprimirComprovanteNaoFiscal, true);
}

// The stock screens reach the engine's own services for their tables, not copies of their own.
TEST_F(SincEntidadesTest, TheStockInterfacesAreBoundToTheEnginesOwnServices)
{
    Injector injector;
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    ServicosEntidades::ligar(injector, servicos);
    const auto lista = servicos->lista();
    // Gives a bare pointer into the engine's list, valid as long as `lista` or `servicos` holds
    // the service.
    const auto daLista = [&](const char* entidade) -> ISincService* {
        for (const auto& s : lista)
            if (s->getNomeEntidade() == QString::fromLatin1(entidade)) return s.get();
        return nullptr;
    };
    // Each interface is cast across to ISincService so that both sides have the same pointer type
    // and equality means the same object. An object that is no engine service gives null here.
    const std::pair<const char*, ISincService*> casos[] = {
        {"produto_fornecedor", dynamic_cast<ISincService*>(injector.get<IProdutoFornecedorSincService>().get())},
        {"nota_fiscal_compra", dynamic_cast<ISincService*>(injector.get<INotaFiscalCompraSincService>().get())},
        {"entrada", dynamic_cast<ISincService*>(injector.get<IEntradaSincService>().get())},
        {"balanco_estoque", dynamic_cast<ISincService*>(injector.get<IBalancoEstoqueSincService>().get())},
    };
    for (const auto& [entidade, ligado] : casos) {
        SCOPED_TRACE(entidade);
        // Without this check, a failed cast and a missing entity would both be null and compare as
        // equal.
        ASSERT_NE(daLista(entidade), nullptr);
        EXPECT_EQ(ligado, daLista(entidade));
    }
}

TEST_F(SincEntidadesTest, TheAttendanceQuestionsReadABooleanExistsAndRefuseAnyOtherAnswer)
{
    Injector injector;
    ServicosEntidades::ligar(injector, ServicosEntidades::criar(fila, nullptr));
    auto atendimentos = injector.get<IVendaAtendimentoSincService>();
    base->falhar({std::nullopt, "GET", "vendaAtendimento/exists/atendimento-aberto", false,
                  FalhaFake::status(200, R"({"data":{"exists":true}})")});
    // The two questions have separate paths, and each rigged answer covers one of them, so a
    // mix-up of the paths would not get the answer prepared for it.
    EXPECT_TRUE(atendimentos->existsAtendimentoAberto());
    base->falhar({std::nullopt, "GET", "vendaAtendimento/exists/atendimento-aberto-mesa-comanda", false,
                  FalhaFake::status(200, R"({"data":{"exists":false}})")});
    EXPECT_FALSE(atendimentos->existsAtendimentoAbertoEmMesaOuComanda());
    base->falhar({std::nullopt, "GET", "vendaAtendimento/exists/atendimento-aberto", false,
                  FalhaFake::status(200, R"({"data":{"exists":"sim"}})")});
    const QString erro = falha([&] { atendimentos->existsAtendimentoAberto(); });
    // The text "sim" is not taken as true. The message must name the key, which tells a bad answer
    // from a failed request.
    EXPECT_TRUE(erro.contains(QStringLiteral("exists"))) << erro.toStdString();
}

TEST_F(SincEntidadesTest, ADownloadedSaleFetchesItsMissingOperatorOnceAndNamesEveryItemWithIt)
{
    base->registrarEndpoint("operadores", "operador");
    OperadorDto op;
    op.base.id = QStringLiteral("op-1");
    op.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    op.nome = QStringLiteral("Marta");
    op.login = QStringLiteral("marta");
    op.senha = QStringLiteral("1234");
    op.funcao = EnumFuncaoOperador::admin;
    base->guardar("operador", "op-1", OperadorContract(op, kOutro).toJson().dump());
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    // Refers to a service owned by `servicos`, which has to stay alive as long as the reference is
    // used.
    VendaSincService& vendas = *servicos->impl().vendas;

    VendaDto v = vendaBalcao(kOutro, 1);
    v.base.id = QStringLiteral("venda-op");
    v.idOperador = QStringLiteral("op-1");
    VendaItemDto item = v.vendaItens.front();
    // As downloaded, the item knows the operator's id but not the name; the hook has to supply it.
    item.operador = VendaOperador{QStringLiteral("op-1"), QString()};
    v.vendaItens = {item, item, item};
    entrar();
    vendas.antesDeSalvar(v);
    // The sale and its three items all name op-1, and one request serves the four. A lookup per
    // item would ask the server again and again for the same operator.
    EXPECT_EQ(pedidos("GET", "operadores/op-1"), 1u);
    for (const VendaItemDto& i : v.vendaItens) EXPECT_EQ(i.operador->nome, QStringLiteral("Marta"));
    // The operator is stored here and not just used for the names, so the sale's reference to it
    // holds when the sale is saved.
    ASSERT_TRUE(OperadorRepositoryLocal().getById(QStringLiteral("op-1"), true));

    // A counter sale skips the queue rule; a delivery still queued here is refused.
    SincronizacaoDto linha;
    linha.nomeEntidade = QStringLiteral("venda");
    linha.idEntidade = QStringLiteral("venda-op");
    linha.operacao = QStringLiteral("update");
    // Puts the sale in the queue as a change made here and not yet sent.
    fila->save(linha);
    EXPECT_NO_THROW(vendas.antesDeSalvar(v));
    // Only the kind of sale changes, so the refusal comes from the queue rule. Saving the
    // downloaded delivery now could overwrite the local change that is still waiting to go out.
    v.tipoVenda = EnumTipoVenda::delivery;
    EXPECT_EQ(falha([&] { vendas.antesDeSalvar(v); }),
              QStringLiteral("Venda ainda está na fila de sincronização para ser enviada para o Cloud."));
}

TEST_F(SincEntidadesTest, ADownloadedPageOfSalesStoresThoseWithOnlyReceivablesFirstThenSettledOnesThenTheRest)
{
    base->registrarEndpoint("vendas", "venda");
    // Codes 7 (no receivables), 3 (receivables and settlements), 5 (receivables only), in that order on the server.
    const struct {
        const char* id;
        int codigo;
        bool contas, acertos;
    } vendas[] = {{"a-7", 7, false, false}, {"b-3", 3, true, true}, {"c-5", 5, true, false}};
    // The expected order c-5, b-3, a-7 matches neither the ids (a, b, c) nor the codes (3, 5, 7),
    // so only the grouping by receivables and settlements can produce it.
    int n = 0;
    for (const auto& c : vendas) {
        VendaDto v = venda_completa::venda(kOutro, ++n);
        v.codigoVenda = c.codigo;
        if (!c.contas) v.contasPagarReceber.clear();
        if (!c.acertos) v.recebimentosPagamentos.clear();
        v.base.id = QString::fromLatin1(c.id);
        // The children were made for the sale's former id; they must follow the new one or they
        // would belong to no stored sale.
        for (auto& conta : v.contasPagarReceber) conta.idVenda = v.base.id;
        for (auto& r : v.recebimentosPagamentos) r.idVenda = v.base.id;
        base->guardar("venda", c.id, VendaContract(v, kOutro).toJson().dump());
    }
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    BaseCentralizadaDto row = linha();
    entrar();
    carga({servicos->impl().vendas}).buscarCargaInicial(progresso, row);
    QStringList ordem;
    // SQLite hands out growing rowids as rows are inserted, so sorting by rowid gives back the
    // order of the saves.
    for (const Row& r : db->query(QStringLiteral("SELECT id_venda FROM venda WHERE id_venda IN ('a-7','b-3','c-5') ORDER BY rowid")))
        ordem << r.text(u"id_venda");
    EXPECT_EQ(ordem, (QStringList{"c-5", "b-3", "a-7"}));
    // One receivable for each of the two sales that have them, so the reordering lost none and
    // doubled none.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM conta_pagar_receber WHERE id_venda IN ('b-3','c-5')")).toInt(), 2);
    EXPECT_EQ(textos, (QStringList{"Sincronizando vendas\n0 de 3 baixados"}));
}

TEST_F(SincEntidadesTest, ADownloadedProductFirstFetchesItsMissingUnitGroupAndSubgroup)
{
    base->registrarEndpoint("grupos", "prod_grupo");
    base->guardar("prod_unidade", "unidade-1", UnidadeContract(cadastros_completos::unidade(), kOutro).toJson().dump());
    ProdGrupoDto grupo = cadastros_completos::grupo();
    // Leaves the add-on groups out of the server's copy, so that the group brings just its
    // subgroup.
    grupo.prodSubgrupos[0].complementos.reset();
    base->guardar("prod_grupo", "grupo-1", GrupoContract(grupo, kOutro).toJson().dump());
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    ProdutoSincService& produtos = *servicos->impl().produtos;
    ProdutoDto p;
    // The product carries bare ids of its unit, group and subgroup, none of which has been
    // downloaded yet.
    p.base.id = QStringLiteral("novo");
    p.prodUnidade->base.id = QStringLiteral("unidade-1");
    p.prodGrupo->base.id = QStringLiteral("grupo-1");
    p.prodSubgrupo->base.id = QStringLiteral("subgrupo-1");
    entrar();
    // The hook alone is called, so the product is not saved; what appears in the tables are the
    // records it depends on.
    produtos.antesDeSalvar(p);
    EXPECT_EQ(pedidos("GET", "unidades/unidade-1"), 1u);
    EXPECT_EQ(pedidos("GET", "grupos/grupo-1"), 1u);
    EXPECT_TRUE(ProdUnidadeRepositoryLocal().getById(QStringLiteral("unidade-1")));
    // The subgroup has no request of its own: it arrives inside the group and is stored with it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE id_prod_subgrupo = 'subgrupo-1'")).toInt(), 1);
    // Nothing made up here reaches the queue.
    EXPECT_EQ(naFila(), 0u);

    // The group is here but not the subgroup: the group again, as an update.
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Foreign keys are off for this delete alone and back on before the hook runs, so the hook
    // works under the usual rules.
    db->execute(QStringLiteral("DELETE FROM prod_subgrupo WHERE id_prod_subgrupo = 'subgrupo-1'"));
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    produtos.antesDeSalvar(p);
    // The unit is found locally and stays at one request, while the missing subgroup costs a
    // second request for the whole group.
    EXPECT_EQ(pedidos("GET", "unidades/unidade-1"), 1u);
    EXPECT_EQ(pedidos("GET", "grupos/grupo-1"), 2u);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE id_prod_subgrupo = 'subgrupo-1'")).toInt(), 1);

    ProdutoDto semUnidade = p;
    // Without a unit id there is nothing to fetch, and the hook fails before a product without a
    // unit can be saved.
    semUnidade.prodUnidade->base.id.reset();
    EXPECT_FALSE(falha([&] { produtos.antesDeSalvar(semUnidade); }).isEmpty());
}

TEST_F(SincEntidadesTest, TheLastScreenToListenTakesTheSalesStreamAndAFailingListenerKeepsReceiving)
{
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    VendaSincService& vendas = *servicos->impl().vendas;
    QStringList primeira, segunda, painel;
    int falhas = 0;
    vendas.listenSaved([&](const VendaDto& v) { primeira << v.base.id.value_or(QString()); });
    vendas.listenManySaved([&](const VendaDto& v) {
        // The id is noted before the exception, so v1 counts as received even though the listener
        // failed on it.
        painel << v.base.id.value_or(QString());
        if (++falhas == 1) throw AppException(QStringLiteral("Painel indisponível."));
    });
    VendaDto v;
    v.base.id = QStringLiteral("v1");
    // Must return normally although a listener throws: the sale is already saved by then, and a
    // broken screen must not make the synchronization fail.
    vendas.depoisDeSalvar(v);
    // `listenSaved` has a single place, so this replaces `primeira`; `listenManySaved` adds a
    // listener and is not touched by it.
    vendas.listenSaved([&](const VendaDto& x) { segunda << x.base.id.value_or(QString()); });
    v.base.id = QStringLiteral("v2");
    vendas.depoisDeSalvar(v);
    // Frees the single place only, so v3 reaches `painel` and neither of the others.
    vendas.disposeListenSaved();
    v.base.id = QStringLiteral("v3");
    vendas.depoisDeSalvar(v);
    EXPECT_EQ(primeira, QStringList{"v1"});
    EXPECT_EQ(segunda, QStringList{"v2"});
    EXPECT_EQ(painel, (QStringList{"v1", "v2", "v3"}));
}

TEST_F(SincEntidadesTest, ServerOperationsPutIdsInPathsAsOneEncodedSegmentAndAnEmptyAnswerIsNoSale)
{
    Injector injector;
    ServicosEntidades::ligar(injector, ServicosEntidades::criar(fila, nullptr));
    entrar();
    // The kitchen display's unlink: a PUT without a body.
    base->falhar({std::nullopt, "PUT", "PontoImpressaoConfig/desvincular-monitor-kds/a/b", false, FalhaFake::status(204)});
    EXPECT_EQ(falha([&] { injector.get<IPontoImpressaoConfigSincService>()->desvincularMonitorKds(QStringLiteral("a/b")); }), QString());
    const auto feitos = base->requests();
    ASSERT_FALSE(feitos.empty());
    // `target` is the raw request line, where the slash of the id must appear as %2F. Unencoded,
    // "a/b" would make two path segments and name another route. The rigged answer above is
    // matched on the decoded path.
    EXPECT_EQ(feitos.back().target, "/api/v1/PontoImpressaoConfig/desvincular-monitor-kds/a%2Fb");
    EXPECT_TRUE(feitos.back().body.empty());
    // The PUT has no body but still states its length as 0, so the server does not have to guess
    // whether one follows.
    EXPECT_EQ(feitos.back().header("Content-Length"), "0");

    // No open sale on that table: the server answers without content.
    base->registrarEndpoint("vendas", "venda");
    std::optional<VendaDto> aberta;
    // An answer without content is a valid "none" here: no error is raised and no attempt is made
    // to read a sale from the empty body.
    EXPECT_EQ(falha([&] { aberta = injector.get<IVendaSincConsulta>()->getByIdMesa(QStringLiteral("mesa-9")); }), QString());
    EXPECT_FALSE(aberta);
    EXPECT_EQ(pedidos("GET", "vendas/atendimento-da-mesa/mesa-9"), 1u);
}
