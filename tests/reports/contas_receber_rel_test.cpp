/*
 * Checks the accounts-receivable report from database rows up to the screen. The fixture fills a
 * database, fixes the clock at 10/03/2026 15:00 and builds a controller over the local repository;
 * tests filter through that controller and then read its rows, totals, report, PDF or page. Rows
 * are read from the controller's current list, so a filter must run before anything is checked.
 * The settings and company data are fetched through callbacks, so a test can change or remove them
 * after the controller exists. The second fixture adds a host window and a page sharing the same
 * controller.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/administrativo/financeiro_config/financeiro_config_repository_local.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/dashboard/dashboard_service.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_controller.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_page.h"
#include "report_test_support.h"
#include "shared/components/app_theme.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "tela_relatorio_host.h"

namespace {

// Five customers' instalments on 10/03/2026: an open one five days late (2 % fine), one settled
// short (reparcelled), one whose settlement was deleted (open again, no sale), one settled in
// full, one whose customer row is missing; and a deleted instalment that never shows.
class ContasReceberRelTest : public CaixaDbTest {
protected:
    // The base set-up runs first because the inserts below need its database. Expected values in
    // all the tests are worked out from these rows, so changing an amount or a date here shifts
    // ids, totals and texts further down.
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        cidade("c1", "Campinas", "SP");
        cliente("ana", "Ana", "ana@x.com.br", "19 99999-0000");
        // Ana has the only address; the PDF test looks for this street and its city in the
        // extracted text.
        endereco("e1", "ana", "Rua das Flores", "c1");
        cliente("erica", "Érica");
        cliente("bruno", "bruno");
        // Only v1 belongs to disp-1; v2 and v4 belong to disp-2. Filtering by disp-1 therefore
        // leaves r1 and r5, the instalments that hang on v1.
        venda(QStringLiteral("v1"), 1, 0, QStringLiteral("disp-1"), 1);
        venda(QStringLiteral("v2"), 2, 0, QStringLiteral("disp-2"), 2);
        venda(QStringLiteral("v4"), 3, 0, QStringLiteral("disp-2"), 2);
        // The five visible amounts all differ (100, 50, 30, 20, 10), so ordering by amount gives
        // one possible sequence: r5, r4, r3, r2, r1 ascending.
        conta("r1", "ana", "v1", 100, "2026-03-01T08:00:00.000", "2026-03-05T00:00:00.000");
        // A null due date: this row tests where missing dates sort and how the due line reads
        // without one.
        conta("r2", "erica", "v2", 50, "2026-02-20T08:00:00.000", nullptr);
        conta("r3", "ana", nullptr, 30, "2026-03-01T18:00:00.000", "2026-03-20T00:00:00.000");
        conta("r4", "bruno", "v4", 20, "2026-02-25T08:00:00.000", "2026-03-01T00:00:00.000");
        conta("r5", "fantasma", "v1", 10, "2026-03-03T08:00:00.000", "2026-03-15T00:00:00.000");
        // At 999 this deleted row would upset the totals at once if it leaked in: the face total
        // would be 1209 instead of 210.
        conta("r6", "ana", "v1", 999, "2026-03-01T08:00:00.000", nullptr, "2026-03-02T00:00:00.000");
        recebimento("p2", "r2", 40, "2026-03-02T10:00:00.000");
        recebimento("p3", "r3", 30, "2026-03-03T10:00:00.000", "2026-03-04T00:00:00.000");
        recebimento("p4", "r4", 20, "2026-03-01T10:00:00.000");
        configurar();
        controller = novoController();
    }
    void inserir(const QString& tabela, QStringList cols, QVariantList vals) { reports_test::inserir(db(), tabela, std::move(cols), std::move(vals)); }
    void cidade(const char* id, const char* nome, const char* uf)
    {
        inserir(QStringLiteral("cidade"), {"id_cidade", "data_hora_criado", "codigo_cidade", "descricao", "sigla_estado"},
                {QString::fromLatin1(id), QStringLiteral("2026-01-01T00:00:00.000"), 3509502, QString::fromUtf8(nome), QString::fromLatin1(uf)});
    }
    // The name is decoded as UTF-8 because of "Érica"; the other texts are plain ASCII. A null
    // email or phone is stored as a database null, not as an empty string.
    void cliente(const char* id, const char* nome, const char* email = nullptr, const char* fone = nullptr)
    {
        inserir(QStringLiteral("cliente"), {"id_cliente", "data_hora_criado", "nome", "email", "fone"},
                {QString::fromLatin1(id), QStringLiteral("2026-01-01T00:00:00.000"), QString::fromUtf8(nome),
                 email ? QVariant(QString::fromLatin1(email)) : QVariant(), fone ? QVariant(QString::fromLatin1(fone)) : QVariant()});
    }
    void endereco(const char* id, const char* cliente, const char* rua, const char* cidade)
    {
        inserir(QStringLiteral("cliente_endereco"), {"id_cliente_endereco", "data_hora_criado", "id_cliente", "logradouro", "numero", "bairro", "cep",
                                                     "id_cidade", "principal", "nome"},
                {QString::fromLatin1(id), QStringLiteral("2026-01-01T00:00:00.000"), QString::fromLatin1(cliente), QString::fromLatin1(rua),
                 QStringLiteral("12"), QStringLiteral("Centro"), QStringLiteral("13010-000"), QString::fromLatin1(cidade), 1,
                 QStringLiteral("Casa")});
    }
    // Null venda, vencimento or deletado go in as database nulls, which is what "no sale", "no due
    // date" and "not deleted" mean here. The document number comes from the id without its first
    // letter, so r1 gets DOC-1, the text the row and PDF checks look for.
    void conta(const char* id, const char* cliente, const char* venda, double valor, const char* criado, const char* vencimento,
               const char* deletado = nullptr)
    {
        inserir(QStringLiteral("conta_pagar_receber"),
                {"id_conta_pagar_receber", "data_hora_criado", "data_hora_deletado", "tipo_conta", "id_cliente", "id_venda",
                 "positiva_negativa", "valor", "vencimento", "documento"},
                {QString::fromLatin1(id), QString::fromLatin1(criado), deletado ? QVariant(QString::fromLatin1(deletado)) : QVariant(), 0,
                 QString::fromLatin1(cliente), venda ? QVariant(QString::fromLatin1(venda)) : QVariant(), 1, valor,
                 vencimento ? QVariant(QString::fromLatin1(vencimento)) : QVariant(), QStringLiteral("DOC-") + QString::fromLatin1(id).mid(1)});
    }
    // One moment serves as both creation and settlement date. The liquidado argument fills
    // valor_liquidado, while valor stays 0, so the settled amounts come from the former: 40 for r2
    // against its face value of 50. Every settlement is tied to v1, whichever sale the instalment
    // has.
    void recebimento(const char* id, const char* conta, double liquidado, const char* quando, const char* deletado = nullptr)
    {
        inserir(QStringLiteral("recebimento_pagamento"),
                {"id_recebimento_pagamento", "data_hora_criado", "data_hora_deletado", "id_venda", "id_conta_pagar_receber", "valor", "carencia",
                 "tipo_juros", "juros_percentual", "multa_percentual", "data_liquidacao", "valor_liquidado"},
                {QString::fromLatin1(id), QString::fromLatin1(quando), deletado ? QVariant(QString::fromLatin1(deletado)) : QVariant(),
                 QStringLiteral("v1"), QString::fromLatin1(conta), 0.0, 0, 0, 0.0, 2.0, QString::fromLatin1(quando), liquidado});
    }
    // Existing settings are deleted first so that the row inserted here is the one getFirst finds.
    // With no interest, no grace days and a 2 % fine, the surcharge on a late instalment is a flat
    // share of its value: 2.00 on r1's 100.
    void configurar()
    {
        db().execute(QStringLiteral("DELETE FROM financeiro_config"));
        inserir(QStringLiteral("financeiro_config"), {"id_financeiro_config", "data_hora_criado", "tipo_juros", "juros_percentual", "multa_percentual", "carencia"},
                {QStringLiteral("fc"), QStringLiteral("2026-01-01T00:00:00.000"), 0, 0.0, 2.0, 0});
    }
    // Builds a controller with its own service and repository over the same database. The report
    // environment is handed over at construction, so a test that needs another one has to replace
    // the controller.
    std::shared_ptr<ContasReceberController> novoController(ReportEnvironment env = {})
    {
        ContasReceberController::Ambiente a;
        a.financeiroConfig = [] { return FinanceiroConfigRepositoryLocal().getFirst(); };
        // Reads the member at call time, so a test can start without a company and assign one
        // later without rebuilding the controller.
        a.dadosEmpresa = [this] { return empresa; };
        // The fixed clock decides what is late: r1, due on 05/03, is five days over, while r5
        // (15/03) and r3 (20/03) are not yet due and carry no fine.
        a.agora = [] { return caixaHora("2026-03-10T15:00:00.000"); };
        a.report = std::move(env);
        return std::make_shared<ContasReceberController>(std::make_shared<ContasReceberService>(std::make_shared<ContasReceberRepositoryLocal>()),
                                                         std::move(a));
    }
    // Runs the filter to its end before returning, and a failure comes out here as an exception.
    // The parameters are ordered by how often the tests vary them, not as the controller takes
    // them. Without bounds the period type leaves the rows alone, and the default order is by
    // ascending amount.
    void filtrar(ContasReceberSituacao situacao, ContasReceberOrdenacao ordem = ContasReceberOrdenacao::Valor, bool ascendente = true,
                 EnumTipoPeriodo tipo = EnumTipoPeriodo::emissao, std::optional<QDateTime> inicio = std::nullopt,
                 std::optional<QDateTime> fim = std::nullopt, std::optional<ClienteDto> cliente = std::nullopt,
                 std::optional<DispositivoClienteDto> dispositivo = std::nullopt)
    {
        reports_test::concluir(controller->filtrar(inicio, fim, cliente, tipo, situacao, ordem, ascendente, dispositivo));
    }
    // Joins the ids in list order, so one string comparison checks both which rows were chosen and
    // how they are sorted.
    QString ids() const
    {
        QStringList out;
        for (const ContaReceberLinha& l : controller->contasReceber()) out << l.store->contaPagarReceber.base.id.value_or(QString());
        return out.join(',');
    }
    // Money texts carry a no-break space after "R$".
    static QString m(QString t) { return t.replace(QChar(0xA0), QLatin1Char(' ')); }
    // Goes through linhaTela to get the name as the screen shows it. A missing customer gives an
    // empty piece, hence the leading comma in ",Ana,Ana".
    QString nomes() const
    {
        QStringList out;
        for (const ContaReceberLinha& l : controller->contasReceber()) out << ContasReceberController::linhaTela(l).titulo;
        return out.join(',');
    }
    // Finds a row of the last filter by id. An absent id throws with the id as its message, so the
    // test ends there instead of reading some other row.
    const ContaReceberLinha& linha(const char* id) const
    {
        for (const ContaReceberLinha& l : controller->contasReceber())
            if (l.store->contaPagarReceber.base.id == QString::fromLatin1(id)) return l;
        throw std::runtime_error(id);
    }

    // Empty until a test assigns it; reports and exports refuse to run without it.
    std::optional<DadosEmpresaDto> empresa;
    std::shared_ptr<ContasReceberController> controller;
};

TEST_F(ContasReceberRelTest, SituationPeriodCustomerAndDeviceChooseTheInstalments)
{
    DispositivoClienteDto caixa1;
    caixa1.idDispositivo = QStringLiteral("disp-1");
    caixa1.nome = QStringLiteral("Caixa 1");
    ClienteDto ana;
    ana.base.id = QStringLiteral("ana");
    const auto h = [](const char* t) { return std::optional<QDateTime>(caixaHora(t)); };
    // Each case is one full filter and the ids it must give, ordered by ascending amount. For
    // example, emission on 01/03 keeps r3 (18:00) and r1 (08:00); r6 was created that day too but
    // is deleted. A due-date limit of 05/03 keeps r4 and r1 and drops r2, which has no due date.
    const struct {
        ContasReceberSituacao situacao;
        EnumTipoPeriodo tipo;
        std::optional<QDateTime> inicio, fim;
        std::optional<ClienteDto> cliente;
        std::optional<DispositivoClienteDto> dispositivo;
        const char* esperado;
    } casos[] = {
        // The deleted instalment never; the one whose settlement was deleted is open again.
        {ContasReceberSituacao::Qualquer, EnumTipoPeriodo::emissao, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r5,r4,r3,r2,r1"},
        {ContasReceberSituacao::Ativo, EnumTipoPeriodo::emissao, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r5,r3,r1"},
        {ContasReceberSituacao::Liquidado, EnumTipoPeriodo::emissao, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r4,r2"},
        // Any bound on the settlement date leaves out what has none.
        {ContasReceberSituacao::Qualquer, EnumTipoPeriodo::liquidacao, h("2026-03-01T00:00:00.000"), std::nullopt, std::nullopt, std::nullopt,
         "r4,r2"},
        {ContasReceberSituacao::Qualquer, EnumTipoPeriodo::emissao, h("2026-03-01T00:00:00.000"), h("2026-03-01T23:59:59.999"), std::nullopt,
         std::nullopt, "r3,r1"},
        {ContasReceberSituacao::Qualquer, EnumTipoPeriodo::vencimento, std::nullopt, h("2026-03-05T23:59:59.999"), std::nullopt, std::nullopt,
         "r4,r1"},
        {ContasReceberSituacao::Qualquer, EnumTipoPeriodo::emissao, std::nullopt, std::nullopt, ana, std::nullopt, "r3,r1"},
        // A device drops the instalments without a sale.
        {ContasReceberSituacao::Qualquer, EnumTipoPeriodo::emissao, std::nullopt, std::nullopt, std::nullopt, caixa1, "r5,r1"},
    };
    for (const auto& c : casos) {
        // Labels a failure with the expected ids, since the cases share the same assertion.
        SCOPED_TRACE(c.esperado);
        filtrar(c.situacao, ContasReceberOrdenacao::Valor, true, c.tipo, c.inicio, c.fim, c.cliente, c.dispositivo);
        EXPECT_EQ(ids(), QString::fromLatin1(c.esperado));
    }
    // Having filtered is remembered as a state of its own, apart from the busy flag, which must be
    // down again once the filter ends.
    EXPECT_TRUE(controller->contasFiltradas.peek());
    EXPECT_FALSE(controller->filtrando.peek());
}

TEST_F(ContasReceberRelTest, OrdersPutMissingDueDatesFirstAndFoldNamesCaseSensitively)
{
    // Descending is not simply ascending reversed: r2, without a due date, stays first both ways,
    // and only the dated rows turn round, from r4, r1, r5, r3 to r3, r5, r1, r4.
    const struct {
        ContasReceberOrdenacao ordem;
        bool ascendente;
        const char* esperado;
    } casos[] = {
        {ContasReceberOrdenacao::Valor, false, "r1,r2,r3,r4,r5"},
        {ContasReceberOrdenacao::Vencimento, true, "r2,r4,r1,r5,r3"},
        {ContasReceberOrdenacao::Vencimento, false, "r2,r3,r5,r1,r4"},
    };
    for (const auto& c : casos) {
        filtrar(ContasReceberSituacao::Qualquer, c.ordem, c.ascendente);
        EXPECT_EQ(ids(), QString::fromLatin1(c.esperado));
    }
    // Accents removed, capitals before small letters; the missing customer is the empty name.
    filtrar(ContasReceberSituacao::Qualquer, ContasReceberOrdenacao::Cliente, true);
    // "Érica" sorts as "Erica", so it lands between Ana and bruno. Compared by raw character codes
    // it would come after bruno; ignoring case, bruno would come before it.
    EXPECT_EQ(nomes(), QStringLiteral(",Ana,Ana,Érica,bruno"));
    filtrar(ContasReceberSituacao::Qualquer, ContasReceberOrdenacao::Cliente, false);
    EXPECT_EQ(nomes(), QStringLiteral("bruno,Érica,Ana,Ana,"));
}

TEST_F(ContasReceberRelTest, RowsTotalsAndTheOpenTotalFollowOneRule)
{
    filtrar(ContasReceberSituacao::Qualquer);
    // Five days late with a 2 % fine; the reparcelled part of a short settlement.
    EXPECT_DOUBLE_EQ(linha("r1").multa, 2.0);
    // What is owed is the face value plus the fine, 100 + 2. For r2 the unsettled rest is 50 - 40
    // = 10, and for r4 it is 20 - 20 = 0.
    EXPECT_DOUBLE_EQ(linha("r1").valorLiquido, 102.0);
    EXPECT_DOUBLE_EQ(linha("r2").valorReparcelado, 10.0);
    EXPECT_DOUBLE_EQ(linha("r4").valorReparcelado, 0.0);
    // The three totals use different amounts. To receive is the face value of all rows, 100 + 50 +
    // 30 + 20 + 10 = 210. Active is what open rows owe with the fine, 102 + 30 + 10 = 142. Settled
    // is the money received, 40 + 20 = 60. They are therefore not meant to add up.
    EXPECT_DOUBLE_EQ(controller->valorTotalAReceber(), 210.0);
    EXPECT_DOUBLE_EQ(controller->valorTotalAtivo(), 142.0);
    EXPECT_DOUBLE_EQ(controller->valorTotalLiquidado(), 60.0);

    const RelatorioLinha aberta = ContasReceberController::linhaTela(linha("r1"));
    EXPECT_EQ(aberta.titulo, QStringLiteral("Ana"));
    // The headline keeps the face value; the fine only enters the amount still to settle, 102,00,
    // on the third sub-line.
    EXPECT_EQ(m(aberta.valor), QStringLiteral("R$ 100,00"));
    ASSERT_EQ(aberta.subs.size(), 3u);
    EXPECT_EQ(aberta.subs[0].esquerda, QStringLiteral("Doc: DOC-1"));
    EXPECT_EQ(m(aberta.subs[0].direita), QStringLiteral("Multa: R$ 2,00"));
    EXPECT_EQ(aberta.subs[1].esquerda, QStringLiteral("Emissão: 01/03/2026"));
    EXPECT_EQ(aberta.subs[2].esquerda, QStringLiteral("Venc: 05/03/2026"));
    EXPECT_EQ(m(aberta.subs[2].direita), QStringLiteral("A liquidar: R$ 102,00"));
    // -1 means no sub-line is highlighted. An open row has three sub-lines; a settled one has
    // five, with the received amount at index 3 highlighted.
    EXPECT_EQ(aberta.subDestacado, -1);
    const RelatorioLinha curta = ContasReceberController::linhaTela(linha("r2"));
    ASSERT_EQ(curta.subs.size(), 5u);
    // Without a due date the label stays and only the date is blank, so the later sub-lines keep
    // their positions.
    EXPECT_EQ(curta.subs[2].esquerda, QStringLiteral("Venc: "));
    EXPECT_EQ(curta.subDestacado, 3);
    EXPECT_EQ(m(curta.subs[3].esquerda + curta.subs[3].direita), QStringLiteral("RecebidoR$ 40,00"));
    EXPECT_EQ(curta.subs[4].esquerda, QStringLiteral("02/03/2026"));
    EXPECT_EQ(m(curta.subs[4].direita), QStringLiteral("Reparcelado: R$ 10,00"));
    // Settled in full, r4 still has its fifth sub-line, but the reparcelled text is left out
    // rather than shown as zero.
    EXPECT_EQ(ContasReceberController::linhaTela(linha("r4")).subs[4].direita, QString());
    // The missing customer keeps its row with an empty name.
    EXPECT_EQ(ContasReceberController::linhaTela(linha("r5")).titulo, QString());

    // The dashboard's open total counts what "Ativo" lists: r1, r3 (settlement deleted), r5.
    const TotalAReceber t = ContasReceberRepositoryLocal().getTotalAReceber();
    EXPECT_EQ(t.numParcelas, 3);
    // Face values without the fine, 100 + 30 + 10 = 140, so this differs from the 142 of the
    // active total although the rows are the same.
    EXPECT_DOUBLE_EQ(t.valorTotal, 140.0);
    const TotalAReceber d = DashboardService().totalAReceber();
    EXPECT_EQ(d.numParcelas, 3);
    EXPECT_DOUBLE_EQ(d.valorTotal, 140.0);

    // Nothing found: all totals 0, filtered.
    filtrar(ContasReceberSituacao::Qualquer, ContasReceberOrdenacao::Valor, true, EnumTipoPeriodo::emissao, caixaHora("2027-01-01T00:00:00.000"));
    EXPECT_TRUE(controller->contasReceber().empty());
    EXPECT_DOUBLE_EQ(controller->valorTotalAtivo() + controller->valorTotalLiquidado() + controller->valorTotalAReceber(), 0.0);
}

TEST_F(ContasReceberRelTest, MissingSettingsKeepTheRowsAndTheFilterLines)
{
    // A successful filter first, so that there are rows and filter lines which the failing one
    // could wrongly overwrite.
    filtrar(ContasReceberSituacao::Ativo);
    // The settings are read again on each filter, so removing them now makes the next call fail
    // although the previous one worked.
    db().execute(QStringLiteral("DELETE FROM financeiro_config"));
    try {
        filtrar(ContasReceberSituacao::Qualquer, ContasReceberOrdenacao::Valor, true, EnumTipoPeriodo::liquidacao,
                caixaHora("2026-03-01T00:00:00.000"));
        ADD_FAILURE() << "sem configuração";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Configurações financeiras não encontradas."));
    }
    // Still the open rows of the first filter. The failed call asked for any situation from 01/03
    // by settlement date, and none of that may show in the list or in the filter lines.
    EXPECT_EQ(ids(), QStringLiteral("r5,r3,r1"));
    EXPECT_FALSE(controller->filtrando.peek());
    // One line only: a period without bounds gives none. The failed filter would have added a
    // settlement period line.
    ASSERT_EQ(controller->filtros().size(), 1u);
    EXPECT_EQ(controller->filtros()[0].label + controller->filtros()[0].value, QStringLiteral("SituaçãoAtivo"));
}

TEST_F(ContasReceberRelTest, TheCsvPutsTheCustomerSecondAndExportsWhatTheScreenCallsALiquidar)
{
    DispositivoClienteDto caixa1;
    caixa1.idDispositivo = QStringLiteral("disp-1");
    caixa1.nome = QStringLiteral("Caixa 1");
    filtrar(ContasReceberSituacao::Qualquer, ContasReceberOrdenacao::Valor, false, EnumTipoPeriodo::liquidacao, std::nullopt,
            caixaHora("2026-03-31T23:59:00.000"), std::nullopt, caixa1);
    // Without company data the report is refused; assigning it below is enough for the same
    // controller and the same filter to work.
    EXPECT_THROW(controller->gerarReport(), AppException);
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Mercadinho Sol");
    const auto r = controller->gerarReport();
    EXPECT_EQ(r->title, QStringLiteral("Contas a receber"));
    EXPECT_EQ(r->subtitle, QStringLiteral("Mercadinho Sol"));
    QStringList filtros;
    for (const ReportFilter& f : r->filters) filtros << f.label + f.value;
    // With only an end date the period reads "até". The period type names the line, and the device
    // appears because one was chosen.
    EXPECT_EQ(filtros, (QStringList{QStringLiteral("Liquidação: até 31/03/2026 23:59"), QStringLiteral("SituaçãoQualquer"),
                                    QStringLiteral("Dispositivo: Caixa 1")}));
    QStringList titulos;
    // A star marks a column that is totalled. The titles are compared in order because the cells
    // are read by position below: 1 is the customer, 5 the face value, 8 the amount to settle.
    for (const ReportColumn& c : r->columns) titulos << c.title + (c.totalizar ? QStringLiteral("*") : QString());
    EXPECT_EQ(titulos.join('|'), QStringLiteral("Liquidação|Cliente|Emissão|Documento|Vencimento|Valor R$|Juros R$*|Multa R$*|"
                                                "A liquidar R$|Reparcelado R$|Liquidado R$*|Ativo R$*"));

    filtrar(ContasReceberSituacao::Ativo);
    const auto csv = controller->gerarReport();
    csv->data = controller->contasReceber();
    const ReportContent c = csv->content();
    ASSERT_EQ(c.rows.count, 3u);
    // Open rows by ascending amount are r5, r3, r1, so index 2 is r1. Its amount to settle is 102,
    // fine included, as on the screen.
    const std::vector<QVariant> r1 = c.rows.row(2);
    ASSERT_EQ(r1.size(), 12u);
    EXPECT_EQ(r1[1].toString(), QStringLiteral("Ana"));
    EXPECT_DOUBLE_EQ(r1[5].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(r1[8].toDouble(), 102.0);
    // Row 0 is r5: the missing customer is exported as an empty cell and its row is kept.
    EXPECT_EQ(c.rows.row(0)[1].toString(), QString());
}

TEST_F(ContasReceberRelTest, ThePdfIsLandscapeWithOneHeadedGroupPerCustomerInFirstRowOrder)
{
    reports_test::ScriptedShare share;
    share.ui.modes = {EnumSharingMode::SO};
    // The scripted share takes the place of the real one and records what gets opened. The
    // controller has to be replaced before filtering, as the rows belong to the controller that
    // filtered.
    controller = novoController(share.environment(workDir(), caixaHora("2026-03-10T15:04:05.000")));
    // Ana's two rows are apart in the list: r5, r4, r3 (Ana), r2, r1 (Ana).
    filtrar(ContasReceberSituacao::Qualquer);
    try {
        reports_test::concluir(controller->exportarParaPdf());
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível carregar os dados da empresa."));
    }
    // The busy flag must drop after a failure as well, since the same controller exports again
    // below.
    EXPECT_FALSE(controller->gerandoRelatorio.peek());
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Mercadinho Sol");
    const PdfReport pdf = controller->gerarPdf();
    ASSERT_TRUE(pdf.groups.has_value());
    // Four groups in order of first appearance: the empty name (r5), bruno (r4), Ana (r3, r1) and
    // Érica (r2). Index 2 is Ana, whose rows keep their list order, DOC-3 before DOC-1.
    ASSERT_EQ(pdf.groups->size(), 4u);
    EXPECT_EQ((*pdf.groups)[2].rows.size(), 2u);
    EXPECT_EQ((*pdf.groups)[2].rows[0][2].toString(), QStringLiteral("DOC-3"));
    EXPECT_EQ((*pdf.groups)[2].rows[1][2].toString(), QStringLiteral("DOC-1"));

    reports_test::concluir(controller->exportarParaPdf());
    // Exactly one file opened also shows that the refused export above opened nothing.
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString arquivo = share.urls.opened[0].toLocalFile();
    // Keeps a copy of the PDF for looking at by eye, only when the variable is set; the checks do
    // not depend on it.
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty())
        QFile::copy(arquivo, dir + QStringLiteral("/contas_receber.pdf"));
    const QString info = reports_test::run(QStringLiteral("pdfinfo"), {arquivo});
    // A4 in points with the long side first, which is what makes the page landscape.
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595"))) << info.toStdString();
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    const qsizetype bruno = texto.indexOf(QStringLiteral("bruno")), ana = texto.indexOf(QStringLiteral("Ana")),
                    erica = texto.indexOf(QStringLiteral("Érica"));
    EXPECT_TRUE(bruno > 0 && bruno < ana && ana < erica) << texto.toStdString();
    // In the list r1 comes after Érica's r2. Finding DOC-1 before her name shows that the rows
    // were gathered by customer and not printed in list order.
    EXPECT_LT(texto.indexOf(QStringLiteral("DOC-1")), erica);
    for (const QString& t : {QStringLiteral("Contas a receber"), QStringLiteral("Mercadinho Sol"), QStringLiteral("Situação Qualquer"),
                             QStringLiteral("Rua das Flores"), QStringLiteral("Campinas"), QStringLiteral("A liquidar R$")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

// ---- screen ----

class ContasReceberTelaTest : public ContasReceberRelTest {
protected:
    // The base goes first because the page opened later needs its controller and data.
    void SetUp() override
    {
        ContasReceberRelTest::SetUp();
        host = reports_test::abrirHostTela(1280, 720);
    }
    // Reverse order: the window and its page go before the database they work with.
    void TearDown() override
    {
        reports_test::fecharHostTela(host);
        ContasReceberRelTest::TearDown();
    }
    // Opens the page as if from the dashboard or from the hub. The page reads the flag and clears
    // it through the two callbacks, so they share one member and a test can see the clearing. The
    // host's layout takes the page as a child, so the host owns it and the returned pointer is
    // valid only while the host lives.
    ContasReceberPage* abrir(bool doDashboard)
    {
        flag = doDashboard;
        ContasReceberPage::Ambiente amb;
        amb.agora = [] { return caixaHora("2026-03-10T15:00:00.000"); };
        amb.abertoPeloDashboard = [this] { return flag; };
        amb.limparAbertoPeloDashboard = [this] { flag = false; };
        auto* page = new ContasReceberPage(controller, amb);
        host->layout()->addWidget(page);
        settle();
        return page;
    }
    // Settles after the resize so that widths and the layout are up to date before a test reads
    // them.
    void tamanho(int w, int h)
    {
        host->resize(w, h);
        settle();
    }
    // Saves the window as an image for viewing, in the given folder or else the work folder. It is
    // not compared with anything, so it cannot fail a test.
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/relatorio_contas_receber_") + nome + QStringLiteral(".png"));
    }

    std::unique_ptr<QWidget> host;
    bool flag = false;
};

TEST_F(ContasReceberTelaTest, FromTheDashboardEveryOpenInstalmentAtOnceByCustomer)
{
    ContasReceberPage* page = abrir(true);
    // The flag is consumed on opening, so that a later opening from elsewhere is not taken for one
    // from the dashboard.
    EXPECT_FALSE(flag);
    // The page starts this filter by itself, so the test waits for both states: filtered, and no
    // longer busy.
    ASSERT_TRUE(waitUntil([&] { return controller->contasFiltradas.peek() && !controller->filtrando.peek(); }));
    settle();
    // The order is by customer here, not by amount: the missing name (r5), then Ana's two open
    // rows.
    EXPECT_EQ(nomes(), QStringLiteral(",Ana,Ana"));
    EXPECT_FALSE(page->periodo().dataHoraInicial.peek().has_value());
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->lista()->parentWidget());
    EXPECT_EQ(page->frame()->card()->leftLabel()->text(), QStringLiteral("A receber"));
    // The open rows with r1's fine, 102 + 30 + 10. The settled side is zero because no settled row
    // is listed.
    EXPECT_EQ(m(page->frame()->card()->leftValue()->text()), QStringLiteral("R$ 142,00"));
    EXPECT_EQ(m(page->frame()->card()->rightValue()->text()), QStringLiteral("R$ 0,00"));
    shot(QStringLiteral("dashboard_1280"));
    tamanho(400, 480);
    // Even on a narrow window the drawer stays closed, as the rows are already there. Coming from
    // the hub at this size it opens by itself.
    EXPECT_FALSE(page->frame()->filtros()->drawerOpen());
    shot(QStringLiteral("dashboard_400"));
}

TEST_F(ContasReceberTelaTest, FromTheHubNothingUntilTheFilterAndAWideCardScrollsSideways)
{
    // Narrow before the page is opened, so that the page starts in the layout that uses the
    // drawer.
    tamanho(400, 480);
    ContasReceberPage* page = abrir(false);
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    EXPECT_FALSE(controller->contasFiltradas.peek());
    shot(QStringLiteral("sem_filtro_400"));

    // Today has nothing: the empty state, no export.
    page->frame()->filtros()->drawerPanel()->filtrar();
    // No emission, due or settlement date in the fixture falls on 10/03/2026, so the day's filter
    // ends well but finds nothing. That is a different body from the one shown before any filter.
    ASSERT_TRUE(waitUntil([&] { return controller->contasFiltradas.peek() && !controller->filtrando.peek(); }));
    settle();
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->vazio());
    EXPECT_FALSE(page->frame()->exportar()->isVisible());
    shot(QStringLiteral("vazio_400"));

    // Amounts wider than the card.
    conta("r7", "bruno", "v1", 987654321.55, "2026-03-01T08:00:00.000", "2026-03-01T00:00:00.000");
    recebimento("p7", "r7", 876543210.99, "2026-03-01T10:00:00.000");
    // Both bounds must go, otherwise the period stays on today and r7, issued on 01/03, is left
    // out.
    page->periodo().setDataHoraInicial(std::nullopt);
    page->periodo().setDataHoraFinal(std::nullopt);
    page->situacao().setItemSelecionado(2);
    reports_test::concluir(page->aplicarFiltros());
    settle();
    // r1 to r5 plus r7, open and settled together, with the deleted r6 still absent.
    EXPECT_EQ(controller->contasReceber().size(), 6u);
    // The width needed by the amounts exceeds the visible area. This is the condition for the
    // sideways scroll bar, which is switched off again once the window is 1280 wide.
    EXPECT_GT(controller->sizeNumCard.peek(), page->totais()->viewport()->width());
    EXPECT_EQ(page->totais()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    shot(QStringLiteral("cartao_largo_400"));
    page->totais()->horizontalScrollBar()->setValue(page->totais()->horizontalScrollBar()->maximum());
    settle();
    shot(QStringLiteral("cartao_largo_rolado_400"));
    tamanho(1280, 720);
    EXPECT_EQ(page->totais()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    shot(QStringLiteral("linhas_1280"));
    // Sets the busy state by hand to see the notice without running an export. It is put back at
    // the end so the page is not torn down while busy.
    controller->setGerandoRelatorio(true);
    settle();
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(page->frame()->carregando(), nullptr);
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Gerando relatório"));
    shot(QStringLiteral("exportando_1280"));
    controller->setGerandoRelatorio(false);
}

}  // namespace
