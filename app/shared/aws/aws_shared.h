#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "shared/plugins/share_services.h"

class IAwsStorageSettings;

// Uploads shared files (several as one archive) and returns the download link.
class AwsShared : public IFileUploader {
public:
    // The company's customer number at the maker, the folder of its files; nullopt for none.
    using IdClienteSource = std::function<std::optional<qint64>()>;

    AwsShared(IAwsStorageSettings& settings, IdClienteSource idCliente);
    std::optional<QString> shareFiles(const QStringList& files, const QString& documentName) override;
    // Uploads one file under the company's folder.
    std::optional<QString> upload(const QString& file, const QString& fileName);

    // "<document name without the extension text, blanks as '_'>.<UUID v1>.<extension>"
    static QString generateFilename(const QString& localPath, const QString& documentName);

private:
    IAwsStorageSettings& settings_;
    IdClienteSource idCliente_;
};
