/*
 * Checks the single configuration row that holds the NSU counters and the time of the next DF-e
 * query, first kept locally and then shared through the centralised base. The local path creates
 * the row on first read and returns the same one afterwards. The cloud path asks the base first,
 * creates the row there when it has none, and otherwise copies the base's row over the local one.
 * A fake client stands for the base, and its list and failure switch steer which path runs. The
 * text form of DFeError is checked at the end.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"

namespace dfe_config_test_ns {

struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

// An empty lista means the base has no row yet. falhar makes post and getAll throw, while put
// keeps answering.
struct FakeSinc : IDfeConfigSincService {
    std::vector<DfeConfigDto> lista;
    int posts = 0;
    int puts = 0;
    bool falhar = false;
    DfeConfigDto post(const DfeConfigDto& r) override
    {
        if (falhar) throw AppException(QStringLiteral("fora do ar"));
        ++posts;
        DfeConfigDto out = r;
        // An id different from the one sent shows that the caller goes on with the base's answer
        // and not with its own record.
        out.base.id = QStringLiteral("id-da-base");
        return out;
    }
    DfeConfigDto put(const DfeConfigDto& r) override { return ++puts, r; }
    std::vector<DfeConfigDto> getAll() override
    {
        if (falhar) throw AppException(QStringLiteral("fora do ar"));
        return lista;
    }
};

class DfeConfigTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    // No filter, so a second configuration row of whatever kind would show up here.
    int linhas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_dfe")).toInt(); }
    std::shared_ptr<DfeConfigRepositoryLocal> repo = std::make_shared<DfeConfigRepositoryLocal>();
    std::shared_ptr<FakeSinc> sinc = std::make_shared<FakeSinc>();
};

TEST_F(DfeConfigTest, GetConfigCreatesTheRowOnceAndTheTimingRuleIsStrict)
{
    DfeConfigService service(repo);
    const DfeConfigDto primeiro = service.getConfig();
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(primeiro.ultNSU, 0);
    EXPECT_EQ(primeiro.maxNSU, 0);
    EXPECT_TRUE(primeiro.base.dataHoraCriado.has_value());
    // The clock is read once by the service and once here, hence a tolerance of five seconds
    // instead of equality.
    EXPECT_LE(qAbs(primeiro.dataHoraProximaConsulta.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(service.getConfig().base.id, primeiro.base.id);
    EXPECT_EQ(linhas(), 1);

    DfeConfigDto d = primeiro;
    d.adicionarMinutosProximaConsulta();
    EXPECT_FALSE(d.podeConsultar());
    // One second in the past is enough to allow a query; an hour ahead, below, is not.
    d.dataHoraProximaConsulta = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_TRUE(d.podeConsultar());
    d.dataHoraProximaConsulta = QDateTime::currentDateTime().addSecs(3600);
    EXPECT_FALSE(d.podeConsultar());

    // Locally inside a caller's transaction, also with the centralised base on.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    d.ultNSU = 120;
    d.maxNSU = 300;
    {
        Transaction txn(db());
        // This service has no client, yet the save goes through with the base on: the local
        // variant does not need one.
        service.saveOrUpdateInTransactionLocal(d, txn);
        txn.commit();
    }
    const DfeConfigDto lido = *repo->getFirst();
    EXPECT_EQ(lido.ultNSU, 120);
    EXPECT_EQ(lido.maxNSU, 300);
    // Compared in whole seconds, so milliseconds lost in storage do not matter.
    EXPECT_EQ(lido.dataHoraProximaConsulta.toSecsSinceEpoch(), d.dataHoraProximaConsulta.toSecsSinceEpoch());

    // A row whose next-query time cannot be read fails the read.
    db().execute(QStringLiteral("UPDATE config_dfe SET data_hora_proxima_consulta = 'ontem'"));
    // The read throws instead of handing back a configuration with an invalid time.
    EXPECT_THROW(repo->getFirst(), AppException);
}

TEST_F(DfeConfigTest, CloudRowReplacesTheLocalOneOrIsCreatedThere)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    DfeConfigService semCliente(repo);
    EXPECT_THROW(semCliente.getConfig(), AppException);
    EXPECT_EQ(linhas(), 0) << "nothing written without the way to the base";

    DfeConfigService service(repo, sinc);
    sinc->falhar = true;
    // The failure comes from the base, before a local row exists, and none may be left behind.
    EXPECT_THROW(service.getConfigCloud(), AppException);
    EXPECT_EQ(linhas(), 0);
    sinc->falhar = false;

    const DfeConfigDto criado = service.getConfigCloud();  // the base has none
    EXPECT_EQ(sinc->posts, 1);
    EXPECT_EQ(criado.base.id, QStringLiteral("id-da-base"));
    EXPECT_EQ(linhas(), 1);

    DfeConfigDto remoto = criado;
    remoto.ultNSU = 77;
    // Moves the next query into the future, as if another device had just asked; the local row
    // must take over that wait as well as the counter.
    remoto.adicionarMinutosProximaConsulta();
    sinc->lista = {remoto};
    const DfeConfigDto lido = service.getConfigCloud();
    EXPECT_EQ(lido.ultNSU, 77);
    EXPECT_FALSE(lido.podeConsultar()) << "another device queried a moment ago";
    EXPECT_EQ(repo->getFirst()->ultNSU, 77);

    // The base's row with no local twin: the update finds nothing.
    db().execute(QStringLiteral("DELETE FROM config_dfe"));
    try {
        service.getConfigCloud();
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum registro atualizado"));
    }
}

TEST(DFeError, TextFormHasMessageAndDetails)
{
    EXPECT_EQ(DFeError(QStringLiteral("656 - Consumo indevido"), QStringLiteral("NSU enviado: 10")).toString(),
              QStringLiteral("DFeError: 656 - Consumo indevido\nNSU enviado: 10"));
    // Without details the line break after the message stays.
    EXPECT_EQ(DFeError(QStringLiteral("137 - Nenhum documento"), QString()).toString(),
              QStringLiteral("DFeError: 137 - Nenhum documento\n"));
}

}  // namespace dfe_config_test_ns
