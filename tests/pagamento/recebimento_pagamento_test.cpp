/*
 * Tests the page that picks which of a customer's open instalments a sale settles. The fixture
 * seeds four instalments for two customers, fixes the clock at 2026-03-12 10:00 and builds the
 * controller and page on a host window. Tests click rows, then start confirmar() or sair() as
 * detached tasks and wait either for a dialog or for the value the page hands to its closing
 * callback. The amounts expected follow from the fixed clock and the 2 % rates set in SetUp, so
 * changing either changes them.
 */
#include <QCheckBox>

#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_page.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "pagamento_test_support.h"
#include "shared/components/widgets/button_widget.h"

namespace recebimento_test {

// The host window and the results list outlive each page, so a test can delete one page and open
// another and still read what was handed back.
class RecebimentoPagamentoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The instalments below name customers this fixture never inserts, so foreign keys must be
        // off for the inserts to pass.
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // With no grace days, interest and fee apply as soon as an instalment is late. Both rates
        // are 2, so 100 that is 30 days late gains 2 of each.
        db().execute(QStringLiteral("UPDATE financeiro_config SET tipo_juros = 0, juros_percentual = 2, multa_percentual = 2, "
                                    "carencia = 0"));
        // Against the clock of 12 March, c1 and c9 are overdue while c2 and c3 are not. c9 belongs
        // to the other customer and its large value would stand out in a total.
        conta("c1", "cli-1", 100, "2026-02-10T00:00:00.000", "001.10-1/2");
        conta("c2", "cli-1", 50, "2026-04-10T00:00:00.000", "001.10-2/2");
        conta("c3", "cli-1", 30, "2026-05-10T00:00:00.000", "001.11-1/1");
        conta("c9", "cli-2", 999, "2026-02-10T00:00:00.000", "002.1-1/1");
        host.resize(1024, 680);
        host.show();
    }
    void TearDown() override
    {
        // Open dialogs go first, then the page, then the database the page's services read.
        // Deleting a null page is harmless, so a test may clear the pointer itself.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        delete page;
        settle();
        DbTest::TearDown();
    }
    void conta(const char* id, const char* cliente, double valor, const char* vencimento, const char* documento)
    {
        db().execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, "
                                    "id_cliente, positiva_negativa, valor, vencimento, documento) "
                                    "VALUES (?, '2026-01-10T09:00:00.000', 0, ?, 1, ?, ?, ?)"),
                     {QString::fromLatin1(id), QString::fromLatin1(cliente), valor, QString::fromLatin1(vencimento),
                      QString::fromLatin1(documento)});
    }
    RecebimentoPagamentoPage* abrir(RecebimentoPagamentoParent parent)
    {
        // The cash check reads caixaAberto when it is called, so a test can close and reopen the
        // cash while the page is open. The clock is a lambda so that days overdue never depend on
        // the day the tests run.
        controller = std::make_shared<RecebimentoPagamentoController>(
            std::make_shared<ContaPagarReceberService>(), std::make_shared<FinanceiroConfigService>(),
            [this] {
                if (!caixaAberto) throw AppException(QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
            },
            [] { return QDateTime(QDate(2026, 3, 12), QTime(10, 0)); });
        RecebimentoPagamentoPage::Options o;
        o.parent = std::move(parent);
        // The page's result ends up here: a null QVariant when the user leaves, the chosen
        // settlements when the user confirms.
        o.fechar = [this](const QVariant& r) { resultados.push_back(r); };
        page = new RecebimentoPagamentoPage(controller, o, &host);
        page->resize(host.size());
        page->show();
        // The wait's result is ignored on purpose of the failing load: if the initial hash never
        // appears, the page is still returned after 500 ms.
        waitUntil([&] { return controller->hashInicial.peek().has_value(); }, 500);
        settle();
        return page;
    }
    // Finds a label by object name, which for the totals is the caption itself, such as
    // "Subtotal:". The label must exist, because the pointer is used unchecked.
    QString texto(const char* nome) { return page->findChild<QLabel*>(QString::fromUtf8(nome))->text(); }

    QWidget host;
    std::shared_ptr<RecebimentoPagamentoController> controller;
    RecebimentoPagamentoPage* page = nullptr;
    std::vector<QVariant> resultados;
    bool caixaAberto = true;
};

}  // namespace recebimento_test

using namespace recebimento_test;

