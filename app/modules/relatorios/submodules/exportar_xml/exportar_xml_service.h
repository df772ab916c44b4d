#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"

class INotaFiscalRepositoryLocal;
class INotaFiscalInutilizacaoRepositoryLocal;

// The archive of one export and the lines of the documents that could not be exported.
struct ExportarXmlResponse {
    QString file;
    QStringList erros;
};

// The folders of one export, written and not yet archived.
struct ExportarXmlPastas {
    QString nomeZip;
    QStringList pastas;
    QStringList erros;
};

// The distributable XML of the period's fiscal documents, rebuilt from the stored exchanges into
// one ZIP archive. Plain synchronous work: the caller runs it off the UI thread.
class ExportarXmlService {
public:
    ExportarXmlService(std::shared_ptr<INotaFiscalRepositoryLocal> notas,
                       std::shared_ptr<INotaFiscalInutilizacaoRepositoryLocal> inutilizacoes);

    // From the first day at 00:00 up to, not including, the day after the last: a note of the
    // last second's fraction is still in. AppException "Nenhuma nota fiscal encontrada neste
    // período." when there is nothing; file-system failures end the export.
    ExportarXmlResponse createZipFileExportarXml(QDate dataInicial, QDate dataFinal) const;
    // The first half: the category folders prepared and filled.
    ExportarXmlPastas escreverPastas(QDate dataInicial, QDate dataFinal) const;

    // Authorised, cancelled and denied notes with both authorisation XMLs, newest first.
    std::vector<NotaFiscalDto> getNotaFiscalPeriodo(const QDateTime& inicio, const QDateTime& antesDe) const;
    std::vector<NotaFiscalInutilizacaoDto> getNotaFiscalInutilizacaoPeriodo(const QDateTime& inicio, const QDateTime& antesDe) const;

private:
    std::shared_ptr<INotaFiscalRepositoryLocal> notas_;
    std::shared_ptr<INotaFiscalInutilizacaoRepositoryLocal> inutilizacoes_;
};

// The documents themselves: each the stored elements copied byte for byte into their wrapper.
// Each throws AppException (or XmlInvalidoException) with the reason.
namespace ExportarXmlDocumentos {
// nfeProc versao "4.00" of the sent NFe and its protNFe; no XML declaration.
QByteArray nfeProc(const DadosEnvioNotaFiscal& autorizacao);
// procEventoNFe versao "1.00" of the first evento and the first retEvento; no XML declaration.
QByteArray procEventoNFe(const DadosEnvioNotaFiscal& cancelamento);
// The declaration, then ProcInutNFe versao "4.00" of inutNFe and retInutNFe (the root's name as
// the official schema and the library's builder write it).
QByteArray procInutNFe(const DadosEnvioNotaFiscal& inutilizacao);
// "1_000000025a000000037.xml".
QString nomeInutilizacao(const NotaFiscalInutilizacaoDto& inutilizacao);
}  // namespace ExportarXmlDocumentos
