/*
 * Checks how a sale's stored payments become a summary text and a total, how the sales list
 * searches, totals and reports them, and how the module binds its controllers. The summary cases
 * need no database. The controller tests write rows straight into the tables, run the search as a
 * task through a VendaService over the local repository, then read the controller's list, filters
 * and report. A report reflects the last search, so each test searches before asking for one. The
 * company shown in it comes from the fixture's empresa, read through a callback.
 */
#include <gtest/gtest.h>

#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Formats the expected amounts through DoubleExtension, so the cases below state numbers and not a
// fixed currency layout.
QString money(double v) { return DoubleExtension::money(v); }

// Builds a sale as the list query would hand it over: formas and valores are two comma-separated
// lists paired by position. "1,0" with "60.0,50.0" means 60.00 on code 1 and 50.00 on code 0; the
// expected texts show 0 as Dinheiro, 1 as Cartão de crédito and 3 as Pix.
VendaSimpleDto linha(double total, QString formas, QString valores, bool cancelada = false)
{
    VendaSimpleDto v;
    v.valorTotal = total;
    v.formasPagamento = std::move(formas);
    v.valoresPagamento = std::move(valores);
    v.canceladaPeloUsuario = cancelada;
    return v;
}

// Change is what was paid beyond valorTotal: in the card-first case 60 + 50 - 100 = 10, so the
// cash shows 40 and the card keeps its 60. Groups follow their first appearance in the list and
// not their code, which is why code 1 comes before code 0 there. A count such as "(2)" appears
// only when a group holds more than one payment.
TEST(ResumoPagamentoVendaTest, ChangeComesOffTheCashAndGroupsKeepTheirFirstOrder)
{
    const struct {
        VendaSimpleDto venda;
        QString texto;
        double total;
    } casos[] = {
        // Two cash payments of a 70.00 sale paid 80.00: 10.00 change, 35.00 each.
        {linha(70, "0,0", "50.0,30.0"), QStringLiteral("Dinheiro (2) ") + money(70), 70},
        // Cancelled by the user: the cash keeps its amounts.
        {linha(70, "0,0", "50.0,30.0", true), QStringLiteral("Dinheiro (2) ") + money(80), 80},
        // Card first, the cash loses the change.
        {linha(100, "1,0", "60.0,50.0"), QStringLiteral("Cartão de crédito ") + money(60) + " + Dinheiro " + money(40), 100},
        // A payment of 0 is left out.
        {linha(20, "3,4", "20.0,0.0"), QStringLiteral("Pix ") + money(20), 20},
        // Lists of different lengths pair up to the shorter one; a piece that is not a number is skipped.
        {linha(30, "3,4,0", "10.0,x"), QStringLiteral("Pix ") + money(10), 10},
        {linha(30, "3,y,0", "10.0,5.0,20"), QStringLiteral("Pix ") + money(10) + " + Dinheiro " + money(20), 30},
        // Nothing stored.
        {linha(15, "", ""), QString(), 0},
    };
    for (const auto& c : casos) {
        const ResumoPagamentoVenda r = ResumoPagamentoVenda::of(c.venda);
        EXPECT_EQ(r.texto(QStringLiteral(" + ")), c.texto) << c.venda.formasPagamento.toStdString();
        // The total is the sum of the amounts shown, not the sale's valorTotal: the "10.0,x" case
        // has a sale of 30 and expects 10.
        EXPECT_DOUBLE_EQ(r.total, c.total) << c.venda.formasPagamento.toStdString();
    }
    // The caller picks the separator, and it goes only between groups: two groups give one line
    // break and none at the end.
    EXPECT_EQ(ResumoPagamentoVenda::of(linha(100, "1,0", "60.0,50.0")).texto(QStringLiteral("\r\n")),
              QStringLiteral("Cartão de crédito ") + money(60) + "\r\nDinheiro " + money(40));
}

