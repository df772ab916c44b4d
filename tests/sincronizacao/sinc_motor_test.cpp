/*
 * Runs the synchronisation engine against the fake base and checks what it sends, stores and
 * reports. A run first uploads the local queue, then downloads the other devices' changes from the
 * saved cursor, and a failed upload skips the download. The tests create work with venderNoBalcao
 * for this device or vendasDoOutro for the other one, plan a bad answer with base->falhar, and
 * call motor->sync() or fire the timer. They then compare the queue, the base_centralizada row,
 * the stores and the recorded requests. Signing in beforehand with entrar() keeps the 401 repeats
 * out of the request counts.
 */
#include <set>

#include <gtest/gtest.h>

#include "app_module.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/ganchos_sinc.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_sinc_service.h"
#include "shared/module/injector.h"
#include "sinc_motor_support.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

class SincMotorTest : public SincMotorBaseTest {};

// The engine with the root module's list of services.
class SincMotorComposicaoTest : public SincMotorBaseTest {
protected:
    // Called while the base fixture assembles the engine, so these tests run on the application's
    // own list instead of the three sale-family services.
    std::vector<std::shared_ptr<ISincService>> servicos() override
    {
        Injector injector;
        // Binds the fixture's queue, so the services and the engine work on the same one.
        injector.bindLazySingleton<ISincronizacaoRepositoryLocal>([this]() -> std::shared_ptr<ISincronizacaoRepositoryLocal> { return fila; });
        // As the root module binds them: the entity services made once over this queue.
        injector.bindInstance<ServicosEntidades>(ServicosEntidades::criar(fila, std::make_shared<GanchosSinc>()));
        return AppModule::servicosSincronizacao(injector);
    }
};

class SincMotorRedeLocalTest : public SincMotorBaseTest {
protected:
    bool redeLocal() const override { return true; }
    void SetUp() override
    {
        // The base set-up has to come first, since it opens the database and creates the context
        // changed here. The row and the context must agree on the local address.
        SincMotorBaseTest::SetUp();
        db->execute(QStringLiteral("UPDATE base_centralizada SET ambiente_servidor_cloud = 2, ip_servidor_local = '127.0.0.1'"));
        contexto->info.ambienteNuvem = false;
        contexto->info.ipServidorLocal = QStringLiteral("127.0.0.1");
    }
};

// Changes made by the other device: its sales posted to the base.
std::vector<QString> vendasDoOutro(int quantas)
{
    // The posts below go out as the device installed here, which is why the base lists them as
    // changes of kOutro. The device is set back to kEste before returning.
    instalarDispositivo(kOutro);
    VendaSincService outro;
    std::vector<QString> ids;
    for (int n = 0; n < quantas; ++n) {
        // Posted straight to the base and never saved locally, so this device can learn of the
        // sales through a download alone. The ids are "outra-1", "outra-2" and so on.
        VendaDto v = vendaBalcao(kOutro, n);
        v.base.id = QStringLiteral("outra-%1").arg(n + 1);
        v.base.dataHoraCriado = QDateTime::currentDateTime();
        v.codigoVenda = 500 + n;
        outro.post(v);
        ids.push_back(*v.base.id);
    }
    instalarDispositivo(kEste);
    return ids;
}

// The opening of an error message; the reason and a closing quotation mark follow it.
const QString kFrameEnvio = QStringLiteral("Erro ao enviar dados para a nuvem.\nErro: \"");
const QString kFrameBusca = QStringLiteral("Erro ao buscar dados da nuvem.\nErro: \"");

}  // namespace

TEST_F(SincMotorTest, AnEmptyQueueAndAnEmptyLogLeaveTheStateSynchronisedAndSaved)
{
    // Leaves an old error and a cursor of 7 in the row, so the run has something to clear and
    // something to keep.
    db->execute(QStringLiteral("UPDATE base_centralizada SET mensagem_erro = 'falha antiga', ultimo_id_sincronizado = 7"));
    store.mensagemErro = QStringLiteral("falha antiga");
    sincInfo.operacao = QStringLiteral("vendas");
    // Without this the first request would be refused and repeated, and the count of one at the
    // end would not hold.
    entrar();
    motor->sync();
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::sincronizado);
    EXPECT_FALSE(store.mensagemErro.peek());
    EXPECT_EQ(store.dataUltimaVerificacao.peek(), agora);
    EXPECT_EQ(sincInfo.qtdDados.peek(), 0);
    EXPECT_EQ(sincInfo.operacao.peek(), QString());
    const BaseCentralizadaDto row = linha();
    EXPECT_FALSE(row.mensagemErro);
    // An empty log leaves the cursor where it was, and the request below shows that it was sent as
    // part of the path.
    EXPECT_EQ(row.ultimoIdSincronizado, 7);
    EXPECT_EQ(pedidos("GET", "sincronizacoes/7/filtrar"), 1u);
}

