/*
 * Checks the dashboard from its SQL up to its widgets. The service tests fill a test database
 * through inserir and compare the totals and counts that DashboardService reads back, with the
 * device id and the clock held fixed. The controller tests run load() against AmbienteFake, which
 * logs calls in order and can be told to fail. The page tests join that fake and ServiceFake in
 * Tela, load its DashboardManager, show a DashboardPage and read the widgets by object name.
 * Dialogs and page openings run in coroutines, so those tests start an action and then wait for
 * its effect. Locals are declared so that a page dies before the manager and callbacks it uses.
 */
#include <QApplication>
#include <QFrame>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "db_test.h"
#include "task_helpers.h"
#include <QTest>
#include <qcoro/qcorotimer.h>
#include "component_test.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/components/app_theme.h"
#include "modules/administrativo/base_centralizada/components/status_sincronizacao_cloud.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/dashboard/dashboard_dialogs.h"
#include "modules/dashboard/dashboard_page.h"
#include "modules/dashboard/dashboard_service.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/app_updating_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/stores/observable.h"
#include "shared/utils/perform_action.h"

namespace {

// The device the service is told it runs on; rows carrying another id, such as "outro", must stay
// out of the per-device results.
const QString kDispositivo = QStringLiteral("11111111-2222-3333-4444-555555555555");
// Fixed clock in the middle of a day, so tests can step to either midnight, to yesterday or two
// hours back and still know the exact text expected.
const QDateTime kAgora(QDate(2026, 12, 15), QTime(14, 30, 0));

// Inserts a row giving every NOT NULL column without a default a neutral value, then the
// columns the test cares about.
void inserir(Database& db, const QString& tabela, QVariantMap valores)
{
    // The column list comes from the live schema, so a new NOT NULL column in a table does not
    // break the tests that never mention it.
    for (const Row& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
        const QString nome = c.value(QStringLiteral("name")).toString();
        // A key given with a null QVariant still counts as given, so a test can ask for NULL
        // explicitly and it is not replaced by a neutral value.
        if (valores.contains(nome) || c.value(QStringLiteral("notnull")).toInt() == 0 || !c.value(QStringLiteral("dflt_value")).isNull())
            continue;
        const QString tipo = c.value(QStringLiteral("type")).toString().toUpper();
        // Types without TEXT in their name get 0, which covers numbers and flags. A date kept as
        // text gets "x", so a test that depends on a date must pass it.
        valores[nome] = tipo.contains(QStringLiteral("TEXT")) ? QVariant(QStringLiteral("x")) : QVariant(0);
    }
    QStringList nomes, marcas;
    QVariantList args;
    // One pass fills the three lists together, so the nth name, the nth mark and the nth argument
    // belong to the same column.
    for (auto it = valores.begin(); it != valores.end(); ++it) {
        nomes << it.key();
        marcas << QStringLiteral("?");
        args << it.value();
    }
    // Table and column names cannot be bound as parameters and go into the text; the values are
    // bound.
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes.join(','), marcas.join(',')), args);
}

// Rows get their times through the same DbTime conversion used by the application, as the queries
// compare these columns as text.
QString t(const QDateTime& d) { return DbTime::toText(d); }

// Gives each test a database without foreign key checks, a service with a fixed device and clock,
// and a short way to insert sales.
class DashboardServiceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    // Built anew at each call and holding nothing but three callbacks, so a query sees whatever
    // rows the test has inserted so far.
    DashboardService service()
    {
        return DashboardService([] { return SQFLiteHelper::getDb(); }, [] { return kDispositivo; }, [] { return kAgora; });
    }
    // The defaults describe a sale that counts: finished, not deleted and with items worth 10. The
    // finishing and deletion times reuse the creation time, or stay NULL when their flag is false,
    // so a test turns off one condition at a time.
    void venda(const QString& id, const QDateTime& criado, double liquido, double bruto = 10, bool finalizada = true, bool deletada = false,
               double troco = 0)
    {
        inserir(db(), QStringLiteral("venda"),
                {{"id_venda", id}, {"data_hora_criado", t(criado)}, {"valor_total_liquido", liquido}, {"valor_total_bruto_itens", bruto},
                 {"data_hora_finalizada", finalizada ? QVariant(t(criado)) : QVariant()}, {"valor_troco", troco},
                 {"data_hora_deletado", deletada ? QVariant(t(criado)) : QVariant()}, {"id_dispositivo", kDispositivo}});
    }
};

// Seven sales, of which a and b count: 10 + 20 = 30. The ones to be left out are worth 100 each,
// so a single wrong inclusion shows in both the quantity and the sum.
TEST_F(DashboardServiceTest, VendasDeHojeContamSoAsFinalizadasVivasDoDiaInteiro)
{
    const QDate hoje = kAgora.date();
    // Midnight itself belongs to the day, so the lower bound is inclusive.
    venda("a", QDateTime(hoje, QTime(0, 0, 0)), 10);
    venda("b", QDateTime(hoje, QTime(23, 59, 59, 500)), 20);  // the day's last second counts whole
    venda("c", QDateTime(hoje.addDays(-1), QTime(23, 59, 59, 999)), 100);
    // Midnight of the next day is already out, so the upper bound is exclusive.
    venda("d", QDateTime(hoje.addDays(1), QTime(0, 0, 0)), 100);
    venda("e", QDateTime(hoje, QTime(12, 0)), 100, 10, false);       // not finished
    venda("f", QDateTime(hoje, QTime(12, 0)), 100, 10, true, true);  // deleted
    venda("g", QDateTime(hoje, QTime(12, 0)), 100, 0);               // no items
    const TotalVendasHoje r = service().totalVendasHoje();
    EXPECT_EQ(r.quantidade, 2);
    EXPECT_DOUBLE_EQ(r.valorTotal, 30.0);
}

