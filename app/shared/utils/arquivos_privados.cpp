/*
 * Creates folders and files with a mode that admits the owner alone, and narrows the mode of those
 * that already exist.
 */
#include "shared/utils/arquivos_privados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// For a file of the running user, Qt reports the same rights as both Owner and User bits, so both
// sets are listed; with one missing, the equality tests below would not match.
constexpr QFileDevice::Permissions kPastaDoDono =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
    QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kArquivoDoDono =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

}  // namespace

bool ArquivosPrivados::criarPasta(const QString& caminho)
{
    if (caminho.isEmpty() || !QDir().mkpath(caminho) || !QFileInfo(caminho).isDir()) return false;
    if (QFileInfo(caminho).permissions() != kPastaDoDono) QFile::setPermissions(caminho, kPastaDoDono);
    return true;
}

void ArquivosPrivados::restringir(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    // QFile::setPermissions follows links, so a link is skipped to keep its target's mode
    // unchanged.
    if (!info.exists() || info.isSymLink()) return;
    if (info.permissions() != kArquivoDoDono) QFile::setPermissions(arquivo, kArquivoDoDono);
}

void ArquivosPrivados::criarArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    // NewOnly: an existing file (or a link put in its place) is never truncated or followed.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kArquivoDoDono)) {
        f.close();
        return;
    }
    restringir(arquivo);
}