TEST_F(SincMotorTest, TheUploadSendsInQueueOrderWithLinksLastAndDropsRowsNoServiceAnswers)
{
    const QString v1 = venderNoBalcao(1);
    // The link was queued first and a cash-totals row between: the link still goes last, and
    // the cash-totals row (no service here) is dropped without a request.
    db->execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) VALUES "
                               "('vincular_venda_nota_fiscal', ?, 'insert', '2024-03-05T14:00:00.000'), "
                               "('fechamento_caixa', 'f1', 'insert', '2024-03-05T14:00:01.000')"),
                {v1});
    // Lifts the first sale's key above the two rows just inserted: a key of 1 becomes 101, while
    // the link keeps its low one. Going by keys alone, the link would be sent first.
    db->execute(QStringLiteral("UPDATE sincronizacao SET id_sincronizacao = id_sincronizacao + 100 WHERE nome_entidade = 'venda'"));
    const QString v2 = venderNoBalcao(2);
    ASSERT_EQ(naFila(), 4u);
    // Read before the run, because sending raises the version.
    const int versao = VendaRepositoryLocal().getById(v1)->versao;
    entrar();
    motor->sync();

    std::vector<std::string> enviados;
    // The GETs belong to the download and are left out; what remains is the upload in its order.
    for (const auto& r : chamadas())
        if (r.method != "GET") enviados.push_back(r.method + " " + r.path);
    EXPECT_EQ(enviados, (std::vector<std::string>{"POST /api/v1/vendas", "POST /api/v1/vendas",
                                                  "POST /api/v1/vincularVendaNotaFiscal"}));
    EXPECT_EQ(naFila(), 0u);
    EXPECT_TRUE(base->registro("venda", v1.toStdString()));
    EXPECT_TRUE(base->registro("venda", v2.toStdString()));
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::sincronizado);
    EXPECT_EQ(sincInfo.qtdDados.peek(), 0);
    // The version goes up with each send.
    EXPECT_EQ(sinc::Json::parse(*base->registro("venda", v1.toStdString()))["versao"], versao + 1);
}

TEST_F(SincMotorTest, AFailedRowKeepsItAndTheRestQueuedAndSkipsTheDownload)
{
    for (int n = 0; n < 5; ++n) venderNoBalcao(n);
    const std::vector<SincronizacaoDto> antes = fila->getFull();
    entrar();
    // Counted from the requests made so far, the third one fails. Two sales go through, the third
    // is refused, and 5 - 2 = 3 rows stay queued, with the refused one in front.
    base->falhar({base->requests().size() + 3, "", "", false,
                  FalhaFake::status(400, R"({"message":"Venda recusada pelo servidor."})")});
    motor->sync();

    const std::vector<SincronizacaoDto> depois = fila->getFull();
    ASSERT_EQ(depois.size(), 3u);
    EXPECT_EQ(depois.front().base.id, antes[2].base.id);
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::erro);
    EXPECT_EQ(store.mensagemErro.peek(), kFrameEnvio + QStringLiteral("Venda recusada pelo servidor.\""));
    EXPECT_EQ(linha().mensagemErro, store.mensagemErro.peek());
    // The cursor is 0, so this is the path the download would have asked for.
    EXPECT_EQ(pedidos("GET", "sincronizacoes/0/filtrar"), 0u);
    EXPECT_EQ(sincInfo.operacao.peek(), QString());

    // The next run starts again at the failed row and empties the queue.
    motor->sync();
    // The planned failure was used up by the first run, so the three remaining sales pass.
    EXPECT_EQ(naFila(), 0u);
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::sincronizado);
    EXPECT_FALSE(linha().mensagemErro);
}