// Takes the cash totals through three states in turn: no session, a closed session, and an open
// one. The order matters, because each step adds rows on top of the earlier ones.
TEST_F(DashboardServiceTest, TotaisDoCaixa)
{
    // With no session at all the opening time is absent and the total is zero, which is how the
    // card tells "no cash session" from a session with no takings.
    EXPECT_FALSE(service().totaisCaixaAtual().dataAbertura.has_value());
    EXPECT_DOUBLE_EQ(service().totaisCaixaAtual().valorTotal, 0.0);

    // A closed session: the sum of its live per-form rows.
    const QDateTime abertura1 = kAgora.addDays(-1);
    inserir(db(), "fechamento_caixa", {{"id_fechamento_caixa", "f1"}, {"data_abertura", t(abertura1)}, {"data_fechamento", t(abertura1.addSecs(3600))},
                                        {"id_dispositivo", kDispositivo}, {"data_hora_criado", t(abertura1)}});
    // 40 is the live row and 5 the deleted one, so the closed session must total 40 and not 45.
    inserir(db(), "fechamento_caixa_forma_pagamento", {{"id_fechamento_caixa_forma_pagamento", "p1"}, {"id_fechamento_caixa", "f1"}, {"valor", 40.0}});
    inserir(db(), "fechamento_caixa_forma_pagamento", {{"id_fechamento_caixa_forma_pagamento", "p2"}, {"id_fechamento_caixa", "f1"}, {"valor", 5.0},
                                                        {"data_hora_deletado", t(abertura1)}});
    TotaisCaixaAtual r = service().totaisCaixaAtual();
    ASSERT_TRUE(r.dataFechamento.has_value());
    EXPECT_DOUBLE_EQ(r.valorTotal, 40.0);
    // A null service is enough here, because the controller is used just to format the two dates
    // assigned below and is never loaded.
    TotaisCaixaAtualCardController card(nullptr);
    card.dataHoraAbertura = r.dataAbertura;
    card.dataHoraFechamento = r.dataFechamento;
    // kAgora less one day is 14/12/26 14:30, and the session was closed 3600 seconds later, at
    // 15:30.
    EXPECT_EQ(card.textoAbertura(), QStringLiteral("14/12/26 14:30 até 14/12/26 15:30"));

    // A later open session of another device does not count; this device's open one does.
    inserir(db(), "fechamento_caixa", {{"id_fechamento_caixa", "outro"}, {"data_abertura", t(kAgora)}, {"id_dispositivo", "outro"},
                                        {"data_hora_criado", t(kAgora.addSecs(60))}});
    // This session is created at 12:30, before the other device's one at 14:31. A query taking the
    // newest session without looking at the device would return the wrong opening time.
    const QDateTime abertura2 = kAgora.addSecs(-7200);
    inserir(db(), "fechamento_caixa", {{"id_fechamento_caixa", "f2"}, {"data_abertura", t(abertura2)}, {"id_dispositivo", kDispositivo},
                                        {"data_hora_criado", t(abertura2)}});
    // The customer hands over 57.70 and gets 7.70 back, so the cash total has to subtract the
    // change: 57.70 - 7.70 = 50.
    venda("v1", kAgora, 50, 10, true, false, 7.70);
    inserir(db(), "venda_forma_pagamento", {{"id_venda_forma_pagamento", "vp1"}, {"id_venda", "v1"}, {"valor", 57.70}, {"id_dispositivo", kDispositivo},
                                             {"data_hora_criado", t(kAgora)}});
    // Paid at 12:29, one minute before the opening. Counting it would add 99 - 1 = 98 and give 148
    // instead of 50.
    venda("v0", abertura2.addSecs(-60), 99, 10, true, false, 1);  // paid before the opening
    inserir(db(), "venda_forma_pagamento", {{"id_venda_forma_pagamento", "vp0"}, {"id_venda", "v0"}, {"valor", 99.0}, {"id_dispositivo", kDispositivo},
                                             {"data_hora_criado", t(abertura2.addSecs(-60))}});
    r = service().totaisCaixaAtual();
    EXPECT_FALSE(r.dataFechamento.has_value());
    ASSERT_TRUE(r.dataAbertura.has_value());
    EXPECT_EQ(*r.dataAbertura, abertura2);
    // 57.70 and 7.70 have no exact binary form, so their difference is compared with a tolerance.
    EXPECT_NEAR(r.valorTotal, 50.0, 1e-9);
}

// An installment is open when it is not deleted and has no live settlement. A settlement that was
// itself deleted must not hide the installment.
TEST_F(DashboardServiceTest, TotalAReceberContaComoAbertaAParcelaDeLiquidacaoApagada)
{
    auto conta = [&](const QString& id, double valor, bool deletada = false) {
        inserir(db(), "conta_pagar_receber", {{"id_conta_pagar_receber", id}, {"valor", valor}, {"data_hora_deletado", deletada ? QVariant(t(kAgora)) : QVariant()}});
    };
    // The sale "v" does not exist; the fixture's disabled foreign keys allow that.
    auto liquidacao = [&](const QString& id, const QString& conta, bool deletada) {
        inserir(db(), "recebimento_pagamento", {{"id_recebimento_pagamento", id}, {"id_conta_pagar_receber", conta}, {"id_venda", "v"},
                                                 {"data_liquidacao", t(kAgora)}, {"data_hora_deletado", deletada ? QVariant(t(kAgora)) : QVariant()}});
    };
    // Empty tables must give a count of zero and not an error.
    EXPECT_EQ(service().totalAReceber().numParcelas, 0);
    conta("aberta", 10);
    conta("liquidada", 20);
    liquidacao("r1", "liquidada", false);
    conta("estornada", 30);  // its settlement was deleted: open again
    liquidacao("r2", "estornada", true);
    conta("apagada", 40, true);
    // 10 (aberta) + 30 (estornada) = 40. The deleted installment is also worth 40, so the count of
    // 2 is what rules out a query that returned that one alone.
    const TotalAReceber r = service().totalAReceber();
    EXPECT_EQ(r.numParcelas, 2);
    EXPECT_DOUBLE_EQ(r.valorTotal, 40.0);
}

