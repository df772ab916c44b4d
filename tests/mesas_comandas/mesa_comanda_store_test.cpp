/*
 * Checks the table, tab and walk-in cards of a sales grid: their status, displayed text, busy
 * indicator, ordering and conversion to and from DTOs. The fixture builds a DTO from small
 * descriptions, turns it into a store through the factory, and then moves a hand-driven clock and
 * fires timers by interval, so elapsed times are exact and no test waits. Moving the clock alone
 * changes no card; the 1000 ms timers must be fired afterwards. The last test stands apart from
 * the fixture and runs the shared tick on the real event loop.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QTest>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "venda_test_support.h"

namespace {

using venda_test::TimersManuais;

// Sets the id and leaves the other base fields at their defaults.
BaseDtoFields comId(const QString& id)
{
    BaseDtoFields b;
    b.id = id;
    return b;
}

class MesaComandaStoreTest : public ::testing::Test {
protected:
    // Must be declared before abertura, whose initializer reads relogio.agora; members are
    // initialized in declaration order.
    TimersManuais relogio;
    // Opened 125 minutes before the manual clock's current time, so a card with a sale starts at 2
    // h 5 min, shown as "02:05".
    QDateTime abertura = relogio.agora.addSecs(-125 * 60);

    struct Mesa {
        qint64 numero;
        bool bloqueada = false;
    };
    // The type decides which link dto() fills in: mesa sets idMesa, comanda sets idComanda, and
    // avulso leaves both unset.
    struct Atendimento {
        QString identificador;
        enum { mesa, comanda, avulso } tipo = mesa;
        bool emFechamento = false;
    };
    // Both parts are optional and independent: a table alone gives a card without a sale, a sale
    // alone gives a tab or walk-in. Ids derive from the inputs, so table 7 with identifier "7"
    // yields "m7", "v-7" and "a-7", and the sale and its attendance carry the same idVenda.
    MesaComandaDto dto(std::optional<Mesa> mesa, std::optional<Atendimento> atendimento = std::nullopt)
    {
        MesaComandaDto d;
        if (mesa) d.mesa = MesaConfigDto(comId(QStringLiteral("m%1").arg(mesa->numero)), mesa->numero, mesa->bloqueada, 2);
        if (atendimento) {
            VendaAtendimentoSimpleDto v;
            v.idVenda = QStringLiteral("v-") + atendimento->identificador;
            v.atendimento.base.id = QStringLiteral("a-") + atendimento->identificador;
            v.atendimento.base.dataHoraCriado = abertura;
            v.atendimento.idVenda = v.idVenda;
            // An attendance of type mesa built without a table still gets a non-empty table id,
            // "m".
            if (atendimento->tipo == Atendimento::mesa) v.atendimento.idMesa = d.mesa ? d.mesa->base.id : QStringLiteral("m");
            if (atendimento->tipo == Atendimento::comanda) v.atendimento.idComanda = QStringLiteral("c");
            v.atendimento.identificador = atendimento->identificador;
            v.atendimento.emFechamento = atendimento->emFechamento;
            d.venda = v;
        }
        return d;
    }
    std::shared_ptr<MesaComandaStore> card(std::optional<Mesa> mesa, std::optional<Atendimento> atendimento = std::nullopt)
    {
        return MesaComandaStoreFactory::fromDto(dto(mesa, atendimento));
    }
};

TEST_F(MesaComandaStoreTest, StatusAndDisplayBeforeAndAfterTheFirstTick)
{
    using S = EnumStatusMesaComanda;
    // antes is the text right after construction, depois the text after one minute and one tick.
    struct Caso {
        const char* nome;
        std::optional<Mesa> mesa;
        std::optional<Atendimento> atendimento;
        S status;
        QString descricao;
        quint32 cor;
        QString antes, depois;
    };
    const Atendimento mesa{QStringLiteral("7")}, comanda{QStringLiteral("30"), Atendimento::comanda},
        avulso{QStringLiteral("#ANA"), Atendimento::avulso};
    // Blocked wins over an attendance in the status, and closing wins over occupied or walk-in.
    // The blocked table with an attendance is the odd case: its status is blocked from the start,
    // yet it first displays "02:05" and changes to "BLOQUEADA" on the tick.
    const std::vector<Caso> casos{
        {"livre", Mesa{7}, std::nullopt, S::livre, "Livre", 0xFF1BA42B, "LIVRE", "LIVRE"},
        {"bloqueada", Mesa{7, true}, std::nullopt, S::bloqueada, "Bloqueada", 0xFF565656, "BLOQUEADA", "BLOQUEADA"},
        {"bloqueada com atendimento", Mesa{7, true}, mesa, S::bloqueada, "Bloqueada", 0xFF565656, "02:05", "BLOQUEADA"},
        {"ocupada", Mesa{7}, mesa, S::ocupada, "Ocupada", 0xFFE82A04, "02:05", "02:06"},
        {"mesa em fechamento", Mesa{7}, Atendimento{QStringLiteral("7"), Atendimento::mesa, true}, S::emFechamento, "Em Fechamento",
         0xFF8F23D6, "02:05", "02:06"},
        {"comanda", std::nullopt, comanda, S::aberta, "Aberta", 0xFF0085FF, "02:05", "02:06"},
        {"avulso", std::nullopt, avulso, S::atendimentoAvulso, "Avulso", 0xFFFF7A00, "02:05", "02:06"},
        {"avulso em fechamento", std::nullopt, Atendimento{QStringLiteral("#ANA"), Atendimento::avulso, true}, S::emFechamento,
         "Em Fechamento", 0xFF8F23D6, "02:05", "02:06"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case advances the clock by a minute, so it is set back before the next card is
        // built; otherwise the second case would start at "02:06".
        relogio.agora = abertura.addSecs(125 * 60);
        const auto s = card(c.mesa, c.atendimento);
        EXPECT_EQ(s->status(), c.status);
        EXPECT_EQ(EnumStatusMesaComandaHelper::descricao(c.status), c.descricao);
        EXPECT_EQ(EnumStatusMesaComandaHelper::cor(c.status), c.cor);
        EXPECT_EQ(s->display(), c.antes);
        relogio.agora = relogio.agora.addSecs(60);
        // The display is refreshed by the one-second timer: 126 minutes have now passed, hence
        // "02:06".
        relogio.disparar(1000);
        EXPECT_EQ(s->display(), c.depois);
    }
    EXPECT_EQ(EnumStatusMesaComandaHelper::toString(S::emFechamento), QStringLiteral("EnumStatusMesaComanda.emFechamento"));
}

TEST_F(MesaComandaStoreTest, ElapsedTimeIsHoursAndMinutesUncappedAndNeverNegative)
{
    // Seconds are dropped, not rounded: 3599 s gives "00:59". Hours go past 24 and may take three
    // digits, as in "100:05". An opening time later than now gives "00:00".
    const std::vector<std::pair<qint64, QString>> casos{
        {125 * 60, "02:05"}, {30, "00:00"}, {59 * 60 + 59, "00:59"}, {100 * 3600 + 5 * 60, "100:05"}, {-3 * 60, "00:00"}, {-1, "00:00"},
    };
    for (const auto& [segundos, texto] : casos)
        EXPECT_EQ(MesaComandaStore::tempoDecorrido(abertura, abertura.addSecs(segundos)), texto) << segundos;
    // Without an opening time the result is zero rather than an empty text.
    EXPECT_EQ(MesaComandaStore::tempoDecorrido(std::nullopt, abertura), QStringLiteral("00:00"));
}

TEST_F(MesaComandaStoreTest, BusyShowsOnlyAfterHalfASecond)
{
    const auto s = card(Mesa{7});
    EXPECT_EQ(s->loading(), false);
    s->setLoading(true);
    // loading() has three states: false when idle, no value while the half-second delay runs, and
    // true once it has elapsed.
    EXPECT_EQ(s->loading(), std::nullopt);
    EXPECT_EQ(relogio.disparar(500), 1);
    EXPECT_EQ(s->loading(), true);

    s->setLoading(false);
    EXPECT_EQ(s->loading(), false);
    // Done within half a second: the indicator never shows.
    s->setLoading(true);
    s->setLoading(false);
    // disparar returns how many timers it fired; zero shows that setLoading(false) cancelled the
    // pending delay.
    EXPECT_EQ(relogio.disparar(500), 0);
    EXPECT_EQ(s->loading(), false);
}

TEST_F(MesaComandaStoreTest, PartsAreReplacedWithoutRestartingTheTimer)
{
    const auto livre = card(Mesa{7});
    // A card without a sale has nowhere to keep an attendance, so the call returns null and the
    // card stays free.
    EXPECT_EQ(livre->setAtendimento(VendaAtendimentoStoreFactory::fromDto(dto(Mesa{7}, Atendimento{"7"}).venda->atendimento)), nullptr);
    EXPECT_EQ(livre->atendimento(), nullptr);
    EXPECT_EQ(livre->status(), EnumStatusMesaComanda::livre);

    const auto ocupada = card(Mesa{7}, Atendimento{"7"});
    const auto fechando = VendaAtendimentoStoreFactory::fromDto(dto(Mesa{7}, Atendimento{"7", Atendimento::mesa, true}).venda->atendimento);
    EXPECT_EQ(ocupada->setAtendimento(fechando), fechando);
    EXPECT_EQ(ocupada->status(), EnumStatusMesaComanda::emFechamento);
    // The attendance is still closing here, but the blocked table takes precedence.
    ocupada->setMesa(MesaConfigStoreFactory::fromDto(MesaConfigDto(BaseDtoFields{}, 7, true, 3)));
    EXPECT_EQ(ocupada->status(), EnumStatusMesaComanda::bloqueada);

    livre->setLoading(true);
    relogio.disparar(500);
    const int timers = relogio.ativos(1000);
    // Takes over the sale and table of the other card while keeping its own busy state. The count
    // of one-second timers must stay the same: a rise would mean an extra timer, a drop a lost
    // one.
    livre->atualizarTodosDados(*ocupada);
    EXPECT_EQ(livre->venda(), ocupada->venda());
    EXPECT_EQ(livre->mesa(), ocupada->mesa());
    EXPECT_EQ(livre->loading(), true);
    EXPECT_EQ(relogio.ativos(1000), timers);
    EXPECT_EQ(livre->identificador(), QStringLiteral("7"));
}

TEST_F(MesaComandaStoreTest, GridOrderPutsNumbersFirstThenWalkInsByText)
{
    const auto mesa = [&](qint64 n) { return card(Mesa{n}, Atendimento{QString::number(n)}); };
    const auto comanda = [&](qint64 n) { return card(std::nullopt, Atendimento{QString::number(n), Atendimento::comanda}); };
    const auto avulso = [&](const char* t) { return card(std::nullopt, Atendimento{QString::fromLatin1(t), Atendimento::avulso}); };
    struct Caso {
        std::shared_ptr<MesaComandaStore> a, b;
        int esperado;
    };
    // Numeric identifiers compare as numbers, so 9 precedes 10, and a free table takes part with
    // its table number. Walk-ins follow all numbers, even 99, and compare as text, so "#10"
    // precedes "#9" because '1' sorts before '9'.
    const std::vector<Caso> casos{
        {mesa(9), mesa(10), -1},        {mesa(10), mesa(9), 1},          {card(Mesa{9}), mesa(10), -1},
        {comanda(9), comanda(10), -1},  {comanda(12), comanda(12), 0},   {mesa(99), avulso("#A"), -1},
        {avulso("#A"), comanda(99), 1}, {comanda(99), avulso("#A"), -1}, {avulso("#B"), avulso("#A"), 1},
        {avulso("#10"), avulso("#9"), -1},
    };
    for (size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(casos[i].a->compararMesaComanda(*casos[i].b), casos[i].esperado) << "caso " << i;

    std::vector<std::shared_ptr<MesaComandaStore>> grade{avulso("#B"), mesa(10), avulso("#A"), card(Mesa{9}), mesa(99)};
    // Testing for less than zero makes equal cards compare false both ways, as std::sort requires.
    std::sort(grade.begin(), grade.end(), [](const auto& x, const auto& y) { return x->compararMesaComanda(*y) < 0; });
    QStringList ordem;
    for (const auto& s : grade) ordem << s->identificador();
    EXPECT_EQ(ordem.join(QLatin1Char(' ')), QStringLiteral("9 10 99 #A #B"));
}

TEST_F(MesaComandaStoreTest, RoundTripsAndDisposeStopsTheTimer)
{
    MesaComandaDto d = dto(Mesa{7}, Atendimento{"7"});
    d.venda->observacao = QStringLiteral("sem gelo");
    d.venda->temPagamento = true;
    // The payment order refers to the same sale id, and filling this optional part makes the round
    // trip below cover it too.
    d.ordemPagamento = VendaOrdemPagamentoDto{comId(QStringLiteral("o1")), 55, d.venda->idVenda,
                                              EnumStatusOrdemPagamento::pendente, QStringLiteral("Caixa")};
    const auto s = MesaComandaStoreFactory::fromDto(d);
    EXPECT_EQ(s->toDto(), d);
    EXPECT_EQ(s->observacao(), QStringLiteral("sem gelo"));
    EXPECT_TRUE(s->temPagamentoParcial());
    // A card without a sale reports no partial payment.
    EXPECT_FALSE(card(Mesa{7})->temPagamentoParcial());
    EXPECT_TRUE(s->toString().contains(QStringLiteral("status: EnumStatusMesaComanda.ocupada\nidentificador: 7\ndisplay: 02:05")));

    // Compared with the earlier count, so other live one-second timers do not matter.
    const int antes = relogio.ativos(1000);
    s->dispose();
    EXPECT_EQ(relogio.ativos(1000), antes - 1);
    relogio.agora = relogio.agora.addSecs(3600);
    relogio.disparar(1000);
    // An hour later the text is unchanged, since the display holds the value of its last refresh
    // and the disposed card no longer gets ticks.
    EXPECT_EQ(s->display(), QStringLiteral("02:05"));
}

}  // namespace

// The cards' clocks on the event loop share one tick: every subscriber of the interval is woken,
// a callback may cancel another handle or destroy its own mid-tick, and a cancelled handle never
// runs again.
TEST(TickCompartilhadoTest, OneTickWakesEverySubscriberAndCancellingMidTickIsSafe)
{
    // This test needs the event loop's timers instead of hand-fired ones.
    VendaTimers::restoreDefaults();
    // Declared before the handles so that it outlives them; the callbacks write to these counters.
    std::vector<int> disparos(3, 0);
    std::vector<std::unique_ptr<IVendaTimer>> t(3);
    t[0] = VendaTimers::startCompartilhado(20, [&] {
        ++disparos[0];
        // Runs on every tick, so it also covers cancelling a handle that is already cancelled. The
        // null check is needed because the callback looks the handle up in the vector each time.
        if (t[1]) t[1]->cancel();
    });
    t[1] = VendaTimers::startCompartilhado(20, [&] { ++disparos[1]; });
    t[2] = VendaTimers::startCompartilhado(20, [&] {
        ++disparos[2];
        // Destroys the handle whose callback is running, so it comes last in the body.
        t[2].reset();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return disparos[0] >= 3; }, 2000));
    // Relies on callbacks running in subscription order: the first cancels the second before its
    // turn in that same tick.
    EXPECT_EQ(disparos[1], 0) << "cancelled by the first callback of the first tick";
    EXPECT_FALSE(t[1]->isActive());
    EXPECT_EQ(disparos[2], 1);
    EXPECT_EQ(t[2], nullptr);
    // The second handle is cancelled and the third destroyed, so this removes the last subscriber.
    t[0]->cancel();
    const int parado = disparos[0];
    // Four intervals of 20 ms, enough for a tick that was still running to show up in the counter.
    QTest::qWait(80);
    EXPECT_EQ(disparos[0], parado);
    // A new subscriber starts the stopped tick again.
    int novo = 0;
    auto outro = VendaTimers::startCompartilhado(20, [&] { ++novo; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return novo >= 1; }, 2000));
    // Restarting the tick for the new subscriber must not revive the cancelled one.
    EXPECT_EQ(disparos[0], parado);
}
