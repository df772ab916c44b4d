/*
 * Turns stored fiscal messages of a period into a zip of XML files. escreverPastas reads the notes
 * and the voided number ranges, empties the folders it needs, and writes one document after
 * another; createZipFileExportarXml then packs those folders. Each document is made by joining
 * parts of the sent and the returned message inside a new root element. A document that fails
 * becomes a line in the error list and the others go on, while failures in reading, folder
 * creation or zipping end the whole export.
 */
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"

#include <exception>
#include <initializer_list>

#include <QDir>
#include <QRegularExpression>

#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"
#include "fiskaro/src/xml/xml_trecho.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/relatorios/submodules/exportar_xml/dir_exportar_xml_type.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"
#include "shared/utils/zip_utils.h"

namespace ExportarXmlDocumentos {
namespace {

using fiskaro::XmlTrecho;

// A stored message whose root is one of `raizes`, unprefixed, in the portal namespace or in none.
// Its children are copied into a wrapper of the portal namespace, so a root that declares a
// prefix or another default namespace would change what they mean: refused.
XmlTrecho ler(const std::optional<QByteArray>& bytes, std::initializer_list<const char*> raizes, const QString& qual)
{
    // A message that was never stored is read as empty bytes instead of being a separate case.
    XmlTrecho xml(bytes.value_or(QByteArray()));
    bool conhecida = false;
    for (const char* r : raizes) conhecida = conhecida || xml.nomeRaiz() == QLatin1String(r);
    if (!conhecida)
        throw AppException(QStringLiteral("%1 com elemento raiz inesperado: \"%2\".").arg(qual, xml.nomeRaiz()));
    // A default namespace equal to the portal's passes, as does a root without attributes; any
    // "xmlns:" prefix on the root is refused, even an unused one.
    for (const fiskaro::XmlAttribute& a : xml.atributosRaiz()) {
        if (a.name.startsWith(QLatin1String("xmlns:")) || (a.name == QLatin1String("xmlns") && a.value != fiskaro::kNFeNamespace))
            throw AppException(QStringLiteral("%1 com namespace não suportado: \"%2\".").arg(qual, a.value));
    }
    return xml;
}

// Returns a view, which owns no bytes, so the XmlTrecho must stay alive until the result has been
// copied. A missing child is reported with the caller's text.
QByteArrayView filho(const XmlTrecho& xml, const char* nome, const QString& falta)
{
    const std::optional<QByteArrayView> e = xml.filho(QByteArrayView(nome));
    if (!e) throw AppException(falta);
    return *e;
}

QByteArray envolver(const char* abertura, const char* fechamento, QByteArrayView a, QByteArrayView b, bool declaracao = false)
{
    static constexpr QByteArrayView kDeclaracao = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    const QByteArrayView ab(abertura);
    const QByteArrayView fe(fechamento);
    QByteArray out;
    // The exact total is reserved, so the appends below need no further allocation.
    out.reserve((declaracao ? kDeclaracao.size() : 0) + ab.size() + a.size() + b.size() + fe.size());
    if (declaracao) out.append(kDeclaracao);
    out.append(ab).append(a).append(b).append(fe);
    return out;
}

const QString kEnviado = QStringLiteral("XML enviado");
const QString kRetornado = QStringLiteral("XML retornado");

}  // namespace

QByteArray nfeProc(const DadosEnvioNotaFiscal& autorizacao)
{
    const XmlTrecho enviado = ler(autorizacao.xmlEnviado, {"enviNFe"}, kEnviado);
    // The protocol may arrive in the direct answer to the batch or in the later query by receipt,
    // hence two accepted roots.
    const XmlTrecho retornado = ler(autorizacao.xmlRetornado, {"retEnviNFe", "retConsReciNFe"}, kRetornado);
    const QByteArrayView nfe = filho(enviado, "NFe", QStringLiteral("XML enviado sem a NFe."));
    const QByteArrayView prot = filho(retornado, "protNFe", QStringLiteral("XML retornado sem o protocolo de autorização (protNFe)."));
    // The note is copied byte for byte and not written anew, because its digital signature would
    // not survive a change in the signed content.
    return envolver("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">", "</nfeProc>", nfe, prot);
}

// Works like nfeProc, but pairs the cancellation event with its answer. The wrapper carries the
// event layout's version 1.00, not the note's 4.00.
QByteArray procEventoNFe(const DadosEnvioNotaFiscal& cancelamento)
{
    const XmlTrecho enviado = ler(cancelamento.xmlEnviado, {"envEvento"}, kEnviado);
    const XmlTrecho retornado = ler(cancelamento.xmlRetornado, {"retEnvEvento"}, kRetornado);
    const QByteArrayView evento = filho(enviado, "evento", QStringLiteral("XML do cancelamento sem o evento."));
    const QByteArrayView ret = filho(retornado, "retEvento", QStringLiteral("Retorno do cancelamento sem o retEvento."));
    return envolver("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">", "</procEventoNFe>", evento, ret);
}

QByteArray procInutNFe(const DadosEnvioNotaFiscal& inutilizacao)
{
    const XmlTrecho enviado = ler(inutilizacao.xmlEnviado, {"inutNFe"}, kEnviado);
    const XmlTrecho retornado = ler(inutilizacao.xmlRetornado, {"retInutNFe"}, kRetornado);
    // Here the complete roots of both messages go into the wrapper, not a child of each, and this
    // is the one document that begins with an XML declaration.
    return envolver("<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">", "</ProcInutNFe>", enviado.raiz(),
                    retornado.raiz(), true);
}

QString nomeInutilizacao(const NotaFiscalInutilizacaoDto& i)
{
    // The numbers are padded to nine digits, so names sort in numeric order: series 1 from 5 to 12
    // gives "1_000000005a000000012.xml".
    return QStringLiteral("%1_%2a%3.xml").arg(i.serie).arg(i.numeracaoInicial, 9, 10, QLatin1Char('0')).arg(i.numeracaoFinal, 9, 10, QLatin1Char('0'));
}

}  // namespace ExportarXmlDocumentos

namespace {

using ExportarXmlDocumentos::nfeProc;
using ExportarXmlDocumentos::procEventoNFe;
using ExportarXmlDocumentos::procInutNFe;

// An error's text form in a line: every failure here is a plain error with its message.
QString textoErro(std::exception_ptr erro)
{
    // Rethrowing is how the type behind an exception_ptr is recovered. The pointer must not be
    // null; the callers pass current_exception from inside a catch block.
    try {
        std::rethrow_exception(erro);
    } catch (const AppException& e) {
        return QStringLiteral("Exception: ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    }
}

// The access key names the files: 44 digits and nothing else.
void verificarChave(const NotaFiscalDto& nota)
{
    static const QRegularExpression chave(QStringLiteral("^[0-9]{44}$"));
    if (!chave.match(nota.chaveAcesso).hasMatch())
        throw AppException(QStringLiteral("Chave de acesso inválida: \"%1\".").arg(nota.chaveAcesso));
    // Both numbers are checked although the file name uses only the key, so a note with impossible
    // data is reported instead of exported.
    if (nota.serie < 0 || nota.numero < 0) throw AppException(QStringLiteral("Série ou número inválido."));
}

void gravar(const QString& pasta, const QString& nome, const QByteArray& bytes)
{
    writeNewFile(checkedPathInside(pasta, nome), bytes);
}

void addNotaFiscalZip(const NotaFiscalDto& nota)
{
    // A note without a status counts as still being processed, which ends in the default branch
    // and is reported as an error.
    const EnumSituacaoNotaFiscal situacao =
        nota.situacao.value_or(EnumSituacaoNotaFiscal::loteEmProcessamento);
    switch (situacao) {
    case EnumSituacaoNotaFiscal::autorizada: {
        verificarChave(nota);
        const QByteArray proc = nfeProc(nota.autorizacao);
        gravar(DirExportarXml::getDirectory(DirExportarXmlType::autorizados, nota.modelo), nota.chaveAcesso + QStringLiteral(".xml"), proc);
        return;
    }
    case EnumSituacaoNotaFiscal::cancelada: {
        verificarChave(nota);
        // Both documents are built before either is written: a note is exported whole or not at all.
        const QByteArray evento = procEventoNFe(nota.cancelamento);
        const QByteArray proc = nfeProc(nota.autorizacao);
        // The folder is requested only after both documents exist, so a note that cannot be built
        // creates no sub-folder.
        const QString pasta = DirExportarXml::getDirectory(DirExportarXmlType::cancelados, nota.modelo);
        gravar(pasta, nota.chaveAcesso + QStringLiteral("-can.xml"), evento);
        gravar(pasta, nota.chaveAcesso + QStringLiteral(".xml"), proc);
        return;
    }
    case EnumSituacaoNotaFiscal::denegada:
        return;
    default:
        // The exception is caught in escreverPastas and becomes one line of the error list.
        throw AppException(QStringLiteral("Situação da nota fiscal não implementada na exportação."));
    }
}

void addInutilizadaZip(const NotaFiscalInutilizacaoDto& inutilizacao)
{
    if (inutilizacao.serie < 0 || inutilizacao.numeracaoInicial < 0 || inutilizacao.numeracaoFinal < 0)
        throw AppException(QStringLiteral("Série ou numeração inválida."));
    // The document is built before getDirectory runs, so a bad message leaves nothing on disk.
    const QByteArray proc = procInutNFe(inutilizacao.autorizacao.value_or(DadosEnvioNotaFiscal{}));
    gravar(DirExportarXml::getDirectory(DirExportarXmlType::inutilizados, inutilizacao.modelo),
           ExportarXmlDocumentos::nomeInutilizacao(inutilizacao), proc);
}

}  // namespace

ExportarXmlService::ExportarXmlService(std::shared_ptr<INotaFiscalRepositoryLocal> notas,
                                       std::shared_ptr<INotaFiscalInutilizacaoRepositoryLocal> inutilizacoes)
    : notas_(std::move(notas)), inutilizacoes_(std::move(inutilizacoes))
{
}

std::vector<NotaFiscalDto> ExportarXmlService::getNotaFiscalPeriodo(const QDateTime& inicio, const QDateTime& antesDe) const
{
    using S = EnumSituacaoNotaFiscal;
    // Only notes with one of these three statuses are requested.
    return notas_->getByFilters(inicio, antesDe, {S::autorizada, S::cancelada, S::denegada}, std::nullopt, EnumOrdenacaoNotaFiscal::porData,
                                false, true, true);
}

std::vector<NotaFiscalInutilizacaoDto> ExportarXmlService::getNotaFiscalInutilizacaoPeriodo(const QDateTime& inicio,
                                                                                          const QDateTime& antesDe) const
{
    return inutilizacoes_->getByFilters(inicio, antesDe, true);
}

// The folders must be complete before zipping. Failed documents do not prevent the archive: it is
// made from what was written, and the error list goes back with it for the caller to decide.
ExportarXmlResponse ExportarXmlService::createZipFileExportarXml(QDate dataInicial, QDate dataFinal) const
{
    const ExportarXmlPastas escritas = escreverPastas(dataInicial, dataFinal);
    ExportarXmlResponse r;
    r.file = ZipUtils::createWithDirectory(escritas.pastas, escritas.nomeZip);
    r.erros = escritas.erros;
    return r;
}

ExportarXmlPastas ExportarXmlService::escreverPastas(QDate dataInicial, QDate dataFinal) const
{
    const QDateTime inicio(dataInicial, QTime(0, 0));
    // The upper bound is midnight after the last day, so that whole day lies before it. For 01/03
    // to 31/03 the bounds are 01/03 00:00 and 01/04 00:00.
    const QDateTime antesDe(dataFinal.addDays(1), QTime(0, 0));
    const std::vector<NotaFiscalDto> notas = getNotaFiscalPeriodo(inicio, antesDe);
    const std::vector<NotaFiscalInutilizacaoDto> inutilizacoes = getNotaFiscalInutilizacaoPeriodo(inicio, antesDe);
    // Thrown before any folder is touched.
    if (notas.empty() && inutilizacoes.empty()) throw AppException(QStringLiteral("Nenhuma nota fiscal encontrada neste período."));

    // For March 2024 this gives "documentos_fiscais_01032024_31032024".
    const QString nomeZip = QStringLiteral("documentos_fiscais_") + dataInicial.toString(QStringLiteral("ddMMyyyy")) + u'_' +
                            dataFinal.toString(QStringLiteral("ddMMyyyy"));
    // A note without a status matches none of the kinds, since an empty optional does not equal
    // any value.
    const auto alguma = [&notas](EnumSituacaoNotaFiscal s) {
        for (const NotaFiscalDto& n : notas)
            if (n.situacao == s) return true;
        return false;
    };
    QStringList pastas;
    QStringList erros;
    // Folders are emptied here once, before the loops write into them; doing it later would delete
    // files of this same export. Only kinds present in the period enter the list, so a folder left
    // by an earlier export is not packed when its kind is absent now.
    if (alguma(EnumSituacaoNotaFiscal::autorizada)) pastas << DirExportarXml::createDirectory(DirExportarXmlType::autorizados);
    if (alguma(EnumSituacaoNotaFiscal::denegada)) pastas << DirExportarXml::createDirectory(DirExportarXmlType::denegados);
    if (alguma(EnumSituacaoNotaFiscal::cancelada)) pastas << DirExportarXml::createDirectory(DirExportarXmlType::cancelados);
    if (!inutilizacoes.empty()) {
        pastas << DirExportarXml::createDirectory(DirExportarXmlType::inutilizados);
        for (const NotaFiscalInutilizacaoDto& i : inutilizacoes) {
            // The try block surrounds a single document, so one bad range does not cost the rest.
            try {
                addInutilizadaZip(i);
            } catch (...) {
                // The error text is inserted last because chained arg() calls would take a "%1"
                // inside it for a placeholder.
                erros << QStringLiteral("Inutilização Série/Números: %1/%2 à %3 - %4")
                             .arg(i.serie)
                             .arg(i.numeracaoInicial)
                             .arg(i.numeracaoFinal)
                             .arg(textoErro(std::current_exception()));
            }
        }
    }
    // Notes are written in the order the repository returned them, and their errors follow those
    // of the voided ranges.
    for (const NotaFiscalDto& n : notas) {
        try {
            addNotaFiscalZip(n);
        } catch (...) {
            erros << QStringLiteral("%1 Série/Número: %2/%3 - %4")
                         .arg(Modelo::descricao(n.modelo))
                         .arg(n.serie)
                         .arg(n.numero)
                         .arg(textoErro(std::current_exception()));
        }
    }
    return ExportarXmlPastas{nomeZip, pastas, erros};
}
