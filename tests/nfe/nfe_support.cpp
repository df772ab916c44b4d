#include "nfe_support.h"

#include <ctime>

#include <QFile>
#include <QTemporaryDir>

#include "signer_support.h"

namespace nfe_test {

// Fiscal dates are read in the shops' time zone, whatever the machine's.
[[maybe_unused]] const bool kFusoFiscal = [] {
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    return true;
}();

int xmlsecVerify(const QByteArray& xml, const QString& caPem, const QString& idElement, QByteArray* output)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("doc.xml"));
    const QString ca = dir.filePath(QStringLiteral("ac.pem"));
    for (const auto& [path, bytes] : {std::pair{doc, xml}, std::pair{ca, caPem.toLatin1()}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return -1;
    }
    return assinex_test::run(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca,
                                                         QStringLiteral("--id-attr:Id"), idElement, doc},
                             output);
}

}  // namespace nfe_test
