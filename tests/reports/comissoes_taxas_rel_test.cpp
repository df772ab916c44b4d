/*
 * Tests the commissions report and the service fees report from database rows to query results,
 * PDF and CSV output and screens. The fixtures build on each other: the first inserts operators,
 * sales and items, the second adds attendances and fees, and the third opens a host window for the
 * pages. Controllers run on the real services and take the company data and the report environment
 * from the fixture, so a test can set the clock, see which file was opened or withhold the
 * company. Filtering and exporting are tasks, and a test waits for them to end before it reads
 * rows or flags. The expected totals are worked out from the inserted rows, so a changed row
 * usually changes several tests.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QSet>
#include <QVBoxLayout>

#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget_controller.h"
#include "modules/operador/components/operador_busca_widget_controller.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/relatorios_module.h"
#include "modules/relatorios/submodules/comissoes/comissoes_rel_controller.h"
#include "modules/relatorios/submodules/comissoes/comissoes_rel_page.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_controller.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_page.h"
#include "report_test_support.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "tela_relatorio_host.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Attendants, table and tab sales with their items and fees, straight in the tables: each
// case of the two reports, the removed rows among them.
class AtendimentosRelTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the helpers below write through its database.
        CaixaDbTest::SetUp();
        // The first operator must be an administrator.
        operador("ana", "Ana", 0, 6);
        operador("bruno", "bruno", 2, 12);
        operador("carla", "Carla", 2, 3, "2026-02-01T00:00:00.000");

        // s1: Ana alone, 100.00 at 5 %.
        vendaAt("s1", 1, "2026-03-01T10:00:00.000", "ana");
        // A null attendant leaves the item without an operator of its own, and the report then
        // credits it to the operator of the sale, here Ana.
        item("s1a", "s1", nullptr, 100, 5);
        // s2: Ana's sale with an item of bruno's; Ana's item carries 5.00 of fee; a cancelled
        // and a removed item of Ana's count for nothing.
        vendaAt("s2", 2, "2026-03-01T12:00:00.000", "ana");
        item("s2a", "s2", "bruno", 3, 10);
        item("s2b", "s2", "ana", 50, 5, 5);
        item("s2c", "s2", "ana", 999, 5, 0, "cancelado = 1");
        item("s2d", "s2", "ana", 777, 5, 0, "data_hora_deletado = '2026-03-01T11:00:00.000'");
        // s3 deleted, s4 unfinished, s5 of a deleted operator, s7 of nobody, s8 all cancelled.
        vendaAt("s3", 3, "2026-03-01T13:00:00.000", "ana", "data_hora_deletado = '2026-03-01T13:05:00.000'");
        // The items of s3, s4, s5 and s7 are live and have a value, so it is the state of the sale
        // or its operator that must keep them out.
        item("s3a", "s3", nullptr, 40, 5);
        vendaAt("s4", 4, "2026-03-01T14:00:00.000", "ana", "data_hora_finalizada = NULL");
        item("s4a", "s4", nullptr, 40, 5);
        vendaAt("s5", 5, "2026-03-01T15:00:00.000", "carla");
        item("s5a", "s5", nullptr, 40, 5);
        vendaAt("s7", 7, "2026-03-01T16:00:00.000", nullptr);
        item("s7a", "s7", nullptr, 40, 5);
        // Bruno is an active operator, so s8 would raise his count from 3 sales to 4 if a sale
        // with nothing but cancelled items were counted.
        vendaAt("s8", 8, "2026-03-01T17:00:00.000", "bruno");
        item("s8a", "s8", nullptr, 40, 10, 0, "cancelado = 1");
        // s6: bruno's two items on a sale with the fee selected; s9: one more at 5 %.
        vendaAt("s6", 6, "2026-03-02T09:00:00.000", "bruno");
        item("s6a", "s6", nullptr, 3, 10);
        item("s6b", "s6", nullptr, 1, 10);
        vendaAt("s9", 9, "2026-03-02T10:00:00.000", "bruno");
        item("s9a", "s9", "bruno", 3, 5);
        // 10 % of the 4.00 sold in s6. It is the one live fee in this set-up, so filtering by
        // ts-10 leaves a single sale.
        taxa("f-s6", "s6", "ts-10", "Serviço 10%", 1, 10, 0.4, "2026-03-02T08:30:00.000");
        // A fee taken off Ana's first sale is not on it.
        taxa("f-s1", "s1", "ts-10", "Serviço 10%", 1, 10, 10, "2026-03-01T09:30:00.000", 1, "data_hora_deletado = '2026-03-01T09:40:00.000'");
    }

    void operador(const char* id, const char* nome, int funcao, double pct, const char* deletado = nullptr)
    {
        linha(QStringLiteral("operador"), {"id_operador", "data_hora_criado", "nome", "login", "senha", "funcao", "comissao_percentual"},
              {QString::fromLatin1(id), QStringLiteral("2026-01-01T00:00:00.000"), QString::fromUtf8(nome), QString::fromLatin1(id),
               QStringLiteral("x"), funcao, pct});
        if (deletado)
            db().execute(QStringLiteral("UPDATE operador SET data_hora_deletado = ? WHERE id_operador = ?"),
                         {QString::fromLatin1(deletado), QString::fromLatin1(id)});
    }
    void vendaAt(const char* id, int codigo, const char* finalizada, const char* operador, const char* sets = nullptr,
                 int codigoDispositivo = 1)
    {
        venda(QString::fromLatin1(id), codigo, 0, QStringLiteral("disp-1"), codigoDispositivo, finalizada);
        // A null operator is bound as an SQL NULL, which is how s7 ends up belonging to nobody.
        db().execute(QStringLiteral("UPDATE venda SET id_operador = ?, cancelada_pelo_usuario = 0 WHERE id_venda = ?"),
                     {operador ? QVariant(QString::fromLatin1(operador)) : QVariant(), QString::fromLatin1(id)});
        // Runs after the update above, so a case can override what that one wrote: t5 sets
        // cancelada_pelo_usuario back to 1. The text is pasted into the statement as SQL, so it
        // has to be a literal list of assignments.
        if (sets) db().execute(QStringLiteral("UPDATE venda SET %1 WHERE id_venda = ?").arg(QLatin1String(sets)), {QString::fromLatin1(id)});
    }
    // The fee is given apart from the value because the report takes it off: s2b, with 50 and a
    // fee of 5, counts as 45. The percentage is stored on the item and may differ from the
    // operator's current one.
    void item(const char* id, const char* venda, const char* atendente, double valor, double pct, double taxaServico = 0,
              const char* sets = nullptr)
    {
        linha(QStringLiteral("venda_item"),
              {"id_venda_item", "data_hora_criado", "id_venda", "id_produto", "descricao", "unidade", "casas_decimais_unidade", "qtd",
               "valor_total_operacao", "taxa_servico_reais_operacao", "comissao_percentual", "id_operador", "cancelado"},
              {QString::fromLatin1(id), QStringLiteral("2026-03-01T00:00:00.000"), QString::fromLatin1(venda), QStringLiteral("p"),
               QStringLiteral("Prato"), QStringLiteral("UN"), 0, 1, valor, taxaServico, pct,
               atendente ? QVariant(QString::fromLatin1(atendente)) : QVariant(), 0});
        if (sets) db().execute(QStringLiteral("UPDATE venda_item SET %1 WHERE id_venda_item = ?").arg(QLatin1String(sets)), {QString::fromLatin1(id)});
    }
    // The total is stored as given, not computed from the rate, so the caller must pass a matching
    // pair. With selecionada at 0 the fee is on the sale but was not chosen.
    void taxa(const char* id, const char* venda, const char* idTaxa, const char* nome, int tipo, double valor, double total,
              const char* criado, int selecionada = 1, const char* sets = nullptr)
    {
        linha(QStringLiteral("venda_taxa_servico"),
              {"id_venda_taxa_servico", "data_hora_criado", "id_venda", "id_taxa_servico", "nome", "tipo", "valor", "valor_total", "selecionada"},
              {QString::fromLatin1(id), QString::fromLatin1(criado), QString::fromLatin1(venda), QString::fromLatin1(idTaxa),
               QString::fromUtf8(nome), tipo, valor, total, selecionada});
        if (sets)
            db().execute(QStringLiteral("UPDATE venda_taxa_servico SET %1 WHERE id_venda_taxa_servico = ?").arg(QLatin1String(sets)),
                         {QString::fromLatin1(id)});
    }
    // A table, a tab or neither: with both null the row is a walk-in, known by its identifier
    // alone.
    void atendimento(const char* id, const char* venda, const char* mesa, const char* comanda, const char* identificador, const char* criado,
                     const char* deletado = nullptr)
    {
        linha(QStringLiteral("venda_atendimento"),
              {"id_venda_atendimento", "data_hora_criado", "data_hora_deletado", "id_venda", "id_mesa_config", "id_comanda_config",
               "identificador"},
              {QString::fromLatin1(id), QString::fromLatin1(criado), deletado ? QVariant(QString::fromLatin1(deletado)) : QVariant(),
               QString::fromLatin1(venda), mesa ? QVariant(QString::fromLatin1(mesa)) : QVariant(),
               comanda ? QVariant(QString::fromLatin1(comanda)) : QVariant(), QString::fromUtf8(identificador)});
    }

    std::unique_ptr<ComissoesRelController> comissoes(ReportEnvironment env = {})
    {
        ComissoesRelController::Ambiente a;
        // Reads the member at the time of the call, so a test can fill in the company after
        // building the controller. The lambda holds the fixture's pointer, so the controller must
        // not outlive the test.
        a.dadosEmpresa = [this] { return empresa; };
        a.report = std::move(env);
        return std::make_unique<ComissoesRelController>(std::make_shared<ComissoesRelService>(), std::move(a));
    }
    void filtrarComissoes(ComissoesRelController& c, std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                          EnumOrdenacaoComissaoRel ordem = EnumOrdenacaoComissaoRel::usuario, bool ascendente = true,
                          EnumTipoComissaoRel tipo = EnumTipoComissaoRel::valorVendido, std::optional<OperadorDto> op = std::nullopt,
                          std::optional<TaxaServicoDto> taxaServico = std::nullopt)
    {
        // The controller takes the end of the period before the start. Both have the same type, so
        // swapping them would compile and quietly filter the wrong period.
        auto t = startTask(c.filtrar(ascendente, fim, inicio, op, ordem, taxaServico, tipo));
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        // Passes the task's error on to the caller, which lets a test use EXPECT_THROW around this
        // helper.
        if (t->error) std::rethrow_exception(t->error);
    }
    // "nome qtd total pct comissão ticket" per row.
    static QString resumo(const ComissoesRelController& c)
    {
        // Numbers are written with up to six significant digits, so an average of 25 / 3 reads
        // 8.33333. Commission and ticket arrive already rounded to cents: 0.875 reads 0.88.
        QStringList out;
        for (const ComissaoRelDto& r : c.comissoes())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r.operador.nome.value_or(QString()))
                       .arg(r.qtdAtendimentos)
                       .arg(r.valorTotalAtendimentos)
                       .arg(r.comissaoPercentual)
                       .arg(r.valorTotalComissao())
                       .arg(r.ticketMedio());
        return out.join(QStringLiteral(" | "));
    }
    static TaxaServicoDto taxaServico(const char* id, const char* nome)
    {
        TaxaServicoDto t;
        t.base.id = QString::fromLatin1(id);
        t.nome = QString::fromUtf8(nome);
        return t;
    }

    // Empty at first, and gerarReport throws AppException in that state, so a test that exports
    // has to fill it in before.
    std::optional<DadosEmpresaDto> empresa;
};

TEST_F(AtendimentosRelTest, CommissionsCountTheLiveItemsOfEachAttendantOnceASale)
{
    auto c = comissoes();
    const QDateTime ini = caixaHora("2026-03-01T00:00:00.000"), fim = caixaHora("2026-03-02T23:59:59.999");
    OperadorDto bruno;
    bruno.base.id = QStringLiteral("bruno");
    // Ana has 100 from s1 and 50 less the 5 of fee from s2: 145 over 2 sales, a commission of 7.25
    // at 5 % and a ticket of 72.5. With valorAtual the operators' own 6 % and 12 % replace the
    // item percentages, giving 8.70 and 1.20.
    const struct {
        const char* caso;
        std::optional<QDateTime> inicio, fim;
        EnumTipoComissaoRel tipo;
        std::optional<OperadorDto> operador;
        std::optional<TaxaServicoDto> taxa;
        bool ascendente;
        const char* esperado;
    } casos[] = {
        // The plain average of the items' percentages: one at 5 and three at 10 give 8.75; 10.00
        // over 3 sales give a ticket of 3.33. Removed and cancelled items count for nothing.
        {"vendido", ini, fim, EnumTipoComissaoRel::valorVendido, std::nullopt, std::nullopt, true,
         "Ana 2 145 5 7.25 72.5 | bruno 3 10 8.75 0.88 3.33"},
        {"atual", ini, fim, EnumTipoComissaoRel::valorAtual, std::nullopt, std::nullopt, true, "Ana 2 145 6 8.7 72.5 | bruno 3 10 12 1.2 3.33"},
        {"nome descendente sem caixa", ini, fim, EnumTipoComissaoRel::valorVendido, std::nullopt, std::nullopt, false,
         "bruno 3 10 8.75 0.88 3.33 | Ana 2 145 5 7.25 72.5"},
        {"um atendente", ini, fim, EnumTipoComissaoRel::valorVendido, bruno, std::nullopt, true, "bruno 3 10 8.75 0.88 3.33"},
        // The fee removed from s1 keeps Ana out.
        {"taxa", std::nullopt, std::nullopt, EnumTipoComissaoRel::valorVendido, std::nullopt, taxaServico("ts-10", "Serviço 10%"), true,
         "bruno 1 4 10 0.4 4"},
        // Both bounds inclusive; one sale of 100.00 at 5 %.
        {"só s1", caixaHora("2026-03-01T10:00:00.000"), caixaHora("2026-03-01T10:00:00.000"), EnumTipoComissaoRel::valorVendido,
         std::nullopt, std::nullopt, true, "Ana 1 100 5 5 100"},
        {"só início", caixaHora("2026-03-02T00:00:00.000"), std::nullopt, EnumTipoComissaoRel::valorVendido, std::nullopt, std::nullopt,
         true, "bruno 2 7 8.33333 0.58 3.5"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        // The case open at the end starts on March 2 and leaves bruno with s6 (3 + 1) and s9 (3):
        // 7 over 2 sales, an average of (10 + 10 + 5) / 3 and a commission of 0.58.
        filtrarComissoes(*c, k.inicio, k.fim, EnumOrdenacaoComissaoRel::usuario, k.ascendente, k.tipo, k.operador, k.taxa);
        EXPECT_EQ(resumo(*c), QString::fromUtf8(k.esperado));
    }

    // Orderings by the rounded values; a sale of two attendants counts for each in the card.
    const struct {
        EnumOrdenacaoComissaoRel ordem;
        bool ascendente;
        const char* primeiro;
    } ordens[] = {{EnumOrdenacaoComissaoRel::comissao, true, "bruno"},  {EnumOrdenacaoComissaoRel::comissao, false, "Ana"},
                  {EnumOrdenacaoComissaoRel::ticketMedio, true, "bruno"}, {EnumOrdenacaoComissaoRel::total, false, "Ana"},
                  {EnumOrdenacaoComissaoRel::total, true, "bruno"}};
    for (const auto& o : ordens) {
        filtrarComissoes(*c, ini, fim, o.ordem, o.ascendente);
        EXPECT_EQ(c->comissoes().front().operador.nome, QString::fromLatin1(o.primeiro));
    }
    // Two sales of Ana's and three of bruno's make 5, although s1, s2, s6 and s9 are four sales:
    // s2 counts twice. The commission adds the rounded rows, 7.25 + 0.88 = 8.13, where the
    // unrounded 7.25 + 0.875 would give 8.125.
    EXPECT_EQ(c->qtdVendasTotal(), 5);
    EXPECT_DOUBLE_EQ(c->comissaoTotal(), 8.13);
    EXPECT_TRUE(c->filtrado.peek());
    EXPECT_FALSE(c->loading.peek());

    // The row as the list paints it.
    filtrarComissoes(*c, ini, fim);
    // The loop above ended with bruno in front; filtering again by user in ascending order puts
    // him at index 1, where this row is read.
    const RelatorioLinha l = ComissoesRelController::linhaTela(c->comissoes()[1], c->tipoComissao.peek());
    EXPECT_EQ(l.titulo, QStringLiteral("bruno"));
    EXPECT_EQ(l.valor, DoubleExtension::money(0.88));
    ASSERT_EQ(l.subs.size(), 3u);
    EXPECT_EQ(l.subs[0].esquerda, QStringLiteral("Total: ") + DoubleExtension::money(10));
    EXPECT_EQ(l.subs[0].direita, QStringLiteral("Comissão média: 8,75%"));
    EXPECT_EQ(l.subs[1].esquerda, QStringLiteral("Qtd. vendas: 3"));
    EXPECT_EQ(l.subs[2].esquerda, QStringLiteral("Ticket médio: ") + DoubleExtension::money(3.33));
    // Compares just the 15 characters of the label, because these rows were loaded with the sold
    // percentages and not the current ones.
    EXPECT_EQ(ComissoesRelController::linhaTela(c->comissoes()[1], EnumTipoComissaoRel::valorAtual).subs[0].direita.left(15),
              QStringLiteral("Comissão atual:"));
}

// A service whose query fails from the second call on.
class ComissoesQueFalham : public IComissoesRelService {
public:
    std::vector<ComissaoRelDto> getComissoes(bool a, std::optional<QDateTime> f, std::optional<QDateTime> i, std::optional<OperadorDto> o,
                                             std::optional<TaxaServicoDto> t, EnumTipoComissaoRel k) const override
    {
        // The count is read before it is raised: the first call sees 0 and goes to the real
        // service, the second sees 1 and throws.
        if (chamadas++ > 0) throw AppException(QStringLiteral("disco cheio"));
        return ComissoesRelService().getComissoes(a, f, i, o, t, k);
    }
    // Mutable because the query method is const, and atomic so that the count holds even if the
    // query runs outside the test's thread.
    mutable std::atomic<int> chamadas{0};
};

TEST_F(AtendimentosRelTest, TheCommissionsReportLeavesTheAverageTicketUntotalledAndKeepsRowsOnFailure)
{
    reports_test::ScriptedShare share;
    // With this mode the finished file is handed to the system to be opened, and the scripted
    // environment records its URL.
    share.ui.modes = {EnumSharingMode::SO};
    auto c = comissoes(share.environment(workDir(), caixaHora("2026-03-03T14:05:09.000")));
    OperadorDto ana;
    ana.base.id = QStringLiteral("ana");
    ana.nome = QStringLiteral("Ana");
    filtrarComissoes(*c, caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-02T23:59:00.000"));
    // There are rows to print, but a report needs the company for its heading, so it fails until
    // the company is set. The same controller works afterwards, since it asks for the company each
    // time.
    EXPECT_THROW(c->gerarReport(), AppException);
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Restaurante Sabor");
    auto r = c->gerarReport();
    EXPECT_EQ(r->title, QStringLiteral("Comissões"));
    ASSERT_EQ(r->columns.size(), 6u);
    EXPECT_TRUE(r->columns[1].totalizar);
    EXPECT_TRUE(r->columns[2].totalizar);
    // These two columns hold the averages, the percentage and the ticket, and averages cannot be
    // added: 72.5 + 3.33 is nobody's ticket.
    EXPECT_FALSE(r->columns[3].totalizar);
    EXPECT_FALSE(r->columns[4].totalizar);
    EXPECT_TRUE(r->columns[5].totalizar);
    EXPECT_EQ(r->observation, QStringLiteral("* O valor total considera os descontos, acréscimos e complementos.\n* O valor total não considera taxas."));

    // The filter lines of each kind of period, the attendant and the fee.
    const struct {
        std::optional<QDateTime> inicio, fim;
        bool comFiltros;
        QStringList linhas;
    } casos[] = {
        {std::nullopt, std::nullopt, false, {}},
        {caixaHora("2026-03-01T00:00:00.000"), std::nullopt, false, {QStringLiteral("Período: a partir de 01/03/2026 00:00")}},
        {std::nullopt, caixaHora("2026-03-02T23:59:00.000"), false, {QStringLiteral("Período: até 02/03/2026 23:59")}},
        {caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-02T23:59:00.000"), true,
         {QStringLiteral("Período: 01/03/2026 00:00 até 02/03/2026 23:59"), QStringLiteral("Usuário: Ana"),
          QStringLiteral("Taxa de serviço: Serviço 10%")}},
    };
    for (const auto& k : casos) {
        // The last case matches no row, since the fee on Ana's s1 was removed and s2 never had
        // one; the report still states its filters.
        filtrarComissoes(*c, k.inicio, k.fim, EnumOrdenacaoComissaoRel::usuario, true, EnumTipoComissaoRel::valorVendido,
                         k.comFiltros ? std::optional<OperadorDto>(ana) : std::nullopt,
                         k.comFiltros ? std::optional<TaxaServicoDto>(taxaServico("ts-10", "Serviço 10%")) : std::nullopt);
        QStringList linhas;
        // Held in a named variable while its filters are walked: a range-for straight over
        // gerarReport()->filters would not keep a returned temporary alive.
        const auto report = c->gerarReport();
        for (const ReportFilter& f : report->filters) linhas << f.label + f.value;
        EXPECT_EQ(linhas, k.linhas);
    }

    // Back to both attendants, because the last case above filtered down to Ana and one fee.
    filtrarComissoes(*c, caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-02T23:59:00.000"));
    reports_test::concluir(c->exportarParaPdf());
    EXPECT_FALSE(c->gerandoRelatorio.peek());
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString pdf = share.urls.opened[0].toLocalFile();
    // The hour in the file name is on a twelve-hour clock: 14:05:09 becomes 020509.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("comissões20260303020509.pdf"));
    // Keeps a copy for viewing when the variable is set. QFile::copy does not replace an existing
    // file, so an older copy has to be deleted first.
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty()) QFile::copy(pdf, dir + QStringLiteral("/comissoes.pdf"));
    // Needs the pdftotext program on the machine. The layout option keeps the cells of a row on
    // one text line, which the search for the totals relies on, and the final dash sends the text
    // to standard output.
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The totals line: the base, the sales, no ticket, the commission.
    QString totais;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("155,00"))) totais = l.simplified();
    // 145 + 10 sold, 2 + 3 sales, 7.25 + 0.88 of commission. A totalled percentage or ticket would
    // show up here as an extra number.
    EXPECT_EQ(totais, QStringLiteral("155,00 5 8,13")) << texto.toStdString();
    for (const QString& t : {QStringLiteral("Restaurante Sabor"), QStringLiteral("Período: 01/03/2026 00:00 até 02/03/2026 23:59"),
                             QStringLiteral("72,5"), QStringLiteral("8,75"), QStringLiteral("* O valor total não considera taxas.")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();

    // A failing query keeps the rows, marks the page as filtered and reaches the caller.
    ComissoesRelController::Ambiente a;
    auto falha = std::make_shared<ComissoesQueFalham>();
    // The environment stays empty, without company data, which is enough as long as this
    // controller filters and does not export.
    ComissoesRelController f(falha, a);
    filtrarComissoes(f, std::nullopt, std::nullopt);
    EXPECT_THROW(filtrarComissoes(f, std::nullopt, std::nullopt, EnumOrdenacaoComissaoRel::usuario, true, EnumTipoComissaoRel::valorAtual),
                 AppException);
    EXPECT_EQ(f.comissoes().size(), 2u);
    // The failed call asked for valorAtual, but the type stays as it was, so it still describes
    // the rows that were kept.
    EXPECT_EQ(f.tipoComissao.peek(), EnumTipoComissaoRel::valorVendido);
    EXPECT_TRUE(f.filtrado.peek());
    EXPECT_FALSE(f.loading.peek());
}

// ---- service fees ----

class TaxasRelTest : public AtendimentosRelTest {
protected:
    void SetUp() override
    {
        // The sales of the base set-up stay in the database. Without an attendance they are not
        // listed here, not even s6 with its live fee, so periods open at the start still give just
        // the rows added below.
        AtendimentosRelTest::SetUp();
        // t1: table 12, one percentage fee; the attendance opened before the fee was added.
        vendaAt("t1", 57, "2026-03-05T20:00:00.000", "ana");
        atendimento("a1", "t1", "m12", nullptr, "12", "2026-03-05T19:00:00.000");
        taxa("x1", "t1", "ts-10", "Serviço 10%", 1, 10, 8.5, "2026-03-05T19:30:00.000");
        // Not selected, so its 5.00 must stay out of both the rows and the total.
        taxa("x1g", "t1", "ts-g", "Gorjeta", 2, 5, 5, "2026-03-05T19:30:00.000", 0);
        // t2: tab 7 of device 1234, two fees; a removed fee and a replaced attendance.
        vendaAt("t2", 3, "2026-03-05T21:00:00.000", "ana", nullptr, 1234);
        // The removed attendance had tab 9; the sale has to show tab 7, from the live one.
        atendimento("a2old", "t2", nullptr, "c9", "9", "2026-03-05T20:10:00.000", "2026-03-05T20:20:00.000");
        atendimento("a2", "t2", nullptr, "c7", "7", "2026-03-05T20:15:00.000");
        taxa("x2", "t2", "ts-10", "Serviço 10%", 1, 10, 3, "2026-03-05T20:30:00.000");
        taxa("x2c", "t2", "ts-c", "Couvert", 2, 10, 10, "2026-03-05T20:31:00.000");
        taxa("x2d", "t2", "ts-c", "Couvert", 2, 10, 10, "2026-03-05T20:32:00.000", 1, "data_hora_deletado = '2026-03-05T20:40:00.000'");
        // t3: a walk-in.
        vendaAt("t3", 4, "2026-03-05T22:00:00.000", "ana");
        atendimento("a3", "t3", nullptr, nullptr, "Balcão João", "2026-03-05T21:30:00.000");
        taxa("x3", "t3", "ts-10", "Serviço 10%", 1, 10, 2, "2026-03-05T21:40:00.000");
        // Never listed: a counter sale, a sale cancelled by the user, a deleted and an open one.
        vendaAt("t4", 5, "2026-03-05T20:30:00.000", "ana");
        taxa("x4", "t4", "ts-10", "Serviço 10%", 1, 10, 1, "2026-03-05T20:30:00.000");
        vendaAt("t5", 6, "2026-03-05T20:40:00.000", "ana", "cancelada_pelo_usuario = 1, data_hora_deletado = '2026-03-05T20:41:00.000'");
        vendaAt("t6", 7, "2026-03-05T20:50:00.000", "ana", "data_hora_deletado = '2026-03-05T20:51:00.000'");
        vendaAt("t7", 8, "2026-03-05T20:55:00.000", "ana", "data_hora_finalizada = NULL");
        // These three get a live attendance and a selected fee, so the state of the sale itself is
        // all that can keep them out. The sale t4 has a fee but no attendance.
        for (const char* v : {"t5", "t6", "t7"}) {
            // Named variables, because constData() points into them and they must live through
            // both calls below.
            const QByteArray id = QByteArray("a") + v, fee = QByteArray("x") + v;
            atendimento(id.constData(), v, "m1", nullptr, "1", "2026-03-05T19:00:00.000");
            taxa(fee.constData(), v, "ts-10", "Serviço 10%", 1, 10, 1, "2026-03-05T20:00:00.000");
        }
    }
    std::unique_ptr<TaxasPorAtendimentoController> taxas(ReportEnvironment env = {})
    {
        TaxasPorAtendimentoController::Ambiente a;
        a.dadosEmpresa = [this] {
            // Counts each read of the company and answers with nothing once the count passes the
            // limit, which lets a test make a later read fail while an earlier one works.
            ++leituras;
            return leituras > semEmpresaApos ? std::nullopt : empresa;
        };
        a.report = std::move(env);
        return std::make_unique<TaxasPorAtendimentoController>(std::make_shared<TaxasPorAtendimentoService>(), std::move(a));
    }
    void filtrarTaxas(TaxasPorAtendimentoController& c, std::optional<TaxaServicoDto> t = std::nullopt,
                      std::optional<QDateTime> inicio = caixaHora("2026-03-05T00:00:00.000"),
                      std::optional<QDateTime> fim = caixaHora("2026-03-05T23:59:59.999"))
    {
        // Start before end here, the reverse of the commissions controller.
        auto k = startTask(c.filtrar(inicio, fim, t));
        ASSERT_TRUE(waitUntil([&] { return k->done; }));
        if (k->error) std::rethrow_exception(k->error);
    }
    static QString ids(const TaxasPorAtendimentoController& c)
    {
        QStringList out;
        for (const TaxasPorAtendimentoDto& t : c.taxasPorAtendimento()) out << t.vendaTaxaServico.base.id.value_or(QString());
        return out.join(',');
    }
    int leituras = 0;
    // Well above the number of reads a test makes, so the company is available until a test lowers
    // the limit.
    int semEmpresaApos = 1000;
};

TEST_F(TaxasRelTest, OnlySelectedLiveFeesOfFinishedAttendancesInFinishingOrder)
{
    auto c = taxas();
    filtrarTaxas(*c);
    // The fees of one sale come in the order SQLite gives: compare them as a set.
    QStringList vistos = ids(*c).split(',');
    // Stops the test on a wrong count, as the lines below index up to 3.
    ASSERT_EQ(vistos.size(), 4) << ids(*c).toStdString();
    EXPECT_EQ(vistos[0], QStringLiteral("x1"));
    EXPECT_EQ((QSet<QString>{vistos[1], vistos[2]}), (QSet<QString>{QStringLiteral("x2"), QStringLiteral("x2c")}));
    EXPECT_EQ(vistos[3], QStringLiteral("x3"));
    EXPECT_EQ(c->qtd(), 4);
    // 8.50 + 3.00 + 10.00 + 2.00. The fee that was not selected and the removed one would add 5.00
    // and 10.00.
    EXPECT_DOUBLE_EQ(c->valorTotal(), 23.5);

    const struct {
        std::optional<TaxaServicoDto> taxa;
        std::optional<QDateTime> inicio, fim;
        const char* esperado;
    } casos[] = {
        {taxaServico("ts-10", "Serviço 10%"), caixaHora("2026-03-05T00:00:00.000"), caixaHora("2026-03-05T23:59:59.999"), "x1,x2,x3"},
        {std::nullopt, caixaHora("2026-03-05T21:00:00.000"), std::nullopt, ""},  // replaced below
        {std::nullopt, std::nullopt, caixaHora("2026-03-05T20:00:00.000"), "x1"},
        {taxaServico("ts-c", "Couvert"), std::nullopt, std::nullopt, "x2c"},
    };
    for (const auto& k : casos) {
        filtrarTaxas(*c, k.taxa, k.inicio, k.fim);
        // The case without a list is checked by its count: x2 and x2c belong to the same sale and
        // have no fixed order. Together with x3 they make 3, and t2 finished at exactly 21:00, the
        // start of the period.
        if (QByteArray(k.esperado).isEmpty()) {
            EXPECT_EQ(c->qtd(), 3);  // from t2 on, both bounds inclusive
            continue;
        }
        EXPECT_EQ(ids(*c), QString::fromLatin1(k.esperado));
    }

    // Texts of the rows: the attendance, the padded sale number (never cut), the rate.
    filtrarTaxas(*c, taxaServico("ts-10", "Serviço 10%"));
    // May refer to the controller's own rows, so it is used up before the next filter replaces
    // them.
    const auto& r = c->taxasPorAtendimento();
    EXPECT_EQ(r[0].identificadorAtendimento(), QStringLiteral("Mesa: 12"));
    EXPECT_EQ(r[1].identificadorAtendimento(), QStringLiteral("Comanda: 7"));
    EXPECT_EQ(r[2].identificadorAtendimento(), QStringLiteral("Balcão João"));
    // The device number is padded to three digits and the sale number follows as it is: device 1
    // gives 001, while 1234 stays whole.
    EXPECT_EQ(r[0].codigoVenda, QStringLiteral("001.57"));
    EXPECT_EQ(r[1].codigoVenda, QStringLiteral("1234.3"));
    const RelatorioLinha tela = TaxasPorAtendimentoController::linhaTela(r[0]);
    EXPECT_EQ(tela.subs[0].esquerda, QStringLiteral("05/03/2026 19:00"));  // when the table was opened
    EXPECT_EQ(tela.subs[0].direita, QStringLiteral("10,00%"));
    EXPECT_EQ(tela.subs[1].esquerda, QStringLiteral("Venda Nº: 001.57 (Mesa: 12)"));
    const std::vector<QVariant> cells = TaxasPorAtendimentoController::linhaRelatorio(r[0]);
    EXPECT_EQ(cells[0].toString(), QStringLiteral("05/03/2026 19:30"));  // when the fee was added
    filtrarTaxas(*c, taxaServico("ts-c", "Couvert"));
    // Couvert is stored with tipo 2 and its cell reads as money, while the fee with tipo 1 is
    // shown as a percentage.
    EXPECT_EQ(TaxasPorAtendimentoController::linhaRelatorio(c->taxasPorAtendimento()[0])[2].toString(), DoubleExtension::money(10));
}

TEST_F(TaxasRelTest, ThePdfGroupsByFeeInOrderOfFirstOccurrenceAndTheCsvStaysFlat)
{
    reports_test::ScriptedShare share;
    share.ui.modes = {EnumSharingMode::SO};
    auto c = taxas(share.environment(workDir(), caixaHora("2026-03-06T09:10:11.000")));
    filtrarTaxas(*c);
    // A try block instead of EXPECT_THROW, because the message matters too: this one ends in a
    // full stop and the one from the PDF step further down does not.
    try {
        c->gerarReport();
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível carregar os dados da empresa."));
    }
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Restaurante Sabor");
    // The groups follow the order of the rows. x1 is always the first row, so its fee leads
    // whichever order SQLite gives the two fees of t2.
    const auto grupos = TaxasPorAtendimentoController::grupos(*c->gerarReport(), c->taxasPorAtendimento());
    ASSERT_EQ(grupos.size(), 2u);
    EXPECT_EQ(grupos[0].header, QStringLiteral("Serviço 10%"));
    EXPECT_EQ(grupos[0].rows.size(), 3u);
    EXPECT_EQ(grupos[1].header, QStringLiteral("Couvert"));

    reports_test::concluir(c->exportarParaPdf());
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString pdf = share.urls.opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("taxas_de_serviço20260306091011.pdf"));
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty()) QFile::copy(pdf, dir + QStringLiteral("/taxas.pdf"));
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const qsizetype servico = texto.indexOf(QStringLiteral("Serviço 10%")), couvert = texto.indexOf(QStringLiteral("Couvert"));
    const qsizetype totais = texto.indexOf(QStringLiteral("TOTAIS"));
    // indexOf gives -1 for a missing text. Checking the first position is enough, since the other
    // two must be larger than it.
    EXPECT_TRUE(servico >= 0 && servico < couvert && couvert < totais) << texto.toStdString();
    // Each fee's own total, then all of them.
    for (const QString& t : {QStringLiteral("13,50"), QStringLiteral("10,00"), QStringLiteral("23,50"), QStringLiteral("1234.3"),
                             QStringLiteral("Comanda: 7"), QStringLiteral("Período: 05/03/2026 00:00 até 05/03/2026 23:59")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // No fee was chosen in the filter, so its line must be absent.
    EXPECT_FALSE(texto.contains(QStringLiteral("Taxa: ")));

    // The CSV: one flat table.
    share.ui.modes = {EnumSharingMode::SO};
    reports_test::concluir(c->exportarParaCsv());
    QStringList csvs = QDir(workDir()).entryList({QStringLiteral("*.csv")});
    ASSERT_EQ(csvs.size(), 1);
    QFile f(QDir(workDir()).filePath(csvs[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(csv.contains(QStringLiteral("TOTAIS")));
    // One mention for each of x1, x2 and x3: the fee is a cell in every row here, not the heading
    // of a group.
    EXPECT_EQ(csv.count(QStringLiteral("Serviço 10%")), 3) << csv.toStdString();

    // With a fee chosen: its line, one group. The PDF's own read of the company has its words.
    filtrarTaxas(*c, taxaServico("ts-c", "Couvert"));
    EXPECT_EQ(TaxasPorAtendimentoController::grupos(*c->gerarReport(), c->taxasPorAtendimento()).size(), 1u);
    EXPECT_EQ(c->gerarReport()->filters.back().label + c->gerarReport()->filters.back().value, QStringLiteral("Taxa: Couvert"));
    // The export reads the company twice, once for the report and once for the PDF. If n reads
    // were made so far, read n + 1 still works and read n + 2 finds nothing. This has to come
    // after the gerarReport calls above, which count as reads too.
    semEmpresaApos = leituras + 1;
    try {
        reports_test::concluir(c->exportarParaPdf());
        ADD_FAILURE() << "sem empresa no PDF";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível carregar os dados da empresa"));
    }
    // The flag must drop after a failure as well, otherwise the screen would keep saying that a
    // report is being generated.
    EXPECT_FALSE(c->gerandoRelatorio.peek());
}

// ---- screens ----

class AtendimentosTelasTest : public TaxasRelTest {
protected:
    void SetUp() override
    {
        TaxasRelTest::SetUp();
        // Opens narrow, a width at which the pages keep their filters in a drawer; at 1280 the
        // filters move to a side panel.
        host = reports_test::abrirHostTela(400, 480);
    }
    void TearDown() override
    {
        // The host and the page inside it go first, while the database and the fixture members
        // that the controller uses still exist.
        reports_test::fecharHostTela(host);
        TaxasRelTest::TearDown();
    }
    void tamanho(int w, int h)
    {
        host->resize(w, h);
        settle();
    }
    void shot(const QString& nome)
    {
        // Pictures go to the directory in the variable, or to the test's work directory when it is
        // not set.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/relatorio_") + nome + QStringLiteral(".png"));
    }
    static void tecla(QWidget* w, Qt::Key key)
    {
        // Keys go to a widget that has the focus, so a click on it is not needed.
        w->setFocus();
        QTest::keyClick(w, key);
        settle();
    }
    // A fixed clock for the pages, which makes March 5 their "today" and so their starting period.
    // Static, so that its address can be passed as a plain function.
    static QDateTime agora() { return caixaHora("2026-03-05T10:00:00.000"); }
    std::unique_ptr<QWidget> host;
};

TEST_F(AtendimentosTelasTest, CommissionsScreenWaitsForTheFilterAndShowsEachState)
{
    empresa = DadosEmpresaDto{};
    auto c = std::shared_ptr<ComissoesRelController>(comissoes().release());
    auto* page = new ComissoesRelPage(c, &AtendimentosTelasTest::agora);
    // The layout makes the host the parent of the page, so the page is deleted with the host and
    // not by the test.
    host->layout()->addWidget(page);
    settle();
    // Nothing is queried on opening; the page shows its unfiltered state until the user filters.
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    EXPECT_EQ(page->periodo().dataHoraInicial.peek(), caixaHora("2026-03-05T00:00:00.000"));
    shot(QStringLiteral("comissoes_sem_filtro_400"));
    // Today has no sale: the drawer's "Filtrar" by keyboard gives the empty state.
    page->frame()->filtros()->drawerPanel()->filtrar();
    // The sales of March 5 were inserted without items, so the commissions have no row. Both flags
    // are awaited, since a filter that has been marked as done may still be loading.
    ASSERT_TRUE(waitUntil([&] { return c->filtrado.peek() && !c->loading.peek(); }));
    settle();
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->vazio());
    EXPECT_FALSE(page->frame()->rodape()->isVisible());
    shot(QStringLiteral("comissoes_vazio_400"));

    page->periodo().setDataHoraInicial(caixaHora("2026-03-01T00:00:00.000"));
    page->periodo().setDataHoraFinal(caixaHora("2026-03-02T23:59:00.000"));
    // The second option is the current percentage, so Ana shows 6 % and the card adds 8.70 + 1.20
    // = 9.90. The order chosen below is descending, which puts Ana before bruno.
    page->opcaoComissao().setItemSelecionado(1);
    page->ordenacao().setItemSelecionado(1);
    page->ordenacao().setAscendente(false);
    auto t = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    settle();
    ASSERT_EQ(page->frame()->lista()->model()->rowCount(), 2);
    EXPECT_EQ(page->frame()->linha(0).titulo, QStringLiteral("Ana"));
    EXPECT_EQ(page->frame()->linha(0).subs[0].direita, QStringLiteral("Comissão atual: 6,00%"));
    EXPECT_EQ(page->frame()->card()->rightValue()->text(), DoubleExtension::money(9.9));
    EXPECT_TRUE(page->frame()->exportar()->isVisible());
    shot(QStringLiteral("comissoes_linhas_400"));
    tamanho(1280, 720);
    EXPECT_NE(page->frame()->filtros()->sidePanel(), nullptr);
    shot(QStringLiteral("comissoes_linhas_1280"));
    // Sets the flag by hand to see the waiting message without running an export.
    c->setGerandoRelatorio(true);
    settle();
    ASSERT_NE(page->frame()->carregando(), nullptr);
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Gerando relatório"));
    shot(QStringLiteral("comissoes_exportando_1280"));
    c->setGerandoRelatorio(false);
    settle();
}

TEST_F(AtendimentosTelasTest, ServiceFeesScreenListsByKeyboardAndShowsEachState)
{
    auto c = std::shared_ptr<TaxasPorAtendimentoController>(taxas().release());
    auto* page = new TaxasPorAtendimentoPage(c, &AtendimentosTelasTest::agora);
    host->layout()->addWidget(page);
    settle();
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    shot(QStringLiteral("taxas_sem_filtro_400"));
    // "Filtrar" by keyboard.
    tecla(page->frame()->filtros()->drawerPanel()->filtrarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return c->filtrado.peek() && !c->loading.peek(); }));
    settle();
    // Filtering closes the drawer, which would otherwise cover the rows in a narrow window.
    EXPECT_FALSE(page->frame()->filtros()->drawerOpen());
    ASSERT_EQ(page->frame()->lista()->model()->rowCount(), 4);
    EXPECT_EQ(page->frame()->linha(0).subs[1].esquerda, QStringLiteral("Venda Nº: 001.57 (Mesa: 12)"));
    EXPECT_EQ(page->frame()->card()->leftValue()->text(), QStringLiteral("4"));
    EXPECT_EQ(page->frame()->card()->rightValue()->text(), DoubleExtension::money(23.5));
    // The list takes the keyboard.
    tecla(page->frame()->lista(), Qt::Key_Down);
    tecla(page->frame()->lista(), Qt::Key_End);
    // End moves to the last of the four rows, index 3.
    EXPECT_EQ(page->frame()->lista()->currentIndex().row(), 3);
    shot(QStringLiteral("taxas_linhas_400"));
    tamanho(1280, 720);
    shot(QStringLiteral("taxas_linhas_1280"));
    c->setGerandoRelatorio(true);
    settle();
    ASSERT_NE(page->frame()->carregando(), nullptr);
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Gerando relatório"));
    tamanho(400, 480);
    shot(QStringLiteral("taxas_exportando_400"));
    c->setGerandoRelatorio(false);
    tamanho(1280, 720);
    // No sale was inserted in April, so this period leads to the empty state.
    page->periodo().setDataHoraInicial(caixaHora("2026-04-01T00:00:00.000"));
    page->periodo().setDataHoraFinal(caixaHora("2026-04-01T23:59:00.000"));
    auto t = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    settle();
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->vazio());
    shot(QStringLiteral("taxas_vazio_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("taxas_vazio_400"));
}

// Both reports are routes of the hub, behind its guard.
TEST(AtendimentosRotasTest, TheHubMountsBothReports)
{
    QStringList nomes;
    // The routes come from a static list, so this test needs neither the database nor a window.
    for (const ModuleRoute& r : RelatoriosModule::relatorios()) nomes << r.path;
    EXPECT_TRUE(nomes.contains(QStringLiteral("comissoes")));
    EXPECT_TRUE(nomes.contains(QStringLiteral("taxas_servico")));
}

}  // namespace
