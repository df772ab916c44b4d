#include <QProcess>

#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "ordem_pagamento_test_support.h"

using namespace ordem_teste;

namespace {

// A child killed (SIGKILL) after the service paired or unpaired a terminal but before the
// answer reached it: the local rows are as before, and doing it again here ends as it should.
class PareamentoOrdemKillTest : public OrdemPagamentoTest {
protected:
    // Runs the child until the service did its part, then kills it.
    void rodarEMatar(const QStringList& argumentos, const std::function<bool()>& feito)
    {
        SQFLiteHelper::closeDb();
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(ORDEM_KILL_CHILD), argumentos);
        ASSERT_TRUE(filho.waitForStarted(10000));
        QString saida;
        const bool chegou = waitUntil([&] {
            saida += QString::fromUtf8(filho.readAllStandardOutput());
            return feito();
        }, 15000);
        filho.kill();
        filho.waitForFinished(10000);
        saida += QString::fromUtf8(filho.readAllStandardOutput());
        EXPECT_TRUE(chegou) << saida.toStdString();
        EXPECT_FALSE(saida.contains(QStringLiteral("FEITO"))) << saida.toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
};

TEST_F(PareamentoOrdemKillTest, KilledBetweenTheServiceAndTheLocalWriteItIsDoneOnceWhenRepeated)
{
    fake->terminal("AB12CD", {31, "Smart 31", "SER-31"});
    // The service signs in and pairs, the child dies before it hears back: no row.
    fake->segurarResposta("empresa/vincularPOS", std::chrono::milliseconds(1500));
    rodarEMatar({QStringLiteral("vincular"), QStringLiteral("AB12CD")}, [&] { return !fake->pareados().empty(); });
    EXPECT_EQ(terminais(false), 0);
    fake->segurarResposta("empresa/vincularPOS", std::chrono::milliseconds(0));
    OrdemPagamentoConfigPosService servico;
    servico.vincular(QStringLiteral("AB12CD"));
    EXPECT_EQ(terminais(false), 1);

    // Unpaired at the service, the child dies before deleting: the row stays, unpairing again removes it.
    fake->segurarResposta("empresa/desvincularPOS", std::chrono::milliseconds(1500));
    rodarEMatar({QStringLiteral("desvincular")}, [&] { return !fake->desvinculacoes().empty(); });
    EXPECT_EQ(terminais(), 1);
    fake->segurarResposta("empresa/desvincularPOS", std::chrono::milliseconds(0));
    servico.desvincular(servico.vinculados().at(0));
    EXPECT_EQ(terminais(), 0);
    EXPECT_EQ(fake->desvinculacoes(), (std::vector<long long>{31, 31}));
}

}  // namespace