TEST_F(SincMotorTest, ARowWhosePostAlreadyReachedTheServerIsPutOnceOnItsConflict)
{
    const QString id = venderNoBalcao(1);
    // The POST went through before a crash, and the row stayed queued.
    vendas->post(*VendaRepositoryLocal().getById(id));
    // From now on the base refuses a second POST of the same record with a conflict.
    base->postRepetidoConflita(true);
    motor->sync();
    EXPECT_EQ(pedidos("POST", "vendas"), 3u);  // the first, the repeat refused (its 401 sign-in aside)
    // The conflict is answered with a single PUT of the sale, after which the row leaves the queue
    // without an error.
    EXPECT_EQ(pedidos("PUT", "vendas"), 1u);
    EXPECT_EQ(naFila(), 0u);
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::sincronizado);
}

TEST_F(SincMotorTest, ALinkTheServerHoldsAlreadyIsTakenAsSent)
{
    const QString id = venderNoBalcao(1);
    // Removes the sale's own row, so the run has just the link to deal with.
    fila->deleteAll();
    // Gives the base the link before the engine tries; the row queued below then repeats it.
    VincularVendaNotaFiscalSincService().post(*VendaRepositoryLocal().getById(id));
    db->execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao) "
                               "VALUES ('vincular_venda_nota_fiscal', ?, 'update')"),
                {id});
    motor->sync();
    EXPECT_EQ(pedidos("POST", "vincularVendaNotaFiscal"), 3u);  // with the first one's sign-in repeat
    EXPECT_EQ(naFila(), 0u);
    // The refusal of the repeated link counts as success: its row is gone and no message is left.
    EXPECT_FALSE(store.mensagemErro.peek());
}

TEST_F(SincMotorTest, ARowWhoseRecordIsGoneIsDroppedWithoutARequest)
{
    const QString id = venderNoBalcao(1);
    // Lets the sale be deleted even if other rows still refer to it; its payments and items are
    // removed by hand.
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const char* t : {"venda_forma_pagamento", "venda_item"})
        db->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->execute(QStringLiteral("DELETE FROM venda WHERE id_venda = ?"), {id});
    motor->sync();
    // Not even a refused first attempt is recorded, so the missing sale was noticed before any
    // request went out.
    EXPECT_EQ(pedidos("POST", "vendas"), 0u);
    EXPECT_EQ(naFila(), 0u);
}

TEST_F(SincMotorTest, TheDownloadAppliesOtherDevicesChangesAndMovesTheCursorWithEach)
{
    const std::vector<QString> ids = vendasDoOutro(3);
    const auto mudancas = base->mudancas();
    // One change for each posted sale, in the order of posting, which lets the tests pair ids[n]
    // with mudancas[n].
    ASSERT_EQ(mudancas.size(), 3u);
    motor->sync();
    for (const QString& id : ids) EXPECT_TRUE(VendaRepositoryLocal().getById(id)) << id.toStdString();
    // Made by the other device: not queued back.
    EXPECT_EQ(naFila(), 0u);
    const BaseCentralizadaDto row = linha();
    EXPECT_EQ(row.ultimoIdSincronizado, mudancas.back().id);
    EXPECT_EQ(store.ultimoIdSincronizado.peek(), mudancas.back().id);
    ASSERT_TRUE(row.dataUltimaSincronizacao);
    // The saved moment is that of the last change in the log, not the engine's clock; the clock
    // gives the time of the last check.
    EXPECT_EQ(row.dataUltimaSincronizacao, DbTime::parse(QString::fromStdString(mudancas.back().dataHora)));
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::sincronizado);
    EXPECT_EQ(store.dataUltimaVerificacao.peek(), agora);

    // The next run asks from the cursor and finds nothing.
    motor->sync();
    // The cursor now stands at the last change, so the path carries its id. The token from the
    // first run still serves, hence one request.
    EXPECT_EQ(pedidos("GET", "sincronizacoes/" + std::to_string(mudancas.back().id) + "/filtrar"), 1u);
}

