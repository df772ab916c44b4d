// The table and tab number screens' controllers: ranges, and a save that writes only what the
// screen changed, all or nothing.
#include "mesas_config_fixture.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/comanda_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/mesa_config_controller.h"

using namespace mesas_config_test;

namespace {

// Stands in for the server side of the table service. It logs each call as verb and number, such
// as "post 3", and can fail at a chosen call, so tests can check the order of requests and what a
// failure halfway leaves behind.
class SincMesas : public IMesaConfigSincService {
public:
    QStringList chamadas;
    int falharNa = 0;  // the call (1-based) that fails; 0 for none
    MesaConfigDto post(const MesaConfigDto& m) override { return responder(QStringLiteral("post"), m, true); }
    MesaConfigDto put(const MesaConfigDto& m) override { return responder(QStringLiteral("put"), m, false); }

private:
    // The call is logged before the failure check, so the failing call is counted too: with
    // falharNa at 2 the first call answers and the second throws. Only a post receives a creation
    // date.
    MesaConfigDto responder(const QString& verbo, MesaConfigDto m, bool novo)
    {
        chamadas << verbo + QLatin1Char(' ') + QString::number(m.numero);
        if (falharNa && chamadas.size() == falharNa) throw AppException(QStringLiteral("Servidor indisponível."));
        if (novo) m.base.dataHoraCriado = QDateTime::currentDateTime();
        return m;
    }
};

// Fixture that drives the controllers without a page, and reads the tables by SQL to check what a
// save really wrote.
class NumerosConfigTest : public MesasConfigTest {
protected:
    // Returns a controller that has already loaded the stored tables. Rows changed by SQL
    // afterwards therefore play the part of another device working while the screen is open.
    std::shared_ptr<MesaConfigController> mesas()
    {
        MesaConfigController::Dependencias d;
        d.repository = std::make_shared<MesaConfigRepositoryLocal>();
        d.service = std::make_shared<MesaConfigService>(d.repository, sinc);
        d.catalogo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        d.fechar = [this] { ++fechou; };
        auto c = std::make_shared<MesaConfigController>(std::move(d));
        EXPECT_FALSE(executar(c->load()));
        return c;
    }
    struct Linha {
        QString id;
        bool viva;
        int bloqueada;
        qint64 versao;
    };
    // Every row of a number, live first.
    std::vector<Linha> linhas(qint64 numero)
    {
        // The sort expression is 0 for a live row and 1 for a deleted one. The first element is
        // therefore the live row when there is one, and the size reveals duplicates.
        std::vector<Linha> out;
        for (const Row& r : db().query(QStringLiteral("SELECT id_mesa_config, data_hora_deletado, bloqueada, versao FROM mesa_config "
                                                      "WHERE numero = ? ORDER BY data_hora_deletado IS NOT NULL"),
                                       {numero}))
            out.push_back({r.text(u"id_mesa_config"), r.isNull(u"data_hora_deletado"), int(r.value(u"bloqueada").toInt()),
                           r.value(u"versao").toLongLong()});
        return out;
    }
    qint64 vivas() { return scalar(QStringLiteral("SELECT COUNT(*) FROM mesa_config WHERE data_hora_deletado IS NULL")).toLongLong(); }
    static std::vector<qint64> numeros(const INumerosConfigController& c) { return c.numerosAtivos(); }