TEST_F(DashboardServiceTest, ContagensDosAlertas)
{
    auto produto = [&](const QString& id, QVariant estoque, QVariant minimo, bool deletado = false) {
        // Static, so it keeps counting between calls and gives each product a different
        // codigo_produto.
        static int codigo = 0;
        inserir(db(), "produto", {{"id_produto", id}, {"descricao", id}, {"codigo_produto", ++codigo}, {"qtd_estoque", estoque},
                                   {"qtd_estoque_minimo", minimo}, {"data_hora_deletado", deletado ? QVariant(t(kAgora)) : QVariant()}});
    };
    produto("abaixo", 1.0, 5.0);
    produto("sem_estoque", QVariant(), 2.0);  // missing stock counts as 0
    // Stock equal to the minimum is not below it, so the comparison is strict.
    produto("igual", 5.0, 5.0);
    // -3 is below 0, yet the product must not count: a minimum of zero means that no minimum was
    // set.
    produto("sem_minimo", -3.0, 0.0);
    produto("apagado", 1.0, 5.0, true);
    // Just "abaixo" (1 against 5) and "sem_estoque" (0 against 2) are left.
    EXPECT_EQ(service().qtdProdutosComEstoqueMenorMinimo(), 2);

    auto nota = [&](const QString& id, int situacao, int offline, QVariant arquivada, const QString& dispositivo) {
        inserir(db(), "nota_fiscal", {{"id_nota_fiscal", id}, {"situacao", situacao}, {"is_offline", offline}, {"is_arquivada", arquivada},
                                       {"id_dispositivo", dispositivo}});
    };
    // The archived flag is NULL here and 0 in the next note; both mean not archived, so a plain
    // comparison with 0 would lose this one.
    nota("n1", 9, 1, QVariant(), kDispositivo);
    nota("n2", 0, 1, 0, kDispositivo);
    nota("n3", 1, 1, 0, kDispositivo);   // authorised
    nota("n4", 9, 1, 1, kDispositivo);   // archived
    nota("n5", 9, 1, 0, QStringLiteral("outro"));
    nota("n6", 9, 0, 0, kDispositivo);   // issued online
    // n1 and n2 remain. Each of the other four breaks a single condition, so dropping any one
    // condition from the query raises the count.
    EXPECT_EQ(service().qtdNotasContingenciaOffline(kDispositivo), 2);
}

TEST_F(DashboardServiceTest, PeriodoDasVendasUsaIndice)
{
    // EXPLAIN QUERY PLAN describes the search without running it, so the two arguments merely fill
    // the placeholders and need not be dates.
    const auto plano = db().query(QStringLiteral("EXPLAIN QUERY PLAN ") + DashboardService::sqlTotalVendasHoje(),
                                  {QStringLiteral("a"), QStringLiteral("b")});
    QString texto;
    // The detail column holds the readable text of each plan step; joined together, the check does
    // not depend on which step uses the index.
    for (const Row& r : plano) texto += r.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    // The creation-time index with both bounds, not the deletion index (NULL for nearly every sale).
    EXPECT_TRUE(texto.contains(QStringLiteral("idx_venda_data_hora_criado (data_hora_criado>? AND data_hora_criado<?)"))) << texto.toStdString();
}

// The expected figures fit tiles 80 wide, with the width left over shared among the gaps. At 500,
// six tiles take 480 and the remaining 20 over 5 gaps gives 4; at 799, nine take 720 and 79 over 8
// gaps gives 9, rounded down.
TEST(DashboardLayoutTest, ColunasEEspacamentoDaGrade)
{
    struct Caso {
        int largura, colunas, espaco;
    };
    // 159 and 160 are the two sides of the step from one column to two. Width 0 still gives one
    // column, and a single column has no gap, so its spacing is 0 even with 79 left over.
    for (const Caso c : {Caso{400, 5, 0}, Caso{500, 6, 4}, Caso{100, 1, 0}, Caso{159, 1, 0}, Caso{160, 2, 0}, Caso{0, 1, 0}, Caso{799, 9, 9}}) {
        EXPECT_EQ(DashboardLayout::colunasGrade(c.largura), c.colunas) << c.largura;
        EXPECT_EQ(DashboardLayout::espacamentoGrade(c.largura), c.espaco) << c.largura;
    }
    // 800 is still too narrow and 801 is enough, so the limit itself belongs to the narrow layout.
    EXPECT_FALSE(DashboardLayout::cardsEmDuasColunas(800));
    EXPECT_TRUE(DashboardLayout::cardsEmDuasColunas(801));
}

// The singular is for exactly 1, and above 999 the number is replaced by "999+", so 1000 is the
// first capped value.
TEST(DashboardAlertasTest, TextoDaQuantidade)
{
    EXPECT_EQ(DashboardAlertasController::textoQuantidade(1, "Nota", "Notas"), QStringLiteral("1 Nota"));
    EXPECT_EQ(DashboardAlertasController::textoQuantidade(2, "Nota", "Notas"), QStringLiteral("2 Notas"));
    EXPECT_EQ(DashboardAlertasController::textoQuantidade(999, "Nota", "Notas"), QStringLiteral("999 Notas"));
    EXPECT_EQ(DashboardAlertasController::textoQuantidade(1000, "Nota", "Notas"), QStringLiteral("999+ Notas"));
}

