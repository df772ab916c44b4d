/*
 * Runs two terminals, A and B, against one base and checks that settings, an operator and a
 * catalogue posted by A can be used on B. Each terminal gets its own folder, device id and serial,
 * while both share the base's address and the test CA file. The tests drive them with text
 * commands: A posts, the text kept by the base is inspected where secrecy matters, and B then
 * reads by the same id.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "sinc_base_test.h"
#include "terminal_processo.h"
#include "test_pki.h"

using namespace sinc_test;

namespace {

class TerminaisConfigTest : public SincBaseTest {};

}  // namespace

TEST_F(TerminaisConfigTest, NfeSettingsPostedByAOpenTheSameCertificateOnBWithBsOwnDeviceFields)
{
    test_support::A1Options o;
    o.password = "senha-do-A1";
    const QString arquivo = pathOf(QStringLiteral("a1.pfx"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string pfx = test_support::makeA1Pkcs12(test_support::sharedCa(), o);
    f.write(pfx.data(), qint64(pfx.size()));
    // Closing flushes the buffered bytes, which must be on disk before terminal A opens the file
    // by its path.
    f.close();

    Terminal a(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), QString::fromStdString(base->urlNuvem()),
               pathOf(QStringLiteral("ca-testes.pem")));
    Terminal b(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), QString::fromStdString(base->urlNuvem()),
               pathOf(QStringLiteral("ca-testes.pem")));
    const Json enviado = Json::parse(corpo(a.comando("postar-nfe-config nfe-1 " + arquivo.toStdString() + " senha-do-A1")));
    // The password travels encrypted, never as typed.
    const std::string guardado = *base->registro("config_nfe", "nfe-1");
    EXPECT_EQ(guardado.find("senha-do-A1"), std::string::npos);
    EXPECT_EQ(Json::parse(guardado)["senha"], enviado["senha"]);
    // The key is missing from the stored text, so the 0 that B reports below cannot have come from
    // A.
    EXPECT_FALSE(Json::parse(guardado).contains("serieNfce"));

    const Json lido = Json::parse(corpo(b.comando("ler-nfe-config nfe-1")));
    // The same subject and the full byte count show that B rebuilt the whole file and could open
    // it with the password it received.
    EXPECT_EQ(lido["sujeito"], enviado["sujeito"]);
    EXPECT_EQ(lido["bytesIguaisAoEnviado"], pfx.size());
    // A's series, numbers and environment stayed on A.
    EXPECT_EQ(lido["serieNfce"], 0);
    EXPECT_EQ(lido["ultimoNumeroNfce"], 0);
    EXPECT_EQ(lido["homologacao"], false);
    EXPECT_EQ(lido["contingencia"], false);
}

TEST_F(TerminaisConfigTest, AnOperatorMadeOnALogsInOnB)
{
    Terminal a(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), QString::fromStdString(base->urlNuvem()),
               pathOf(QStringLiteral("ca-testes.pem")));
    Terminal b(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), QString::fromStdString(base->urlNuvem()),
               pathOf(QStringLiteral("ca-testes.pem")));
    const Json enviado = Json::parse(corpo(a.comando("postar-operador op-9 joana s3gr3d0")));
    EXPECT_NE(enviado["senha"], "s3gr3d0");
    // Searches the whole stored text, not just the senha field, so the typed password may not
    // appear anywhere in the record.
    EXPECT_EQ(base->registro("operador", "op-9")->find("s3gr3d0"), std::string::npos);
    EXPECT_EQ(corpo(b.comando("entrar-operador op-9 joana s3gr3d0")), "Operador de joana");
    // Compared as the raw reply, without corpo, because a wrong password must answer with an
    // error.
    EXPECT_EQ(b.comando("entrar-operador op-9 joana errada"), "ERRO Login ou senha inválidos.");
}

TEST_F(TerminaisConfigTest, OpeningPeriodsAtTwoOffsetsComeBackTheSame)
{
    Terminal a(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), QString::fromStdString(base->urlNuvem()),
               pathOf(QStringLiteral("ca-testes.pem")));
    Terminal b(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), QString::fromStdString(base->urlNuvem()),
               pathOf(QStringLiteral("ca-testes.pem")));
    Json enviado = Json::parse(corpo(a.comando("postar-catalogo cat-1")));
    Json lido = Json::parse(corpo(b.comando("ler-catalogo cat-1")));
    // Asserted before indexing: on a non-const Json, indexing past the end of an array appends
    // nulls, which would also alter the dump compared below.
    ASSERT_EQ(lido["horarios"].size(), 2u);
    EXPECT_EQ(lido["horarios"][0]["inicio"], "08:05-03:00");
    // The offset must survive as written. Converted to the first period's offset, 22:40+02:00
    // would read 17:40-03:00, the same instant but a different text.
    EXPECT_EQ(lido["horarios"][1]["fim"], "22:40+02:00");
    // All of A's text comes back; B read it as sent by A.
    EXPECT_EQ(lido.dump(), enviado.dump());
}
