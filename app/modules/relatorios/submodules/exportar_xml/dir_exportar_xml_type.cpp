/*
 * Prepares the folders into which exported documents are sorted: one for each kind, with a
 * sub-folder for each document model. Both public preparation functions go through prepararPasta,
 * which differs only in whether an existing folder is emptied. createDirectory has to run once
 * before a kind's files are written, and getDirectory may then be called for every file.
 */
#include "modules/relatorios/submodules/exportar_xml/dir_exportar_xml_type.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"

namespace DirExportarXml {
namespace {

namespace fs = std::filesystem;

fs::path caminho(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

[[noreturn]] void falhar(const QString& path, const std::error_code& erro)
{
    throw AppException(QStringLiteral("Não foi possível preparar a pasta \"%1\": %2").arg(path, QString::fromStdString(erro.message())));
}

// A real folder at `path` afterwards. `limpar` empties one that exists; a link or a file is
// removed itself, never followed (symlink_status is lstat, remove_all does not follow links).
void prepararPasta(const QString& path, bool limpar)
{
    const fs::path p = caminho(path);
    std::error_code erro;
    const fs::file_status st = fs::symlink_status(p, erro);
    // A missing path is a normal case here and leads to creation below; any other error stops the
    // work.
    if (erro && erro != std::errc::no_such_file_or_directory) falhar(path, erro);
    const bool existe = fs::exists(st);
    if (existe && (limpar || !fs::is_directory(st))) {
        fs::remove_all(p, erro);
        if (erro) falhar(path, erro);
    } else if (existe) {
        return;
    }
    // Creates one level only, so the parent must exist; getDirectory therefore prepares the base
    // before the sub-folder.
    fs::create_directory(p, erro);
    if (erro) falhar(path, erro);
}

}  // namespace

QString nome(DirExportarXmlType tipo)
{
    switch (tipo) {
    case DirExportarXmlType::autorizados:
        return QStringLiteral("DocumentosAutorizados");
    case DirExportarXmlType::denegados:
        return QStringLiteral("DocumentosDenegados");
    case DirExportarXmlType::cancelados:
        return QStringLiteral("DocumentosCancelados");
    case DirExportarXmlType::inutilizados:
        break;
    }
    return QStringLiteral("DocumentosInutilizados");
}

QString getBase(DirExportarXmlType tipo) { return checkedPathInside(getCustomTemporaryDirectory(), nome(tipo)); }

QString createDirectory(DirExportarXmlType tipo)
{
    const QString base = getBase(tipo);
    prepararPasta(base, true);
    return base;
}

QString getDirectory(DirExportarXmlType tipo, fiskaro::EnumModelo modelo)
{
    const QString base = getBase(tipo);
    // The base is not emptied, because it may already hold files of earlier notes from the same
    // export.
    prepararPasta(base, false);
    // Hyphens are dropped, so a description "NF-e" gives the folder "NFe".
    const QString sub = checkedPathInside(base, fiskaro::Modelo::descricao(modelo).remove(QLatin1Char('-')));
    prepararPasta(sub, false);
    return sub;
}

}  // namespace DirExportarXml
