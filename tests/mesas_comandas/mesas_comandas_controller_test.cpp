/*
 * Checks how a grid of table, tab and walk-in cards is loaded, kept current by published records
 * and let go, over the fixture's SQL rows. A test usually changes the rows first and then
 * publishes the matching record, as the controller looks up the stored attendance for what the
 * record leaves out. The cards are flattened into one line of text, so content and order are
 * compared together. Flags read through callbacks make the configuration or the error count fail
 * on demand, and manual timers let the tests count and fire the cards' ticks.
 */
#include "mesas_comandas_fixture.h"

#include <QDir>
#include <QFile>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/services/logger.h"
#include "venda_test_support.h"

using namespace mesas_comandas_test;

namespace {

// The grid over a real database: tables 1, 2 (open as "2") and 9, tab 5 (open), walk-in #B.
// The download streams are the test's own, so publishing a record is what the
// synchronisation does after storing it.
class MesasComandasControllerTest : public MesasComandasTest {
protected:
    // Stops after building the controller and does not load it, so a test can still pick the mode
    // or break the configuration before the first load.
    void SetUp() override
    {
        MesasComandasTest::SetUp();
        for (const auto& [id, numero] : std::vector<std::pair<const char*, int>>{{"m1", 1}, {"m2", 2}, {"m9", 9}})
            db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero, bloqueada, versao) VALUES (?, ?, 0, 1)"),
                         {QString::fromLatin1(id), numero});
        // Tab 6 has no attendance at first; a later test opens it to see a card appear between
        // existing ones.
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES ('c5', 5), ('c6', 6)"));
        abrirNaGrade("a2", "2", QStringLiteral("m2"));
        abrirNaGrade("a5", "5", {}, QStringLiteral("c5"));
        abrirNaGrade("aB", "#B");
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        // Evaluated at each call, so clearing temConfig makes the next load find no configuration
        // without touching the service.
        d.configMesasComandas = [this] { return temConfig ? std::optional(config) : std::nullopt; };
        service = std::make_shared<MesaComandaService>(std::move(d));
        controller = criar();
    }
    // Builds a controller over the shared service and the same three streams. Calling it a second
    // time gives the situation of entering the screen again while the earlier controller still
    // exists.
    std::unique_ptr<MesasComandasController> criar()
    {
        MesasComandasController::Dependencias d;
        d.service = service;
        d.configMesasComandas = [this] { return temConfig ? std::optional(config) : std::nullopt; };
        // Stands for the count of failed orders: 3, or an exception that load() has to survive.
        d.contarPedidosComErro = [this] {
            if (falhaContagem) throw std::runtime_error("sem contagem");
            return 3;
        };
        // Plain addresses of fixture members. The streams are declared before the controller, so
        // they are destroyed after it.
        d.vendasSalvas = &vendas;
        d.mesasSalvas = &mesas;
        d.atendimentosSalvos = &atendimentos;
        return std::make_unique<MesasComandasController>(std::move(d));
    }

    // Stores an open sale with zero totals and its attendance; "a9" gives sale "va9". It changes
    // rows only, so the grid stays as it is until a record is published or the grid is loaded.
    void abrirNaGrade(const char* id, const char* identificador, const QVariant& idMesa = {}, const QVariant& idComanda = {})
    {
        const QString idVenda = QStringLiteral("v") + QString::fromLatin1(id);
        db().execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                                    "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, "
                                    "valor_total_liquido_itens, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, "
                                    "valor_total_liquido, valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, "
                                    "versao) VALUES (?, '2026-03-06T18:00:00', ?, 9, 'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1)"),
                     {idVenda, ++codigo_});
        db().execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                                    "id_comanda_config, identificador, em_fechamento, versao) VALUES (?, '2026-03-06T18:00:00', ?, ?, ?, ?, 0, 1)"),
                     {QString::fromLatin1(id), idVenda, idMesa, idComanda, QString::fromLatin1(identificador)});
    }
    // Marks the stored sale as finished. The card reacts when the finished record is published, so
    // the two calls go together, rows first.
    void encerrar(const char* id) { db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-03-06T19:00:00' WHERE id_venda = ?"), {QStringLiteral("v") + QString::fromLatin1(id)}); }
    // The downloaded sale as the synchronisation hands it on.
    static VendaDto baixada(const char* id, const std::optional<QString>& idMesa = std::nullopt, bool finalizada = false)
    {
        VendaDto v;
        v.base.id = QStringLiteral("v") + QString::fromLatin1(id);
        // The same moment that encerrar writes, so record and row agree.
        if (finalizada) v.dataHoraFinalizada = QDateTime(QDate(2026, 3, 6), QTime(19, 0));
        v.atendimento = VendaAtendimentoDto{};
        v.atendimento->base.id = QString::fromLatin1(id);
        v.atendimento->idMesa = idMesa;
        return v;
    }
    // One word per card: M<number>, then :<identifier> when it has an attendance.
    QString grade() const
    {
        // Examples: a free table 1 gives "M1", table 2 with an attendance gives "M2:2", and a tab
        // or walk-in, having no table, gives just "5" or "#B" without the colon.
        QStringList out;
        for (const auto& e : controller->mesasComandas.items()) {
            QString s = e->mesa.peek() ? QStringLiteral("M%1").arg(e->mesa.peek()->numero()) : QString();
            if (const auto a = e->atendimento()) s += (s.isEmpty() ? QString() : QStringLiteral(":")) + a->identificador.peek();
            out << s;
        }
        return out.join(QStringLiteral(", "));
    }

    // Every log file's text.
    static QString logs()
    {
        // Reads the whole folder, so the search does not depend on which file the logger is
        // writing to. A file that cannot be opened is skipped.
        QDir pasta(Logger::logsPath());
        QString tudo;
        for (const QString& f : pasta.entryList(QDir::Files)) {
            QFile arquivo(pasta.filePath(f));
            if (arquivo.open(QIODevice::ReadOnly)) tudo += QString::fromUtf8(arquivo.readAll());
        }
        return tudo;
    }

    venda_test::TimersManuais relogio;
    ConfigMesasComandasDto config;
    bool temConfig = true;
    bool falhaContagem = false;
    RegistrosSalvos<VendaDto> vendas;
    RegistrosSalvos<MesaConfigDto> mesas;
    RegistrosSalvos<VendaAtendimentoDto> atendimentos;
    std::shared_ptr<MesaComandaService> service;
    std::unique_ptr<MesasComandasController> controller;

private:
    int codigo_ = 0;
};

}  // namespace

