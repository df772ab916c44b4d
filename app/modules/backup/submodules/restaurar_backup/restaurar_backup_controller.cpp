/*
 * Brings a backup from a link or from the device to the restore service, and reads the company
 * from the database in use. A download may be a .db file or a zip, from which one .db is picked;
 * guards delete these temporary files even when the restore throws. An empty path from the
 * download or the picker counts as a cancellation.
 */
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_controller.h"

#include <QFile>
#include <QFileInfo>

#include "modules/backup/submodules/restaurar_backup/restaurar_backup_service.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/import_file_download_service.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/zip_utils.h"

namespace {

// Lower-cased and without the dot: "copia.DB" gives "db", and a path without a dot gives an empty
// string.
QString extensao(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

}  // namespace

void RestaurarBackupController::restaurarBackupDownload(const QString& link)
{
    const QString arquivo = download_.download(link);
    if (arquivo.isEmpty()) throw OperationCanceledException();
    // Keeps a reference, not a copy, so the string must be declared before its guard to be
    // destroyed after it.
    struct Remover {
        const QString& path;
        ~Remover() { QFile::remove(path); }
    };
    // The restore works on its own copy: the downloaded file (a whole backup, often tens of
    // megabytes) and what was unpacked from it go whatever the outcome.
    const Remover baixado{arquivo};
    const QString ext = extensao(arquivo);
    if (ext == QStringLiteral("db")) service_.restaurarBackup(arquivo);
    else if (ext == QStringLiteral("zip")) {
        const QString extraido = extrairDbEmArquivoZip(arquivo);
        // Lives only in this branch, so the unpacked file goes first and the zip after it.
        const Remover remover{extraido};
        service_.restaurarBackup(extraido);
    }
    else throw AppException(QStringLiteral("Formato .") + ext + QStringLiteral(" não permitido para este tipo de operação."));
}

void RestaurarBackupController::restaurarBackupDispositivo(IRestaurarBackupUi& ui)
{
    const QString arquivo = ui.pickDbFile(QStringLiteral("Selecione o arquivo"));
    if (arquivo.isEmpty()) throw OperationCanceledException();
    // The picked file belongs to the user, so it is not deleted as a download is.
    service_.restaurarBackup(arquivo);
}

// Prefers a .db whose name starts with "backup" and otherwise takes the first one. With
// "notas.txt", "dados.db" and "backup_1.db" it returns "backup_1.db" and deletes the other two.
// The caller has to delete the returned file.
QString RestaurarBackupController::extrairDbEmArquivoZip(const QString& zip)
{
    const QStringList extraidos = ZipUtils::extract(zip);
    QStringList bancos;
    for (const QString& f : extraidos)
        if (extensao(f) == QStringLiteral("db")) bancos << f;
    QString escolhido = bancos.isEmpty() ? QString() : bancos.first();
    for (const QString& f : bancos)
        if (QFileInfo(f).completeBaseName().startsWith(QStringLiteral("backup"))) {
            escolhido = f;
            break;
        }
    // Only the chosen file is needed: an archive of many entries must not fill the temporary folder.
    for (const QString& f : extraidos)
        if (f != escolhido) QFile::remove(f);
    // Checked after the clean-up, so a zip without a database leaves none of its unpacked files
    // behind.
    if (escolhido.isEmpty()) throw AppException(QStringLiteral("Nenhum arquivo de backup encontrado no zip."));
    return escolhido;
}

// A missing table and a table without a live row both give nothing, not an error.
std::optional<DadosEmpresaRestaurada> RestaurarBackupController::buscarDadosDaEmpresaDoBanco()
{
    auto db = SQFLiteHelper::getDb();
    if (!SQFliteUtils::tableExists(*db, QStringLiteral("dados_empresa"))) return std::nullopt;
    const auto rows = db->query(QStringLiteral("SELECT * FROM dados_empresa WHERE data_hora_deletado IS NULL LIMIT 1;"));
    if (rows.empty()) return std::nullopt;
    const Row& r = rows.front();
    // A column this database lacks gives an empty text; SELECT * keeps the query valid without it.
    auto text = [&r](const char* c) { const QString n = QString::fromLatin1(c); return r.contains(n) ? r.text(n) : QString(); };
    return DadosEmpresaRestaurada{text("nome"), text("cpf_cnpj"), text("razao_social"), text("email")};
}

// Returns the message to show, empty when the link passes. Spaces are tested first, so a link of
// blanks only gets the message about spaces, and an empty one gets "Campo obrigatório".
QString RestaurarBackupController::validarLink(const QString& link)
{
    if (link.contains(u' ')) return QStringLiteral("Não pode conter espaços em branco.");
    if (link.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    return {};
}