// Records the order of the refresh's steps.
class AmbienteFake : public IDashboardAmbiente {
public:
    // Holds the calls that make up the load order. Saving the note settings, switching the offline
    // mode and registering the minimum version are kept in fields of their own instead, so they do
    // not disturb an exact comparison of this list.
    QStringList chamadas;
    bool logado = true;
    // Stands for the stored preference: salvarHideValoresDashboard writes it and
    // hideValoresDashboardSalvo reads it back. An empty value means nothing was saved yet.
    std::optional<bool> hideSalvo = true;
    bool falharNfe = false;
    bool falharUpdate = false;
    QCoro::Task<bool> verificaOperadorLogado() override { chamadas << "verificaOperadorLogado"; co_return logado; }
    void irParaLogin() override { chamadas << "irParaLogin"; }
    bool dadosEmpresaCarregados() override { chamadas << "dadosEmpresaCarregados"; return false; }
    void carregarDadosEmpresa() override { chamadas << "carregarDadosEmpresa"; }
    std::optional<NfeConfigDto> nfe;
    std::vector<NfeConfigDto> salvos;
    bool falharSalvar = false;
    std::optional<bool> modoOffline;
    int versaoMinimaRegistrada = 0;
    QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() override
    {
        chamadas << "nfeConfig";
        // Thrown after the call is logged, so a failed step still appears in chamadas. As this is
        // a coroutine, the exception reaches the caller when it awaits the task.
        if (falharNfe) throw std::runtime_error("sem banco");
        std::optional<NfeConfigDto> copia = nfe;  // a member named in co_return would be moved from
        co_return copia;
    }
    QCoro::Task<void> salvarNfeConfig(NfeConfigDto c) override
    {
        // Fails before anything is changed, so after a refused save both salvos and nfe hold what
        // they had.
        if (falharSalvar) throw AppException(QStringLiteral("Não foi possível salvar."));
        salvos.push_back(c);
        // The next nfeConfig() returns what was just saved, as a real store would.
        nfe = c;
        co_return;
    }
    void setModoOffline(bool v) override { modoOffline = v; }
    QCoro::Task<void> registrarVersaoMinima() override { ++versaoMinimaRegistrada; co_return; }
    std::optional<ConfigMesasComandasResumo> configMesasComandas() override { chamadas << "configMesasComandas"; return std::nullopt; }
    std::optional<bool> hideValoresDashboardSalvo() override { chamadas << "hideValoresDashboardSalvo"; return hideSalvo; }
    void salvarHideValoresDashboard(bool v) override { chamadas << QStringLiteral("salvar:%1").arg(v); hideSalvo = v; }
    QCoro::Task<bool> contaDigitalHabilitada() override { chamadas << "contaDigitalHabilitada"; co_return false; }
    void verificarServicoSincronizacao() override { chamadas << "verificarServicoSincronizacao"; }
    bool precisaAtualizarSenhaCloud() override { chamadas << "precisaAtualizarSenhaCloud"; return false; }
    void iniciarPollers() override { chamadas << "iniciarPollers"; }
    void prepararTelaVenda() override { chamadas << "prepararTelaVenda"; }
    QCoro::Task<bool> needUpdate() override
    {
        chamadas << "needUpdate";
        if (falharUpdate) throw std::runtime_error("sem rede");
        co_return true;
    }
    bool abaixoMinima = false;
    QCoro::Task<bool> hasToUpdate() override { chamadas << "hasToUpdate"; co_return abaixoMinima; }
    QCoro::Task<void> atualizarQuantidadeDeliveriesAguardando() override { chamadas << "deliveries"; co_return; }
    void enviarLogsApi() override { chamadas << "enviarLogsApi"; }
};

// Even with nobody logged in, load() asks for the login page and then runs all the remaining
// steps; the refresh does not stop there.
TEST(DashboardControllerTest, LoadNaOrdemELoginSemInterromper)
{
    auto amb = std::make_shared<AmbienteFake>();
    amb->logado = false;
    DashboardController c(amb);
    QCoro::waitFor(c.load());
    // An exact list, so a step that is added, dropped or moved fails here. carregarDadosEmpresa is
    // expected because the fake answers that the company data is not loaded.
    EXPECT_EQ(amb->chamadas, (QStringList{"verificaOperadorLogado", "irParaLogin", "dadosEmpresaCarregados", "carregarDadosEmpresa",
                                          "nfeConfig", "configMesasComandas", "hideValoresDashboardSalvo", "contaDigitalHabilitada",
                                          "verificarServicoSincronizacao", "precisaAtualizarSenhaCloud", "iniciarPollers",
                                          "prepararTelaVenda", "needUpdate", "hasToUpdate", "deliveries", "enviarLogsApi"}));
    EXPECT_FALSE(c.loading);
    EXPECT_TRUE(c.updateAvailable);
    // Comes from hideSalvo, which starts as true.
    EXPECT_EQ(c.hideValoresDashboard, std::optional<bool>(true));

    // The toggle is saved at once and a later load keeps it.
    c.setHideValoresDashboard();
    EXPECT_EQ(amb->hideSalvo, std::optional<bool>(false));
    // The stored value is set against the one in memory, so the next load shows which of the two
    // wins: the user's choice must not be overwritten.
    amb->hideSalvo = true;
    QCoro::waitFor(c.load());
    EXPECT_EQ(c.hideValoresDashboard, std::optional<bool>(false));
}

// Two kinds of failure: a failed update lookup is swallowed and just leaves no update on offer,
// while a failure in nfeConfig comes earlier in the sequence. Either way the load has to end.
TEST(DashboardControllerTest, FalhasDoLoad)
{
    auto amb = std::make_shared<AmbienteFake>();
    amb->falharUpdate = true;
    DashboardController c(amb);
    QCoro::waitFor(c.load());  // the update lookup never fails outwards
    EXPECT_FALSE(c.updateAvailable);

    amb->falharNfe = true;
    EXPECT_TRUE(values_test::runToEnd(c.load()));
    // The loading flag must also be cleared on the failing path, or the page would stay busy for
    // good.
    EXPECT_FALSE(c.loading);
}

// A service answering from memory, or failing.
class ServiceFake : public IDashboardService {
public:
    // Affects the sales total alone; the other answers keep coming, so a test can see one card in
    // error beside working ones.
    bool falhar = false;
    QCoro::Task<TotalVendasHoje> getTotalVendasHoje() override
    {
        if (falhar) throw std::runtime_error("banco indisponível");
        co_return TotalVendasHoje{3, 150.5};
    }
    QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() override { co_return TotaisCaixaAtual{}; }
    QCoro::Task<TotalAReceber> getTotalAReceber() override { co_return TotalAReceber{2, 80}; }
    // Above 999 on purpose, to bring the capped text "999+ Produtos" up to the page.
    QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() override { co_return 1200; }
    QCoro::Task<int> getQtdNotasContingenciaOffline(QString) override { co_return 1; }
};

// Owns the fakes, the manager built on them and the operator's role. The callbacks given to page()
// capture this, so a Tela must outlive the pages it makes and must not be moved.
struct Tela {
    std::shared_ptr<AmbienteFake> amb = std::make_shared<AmbienteFake>();
    std::shared_ptr<ServiceFake> service = std::make_shared<ServiceFake>();
    DashboardManager m;
    // Empty or 0 means administrator; another number, such as 2, is an operator with fewer
    // modules. It is read through callbacks, so set it before building the page that should show
    // it.
    std::optional<int> funcao;
    Tela()
    {
        // The controllers share one environment and one service, so a flag changed on a fake is
        // seen by whichever controller asks next. The last three members stay null, and the page
        // and load() have to work without them.
        m = DashboardManager{std::make_shared<DashboardController>(amb), std::make_shared<TotalVendasHojeCardController>(service),
                             std::make_shared<TotaisCaixaAtualCardController>(service), std::make_shared<TotalAReceberCardController>(service),
                             std::make_shared<DashboardAlertasController>(service, amb, [] { return kDispositivo; }), nullptr, nullptr, nullptr};
    }
    std::unique_ptr<DashboardPage> page()
    {
        DashboardPageAmbiente a;
        a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
        a.operadorNome = [this]() -> std::optional<QString> { return funcao ? std::optional<QString>("Maria") : std::nullopt; };
        a.isAdmin = [this] { return !funcao || *funcao == 0; };
        a.funcaoOperador = [this] { return funcao; };
        // Decides which tiles and cards can appear. Reports are accepted by two exact paths,
        // enough for the cards to open while the reports tile stays out of the grid.
        a.rotaExiste = [](const QString& p) {
            return p.startsWith("/configuracoes") || p.startsWith("/cliente") || p.startsWith("/pdv/") || p == "/relatorios/vendas" ||
                   p == "/relatorios/contas_receber";
        };
        return std::make_unique<DashboardPage>(m, a);
    }
};