TEST_F(SincMotorTest, AFailedChangeStopsTheDownloadWithTheCursorBeforeIt)
{
    const std::vector<QString> ids = vendasDoOutro(3);
    const auto mudancas = base->mudancas();
    // Aimed at a method and path instead of a request number: reading the second sale fails,
    // whatever requests come before it.
    base->falhar({{}, "GET", "vendas/" + ids[1].toStdString(), false, FalhaFake::status(500)});
    motor->sync();
    EXPECT_TRUE(VendaRepositoryLocal().getById(ids[0]));
    EXPECT_FALSE(VendaRepositoryLocal().getById(ids[1]));
    EXPECT_FALSE(VendaRepositoryLocal().getById(ids[2]));
    // The first change was stored and moved the cursor; the failed one did not, so the next run
    // begins with it again.
    EXPECT_EQ(linha().ultimoIdSincronizado, mudancas[0].id);
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::erro);
    EXPECT_EQ(store.mensagemErro.peek(), kFrameBusca + QStringLiteral("Erro interno no servidor.\""));
    EXPECT_EQ(linha().mensagemErro, store.mensagemErro.peek());
    // The time of the check is set even though the run failed.
    EXPECT_EQ(store.dataUltimaVerificacao.peek(), agora);

    motor->sync();
    // The third sale arrives only after the second was read again, and the cursor then reaches the
    // last change.
    EXPECT_TRUE(VendaRepositoryLocal().getById(ids[2]));
    EXPECT_EQ(linha().ultimoIdSincronizado, mudancas[2].id);
    EXPECT_FALSE(linha().mensagemErro);
}

