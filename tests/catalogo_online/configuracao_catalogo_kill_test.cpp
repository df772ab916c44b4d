/*
 * Kills a child process in the middle of moving a shop to another subdomain and checks that the
 * stored configuration and the online catalogue can still be brought back into agreement. Each
 * round stores a known row through the service, starts the child on the same working directory,
 * waits until the fake catalogue has logged the request of interest, and kills the child there.
 * The database is then reopened and read, and the same move is saved again in this process when
 * the old row survived. Request counts taken before the child starts tell its calls from the
 * setup's.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "catalogo_fixture.h"

using namespace catalogo_test;

namespace {

// Long enough to hold an answer open while the kill lands: 200 ms after the POST is seen falls
// inside it, and 800 ms plus up to 39 after the DELETE falls at its end or just past it.
constexpr auto kSegura = std::chrono::milliseconds(800);
const QString kOutraEmpresa = QStringLiteral("99888777000166");

// A settings save in a child process killed at each call to the online catalogue and after it.
class ConfiguracaoCatalogoKillTest : public CatalogoFixture {
protected:
    // The change the child makes: another subdomain, the hours replaced by one on Sunday.
    static ConfiguracaoCatalogoDto movida(ConfiguracaoCatalogoDto d, const QString& sub)
    {
        d.subdominio = sub;
        const QDateTime agora = QDateTime::currentDateTime();
        for (CatalogoHorarioAtendimentoDto& h : d.horarios) h.base.dataHoraDeletado = agora;
        CatalogoHorarioAtendimentoDto domingo;
        domingo.diaDaSemana = EnumDiaAtendimento::domingo;
        d.horarios.push_back(domingo);
        return d;
    }
    // The live hours of the stored row, as weekday numbers in order.
    QList<int> dias() const
    {
        QList<int> out;
        for (const CatalogoHorarioAtendimentoDto& h : repo->getFirst()->horarios)
            if (!h.base.isDeleted() && h.diaDaSemana) out << static_cast<int>(*h.diaDaSemana);
        // The repository reads hours by start time, so they are sorted here to compare with a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ConfiguracaoCatalogoKillTest, AKillAtAnyCallLeavesTheRowWholeAndTheNextSaveOfThatSubdomainFinishesIt)
{
    catalogo->ocupar("outra", kOutraEmpresa.toStdString());
    catalogo->segurar("POST", "domains", kSegura);
    catalogo->segurar("DELETE", "domains/", kSegura);
    const QList<int> antigos{static_cast<int>(EnumDiaAtendimento::segundaFeira), static_cast<int>(EnumDiaAtendimento::sabado)};

    enum class Quando { duranteRegistro, duranteRemocao, depoisRemocao };
    struct Caso {
        const char* nome;
        Quando quando;
    };
    int deixadas = 0;
    int i = 0;
    for (const Caso& caso : {Caso{"while the registration is answered", Quando::duranteRegistro},
                             Caso{"after the registration, while the removal is answered", Quando::duranteRemocao},
                             Caso{"after the removal, about the local save", Quando::depoisRemocao}}) {
        SCOPED_TRACE(caso.nome);
        ++i;
        // Fresh names in each round, because the rows are wiped below but the catalogue keeps the
        // registrations of earlier rounds.
        const QString velha = QStringLiteral("velha%1").arg(i), nova = QStringLiteral("nova%1").arg(i);
        db->execute(QStringLiteral("DELETE FROM config_catalogo_horario_atendimento"));
        db->execute(QStringLiteral("DELETE FROM config_catalogo"));
        ConfiguracaoCatalogoDto d = habilitado(velha);
        d.horarios.resize(2);
        d.horarios[0].diaDaSemana = EnumDiaAtendimento::segundaFeira;
        d.horarios[1].diaDaSemana = EnumDiaAtendimento::sabado;
        servico->saveOrUpdate(d);
        ASSERT_EQ(dias(), antigos);
        // The setup save has already posted, so the waits look for growth over these counts and
        // not for a first request.
        const size_t posts = catalogo->requests("POST", "domains").size();
        const size_t deletes = catalogo->requests("DELETE", "domains/").size();

        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(CATALOGO_CONFIG_KILL_CHILD),
                    {QString::fromStdString(catalogo->url()), QString::fromStdString(catalogo->chave()), kCnpj, nova});
        ASSERT_TRUE(filho.waitForStarted(10000));
        if (caso.quando == Quando::duranteRegistro) {
            ASSERT_TRUE(waitUntil([&] { return catalogo->requests("POST", "domains").size() > posts; }, 20000));
            QThread::msleep(200);
        } else {
            // The old subdomain is removed only after the new one is registered, so a new DELETE
            // means the registration is done.
            ASSERT_TRUE(waitUntil([&] { return catalogo->requests("DELETE", "domains/").size() > deletes; }, 20000));
            if (caso.quando == Quando::depoisRemocao)
                QThread::msleep(static_cast<unsigned long>(kSegura.count()) + QRandomGenerator::global()->bounded(40));
        }
        filho.kill();
        filho.waitForFinished(10000);
        EXPECT_FALSE(filho.readAllStandardOutput().contains("FALHA"));

        // Reopened so that the checks read what the kill left in the database, not the state of a
        // connection opened before it.
        SQFLiteHelper::closeDb();
        db = SQFLiteHelper::getDb();
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Whole: the old subdomain with the old hours, or the new one with the new hour.
        const QString guardado = repo->getFirst()->subdominio.value_or(QString());
        if (guardado == velha) EXPECT_EQ(dias(), antigos);
        else {
            EXPECT_EQ(guardado, nova);
            EXPECT_EQ(dias(), QList<int>{static_cast<int>(EnumDiaAtendimento::domingo)});
        }
        // Nothing held for another company; the other company keeps its own.
        for (const auto& [sub, dono] : catalogo->subdominios())
            EXPECT_EQ(dono, sub == "outra" ? kOutraEmpresa.toStdString() : kCnpj.toStdString()) << sub;

        if (guardado == velha) {
            // What the kill left behind is this company's, free to it, and saving it again finishes.
            if (catalogo->dono(nova.toStdString())) {
                ++deixadas;
                EXPECT_TRUE(servico->subdominioDisponivel(nova));
            }
            // Stands for the user trying again; when the new row was already stored there is
            // nothing to repeat.
            servico->saveOrUpdate(movida(*repo->getFirst(), nova));
        }
        EXPECT_EQ(repo->getFirst()->subdominio, nova);
        EXPECT_EQ(dias(), QList<int>{static_cast<int>(EnumDiaAtendimento::domingo)});
        EXPECT_FALSE(catalogo->dono(velha.toStdString())) << "the old one released";
        EXPECT_EQ(catalogo->dono(nova.toStdString()), kCnpj.toStdString());
    }
    // Guards against a run in which no kill fell between registration and local save, where the
    // recovery branch would not be tested.
    EXPECT_GT(deixadas, 0) << "some kill left a registration behind";
}

}  // namespace