// isVisibleTo asks whether a label would show if w itself were shown, so w need not be on screen.
// Texts come in findChildren order, and callers compare the lists in that order.
QStringList textos(QWidget* w, const QString& nome)
{
    QStringList r;
    for (auto* l : w->findChildren<QLabel*>(nome))
        if (l->isVisibleTo(w)) r << l->text();
    return r;
}

// Leaves a picture for a person to look at; no test reads it back.
void salvar(QWidget* w, const QString& nome)
{
    w->grab().save(QStringLiteral("/tmp/dashboard_%1.png").arg(nome));
}

TEST(DashboardPageTest, CardsAlertasEGradeDoAdministrador)
{
    Tela tela;
    // Starts with the values in view, so the click further down has something to hide.
    tela.amb->hideSalvo = false;
    auto page = tela.page();
    // The page exists before the data arrives, so its cards are filled through the notices it
    // subscribed to when it was built.
    QCoro::waitFor(tela.m.load());
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    EXPECT_TRUE(page->cardsEmDuasColunas());
    EXPECT_EQ(textos(page.get(), "cardLegenda"),
              (QStringList{"Hoje - 3 vendas realizadas", "Nenhum caixa aberto", "2 parcelas em aberto"}));
    EXPECT_EQ(page->modulosVisiveis(), (QStringList{"BtnCaixa", "BtnClientes", "BtnConfig"}));
    // The badge counts the kinds of alert, not the items: 1200 products and 1 note give 2.
    EXPECT_EQ(page->findChild<QLabel*>("alertasBadge")->text(), QStringLiteral("2"));
    const QStringList alertas = textos(page.get(), "alertaLinha");
    ASSERT_EQ(alertas.size(), 2);
    EXPECT_TRUE(alertas[0].contains("999+ Produtos"));
    EXPECT_TRUE(alertas[1].contains("1 Nota"));
    salvar(page.get(), "admin_1000");

    // Exactly the limit checked in the layout test, where the cards leave the two-column form.
    page->resize(800, 700);
    QApplication::processEvents();
    EXPECT_FALSE(page->cardsEmDuasColunas());
    salvar(page.get(), "admin_800");

    page->findChild<QToolButton*>("hideValoresIcon")->click();
    QApplication::processEvents();
    // Five bullets take the place of the amount, whatever its size, so not even the number of
    // digits shows.
    for (const QString& v : textos(page.get(), "cardValor")) EXPECT_EQ(v, QStringLiteral("R$ \u2022\u2022\u2022\u2022\u2022"));
    EXPECT_EQ(tela.amb->hideSalvo, std::optional<bool>(true));
    salvar(page.get(), "oculto");
}

TEST(DashboardPageTest, CardEmErroEAtendente)
{
    Tela tela;
    tela.service->falhar = true;
    tela.funcao = 2;  // attendant
    auto page = tela.page();
    QCoro::waitFor(tela.m.load());
    // load() finishes normally and the failure stays in the card's own controller, where the page
    // can show it.
    EXPECT_TRUE(tela.m.totalVendasHoje->error->contains("banco indisponível"));
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    // An operator with role 2 gets neither the cash and settings tiles nor the button for hiding
    // values nor the alerts.
    EXPECT_EQ(page->modulosVisiveis(), QStringList{"BtnClientes"});
    EXPECT_FALSE(page->findChild<QToolButton*>("hideValoresIcon")->isVisible());
    EXPECT_FALSE(page->findChild<QWidget*>("dashboardAlertas")->isVisible());
    salvar(page.get(), "atendente");

    tela.funcao.reset();
    // A second page on the same manager, with no new load: the error was kept by the controller,
    // so an administrator's page must show it from the start.
    auto admin = tela.page();
    admin->resize(1000, 700);
    admin->show();
    QApplication::processEvents();
    // One visible error button is enough, since the sales total is the single answer that failed.
    bool erroVisivel = false;
    for (auto* b : admin->findChildren<QPushButton*>("cardErro")) erroVisivel = erroVisivel || b->isVisible();
    EXPECT_TRUE(erroVisivel);
    salvar(admin.get(), "erro");
}

TEST(DashboardPageTest, PaginaDestruidaNaoRecebeMaisAvisos)
{
    Tela tela;
    {
        auto page = tela.page();
        // Building the page subscribes it to the controller; the end of this block destroys it,
        // and both counts below must then be zero.
        EXPECT_GT(tela.m.controller->mudou.quantidade(), 0u);
    }
    EXPECT_EQ(tela.m.controller->mudou.quantidade(), 0u);
    EXPECT_EQ(tela.m.totalVendasHoje->mudou.quantidade(), 0u);
    QCoro::waitFor(tela.m.load());  // no call into the destroyed page
}

}  // namespace

