#pragma once

#include <functional>

#include <QString>

// The copy of the live file that an upgrade leaves beside it in the databases folder.
namespace DatabaseCopy {

// "quelvo_db_backup_versao_<versao>_<yyyyMMdd_HHmmss>.db": start-up housekeeping keeps the
// newest file whose name says "backup".
QString nomeDaCopia(int versao);
// The name the copy has until it is whole; one left by a stopped copy goes at the next open.
QString nomeTemporario();

// Copies the file with SQLite's backup API under the temporary name and renames it when whole.
// `aoCopiar` (optional) is called after the first pages are written. Raises AppException
// "Não foi possível copiar o banco de dados antes de atualizá-lo: <motivo>"; the file is untouched.
QString copiarAntesDeAtualizar(const QString& arquivo, int versao, const std::function<void()>& aoCopiar = {});

}  // namespace DatabaseCopy
