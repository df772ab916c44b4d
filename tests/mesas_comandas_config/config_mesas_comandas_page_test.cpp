// The tables-and-tabs settings page: its save refusals, the first steps and the limit field.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "mesas_config_fixture.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/config_mesas_comandas/controllers/config_mesas_comandas_controller.h"
#include "modules/administrativo/config_mesas_comandas/pages/config_mesas_comandas_page.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/module/router.h"

using namespace mesas_config_test;

namespace {

// Checks the settings for tables and tabs through the controller and the page, against a real
// service and local database, with navigation replaced by recorders. The helpers put rows in
// place, a test loads the controller, changes choices and saves, and then compares the stored row
// with the routes opened and the number of closings. The controllers of a test share one service,
// which the tests also use to read the stored row back.
class ConfigMesasComandasTelaTest : public MesasConfigTest {
protected:
    // Stands in for the navigation: abrir notes each route with its arguments, navegar notes jumps
    // and fechar counts closings, so a test can tell how the controller left the page.
    std::shared_ptr<ConfigMesasComandasController> controller()
    {
        ConfigMesasComandasController::Dependencias d;
        d.service = service;
        d.atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                   std::make_shared<TaxaServicoRepositoryLocal>());
        d.abrir = [this](QString rota, QVariantMap args) -> QCoro::Task<void> {
            abertas << rota;
            argumentos << args;
            // The route is noted before the throw, so a failed opening also counts in abertas.
            if (rotaFalta == rota) throw RouteNotFoundException(QStringLiteral("Rota não encontrada: ") + rota);
            co_return;
        };
        d.navegar = [this](QString rota) { navegacoes << rota; };
        d.fechar = [this] { ++fechou; };
        return std::make_shared<ConfigMesasComandasController>(std::move(d));
    }
    // Writes the stored row directly, past the service and its refusals. tipo is the stored code:
    // 0 for tables, 1 for tabs.
    void linha(bool habilitado, int tipo, bool limite = false, double valor = 0)
    {
        db().execute(QStringLiteral("INSERT INTO config_mesas_comandas (id_config_mesas_comandas, data_hora_criado, habilitado, "
                                    "tipo_atendimento, limite_consumo_habilitado, limite_consumo_valor) VALUES ('cfg', '2026-01-01T10:00:00', ?, ?, ?, ?)"),
                     {habilitado ? 1 : 0, tipo, limite ? 1 : 0, valor});
    }
    // A widget takes only one layout, so an existing one on host is used again. primeirosPassos
    // selects the first-steps form of the page, the one whose skip button is used below.
    ConfigMesasComandasPage* pagina(std::shared_ptr<ConfigMesasComandasController> c, bool primeirosPassos)
    {
        auto* layout = host.layout() ? host.layout() : new QVBoxLayout(&host);
        auto* p = new ConfigMesasComandasPage(std::move(c), primeirosPassos, &host);
        layout->addWidget(p);
        p->show();
        settle();
        return p;
    }

    std::shared_ptr<ConfigMesasComandasService> service =
        std::make_shared<ConfigMesasComandasService>(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr);
    QStringList abertas;
    QList<QVariantMap> argumentos;
    QStringList navegacoes;
    // The route for which abrir reports that it does not exist.
    QString rotaFalta;
    int fechou = 0;
};

