/*
 * Kills a child process in the middle of a terminal pairing and checks that the database it leaves
 * behind is whole and usable. For each kill point the test clears the terminal table, starts a
 * fresh fake hub in this process and runs the child against it. Once the child is dead, its rows
 * are inspected and the same terminal is paired again from here through the real controller, which
 * must end with exactly one row.
 */
#include <QProcess>

#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"
#include "pagamento_integrado_test_support.h"
#include "shared/exceptions/app_exception.h"

using namespace pagamento_teste;

namespace {

// A child killed (SIGKILL) at a point of a pairing leaves no terminal row or one whole row and at
// most one settings row; pairing the same terminal again then works or is refused as a duplicate.
class PareamentoKillTest : public HubTest {
protected:
    // Runs the child until it printed `ate` (or the fake saw the pairing request, for "PEDIDO"), then kills it.
    void rodarEMatar(const QString& ate)
    {
        // This process drops its own connection first, so the child works on the database without
        // it.
        SQFLiteHelper::closeDb();
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        QStringList args{fake->url(), QStringLiteral("AB12CD")};
        // Only COMMIT is handed to the child; the other points are just watched for from here.
        if (ate == QLatin1String("COMMIT")) args << ate;
        filho.start(QStringLiteral(PAGAMENTO_KILL_CHILD), args);
        ASSERT_TRUE(filho.waitForStarted(10000));
        QString saida;
        const bool chegou = waitUntil([&] {
            // Output is gathered across polls, because one read may bring only part of a marker.
            saida += QString::fromUtf8(filho.readAllStandardOutput());
            if (ate == QLatin1String("PEDIDO")) return !fake->invocacoes.empty();
            return saida.contains(ate);
        }, 15000);
        // The child gets no chance to clean up, and it is waited for so that the checks never run
        // beside it. The verdict on `chegou` comes last, so a child that missed its marker is
        // killed too.
        filho.kill();
        filho.waitForFinished(10000);
        EXPECT_TRUE(chegou) << ate.toStdString() << " / " << saida.toStdString();
    }
    void conferir(size_t esperadas)
    {
        Database& d = db();
        EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_LE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado")).toInt(), 1);
        const auto linhas = d.query(QStringLiteral("SELECT nome, serial, possui_pix, data_hora_criado FROM config_pagamento_integrado_pos"));
        ASSERT_EQ(linhas.size(), esperadas);
        for (const auto& l : linhas) {
            EXPECT_EQ(l.text(u"nome"), QStringLiteral("Caixa 2"));
            EXPECT_EQ(l.text(u"serial"), QStringLiteral("POS-9"));
            EXPECT_EQ(l.value(u"possui_pix").toInt(), 1);
            EXPECT_FALSE(l.text(u"data_hora_criado").isEmpty());
        }
        // Again, in this process: stored once, or refused as the duplicate it would be.
        PagamentoIntegradoPOSController::Dependencias dep;
        dep.pos = std::make_shared<PagamentoIntegradoPOSService>();
        dep.config = config;
        dep.baseCentralizada = [] { return BaseCentralizadaDto(); };
        dep.novoHub = [this] { return PagamentoHub::novo(dependencias()); };
        dep.nomear = [](QWidget*, PagamentoIntegradoPOSController::Dispositivos, std::shared_ptr<IDispositivoPOSVinculado>)
            -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Caixa 2"); };
        PagamentoIntegradoPOSController c(std::move(dep));
        auto o = startTask(c.adicionaNovoPOS(nullptr, QStringLiteral("AB12CD")));
        ASSERT_TRUE(waitUntil([o] { return o->done; }, 8000));
        QString erro;
        try {
            if (o->error) std::rethrow_exception(o->error);
        } catch (const AppException& e) {
            erro = e.message();
        }
        // What the child left decides the outcome: with no row the pairing succeeds, with one row
        // it is refused. The final count is 1 either way.
        if (linhas.empty()) EXPECT_EQ(erro, QString());
        else EXPECT_EQ(erro, QStringLiteral("Este POS já está vinculado com o seu dispositivo."));
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado_pos")).toInt(), 1);
    }
};

TEST_F(PareamentoKillTest, AKilledPairingLeavesNoRowOrOneWholeRow)
{
    // COMMIT: inside the terminal row's own transaction, before it ends.
    for (const QString& ponto : {QStringLiteral("HUB"), QStringLiteral("PEDIDO"), QStringLiteral("COMMIT"), QStringLiteral("SALVO")}) {
        SCOPED_TRACE(ponto.toStdString());
        // A real delete, so that no row of the previous round, live or removed, can cause a
        // refusal.
        db().execute(QStringLiteral("DELETE FROM config_pagamento_integrado_pos"));
        // A new fake has an empty request list, so PEDIDO waits for this round's child and not for
        // an earlier request.
        fake = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave);
        // For PEDIDO the terminal stays silent, which holds the child between its request and the
        // answer. The answer is switched on again before `conferir` pairs anew.
        const bool silencio = ponto == QLatin1String("PEDIDO");
        fake->terminais[QStringLiteral("AB12CD")] = {silencio ? test_support::TerminalFake::Resposta::silencio
                                                              : test_support::TerminalFake::Resposta::vincular,
                                                     posJson(QStringLiteral("Smart"), QStringLiteral("POS-9")), {}};
        rodarEMatar(ponto);
        fake->terminais[QStringLiteral("AB12CD")].resposta = test_support::TerminalFake::Resposta::vincular;
        // Only SALVO comes after the row is stored; a kill at the three earlier points must leave
        // none.
        conferir(ponto == QLatin1String("SALVO") ? 1u : 0u);
    }
}

}  // namespace
