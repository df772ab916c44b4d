#pragma once

#include <vector>

#include <QString>

#include "shared/sqflite/sqflite_utils.h"

class Transaction;

// The one-off change of integer keys to text keys that an upgrade across version 23 makes: every
// table whose key is an integer is rebuilt with a text key and text references, and its key and
// reference values become UUID-shaped texts that keep the number (42 becomes
// 00000000-0000-0000-0000-000000000042). The two queue tables keep their integer keys.
class SqfliteMigracaoQuelvoCloud {
public:
    struct ChaveEstrangeira {
        QString table;  // the parent, as foreign_key_list names it
        QString from;   // the referring column
        QString to;     // the parent's column
    };

    explicit SqfliteMigracaoQuelvoCloud(Transaction& txn) : txn_(txn) {}

    void realizarMigracaoQuelvoCloud();
    // The table's new CREATE text: integer key and references made text, ON UPDATE CASCADE added
    // to each reference, the names and defaults freed of quotes and "tmp_".
    static QString atualizarEstruturaDaTabela(const SQFliteUtils::TableInfo& tabela, const std::vector<ChaveEstrangeira>& chaves);
    // The SQL text that gives the converted value of `column` (NULL stays NULL).
    static QString valorConvertido(const QString& column);

    const std::vector<SQFliteUtils::TableInfo>& tabelas() const { return tabelas_; }

private:
    std::vector<ChaveEstrangeira> chavesDe(const QString& tabela);

    Transaction& txn_;
    std::vector<SQFliteUtils::TableInfo> tabelas_;
};