TEST_F(MesasComandasControllerTest, LoadReplacesTheCardsAndAFailureKeepsThem)
{
    // Set beforehand so that the later check proves load() clears it, on success and, further
    // down, on failure.
    controller->setLoading(true);
    controller->load();
    // Tables come by number whether free or open, followed by the walk-ins.
    EXPECT_EQ(grade(), QStringLiteral("M1, M2:2, M9, #B"));
    EXPECT_FALSE(controller->loading.peek());
    EXPECT_TRUE(controller->isMesa());
    EXPECT_EQ(controller->mesasOuComandasText(), QStringLiteral("Mesas"));
    EXPECT_EQ(controller->qtdPedidosComErro.peek(), 3);
    // One timer per card: tables 1, 2 and 9 and walk-in #B.
    EXPECT_EQ(relogio.ativos(1000), 4);

    // A reload disposes the old cards: only the new ones tick.
    controller->load();
    // Had the old cards kept their timers, this would be 8.
    EXPECT_EQ(relogio.ativos(1000), 4);

    // The steps build on one another: the second puts the configuration back before disabling it,
    // otherwise the first message would come again.
    const std::vector<std::pair<std::function<void()>, QString>> falhas{
        {[&] { temConfig = false; }, QStringLiteral("Configuração de mesas e comandas não encontrada.")},
        {[&] { temConfig = true, config.habilitado = false; }, QStringLiteral("Configuração de mesas e comandas não está habilitada.")},
    };
    for (const auto& [preparar, mensagem] : falhas) {
        preparar();
        controller->setLoading(true);
        EXPECT_EQ(erro([&] { controller->load(); }), mensagem);
        // A refused load leaves the earlier cards in place instead of an empty grid.
        EXPECT_EQ(grade(), QStringLiteral("M1, M2:2, M9, #B"));
        EXPECT_FALSE(controller->loading.peek());
    }

    // Tabs mode; a failing count of failed imports leaves 0.
    config.habilitado = true;
    config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    falhaContagem = true;
    controller->load();
    // Tab 6 is configured but closed, so it is not listed, whereas a free table is. Walk-ins
    // appear in both modes.
    EXPECT_EQ(grade(), QStringLiteral("5, #B"));
    EXPECT_TRUE(controller->isComanda());
    EXPECT_EQ(controller->qtdPedidosComErro.peek(), 0);
}

