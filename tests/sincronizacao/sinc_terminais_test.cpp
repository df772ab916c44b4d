#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <set>

#include "sinc_base_test.h"

using namespace sinc_test;

namespace {

// One terminal process with its own folder, serial and device id.
class Terminal {
public:
    Terminal(const QString& pasta, const QString& dispositivo, const QString& serial, const QString& url, const QString& ca)
    {
        for (const char* sub : {"databases", "logs", "temp"}) QDir().mkpath(pasta + QLatin1Char('/') + QLatin1String(sub));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QUELVO_TERMINAL_DISPOSITIVO"), dispositivo);
        e.insert(QStringLiteral("QUELVO_TERMINAL_SERIAL"), serial);
        e.insert(QStringLiteral("QUELVO_TERMINAL_CHAVE_CRIPTOGRAFIA"), kChaveCriptografia);
        e.insert(QStringLiteral("QUELVO_TERMINAL_CHAVE_BASE"), kChaveBase);
        e.insert(QStringLiteral("QUELVO_TERMINAL_CA"), ca);
        e.insert(QStringLiteral("BASE_CENTRALIZADA_API_URL"), url);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo_.setProcessEnvironment(e);
        processo_.setWorkingDirectory(pasta);
        processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo_.start(QStringLiteral(TERMINAL_SINC), {});
    }
    ~Terminal()
    {
        processo_.write("sair\n");
        if (!processo_.waitForFinished(10000)) processo_.kill();
        processo_.waitForFinished();
    }

    // The answer line to one command.
    std::string comando(const std::string& linha)
    {
        processo_.write(QByteArray::fromStdString(linha + "\n"));
        // Other output of the program (the database's start) is not an answer.
        for (;;) {
            while (!processo_.canReadLine())
                if (!processo_.waitForReadyRead(30000)) return "SEM RESPOSTA";
            const std::string r = processo_.readLine().trimmed().toStdString();
            if (r.rfind("OK", 0) == 0 || r.rfind("ERRO", 0) == 0) return r;
        }
    }

private:
    QProcess processo_;
};

std::string corpo(const std::string& resposta)
{
    EXPECT_EQ(resposta.rfind("OK ", 0), 0u) << resposta;
    return resposta.size() > 3 ? resposta.substr(3) : std::string();
}

}  // namespace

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