// The update control asks first, downloads behind the progress dialog and always closes it.
TEST(DashboardPageTest, AtualizacaoPerguntaBaixaComProgressoEFechaOProgresso)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    Tela tela;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.operadorNome = [] { return std::optional<QString>(); };
    a.isAdmin = [] { return true; };
    a.funcaoOperador = [] { return std::optional<int>(); };
    a.rotaExiste = [](const QString&) { return false; };
    int downloads = 0;
    // Read by the download callback when it resumes, so it can be changed between rounds without
    // building another page.
    bool falhar = false;
    a.versaoDisponivel = []() -> QCoro::Task<QString> { co_return QStringLiteral("17.2.0"); };
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine's frame,
    // so the callback and the locals it refers to have to last until the download ends.
    a.baixarAtualizacao = [&](std::function<void(qint64, qint64)> progresso) -> QCoro::Task<void> {
        ++downloads;
        // 5 of 10 million bytes, which the dialog must show as 50%.
        progresso(5'000'000, 10'000'000);
        // Keeps the progress dialog open long enough to read the percentage and press Escape;
        // without the pause it could close before the checks.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        if (falhar) throw AppException(QStringLiteral("Erro de conexão durante o download da atualização, tente novamente."));
    };
    QWidget janela;
    janela.resize(900, 650);
    // The window owns the page and deletes it. It is declared after tela and the callbacks, so the
    // page goes before them.
    auto* page = new DashboardPage(tela.m, a, &janela);
    page->resize(janela.size());
    janela.show();
    QApplication::processEvents();

    // Gives the top dialog if it has this object name, otherwise null, so a different dialog on
    // top does not end the wait.
    const auto dialogoAberto = [](const QString& chave) {
        ModalRoute* top = ModalRoute::top();
        return top && top->objectName() == chave ? top : nullptr;
    };
    // Cancelled: nothing downloaded.
    detach(page->update());
    ASSERT_TRUE(waitUntil([&] { return dialogoAberto("atualizacaoDisponivelDialog") != nullptr; }));
    // QStringList::contains compares whole strings, so the message must match in full.
    EXPECT_TRUE(textos(ModalRoute::top(), "dialogContent").contains("Atualizar para a versão 17.2.0?"));
    janela.grab().save(QStringLiteral("/tmp/dashboard_atualizacao_dialog.png"));
    // Leaving the dialog without an answer counts as a refusal.
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(downloads, 0);

    // Accepted: the progress dialog shows the half received, then goes.
    for (bool comFalha : {false, true}) {
        falhar = comFalha;
        // Started without being awaited: update() goes on only once its dialogs are answered, and
        // this test is what answers them.
        detach(page->update());
        ASSERT_TRUE(waitUntil([&] { return dialogoAberto("atualizacaoDisponivelDialog") != nullptr; }));
        ModalRoute::top()->findChild<QPushButton*>("btn atualizar")->click();
        ASSERT_TRUE(waitUntil([&] { return dialogoAberto("appUpdatingDialog") != nullptr; }));
        auto* progresso = qobject_cast<AppUpdatingDialog*>(ModalRoute::top());
        ASSERT_TRUE(waitUntil([&] { return progresso->percentual() == QStringLiteral("50%"); }));
        if (!comFalha) janela.grab().save(QStringLiteral("/tmp/dashboard_baixando.png"));
        // Escape must not close the dialog while the download is still running.
        QTest::keyClick(progresso, Qt::Key_Escape);
        EXPECT_FALSE(progresso->isClosed());
        if (comFalha) {
            ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 3000));
            EXPECT_EQ(ModalRoute::openRoutes().size(), 1);  // the progress dialog went first
            ModalRoute::top()->dismiss();
        }
        // In the successful round nothing here closes the progress dialog; it has to go by itself
        // when the download ends.
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 3000));
    }
    // One download in each of the two rounds and none from the cancelled attempt.
    EXPECT_EQ(downloads, 2);
    // An unknown total arrives as 0 and must give 0% instead of a division by zero.
    EXPECT_EQ(AppUpdatingDialog::textoPercentual(0, 0), QStringLiteral("0%"));
}

// The minimum version cannot be left; its button runs the update and the dialog stays.
TEST(DashboardPageTest, VersaoMinimaNaoSaiECertificadoVencidoMostraOAviso)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    QWidget janela;
    janela.resize(900, 650);
    janela.show();
    int atualizacoes = 0;
    // The pointers are parameters and not captures: parameters are copied into the coroutine's
    // frame, while this temporary lambda is gone as soon as the statement ends and the dialog is
    // still open.
    detach([](QWidget* w, int* n) -> QCoro::Task<void> {
        co_await VersaoMinimaDialog::show([n]() -> QCoro::Task<void> { ++*n; co_return; }, w);
    }(&janela, &atualizacoes));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    ModalRoute* dialogo = ModalRoute::top();
    EXPECT_TRUE(textos(dialogo, "dialogContent").contains("A versão do seu sistema está abaixo da versão mínima permitida."));
    // Escape and a press outside are the two usual ways to leave a dialog, and neither may work
    // here.
    QTest::keyClick(dialogo, Qt::Key_Escape);
    dialogo->tapOutside();
    auto* atualizar = dialogo->findChild<QPushButton*>("btn atualizar versao minima");
    ASSERT_TRUE(atualizar);
    atualizar->click();
    // A second press must run the update again, so the button is not used up by the first one.
    atualizar->click();
    settle();
    EXPECT_EQ(atualizacoes, 2);
    EXPECT_FALSE(dialogo->isClosed());
    EXPECT_EQ(dialogo->findChildren<QPushButton*>().size(), 1);  // no cancel button
    janela.grab().save(QStringLiteral("/tmp/dashboard_versao_minima.png"));
    // The test closes the dialog from code, as the user has no way to, so that the next part
    // starts with no dialog open.
    dialogo->closeWith(true);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));

    // Set just after the awaited show() returns, so it proves that the caller resumes and not
    // merely that the dialog left the screen.
    bool fechou = false;
    detach([](QWidget* w, bool* f) -> QCoro::Task<void> {
        co_await CertificadoVencidoDialog::show(w, QStringLiteral("Certificado digital está vencido."));
        *f = true;
    }(&janela, &fechou));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top(), "dialogContent").contains("Certificado digital está vencido."));
    janela.grab().save(QStringLiteral("/tmp/dashboard_certificado_vencido.png"));
    ModalRoute::top()->findChild<QPushButton*>("btn ok dialog certificado vencido")->click();
    ASSERT_TRUE(waitUntil([&] { return fechou; }));
}