// Each downloaded record changes only its own card, in place, without a reload.
TEST_F(MesasComandasControllerTest, DownloadedRecordsRefreshTheirCards)
{
    controller->load();
    struct Caso {
        const char* oque;
        std::function<void()> publicar;
        QString esperado;
    };
    // The cases run in this order on one grid and are cumulative: the expected text of a case is
    // the starting point of the next, so inserting or moving one affects those after it.
    const std::vector<Caso> casos{
        {"a free table opened elsewhere takes its sale",
         [&] {
             abrirNaGrade("a9", "9", QStringLiteral("m9"));
             vendas.publicar(baixada("a9", QStringLiteral("m9")));
         },
         QStringLiteral("M1, M2:2, M9:9, #B")},
        {"a second sale on a listed table is not added",
         [&] {
             abrirNaGrade("a9b", "9", QStringLiteral("m9"));
             vendas.publicar(baixada("a9b", QStringLiteral("m9")));
         },
         QStringLiteral("M1, M2:2, M9:9, #B")},
        {"a finished table sale frees the table",
         [&] {
             encerrar("a2");
             vendas.publicar(baixada("a2", QStringLiteral("m2"), true));
         },
         QStringLiteral("M1, M2, M9:9, #B")},
        {"a new walk-in goes in text order",
         [&] {
             abrirNaGrade("aA", "#A");
             vendas.publicar(baixada("aA"));
         },
         QStringLiteral("M1, M2, M9:9, #A, #B")},
        {"a finished walk-in leaves",
         [&] {
             encerrar("aB");
             vendas.publicar(baixada("aB", std::nullopt, true));
         },
         QStringLiteral("M1, M2, M9:9, #A")},
        {"an attendance nobody has open is only logged", [&] { vendas.publicar(baixada("nenhum")); },
         QStringLiteral("M1, M2, M9:9, #A")},
        {"a sale without attendance changes nothing",
         [&] {
             VendaDto balcao;
             balcao.base.id = QStringLiteral("va9");
             vendas.publicar(balcao);
         },
         QStringLiteral("M1, M2, M9:9, #A")},
    };
    for (const Caso& c : casos) {
        c.publicar();
        // Naming the case matters here, since the loop would otherwise not say which publication
        // went wrong.
        EXPECT_EQ(grade(), c.esperado) << c.oque;
    }
    EXPECT_TRUE(logs().contains(QStringLiteral("Atendimento não encontrado.\nAtendimento: nenhum")));
    // The freed table shows LIVRE at the next tick.
    relogio.disparar(1000);
    // Index 1 is table 2, freed by its finished sale; its text changes with the tick and not at
    // the publication.
    EXPECT_EQ(controller->mesasComandas.items()[1]->display(), QStringLiteral("LIVRE"));
    // Walk-in #A came and #B left, so the count is again four: tables 1, 2 and 9 and #A.
    EXPECT_EQ(relogio.ativos(1000), 4);  // the left walk-in's timer stopped with it

    // Table 1 blocked elsewhere; table 9's attendance put into closing elsewhere.
    MesaConfigDto bloqueada(BaseDtoFields{}, 1, true, 2);
    // The id ties the record to the card of table 1.
    bloqueada.base.id = QStringLiteral("m1");
    mesas.publicar(bloqueada);
    VendaAtendimentoDto fechando;
    fechando.base.id = QStringLiteral("a9");
    // Differs from the stored "9" so that copying the whole record would show up in the last
    // check.
    fechando.identificador = QStringLiteral("outro");
    fechando.emFechamento = true;
    atendimentos.publicar(fechando);
    // The order is that of the last expected text, "M1, M2, M9:9, #A": index 0 is table 1 and
    // index 2 is table 9.
    const auto& cards = controller->mesasComandas.items();
    EXPECT_EQ(cards[0]->status(), EnumStatusMesaComanda::bloqueada);
    EXPECT_EQ(cards[2]->status(), EnumStatusMesaComanda::emFechamento);
    EXPECT_EQ(cards[2]->identificador(), QStringLiteral("9"));  // only the flag is taken over
}

TEST_F(MesasComandasControllerTest, ATabOpenedElsewhereGoesToItsNumberAndDisposeLetsGo)
{
    // Chosen before the first load, so the grid starts with tabs.
    config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    controller->load();
    abrirNaGrade("a6", "6", {}, QStringLiteral("c6"));
    vendas.publicar(baixada("a6"));
    // Placed by its number between 5 and the walk-in, not appended at the end.
    EXPECT_EQ(grade(), QStringLiteral("5, 6, #B"));
    // The same tab under another sale is not listed twice.
    abrirNaGrade("a6b", "6", {}, QStringLiteral("c6"));
    vendas.publicar(baixada("a6b"));
    EXPECT_EQ(grade(), QStringLiteral("5, 6, #B"));
    encerrar("a5");
    vendas.publicar(baixada("a5", std::nullopt, true));
    // A finished tab takes its card with it, while a finished table in the other mode stays as a
    // free one.
    EXPECT_EQ(grade(), QStringLiteral("6, #B"));

    // Entering the screen again: the new controller's subscriptions replace the old ones.
    auto segundo = criar();
    segundo->load();
    encerrar("a6");
    vendas.publicar(baixada("a6", std::nullopt, true));
    // The sale a6 is finished, yet the first grid still lists it, because the record went to the
    // second controller.
    EXPECT_EQ(grade(), QStringLiteral("6, #B"));
    EXPECT_EQ(segundo->mesasComandas.size(), 2u);  // a6b and #B; the old grid did not move

    // Disposing stops every card and leaves the streams without subscriber.
    controller->dispose();
    EXPECT_TRUE(controller->mesasComandas.items().empty());
    // Both have to be disposed: the first lost its subscriptions to the second but still held its
    // cards, and a timer left on either side would keep the count above 0.
    segundo->dispose();
    EXPECT_EQ(relogio.ativos(1000), 0);
    EXPECT_FALSE(vendas.temAssinante() || mesas.temAssinante() || atendimentos.temAssinante());
}
