/*
 * Sends events through the static Coleta sender to a local FakeAnalytics service and checks what
 * arrives, in which order, what is warned about and how long the caller waits. The fixture hands
 * the sender its configuration, device data, warning sink and time limits as callbacks or values,
 * then takes them back at the end. A typical case queues events, calls Coleta::aguardar until the
 * queue is empty and compares fake.recebidos() with the expected list. Configuration and warnings
 * are shared with the callbacks, so both sides reach them under the fixture's mutex.
 */
#include <chrono>
#include <mutex>
#include <set>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "dadorim/src/coleta.h"
#include "fake_analytics.h"

using namespace dadorim;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using test_support::FakeAnalytics;

namespace {

class ColetaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        ca = pasta.filePath(QStringLiteral("ca.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        configuracao.baseUrl = QString::fromStdString(fake.baseUrl());
        configuracao.chave = QString::fromLatin1(FakeAnalytics::kChave);
        configuracao.caExtrasArquivo = ca;
        // The callback reads the members when it is called, so a case can change the key or
        // address halfway through. It takes m itself, and std::mutex is not recursive: code that
        // holds m must let go before it queues an event.
        Coleta::configurar([this]() -> std::optional<Configuracao> {
            std::lock_guard lock(m);
            if (!ligada) return std::nullopt;
            return configuracao;
        });
        FontesDispositivo fontes;
        fontes.versaoProduto = [] { return QStringLiteral("3.2.1"); };
        fontes.versaoSistemaOperacional = [] { return QStringLiteral("Debian GNU/Linux 12"); };
        fontes.serial = [] { return std::optional<QString>(QStringLiteral("SER-1")); };
        // No manufacturer is known here, which is why the expected bodies carry "Não identificado"
        // as modeloDispositivo.
        fontes.manufacturer = [] { return std::optional<QString>(); };
        Coleta::definirFontes(fontes);
        Coleta::definirAviso([this](const QString& t) {
            std::lock_guard lock(m);
            avisos << t;
        });
        // Short limits keep the cases quick. The 500 ms answer limit has to stay below the 1500 ms
        // delay the slow cases ask of the fake, or those answers would arrive in time.
        Tempos tempos;
        tempos.esperaInicial = 50ms;
        tempos.esperaMaxima = 400ms;
        tempos.semResposta = 500ms;
        tempos.saida = 2000ms;
        Coleta::definirTempos(tempos);
    }
    void TearDown() override
    {
        // Stopping comes first because the callbacks capture this fixture and stopping can still
        // call one: the full-queue case gets its warning from encerrar(). Clearing them afterwards
        // leaves nothing that points at a destroyed fixture.
        Coleta::encerrar();
        Coleta::configurar({});
        Coleta::definirAviso({});
        Coleta::definirTempos(Tempos{});
    }

    // Numbers the event inside its detail, so that arrival order and gaps can be read back from
    // the request bodies.
    static DadosEvento evento(int n)
    {
        DadosEvento e;
        e.evento = QStringLiteral("Venda");
        e.detalhe["n"] = n;
        return e;
    }
    QStringList avisosAgora()
    {
        std::lock_guard lock(m);
        return avisos;
    }
    // The "n" of each accepted usage event, in arrival order.
    std::vector<int> numeros()
    {
        std::vector<int> r;
        for (const auto& x : fake.validos()) r.push_back(x.corpo["detalhe"]["n"].get<int>());
        return r;
    }

    // Lets events out even when the test runner variable is set. It is optional so that a case can
    // drop it with reset() and put it back with emplace().
    std::optional<PermitirSobTeste> permitir{std::in_place};
    FakeAnalytics fake;
    QTemporaryDir pasta;
    QString ca;
    // Guards configuracao, ligada and avisos, which the callbacks use as well as the test body.
    std::mutex m;
    Configuracao configuracao;
    bool ligada = true;
    QStringList avisos;
};

}  // namespace

