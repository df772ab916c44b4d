#pragma once

#include <QByteArray>
#include <QString>

// Where shared files go. These are settings of the installation; nothing secret is built in.
struct AwsStorageSettings {
    QString bucket = QStringLiteral("quelvo-arquivos-compartilhados");
    QString region = QStringLiteral("sa-east-1");
    QString accessKeyId;      // 20 upper-case letters and digits
    QString secretAccessKey;  // 40 base64 characters
    // The bucket's address; empty means its HTTPS virtual-hosted address in the region.
    QString bucketAddress;
    // An extra trusted CA (PEM) for a private endpoint; verification stays on either way.
    QByteArray extraCaPem;

    QString address() const;
    bool hasCredentials() const { return !bucket.isEmpty() && !accessKeyId.isEmpty() && !secretAccessKey.isEmpty(); }
};

// Reads the storage settings; the installation settings file plugs in here.
class IAwsStorageSettings {
public:
    virtual ~IAwsStorageSettings() = default;
    virtual AwsStorageSettings storage() = 0;
};

// The defaults alone, until the installation provides its values.
class BuiltInAwsStorageSettings : public IAwsStorageSettings {
public:
    AwsStorageSettings storage() override { return {}; }
};

// The values of the installation's settings file ("awsBucket", "awsRegion", "awsAccessKeyId",
// "awsSecretAccessKey"), the defaults where it has none.
class InstalacaoAwsStorageSettings : public IAwsStorageSettings {
public:
    AwsStorageSettings storage() override;
};