// Every tile of an administrator at the narrowest window: five a row, no caption cut.
TEST(DashboardPageTest, GradeCompletaSemLegendaCortada)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    Tela tela;
    tela.amb->hideSalvo = false;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.isAdmin = [] { return true; };
    // With all the routes in place the grid holds its seven tiles, which at this width makes a row
    // of five and one of two.
    a.rotaExiste = [](const QString&) { return true; };
    DashboardPage page(tela.m, a);
    QCoro::waitFor(tela.m.load());
    page.resize(400, 700);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.modulosVisiveis(), (QStringList{"BtnCaixa", "BtnDelivery", "BtnEstoque", "BtnProdutos", "BtnClientes",
                                                   "BtnRelatorios", "BtnConfig"}));
    for (auto* l : page.findChildren<QLabel*>("moduloLegenda")) {
        // Measures the caption in the label's own font; a text wider than its label would be cut.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
    }
    salvar(&page, "grade_400");
}

namespace {

// Each visible card wholly inside the page, none over another.
QStringList cardsForaDeVista(QWidget* page)
{
    QStringList out;
    std::vector<QRect> vistos;
    for (auto* card : page->findChildren<QFrame*>(QStringLiteral("dashboardCard"))) {
        if (!card->isVisibleTo(page)) continue;
        // Cards may sit in different parents, so each one is brought into page coordinates before
        // being compared.
        const QRect r(card->mapTo(page, QPoint()), card->size());
        const QString nome = card->findChild<QLabel*>()->text();
        if (!QRect(QPoint(), page->size()).contains(r)) out << nome + QStringLiteral(" fora da página");
        // Each card is checked against the earlier ones, so a pair is reported once. An empty list
        // means the layout is right.
        for (const QRect& v : vistos)
            if (v.intersects(r)) out << nome + QStringLiteral(" sobre outro card");
        vistos.push_back(r);
    }
    return out;
}

}  // namespace

// The cards stay in view at the smallest and the default window and after going from one to the
// other: never a strip that scrolls sideways; a card without its page is not shown at all.
TEST(DashboardPageTest, CardsEmVistaNasDuasJanelasEDepoisDeRedimensionar)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    Tela tela;
    tela.amb->hideSalvo = false;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.isAdmin = [] { return true; };
    a.rotaExiste = [](const QString&) { return true; };
    DashboardPage page(tela.m, a);
    QCoro::waitFor(tela.m.load());
    page.show();
    // The small window comes twice, before and after the wide one, to catch sizes left behind by
    // the wide layout.
    const struct {
        QSize tamanho;
        int colunas;
        const char* nome;
    } passos[] = {{{400, 480}, 2, "400"}, {{1280, 720}, 2, "1280"}, {{400, 480}, 2, "400_de_volta"}, {{800, 600}, 3, "800"}};
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        page.resize(p.tamanho);
        // One layout pass can post events that lead to another, so a few rounds are run before
        // measuring.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(page.colunasCards(), p.colunas);
        EXPECT_EQ(textos(&page, "cardLegenda"),
                  (QStringList{"Hoje - 3 vendas realizadas", "Nenhum caixa aberto", "2 parcelas em aberto"}));
        EXPECT_EQ(cardsForaDeVista(&page), QStringList());
        for (auto* s : page.findChildren<QScrollBar*>())
            if (s->orientation() == Qt::Horizontal) EXPECT_FALSE(s->isVisible());
        salvar(&page, QStringLiteral("cards_%1").arg(p.nome));
    }

    // Without the reports module only the cash card is left, and it opens its page.
    DashboardPageAmbiente semRelatorios = a;
    QStringList abertas;
    // Removes both report pages, so the sales and receivables cards have nowhere to go and must
    // disappear.
    semRelatorios.rotaExiste = [](const QString& r) { return !r.startsWith(QStringLiteral("/relatorios")); };
    semRelatorios.abrir = [&abertas](const QString& r) -> QCoro::Task<void> {
        abertas << r;
        co_return;
    };
    // Uses the manager that is already loaded, so the remaining card has its data without another
    // load().
    DashboardPage sem(tela.m, semRelatorios);
    sem.resize(400, 480);
    sem.show();
    QApplication::processEvents();
    EXPECT_EQ(textos(&sem, "cardLegenda"), QStringList{"Nenhum caixa aberto"});
    // The texts checked above show that a single card is visible, so the loop can only end on that
    // one.
    QFrame* caixa = nullptr;
    for (auto* card : sem.findChildren<QFrame*>(QStringLiteral("dashboardCard")))
        if (card->isVisibleTo(&sem)) caixa = card;
    ASSERT_NE(caixa, nullptr);
    PerformAction::setClock({});
    QTest::mouseClick(caixa, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !abertas.isEmpty(); }));
    // The route recorded by the abrir callback; no real page is opened.
    EXPECT_EQ(abertas, QStringList{"/pdv/fechamento_caixa/totais_caixa"});
    salvar(&sem, "cards_sem_relatorios");
}

// The pending-notes alert opens the series of pending notes, by click and by keyboard; a row
// whose page does not exist stays plain text.
TEST(DashboardPageTest, AlertaDeNotasPendentesAbreAsSeries)
{
    Tela tela;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.isAdmin = [] { return true; };
    // Just the pending-notes pages exist, so that row becomes a button while the stock row stays a
    // label.
    a.rotaExiste = [](const QString& r) { return r.startsWith(QStringLiteral("/configuracoes/nota_fiscal_pendente")); };
    QStringList abertas;
    a.abrir = [&abertas](const QString& r) -> QCoro::Task<void> {
        abertas << r;
        co_return;
    };
    DashboardPage page(tela.m, a);
    QCoro::waitFor(tela.m.load());
    page.resize(400, 480);
    page.show();
    QApplication::processEvents();
    QPushButton* notas = nullptr;
    // Counts the alert rows that can be pressed: buttons holding an alertaLinha label. Other
    // buttons of the page are ignored.
    int botoes = 0;
    for (auto* b : page.findChildren<QPushButton*>()) {
        if (b->accessibleName() == QStringLiteral("Notas pendentes")) notas = b;
        if (b->findChild<QLabel*>(QStringLiteral("alertaLinha"))) ++botoes;
    }
    ASSERT_NE(notas, nullptr);
    EXPECT_EQ(botoes, 1) << "the stock row has no page to open";
    // Open, each row shows both its lines whole, at the smallest window and the default one.
    for (auto* b : page.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Alertas")) b->setChecked(true);
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        page.resize(tamanho);
        QApplication::processEvents();
        const auto linhas = page.findChildren<QLabel*>(QStringLiteral("alertaLinha"));
        ASSERT_EQ(linhas.size(), 2);
        for (QLabel* l : linhas) {
            EXPECT_TRUE(l->isVisible());
            // A label lower than its size hint would have its text cut at the bottom.
            EXPECT_GE(l->height(), l->sizeHint().height()) << l->text().toStdString() << " at " << tamanho.width();
            // geometry() is relative to the parent, so this checks that the row is tall enough to
            // hold the label down to its last line.
            EXPECT_GE(l->parentWidget()->height(), l->geometry().bottom()) << l->text().toStdString();
        }
        // Pictures are taken only when this variable names a folder.
        if (const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR"); !dir.isEmpty())
            page.grab().save(dir + QStringLiteral("/dashboard_alertas_%1.png").arg(tamanho.width()));
    }
    page.resize(400, 480);
    QApplication::processEvents();
    PerformAction::setClock({});
    notas->setFocus();
    // Space presses a focused QPushButton, so this goes through the keyboard path and not the
    // mouse.
    QTest::keyClick(notas, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !abertas.isEmpty(); }));
    EXPECT_EQ(abertas, QStringList{"/configuracoes/nota_fiscal_pendente/by_serie"});
}