// Mixes usage and error events to show that both kinds share one queue: the four requests must
// arrive in call order, although they go to two paths.
TEST_F(ColetaTest, EachEventArrivesWithItsExactBodyAndHeaders)
{
    DadosEvento uso;
    uso.evento = QStringLiteral("Limpar XMLs");
    uso.idCliente = QStringLiteral("4711");
    uso.detalhe["nome"] = "Tarmelo";
    uso.detalhe["qtdXmlsApagados"] = 12;
    uso.detalhe["lista"] = Json::array({Json{{"formaPagamento", nullptr}}});
    ColetaDados::event(uso);

    // Leaves idCliente, notificar and stackTrace unset, so the expected body shows their defaults:
    // "0", false and the text "null".
    DadosErro semPilha;
    semPilha.evento = QStringLiteral("Manifestação DFe");
    semPilha.erro = QStringLiteral("cStat não tratado em Manifestação DFe");
    semPilha.detalhe["cStat"] = "999";
    ColetaErros::event(semPilha);

    DadosErro comPilha;
    comPilha.evento = QStringLiteral("Sincronização Venda");
    comPilha.erro = QStringLiteral("Venda inválida");
    comPilha.notificar = true;
    comPilha.stackTrace = QStringLiteral("#0 validar\n#1 salvar");
    ColetaErros::event(comPilha);

    ColetaDados::realizouLogin(Json{{"usuario", "caixa1"}}, QStringLiteral("9"));
    ASSERT_TRUE(Coleta::aguardar(10s));

    // The device fields that open each body. The piece has no opening brace and ends in a comma,
    // so that the event's own fields can be joined on. Bodies are compared as text, so a changed
    // key order fails too.
    const std::string aparelho =
        R"("versaoProduto":"3.2.1","serialDispositivo":"SER-1","modeloDispositivo":"Não identificado",)"
        R"("sistemaOperacional":"Linux","versaoSistemaOperacional":"Debian GNU/Linux 12",)";
    // Within the raw strings, \n is a backslash and an n, which is the JSON escape of the real
    // line break set in comPilha.stackTrace.
    const struct {
        const char* caminho;
        std::string corpo;
    } esperados[] = {
        {"Main/Inserir", "{" + aparelho + R"("evento":"Limpar XMLs","idCliente":"4711","produto":"Quelvo Vendas",)"
                                          R"("detalhe":{"nome":"Tarmelo","qtdXmlsApagados":12,"lista":[{"formaPagamento":null}]}})"},
        {"Main/Erro", "{" + aparelho + R"("evento":"Manifestação DFe","idCliente":"0","produto":"Quelvo Vendas",)"
                                       R"("detalhe":{"cStat":"999"},"erro":"cStat não tratado em Manifestação DFe",)"
                                       R"("notificar":false,"stackTrace":"null"})"},
        {"Main/Erro", "{" + aparelho + R"("evento":"Sincronização Venda","idCliente":"0","produto":"Quelvo Vendas",)"
                                       R"("detalhe":{},"erro":"Venda inválida","notificar":true,"stackTrace":"#0 validar\n#1 salvar"})"},
        {"Main/Inserir", "{" + aparelho + R"("evento":"Login","idCliente":"9","produto":"Quelvo Vendas","detalhe":{"usuario":"caixa1"}})"},
    };
    const auto recebidos = fake.recebidos();
    // Must stop the test on a mismatch, since the loop below uses the same index in both lists.
    ASSERT_EQ(recebidos.size(), std::size(esperados));
    for (size_t i = 0; i < recebidos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recebidos[i].caminho, esperados[i].caminho);
        EXPECT_EQ(recebidos[i].status, 200);
        EXPECT_EQ(recebidos[i].pedido.body, esperados[i].corpo);
        EXPECT_EQ(recebidos[i].pedido.header("accept"), "*");
        EXPECT_EQ(recebidos[i].pedido.header("Content-Type"), "application/json");
        EXPECT_EQ(recebidos[i].pedido.header("Chave"), FakeAnalytics::kChave);
    }
    EXPECT_TRUE(avisosAgora().isEmpty());
}

