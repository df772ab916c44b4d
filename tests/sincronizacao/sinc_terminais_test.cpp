#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <set>

#include "sinc_base_test.h"
#include "terminal_processo.h"

using namespace sinc_test;

TEST_F(SincBaseTest, TerminalAPostsAFullSaleAndTerminalBReadsTheSameText)
{
    const QString ca = pathOf(QStringLiteral("ca-testes.pem"));
    const QString url = QString::fromStdString(base->urlNuvem());
    Terminal a(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), url, ca);
    Terminal b(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), url, ca);

    const std::string enviado = corpo(a.comando("postar-venda 1"));
    ASSERT_FALSE(enviado.empty());
    // The base keeps A's text as it was sent.
    EXPECT_EQ(base->registro("venda", "venda-1"), enviado);

    const std::string lido = corpo(b.comando("ler-venda venda-1"));
    Json deA = Json::parse(enviado);
    Json deB = Json::parse(lido);
    // The attendance number stays with the device that issued it; all else is A's.
    EXPECT_EQ(deA["numeroAtendimento"], 12);
    EXPECT_TRUE(deB["numeroAtendimento"].is_null());
    deB["numeroAtendimento"] = deA["numeroAtendimento"];
    EXPECT_EQ(deB.dump(), deA.dump());

    // Each terminal has its own database file and signs in as itself.
    for (const char* pasta : {"terminal-a/databases", "terminal-b/databases"})
        EXPECT_FALSE(QDir(pathOf(QString::fromLatin1(pasta))).entryList(QDir::Files).isEmpty()) << pasta;
    std::set<std::string> seriais, dispositivos;
    for (const auto& r : base->requests()) {
        seriais.insert(r.header("serialDispositivo"));
        if (r.path == "/api/v1/usuarios/autenticar") dispositivos.insert(Json::parse(r.body)["dispositivo"].get<std::string>());
    }
    EXPECT_EQ(seriais, (std::set<std::string>{"SERIAL-A", "SERIAL-B"}));
    EXPECT_EQ(dispositivos, (std::set<std::string>{kEste.toStdString(), kOutro.toStdString()}));
    EXPECT_EQ(b.comando("ler-venda venda-404"), "ERRO Resposta vazia.");
}