    std::shared_ptr<SincMesas> sinc = std::make_shared<SincMesas>();
    int fechou = 0;
};

// A refused range must leave both the list and the changed flag untouched, so the cases can share
// one controller.
TEST_F(NumerosConfigTest, RangeRulesLeaveTheListAsItWas)
{
    for (int n = 1; n <= 3; ++n) mesa(QStringLiteral("m%1").arg(n), n);
    auto c = mesas();
    struct Caso {
        bool adicionar;
        qint64 inicial, final;
        QString erro;
    };
    // The limit counts both ends: 4 to 1004 is 1001 numbers and is refused, while 4 to 1003 below
    // is exactly 1000 and is accepted.
    const Caso casos[] = {
        {true, 0, 5, QStringLiteral("Numeração inicial deve ser maior que zero.")},
        {false, 0, 5, QStringLiteral("Numeração inicial deve ser maior que zero.")},
        {true, 5, 4, QStringLiteral("Numeração final deve ser maior ou igual a numeração inicial.")},
        {false, 5, 4, QStringLiteral("Numeração final deve ser maior ou igual a numeração inicial.")},
        {true, 4, 1004, QStringLiteral("Adicione no máximo 1000 números por vez.")},
    };
    for (const Caso& k : casos) {
        EXPECT_EQ(erro([&] { k.adicionar ? c->adicionar(k.inicial, k.final) : c->remover(k.inicial, k.final); }), k.erro);
        EXPECT_EQ(numeros(*c), (std::vector<qint64>{1, 2, 3}));
        EXPECT_FALSE(c->formChanged.peek());
    }
    EXPECT_EQ(c->proximoNumero(), 4);
    c->adicionar(4, 1003);
    // The 3 stored tables plus the 1000 added ones.
    EXPECT_EQ(c->numerosAtivos().size(), 1003u);
    // Removing numbers that are not there still counts as a change.
    auto outro = mesas();
    // The additions above were never saved, so this second controller loads just tables 1 to 3.
    outro->remover(50, 60);
    EXPECT_TRUE(outro->formChanged.peek());
    EXPECT_EQ(numeros(*outro), (std::vector<qint64>{1, 2, 3}));
}

// A removed number added back keeps its row; the save touches only new and removed numbers, so
// a block set on the grid meanwhile and the versions of untouched tables survive.
TEST_F(NumerosConfigTest, SaveWritesOnlyWhatChangedFromTheStoredRows)
{
    for (int n = 1; n <= 5; ++n) mesa(QStringLiteral("m%1").arg(n), n);
    auto c = mesas();
    // The list goes from 1-5 to 1, 2, 5, then 4 returns. Number 7 comes and goes, and adding 5 to
    // 6 only brings 6, because 5 is already there. The result is 1, 2, 4, 5, 6.
    c->remover(3, 4);
    c->adicionar(4, 4);
    c->adicionar(7, 7);
    c->remover(7, 7);
    c->adicionar(5, 6);
    EXPECT_EQ(numeros(*c), (std::vector<qint64>{1, 2, 4, 5, 6}));
    // Index 2 is number 4, which must still carry its stored id instead of a new one.
    EXPECT_EQ(c->mesasAtivas()[2]->base.id, QStringLiteral("m4"));
    // The next number follows the highest one present, 6; the 7 added and removed earlier leaves
    // no gap.
    EXPECT_EQ(c->proximoNumero(), 7);
    // Meanwhile the grid blocked table 2 and table 3 was used.
    db().execute(QStringLiteral("UPDATE mesa_config SET bloqueada = 1, versao = 5 WHERE numero = 2"));
    db().execute(QStringLiteral("UPDATE mesa_config SET versao = 3 WHERE numero = 3"));

    ASSERT_FALSE(executar(c->save()));
    EXPECT_EQ(fechou, 1);
    const auto l1 = linhas(1), l2 = linhas(2), l3 = linhas(3), l4 = linhas(4), l6 = linhas(6);
    // Table 2 was not changed on the screen, so the block and version 5 written meanwhile must
    // survive. Writing back the loaded copy would have undone both.
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_EQ(l2[0].bloqueada, 1);
    EXPECT_EQ(l2[0].versao, 5);
    EXPECT_EQ(l1[0].versao, 1);
    ASSERT_EQ(l3.size(), 1u);
    EXPECT_FALSE(l3[0].viva);
    // The deletion keeps version 3 from the stored row; the copy loaded by the screen still had
    // version 1.
    EXPECT_EQ(l3[0].versao, 3);
    ASSERT_EQ(l4.size(), 1u);
    EXPECT_TRUE(l4[0].viva);
    // Removed and added back while its row stayed live, table 4 needs no write and keeps version
    // 1. The new table 6 ends the save at version 2.
    EXPECT_EQ(l4[0].versao, 1);
    ASSERT_EQ(l6.size(), 1u);
    EXPECT_EQ(l6[0].versao, 2);
    // A number added and removed before the save leaves no row at all, not even a deleted one.
    EXPECT_TRUE(linhas(7).empty());
    EXPECT_EQ(vivas(), 5);
}

// A number revived on the screen whose row another device deleted meanwhile comes back from
// the stored row; a number another device added meanwhile is refused and nothing is written.
TEST_F(NumerosConfigTest, RevivesFromTheStoredRowAndRefusesASecondLiveRow)
{
    for (int n = 1; n <= 3; ++n) mesa(QStringLiteral("m%1").arg(n), n);
    auto c = mesas();
    // On the screen this pair cancels out, but the row is deleted in the database right after, so
    // the save has to revive it.
    c->remover(2, 2);
    c->adicionar(2, 2);
    db().execute(QStringLiteral("UPDATE mesa_config SET data_hora_deletado = '2026-01-02T10:00:00', bloqueada = 1, versao = 4 "
                                "WHERE numero = 2"));
    c->adicionar(4, 5);
    // Inserted after the controller loaded, so adding 5 was accepted on the screen and the clash
    // can only be found at the save.
    mesa(QStringLiteral("outro5"), 5);
    EXPECT_EQ(mensagem(executar(c->save())), QStringLiteral("Já existe uma mesa com o número 5."));
    EXPECT_EQ(fechou, 0);
    // Neither the new table 4 nor the revival of table 2 may remain when number 5 is refused: the
    // save is all or nothing.
    EXPECT_TRUE(linhas(4).empty());
    EXPECT_FALSE(linhas(2)[0].viva);

    db().execute(QStringLiteral("DELETE FROM mesa_config WHERE id_mesa_config = 'outro5'"));
    // The same controller saves again without repeating the edits, so a failed save must keep the
    // pending changes.
    ASSERT_FALSE(executar(c->save()));
    const auto l2 = linhas(2);
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_TRUE(l2[0].viva);
    EXPECT_EQ(l2[0].bloqueada, 1);
    // The revival builds on the stored row: it keeps the block set elsewhere and raises version 4
    // to 5.
    EXPECT_EQ(l2[0].versao, 5);
    EXPECT_EQ(linhas(4).size(), 1u);
    EXPECT_EQ(linhas(5).size(), 1u);
}

// With the centralised base a failure on the way there writes nothing here, and a retry inserts
// each number once.
TEST_F(NumerosConfigTest, CentralisedBaseFailureWritesNothingAndTheRetryInsertsOnce)
{
    mesa(QStringLiteral("m1"), 1);
    mesa(QStringLiteral("m2"), 2);
    // Makes the base active, so the save sends its changes through sinc; TearDown removes the
    // context.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    auto c = mesas();
    c->adicionar(3, 5);
    c->remover(1, 1);
    // The first call, for table 3, succeeds and the second fails. Table 3 must still be missing
    // locally, and table 1 must remain live.
    sinc->falharNa = 2;
    EXPECT_EQ(mensagem(executar(c->save())), QStringLiteral("Servidor indisponível."));
    EXPECT_EQ(vivas(), 2);
    EXPECT_TRUE(linhas(3).empty());

    sinc->falharNa = 0;
    // Cleared so that the list checked below shows the retry alone.
    sinc->chamadas.clear();
    ASSERT_FALSE(executar(c->save()));
    // Table 3 is posted again although the first attempt got past it, because nothing was stored
    // here. New numbers go first, and the removal of table 1 is sent as a put.
    EXPECT_EQ(sinc->chamadas, (QStringList{"post 3", "post 4", "post 5", "put 1"}));
    for (qint64 n : {3, 4, 5}) EXPECT_EQ(linhas(n).size(), 1u) << n;
    EXPECT_FALSE(linhas(1)[0].viva);
    // Table 2 was there before and 3, 4 and 5 are new, which makes 4 live rows once table 1 is
    // deleted.
    EXPECT_EQ(vivas(), 4);
}

// The same range and save steps on tabs: from 1 and 2, removing 1 and adding 3 to 4 leaves 2, 3
// and 4 live, and the single save closes the screen once.
TEST_F(NumerosConfigTest, TabsSaveTheirNumbers)
{
    comanda(QStringLiteral("c1"), 1);
    comanda(QStringLiteral("c2"), 2);
    ComandaConfigController::Dependencias d;
    d.repository = std::make_shared<ComandaConfigRepositoryLocal>();
    d.service = std::make_shared<ComandaConfigService>(d.repository, nullptr);
    d.fechar = [this] { ++fechou; };
    auto c = std::make_shared<ComandaConfigController>(std::move(d));
    ASSERT_FALSE(executar(c->load()));
    EXPECT_FALSE(c->isMesa());
    c->remover(1, 1);
    c->adicionar(3, 4);
    ASSERT_FALSE(executar(c->save()));
    QStringList vivas;
    for (const Row& r : db().query(QStringLiteral("SELECT numero FROM comanda_config WHERE data_hora_deletado IS NULL ORDER BY numero")))
        vivas << r.text(u"numero");
    EXPECT_EQ(vivas, (QStringList{"2", "3", "4"}));
    EXPECT_EQ(fechou, 1);
}

}  // namespace
