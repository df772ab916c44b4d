#include "shared/services/import_file_download_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "shared/api/http_client.h"
#include "shared/services/logger.h"
#include "utilvano/connectivity/connectivity_utils.h"

namespace {
const QString kFalha = QStringLiteral("Falha ao realizar o download do arquivo. Verifique o link de download.");
}

ImportFileDownloadService::ImportFileDownloadService(OnlineCheck online)
    : online_(online ? std::move(online) : OnlineCheck([] { return ConnectivityUtils::isOnline(); }))
{
}

std::optional<QString> ImportFileDownloadService::getExt(const QByteArray& b)
{
    if (b.isEmpty()) throw AppException(QStringLiteral("Arquivo inválido vazio."));
    auto starts = [&](std::initializer_list<unsigned char> prefix) {
        int i = 0;
        for (unsigned char c : prefix)
            if (static_cast<unsigned char>(b[i++]) != c) return false;
        return true;
    };
    if (b.size() >= 16 && b.left(16) == QByteArray("SQLite format 3\0", 16)) return QStringLiteral("db");
    if (b.size() < 4) return std::nullopt;
    if (starts({137, 80, 78, 71})) return QStringLiteral("png");
    if (starts({255, 216, 255})) return QStringLiteral("jpeg");
    if (starts({80, 75})) return QStringLiteral("zip");
    if (b.startsWith("<?xml")) return QStringLiteral("xml");
    return std::nullopt;
}

QString ImportFileDownloadService::download(const QString& link) const
{
    if (!online_()) throw SemConexaoInternetBaseCentralizada();
    HttpRequest request;
    request.url = QString::fromLatin1(QUrl::fromUserInput(link).toEncoded());
    request.followRedirects = true;
    HttpResponse response;
    try {
        response = HttpClient::send(request);
    } catch (const HttpFailure& f) {
        if (f.kind() == HttpFailure::Kind::badResponse && f.response()) {
            switch (f.response()->status) {
            case 401:
            case 403: throw AppException(QStringLiteral("Sem permissão para realizar o download do arquivo."));
            case 404: throw AppException(QStringLiteral("Link de download inválido ou inexistente."));
            case 500:
                throw AppException(QStringLiteral("O download não pode ser concluído no momento devido a um problema com o servidor."));
            default: throw AppException(kFalha);  // every failed download is reported
            }
        }
        Logger::saveLogFile(f.message(), Logger::currentStackTrace());
        throw AppException(QStringLiteral("Não foi possível realizar o download. Verifique sua conexão com a internet."));
    }
    if (response.status != 200) throw AppException(kFalha);
    const std::optional<QString> ext = getExt(response.body);
    if (!ext) throw AppException(kFalha);
    const QString dir = QDir::current().filePath(QStringLiteral("temp"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("download_") +
                                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                            QLatin1Char('.') + *ext);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(response.body) != response.body.size())
        throw AppException(QStringLiteral("Não foi possível gravar o arquivo baixado."));
    return path;
}
