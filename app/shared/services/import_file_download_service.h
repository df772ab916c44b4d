#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "shared/exceptions/app_exception.h"

class SemConexaoInternetBaseCentralizada : public AppException {
public:
    SemConexaoInternetBaseCentralizada()
        : AppException(QStringLiteral("Sem conexão com a internet.\nDevido a sincronização com a nuvem estar ativa, esta "
                                      "operação não pode ser realizada no momento.")) {}
};

// Fetches a file behind a download link the user gave, recognises its kind by its first bytes
// and keeps it in the temporary folder as "download_<yyyyMMdd_HHmmss>.<ext>". Blocking.
class ImportFileDownloadService {
public:
    // The largest file a link may bring: the same room an archive restore may take.
    static constexpr qint64 kLimiteBytes = qint64(2) << 30;
    using OnlineCheck = std::function<bool()>;
    explicit ImportFileDownloadService(OnlineCheck online = {}, qint64 limiteBytes = kLimiteBytes);

    // The stored file's path. Every failure is raised with the message to show.
    QString download(const QString& link) const;
    // "db", "png", "jpeg", "zip", "xml" or nothing; an empty body is refused.
    static std::optional<QString> getExt(const QByteArray& bytes);

private:
    OnlineCheck online_;
    qint64 limiteBytes_;
};
