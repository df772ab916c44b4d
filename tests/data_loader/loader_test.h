#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db_test.h"
#include "modules/administrativo/ncm_config/fonte_ncm_registro.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqlite_database.h"

// A database test over the build's real creation slots, with its assets in the test's own
// folder ("assets" under the working folder) unless it points them at the shipped ones.
class LoaderTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreationBatch::restoreDefaults();
        // A settings table standing in for app_config, which the settings module will create.
        CreationBatch::setTableStep(1, [](Batch& b) {
            b.add(QStringLiteral("CREATE TABLE app_config (id_app_config TEXT PRIMARY KEY NOT NULL, serial_hardware TEXT, fonte_ncm TEXT)"));
            b.add(QStringLiteral("INSERT INTO app_config (id_app_config) VALUES ('cfg')"));
        });
        useAssets(pathOf(QStringLiteral("assets")));
        Logger::loadLogsPath();
    }
    void TearDown() override
    {
        qunsetenv("QUELVO_ASSETS_DIR");
        DbTest::TearDown();
    }

    void useAssets(const QString& dir) { qputenv("QUELVO_ASSETS_DIR", dir.toUtf8()); }
    void useShippedAssets() { useAssets(test_support::assetsDir()); }
    // No city rows: tests about other tables open their database quickly.
    void withoutCities() { CreationBatch::setCityRowsSource({}); }

    void writeAsset(const QString& relative, const QByteArray& bytes)
    {
        const QString path = pathOf(QStringLiteral("assets/") + relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QString fonteNcm() { return db().scalar(QStringLiteral("SELECT fonte_ncm FROM app_config")).toString(); }
    int count(const QString& sql, const QVariantList& args = {}) { return db().scalar(sql, args).toInt(); }

    // Every error entry of the test's logs.
    QString errorLogs() const
    {
        QString all;
        const QDir logs(pathOf(QStringLiteral("logs")));
        for (const QString& name : logs.entryList({QStringLiteral("*-log.txt")}, QDir::Files)) {
            QFile f(logs.filePath(name));
            if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
};

// Writes the source into the stand-in app_config row, as the settings module will; can be told
// to fail so a test sees the load roll back.
class FonteNcmNaTabela : public IFonteNcmRegistro {
public:
    bool falhar = false;
    int chamadas = 0;
    void salvarFonteNcm(const QString& fonteNcm, Transaction& txn) override
    {
        ++chamadas;
        if (falhar) throw AppException(QStringLiteral("Falha ao salvar as configurações."));
        if (txn.db().execute(QStringLiteral("UPDATE app_config SET fonte_ncm = ?"), {fonteNcm}) != 1)
            throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
    }
};
