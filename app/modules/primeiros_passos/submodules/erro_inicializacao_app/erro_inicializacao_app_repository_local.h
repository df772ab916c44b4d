#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

struct CpfCnpjEmail {
    std::optional<QString> cpfCnpj;
    std::optional<QString> email;
};

struct InfoReenvioEmail {
    std::optional<QDateTime> dataHoraUltimoReenvioEmailRestaurarBackup;
    int qtdReenvioEmailRestaurarBackup = 0;
};

// What the start-up error screen reads straight from the database file, without the shared
// connection or upgrades (the failure it reports may lie in the database), and the repair of a
// malformed file with the SQLite shell.
class ErroInicializacaoAppRepositoryLocal {
public:
    // The SQLite shell used for the repair; a fixed place, never a path from outside.
    explicit ErroInicializacaoAppRepositoryLocal(QString shellPath = defaultShellPath());
    static QString defaultShellPath();

    int getDadosSincronizacao() const;
    CpfCnpjEmail getCpfCnpjEmail() const;
    InfoReenvioEmail getInfoReenvioEmailRestauracaoBackup() const;
    void updateInfoReenvioEmailRestauracaoBackup(const std::optional<QDateTime>& quando, int quantidade) const;

    // Rebuilds the database from what the shell can recover. The rebuilt file replaces the
    // live one only after it passed the checks; otherwise the original stays in place.
    void restaurarBancoDeDadosCorrompido() const;

private:
    QString shell_;
};
