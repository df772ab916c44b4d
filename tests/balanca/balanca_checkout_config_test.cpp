/*
 * Checks the checkout scale configuration from its stored row up to its controller, without
 * needing a real scale. completa() supplies a valid, enabled record that the cases then damage,
 * and falhaDe() turns the resulting AppException into its message, so success and failure both
 * compare as strings. The database fixture queries the table directly beside the service, which
 * lets a test count rows or plant values the service would refuse. The controller fixture adds a
 * port list chosen by the test, a replaceable weight reader and a counter of page closings.
 * Controller operations are asynchronous, so each is started as a task and waited for before its
 * effects are checked.
 */
#include <gtest/gtest.h>

#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/balanca_checkout_config/controllers/balanca_checkout_config_controller.h"
#include "modules/administrativo/balanca_checkout_config/services/balanca_checkout_config_service.h"
#include "pesolino/src/balanca_config.h"
#include "pesolino/src/serial/serial_plugin.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Returns the message of the AppException thrown by f, or an empty string when f finishes
// normally. Other exception types are not caught here, so they reach the test framework and fail
// the test instead of passing for a validation message.
QString falhaDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// Starts from the factory defaults and fills in just what they leave open: the switch, the model
// and the port. The rest stays at 4800 baud, 8 bits, no parity, one stop bit, sleep 100 and time
// limit 3000, so a change to the defaults also changes this record.
BalancaCheckoutConfigDto completa()
{
    BalancaCheckoutConfigDto d = BalancaCheckoutConfigStoreFactory::padrao()->toDto();
    d.habilitada = true;
    d.modeloBalanca = EnumModeloBalanca::toledo;
    d.porta = QStringLiteral("COM1");
    return d;
}

// Replaces the port enumeration so that the offered list does not depend on the machine running
// the tests. The list is read at the time of the call, so a test has to fill it before the
// controller loads.
class PortasDaMaquina : public SerialPluginImpl {
public:
    QStringList portas;
    QStringList listarPortasDisponiveis() override { return portas; }
};

class BalancaCheckoutConfigTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    // Counts with plain SQL because getFirst() returns one record at most and would hide a
    // duplicate row.
    int linhas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM balanca_checkout_config")).toInt(); }
    BalancaCheckoutConfigService service;
    // Used directly to run validate() on its own, with no write involved.
    BalancaCheckoutConfigRepositoryLocal repo;
};

TEST_F(BalancaCheckoutConfigTest, DefaultsBeforeAnythingWasSaved)
{
    EXPECT_FALSE(service.getFirst().has_value());
    const BalancaCheckoutConfigDto d = BalancaCheckoutConfigStoreFactory::padrao()->toDto();
    EXPECT_FALSE(d.habilitada);
    EXPECT_EQ(d.baudRate, 4800);
    EXPECT_EQ(d.bits, 8);
    EXPECT_EQ(d.parity, EnumParity::none);
    EXPECT_EQ(d.stopBits, EnumStopBits::one);
    EXPECT_EQ(d.sleep, 100);
    EXPECT_EQ(d.tempoLimite, 3000);
    // Both optionals are covered at once: the expression is true as soon as either the model or
    // the port holds a value.
    EXPECT_FALSE(d.modeloBalanca || d.porta);
    // The default record has an id although no row exists yet, so the presence of an id does not
    // mean that the record was saved.
    EXPECT_TRUE(d.base.id.has_value());
    EXPECT_EQ(BalancaCheckoutConfigStoreFactory::padrao()->toString(),
              QStringLiteral("habilitada: false\nmodeloBalanca: null\nporta: null\nbaudRate: 4800\nbits: 8\nparity: EnumParity.none\n"
                             "stopBits: EnumStopBits.one\nsleep: 100\ntempoLimite: 3000"));
}