// Switching off is refused while anything is open, walk-ins too; changing the kind only while a
// table or tab of the loaded kind is open, and only when a row was loaded.
TEST_F(ConfigMesasComandasTelaTest, SaveRefusalsFollowTheOpenAttendances)
{
    // One save attempt: what is stored, what is chosen on screen, what is open, and the refusal
    // expected. An empty recusa means that the save must go through.
    struct Caso {
        const char* nome;
        std::optional<int> linhaTipo;  // the stored row's kind, none for no row
        bool habilitar;
        EnumTipoAtendimentoConfig tipo;
        const char* aberto;  // "avulso", "mesa", "comanda" or ""
        QString recusa;
    };
    const QString desabilitar = QStringLiteral("Não é permitido desabilitar com atendimentos em aberto.");
    // The walk-in rows show the difference between the two rules: the same open walk-in blocks
    // switching off but not the change from tables (0) to tabs (1). In the last row a table is
    // open, yet there is no loaded kind to compare with, so the save passes.
    const Caso casos[] = {
        {"off without row, walk-in open", std::nullopt, false, EnumTipoAtendimentoConfig::mesas, "avulso", desabilitar},
        {"off again, walk-in open", 0, false, EnumTipoAtendimentoConfig::mesas, "avulso", desabilitar},
        {"off, nothing open", 0, false, EnumTipoAtendimentoConfig::mesas, "", {}},
        {"tables to tabs, table open", 0, true, EnumTipoAtendimentoConfig::comandas, "mesa",
         QStringLiteral("Não é permitido alterar o tipo de atendimento com mesas abertas.")},
        {"tabs to tables, tab open", 1, true, EnumTipoAtendimentoConfig::mesas, "comanda",
         QStringLiteral("Não é permitido alterar o tipo de atendimento com comandas abertas.")},
        {"tables to tabs, walk-in open", 0, true, EnumTipoAtendimentoConfig::comandas, "avulso", {}},
        {"first save, table open", std::nullopt, true, EnumTipoAtendimentoConfig::comandas, "mesa", {}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Each case starts from empty tables, otherwise an attendance opened in one case would
        // cause a refusal in the next.
        for (const char* t : {"venda_atendimento", "venda", "config_mesas_comandas", "mesa_config", "comanda_config"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // The row is stored as switched on, so every case with habilitar false and a row is a real
        // change.
        if (k.linhaTipo) linha(true, *k.linhaTipo);
        mesa(QStringLiteral("m1"), 1);
        comanda(QStringLiteral("c1"), 1);
        const QString aberto = QString::fromLatin1(k.aberto);
        // A walk-in names neither table nor tab, while the other two point at m1 or c1 created
        // above.
        if (aberto == QLatin1String("avulso")) atendimento(QStringLiteral("#A"));
        if (aberto == QLatin1String("mesa")) atendimento(QStringLiteral("1"), QStringLiteral("m1"));
        if (aberto == QLatin1String("comanda")) atendimento(QStringLiteral("1"), {}, QStringLiteral("c1"));
        fechou = 0;
        std::optional<ConfigMesasComandasDto> publicado;
        // The callback holds a reference to this round's local variable, while the service lives
        // on. It is therefore cleared at the end of the round.
        service->aoSalvar = [&](const ConfigMesasComandasDto& c) { publicado = c; };

        auto c = controller();
        ASSERT_FALSE(executar(c->load()));
        c->setHabilitado(k.habilitar);
        c->setTipoAtendimento(k.tipo);
        const QString recusa = mensagem(executar(c->salvar(false)));
        EXPECT_EQ(recusa, k.recusa);
        // Asks the service again instead of looking at the controller, so it shows what was
        // written and not what was chosen.
        const auto stored = service->getFirst();
        if (k.recusa.isEmpty()) {
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->habilitado, k.habilitar);
            EXPECT_EQ(stored->tipoAtendimento, k.tipo);
            ASSERT_TRUE(publicado);
            EXPECT_EQ(publicado->habilitado, k.habilitar);
            EXPECT_EQ(fechou, 1);
        } else {
            // A refused save may neither create a row nor remove one; where a row existed, it must
            // still be switched on.
            EXPECT_EQ(stored.has_value(), k.linhaTipo.has_value());
            if (stored) EXPECT_TRUE(stored->habilitado);
            EXPECT_FALSE(publicado);
            EXPECT_EQ(fechou, 0);
            // The choices stay on screen.
            EXPECT_EQ(c->config.peek()->habilitado.peek(), k.habilitar);
        }
        service->aoSalvar = nullptr;
    }
    // Deleting is refused too, here with a fresh controller that has loaded nothing.
    EXPECT_THAT(mensagem(executar(controller()->deleteRecord())).toStdString(), ::testing::HasSubstr("Não é possível excluir"));
}

// "Continuar" with the service off stores nothing and goes on; on, it stores first. Without the
// operator step the first steps end on the dashboard.
TEST_F(ConfigMesasComandasTelaTest, FirstStepsContinueToTheOperatorStep)
{
    const QString operador = QStringLiteral("/operador/primeiros_passos");
    auto c = controller();
    ASSERT_FALSE(executar(c->load()));
    // The argument true saves as part of the first steps, which go on to the next step; false is
    // the plain save, which closes the page.
    ASSERT_FALSE(executar(c->salvar(true)));
    ASSERT_TRUE(waitUntil([&] { return abertas.size() == 1; }));
    EXPECT_EQ(abertas, QStringList{operador});
    EXPECT_EQ(argumentos.value(0).value(QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente")), QVariant(false));
    EXPECT_FALSE(service->getFirst());

    c->setHabilitado(true);
    // From here on the operator step counts as missing, which leads the second save to the
    // dashboard instead.
    rotaFalta = operador;
    ASSERT_FALSE(executar(c->salvar(true)));
    ASSERT_TRUE(service->getFirst());
    EXPECT_TRUE(service->getFirst()->habilitado);
    // Two, because the failed attempt was noted as well: the controller tries the operator step
    // first and turns to navegar only after the error.
    EXPECT_EQ(abertas.size(), 2);
    ASSERT_EQ(navegacoes.size(), 1);
    EXPECT_TRUE(navegacoes[0].startsWith(QStringLiteral("/dashboard"))) << navegacoes[0].toStdString();
    // The first steps move on by opening or navigating and do not use fechar.
    EXPECT_EQ(fechou, 0);
}

// The page: the kind and the limit follow the switches; the limit is checked only while on; a
// typed limit counts as a change, so "PULAR" then asks.
TEST_F(ConfigMesasComandasTelaTest, PageFollowsTheSwitchesAndChecksTheLimitOnlyWhileOn)
{
    // Stored as switched off, with tabs as the kind and no limit.
    linha(false, 1, false, 0);
    auto c = controller();
    ConfigMesasComandasPage* p = pagina(c, true);
    // The fields are worth checking only once the stored kind has arrived; before that they show
    // defaults.
    ASSERT_TRUE(waitUntil([&] { return !c->isLoading.peek() && c->tipoAtendimentoCarregado.has_value(); }));
    settle();
    // While the service is off the stored kind still shows and decides which button is visible,
    // but the choice itself is disabled.
    EXPECT_TRUE(p->comandas->isChecked());
    EXPECT_FALSE(p->mesas->isEnabled());
    EXPECT_FALSE(p->configurarMesas->isVisibleTo(p));
    EXPECT_TRUE(p->configurarComandas->isVisibleTo(p));
    EXPECT_FALSE(p->limiteConsumo->edit()->isEnabled());
    EXPECT_FALSE(c->formChanged);

    // Skipping with nothing changed goes on at once.
    p->pularButton->click();
    ASSERT_TRUE(waitUntil([&] { return abertas.size() == 1; }));

    p->habilitar->check()->click();
    EXPECT_TRUE(p->mesas->isEnabled());
    p->mesas->click();
    EXPECT_TRUE(p->configurarMesas->isVisibleTo(p));
    EXPECT_FALSE(p->configurarComandas->isVisibleTo(p));
    p->configurarMesas->click();
    // The sizes run on through the test: 1 was the skip, 2 is the tables page and 3 the fees page.
    ASSERT_TRUE(waitUntil([&] { return abertas.size() == 2; }));
    EXPECT_EQ(abertas.last(), QStringLiteral("/configuracoes/mesas_comandas_config/mesa_config"));
    p->configurarTaxas->click();
    ASSERT_TRUE(waitUntil([&] { return abertas.size() == 3; }));
    EXPECT_EQ(abertas.last(), QStringLiteral("/configuracoes/mesas_comandas_config/taxa_servico"));

    p->limitarConsumo->click();
    EXPECT_TRUE(p->limiteConsumo->edit()->isEnabled());
    // The limit has just been switched on with the stored value 0, and it must be greater than 0.
    EXPECT_FALSE(p->form().validate());
    EXPECT_EQ(p->limiteConsumo->errorText().value_or(QString()), QStringLiteral("O valor deve ser maior que 0"));
    fotografar(p, QStringLiteral("config_mesas_comandas_limite_erro"));
    p->limiteConsumo->edit()->setFocus();
    // Selecting everything makes the digits replace the old amount. The last two digits are the
    // cents, so "2550" becomes 25,50.
    p->limiteConsumo->edit()->selectAll();
    QTest::keyClicks(p->limiteConsumo->edit(), QStringLiteral("2550"));
    EXPECT_DOUBLE_EQ(c->config.peek()->limiteConsumo.peek()->valorLimiteConsumo(), 25.5);
    EXPECT_TRUE(p->form().validate());
    // Typed without selecting first, so the digits follow those of 25,50 and push the amount past
    // the maximum.
    QTest::keyClicks(p->limiteConsumo->edit(), QStringLiteral("99999999999999"));
    EXPECT_FALSE(p->form().validate());
    EXPECT_THAT(p->limiteConsumo->errorText().value_or(QString()).toStdString(), ::testing::StartsWith("O valor máximo é 999.999.999.999"));
    // The oversized amount is still in the field, but with the limit off it is no longer checked.
    p->limitarConsumo->click();
    EXPECT_TRUE(p->form().validate());

    // Something changed: "PULAR" asks, and its own "PULAR" goes on.
    const int antes = int(abertas.size());
    p->pularButton->click();
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    // Looked up by object name inside the dialog, because the page has a "PULAR" button of its
    // own.
    auto* confirmar = top()->findChild<QPushButton*>(QStringLiteral("btn confirma pular config mesas/comandas"));
    ASSERT_TRUE(confirmar);
    fotografar(p, QStringLiteral("config_mesas_comandas_pular"));
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return abertas.size() == antes + 1; }));
    EXPECT_EQ(abertas.last(), QStringLiteral("/operador/primeiros_passos"));
    // Skipping saved nothing: the service was switched on at the page, yet the stored row is still
    // off.
    EXPECT_FALSE(service->getFirst()->habilitado);
}

// Typing the limit alone marks the form changed, so leaving asks instead of dropping it.
TEST_F(ConfigMesasComandasTelaTest, TypingTheLimitMarksTheFormChanged)
{
    linha(true, 0, true, 10);
    auto c = controller();
    ConfigMesasComandasPage* p = pagina(c, false);
    // Waits for the field to be enabled as well, a sign that the loaded limit of 10 has reached
    // the page and not just the controller.
    ASSERT_TRUE(waitUntil([&] { return c->tipoAtendimentoCarregado.has_value() && p->limiteConsumo->edit()->isEnabled(); }));
    EXPECT_EQ(p->limiteConsumo->text(), QStringLiteral("10,00"));
    // Filling the field from the stored row must not count as a change, or each visit would end
    // with a question.
    EXPECT_FALSE(c->formChanged);
    fotografar(p, QStringLiteral("config_mesas_comandas"));
    p->limiteConsumo->edit()->setFocus();
    // Puts the cursor after the last digit without selecting, so the next key adds to the amount.
    p->limiteConsumo->edit()->end(false);
    QTest::keyClicks(p->limiteConsumo->edit(), QStringLiteral("0"));
    EXPECT_TRUE(c->formChanged);
    EXPECT_FALSE(p->podeSair());
}

// The settings hub shows "Mesas e comandas" once its route is there.
TEST_F(ConfigMesasComandasTelaTest, SettingsHubRoutesTheModule)
{
    // Covers the page itself, the first steps and the pages nested below it; the path is printed
    // on failure to show which one is missing.
    for (const char* rota : {"/configuracoes/mesas_comandas_config/", "/configuracoes/mesas_comandas_config/primeiros_passos",
                             "/configuracoes/mesas_comandas_config/taxa_servico/buscar", "/configuracoes/mesas_comandas_config/mesa_config/",
                             "/configuracoes/mesas_comandas_config/comanda_config/"})
        EXPECT_TRUE(DashboardModule::rotaExiste(QString::fromLatin1(rota))) << rota;
}

}  // namespace