TEST_F(ColetaTest, AnyAnswerCountsAsDeliveredAndALostAnswerIsNeverSentAgain)
{
    // A wrong key (401), a 500, an answer past the time-out and an answer cut off: each event
    // reached the service once and the next one goes on.
    fake.setLentidao(1500ms);
    // Faults are used up in the order they are queued: event 1 gets the 500, event 2 the slow
    // answer, event 3 the cut one, and event 4 a normal answer.
    fake.falhar(FakeAnalytics::Falha::erro500);
    fake.falhar(FakeAnalytics::Falha::lento);
    fake.falhar(FakeAnalytics::Falha::cortada);
    for (int i = 1; i <= 4; ++i) ColetaDados::event(evento(i));
    ASSERT_TRUE(Coleta::aguardar(10s));
    {
        // The key changes only after the first four events are through, so only event 5 goes out
        // with the wrong one.
        std::lock_guard lock(m);
        configuracao.chave = QStringLiteral("0000");
    }
    ColetaDados::event(evento(5));
    ASSERT_TRUE(Coleta::aguardar(10s));

    const auto recebidos = fake.recebidos();
    ASSERT_EQ(recebidos.size(), 5u);
    std::vector<int> status;
    for (size_t i = 0; i < recebidos.size(); ++i) {
        EXPECT_EQ(recebidos[i].corpo["detalhe"]["n"], int(i) + 1);
        status.push_back(recebidos[i].status);
    }
    // These are the statuses the fake recorded, not what the sender saw: events 2 and 3 count as
    // 200 although their answers came late or broken off. Five requests for five events rule out a
    // repeat.
    EXPECT_EQ(status, (std::vector<int>{500, 200, 200, 200, 401}));
    EXPECT_TRUE(avisosAgora().isEmpty());
}

TEST_F(ColetaTest, AnOutageKeepsTheEventsInOrderAndIsOneMessage)
{
    fake.desligar();
    for (int i = 1; i <= 5; ++i) ColetaDados::event(evento(i));
    // Several retries pass while it is down (50 ms doubling to 400 ms).
    std::this_thread::sleep_for(700ms);
    // With the service off no request reaches it, so the later list 1 to 5 comes wholly from
    // events kept in the queue.
    EXPECT_EQ(fake.recebidos().size(), 0u);
    fake.religar();
    ASSERT_TRUE(Coleta::aguardar(10s));
    EXPECT_EQ(numeros(), (std::vector<int>{1, 2, 3, 4, 5}));
    const QStringList a = avisosAgora();
    // Five waiting events and several failed tries still give one warning, because it belongs to
    // the outage and not to an event or a try.
    ASSERT_EQ(a.size(), 1);
    EXPECT_TRUE(a[0].contains(QStringLiteral("serviço inacessível"))) << a[0].toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("conexão recusada"))) << a[0].toStdString();
    // The warning text must not give away the key.
    EXPECT_FALSE(a[0].contains(QString::fromLatin1(FakeAnalytics::kChave)));

    // A second outage is a message of its own.
    fake.desligar();
    ColetaDados::event(evento(6));
    std::this_thread::sleep_for(200ms);
    fake.religar();
    ASSERT_TRUE(Coleta::aguardar(10s));
    // The list keeps growing over the test, so 2 means one new warning for the second outage.
    EXPECT_EQ(avisosAgora().size(), 2);
    EXPECT_EQ(numeros().back(), 6);
}

TEST_F(ColetaTest, AFullQueueDropsItsOldestAndSaysHowManyOnce)
{
    // The first post hangs past the time-out while 600 more wait.
    fake.setLentidao(1500ms);
    fake.falhar(FakeAnalytics::Falha::lento);
    ColetaDados::event(evento(0));
    // Event 0 must have left the queue before the flood starts. Were it still waiting, it would be
    // the oldest and be dropped in place of a later one.
    ASSERT_TRUE(fake.aguardar(1, 5s));
    // The count is compared as a difference, so drops counted earlier do not matter.
    const int antes = Coleta::descartados();
    for (int i = 1; i <= 600; ++i) ColetaDados::event(evento(i));
    ASSERT_TRUE(Coleta::aguardar(30s));
    // 600 events wait behind the one being sent and 500 are kept, so 600 - 500 = 100 are dropped,
    // numbers 1 to 100.
    EXPECT_EQ(Coleta::descartados() - antes, 100);

    // Event 0 was already on its way, then come the 500 survivors, 101 to 600.
    std::vector<int> esperado{0};
    for (int i = 101; i <= 600; ++i) esperado.push_back(i);
    std::vector<int> todos;
    for (const auto& x : fake.recebidos()) todos.push_back(x.corpo["detalhe"]["n"].get<int>());
    EXPECT_EQ(todos, esperado);
    // Drops are not announced while the sender runs. The total comes once, when it is stopped.
    EXPECT_TRUE(avisosAgora().isEmpty());
    Coleta::encerrar();
    const QStringList a = avisosAgora();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0], QStringLiteral("Coleta de dados: 100 eventos descartados com a fila cheia."));
}

