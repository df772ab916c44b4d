#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

class Database;

// Replaces the database file with a backup, after the candidate passed the checks, and adapts
// a backup of another installation to this one.
class RestaurarBackupService {
public:
    struct Dependencies {
        std::function<QString()> serialHardware;                   // this machine's serial
        std::function<void()> atualizarInstanciaBaseCentralizada;  // refreshes the global state
    };
    explicit RestaurarBackupService(Dependencies deps);

    // Every failure is raised with its message; after a failure the previous file is back.
    void restaurarBackup(const QString& arquivo);

    // "<db name>_deletado_<ISO local time with '-' for ':'>.db", beside the database.
    static QString nomeBancoDeletado(const QDateTime& agora);

    // Where the candidate is prepared, beside the database.
    static QString preparadoPath();

private:
    void adaptarOutraInstalacao(Database& db);
    Dependencies deps_;
};
