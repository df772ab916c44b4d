#pragma once

// One terminal program (tests/support/terminal_sinc.cpp) driven by the two-terminal tests.

#include <string>

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "sinc_base_test.h"

namespace sinc_test {

// One terminal process with its own folder, serial and device id.
class Terminal {
public:
    Terminal(const QString& pasta, const QString& dispositivo, const QString& serial, const QString& url, const QString& ca,
             const QProcessEnvironment& extra = {})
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
        for (const QString& k : extra.keys()) e.insert(k, extra.value(k));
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

    // Sends a command without waiting for its answer.
    void enviar(const std::string& linha)
    {
        processo_.write(QByteArray::fromStdString(linha + "\n"));
        processo_.waitForBytesWritten(5000);
    }
    // SIGKILL: whatever it was doing stops there.
    void matar()
    {
        processo_.kill();
        processo_.waitForFinished();
    }

    // The next line the program prints, whatever it is; empty when none comes in time.
    std::string linha(int ms = 30000)
    {
        while (!processo_.canReadLine())
            if (!processo_.waitForReadyRead(ms)) return {};
        return processo_.readLine().trimmed().toStdString();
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

inline std::string corpo(const std::string& resposta)
{
    EXPECT_EQ(resposta.rfind("OK ", 0), 0u) << resposta;
    return resposta.size() > 3 ? resposta.substr(3) : std::string();
}


}  // namespace sinc_test
