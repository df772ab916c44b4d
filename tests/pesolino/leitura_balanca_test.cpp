#include <QProcess>

#include <gtest/gtest.h>

#include "fake_balanca.h"
#include "pesolino_test_support.h"
#include "pesolino/src/serial/dispositivo_serial.h"

using namespace pesolino_test;
using test_support::FakeBalanca;
using Passo = FakeBalanca::Passo;

namespace {

const QString kSemPeso =
    QStringLiteral("Não foi possível obter o peso da balança.\nVerifique se existe peso sobre a balança e tente novamente.");

class LeituraBalancaTest : public ::testing::Test {
protected:
    BalancaConfig config(const QString& porta, EnumModeloBalanca modelo = EnumModeloBalanca::toledo, int sleep = 100) const
    {
        return BalancaConfig(modelo, porta, 4800, 8, EnumParity::none, EnumStopBits::one, sleep, 3000);
    }
    QString porta() const { return QString::fromStdString(balanca.caminho()); }
    Resultado ler(const BalancaConfig& c, SerialPluginImpl* serial = nullptr)
    {
        AmbienteLeituraBalanca amb;
        amb.esperar = esperas.funcao();
        amb.serial = serial;
        return rodar(LeituraBalanca::lerPeso(c, amb));
    }
    std::vector<int> pedidas() const { return *esperas.pedidas; }

    FakeBalanca balanca;
    Esperas esperas;
};

// The exchange as the scale sees it: one request per reading, the waits in the protocol's order,
// the port closed after each reading.
TEST_F(LeituraBalancaTest, AFirstGoodAnswerIsTheWeightAfterOneRequest)
{
    balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("01250"))});
    const Resultado r = ler(config(porta()));
    ASSERT_TRUE(r.peso) << r.erro.toStdString();
    EXPECT_DOUBLE_EQ(*r.peso, 1.25);
    EXPECT_EQ(balanca.recebidos(), std::string("\x05"));
    EXPECT_EQ(pedidas(), (std::vector<int>{400, 100}));
    EXPECT_TRUE(balanca.esperarFechamentos(1));
}

