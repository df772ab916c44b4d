// The DF-e distribution query by NSU and the recipient manifestation of NotaFiscalCompraService.

#include <algorithm>

#include "assinex/src/signature_helper.h"
#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/nfe/enum_modelo.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/dfe_eventos.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "utilvano/utils/uf.h"

using fiskaro::XmlElement;

namespace {

// Upper limit of events in one request; manifestarDFe slices its work by it, so 45 notes go out as
// 20, 20 and 5.
constexpr size_t kEventosPorLote = 20;
const QString kOperacaoManifestacao = QStringLiteral("ManifestacaoRealizada");

// Keeps the digits and drops the rest, so "123.456-7" becomes "1234567". An absent value gives an
// empty string, which the length checks of the callers then see as size 0.
QString apenasDigitos(const std::optional<QString>& texto)
{
    QString out;
    for (QChar c : texto.value_or(QString()))
        if (c.isDigit()) out += c;
    return out;
}

// Reads an NSU from an answer in base 10, so the leading zeros of "000000000000150" do no harm and
// give 150. A missing or unreadable text gives 0 instead of an error.
qint64 inteiroOuZero(const fiskaro::Texto& texto)
{
    if (!texto) return 0;
    bool ok = false;
    const qint64 v = texto->trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Rethrows the stored exception in order to sort it by type. Handlers are tried from top to
// bottom, so DFeError has to stay first for its toString to be used even if a later handler would
// match it too.
QString textoDa(const std::exception_ptr& falha)
{
    try {
        std::rethrow_exception(falha);
    } catch (const DFeError& e) {
        return e.toString();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

// Values that requisitos has already checked for presence, so the code that receives them needs no
// further test for a missing company, configuration, web service or certificate.
struct Requisitos {
    DadosEmpresaDto empresa;
    NfeConfigDto config;
    NFeWebServiceConfigurationDto linha;
    Certificate certificado;
};

// The four checks both operations make before any request, in this order.
Requisitos requisitos(const NotaFiscalCompraDfeFontes& f)
{
    // A source that was not supplied counts the same as one that returns nothing: both end in the
    // exception of that step. Every source below is tested in this way before it is called.
    std::optional<DadosEmpresaDto> empresa = f.dadosEmpresa ? f.dadosEmpresa() : std::nullopt;
    if (!empresa) throw ExcDadosEmpresaInvalido(QStringLiteral("Os dados da empresa não foram cadastrados."));
    std::optional<NfeConfigDto> config = f.nfeConfig ? f.nfeConfig() : std::nullopt;
    if (!config) throw AppException(QStringLiteral("As configurações da nota fiscal não foram cadastradas."));
    // An unset ambiente falls back to producao here and again in ambienteTexto. The two defaults
    // must stay equal, or the request would name another environment than the one whose web
    // service is used.
    std::optional<NFeWebServiceConfigurationDto> linha =
        f.webServices ? f.webServices->getWebServiceNFe(config->ambiente.value_or(EnumAmbiente::producao), EnumModelo::NFe)
                      : std::nullopt;
    if (!linha) throw AppException(QStringLiteral("As configurações do DF-e não foram encontradas."));
    std::optional<Certificate> certificado = f.certificado ? f.certificado() : std::nullopt;
    if (!certificado) throw AppException(QStringLiteral("O certificado digital não foi selecionado."));
    return {std::move(*empresa), std::move(*config), std::move(*linha), std::move(*certificado)};
}

QString ambienteTexto(const NfeConfigDto& config)
{
    return QString::number(static_cast<int>(config.ambiente.value_or(EnumAmbiente::producao)));
}

// One document of an answer waiting to be stored, with the NSU it came under.
struct Recebida {
    NotaFiscalCompraDto nota;
    QString nsu;
};

// Tells a note known from its summary from one that already carries its document.
// _documentoLocalizado uses it to let the full document replace the summary.
bool semXml(const NotaFiscalCompraDto& n) { return !n.xmlCompactado; }

}  // namespace

// The clock can be supplied through dfe_. The check of the next allowed query, its rescheduling
// and the time of the manifestation events all read it from here, so they follow one clock.
QDateTime NotaFiscalCompraService::agora() const { return dfe_.agora ? dfe_.agora() : QDateTime::currentDateTime(); }

// Returns the supplied receiver or a shared default one. The default is static because the caller
// gets a reference that must outlive this call.
IDfeEventos& NotaFiscalCompraService::eventos() const
{
    static DfeEventosColeta coleta;
    return dfe_.eventos ? *dfe_.eventos : coleta;
}

void NotaFiscalCompraService::onPatchBaseCentralizada(const JsonPatchDocument& document) { sinc_->updatePatch(document); }

// Chooses between update and insert by looking the id up inside the caller's transaction, so rows
// written earlier in that transaction are seen. The caller commits.
void NotaFiscalCompraService::saveOrUpdateInTransactionLocal(NotaFiscalCompraDto& nota, Transaction& txn)
{
    if (notas_->dataExists(nota.base.id, &txn)) notas_->updateInTransaction(nota, txn, false);
    else notas_->saveInTransaction(nota, txn, false);
}

// Builds the request that asks for the documents after dfe.ultNSU. It throws before anything is
// sent if the state of the company's city is unknown or if its document has neither 11 nor 14
// digits.
XmlElement NotaFiscalCompraService::_montarXmlConsultaDFe(const DadosEmpresaDto& empresa, const NfeConfigDto& config,
                                                          const DfeConfigDto& dfe) const
{
    const std::optional<utilvano::UF> uf =
        utilvano::UF::getBySigla(empresa.endereco.cidade ? empresa.endereco.cidade->siglaEstado : std::nullopt);
    if (!uf) throw AppException(QStringLiteral("O estado da cidade da empresa não foi encontrado."));
    // The stored document is digits only; a masked one in memory is read the same way.
    const QString documento = apenasDigitos(empresa.cpfCnpj);
    if (documento.size() != 14 && documento.size() != 11)
        throw AppException(QStringLiteral("O CPF/CNPJ da empresa deve ter 11 ou 14 dígitos."));
    fiskaro::DistDFeInt d;
    d.tpAmb = ambienteTexto(config);
    d.cUFAutor = QString::number(uf->codigo());
    // The length decides which of the two elements is filled: 14 digits go to CNPJ, and 11, the
    // one other length let through above, go to CPF.
    if (documento.size() == 14) d.CNPJ = documento;
    else d.CPF = documento;
    // Pads the number with zeros on the left to 15 characters, so 1234 is sent as 000000000001234.
    d.ultNSU = QStringLiteral("%1").arg(dfe.ultNSU, 15, 10, QLatin1Char('0'));
    return d.build();
}

// Queries in cycles until the last NSU reaches the highest one, storing the position after each
// answer, and then manifests the notes still pending. A failure is kept, logged and reported, and
// is thrown again at the end, so the caller still learns of it.
void NotaFiscalCompraService::consultarDFe()
{
    QString log = QStringLiteral("------\nInicio da consulta de DFe\n------");
    std::exception_ptr falha;
    try {
        const Requisitos r = requisitos(dfe_);
        if (!dfe_.dfeConfig) throw AppException(QStringLiteral("As configurações do DF-e não foram encontradas."));
        const NFeWebService ws(r.certificado, r.linha, dfe_.opcoes ? dfe_.opcoes() : NFeWebService::opcoesDaInstalacao());

        DfeConfigDto dfe;
        // With the centralized base the position and the next allowed time come from the cloud,
        // because several devices share them. The time is checked on this branch; the local branch
        // goes straight on.
        if (BaseCentralizadaContext::ativada()) {
            dfe = dfe_.dfeConfig->getConfigCloud();
            if (!dfe.podeConsultar(agora()))
                throw AppException(QStringLiteral("Não é possível consultar no momento pois outro dispositivo já realizou a consulta."));
        } else {
            dfe = dfe_.dfeConfig->getConfig();
        }

        int ciclo = 1;
        int total = 0;
        // The body runs at least once and reads dfe afresh on each pass. If 100 was sent and the
        // answer says ultNSU 150 and maxNSU 320, the next pass asks from 150; an answer of 320 and
        // 320 ends the loop.
        do {
            // Kept apart because dfe.ultNSU is overwritten before the error details are used, and
            // those details must show the NSU that was asked for.
            const qint64 enviado = dfe.ultNSU;
            const XmlElement pedido = _montarXmlConsultaDFe(r.empresa, r.config, dfe);
            const fiskaro::RetDistDFeInt retorno = fiskaro::RetDistDFeInt::fromElement(ws.consultarDFe(pedido));
            const QString cStat = retorno.cStat.value_or(QString());
            const QString xMotivo = retorno.xMotivo.value_or(QString());
            log += QStringLiteral("\nConsultou na SEFAZ (%1) vezes:").arg(ciclo);
            log += QStringLiteral("\nDados do envio da consulta:");
            // These two lines must come before the answer is applied to dfe: they record the
            // position the request started from, while the later pair records what came back.
            log += QStringLiteral("\n  UltNSU: %1").arg(dfe.ultNSU);
            log += QStringLiteral("\n  MaxNSU: %1").arg(dfe.maxNSU);
            log += QStringLiteral("\n----");
            log += QStringLiteral("\nDados do retorno da consulta:");
            log += QStringLiteral("\n  CStat: ") + cStat;
            log += QStringLiteral("\n  XMotivo: ") + xMotivo;
            log += QStringLiteral("\n  UltNSU: ") + retorno.ultNSU.value_or(QString());
            log += QStringLiteral("\n  MaxNSU: ") + retorno.maxNSU.value_or(QString());
            log += QStringLiteral("\n-----------------------------");

            const qint64 maxNSU = inteiroOuZero(retorno.maxNSU);
            const qint64 ultNSU = inteiroOuZero(retorno.ultNSU);
            const QString mensagem = cStat + QStringLiteral(" - ") + xMotivo;
            const QString detalhes = QStringLiteral("UltNSU consultado: %1\nMaxNSU: %2\nUltNSU: %3").arg(enviado).arg(maxNSU).arg(ultNSU);
            // Stores the position and the next allowed query time together. dfe is replaced by the
            // saved form, which is also what the loop condition reads, so a caller that does not
            // throw continues from the stored values.
            const auto guardar = [&](qint64 ult) {
                dfe.ultNSU = ult;
                dfe.maxNSU = maxNSU;
                dfe.adicionarMinutosProximaConsulta(agora());
                dfe = dfe_.dfeConfig->saveOrUpdate(dfe);
            };
            const auto& documentos = retorno.loteDistDFeInt.docZip;
            if (cStat == u"138") {
                // Compares the schema name without its version, as _documentoLocalizado does, so
                // the counts in the log follow the same grouping as the processing.
                const auto quantos = [&](const char* schema) {
                    return std::count_if(documentos.begin(), documentos.end(),
                                         [&](const fiskaro::DocZip& d) { return d.schemaSemVersao() == QLatin1String(schema); });
                };
                log += QStringLiteral("\nDocumentos localizados: %1").arg(documentos.size());
                log += QStringLiteral("\nDocumentos resNFeSchema: %1").arg(quantos("resNFe"));
                log += QStringLiteral("\nDocumentos procNFeSchema: %1").arg(quantos("procNFe"));
                log += QStringLiteral("\nDocumentos resEventoSchema: %1").arg(quantos("resEvento"));
                log += QStringLiteral("\n-----------------------------");
                // Updates dfe by reference and appends refused documents to the log. It stores the
                // position itself, in the same transaction as the notes, which is why guardar is
                // not called on this branch.
                _documentoLocalizado(retorno, dfe, log);
            } else if (cStat == u"137") {
                log += QStringLiteral("\nNenhum documento localizado para o NSU informado");
                guardar(ultNSU);
                // An empty answer ends the query as a DFeError once nothing lies ahead. If maxNSU
                // is still higher, for example 320 against 150, the loop goes on from 150. The
                // position is saved before the throw, so it survives the failure.
                if (maxNSU <= ultNSU) throw DFeError(mensagem, detalhes);
            } else if (cStat == u"656") {
                log += QStringLiteral("\nRejeição: Consumo indevido");
                guardar(0);
                throw DFeError(mensagem, detalhes);
            } else {
                log += QStringLiteral("\nErro ao consultar DFe não tratado");
                guardar(ultNSU);
                throw DFeError(mensagem, detalhes);
            }
            ++ciclo;
            // Counts the documents received, including those that were skipped or refused, and not
            // the notes stored.
            total += static_cast<int>(documentos.size());
        } while (dfe.maxNSU > dfe.ultNSU);

        log += QStringLiteral("\n------\nFim da consulta de DFe\n------");
        eventos().consultaDFe(total);
        // The pending notes are read after the last cycle, so notes stored by this query are among
        // the candidates.
        manifestarDFe(notas_->getAllNotasSemManifestacao());
        return;
    } catch (...) {
        // Holding the exception lets the steps below run outside the handler and still pass on the
        // original failure with its type.
        falha = std::current_exception();
    }

    const QString texto = textoDa(falha);
    Logger::saveConsultaDfeLogFile(texto + QLatin1Char('\n') + log);
    eventos().consultaDfeErro(texto, log, Logger::currentStackTrace());
    // The manifestation runs after a failure too; its own failure is the one passed on.
    manifestarDFe(notas_->getAllNotasSemManifestacao());
    std::rethrow_exception(falha);
}

// Turns one answer into notes in three stages: collect them in memory, store them together with
// the new position, then report what was refused. On success dfe holds the new position; if
// storing fails it goes back to the old one and the failure is thrown.
void NotaFiscalCompraService::_documentoLocalizado(const fiskaro::RetDistDFeInt& retorno, DfeConfigDto& dfe, QString& log)
{
    // Copy of the position before this answer, needed to undo the change to dfe if storing fails.
    const DfeConfigDto enviada = dfe;
    std::vector<Recebida> lista;
    struct Recusa {
        QString nsu, schema, erro;
    };
    std::vector<Recusa> recusas;
    // Drops the entries of one key that were collected earlier from this answer. With
    // apenasSemXml, entries that carry their document stay. Rows already in the database are not
    // touched.
    const auto removerChave = [&](const QString& chave, bool apenasSemXml) {
        lista.erase(std::remove_if(lista.begin(), lista.end(),
                                   [&](const Recebida& r) { return r.nota.chaveAcesso == chave && (!apenasSemXml || semXml(r.nota)); }),
                    lista.end());
    };

    for (const fiskaro::DocZip& doc : retorno.loteDistDFeInt.docZip) {
        const QString tipo = doc.schemaSemVersao().value_or(QString());
        const QString nsu = doc.NSU.value_or(QString());
        // Each document has its own try: one that cannot be read or fails a check is noted in
        // recusas with its NSU, and the rest of the answer is still processed.
        try {
            if (tipo == u"resNFe" && doc.resNfe) {
                const fiskaro::ResNfe& res = *doc.resNfe;
                if (res.tpNF != QStringLiteral("1")) continue;
                const QString chave = res.chNFe.value_or(QString());
                validarChaveAcesso(chave);
                // A summary adds nothing to a note that is already stored, with or without its
                // document, so it must not overwrite it.
                if (notas_->getByChaveAcesso(chave)) continue;
                lista.push_back({NotaFiscalCompraDto::fromResNfe(res), nsu});
            } else if (tipo == u"procNFe" && doc.nfeProc) {
                const fiskaro::NFeProc& proc = *doc.nfeProc;
                const fiskaro::InfNFe* inf = proc.nfe && proc.nfe->infNFe ? &*proc.nfe->infNFe : nullptr;
                if (!inf || !inf->ide || inf->ide->tpNF != QStringLiteral("1")) continue;
                // The key is read from the protocol and then compared with the Id of the document
                // itself: for key K that Id has to be "NFe" followed by K.
                const QString chave = proc.protNFe ? proc.protNFe->infProt.chNFe.value_or(QString()) : QString();
                validarChaveAcesso(chave);
                // The protocol must speak of the document it carries.
                if (doc.infNFeId != QString(QStringLiteral("NFe") + chave))
                    throw AppException(QStringLiteral("A chave de acesso do protocolo não confere com a da nota fiscal."));
                std::optional<NotaFiscalCompraDto> armazenada = notas_->getByChaveAcesso(chave);
                // A stored note that has its document is complete and is left alone. One known
                // from its summary goes on and is completed below.
                if (armazenada && armazenada->xmlCompactado) continue;
                // Built before anything leaves the list: a refused document changes nothing.
                NotaFiscalCompraDto nota;
                if (!armazenada) {
                    nota = NotaFiscalCompraDto::fromNfeProc(proc, doc.xml);
                } else {
                    (void)NotaFiscalCompraDto::fromNfeProc(proc, doc.xml);  // the same checks as a new one
                    // Starting from the stored note keeps its id, so saving updates that row
                    // instead of adding a second one. Only the document, the situation and the
                    // manifestation mark change.
                    nota = *armazenada;
                    nota.xmlCompactado = doc.xml;
                    nota.situacao = EnumSituacaoNotaFiscalCompra::entradaPendente;
                    nota.manifestacaoRealizada = true;
                }
                // Runs while the note is still outside the list: if it throws, the summary
                // collected earlier stays in place. Swapping it with the removal below would lose
                // that summary.
                compactarXML(nota);
                removerChave(chave, true);
                lista.push_back({std::move(nota), nsu});
            } else if (tipo == u"resEvento" && doc.resEvento) {
                // Removes the note of that key even if it carries its document, provided it came
                // earlier in this same answer.
                if (doc.resEvento->tpEvento == QStringLiteral("110111")) removerChave(doc.resEvento->chNFe.value_or(QString()), false);
            }
        } catch (const std::exception&) {
            recusas.push_back({nsu, tipo, textoDa(std::current_exception())});
        }
    }

    // The position advances even when some documents were refused, so those are not asked for
    // again. The entries in recusas are what remains of them.
    dfe.ultNSU = inteiroOuZero(retorno.ultNSU);
    dfe.maxNSU = inteiroOuZero(retorno.maxNSU);
    dfe.adicionarMinutosProximaConsulta(agora());

    try {
        std::vector<NotaFiscalCompraDto> notas;
        notas.reserve(lista.size());
        for (const Recebida& r : lista) notas.push_back(r.nota);
        if (BaseCentralizadaContext::ativada()) {
            // The server gets the notes and the position before any local transaction is opened.
            // Its reply then replaces both, so the local base stores what the server returned and
            // not what was collected here.
            NotasConsultadas resposta = sinc_->enviarNotasConsultadas(notas, dfe);
            dfe = resposta.dfeConfig;
            lista.clear();
            // The reply carries no NSU for each note, so a refusal below is reported with an empty
            // one.
            for (NotaFiscalCompraDto& n : resposta.notasFiscais) lista.push_back({std::move(n), QString()});
        }
        auto db = SQFLiteHelper::getDb();
        // Position and notes share one transaction. If the position were committed apart, a
        // failure between the two would skip documents that had never been stored.
        Transaction txn(*db);
        dfe_.dfeConfig->saveOrUpdateInTransactionLocal(dfe, txn);
        for (Recebida& r : lista) {
            // The duplicate check of the table refuses one record, not the answer.
            Transaction ponto(*db);
            try {
                saveOrUpdateInTransactionLocal(r.nota, ponto);
                ponto.commit();
            } catch (const AppException& e) {
                // The duplicate is recognised by its message text, so this literal has to match
                // the message raised by the table. Any other AppException is thrown on and gives
                // up the whole answer.
                if (e.message().trimmed() != QStringLiteral("Nota fiscal já importada.")) throw;
                ponto.rollback();
                recusas.push_back({r.nsu, QStringLiteral("nota_fiscal_compra"), e.message()});
            }
        }
        txn.commit();
    } catch (...) {
        // The answer is lost; the next query asks from the same NSU again.
        const std::exception_ptr falha = std::current_exception();
        // Restores the old NSU but still sets a new waiting time, so the repeated query does not
        // follow at once.
        dfe = enviada;
        dfe.adicionarMinutosProximaConsulta(agora());
        try {
            dfe = dfe_.dfeConfig->saveOrUpdate(dfe);
        } catch (...) {
            // The first failure is the one that counts.
        }
        std::rethrow_exception(falha);
    }

    // Reported after the commit, so a failed store sends none of these: its documents will come
    // again with the next query.
    for (const Recusa& r : recusas) {
        const QString texto = QStringLiteral("Documento ignorado na consulta de DFe\nNSU: %1\nSchema: %2\nErro: %3").arg(r.nsu, r.schema, r.erro);
        log += QStringLiteral("\nDocumento ignorado (NSU %1): %2").arg(r.nsu, r.erro);
        Logger::saveConsultaDfeLogFile(texto);
        eventos().consultaDfeErro(texto, log, QString());
    }
}

// Builds one signed event for each note, all of the same type and with the same time. Company,
// configuration and certificate are those already checked by requisitos.
XmlElement NotaFiscalCompraService::_montarXmlManifestacaoDFe(EnumTipoManifestacao tipo, const std::vector<NotaFiscalCompraDto>& notas,
                                                              const DadosEmpresaDto& empresa, const NfeConfigDto& config,
                                                              const Certificate& certificado) const
{
    const QString codigo = QString::number(static_cast<int>(tipo));
    const QString documento = apenasDigitos(empresa.cpfCnpj);
    // One signer is shared by all events of the batch; each event holds a reference to it until
    // the batch is built.
    const auto assinante = std::make_shared<SignatureHelper>(QStringLiteral("infEvento"), certificado, true);
    const QDateTime dhEvento = agora();
    fiskaro::EnvEvento lote;
    lote.versao = QStringLiteral("1.00");
    lote.idLote = QStringLiteral("000000000000000");
    for (const NotaFiscalCompraDto& nota : notas) {
        fiskaro::InfEvento::Args inf;
        // Joins the event code and the access key, the same values written below to tpEvento and
        // chNFe, so a change to one place has to be made in the other.
        inf.Id = QStringLiteral("ID") + codigo + nota.chaveAcesso + QStringLiteral("01");
        inf.cOrgao = QStringLiteral("91");
        inf.tpAmb = ambienteTexto(config);
        if (documento.size() == 14) inf.CNPJ = documento;
        else if (documento.size() == 11) inf.CPF = documento;
        inf.chNFe = nota.chaveAcesso;
        inf.dhEvento = dhEvento;
        inf.tpEvento = codigo;
        inf.detEvento = fiskaro::DetEvento(descricaoTipoManifestacao(tipo), {});
        fiskaro::Evento::Args ev;
        ev.versao = QStringLiteral("1.00");
        ev.infEvento = fiskaro::InfEvento(inf);
        ev.signatureProcessor = assinante;
        lote.evento.emplace_back(std::move(ev));
    }
    return lote.build();
}

// Sends the notes in rounds: first as cienciaOperacao, then once more as confirmacaoOperacao for
// those answered with 596. An empty list returns before the requirements are checked, so a missing
// certificate does not matter when there is nothing to send.
void NotaFiscalCompraService::manifestarDFe(const std::vector<NotaFiscalCompraDto>& notas)
{
    if (notas.empty()) return;
    const Requisitos r = requisitos(dfe_);
    const NFeWebService ws(r.certificado, r.linha, dfe_.opcoes ? dfe_.opcoes() : NFeWebService::opcoesDaInstalacao());

    std::vector<NotaFiscalCompraDto> trabalho = notas;
    EnumTipoManifestacao tipo = EnumTipoManifestacao::cienciaOperacao;
    while (!trabalho.empty()) {
        std::vector<Operations> operacoes;
        std::vector<NotaFiscalCompraDto> novamente;
        for (size_t inicio = 0; inicio < trabalho.size(); inicio += kEventosPorLote) {
            // The end is capped at the list size, so the last batch may be shorter: with 45 notes
            // and a start of 40 it ends at 45.
            const auto fim = trabalho.begin() + qsizetype(std::min(trabalho.size(), inicio + kEventosPorLote));
            const std::vector<NotaFiscalCompraDto> lote(trabalho.begin() + qsizetype(inicio), fim);
            const XmlElement pedido = _montarXmlManifestacaoDFe(tipo, lote, r.empresa, r.config, r.certificado);
            const fiskaro::RetEnvEvento resposta = fiskaro::RetEnvEvento::fromElement(ws.manifestarDFe(pedido));
            // This status concerns the batch as a whole. The result of each note is read from its
            // own entry below.
            if (resposta.cStat != QStringLiteral("128")) throw AppException(resposta.xMotivo.value_or(QString()));
            for (const fiskaro::RetEvento& ret : resposta.retEvento) {
                const QString chave = ret.infEvento ? ret.infEvento->chNFe.value_or(QString()) : QString();
                const QString cStat = ret.infEvento ? ret.infEvento->cStat.value_or(QString()) : QString();
                // Answers are matched by access key and not by position, so their order does not
                // matter. An entry without a key matches no note.
                const auto achada = std::find_if(trabalho.begin(), trabalho.end(),
                                                 [&](const NotaFiscalCompraDto& n) { return ret.infEvento && ret.infEvento->chNFe && n.chaveAcesso == chave; });
                const bool encontrada = achada != trabalho.end();
                // Collects the mark instead of writing it, so that the server and the local base
                // receive the marks of the round together. It uses achada, so it may be called
                // only when encontrada is true.
                const auto marcar = [&] {
                    Operations op;
                    op.path = kOperacaoManifestacao;
                    op.value = true;
                    op.id = achada->base.id.value_or(QString());
                    operacoes.push_back(std::move(op));
                };
                if (cStat == u"135" || cStat == u"136" || cStat == u"573") {
                    if (encontrada) marcar();
                } else if (cStat == u"596") {
                    // The type check limits the repetition: in the second round tipo is
                    // confirmacaoOperacao, so nothing is added to novamente and the loop ends
                    // after two rounds at most.
                    if (encontrada && tipo == EnumTipoManifestacao::cienciaOperacao) novamente.push_back(*achada);
                } else {
                    // Not sent again: an unknown answer would otherwise repeat after every query.
                    if (encontrada) marcar();
                    eventos().manifestacaoDfe(cStat, chave, tipo);
                }
            }
        }
        trabalho.clear();
        if (!operacoes.empty()) {
            // Runs before the local transaction opens: if it throws, no local mark is written, and
            // the database is not held during the call.
            if (BaseCentralizadaContext::ativada()) updatePatch(operacoes);
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            for (const Operations& op : operacoes) notas_->updateManifestacaoRealizada(op.id, txn, true);
            txn.commit();
        }
        if (!novamente.empty()) {
            // The list was emptied above, so without this refill the while condition ends the
            // loop. The type changes together with the list, as the next round sends the same
            // notes under another event.
            trabalho = std::move(novamente);
            tipo = EnumTipoManifestacao::confirmacaoOperacao;
        }
    }
}
