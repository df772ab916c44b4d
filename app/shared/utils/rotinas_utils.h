#pragma once

#include <functional>

#include <QFileInfoList>
#include <QString>

// Start-up housekeeping of old files.
namespace RotinasUtils {

// Deletes old temporary files, temporary backup copies, superseded databases and all but two
// restore points, telling progress through `progresso`. Never fails.
void limparArquivosTemporarios(const std::function<void(const QString&)>& progresso = {});

// The pieces, exposed for the start-up screen's tests.
QString databaseDirectory();
QString temporaryDirectory();
QFileInfoList carregarBackupsParaDeletar();
QFileInfoList carregarBancosDeletados();
QFileInfoList carregarPontosRestauracao();
void limparPdfTemporarios();
// Deletes a restore candidate or repair result left by an interrupted run, with its journals.
void limparRestosDeSubstituicao();

}  // namespace RotinasUtils