TEST_F(LeituraBalancaTest, RetriesFollowWhatEachAnswerWas)
{
    struct Caso {
        const char* nome;
        std::deque<Passo> roteiro;
        EnumModeloBalanca modelo;
        std::optional<double> kg;
        QString erro;
        int requisicoes;
        std::vector<int> esperas;
    };
    const std::string zero = FakeBalanca::quadroEtx("00000");
    const std::vector<Caso> casos{
        // A zero is read again at once, four times, then the scale is asked to be loaded.
        {"zero sempre", {Passo::responder(zero)}, EnumModeloBalanca::toledo, std::nullopt, kSemPeso, 4,
         {400, 100, 400, 100, 400, 100, 400, 100}},
        // Unstable and silent readings wait 300 ms, also after the fourth.
        {"silencio", {Passo::silencio()}, EnumModeloBalanca::toledo, std::nullopt, kSemPeso, 4,
         {400, 100, 300, 400, 100, 300, 400, 100, 300, 400, 100, 300}},
        {"instavel e depois peso", {Passo::responder(FakeBalanca::quadroEtx("IIIII")), Passo::responder(FakeBalanca::quadroCr("02.500"))},
         EnumModeloBalanca::toledo, 2.5, {}, 2, {400, 100, 300, 400, 100}},
        {"zero e depois peso", {Passo::responder(zero), Passo::responder(FakeBalanca::quadroEtx("00750"))}, EnumModeloBalanca::toledo,
         0.75, {}, 2, {400, 100, 400, 100}},
        // The answer comes long after the look: nothing waiting, read again.
        {"resposta depois da pausa", {Passo::responder(FakeBalanca::quadroEtx("01250"), 2000), Passo::responder(FakeBalanca::quadroEtx("01250"))},
         EnumModeloBalanca::toledo, 1.25, {}, 2, {400, 100, 300, 400, 100}},
        // Half a frame at the read (the rest comes long after) is no frame: unstable, read again.
        {"quadro partido", {Passo::dividir("\x02" "012", "50\x03", 2000), Passo::responder(FakeBalanca::quadroEtx("01250"))},
         EnumModeloBalanca::toledo, 1.25, {}, 2, {400, 100, 300, 400, 100}},
        {"negativo sem repetir", {Passo::responder(FakeBalanca::quadroEtx("NNNNN"))}, EnumModeloBalanca::toledo, std::nullopt,
         QStringLiteral("Peso negativo.\nValor retornado pela balança: \"NNNNN\""), 1, {400, 100}},
        {"bytes acima de 127", {Passo::responder("\x02" "0\xC3\xA9" "50\x03")}, EnumModeloBalanca::toledo, std::nullopt,
         BalancaNoDataAvailableException::texto(), 1, {400, 100}},
        {"urano", {Passo::responder("PESO L: 1,250 kg\r\n")}, EnumModeloBalanca::urano, 1.25, {}, 1, {400, 100}},
        {"urano sem valor", {Passo::responder("PESO:    kg")}, EnumModeloBalanca::urano, std::nullopt,
         QStringLiteral("Peso inválido\nValor retornado pela balança: \"PESO:    kg\""), 1, {400, 100}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FakeBalanca fake;
        fake.roteiro(c.roteiro);
        Esperas e;
        AmbienteLeituraBalanca amb;
        amb.esperar = e.funcao();
        const Resultado r = rodar(LeituraBalanca::lerPeso(config(QString::fromStdString(fake.caminho()), c.modelo), amb));
        if (c.kg) {
            ASSERT_TRUE(r.peso) << r.erro.toStdString();
            EXPECT_DOUBLE_EQ(*r.peso, *c.kg);
        } else {
            EXPECT_FALSE(r.peso);
            EXPECT_EQ(r.erro, c.erro);
        }
        EXPECT_EQ(fake.requisicoes(), c.requisicoes);
        EXPECT_EQ(*e.pedidas, c.esperas);
        // Every reading closed the port before the outcome was handed on.
        EXPECT_TRUE(fake.esperarFechamentos(c.requisicoes));
    }
}

TEST_F(LeituraBalancaTest, PortAndLineSettingsFailuresAreNotRetriedAndSendNothing)
{
    struct Caso {
        const char* nome;
        BalancaConfig config;
        QString erro;
    };
    auto com = [&](int bits, EnumParity p, EnumStopBits s) {
        return BalancaConfig(EnumModeloBalanca::toledo, porta(), 4800, bits, p, s, 100, 3000);
    };
    const std::vector<Caso> casos{
        {"porta inexistente", config(QStringLiteral("/dev/quelvo-nao-existe")), LeituraBalancaErroPorta::texto()},
        {"porta em branco", config(QStringLiteral("  ")), LeituraBalancaErroPorta::texto()},
        // Only the word as written asks for detection; in capitals it is a port name.
        {"automatica em maiusculas", config(QStringLiteral("AUTOMÁTICA")), LeituraBalancaErroPorta::texto()},
        {"bits de dados 9", com(9, EnumParity::none, EnumStopBits::one),
         QStringLiteral("Não foi possível configurar a porta de comunicação da balança.")},
        {"sem stop bits", com(8, EnumParity::none, EnumStopBits::none),
         QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação.")},
#ifndef _WIN32
        {"um e meio", com(8, EnumParity::even, EnumStopBits::onePointFive),
         QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação.")},
#endif
        {"sem paridade", BalancaConfig(EnumModeloBalanca::toledo, porta(), 4800, 8, std::nullopt, EnumStopBits::one, 100, 3000),
         QStringLiteral("Selecione a forma de paridade da comunicação.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        esperas.pedidas->clear();
        const Resultado r = ler(c.config);
        EXPECT_FALSE(r.peso);
        EXPECT_EQ(r.erro, c.erro);
        EXPECT_TRUE(esperas.pedidas->empty());
    }
    EXPECT_EQ(balanca.requisicoes(), 0);
    // The port the failed settings opened is free again: a good reading goes through at once.
    balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("00100"))});
    const Resultado r = ler(config(porta()));
    ASSERT_TRUE(r.peso) << r.erro.toStdString();
    EXPECT_DOUBLE_EQ(*r.peso, 0.1);
}

TEST(DispositivoSerial, StoredCodesMapToQSerialPortsOwnNumbers)
{
    // QSerialPort: NoParity 0, EvenParity 2, OddParity 3, SpaceParity 4, MarkParity 5.
    const std::vector<std::pair<int, int>> paridades{{0, 0}, {1, 3}, {2, 2}, {3, 5}, {4, 4}, {5, -1}, {-1, -1}};
    for (auto [codigo, qt] : paridades) EXPECT_EQ(codigos_serial::paridade(codigo), qt) << codigo;
#ifdef _WIN32
    const int umEMeio = 3;
#else
    const int umEMeio = -1;
#endif
    const std::vector<std::pair<int, int>> stops{{0, -1}, {1, 1}, {2, 2}, {3, umEMeio}, {4, -1}};
    for (auto [codigo, qt] : stops) EXPECT_EQ(codigos_serial::stopBits(codigo), qt) << codigo;
}

TEST_F(LeituraBalancaTest, BothStopBitsAPortHereTakesReachIt)
{
    // A pseudo-terminal keeps no parity bit and only 8 data bits (the kernel clears the rest), so
    // the parity codes are checked by their mapping above.
    for (EnumParity p : {EnumParity::none}) {
        for (EnumStopBits s : {EnumStopBits::one, EnumStopBits::two}) {
            SCOPED_TRACE(Parity::toString(p).toStdString() + " " + StopBits::toString(s).toStdString());
            balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("00200"))});
            const Resultado r = ler(BalancaConfig(EnumModeloBalanca::toledo, porta(), 9600, 8, p, s, 100, 3000));
            ASSERT_TRUE(r.peso) << r.erro.toStdString();
            EXPECT_DOUBLE_EQ(*r.peso, 0.2);
        }
    }
}

