/*
 * Turns a sale into files and hands them to the share plugin. Both public shares follow the same
 * path: a Background worker collects the files, then the coroutine resumes and awaits shareFiles.
 * generateFiles decides which receipts apply and packs several files into one zip; the fiscal
 * share puts the note's files in front of them first. Missing receipt or note providers raise an
 * AppException at the point where they are needed, so a sale that needs neither still goes
 * through.
 */
#include "modules/pdv/submodules/venda/services/venda_compartilhamento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/zip_utils.h"

namespace {

// Moves a generated receipt to "<nome> <T>.pdf" in its own folder.
QString vcRenomear(const QString& caminho, const QString& nome, const QString& quando)
{
    const QFileInfo info(caminho);
    // The new name stays in the receipt's own folder, so the rename never crosses file systems.
    const QString destino = info.dir().filePath(nome + QLatin1Char(' ') + quando + QStringLiteral(".pdf"));
    // Without this return, the remove below would delete the receipt itself.
    if (destino == caminho) return caminho;
    // QFile::rename does not overwrite, so a file left by an earlier share of the same sale has to
    // go first. A failed removal is not checked here; it shows up as a failed rename.
    QFile::remove(destino);
    if (!QFile::rename(caminho, destino)) throw AppException(QStringLiteral("Não foi possível preparar o arquivo ") + info.fileName() + QLatin1Char('.'));
    return destino;
}

}  // namespace

VendaCompartilhamento::VendaCompartilhamento(Dependencias d) : d_(std::move(d)) {}

// Asked for at each receipt, so the exception comes only when a document is really due.
IVendaComprovantesPdf& VendaCompartilhamento::comprovantes()
{
    if (!d_.comprovantes) throw AppException(QStringLiteral("Os comprovantes em PDF ainda não estão disponíveis nesta versão."));
    return *d_.comprovantes;
}

// Adds the receipts that apply to the files already in arquivos. The result is empty when nothing
// applies, the single file itself when there is one, and otherwise a list holding just the zip.
// For example, a non-delivery sale without a note, with items and one payment but no contas, gives
// two PDFs and so one zip.
QStringList VendaCompartilhamento::generateFiles(const VendaDto& venda, const DadosEmpresaDto& empresa,
                                                 const std::vector<ContaPagarReceberDto>& contas, QStringList arquivos)
{
    // The creation time keeps the names the same each time a sale is shared; the current time
    // stands in only when it is absent. The format uses hyphens in the time because Windows
    // forbids colons in file names.
    const QDateTime momento = venda.base.dataHoraCriado.value_or(QDateTime::currentDateTime());
    const QString quando = momento.toString(QStringLiteral("dd-MM-yyyy HH-mm-ss"));
    // A note id of only spaces counts as no note, the same test arquivosNFCeOuRecebimento uses.
    const bool semNota = !venda.idNotaFiscal || venda.idNotaFiscal->trimmed().isEmpty();
    if (semNota) {
        // A delivery gets its conferencia even if all its items are cancelled; other sales need at
        // least one item still standing.
        if (venda.tipoVenda == EnumTipoVenda::delivery) {
            arquivos << vcRenomear(comprovantes().conferencia(empresa, venda), QStringLiteral("Conferencia"), quando);
        } else if (!venda.itensNaoCancelados().isEmpty()) {
            arquivos << vcRenomear(comprovantes().comprovanteNaoFiscal(empresa, venda), QStringLiteral("Comprovante nao fiscal"), quando);
        }
    }
    if (!venda.recebimentosPagamentos.empty())
        arquivos << vcRenomear(comprovantes().recebimento(empresa, venda), QStringLiteral("Recebimento"), quando);
    if (!contas.empty()) arquivos << vcRenomear(comprovantes().carne(empresa, venda, contas), QStringLiteral("Carne"), quando);
    if (arquivos.size() > 1)
        arquivos = QStringList{ZipUtils::create(QStringLiteral("Negociação ") + venda.codigoVendaDisplay(), arquivos)};
    return arquivos;
}

QCoro::Task<std::optional<SharePluginResponse>> VendaCompartilhamento::shareFiles(QStringList arquivos, QString nome)
{
    // Nothing to share ends with nullopt and never reaches the plugin.
    if (arquivos.isEmpty()) co_return std::nullopt;
    SharePlugin& share = d_.share ? *d_.share : SharePlugin::instance();
    auto t = share.awaitShareFiles(std::move(arquivos), std::move(nome));
    co_return co_await std::move(t);
}

QCoro::Task<std::optional<SharePluginResponse>> VendaCompartilhamento::compartilharVendaNaoFiscal(
    DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas, VendaDto venda)
{
    const QString nome = QStringLiteral("Negociação ") + venda.codigoVendaDisplay();
    // The lambda copies its arguments because it runs on another thread, but it holds this as a
    // bare pointer.
    auto gerando = Background::run([this, empresa, contas, venda] { return generateFiles(venda, empresa, contas, {}); });
    QStringList arquivos = co_await std::move(gerando);
    auto compartilhando = shareFiles(std::move(arquivos), nome);
    co_return co_await std::move(compartilhando);
}

// For a sale with a note, generateFiles skips the conferencia and the non-fiscal receipt, so only
// the recebimento and carne can follow the note's files. Two note files plus one recebimento make
// three, which end up in one zip.
QStringList VendaCompartilhamento::arquivosNFCeOuRecebimento(const VendaDto& venda, const DadosEmpresaDto& empresa,
                                                             const std::vector<ContaPagarReceberDto>& contas)
{
    QStringList arquivos;
    if (venda.idNotaFiscal && !venda.idNotaFiscal->trimmed().isEmpty()) {
        // Thrown before any receipt is written, so no partial set is produced.
        if (!d_.danfe) throw AppException(QStringLiteral("O compartilhamento da nota fiscal ainda não está disponível nesta versão."));
        arquivos << d_.danfe->arquivosDanfe(*venda.idNotaFiscal, venda.observacao, venda.numeroAtendimento);
        // The referencing note goes out with the sale's own observation and attendance number.
        if (const auto outra = d_.danfe->notaQueReferencia(*venda.idNotaFiscal))
            arquivos << d_.danfe->arquivosDanfe(*outra, venda.observacao, venda.numeroAtendimento);
    }
    return generateFiles(venda, empresa, contas, arquivos);
}

QCoro::Task<std::optional<SharePluginResponse>> VendaCompartilhamento::compartilharNFCeOuRecebimento(
    VendaDto venda, DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas)
{
    const QString nome = QStringLiteral("Negociação ") + venda.codigoVendaDisplay();
    auto gerando = Background::run([this, empresa, contas, venda] { return arquivosNFCeOuRecebimento(venda, empresa, contas); });
    QStringList arquivos = co_await std::move(gerando);
    auto compartilhando = shareFiles(std::move(arquivos), nome);
    co_return co_await std::move(compartilhando);
}