TEST_F(BalancaCheckoutConfigTest, ValidationChecksInOrderOnlyWhenEnabled)
{
    // One damaged record and the message it must give. Most cases also break a field that is
    // checked later, so the message shows which check ran first and not merely that one failed.
    struct Caso {
        const char* nome;
        std::function<void(BalancaCheckoutConfigDto&)> mudar;
        QString mensagem;
    };
    // The order is model, baud rate, port, data bits, parity, stop bits, sleep, time limit. For
    // example, the second case clears the baud rate and blanks the port, and the baud message must
    // win. A port made of spaces counts as missing. One and a half stop bits is expected to be
    // refused only outside Windows, hence the conditional case.
    const std::vector<Caso> casos{
        {"sem modelo nem porta", [](auto& d) { d.modeloBalanca.reset(); d.porta.reset(); }, QStringLiteral("Selecione o modelo da balança.")},
        {"sem baud e porta em branco", [](auto& d) { d.baudRate.reset(); d.porta = QStringLiteral(" "); },
         QStringLiteral("Informe a velocidade da comunicação (\"baud rate\").")},
        {"porta so espacos", [](auto& d) { d.porta = QStringLiteral("   "); }, QStringLiteral("Informe a porta de comunicação.")},
        {"sem bits", [](auto& d) { d.bits.reset(); d.parity.reset(); }, QStringLiteral("Informe os bits de dados da comunicação.")},
        {"sem paridade", [](auto& d) { d.parity.reset(); d.stopBits.reset(); }, QStringLiteral("Selecione a forma de paridade da comunicação.")},
        {"sem stop bits", [](auto& d) { d.stopBits.reset(); d.sleep.reset(); },
         QStringLiteral("Selecione os bits de parada da comunicação (\"stop bits\").")},
        {"stop bits none", [](auto& d) { d.stopBits = EnumStopBits::none; d.sleep.reset(); },
         QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação.")},
#ifndef _WIN32
        {"stop bits um e meio", [](auto& d) { d.stopBits = EnumStopBits::onePointFive; },
         QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação.")},
#endif
        {"sem sleep", [](auto& d) { d.sleep.reset(); d.tempoLimite.reset(); }, QStringLiteral("Informe o sleep da comunicação.")},
        {"sem tempo limite", [](auto& d) { d.tempoLimite.reset(); }, QStringLiteral("Informe o tempo limite da comunicação.")},
        {"completa", [](auto&) {}, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh record for each case keeps the damage of one case from leaking into the next.
        BalancaCheckoutConfigDto d = completa();
        c.mudar(d);
        EXPECT_EQ(falhaDe([&] { repo.validate(d, false); }), c.mensagem);
        // Switched off, anything is kept.
        d.habilitada = false;
        // The same damaged record is used again, so the switch is the only difference between
        // refusal and acceptance.
        EXPECT_EQ(falhaDe([&] { repo.validate(d, false); }), QString());
    }
    // With the switch off even a record with no settings at all must pass; the id is the one field
    // filled in by hand.
    BalancaCheckoutConfigDto vazia;
    vazia.base.id = QStringLiteral("x");
    EXPECT_EQ(falhaDe([&] { repo.validate(vazia, false); }), QString());
    // A refused record is not written.
    BalancaCheckoutConfigDto semModelo = completa();
    semModelo.modeloBalanca.reset();
    // Saving runs the same validation, so the message matches the direct call, and the row count
    // shows that the refusal left nothing behind.
    EXPECT_EQ(falhaDe([&] { service.saveOrUpdate(semModelo); }), QStringLiteral("Selecione o modelo da balança."));
    EXPECT_EQ(linhas(), 0);
}

TEST_F(BalancaCheckoutConfigTest, OneRowSavedThenUpdatedAndReadBack)
{
    BalancaCheckoutConfigDto d = completa();
    // These values differ from the defaults, so a column that was not written or not read back
    // would show up as a default in the comparisons below.
    d.modeloBalanca = EnumModeloBalanca::urano;
    d.parity = EnumParity::space;
    d.stopBits = EnumStopBits::two;
    d.porta = QStringLiteral("/dev/ttyUSB0");
    service.saveOrUpdate(d);
    d.baudRate = 19200;
    // The id is unchanged between the two saves, so the second must update the row of the first. A
    // count of 2 would mean that it inserted another.
    service.saveOrUpdate(d);
    EXPECT_EQ(linhas(), 1);
    const std::optional<BalancaCheckoutConfigDto> lido = service.getFirst();
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->base.id, d.base.id);
    EXPECT_TRUE(lido->habilitada);
    EXPECT_EQ(lido->modeloBalanca, EnumModeloBalanca::urano);
    EXPECT_EQ(lido->porta, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(lido->baudRate, 19200);
    EXPECT_EQ(lido->parity, EnumParity::space);
    EXPECT_EQ(lido->stopBits, EnumStopBits::two);
    // Pins the codes in the table, which existing rows depend on: space is 4, two stop bits is 2,
    // urano is 4 and true is 1. In SQL, joining with a NULL gives NULL, so an empty column would
    // fail the comparison too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT parity || ',' || stop_bits || ',' || modelo_balanca || ',' || habilitada "
                                         "FROM balanca_checkout_config"))
                  .toString(),
              QStringLiteral("4,2,4,1"));
    // The device's own row: nothing queued for the centralised base.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                                         "'balanca_checkout_config'"))
                  .toInt(),
              0);
}