// The receivables card asks the report to filter at once (the flag), with no arguments.
TEST(DashboardPageTest, CardDeContasAReceberAbreORelatorioFiltrado)
{
    Tela tela;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.isAdmin = [] { return true; };
    // A single existing route leaves a single visible card, which is how the loop below finds the
    // receivables one.
    a.rotaExiste = [](const QString& r) { return r == QStringLiteral("/relatorios/contas_receber"); };
    QStringList abertas;
    // Two separate records, one for each way of opening a page, so the test can tell which one the
    // card used.
    std::vector<std::pair<QString, QVariantMap>> filtradas;
    a.abrir = [&abertas](const QString& r) -> QCoro::Task<void> {
        abertas << r;
        co_return;
    };
    a.abrirRelatorioFiltrado = [&filtradas](const QString& r, const QVariantMap& args) -> QCoro::Task<void> {
        filtradas.emplace_back(r, args);
        co_return;
    };
    DashboardPage page(tela.m, a);
    QCoro::waitFor(tela.m.load());
    page.resize(400, 480);
    page.show();
    QApplication::processEvents();
    QFrame* card = nullptr;
    for (auto* c : page.findChildren<QFrame*>(QStringLiteral("dashboardCard")))
        if (c->isVisibleTo(&page)) card = c;
    ASSERT_NE(card, nullptr);
    PerformAction::setClock({});
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !filtradas.empty(); }));
    ASSERT_EQ(filtradas.size(), 1u);
    EXPECT_EQ(filtradas[0].first, QStringLiteral("/relatorios/contas_receber"));
    // Empty arguments mean that the report chooses its own filter values.
    EXPECT_TRUE(filtradas[0].second.isEmpty());
    // The plain way of opening must not run as well, or the report would be opened twice.
    EXPECT_TRUE(abertas.isEmpty());
}

// The synchronisation icon follows the store; the cloud card shows only on an error; pressing while
// disabled opens the settings for an administrator and refuses anyone else.
TEST(DashboardPageTest, IconeECardDaSincronizacaoSeguemABaseCentralizada)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    Tela tela;
    BaseCentralizadaStore base;
    // Captured by reference by the callbacks, so changing it later turns the same page from an
    // administrator's into another operator's.
    std::optional<int> funcao;
    QStringList abertos;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.operadorNome = [] { return std::optional<QString>(); };
    a.isAdmin = [&] { return !funcao; };
    a.funcaoOperador = [&] { return funcao; };
    a.rotaExiste = [](const QString&) { return false; };
    a.abrir = [&](const QString& p) -> QCoro::Task<void> {
        abertos << p;
        co_return;
    };
    // The page keeps a plain pointer. The store is declared before the window, so it is still
    // there when the page is destroyed.
    a.baseCentralizada = &base;
    QWidget janela;
    janela.resize(900, 650);
    auto* page = new DashboardPage(tela.m, a, &janela);
    page->resize(janela.size());
    janela.show();
    QApplication::processEvents();

    auto* icone = page->findChild<StatusSincronizacaoCloudIcon*>("statusSincronizacaoCloudIcon");
    ASSERT_TRUE(icone);
    EXPECT_TRUE(icone->isVisible());
    EXPECT_EQ(icone->status(), EnumStatusCloud::desabilitado);
    // With no error the card does not exist at all; it is not merely hidden.
    EXPECT_FALSE(page->findChild<QWidget*>("dashboardCardSincronizacao"));

    icone->click();
    ASSERT_TRUE(waitUntil([&] { return abertos.size() == 1; }));
    EXPECT_EQ(abertos.front(), QStringLiteral("/configuracoes/base_centralizada"));

    // The role is asked at the moment of the click, so the icon already on screen must now refuse.
    funcao = 2;
    icone->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top(), "dialogContent")
                    .contains("Apenas usuários administradores podem acessar o menu de sincronização."));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // Still the one opening made as administrator, so the refusal led to no page.
    EXPECT_EQ(abertos.size(), 1);

    base.ativada = true;
    base.status = EnumStatusCloud::sincronizado;
    // The store says both "synchronised" and "there is an error"; the message wins, and the icon
    // must show erro.
    base.mensagemErro = std::optional<QString>(QStringLiteral("Sem conexão com o servidor."));
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget*>("dashboardCardSincronizacao") != nullptr; }));
    EXPECT_EQ(icone->status(), EnumStatusCloud::erro);
    EXPECT_TRUE(page->findChild<QWidget*>("dashboardCardSincronizacao")->isVisible());
    janela.grab().save(QStringLiteral("/tmp/dashboard_sinc_erro.png"));

    // Any other status opens the status dialog.
    icone->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    // The count stays at 1, so no settings page was opened. The role is still 2 here, so the
    // dialog is not kept for administrators.
    EXPECT_EQ(abertos.size(), 1);
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));

    // Clearing the message has to remove the card and bring back the status set earlier, with no
    // new assignment to status.
    base.mensagemErro = std::optional<QString>();
    ASSERT_TRUE(waitUntil([&] {
        auto* c = page->findChild<QWidget*>("dashboardCardSincronizacao");
        return c == nullptr;
    }));
    EXPECT_EQ(icone->status(), EnumStatusCloud::sincronizado);
}
