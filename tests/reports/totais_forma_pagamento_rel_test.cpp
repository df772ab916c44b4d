/*
 * Checks the totals by payment form from database rows up to the pages and PDFs. The fixture
 * stores sales, payments and cash movements, hands the three local repositories to the service,
 * and runs the controller through filtrar; the tests then read the resulting rows as text or ask
 * for the arguments that open one form's operations. Those arguments start the second report,
 * which lists the single operations behind a total. The totals, the period and the device belong
 * to the last successful run, and rows, PDF and opened page must agree on that run even after the
 * filter has changed or a later run has failed. The page tests use the same data in a real window,
 * and a last test looks up the routes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "caixa_fixture.h"
#include "component_test.h"
#include "tela_relatorio_host.h"
#include "report_test_support.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/operacoes_por_forma_pagamento_rel_page.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_controller.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_page.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// One day of two devices: a cash sale with change, a deposit and a withdrawal on the first; on
// the second a sale paid by integrated credit card in 3 instalments, by a credit card taken
// without the integration, and by Pix; a deleted withdrawal and a sale of the next day.
class TotaisFormaPagamentoRelTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        // The 8 is the change given: the payment of 50 below counts as 50 - 8 = 42 in cash.
        venda(QStringLiteral("s1"), 1, 8, QStringLiteral("disp-1"), 1, "2026-03-01T10:00:00.000");
        pagamento(QStringLiteral("s1-p"), QStringLiteral("s1"), EnumFormaPagamento::dinheiro, 50, "2026-03-01T10:00:00.000");
        venda(QStringLiteral("s2"), 2, 0, QStringLiteral("disp-2"), 2, "2026-03-01T12:00:00.000");
        // The trailing 3 is the number of instalments of the integrated card, which puts these 30
        // under "Parcelado". The next payment has no such value, so its 20 go under "Indefinido".
        pagamento(QStringLiteral("s2-c"), QStringLiteral("s2"), EnumFormaPagamento::cartaoCredito, 30, "2026-03-01T12:00:00.000",
                  QStringLiteral("disp-2"), 3);
        pagamento(QStringLiteral("s2-i"), QStringLiteral("s2"), EnumFormaPagamento::cartaoCredito, 20, "2026-03-01T12:00:01.000",
                  QStringLiteral("disp-2"));
        pagamento(QStringLiteral("s2-x"), QStringLiteral("s2"), EnumFormaPagamento::pix, 15, "2026-03-01T12:00:02.000", QStringLiteral("disp-2"));
        // Falls outside the day the tests filter by, so its 70 show up only in the run without
        // bounds.
        venda(QStringLiteral("s3"), 3, 0, QStringLiteral("disp-1"), 1, "2026-03-02T10:00:00.000");
        pagamento(QStringLiteral("s3-p"), QStringLiteral("s3"), EnumFormaPagamento::cartaoDebito, 70, "2026-03-02T10:00:00.000");
        movimento("sangria", "sg1", -100, "2026-03-01T11:00:00.000");
        movimento("sangria", "sg2", -5, "2026-03-01T11:30:00.000", "2026-03-01T11:31:00.000");
        movimento("suprimento", "su1", 30, "2026-03-01T09:00:00.000");
        // The first expected text lists the cash lines in this same order: Suprimento, Sangria,
        // Negociação.
        service = std::make_shared<TotaisPorFormaPagamentoRelService>(std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{
            std::make_shared<SuprimentoRepositoryLocal>(), std::make_shared<SangriaRepositoryLocal>(), std::make_shared<VendaRepositoryLocal>()});
        // Has to follow the service, because novoController hands over whatever the member holds
        // at that moment.
        controller = novoController();
        segundo.idDispositivo = QStringLiteral("disp-2");
        segundo.nome = QStringLiteral("Caixa 2");
    }
    // Adds a cash movement on the first device. The amount is stored with its sign, so a
    // withdrawal is passed as a negative number. Without deletado the deletion column is null and
    // the movement counts.
    void movimento(const char* tabela, const char* id, double valor, const char* criado, const char* deletado = nullptr)
    {
        const QString t = QString::fromLatin1(tabela);
        // The key column is built from the table name, "id_sangria" for "sangria". Names and
        // values must stay in the same order; inserir fills the remaining required columns.
        reports_test::inserir(db(), t, {QStringLiteral("id_") + t, "data_hora_criado", "data_hora_deletado", "valor", "id_dispositivo"},
                              {QString::fromLatin1(id), QString::fromLatin1(criado), deletado ? QVariant(QString::fromLatin1(deletado)) : QVariant(),
                               valor, QStringLiteral("disp-1")});
    }
    std::shared_ptr<TotaisPorFormaPagamentoRelController> novoController(ReportEnvironment env = {})
    {
        TotaisPorFormaPagamentoRelController::Ambiente a;
        // The company is read from the member at call time, not copied here. A test can therefore
        // build the controller first and load the company later.
        a.dadosEmpresa = [this] { return empresa; };
        a.report = std::move(env);
        return std::make_shared<TotaisPorFormaPagamentoRelController>(service, std::move(a));
    }
    // A null bound leaves that side of the period open. The run is driven to its end before
    // returning, and its error is rethrown, so callers can read the totals at once or expect an
    // exception.
    void filtrar(const char* inicio, const char* fim, std::optional<DispositivoClienteDto> dispositivo = std::nullopt)
    {
        reports_test::concluir(controller->filtrar(inicio ? std::optional<QDateTime>(caixaHora(inicio)) : std::nullopt,
                                                   fim ? std::optional<QDateTime>(caixaHora(fim)) : std::nullopt, dispositivo));
    }
    // "Dinheiro 42,00 [Suprimento 0,00; ...] | ..." of what the rows show.
    QString tela() const
    {
        QStringList out;
        for (const auto& t : controller->totaisPorFormaPagamento()) {
            const RelatorioLinha l = TotaisPorFormaPagamentoRelController::linhaTela(t);
            QStringList subs;
            // An icon name goes in parentheses before the label, as in "(info) Indefinido R$
            // 20,00", so the comparison also covers which line carries an icon.
            for (const auto& s : l.subs) subs << (s.icone.isEmpty() ? QString() : QLatin1Char('(') + s.icone + QStringLiteral(") ")) + s.esquerda + QLatin1Char(' ') + s.direita;
            out << l.titulo + QLatin1Char(' ') + l.valor + (subs.isEmpty() ? QString() : QStringLiteral(" [") + subs.join(QStringLiteral("; ")) + QLatin1Char(']'));
        }
        // Amounts contain no-break spaces; turning them into plain ones lets the expected texts be
        // typed normally.
        return out.join(QStringLiteral(" | ")).replace(QChar(0xA0), QLatin1Char(' '));
    }
    const TotalPorFormaPagamentoRelDto& forma(EnumFormaPagamento f) const
    {
        for (const auto& t : controller->totaisPorFormaPagamento())
            if (t.formaPagamento == f) return t;
        // A form that is missing fails the test here instead of being read as a zero total.
        throw std::runtime_error("forma");
    }

    std::shared_ptr<TotaisPorFormaPagamentoRelService> service;
    std::shared_ptr<TotaisPorFormaPagamentoRelController> controller;
    // Empty means that the company has not been loaded yet, the state in which both reports refuse
    // to print.
    std::optional<DadosEmpresaDto> empresa;
    DispositivoClienteDto segundo;
};

TEST_F(TotaisFormaPagamentoRelTest, EightFormsAlwaysCashByKindAndCreditByInstalmentKind)
{
    const char* dia = "2026-03-01T00:00:00.000";
    const char* fimDia = "2026-03-01T23:59:59.999";
    const struct {
        const char* inicio;
        const char* fim;
        // When set, the run is limited to disp-2, which has no cash operation; otherwise both
        // devices count.
        bool segundoCaixa;
        const char* esperado;
    } casos[] = {
        // Change is a negative cash sale; the withdrawal counts negative, the deleted one not at all.
        {dia, fimDia, false,
         "Dinheiro -R$ 28,00 [Suprimento R$ 30,00; Sangria -R$ 100,00; Negociação R$ 42,00] | Cartão de crédito R$ 50,00 [À vista R$ 0,00; "
         "Parcelado R$ 30,00; (info) Indefinido R$ 20,00] | Cartão de débito R$ 0,00 | Crediário R$ 0,00 | Vale Alimentação R$ 0,00 | "
         "Vale Refeição R$ 0,00 | Pix R$ 15,00 | Outros R$ 0,00"},
        {dia, fimDia, true,
         "Dinheiro R$ 0,00 [Negociação R$ 0,00; Suprimento R$ 0,00; Sangria R$ 0,00] | Cartão de crédito R$ 50,00 [À vista R$ 0,00; "
         "Parcelado R$ 30,00; (info) Indefinido R$ 20,00] | Cartão de débito R$ 0,00 | Crediário R$ 0,00 | Vale Alimentação R$ 0,00 | "
         "Vale Refeição R$ 0,00 | Pix R$ 15,00 | Outros R$ 0,00"},
        // Without any operation: every form at 0, cash with its three kinds, credit card none.
        {"2026-04-01T00:00:00.000", "2026-04-01T23:59:59.999", false,
         "Dinheiro R$ 0,00 [Negociação R$ 0,00; Suprimento R$ 0,00; Sangria R$ 0,00] | Cartão de crédito R$ 0,00 | Cartão de débito R$ 0,00 | "
         "Crediário R$ 0,00 | Vale Alimentação R$ 0,00 | Vale Refeição R$ 0,00 | Pix R$ 0,00 | Outros R$ 0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        filtrar(c.inicio, c.fim, c.segundoCaixa ? std::optional<DispositivoClienteDto>(segundo) : std::nullopt);
        EXPECT_EQ(tela(), QString::fromUtf8(c.esperado));
    }
    // No bounds: every day.
    filtrar(nullptr, nullptr);
    // The next day's debit payment of 70 joins the first day's cash, credit and Pix: -28 + 50 + 15
    // + 70 = 107.
    EXPECT_DOUBLE_EQ(controller->valorTotal(), -28 + 50 + 15 + 70);
    EXPECT_TRUE(controller->filtrado.peek());
    EXPECT_FALSE(controller->loading.peek());
    // Only the integrated card: no undefined line.
    db().execute(QStringLiteral("UPDATE venda_forma_pagamento SET data_hora_deletado = '2026-03-01T13:00:00.000' WHERE id_venda_forma_pagamento = 's2-i'"));
    filtrar(dia, fimDia);
    EXPECT_EQ(TotaisPorFormaPagamentoRelController::linhaTela(forma(EnumFormaPagamento::cartaoCredito)).subs.size(), 2u);
    EXPECT_EQ(TotaisPorFormaPagamentoRelController::linhaTela(forma(EnumFormaPagamento::cartaoCredito)).dica, QString());
}

TEST_F(TotaisFormaPagamentoRelTest, OnlyARowAboveZeroOpensAndItCarriesThePeriodOfItsRun)
{
    filtrar("2026-03-01T00:00:00.000", "2026-03-01T23:59:59.999", segundo);
    // On the second device cash is exactly 0, and zero is not enough to open a row.
    EXPECT_FALSE(controller->argumentosOperacoes(EnumFormaPagamento::dinheiro).has_value());
    EXPECT_FALSE(controller->argumentosOperacoes(EnumFormaPagamento::outros).has_value());
    const auto args = controller->argumentosOperacoes(EnumFormaPagamento::cartaoCredito);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->dataHoraInicial, caixaHora("2026-03-01T00:00:00.000"));
    // The arguments carry the device's display name, ready for the filter line of the report, and
    // not its id.
    EXPECT_EQ(args->dispositivo, QStringLiteral("Caixa 2"));
    EXPECT_EQ(args->totalPorFormaPagamento.operacoes.size(), 2u);
    // Through the route's map and back.
    const OperacoesPorFormaPagamentoArgs volta = OperacoesPorFormaPagamentoArgs::fromMap(args->toMap());
    EXPECT_EQ(volta.totalPorFormaPagamento.operacoes.size(), 2u);
    EXPECT_EQ(volta.dataHoraFinal, args->dataHoraFinal);
    EXPECT_EQ(volta.dispositivo, args->dispositivo);

    // Negative cash cannot be opened either.
    filtrar("2026-03-01T00:00:00.000", "2026-03-01T23:59:59.999");
    // Both devices now count, so cash is -28: it has operations, but its total is below zero.
    EXPECT_LT(forma(EnumFormaPagamento::dinheiro).total(), 0);
    EXPECT_FALSE(controller->argumentosOperacoes(EnumFormaPagamento::dinheiro).has_value());
    // The arrow value goes with the rule above: 2 on the cash row that cannot be opened, 1 on the
    // Pix row with its 15.
    EXPECT_EQ(TotaisPorFormaPagamentoRelController::linhaTela(forma(EnumFormaPagamento::dinheiro)).seta, 2);
    EXPECT_EQ(TotaisPorFormaPagamentoRelController::linhaTela(forma(EnumFormaPagamento::pix)).seta, 1);
}

// A source that fails from the second call on.
class FonteQueFalha : public IFechamentoCaixaOperacao {
public:
    std::vector<FechamentoCaixaOperacaoItem> getOperacoesByPeriod(const QDateTime&, const QDateTime&, const std::optional<QString>&) const override
    {
        // The counter is read before it goes up: the first call sees 0 and returns one operation
        // of 10, the second sees 1 and throws. Period and device are ignored.
        if (chamadas++ > 0) throw AppException(QStringLiteral("disco cheio"));
        FechamentoCaixaOperacaoItem op;
        op.valor = 10;
        return {op};
    }
    // Mutable because the interface declares the query const while this source must count its
    // calls.
    mutable int chamadas = 0;
};

TEST_F(TotaisFormaPagamentoRelTest, AFailedRunKeepsTheRowsAndThePeriodOfThePdf)
{
    // Replaces the repositories of the fixture. The controller must be rebuilt after it, since the
    // one from SetUp still holds the old service.
    service = std::make_shared<TotaisPorFormaPagamentoRelService>(std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{std::make_shared<FonteQueFalha>()});
    controller = novoController();
    filtrar("2026-03-01T00:00:00.000", "2026-03-01T23:59:59.999", segundo);
    // Differs from the good run in start, end and device, so a value taken over too early from the
    // failed run would show in the checks below.
    EXPECT_THROW(filtrar("2026-05-01T00:00:00.000", nullptr), AppException);
    EXPECT_DOUBLE_EQ(controller->valorTotal(), 10);
    EXPECT_EQ(controller->dataHoraInicial(), caixaHora("2026-03-01T00:00:00.000"));
    EXPECT_EQ(controller->nomeDispositivo(), QStringLiteral("Caixa 2"));
    EXPECT_TRUE(controller->filtrado.peek());
    EXPECT_FALSE(controller->loading.peek());
}

TEST_F(TotaisFormaPagamentoRelTest, TheTotalsPdfNeedsTheLoadedCompanyAndPrintsTheLastRun)
{
    // The environment built from it points into this object, so it must stay alive until the last
    // export has ended.
    reports_test::ScriptedShare share;
    // One answer is enough: the first export stops at the missing company, and the second one uses
    // it.
    share.ui.modes = {EnumSharingMode::SO};
    controller = novoController(share.environment(workDir(), caixaHora("2026-03-02T14:05:09.000")));
    filtrar("2026-03-01T00:00:00.000", "2026-03-01T23:59:59.999", segundo);
    try {
        reports_test::concluir(controller->exportarParaPdf());
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dados da empresa não carregados."));
    }
    // The refused export must release the busy flag, or the page would keep showing that a report
    // is being made.
    EXPECT_FALSE(controller->loadingReport.peek());
    // The same controller is used on purpose: it picks up the company now, without a new filter
    // run.
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Lanchonete Boa Hora");
    reports_test::concluir(controller->exportarParaPdf());
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString pdf = share.urls.opened[0].toLocalFile();
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("totais_por_forma_pagamento"))) << pdf.toStdString();
    // Set this variable to keep a copy of the PDF for looking at; the test result does not depend
    // on it.
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty())
        QFile::copy(pdf, dir + QStringLiteral("/totais_por_forma_pagamento.pdf"));
    // The final "-" sends the text to standard output. If the tool is missing or fails, run
    // returns an empty string and the searches below fail.
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& t : {QStringLiteral("Lanchonete Boa Hora"), QStringLiteral("Caixa 2"), QStringLiteral("Cartão de crédito"),
                             QStringLiteral("50,00"), QStringLiteral("01/03/2026")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

TEST_F(TotaisFormaPagamentoRelTest, TheOperationsReportSharesTheConferenceRowsAndTakesItsRowOnce)
{
    // The open end makes the period line read "a partir de". The sale of the next day stays out
    // because it belongs to the other device.
    filtrar("2026-03-01T00:00:00.000", nullptr, segundo);
    OperacoesPorFormaPagamentoRelController::Ambiente a;
    a.dadosEmpresa = [this] { return empresa; };
    OperacoesPorFormaPagamentoRelController ops(a);
    // Credit is at 50, so the arguments exist and may be dereferenced without a check.
    ops.init(*controller->argumentosOperacoes(EnumFormaPagamento::cartaoCredito));
    // Pix is above zero and has arguments too, so the exception can only come from the second
    // init. The next line checks that the first row is kept.
    EXPECT_THROW(ops.init(*controller->argumentosOperacoes(EnumFormaPagamento::pix)), std::logic_error);
    EXPECT_EQ(ops.totalPorFormaPagamento()->formaPagamento, EnumFormaPagamento::cartaoCredito);

    bool semEmpresa = false;
    try {
        // The lambda is a coroutine that captures by reference, so its closure must outlive it.
        // That holds because concluir runs it to the end within this same statement; storing the
        // task and running it later would leave the captures dangling.
        reports_test::concluir([&]() -> QCoro::Task<void> { (void)co_await ops.gerarReport(); }());
    } catch (const AppException& e) {
        semEmpresa = e.message() == QStringLiteral("Não foi possível carregar os dados da empresa.");
    }
    EXPECT_TRUE(semEmpresa);
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Lanchonete Boa Hora");
    std::shared_ptr<IReport> gerado;
    reports_test::concluir([&]() -> QCoro::Task<void> { gerado = co_await ops.gerarReport(); }());
    // The interface only offers the exports; the cast gives access to title, filters, columns and
    // content without reading a PDF.
    auto* r = dynamic_cast<Report<FechamentoCaixaOperacaoItem>*>(gerado.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->title, QStringLiteral("Operações por forma de pagamento"));
    QStringList filtros;
    for (const ReportFilter& f : r->filters) filtros << f.label + f.value;
    EXPECT_EQ(filtros, (QStringList{QStringLiteral("Período: a partir de 01/03/2026 00:00"), QStringLiteral("Forma de Pagamento: Cartão de crédito"),
                                    QStringLiteral("Dispositivo: Caixa 2")}));
    ASSERT_EQ(r->columns.size(), 3u);
    EXPECT_EQ(r->columns[1].customTotalizador, QStringLiteral("Qtd. de operações no período: 2"));
    // Packs the three widths into one number so that a single check covers them: 3, 6 and 3 give 3
    // + 60 + 300 = 363.
    EXPECT_EQ(r->columns[0].flex + r->columns[1].flex * 10 + r->columns[2].flex * 100, 3 + 60 + 300);
    const ReportContent c = r->content();
    ASSERT_EQ(c.rows.count, 2u);
    // The two rows cover both ways a card is described: the integrated one names its 3
    // instalments, the other ends in "Indefinido" and a trailing space that is part of the
    // expected text.
    EXPECT_TRUE(c.rows.row(0)[1].toString().endsWith(QStringLiteral("  Parcelado em 3X"))) << c.rows.row(0)[1].toString().toStdString();
    EXPECT_TRUE(c.rows.row(1)[1].toString().endsWith(QStringLiteral("  Indefinido "))) << c.rows.row(1)[1].toString().toStdString();
    EXPECT_EQ(c.rows.row(0)[0].toString(), QStringLiteral("01/03/2026 12:00"));

    // Written and read back through the report store.
    reports_test::ScriptedShare share;
    share.ui.modes = {EnumSharingMode::SO};
    a.report = share.environment(workDir(), caixaHora("2026-03-02T09:00:00.000"));
    // A new controller is needed, built after the report environment has been set; init could not
    // be called again on the first one in any case.
    OperacoesPorFormaPagamentoRelController exportando(a);
    exportando.init(*controller->argumentosOperacoes(EnumFormaPagamento::cartaoCredito));
    reports_test::concluir(exportando.exportarParaPdf());
    EXPECT_FALSE(exportando.loadingReport.peek());
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString pdf = share.urls.opened[0].toLocalFile();
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty())
        QFile::copy(pdf, dir + QStringLiteral("/operacoes_por_forma_pagamento.pdf"));
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& t : {QStringLiteral("Operações por forma de pagamento"), QStringLiteral("Forma de Pagamento: Cartão de crédito"),
                             QStringLiteral("Dispositivo: Caixa 2"), QStringLiteral("Qtd. de operações no período: 2"), QStringLiteral("50,00")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

// ---- screens ----

class TotaisFormaPagamentoTelaTest : public TotaisFormaPagamentoRelTest {
protected:
    // The data comes first, because the tests build their pages on the controller the base class
    // creates.
    void SetUp() override
    {
        TotaisFormaPagamentoRelTest::SetUp();
        host = reports_test::abrirHostTela(400, 480);
    }
    void TearDown() override
    {
        // The window goes before the base is torn down, so that no page is still alive when the
        // database fixture behind its controller closes.
        reports_test::fecharHostTela(host);
        TotaisFormaPagamentoRelTest::TearDown();
    }
    void tamanho(int w, int h)
    {
        host->resize(w, h);
        // Lets the pending layout and paint events run, so that a following picture shows the new
        // size.
        settle();
    }
    void shot(const QString& nome)
    {
        // Pictures go to the folder named by the variable, or to the test's work folder when it is
        // unset.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/relatorio_") + nome + QStringLiteral(".png"));
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(TotaisFormaPagamentoTelaTest, TotalsPageOpensARowWithTheLastRunAndTheOperationsPageShowsIt)
{
    std::vector<OperacoesPorFormaPagamentoArgs> abertos;
    TotaisPorFormaPagamentoRelPage::Ambiente amb;
    // Fixes today as 1 March 2026, which makes the filter's initial period the day that holds the
    // data.
    amb.agora = [] { return caixaHora("2026-03-01T15:00:00.000"); };
    // Stands in for the navigation: it records the arguments and ends at once, so the test sees
    // what would be opened without a router. The list is captured by reference and must outlive
    // the page.
    amb.abrirOperacoes = [&abertos](OperacoesPorFormaPagamentoArgs a) -> QCoro::Task<void> {
        abertos.push_back(std::move(a));
        co_return;
    };
    auto* page = new TotaisPorFormaPagamentoRelPage(controller, amb);
    host->layout()->addWidget(page);
    settle();
    // Before a first run the body is the notice that nothing has been filtered, not an empty list.
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    // The page opens the filter drawer by itself, but not at once, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    shot(QStringLiteral("totais_sem_filtro_400"));
    page->frame()->filtros()->drawerPanel()->filtrar();
    // Both flags are needed: filtrado tells that a run has succeeded, loading that none is still
    // going on.
    ASSERT_TRUE(waitUntil([&] { return controller->filtrado.peek() && !controller->loading.peek(); }));
    settle();
    EXPECT_TRUE(page->botaoPdf()->isVisible());
    // The card shows the sum of the forms for the day: -28 + 50 + 15 = 37.
    EXPECT_EQ(page->frame()->card()->rightValue()->text(), DoubleExtension::money(37));
    shot(QStringLiteral("totais_linhas_400"));

    // The filter changed without applying: the row opens with the period it was made with.
    page->periodo().setPreset(1);
    QListView* lista = page->frame()->lista();
    // The key press goes to the list, so it needs the focus, and the current index decides which
    // row Enter opens.
    lista->setFocus();
    lista->setCurrentIndex(lista->model()->index(0, 0));
    QTest::keyClick(lista, Qt::Key_Return);  // cash is negative: nothing
    settle();
    EXPECT_TRUE(abertos.empty());
    lista->setCurrentIndex(lista->model()->index(1, 0));
    QTest::keyClick(lista, Qt::Key_Return);
    settle();
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0].totalPorFormaPagamento.formaPagamento, EnumFormaPagamento::cartaoCredito);
    EXPECT_EQ(abertos[0].dataHoraInicial, caixaHora("2026-03-01T00:00:00.000"));
    // The hint comes from the 20 paid by card without the integration.
    EXPECT_EQ(lista->model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Pagamento realizado sem integração com o sistema."));
    tamanho(1280, 720);
    shot(QStringLiteral("totais_linhas_1280"));
    // Sets the busy flag by hand to hold the page in its exporting state, which a real export
    // might leave before it could be checked.
    controller->setLoadingReport(true);
    settle();
    ASSERT_NE(page->frame()->carregando(), nullptr);
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Gerando relatório"));
    shot(QStringLiteral("totais_exportando_1280"));
    controller->setLoadingReport(false);
    settle();

    // The page is taken out of the layout and deleted here because the next one fills the same
    // host.
    host->layout()->removeWidget(page);
    delete page;
    // An empty environment will do, since this page is only shown and nothing is exported.
    auto ops = std::make_shared<OperacoesPorFormaPagamentoRelController>(OperacoesPorFormaPagamentoRelController::Ambiente{});
    auto* operacoes = new OperacoesPorFormaPagamentoRelPage(ops, abertos[0]);
    host->layout()->addWidget(operacoes);
    settle();
    // The page needs no query of its own: its two rows, 30 and 20, arrive with the recorded
    // arguments and add up to the 50 on the card. With no filter to apply, it has no filter panel
    // either.
    EXPECT_EQ(operacoes->frame()->lista()->model()->rowCount(), 2);
    EXPECT_EQ(operacoes->frame()->filtros(), nullptr);
    EXPECT_TRUE(operacoes->frame()->exportar()->isVisible());
    EXPECT_EQ(operacoes->frame()->card()->rightValue()->text(), DoubleExtension::money(50));
    shot(QStringLiteral("operacoes_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("operacoes_400"));

    // A form without operations.
    host->layout()->removeWidget(operacoes);
    delete operacoes;
    // Built by hand, because the totals page gives no arguments for a form at zero. The page must
    // still cope with an empty list and say so in its own words.
    OperacoesPorFormaPagamentoArgs vazio;
    vazio.totalPorFormaPagamento.formaPagamento = EnumFormaPagamento::outros;
    auto* semOps = new OperacoesPorFormaPagamentoRelPage(
        std::make_shared<OperacoesPorFormaPagamentoRelController>(OperacoesPorFormaPagamentoRelController::Ambiente{}), vazio);
    host->layout()->addWidget(semOps);
    settle();
    EXPECT_EQ(semOps->frame()->corpoAtual(), semOps->frame()->vazio());
    EXPECT_EQ(semOps->frame()->vazio()->message(), QStringLiteral("Nenhuma operação realizada com a forma de pagamento selecionada."));
    shot(QStringLiteral("operacoes_vazio_400"));
}

}  // namespace

namespace {

// Both reports are mounted under the hub, so its entries and the dashboard's card are drawn.
TEST(RelatoriosRotasTest, ReceivablesAndTotalsAreInTheRouteTable)
{
    // The third route lies beneath the second, as the operations page is reached from a row of the
    // totals page. The loop names the missing route when one is not found.
    for (const char* r : {"/relatorios/contas_receber", "/relatorios/totais_por_forma_pagamento",
                          "/relatorios/totais_por_forma_pagamento/totais_por_forma_pagamento_operacoes"})
        EXPECT_TRUE(DashboardModule::rotaExiste(QString::fromLatin1(r))) << r;
}

}  // namespace
