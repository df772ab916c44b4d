#pragma once

#include <QString>
#include <QStringList>

// Rebuilds a damaged database into a new file inside this process: the schema is copied, then
// every table is read row by row in rowid order, stepping over what cannot be read, so only the
// rows on damaged pages are lost. Indexes, views and triggers are made after the rows, so no
// trigger runs on the copied data; the new file keeps the version of the old one.
namespace DatabaseSalvage {

struct Resultado {
    qint64 linhas = 0;          // rows written
    int trechosIlegiveis = 0;   // ranges of rows that could not be read
    QStringList perdas;         // "tabela: n trecho(s)" for each table with losses
    QStringList objetosIgnorados;  // schema objects that could not be made again
};

// `destino` is replaced. Throws AppException when not even the schema of `origem` can be read.
Resultado recuperar(const QString& origem, const QString& destino);

}  // namespace DatabaseSalvage