TEST_F(BalancaCheckoutConfigTest, RowsAsStoredAreReadByCode)
{
    // Plants a row by raw SQL, bypassing validation. The table is emptied first so that getFirst()
    // can find no other row. The values follow the column order from habilitada to tempo_limite;
    // the id and creation time are fixed.
    auto inserir = [&](const QString& valores) {
        db().execute(QStringLiteral("DELETE FROM balanca_checkout_config"));
        db().execute(QStringLiteral("INSERT INTO balanca_checkout_config (id_balanca_checkout_config, data_hora_criado, habilitada, "
                                    "modelo_balanca, porta, baud_rate, bits, parity, stop_bits, sleep, tempo_limite) VALUES ('b', "
                                    "'2024-01-02T10:00:00', ") +
                     valores + QLatin1Char(')'));
    };
    // Read in column order: switch 2, model 1 (upx), COM3, 9600 baud, 7 bits, parity 3 (mark),
    // stop bits 3 (one and a half), sleep 50 and no time limit.
    inserir(QStringLiteral("2, 1, 'COM3', 9600, 7, 3, 3, 50, NULL"));
    std::optional<BalancaCheckoutConfigDto> r = service.getFirst();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->habilitada);  // only 1 is true
    EXPECT_EQ(r->modeloBalanca, EnumModeloBalanca::upx);
    EXPECT_EQ(r->parity, EnumParity::mark);
    EXPECT_EQ(r->stopBits, EnumStopBits::onePointFive);
    EXPECT_FALSE(r->tempoLimite.has_value());
    // Parity 9 and stop bits 7 match no enum value. They must read as absent, leaving the record
    // loadable so that the user can choose again.
    inserir(QStringLiteral("1, 0, NULL, NULL, NULL, 9, 7, NULL, NULL"));
    r = service.getFirst();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->parity.has_value());
    EXPECT_FALSE(r->stopBits.has_value());
    EXPECT_FALSE(r->porta.has_value());
    // The model is treated more strictly than parity and stop bits: both a NULL and the unknown
    // code 7 make the whole read fail with a message.
    for (const QString& modelo : {QStringLiteral("NULL"), QStringLiteral("7")}) {
        inserir(QStringLiteral("1, ") + modelo + QStringLiteral(", 'COM1', 4800, 8, 0, 1, 100, 3000"));
        EXPECT_FALSE(falhaDe([&] { service.getFirst(); }).isEmpty()) << modelo.toStdString();
    }
}

TEST_F(BalancaCheckoutConfigTest, AReadingNeedsThePortSpeedBitsSleepAndTimeLimit)
{
    BalancaCheckoutConfigDto d = completa();
    const BalancaConfig c = d.toBalancaConfig();
    EXPECT_EQ(c.porta, QStringLiteral("COM1"));
    EXPECT_EQ(c.baudRate, 4800);
    EXPECT_EQ(c.sleep, 100);
    // The conversion makes its own check, with the same wording as the validation, so a record
    // that never went through validate() still cannot become a BalancaConfig without a port.
    d.porta.reset();
    EXPECT_EQ(falhaDe([&] { d.toBalancaConfig(); }), QStringLiteral("Informe a porta de comunicação."));
    // Starts again from a complete record; otherwise the missing port would be reported before the
    // time limit.
    d = completa();
    d.tempoLimite.reset();
    EXPECT_EQ(falhaDe([&] { d.toBalancaConfig(); }), QStringLiteral("Informe o tempo limite da comunicação."));
}

class BalancaControllerTest : public BalancaCheckoutConfigTest {
protected:
    // Each call builds a controller with its own service, so two controllers in one test share
    // state only through the database. The serial plugin is passed as a pointer to a fixture
    // member and the close callback captures the fixture, so the controller must not outlive it.
    // Without an argument no weight reader is set, which suits the tests that never start a
    // reading.
    std::shared_ptr<BalancaCheckoutConfigController> novo(std::function<QCoro::Task<double>(BalancaConfig)> ler = {})
    {
        BalancaCheckoutConfigController::Dependencias d;
        d.service = std::make_shared<BalancaCheckoutConfigService>();
        d.serial = &portas;
        d.lerPeso = std::move(ler);
        d.fechar = [this] { ++fechou; };
        return std::make_shared<BalancaCheckoutConfigController>(std::move(d));
    }
    // Loading is a coroutine, so its results are readable only once the task is done. A failed
    // ASSERT here returns from this helper, not from the test that called it.
    void carregar(BalancaCheckoutConfigController& c)
    {
        auto t = startTask(c.load());
        ASSERT_TRUE(waitUntil([&] { return t->done; }, 5000));
        ASSERT_FALSE(t->error);
    }
    PortasDaMaquina portas;
    int fechou = 0;
};