// Sales straight in the tables: the list reads them through the sale service.
class PdvListagemControllerTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        PdvListagemController::Ambiente a;
        // Reads empresa when called, not when set up, so a test may fill it in after SetUp and
        // still see it in the report.
        a.dadosEmpresa = [this]() -> std::optional<DadosEmpresaDto> { return empresa; };
        controller = std::make_unique<PdvListagemController>(std::make_shared<VendaService>(std::move(d)), std::move(a));
    }
    // Creates the sale, then sets its total and type 1. The optional sets is pasted as raw SQL
    // into a second UPDATE, so text values in it need their own quotes, and since it runs last it
    // can replace what came before, as "tipo_venda = 2" does below.
    void vendaCom(const QString& id, int codigo, const char* criada, double total, const QString& sets = QString())
    {
        venda(id, codigo, 0, QStringLiteral("disp-1"), 1, criada);
        db().execute(QStringLiteral("UPDATE venda SET valor_total = ?, tipo_venda = 1 WHERE id_venda = ?"), {total, id});
        if (!sets.isEmpty()) db().execute(QStringLiteral("UPDATE venda SET %1 WHERE id_venda = ?").arg(sets), {id});
    }
    // Runs the search to its end and rethrows the task's error, so that a test can catch a failed
    // search like a plain call. The helper returns void because ASSERT_TRUE requires it; on a
    // timeout that assertion leaves this helper only, not the calling test.
    void filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, EnumVendaSituacao situacao = EnumVendaSituacao::qualquer,
                 std::optional<ClienteDto> cliente = std::nullopt)
    {
        auto t = startTask(controller->filtrar(inicio, fim, cliente, std::nullopt, situacao, std::nullopt, std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        if (t->error) std::rethrow_exception(t->error);
    }

    // Declared before controller, so it is destroyed after it: the controller's callback reads
    // this member through the fixture.
    std::optional<DadosEmpresaDto> empresa;
    std::unique_ptr<PdvListagemController> controller;
};

TEST_F(PdvListagemControllerTest, SearchListsTheDaysSalesNewestFirstAndTheReportFollowsThem)
{
    // Sale a costs 70.00 and is paid with 80.00 in cash, so its report row also exercises the
    // change rule.
    vendaCom(QStringLiteral("a"), 57, "2026-03-01T09:00:00.000", 70, QStringLiteral("nome_cliente = 'Ana'"));
    pagamento(QStringLiteral("pa1"), QStringLiteral("a"), EnumFormaPagamento::dinheiro, 50, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("pa2"), QStringLiteral("a"), EnumFormaPagamento::dinheiro, 30, "2026-03-01T09:00:00.000");
    // A delivery sale the user cancelled (and so deleted).
    vendaCom(QStringLiteral("b"), 58, "2026-03-01T10:00:00.000", 20,
             QStringLiteral("tipo_venda = 2, cancelada_pelo_usuario = 1, data_hora_deletado = '2026-03-01T10:05:00.000'"));
    pagamento(QStringLiteral("pb"), QStringLiteral("b"), EnumFormaPagamento::pix, 20, "2026-03-01T10:00:00.000");
    vendaCom(QStringLiteral("c"), 59, "2026-03-02T09:00:00.000", 99);

    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Fulano Lanches");
    filtrar(caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-01T23:59:59.000"));
    ASSERT_EQ(controller->vendas.items().size(), 2u);
    EXPECT_EQ(controller->vendas.items()[0].base.id, QStringLiteral("b"));
    // 70 + 20: the cancelled sale counts while the situation is "qualquer", and a adds its 70.00,
    // not the 80.00 handed over. Sale c falls on the next day, outside the period.
    EXPECT_DOUBLE_EQ(controller->valorTotalNegociacoes(), 90);
    EXPECT_FALSE(controller->filtrando.peek());

    const auto report = controller->gerarReport();
    EXPECT_EQ(report->title, QStringLiteral("Negociações"));
    EXPECT_EQ(report->subtitle, QStringLiteral("Fulano Lanches"));
    ASSERT_EQ(report->columns.size(), 5u);
    EXPECT_EQ(report->columns[0].customTotalizador, QStringLiteral("Qtd. de negociações: 2"));
    EXPECT_TRUE(report->columns[4].totalizar);
    // Filters left unset add no entry, but the situation is listed even when it restricts nothing.
    ASSERT_EQ(report->filters.size(), 2u);
    EXPECT_EQ(report->filters[0].label, QStringLiteral("Período: "));
    EXPECT_EQ(report->filters[0].value, QStringLiteral("01/03/2026 00:00 até 01/03/2026 23:59"));
    EXPECT_EQ(report->filters[1].label + report->filters[1].value, QStringLiteral("Situação da venda: Qualquer"));

    const ReportContent conteudo = report->content();
    ASSERT_EQ(conteudo.rows.count, 2u);
    // Rows keep the order of the list, so the newer sale b is row 0.
    const auto delivery = conteudo.rows.row(0);
    EXPECT_EQ(delivery[0].toString(), QStringLiteral("001.58 (delivery) Canc."));
    // The payments cell is turned into text by its column's cellText, unlike the other cells read
    // here with toString.
    EXPECT_EQ(report->columns[3].cellText(delivery[3]), QStringLiteral("Pix ") + money(20));
    const auto balcao = conteudo.rows.row(1);
    EXPECT_EQ(balcao[0].toString(), QStringLiteral("001.57"));
    EXPECT_EQ(balcao[1].toString(), QStringLiteral("01/03/2026 09:00"));
    EXPECT_EQ(balcao[2].toString(), QStringLiteral("Ana"));
    EXPECT_EQ(report->columns[3].cellText(balcao[3]), QStringLiteral("Dinheiro (2) ") + money(70));

    // Only active sales: the cancelled one goes.
    filtrar(caixaHora("2026-03-01T00:00:00.000"), std::nullopt, EnumVendaSituacao::ativa);
    // Still two, but not the same two: b leaves for being cancelled, and c enters because the
    // period no longer has an end.
    ASSERT_EQ(controller->vendas.items().size(), 2u);  // a and c
    const auto filtros = controller->filtros();
    EXPECT_EQ(filtros[0].value, QStringLiteral("a partir de 01/03/2026 00:00"));
    EXPECT_EQ(filtros[1].value, QStringLiteral("Ativa"));
}

TEST_F(PdvListagemControllerTest, EmptyListAndAFailedSearch)
{
    filtrar(caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-01T23:59:59.000"));
    EXPECT_TRUE(controller->vendas.items().empty());
    EXPECT_DOUBLE_EQ(controller->valorTotalNegociacoes(), 0);
    // An empty result still gives a full report. With empresa unset, the subtitle is empty and
    // there is no logo.
    const auto vazio = controller->gerarReport();
    EXPECT_EQ(vazio->columns[0].customTotalizador, QStringLiteral("Qtd. de negociações: 0"));
    EXPECT_EQ(vazio->subtitle, QString());
    EXPECT_FALSE(vazio->logo.has_value());

    vendaCom(QStringLiteral("a"), 1, "2026-03-01T09:00:00.000", 10);
    // With neither bound there is no date limit. The row found here is the one that must survive
    // the failure below.
    filtrar(std::nullopt, std::nullopt);
    ASSERT_EQ(controller->vendas.items().size(), 1u);
    // The search fails: its flag clears, the rows stay, the remembered filters are the new ones.
    db().execute(QStringLiteral("DROP TABLE venda_forma_pagamento"));
    ClienteDto ana;
    ana.nome = QStringLiteral("Ana");
    EXPECT_ANY_THROW(filtrar(std::nullopt, caixaHora("2026-03-01T23:59:59.000"), EnumVendaSituacao::qualquer, ana));
    EXPECT_FALSE(controller->filtrando.peek());
    EXPECT_EQ(controller->vendas.items().size(), 1u);
    // After the failure the two differ: filtros() describes the search that failed, while vendas
    // still holds the result of the one before.
    const auto filtros = controller->filtros();
    ASSERT_GE(filtros.size(), 2u);
    EXPECT_EQ(filtros[0].value, QStringLiteral("até 01/03/2026 23:59"));
    EXPECT_EQ(filtros[1].label + filtros[1].value, QStringLiteral("Cliente: Ana"));
}

TEST_F(PdvListagemControllerTest, TheDeviceFilterMatchesTheDevicesOwnIdNotItsLocalRowKey)
{
    vendaCom(QStringLiteral("a"), 1, "2026-03-01T09:00:00.000", 10);
    vendaCom(QStringLiteral("b"), 2, "2026-03-01T10:00:00.000", 20, QStringLiteral("id_dispositivo = 'disp-2'"));
    DispositivoClienteDto caixa2;
    // No sale carries this key, so matching on it would give an empty list. vendaCom puts sales on
    // disp-1, and only b is moved to disp-2.
    caixa2.base.id = QStringLiteral("linha-7");
    caixa2.idDispositivo = QStringLiteral("disp-2");
    caixa2.nome = QStringLiteral("Caixa 2");
    // Called directly because the fixture's filtrar has no device parameter.
    auto t = startTask(controller->filtrar(std::nullopt, std::nullopt, std::nullopt, std::nullopt, EnumVendaSituacao::qualquer, caixa2,
                                           std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    ASSERT_FALSE(t->error);
    ASSERT_EQ(controller->vendas.items().size(), 1u);
    EXPECT_EQ(controller->vendas.items()[0].base.id, QStringLiteral("b"));
}

}  // namespace

#include "modules/pdv/pages/pdv_listagem/pdv_listagem_module.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"
#include "shared/module/injector.h"

namespace {

TEST_F(PdvListagemControllerTest, EachEntryIntoTheModuleStartsItsControllersAnew)
{
    Injector inj;
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    // Bound before the module's scope is pushed, so the sale service stays available when that
    // scope is popped and the module is entered again.
    inj.bindInstance<IVendaService>(std::make_shared<VendaService>(std::move(d)));
    PdvListagemModule modulo;
    QStringList rotas;
    for (const ModuleRoute& r : modulo.routes()) rotas << r.path;
    EXPECT_EQ(rotas, (QStringList{"/", "/pedidos_cliente", "/buscar_sangrias_suprimentos"}));

    BindingScope* primeira = &inj.pushScope("buscar");
    modulo.binds(inj);
    const auto lista = inj.get<PdvListagemController>();
    // Within one scope, repeated requests give the same controller.
    EXPECT_EQ(inj.get<PdvListagemController>(), lista);
    const auto movimentos = inj.get<PdvListagemSangriaSuprimentoController>();
    inj.popScope(*primeira);
    inj.pushScope("buscar");
    modulo.binds(inj);
    // The second entry repeats the push and the binds, and both controllers must be new: state
    // from the earlier visit must not carry over.
    EXPECT_NE(inj.get<PdvListagemController>(), lista);
    EXPECT_NE(inj.get<PdvListagemSangriaSuprimentoController>(), movimentos);
}

}  // namespace
