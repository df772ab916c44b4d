#pragma once

#include <QString>

// The working folder's data (the database, its side files and copies, the installation
// settings, the logs, temporary backups) is kept from the machine's other local accounts.
namespace ArquivosPrivados {

// Creates the folder with its missing parents and leaves it to its owner alone (0700), also
// when an earlier version made it wider. False when it cannot be made.
bool criarPasta(const QString& caminho);

// Leaves an existing file to its owner alone (read and write, 0600); nothing when it is absent.
void restringir(const QString& arquivo);

// Creates an empty file that only its owner may read and write, unless it already exists
// (which is then restricted in the same way).
void criarArquivo(const QString& arquivo);

}  // namespace ArquivosPrivados