TEST_F(LeituraBalancaTest, APortHeldElsewhereIsAPortFailure)
{
    DispositivoSerial outro(porta());
    ASSERT_TRUE(outro.openReadWrite());
    const Resultado r = ler(config(porta()));
    EXPECT_EQ(r.erro, LeituraBalancaErroPorta::texto());
    outro.close();
    outro.dispose();
    balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("01000"))});
    const Resultado depois = ler(config(porta()));
    ASSERT_TRUE(depois.peso) << depois.erro.toStdString();
    EXPECT_DOUBLE_EQ(*depois.peso, 1.0);
}

TEST_F(LeituraBalancaTest, AHangUpMidReadingIsACommunicationFailure)
{
    balanca.roteiro({Passo::desligar("\x02" "01")});
    const Resultado r = ler(config(porta()));
    EXPECT_FALSE(r.peso);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_EQ(balanca.requisicoes(), 1);
    EXPECT_TRUE(r.erro == QStringLiteral("Falha na comunicação com a balança.") || r.erro == LeituraBalancaErroPorta::texto())
        << r.erro.toStdString();
}

// Detection opens each listed port, waits and takes the first that has bytes waiting; it sends
// nothing and leaves the line settings alone. The reading then asks the found port.
TEST_F(LeituraBalancaTest, AutomaticDetectionFindsTheScaleThatIsSending)
{
    FakeBalanca calada;
    FakeBalanca enviando;
    enviando.transmitir(FakeBalanca::quadroEtx("00300"), 5);
    enviando.roteiro({Passo::responder(FakeBalanca::quadroEtx("00300"))});
    PortasListadas portas({QStringLiteral("/dev/quelvo-nao-existe"), QString::fromStdString(calada.caminho()),
                           QString::fromStdString(enviando.caminho())});
    const Resultado r = ler(config(BalancaConfig::automatica()), &portas);
    ASSERT_TRUE(r.peso) << r.erro.toStdString();
    EXPECT_DOUBLE_EQ(*r.peso, 0.3);
    EXPECT_TRUE(calada.recebidos().empty());
    EXPECT_TRUE(calada.esperarFechamentos(1));
    EXPECT_EQ(enviando.requisicoes(), 1);
    // The missing port is skipped without a wait; the two others are looked at 400 ms each.
    EXPECT_EQ(pedidas(), (std::vector<int>{400, 400, 400, 100}));

    PortasListadas nenhuma({QString::fromStdString(calada.caminho())});
    esperas.pedidas->clear();
    const Resultado sem = ler(config(BalancaConfig::automatica()), &nenhuma);
    EXPECT_EQ(sem.erro, LeituraBalancaErroPorta::texto());
    EXPECT_EQ(pedidas(), (std::vector<int>{400}));
}

TEST_F(LeituraBalancaTest, TheDefaultWaitsAreTheProtocolsOwn)
{
    // Nothing injected: the QTimer waits of the protocol, 400 ms and the sleep.
    balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("01250"))});
    const Resultado r = rodar(LeituraBalanca::lerPeso(config(porta(), EnumModeloBalanca::toledo, 50)));
    ASSERT_TRUE(r.peso) << r.erro.toStdString();
    EXPECT_GE(r.ms, 450);
    EXPECT_LT(r.ms, 1500);
}

// A process killed after its request leaves the port usable: another opens it and reads at once.
TEST_F(LeituraBalancaTest, APortHolderKilledMidReadingLeavesThePortUsable)
{
    balanca.roteiro({Passo::silencio(), Passo::responder(FakeBalanca::quadroEtx("01500"))});
    QProcess segurando;
    segurando.start(QStringLiteral(BALANCA_KILL_CHILD), {QStringLiteral("segurar"), porta()});
    ASSERT_TRUE(segurando.waitForStarted(10000));
    ASSERT_TRUE(balanca.esperarRequisicoes(1, std::chrono::seconds(10)));
    segurando.kill();
    ASSERT_TRUE(segurando.waitForFinished(10000));

    QProcess lendo;
    lendo.start(QStringLiteral(BALANCA_KILL_CHILD), {QStringLiteral("ler"), porta()});
    ASSERT_TRUE(lendo.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(lendo.readAllStandardOutput()).trimmed(), QStringLiteral("PESO 1.5"))
        << lendo.readAllStandardError().toStdString();
    EXPECT_EQ(balanca.requisicoes(), 2);
}

}  // namespace
