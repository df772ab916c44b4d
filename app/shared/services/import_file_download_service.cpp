#include "shared/services/import_file_download_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "shared/api/http_client.h"
#include "shared/services/logger.h"
#include "shared/utils/arquivos_privados.h"
#include "utilvano/connectivity/connectivity_utils.h"

namespace {

QString tamanho(qint64 bytes)
{
    constexpr qint64 kMb = 1024 * 1024;
    if (bytes >= 1024 * kMb && bytes % (1024 * kMb) == 0) return QStringLiteral("%1 GB").arg(bytes / (1024 * kMb));
    if (bytes >= kMb) return QStringLiteral("%1 MB").arg((bytes + kMb / 2) / kMb);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

const QString kFalha = QStringLiteral("Falha ao realizar o download do arquivo. Verifique o link de download.");
// The link was fetched whole, but what it holds is no backup (nor an archive of one).
const QString kNaoEBackup = QStringLiteral("O arquivo do link não é um backup válido.");
}

ImportFileDownloadService::ImportFileDownloadService(OnlineCheck online, qint64 limiteBytes)
    : online_(online ? std::move(online) : OnlineCheck([] { return ConnectivityUtils::isOnline(); })), limiteBytes_(limiteBytes)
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
    const QString dir = QDir::current().filePath(QStringLiteral("temp"));
    ArquivosPrivados::criarPasta(dir);
    const QString base = QDir(dir).filePath(QStringLiteral("download_") +
                                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    // A backup may be far larger than an answer: it goes to disk as it arrives, under the
    // archive restore's own limit, and leaves nothing behind when it fails.
    const QString partial = base + QStringLiteral(".parcial");
    QFile out(partial);
    QFile::remove(partial);
    // A backup holds the whole shop: its owner's alone from its first byte.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AppException(QStringLiteral("Não foi possível gravar o arquivo baixado."));
    struct Remover {
        QFile& file;
        bool keep = false;
        ~Remover()
        {
            if (!keep) file.remove();
        }
    } remover{out};

    HttpRequest request;
    request.url = QString::fromLatin1(QUrl::fromUserInput(link).toEncoded());
    request.followRedirects = true;
    request.maxBodyBytes = limiteBytes_;
    request.bodySink = &out;
    HttpResponse response;
    try {
        response = HttpClient::send(request);
    } catch (const HttpFailure& f) {
        if (f.kind() == HttpFailure::Kind::tooLarge)
            throw AppException(QStringLiteral("O arquivo do link excede o tamanho máximo de %1 para download.").arg(tamanho(limiteBytes_)));
        if (out.error() != QFileDevice::NoError) throw AppException(QStringLiteral("Não foi possível gravar o arquivo baixado."));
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
    if (!out.flush()) throw AppException(QStringLiteral("Não foi possível gravar o arquivo baixado."));
    out.close();
    QByteArray inicio;
    if (out.open(QIODevice::ReadOnly)) inicio = out.read(16);
    out.close();
    const std::optional<QString> ext = getExt(inicio);
    if (!ext) throw AppException(kNaoEBackup);
    const QString path = base + QLatin1Char('.') + *ext;
    QFile::remove(path);
    if (!out.rename(path)) throw AppException(QStringLiteral("Não foi possível gravar o arquivo baixado."));
    remover.keep = true;
    return path;
}
