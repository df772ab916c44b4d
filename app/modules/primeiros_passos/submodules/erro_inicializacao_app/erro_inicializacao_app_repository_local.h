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
// malformed file.
class ErroInicializacaoAppRepositoryLocal {
public:
    int getDadosSincronizacao() const;
    CpfCnpjEmail getCpfCnpjEmail() const;
    InfoReenvioEmail getInfoReenvioEmailRestauracaoBackup() const;
    void updateInfoReenvioEmailRestauracaoBackup(const std::optional<QDateTime>& quando, int quantidade) const;

    // Rebuilds the database from every row that can still be read. The rebuilt file replaces
    // the live one only after it passed the checks and opened as the start opens it; otherwise
    // the original stays in place.
    void restaurarBancoDeDadosCorrompido() const;
};