TEST_F(RecebimentoPagamentoTest, CarriedSettlementsComeChosenAndTheCustomersOthersFollow)
{
    // The sale already settles c2.
    RecebimentoPagamentoDto carregado;
    carregado.base.id = QStringLiteral("r-1");
    carregado.contaPagarReceber.base.id = QStringLiteral("c2");
    carregado.contaPagarReceber.base.dataHoraCriado = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
    carregado.contaPagarReceber.valor = 50;
    carregado.contaPagarReceber.vencimento = QDateTime(QDate(2026, 4, 10), QTime(0, 0));
    carregado.contaPagarReceber.documento = QStringLiteral("001.10-2/2");
    carregado.valor = 50;
    carregado.tipoJuros = EnumTipoJuros::simples;
    carregado.dataLiquidacao = QDateTime(QDate(2026, 3, 12), QTime(10, 0));
    abrir({QStringLiteral("cli-1"), {carregado}});

    const auto& lista = controller->recebimentosPagamentos.items();
    ASSERT_EQ(lista.size(), 3u);  // c2 (chosen), then c1 and c3; never another customer's
    EXPECT_EQ(lista[0]->contaPagarReceber.base.id, QStringLiteral("c2"));
    EXPECT_TRUE(lista[0]->selecionado.peek());
    EXPECT_FALSE(lista[1]->selecionado.peek());
    EXPECT_EQ(texto("Subtotal:"), DoubleExtension::money(50));
    // Confirm depends on a change from the loaded choice, not on having something chosen: c2 is
    // selected here and the button is still off.
    EXPECT_FALSE(page->confirmarButton()->isEnabled());

    // c1 is overdue beyond its grace: badge, and its net value carries interest and fee.
    page->linhas()[1]->click();
    settle();
    EXPECT_TRUE(page->confirmarButton()->isEnabled());
    EXPECT_EQ(texto("Subtotal:"), DoubleExtension::money(150));
    EXPECT_EQ(texto("Juros:"), DoubleExtension::money(2.0));  // 30 days at 2 %
    EXPECT_EQ(texto("Multa:"), DoubleExtension::money(2.0));
    EXPECT_EQ(texto("Total:"), DoubleExtension::money(154));
    EXPECT_EQ(page->findChildren<QLabel*>(QStringLiteral("vencido")).size(), 1);
    page->window()->grab().save(qEnvironmentVariable("QUELVO_SCREENSHOT_DIR", workDir()) + QStringLiteral("/recebimentos.png"));

    // The same choice again: no change, Confirm disabled.
    page->linhas()[1]->click();
    settle();
    EXPECT_FALSE(controller->temAlteracao());
    EXPECT_FALSE(page->confirmarButton()->isEnabled());

    // "Selecionar todos" chooses all; un-choosing one clears it.
    page->selecionarTodosCheck()->click();
    settle();
    EXPECT_TRUE(controller->selecionarTodos());
    // This un-chooses c3, leaving c2 and c1, which is why two settlements come back below with c1
    // second.
    page->linhas()[2]->click();
    settle();
    EXPECT_FALSE(page->selecionarTodosCheck()->isChecked());

    // Cash closed: the message, the page stays with its choice.
    caixaAberto = false;
    // The task is detached because it stays pending while its message is open; awaiting it here
    // would block the test before it could dismiss the dialog.
    detach(page->confirmar());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr && pagamento_test::textos(ModalRoute::top()).join(' ').contains(
                                           QStringLiteral("caixa fechado")); }));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_TRUE(resultados.empty());
    caixaAberto = true;
    detach(page->confirmar());
    ASSERT_TRUE(waitUntil([&] { return resultados.size() == 1; }));
    const auto escolhidos = resultados[0].value<RecebimentosEscolhidos>();
    ASSERT_EQ(escolhidos.size(), 2u);
    EXPECT_EQ(escolhidos[1].contaPagarReceber.base.id, QStringLiteral("c1"));
    // The net value travels with the result: 100 + 2 + 2 = 104.
    EXPECT_DOUBLE_EQ(escolhidos[1].valorLiquido, 104);
}

TEST_F(RecebimentoPagamentoTest, LeavingWithChangesAsksAndEmptyListsSayNothingFound)
{
    abrir({QStringLiteral("cli-1"), {}});
    page->linhas()[0]->click();
    settle();
    detach(page->sair());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(pagamento_test::textos(ModalRoute::top()).contains(QStringLiteral("Descartar alterações e voltar?")));
    // Answering no must keep both the page and the unsaved choice, so no result may have arrived.
    ModalRoute::top()->closeWith(false);
    settle();
    EXPECT_TRUE(resultados.empty());
    EXPECT_TRUE(controller->recebimentosPagamentos.items()[0]->selecionado.peek());

    // A customer without open instalments.
    delete page;
    page = nullptr;
    abrir({QStringLiteral("cli-sem"), {}});
    EXPECT_TRUE(pagamento_test::textos(page).contains(QStringLiteral("Nenhum registro encontrado.")));
    EXPECT_FALSE(page->confirmarButton()->isEnabled());
    // Nothing was changed, so leaving ends without a question and hands back a null value.
    detach(page->sair());
    ASSERT_TRUE(waitUntil([&] { return resultados.size() == 1; }));
    EXPECT_TRUE(resultados[0].isNull());
}

TEST_F(RecebimentoPagamentoTest, WithoutTheFinancialSettingsTheLoadFails)
{
    db().execute(QStringLiteral("DELETE FROM financeiro_config"));
    abrir({QStringLiteral("cli-1"), {}});
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(pagamento_test::textos(ModalRoute::top()).join(' ').contains(QStringLiteral("Configurações financeiras não encontradas.")));
    EXPECT_TRUE(controller->recebimentosPagamentos.items().empty());
    // A failed load must also end the loading state, or the page would stay busy behind the error.
    EXPECT_FALSE(controller->isLoading.peek());
}
