#include <random>

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"

namespace {

class PixKillTest : public DbTest {};

}  // namespace

// SIGKILL at random moments of a child saving both rows version after version: each row is one
// whole version (the token decrypts whole, never to part of one), and the account leads by one
// at most: killed between the two saves, the account is new and PIX as it was.
TEST_F(PixKillTest, KilledWhileSavingEachRowIsOldOrNew)
{
    ContaDigitalConfigService::Dependencias d;
    d.repository = std::make_shared<ContaDigitalConfigRepositoryLocal>();
    ContaDigitalConfigService contas(d);
    ContaDigitalConfigDto conta;
    conta.habilitado = true;
    conta.token = QStringLiteral("0-").leftJustified(600, QLatin1Char('x'));
    conta.catalogoFormasPagamento = {EnumCatalogoFormaPagamento::cartao};
    contas.saveOrUpdate(conta);
    PixConfigService pixes(std::make_shared<PixConfigRepositoryLocal>(), nullptr);
    PixConfigDto pix;
    pix.caixaHabilitado = true;
    pix.chavePix = QStringLiteral("chave-0");
    pix.titularConta = QStringLiteral("Titular 0");
    pix.cidade = QStringLiteral("Santos");
    pixes.saveOrUpdate(pix);
    SQFLiteHelper::closeDb();

    std::mt19937 sorte(std::random_device{}());
    long ultimo = 0;
    long ultimoPix = 0;
    bool mortoEntre = false;
    // The last round is killed between the two saves on purpose.
    for (int rodada = 0; rodada < 5; ++rodada) {
        SCOPED_TRACE(rodada);
        const bool entre = rodada == 4;
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(PIX_KILL_CHILD), entre ? QStringList{QStringLiteral("entre")} : QStringList{});
        ASSERT_TRUE(filho.waitForStarted(10000));
        QString lido;
        const QString marca = entre ? QStringLiteral("ENTRE") : QStringLiteral("PRONTO");
        while (!lido.contains(marca) && filho.waitForReadyRead(60000)) lido += QString::fromUtf8(filho.readAll());
        ASSERT_TRUE(lido.contains(marca)) << lido.toStdString() << QString::fromUtf8(filho.readAllStandardError()).toStdString();
        if (!entre) QThread::msleep(static_cast<unsigned long>(std::uniform_int_distribution<int>(0, 120)(sorte)));
        filho.kill();
        filho.waitForFinished(10000);

        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const ContaDigitalConfigDto c = ContaDigitalConfigRepositoryLocal().getFirst().value();
        const long n = c.token.section(QLatin1Char('-'), 0, 0).toLong();
        EXPECT_EQ(c.token, (QString::number(n) + QLatin1Char('-')).leftJustified(600, QLatin1Char('x')));
        EXPECT_GT(n, ultimo);
        EXPECT_EQ(c.catalogoFormasPagamento,
                  n % 2 ? std::vector{EnumCatalogoFormaPagamento::pix} : std::vector{EnumCatalogoFormaPagamento::cartao});
        const PixConfigDto p = PixConfigRepositoryLocal().getFirst().value();
        const long m = p.chavePix.value_or(QString()).section(QLatin1Char('-'), 1).toLong();
        EXPECT_EQ(p.titularConta, QStringLiteral("Titular %1").arg(m));
        if (entre) {
            // One account save more, PIX as the round before left it.
            EXPECT_EQ(n, ultimo + 1);
            EXPECT_EQ(m, ultimoPix);
            mortoEntre = m != n;
        } else {
            EXPECT_TRUE(m == n || m == n - 1) << "conta " << n << " pix " << m;
        }
        ultimo = n;
        ultimoPix = m;
        SQFLiteHelper::closeDb();
    }
    EXPECT_TRUE(mortoEntre);
}