TEST_F(BalancaControllerTest, OffersTheListedValuesAndKeepsTheStoredOnesAtTheEnd)
{
    portas.portas = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    auto c = novo();
    carregar(*c);
    EXPECT_FALSE(c->balancaCheckoutConfig.peek()->habilitada.peek());
    // "Automática" goes ahead of the ports reported by the plugin, whose order is kept.
    EXPECT_EQ(c->portasDisponiveis.peek(), (std::vector<QString>{QStringLiteral("Automática"), QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")}));
    EXPECT_EQ(c->baudRatesDisponiveis.peek(), (std::vector<int>{2400, 4800, 9600, 115200}));
    EXPECT_EQ(c->bitsDisponiveis.peek(), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_FALSE(c->canDelete());

    // Stores a port, speed and bit count that are not among the offered choices, to see that
    // loading does not drop them.
    BalancaCheckoutConfigDto d = completa();
    d.porta = QStringLiteral("/dev/ttyACM7");
    d.baudRate = 19200;
    d.bits = 9;
    service.saveOrUpdate(d);
    auto depois = novo();
    carregar(*depois);
    EXPECT_EQ(depois->portasDisponiveis.peek().back(), QStringLiteral("/dev/ttyACM7"));
    // The stored speed is appended, not sorted in: 19200 comes after 115200. Without it the
    // selection would have no matching entry in the list.
    EXPECT_EQ(depois->baudRatesDisponiveis.peek(), (std::vector<int>{2400, 4800, 9600, 115200, 19200}));
    EXPECT_EQ(depois->bitsDisponiveis.peek(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(depois->balancaCheckoutConfig.peek()->porta.peek(), QStringLiteral("/dev/ttyACM7"));
    EXPECT_TRUE(depois->toString().startsWith(QStringLiteral("isLoading: false\nformChanged: false\nbalancaCheckoutConfig: habilitada: true")))
        << depois->toString().toStdString();

    // A typed port joins the list; blank changes nothing.
    EXPECT_FALSE(depois->informarPortaManual(QStringLiteral("  ")));
    EXPECT_FALSE(depois->formChanged);
    EXPECT_TRUE(depois->informarPortaManual(QStringLiteral("com3")));
#ifdef _WIN32
    // Typed port names are put in capitals only on Windows. Elsewhere the case is kept, because
    // device paths are case sensitive.
    const QString esperada = QStringLiteral("COM3");
#else
    const QString esperada = QStringLiteral("com3");
#endif
    EXPECT_EQ(depois->balancaCheckoutConfig.peek()->porta.peek(), esperada);
    EXPECT_EQ(depois->portasDisponiveis.peek().back(), esperada);
    EXPECT_TRUE(depois->formChanged);
}

TEST_F(BalancaControllerTest, SaveWritesOneRowAndClosesDeleteIsRefused)
{
    auto c = novo();
    carregar(*c);
    // Only the fields without a usable default are set; the rest of the saved record comes from
    // the defaults that load() put in the store.
    c->balancaCheckoutConfig.peek()->setModeloBalanca(EnumModeloBalanca::elgin);
    c->balancaCheckoutConfig.peek()->setPorta(QStringLiteral("COM2"));
    c->balancaCheckoutConfig.peek()->setHabilitada(true);
    auto s = startTask(c->save());
    ASSERT_TRUE(waitUntil([&] { return s->done; }, 5000));
    EXPECT_FALSE(s->error);
    EXPECT_EQ(fechou, 1);
    EXPECT_EQ(linhas(), 1);
    EXPECT_FALSE(c->isLoading.peek());
    // A refused save leaves the page open and loading off.
    c->balancaCheckoutConfig.peek()->setSleep(std::nullopt);
    auto r = startTask(c->save());
    ASSERT_TRUE(waitUntil([&] { return r->done; }, 5000));
    ASSERT_TRUE(r->error);
    EXPECT_EQ(fechou, 1);
    EXPECT_FALSE(c->isLoading.peek());
    auto del = startTask(c->deleteRecord());
    ASSERT_TRUE(waitUntil([&] { return del->done; }));
    // The task keeps the exception instead of throwing it, so it is rethrown inside falhaDe() to
    // get at its message.
    EXPECT_EQ(falhaDe([&] { std::rethrow_exception(del->error); }), QStringLiteral("Não é permitido deletar a configuração de balança."));
}

TEST_F(BalancaControllerTest, TestChecksTheScreenValuesInOrderBeforeReading)
{
    int leituras = 0;
    // Stands in for the scale: it ignores the configuration, counts the calls and answers 1.5. The
    // counter is captured by reference, so it has to live as long as the controller.
    auto c = novo([&leituras](BalancaConfig) -> QCoro::Task<double> {
        ++leituras;
        co_return 1.5;
    });
    // The controller is used without load(), so the store still holds its initial values and has
    // no model. The reference stays valid while the controller keeps this same store.
    BalancaCheckoutConfigStore& s = *c->balancaCheckoutConfig.peek();
    s.setHabilitada(true);
    // The message expected before the correction, and the correction that lets the next check be
    // reached.
    struct Passo {
        std::function<void()> corrigir;
        QString mensagem;
    };
    // Each check fails in turn while the ones after it would fail too.
    s.setPorta(std::nullopt);
    s.setBaudRate(std::nullopt);
    s.setBits(std::nullopt);
    s.setParity(std::nullopt);
    s.setStopBits(EnumStopBits::none);
    s.setSleep(std::nullopt);
    s.setTempoLimite(std::nullopt);
    const std::vector<Passo> passos{
        {[&] { s.setModeloBalanca(EnumModeloBalanca::toledo); }, QStringLiteral("Selecione o modelo.")},
        {[&] { s.setPorta(QStringLiteral("COM1")); }, QStringLiteral("Informe a porta de comunicação.")},
        {[&] { s.setBaudRate(9600); }, QStringLiteral("Selecione a velocidade de comunicação (baud rate).")},
        {[&] { s.setBits(8); }, QStringLiteral("Selecione os bits de comunicação.")},
        {[&] { s.setParity(EnumParity::even); }, QStringLiteral("Selecione o parity de comunicação.")},
        {[&] { s.setStopBits(EnumStopBits::two); },
         QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação.")},
        {[&] { s.setSleep(50); }, QStringLiteral("Selecione o sleep da comunicação.")},
        {[&] { s.setTempoLimite(1000); }, QStringLiteral("Selecione o tempo limite da comunicação.")},
    };
    // The message is compared first and the field corrected afterwards. The first round reports
    // the missing model and then sets toledo, so the second round gets as far as the missing port.
    for (const Passo& p : passos) {
        EXPECT_EQ(falhaDe([&] { c->validarTeste(); }), p.mensagem);
        p.corrigir();
    }
    // The loop covered the unsupported value none. A missing value has its own message, tested
    // here with all the other fields already valid.
    s.setStopBits(std::nullopt);
    EXPECT_EQ(falhaDe([&] { c->validarTeste(); }), QStringLiteral("Selecione o stop bits de comunicação."));
    s.setStopBits(EnumStopBits::one);
    // Validation by itself must not touch the scale; the reader is called for the first time by
    // testarComunicacao() below.
    EXPECT_EQ(leituras, 0);
    auto t = startTask(c->testarComunicacao());
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_EQ(t->value, 1.5);
    EXPECT_EQ(leituras, 1);
    EXPECT_EQ(linhas(), 0);  // the test saves nothing
}

TEST(BalancaTexto, SuccessShowsTheShortestRoundTripWithOneDecimalAtLeast)
{
    // A whole number gains one decimal, so 2.0 does not become "2", while 12.345 keeps all its
    // digits instead of being rounded to a fixed count.
    for (auto [kg, texto] : {std::pair{1.25, "1.25"}, std::pair{2.0, "2.0"}, std::pair{1.5, "1.5"}, std::pair{0.1, "0.1"},
                             std::pair{12.345, "12.345"}, std::pair{0.001, "0.001"}, std::pair{150.0, "150.0"}})
        EXPECT_EQ(BalancaCheckoutConfigController::textoSucesso(kg),
                  QStringLiteral("Comunicação realizada com sucesso!\nPeso: ") + QLatin1String(texto));
}

}  // namespace
