#include "signer_support.h"

#include <QProcess>

namespace assinex_test {

Certificate a1(bool legacy)
{
    // A key pair takes seconds to generate: one file of each kind per test process.
    static const auto load = [](bool old) {
        test_support::A1Options options;
        options.legacy = old;
        return Certificate::load(QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), options)),
                                 QString::fromStdString(options.password));
    };
    static const Certificate modern = load(false);
    if (!legacy) return modern;
    static const Certificate old = load(true);
    return old;
}

int run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return -1;
    if (output) *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace assinex_test
