#include <QProcess>
#include <QRandomGenerator>

#include "ifood_fixture.h"

namespace {

using IFoodKillTest = IFoodFixture;

// Killed between the token answer and its storing, or inside it, the row holds the old pair or
// the new one, never one token of each.
TEST_F(IFoodKillTest, AChildKilledWhileRenewingLeavesAWholePair)
{
    linhaConectada();
    SQFLiteHelper::closeDb();
    for (int rodada = 0; rodada < 6; ++rodada) {
        SCOPED_TRACE(rodada);
        // Killed after the answer and before the write, the row keeps the old pair, whose refresh
        // token the marketplace voided by rotating it: the store signs in again.
        {
            ConfiguracaoIFoodDto row = *service->getFirst();
            if (!fake->refreshTokenValido(row.refreshToken->toStdString())) {
                const auto par = fake->emitirTokens();
                service->updateToken(QString::fromStdString(par.accessToken), QString::fromStdString(par.refreshToken));
            }
            SQFLiteHelper::closeDb();
        }
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(IFOOD_KILL_CHILD), {QString::fromStdString(fake->baseUrl())});
        ASSERT_TRUE(filho.waitForStarted(10000));
        // Some renewals, then a kill at a random moment of the next one.
        int renovados = 0;
        const int alvo = 2 + rodada;
        while (renovados < alvo && filho.waitForReadyRead(20000))
            while (filho.canReadLine()) {
                const QByteArray linha = filho.readLine();
                ASSERT_FALSE(linha.startsWith("FALHA")) << linha.toStdString();
                renovados += linha.startsWith("RENOVADO");
            }
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        filho.kill();
        filho.waitForFinished(10000);

        SQFLiteHelper::closeDb();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const std::optional<ConfiguracaoIFoodDto> row = service->getFirst();
        ASSERT_TRUE(row);
        bool inteiro = false;
        for (const auto& par : fake->paresEmitidos())
            inteiro = inteiro || (row->accessToken == QString::fromStdString(par.accessToken) &&
                                  row->refreshToken == QString::fromStdString(par.refreshToken));
        EXPECT_TRUE(inteiro) << "the stored tokens are not one pair";
        SQFLiteHelper::closeDb();
    }
}

}  // namespace