TEST_F(SincMotorTest, BadAnswersOfTheLogOrOfARecordStopTheDownloadAndStoreNothing)
{
    const std::vector<QString> ids = vendasDoOutro(1);
    // Each case spoils one answer: three the log itself and three the record a valid log points
    // to.
    const struct {
        const char* caso;
        std::string caminho;
        test_support::ScriptedAnswer resposta;
        QString mensagem;  // empty: any text inside the frame
    } casos[] = {
        {"log not a list", "sincronizacoes/0/filtrar", FalhaFake::status(200, R"({"data":{"id":1}})"), {}},
        {"broken change", "sincronizacoes/0/filtrar",
         FalhaFake::status(200, R"({"data":[{"id":1,"nomeEntidade":"venda","operacao":0}]})"), {}},
        {"broken record", "vendas/" + ids[0].toStdString(), FalhaFake::jsonMalformado(), {}},
        {"record of another type", "vendas/" + ids[0].toStdString(), FalhaFake::outroTipoJson(), {}},
        {"no record", "vendas/" + ids[0].toStdString(), FalhaFake::status(204),
         QStringLiteral("Erro ao buscar dado na sincronização.")},
        {"outdated", "sincronizacoes/0/filtrar", FalhaFake::status(426), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        base->falhar({{}, "GET", c.caminho, false, c.resposta});
        motor->sync();
        EXPECT_FALSE(VendaRepositoryLocal().getById(ids[0]));
        // The cursor must stay at 0 in each case, or the next run would pass over the sale for
        // good.
        EXPECT_EQ(linha().ultimoIdSincronizado, 0);
        EXPECT_EQ(store.status.peek(), EnumStatusCloud::erro);
        // A missing message becomes an empty text, which fails the comparisons below instead of
        // being dereferenced.
        const QString m = store.mensagemErro.peek().value_or(QString());
        // An outdated version has a message of its own, without the usual opening. Cases without a
        // fixed text must still hold at least one character between the quotation marks.
        if (std::string(c.caso) == "outdated")
            EXPECT_EQ(m, QStringLiteral("A versão do sistema está inferior à versão dos demais dispositivos desta empresa.\n"
                                        "Atualize-o para continuar com a sincronização."));
        else if (!c.mensagem.isEmpty())
            EXPECT_EQ(m, kFrameBusca + c.mensagem + QLatin1Char('"'));
        else
            EXPECT_TRUE(m.startsWith(kFrameBusca) && m.endsWith(QLatin1Char('"')) && m.size() > kFrameBusca.size() + 1)
                << m.toStdString();
        // Never a library's English text.
        EXPECT_FALSE(m.contains(QLatin1String("parse error"))) << m.toStdString();
    }
    // With no failure planned the same change now goes through, so the six bad answers left
    // nothing behind that blocks it.
    motor->sync();
    EXPECT_TRUE(VendaRepositoryLocal().getById(ids[0]));
}

TEST_F(SincMotorTest, TheTimerRunsEveryTwentySecondsFromOnePeriodOnAndAStopEndsTheUploadAfterItsRow)
{
    motor->start_sync();
    // The second start finds the engine running and must not start the timer again.
    motor->start_sync();
    EXPECT_EQ(timer->inicios, 1);
    EXPECT_EQ(timer->periodo, std::chrono::milliseconds(20000));
    EXPECT_EQ(base->requests().size(), 0u);  // nothing at the start itself

    for (int n = 0; n < 3; ++n) venderNoBalcao(n);
    const std::vector<SincronizacaoDto> antes = fila->getFull();
    // Stopped while the first row is sent: it stays queued, and so do the others. A tick or a
    // call during the run does nothing.
    espiao->depoisDeEnviar = [&] {
        // These calls happen in the middle of a run. The tick and the sync must return without
        // sending, or the counts below would rise; the stop is noticed once this row's send is
        // over.
        timer->tick();
        motor->sync();
        motor->stop_sync();
    };
    timer->tick();
    // The tick does not wait for the run it starts, so the results may be checked only after this
    // call.
    motor->aguardarExecucao();
    EXPECT_EQ(espiao->enviados, 1);
    EXPECT_EQ(pedidos("POST", "vendas"), 2u);  // one sale, with the sign-in's repeat
    // The first sale reached the base but the stop came before its row was removed, so the queue
    // is unchanged and the sale is sent again later.
    EXPECT_EQ(fila->getFull(), antes);
    EXPECT_EQ(pedidos("GET", "sincronizacoes/0/filtrar"), 0u);
    EXPECT_FALSE(motor->emExecucao());
    // Otherwise the hook would stop the next run after its first row too.
    espiao->depoisDeEnviar = nullptr;

    // Started again, the next tick sends all three.
    motor->start_sync();
    EXPECT_EQ(timer->inicios, 2);
    timer->tick();
    motor->aguardarExecucao();
    EXPECT_EQ(naFila(), 0u);
}

TEST_F(SincMotorTest, OneTimerForTheProcessWhateverTheEngine)
{
    auto processo = std::make_shared<TimerDoTeste>();
    SincronizacaoService::instalarTimerDoProcesso(processo);
    // No timer factory is given here, so both engines fall back on the timer installed for the
    // process.
    SincronizacaoService::Dependencias d;
    d.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
    d.fila = fila;
    d.sincronizacoes = std::make_shared<SincronizacaoSincService>();
    SincronizacaoService a(d), b(d);
    a.start_sync();
    b.start_sync();
    EXPECT_EQ(processo->inicios, 1);
    b.stop_sync();
    // Stopping through one engine stops the other as well, since they share the timer's state.
    EXPECT_FALSE(a.iniciada());
    // Takes the test's timer out again, so it does not stay installed for the tests that follow.
    SincronizacaoService::instalarTimerDoProcesso(nullptr);
}

TEST_F(SincMotorRedeLocalTest, TheLocalServerMustBeAtLeastVersionTwo)
{
    // One sale serves the whole table: the refused versions must leave it queued, and the accepted
    // one sends it. That is why "2.0.0" stands last.
    venderNoBalcao(1);
    const QString atualizar = QStringLiteral("Para continuar utilizando a sincronização na rede local, é necessário atualizar o "
                                             "servidor para a versão mais recente.");
    const struct {
        // An empty value makes the base report no version, which counts as 1.0.0 and is therefore
        // too old.
        std::optional<std::string> versao;
        QString mensagem;  // empty: it passes
    } casos[] = {
        {"1.9.9", atualizar},
        {std::nullopt, atualizar},  // none is 1.0.0
        {"dois", QStringLiteral("Erro ao obter a versão do servidor local: Versão inválida: \"dois\".")},
        {"2.0.0", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao.value_or("none"));
        base->versaoServidor(c.versao);
        motor->sync();
        if (c.mensagem.isEmpty()) {
            EXPECT_EQ(naFila(), 0u);
            EXPECT_FALSE(store.mensagemErro.peek());
        } else {
            // The version is checked before the upload sends anything, so the reason appears in
            // the upload's message and no sale is posted.
            EXPECT_EQ(store.mensagemErro.peek(), kFrameEnvio + c.mensagem + QLatin1Char('"'));
            EXPECT_EQ(store.status.peek(), EnumStatusCloud::erro);
            EXPECT_EQ(pedidos("POST", "vendas"), 0u);
            EXPECT_EQ(naFila(), 1u);
        }
    }
    // Every request of the test, the version checks included, must have gone to the local server's
    // address and port.
    for (const auto& r : base->requests()) EXPECT_EQ(r.header("Host"), "127.0.0.1:5185");
}

// The root module's list answers each sale-family name, in the entities' order; another device
// closing its table reaches this device's copy of the attendance through it.
TEST_F(SincMotorComposicaoTest, TheRootListAppliesAnAttendanceClosedOnAnotherDevice)
{
    // The root list holds services of other entities too; this set picks out the four whose
    // relative order matters here.
    const std::set<QString> familia{QStringLiteral("venda_atendimento"), QStringLiteral("conta_pagar_receber"), QStringLiteral("venda"),
                                    QStringLiteral("vincular_venda_nota_fiscal")};
    std::vector<std::string> nomes;
    ISincService* atendimento = nullptr;
    for (const auto& s : motor->servicos()) {
        if (!familia.count(s->getNomeEntidade())) continue;
        if (s->getNomeEntidade() == QStringLiteral("venda_atendimento")) atendimento = s.get();
        nomes.push_back((s->getNomeEntidade() + u' ' + s->endPoint()).toStdString());
    }
    // Attendance comes before receivables and sales, and links come last, each with the path its
    // requests use.
    EXPECT_EQ(nomes, (std::vector<std::string>{"venda_atendimento vendaAtendimento", "conta_pagar_receber contaPagarReceber",
                                               "venda vendas", "vincular_venda_nota_fiscal vincularVendaNotaFiscal"}));
    ASSERT_TRUE(atendimento);
    EXPECT_EQ(motor->getSincServiceFromNomeEntidade(QStringLiteral("venda_atendimento")), atendimento);
    // Looking up a service also puts its description into the store, which is the operation shown
    // as being in progress.
    EXPECT_EQ(sincInfo.operacao.peek(), QStringLiteral("venda com atendimento"));
    EXPECT_FALSE(motor->getSincServiceFromNomeEntidade(QStringLiteral("fechamento_caixa_totais")));

    // The other device's open table, known here as it was opened.
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The sale must exist here because the attendance refers to it; it belongs to kOutro and is
    // unfinished, so the table is still open.
    inserir(*db, QStringLiteral("venda"),
            {{QStringLiteral("id_venda"), QStringLiteral("mesa-7")}, {QStringLiteral("id_dispositivo"), kOutro},
             {QStringLiteral("tipo_venda"), 3}, {QStringLiteral("data_hora_finalizada"), QVariant()}});
    inserir(*db, QStringLiteral("venda_atendimento"),
            {{QStringLiteral("id_venda_atendimento"), QStringLiteral("atendimento-7")}, {QStringLiteral("id_venda"), QStringLiteral("mesa-7")},
             {QStringLiteral("identificador"), QStringLiteral("7")}, {QStringLiteral("em_fechamento"), 0}, {QStringLiteral("versao"), 1},
             {QStringLiteral("data_hora_criado"), QStringLiteral("2024-03-05T14:00:00.000")}});
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));

    // Closed there: the base holds the new copy and lists the change.
    instalarDispositivo(kOutro);
    // The same attendance id as the local row, now closing and with version 2 against the local 1.
    VendaAtendimentoDto fechado;
    fechado.base.id = QStringLiteral("atendimento-7");
    fechado.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(14, 0));
    fechado.idVenda = QStringLiteral("mesa-7");
    fechado.identificador = QStringLiteral("7");
    fechado.emFechamento = true;
    fechado.versao = 2;
    // Sent directly to the base as the other device, so the local row stays at version 1 until the
    // engine downloads the change.
    VendaAtendimentoBaseSincService().put(fechado);
    instalarDispositivo(kEste);
    ASSERT_EQ(base->mudancas().back().nomeEntidade, "venda_atendimento");

    motor->sync();
    EXPECT_EQ(store.status.peek(), EnumStatusCloud::sincronizado) << store.mensagemErro.peek().value_or(QString()).toStdString();
    // Read by SQL to see the stored columns themselves; at(0) requires that the local row was
    // updated and not lost.
    const Row r = db->query(QStringLiteral("SELECT em_fechamento, versao, identificador FROM venda_atendimento WHERE id_venda_atendimento = "
                                           "'atendimento-7'")).at(0);
    EXPECT_EQ(r.integer(u"em_fechamento"), 1);
    EXPECT_EQ(r.integer(u"versao"), 2);
    EXPECT_EQ(linha().ultimoIdSincronizado, base->mudancas().back().id);
    // Applying another device's change must not queue it here, or it would be sent back to the
    // base.
    EXPECT_EQ(naFila(), 0u);
}
