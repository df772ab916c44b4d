#pragma once

#include <QFileInfoList>
#include <QString>

// Restore points: a copy of the database file taken before a wholesale change (the initial
// load of the centralised base), put back when that change is abandoned.
class SQFlitePontoDeRestauracao {
public:
    static void carregar(bool fecharConexao);
    static bool backupJaExiste();
    // Makes the pending point, unless one from an unfinished load is still there.
    static void criar();
    // Puts the pending point back over the database and files it away.
    static void restaurar();
    static void renomearComTimestamp();
    static QFileInfoList pontosRestauracao();

    static QString pasta();           // with a trailing separator
    static QString pontoPendente();
    static QString nomeComTimestamp();
};