TEST_F(ColetaTest, ABurstArrivesWholeAndInOrderWhenTheQueueKeepsUp)
{
    int enviados = 0;
    for (int lote = 0; lote < 4; ++lote) {
        // 250 events stay under the 500 the queue holds, and the wait after each batch empties it.
        // The counter runs on across batches, giving 0 to 999.
        for (int i = 0; i < 250; ++i) ColetaDados::event(evento(enviados++));
        ASSERT_TRUE(Coleta::aguardar(60s));
    }
    const std::vector<int> n = numeros();
    ASSERT_EQ(n.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(n[size_t(i)], i);
}

TEST_F(ColetaTest, ADeadOrSlowServiceNeverHoldsUpTheCaller)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    // The cases run in this order and each changes the state the one before it left: the second
    // has to switch the service back on first.
    const Caso casos[] = {
        {"recusando", [&] { fake.desligar(); }},
        {"lento", [&] {
             fake.religar();
             fake.setLentidao(1500ms);
             fake.falhar(FakeAnalytics::Falha::lento, 1000);
         }},
        {"endereço inexistente", [&] {
             // The lock ends with the lambda, before events are queued. Names under .invalid are
             // reserved and do not resolve, so this case fails at the name look-up.
             std::lock_guard lock(m);
             configuracao.baseUrl = QStringLiteral("https://coleta.invalid/api/");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        const auto inicio = std::chrono::steady_clock::now();
        auto pior = std::chrono::nanoseconds(0);
        for (int i = 0; i < 1000; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            ColetaDados::event(evento(i));
            pior = std::max(pior, std::chrono::steady_clock::now() - t0);
        }
        const auto total = std::chrono::steady_clock::now() - inicio;
        // A single call that waited for a slow answer would use up the 500 ms by itself, so both
        // limits show that queuing does not wait for the network.
        EXPECT_LT(total, 500ms);
        EXPECT_LT(pior, 50ms);
        // Leaving is bounded too: the sender gets its two seconds and no more.
        const auto saida0 = std::chrono::steady_clock::now();
        Coleta::encerrar();
        // The sender is given 2000 ms to finish, and the other 2000 ms are slack for a busy
        // machine.
        EXPECT_LT(std::chrono::steady_clock::now() - saida0, 4000ms);
    }
}

TEST_F(ColetaTest, SwitchedOffOrUnderTheTestRunnerNothingIsSent)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    // Each case undoes the setting changed by the one before, so that exactly one thing is missing
    // at a time.
    const Caso casos[] = {
        {"desligada", [&] { std::lock_guard lock(m); ligada = false; }},
        {"sem endereço", [&] { std::lock_guard lock(m); ligada = true; configuracao.baseUrl.clear(); }},
        {"sem chave", [&] {
             std::lock_guard lock(m);
             configuracao.baseUrl = QString::fromStdString(fake.baseUrl());
             configuracao.chave.clear();
         }},
    };
    // Counts look-ups of the serial number, to show that a refused event costs no device query.
    int reads = 0;
    FontesDispositivo contadas;
    contadas.serial = [&reads] { ++reads; return std::optional<QString>(); };
    Coleta::definirFontes(contadas);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        ColetaDados::event(evento(1));
        ColetaErros::event(DadosErro{});
        EXPECT_TRUE(Coleta::aguardar(1s));
    }
    {
        // The key comes back so that the test runner check alone can hold back event 2.
        std::lock_guard lock(m);
        configuracao.chave = QString::fromLatin1(FakeAnalytics::kChave);
    }
    // The toolkit's test runner without the guard.
    qputenv("QUELVO_TEST_RUNNER", "1");
    permitir.reset();
    // Refused at the moment of the call and not kept for later: only event 3 arrives, although
    // sending is allowed again before the wait.
    ColetaDados::event(evento(2));
    permitir.emplace();
    ColetaDados::event(evento(3));  // lifted again: this one goes
    // Unset before the ASSERT, which leaves the function on failure and would otherwise leave the
    // variable set for later tests.
    qunsetenv("QUELVO_TEST_RUNNER");
    ASSERT_TRUE(Coleta::aguardar(10s));
    EXPECT_EQ(numeros(), (std::vector<int>{3}));
    EXPECT_EQ(reads, 1);  // nothing gathered for the events not sent
}
