/*
 * Issues, queries, voids and cancels fiscal notes with the tax authority (SEFAZ) and keeps the
 * local table in step with its answers. A note is stored before it is sent; the answer is matched
 * against its key and environment, kept as XML on the note, read by verificaCStat and stored
 * again. An exchange whose outcome is unknown leaves the note undefined or in processing, and
 * pending. consultar and aplicarConsulta later turn the authority's word into a status, on a new
 * attempt or in the start-up pass. Repositories, clock, certificate, web client and hooks come
 * from d_, which the constructor completes.
 */
#include "modules/nota_fiscal/nota_fiscal_service.h"

#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/coleta_dados/coleta_erros_util.h"
#include "modules/nota_fiscal/conectividade_por_par.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include "assinex/src/signature_helper.h"
#include "fiskaro/src/evento/evento.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/nota_fiscal/reconciliacao_notas_fiscais.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "shared/danfe/danfe.h"
#include "shared/utils/temp_directory.h"
#include "utilvano/utils/uf.h"

#include "certano/src/certificate.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/exc_rejeicao.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/shared/fiskaro_connection_exception.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "fiskaro/src/xml/xml_trecho.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_live_copy.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/connectivity/connectivity_utils.h"

using namespace fiskaro;

namespace {

const QString kSemConfiguracoes = QStringLiteral("As configurações da nota fiscal não foram cadastradas.");
// Shown when the request may have reached the authority and the answer was lost. kSemAcesso is for
// a request that did not leave, and kComunicacao for the other failures of an exchange, whose own
// text goes to the log.
const QString kTempoEsgotado = QStringLiteral("Tempo de espera de resposta excedido.");
const QString kComunicacao = QStringLiteral("Não foi possível realizar uma comunicação estável com o servidor da SEFAZ.");
const QString kSemAcesso = QStringLiteral("Não foi possível conectar ao servidor da SEFAZ.");

// The request never left (connection refused, or the name did not resolve): no answer was lost.
bool naoAlcancada(const std::exception& e)
{
    const auto* s = dynamic_cast<const FiskaroSocketException*>(&e);
    return s && (s->codigo() == 6 || s->codigo() == 7);  // libcurl's COULDNT_RESOLVE_HOST, COULDNT_CONNECT
}

// Shared by verificaCStat and consultar, so a denial gives the same status whether it is read from
// the authorisation answer or from a later query.
bool ehDenegacao(const QString& codigo)
{
    return codigo == u"110" || codigo == u"301" || codigo == u"302" || codigo == u"303";
}

// Undefined without a receipt number, in processing with one: what a failed exchange leaves.
EnumSituacaoNotaFiscal situacaoPorRecibo(const NotaFiscalDto& nota)
{
    // Either result counts as unknown to transmitir, which then asks before sending again, and
    // both are picked up by nfIndefinidasDoDispositivo for the start-up pass.
    return nota.nRec && !nota.nRec->isEmpty() ? EnumSituacaoNotaFiscal::loteEmProcessamento : EnumSituacaoNotaFiscal::indefinida;
}

// An AppException carries its text as a QString, so it is taken from message(). Other exceptions
// are read through what() as UTF-8, which keeps the accents.
QString textoDe(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->message();
    return QString::fromUtf8(e.what());
}

// An answer that is not for the note asked about: it counts as no answer at all.
class RespostaAlheia : public std::runtime_error {
public:
    // Being a runtime_error, it reaches the handlers for std::exception in transmitir and
    // consultarLoteNFe, which keep the note pending. In cancelar it counts as a lost answer, so
    // the event that was sent stays on the note.
    explicit RespostaAlheia(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

QString tpAmbDe(EnumAmbiente a) { return QString::number(static_cast<int>(a)); }

// An empty status compares unequal to all three values, so a note without a status is not settled.
// gravar relies on this test to clear the pending mark.
bool situacaoFinal(const std::optional<EnumSituacaoNotaFiscal>& s)
{
    return s == EnumSituacaoNotaFiscal::autorizada || s == EnumSituacaoNotaFiscal::denegada || s == EnumSituacaoNotaFiscal::cancelada;
}

void conferirAmbiente(const Texto& tpAmb, const QString& esperado, const QString& onde)
{
    // An answer without tpAmb passes; one that names another environment is refused. With
    // production expected as 1, a tpAmb of 2 throws and the status in that answer is not applied
    // to the note.
    if (tpAmb && tpAmb->trimmed() != esperado)
        throw RespostaAlheia(QStringLiteral("Resposta da SEFAZ desconsiderada: %1 com tpAmb %2, esperado %3.").arg(onde, *tpAmb, esperado));
}

void conferirChave(const Texto& chave, const QString& esperada, const QString& onde)
{
    // Stricter than the environment: an absent key becomes an empty text, differs from the
    // expected key and is refused. A protocol that does not say which note it is for cannot settle
    // one.
    if (chave.value_or(QString()).trimmed() != esperada)
        throw RespostaAlheia(
            QStringLiteral("Resposta da SEFAZ desconsiderada: %1 da chave \"%2\", esperada %3.").arg(onde, chave.value_or(QString()), esperada));
}

// The authorisation answer is this note's, in this environment.
void conferirAutorizacao(const RetEnviNFe& ret, const NotaFiscalDto& nota, const QString& tpAmb)
{
    // The batch's environment is compared before anything else, because an answer that carries
    // just a receipt has no protocol and this is all there is to match.
    conferirAmbiente(ret.tpAmb, tpAmb, QStringLiteral("retorno do lote"));
    if (!ret.protNFe) return;
    conferirAmbiente(ret.protNFe->infProt.tpAmb, tpAmb, QStringLiteral("protocolo"));
    conferirChave(ret.protNFe->infProt.chNFe, nota.chaveAcesso, QStringLiteral("protocolo"));
}

// The key a 539 names: "... [chNFe: 3524...]".
QString chaveDoMotivo(const QString& motivo)
{
    // Traced on "[chNFe: 3524...]": i is the start of "chNFe" and i + 5 the colon after it. The
    // colon and the space are skipped because no digit was collected yet, then digits are taken
    // until 44 are there or another character ends the run.
    const qsizetype i = motivo.indexOf(QStringLiteral("chNFe"));
    if (i < 0) return QString();
    QString chave;
    for (qsizetype p = i + 5; p < motivo.size() && chave.size() < 44; ++p) {
        if (motivo[p].isDigit()) chave += motivo[p];
        else if (!chave.isEmpty()) break;
    }
    // A run shorter than 44 digits gives an empty text, which tratarNumeroTomado takes as no key
    // named, so a cut message does not lead to a lookup with half a key.
    return chave.size() == 44 ? chave : QString();
}

// A cancellation sent whose answer was never stored: the event may be registered at any moment.
bool cancelamentoPendente(const NotaFiscalDto& n)
{
    // A protocol that is absent and one stored as 0 both mean that no registration is known.
    // cancelar depends on this: it stores the event in xmlEnviado before sending it and clears
    // cancelamento when the authority refuses it, which makes the answer here false again.
    return n.situacao != EnumSituacaoNotaFiscal::cancelada && n.cancelamento.xmlEnviado && !n.cancelamento.xmlEnviado->isEmpty() &&
           n.cancelamento.protocolo.value_or(0) == 0;
}

// 539 (the number is another key's) and 206 (the number was voided): the authority holds the
// number, so it is never handed out again.
bool numeroTomado(const QString& codigo) { return codigo == u"539" || codigo == u"206"; }

// The authority's protNFe exactly as it came (signed, attributes in its order), when it can be
// copied: unprefixed, in the NF-e namespace wherever it is placed, every prefix declared inside it,
// and saying what was read and checked. Otherwise none, and the rebuilt one is kept.
std::optional<QByteArray> protocoloOriginal(const QByteArray& fonte, QByteArrayView resultado, const ProtNFe& lido)
{
    // Works on the bytes received. resultado names the element under which the protNFe is looked
    // for, and lido is the same protocol as already parsed and matched to the note.
    if (fonte.isEmpty()) return std::nullopt;
    try {
        const XmlTrecho documento(fonte);
        const std::optional<QByteArrayView> bruto = documento.filhoDoPrimeiro(resultado, "protNFe");
        if (!bruto) return std::nullopt;
        const QByteArray copia = bruto->toByteArray();
        // The copy is parsed again inside a bare wrapper that supplies just the NF-e default
        // namespace. This shows what the bytes mean once they are taken out of the answer, where
        // declarations of the outer elements no longer apply.
        const XmlElement proc = parseXml(QByteArrayLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\">") + copia +
                                         QByteArrayLiteral("</nfeProc>"));
        const XmlElement* prot = proc.firstChild();
        if (!prot || prot->name() != u"protNFe" || prot->attribute(QStringLiteral("xmlns")).value_or(kNFeNamespace) != kNFeNamespace)
            return std::nullopt;
        // Both sides are compared in their rebuilt form, so attribute order or spacing in the
        // original does not matter, while a field that reads differently rejects the copy.
        if (ProtNFe::fromElement(*prot).build() != lido.build()) return std::nullopt;
        return copia;
    } catch (const std::exception& e) {
        // Logged and not thrown: the authority has already answered, and failing to copy its bytes
        // must not turn an authorised note into a failed exchange. The caller stores the rebuilt
        // protocol.
        Logger::saveLogFile(QStringLiteral("Protocolo da SEFAZ guardado como lido: ") + QString::fromUtf8(e.what()), QString(), true);
        return std::nullopt;
    }
}

// The nfeProc of the stored messages' own bytes (the signed NFe and the authority's protNFe);
// none when a root is not the plain NF-e form the copies keep their meaning in.
std::optional<QByteArray> procComoVeio(const QByteArray& xmlEnviado, const QByteArray& xmlRetornado)
{
    // gerarArquivosDanfe writes this to the XML file when it can be made and otherwise falls back
    // to a document rebuilt from the parsed fields.
    try {
        const XmlTrecho enviado(xmlEnviado);
        const XmlTrecho retornado(xmlRetornado);
        // A prefix declared on a root, or a default namespace other than the NF-e one, would be
        // lost when the child is cut out, and the copy would change its meaning. Such messages
        // give none.
        for (const XmlTrecho* t : {&enviado, &retornado})
            for (const XmlAttribute& a : t->atributosRaiz())
                if (a.name.startsWith(u"xmlns:") || (a.name == u"xmlns" && a.value != kNFeNamespace)) return std::nullopt;
        if (enviado.nomeRaiz().contains(u':') || retornado.nomeRaiz().contains(u':')) return std::nullopt;
        const std::optional<QByteArrayView> nfe = enviado.filho("NFe");
        const std::optional<QByteArrayView> prot = retornado.filho("protNFe");
        if (!nfe || !prot) return std::nullopt;
        // The pieces are joined as bytes and not serialised again, because the note's signature
        // covers its content and another serialisation could stop it from verifying.
        return QByteArrayLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + nfe->toByteArray() +
               prot->toByteArray() + QByteArrayLiteral("</nfeProc>");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The rebuilt answer with the authority's own bytes in place of its first child of that name.
QByteArray comOriginal(XmlElement montado, const QString& nome, const std::optional<QByteArray>& original)
{
    // Without an original the rebuilt answer is used whole, and the same happens below when it has
    // no child of that name.
    if (!original) return toXmlBytes(montado);
    std::vector<XmlElement>& filhos = montado.children();
    const auto pos = std::find_if(filhos.begin(), filhos.end(), [&nome](const XmlElement& f) { return f.name() == nome; });
    if (pos == filhos.end()) return toXmlBytes(montado);
    // The children after the replaced one are set aside. For [tpAmb, cStat, protNFe, x] with nome
    // "protNFe", depois holds [x], montado keeps [tpAmb, cStat], and the authority's bytes
    // followed by x go in before the closing tag, so the order of the elements is kept.
    std::vector<XmlElement> depois(std::make_move_iterator(pos + 1), std::make_move_iterator(filhos.end()));
    filhos.erase(pos, filhos.end());
    QByteArray out = toXmlBytes(montado);
    // The last "</" in the text is the root's closing tag, since the root closes last. A root
    // serialised without one, as an empty element, gives an empty result, and the callers then
    // serialise the full rebuilt answer.
    const qsizetype fim = out.lastIndexOf("</");
    if (fim < 0) return {};
    QString resto;
    for (const XmlElement& f : depois) appendXml(resto, f);
    out.insert(fim, *original + resto.toUtf8());
    return out;
}

// The stored answer: its fields as read, with the authority's own protNFe in place of the rebuilt.
QByteArray retornoGuardado(const RetEnviNFe& ret, const QByteArray& fonte, QByteArrayView resultado)
{
    // resultado is the name of the element holding the protocol and depends on the exchange:
    // retEnviNFe for a send, retConsReciNFe for a receipt query, retConsSitNFe for a query by key.
    // A wrong name finds no original and the rebuilt protocol is kept.
    const std::optional<QByteArray> original = ret.protNFe ? protocoloOriginal(fonte, resultado, *ret.protNFe) : std::nullopt;
    const QByteArray out = comOriginal(ret.build(), QStringLiteral("protNFe"), original);
    return out.isEmpty() ? toXmlBytes(ret.build()) : out;
}

// The event's answer as the authority sent it (its signature kept), under the same conditions as
// the protNFe: unprefixed, in the NF-e namespace, meaning what was read and checked.
QByteArray retornoEventoGuardado(const RetEnvEvento& ret, const QByteArray& fonte)
{
    // Stays empty on each path that cannot use the authority's bytes, and comOriginal then
    // serialises the parsed answer.
    std::optional<QByteArray> original;
    if (!fonte.isEmpty() && !ret.retEvento.empty()) {
        try {
            const XmlTrecho documento(fonte);
            if (const std::optional<QByteArrayView> bruto = documento.filhoDoPrimeiro("retEnvEvento", "retEvento")) {
                const QByteArray copia = bruto->toByteArray();
                const XmlElement proc = parseXml(QByteArrayLiteral("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">") + copia +
                                                 QByteArrayLiteral("</procEventoNFe>"));
                const XmlElement* lido = proc.firstChild();
                // Compared with the first event of the answer, since cancelar sends one event per
                // batch. The copy is taken when it rebuilds to the same element as the event that
                // was read.
                if (lido && lido->name() == u"retEvento" && lido->attribute(QStringLiteral("xmlns")).value_or(kNFeNamespace) == kNFeNamespace &&
                    RetEvento::fromElement(*lido).build() == ret.retEvento.front().build())
                    original = copia;
            }
        } catch (const std::exception& e) {
            Logger::saveLogFile(QStringLiteral("Retorno do evento guardado como lido: ") + QString::fromUtf8(e.what()), QString(), true);
        }
    }
    const QByteArray out = comOriginal(ret.build(), QStringLiteral("retEvento"), original);
    return out.isEmpty() ? toXmlBytes(ret.build()) : out;
}

// Puts an NFeWebService behind INFeWebServiceCliente, the interface the note service talks to.
// Each method forwards one kind of exchange, and a failure in the web service goes straight
// through to the caller.
class ClienteNFeWebService final : public INFeWebServiceCliente {
public:
    ClienteNFeWebService(const Certificate& c, const NFeWebServiceConfigurationDto& linha, const fiskaro::NFeRepositoryOpcoes& o)
        : ws_(c, linha, o) {}
    XmlElement transmitir(const XmlElement& e) override { return ws_.transmitir(e); }
    XmlElement consultarRetorno(const XmlElement& e) override { return ws_.consultarRetorno(e); }
    XmlElement consultar(const XmlElement& e) override { return ws_.consultar(e); }
    std::optional<XmlElement> evento(const XmlElement& e) override { return ws_.evento(e); }

private:
    NFeWebService ws_;
};

// The client kept from one note to the next, handed out without its ownership.
class ClienteCompartilhado final : public INFeWebServiceCliente {
public:
    explicit ClienteCompartilhado(std::shared_ptr<ClienteNFeWebService> c) : c_(std::move(c)) {}
    XmlElement transmitir(const XmlElement& e) override { return c_->transmitir(e); }
    XmlElement consultarRetorno(const XmlElement& e) override { return c_->consultarRetorno(e); }
    XmlElement consultar(const XmlElement& e) override { return c_->consultar(e); }
    std::optional<XmlElement> evento(const XmlElement& e) override { return c_->evento(e); }

private:
    // Shared ownership keeps the client alive for an exchange in progress even when another call
    // replaces the cached one in the meantime.
    std::shared_ptr<ClienteNFeWebService> c_;
};

// Decides whether the cached client may serve again. A field of the row that influences the client
// has to be compared here; left out, a change to it would go unnoticed and the old client would
// keep answering.
bool mesmaLinha(const NFeWebServiceConfigurationDto& a, const NFeWebServiceConfigurationDto& b)
{
    return a.modelo == b.modelo && a.uf == b.uf && a.ambiente == b.ambiente && a.versao == b.versao &&
           a.enderecoQrcode == b.enderecoQrcode && a.enderecoDanfe == b.enderecoDanfe &&
           a.enderecoNfeAutorizacao == b.enderecoNfeAutorizacao && a.enderecoNfeRetAutorizacao == b.enderecoNfeRetAutorizacao &&
           a.enderecoNfeConsulta == b.enderecoNfeConsulta && a.enderecoNfeRecepcaoEvento == b.enderecoNfeRecepcaoEvento &&
           a.enderecoNfeInutilizacao == b.enderecoNfeInutilizacao && a.enderecoDfeConsulta == b.enderecoDfeConsulta &&
           a.enderecoDfeRecepcao == b.enderecoDfeRecepcao && a.transmissaoSincrona == b.transmissaoSincrona &&
           a.proxyApi == b.proxyApi;
}

}  // namespace

// Returns a function that looks up the web service row for the environment and model, and gives
// back a client for it. The cache sits in a shared object captured by the function, so copies of
// the function share one client.
NotaFiscalService::FabricaWebService NotaFiscalService::fabrica(LinhaWebService linha, const fiskaro::NFeRepositoryOpcoes& opcoes)
{
    // Making a client reads the certificate's key and chain again: the last one serves the next
    // note while the certificate and the row stay the same. Each request still opens its own
    // connection.
    struct Ultimo {
        std::mutex mutex;
        QByteArray certificado;
        QString senha;
        NFeWebServiceConfigurationDto linha;
        std::shared_ptr<ClienteNFeWebService> cliente;
    };
    auto ultimo = std::make_shared<Ultimo>();
    return [linha = std::move(linha), opcoes, ultimo](const Certificate& c, EnumAmbiente a, EnumModelo m) -> std::unique_ptr<INFeWebServiceCliente> {
        // The row is read again on each call, before the lock, so a changed address or relay
        // setting is noticed at the next note. No row for the company's state ends in an
        // exception, before any client is made.
        const std::optional<NFeWebServiceConfigurationDto> row = linha(a, m);
        if (!row) throw AppException(QStringLiteral("Endereço do serviço da SEFAZ não encontrado para o estado da empresa."));
        // The lock covers the comparison and the replacement of the cached client, not the
        // exchange, which runs later through the wrapper.
        std::lock_guard lock(ultimo->mutex);
        if (!ultimo->cliente || ultimo->certificado != c.bytes || ultimo->senha != c.password || !mesmaLinha(ultimo->linha, *row)) {
            // The client is made before the key fields are updated. If its constructor throws, the
            // cache still holds the earlier client together with the certificate, password and row
            // that belong to it.
            ultimo->cliente = std::make_shared<ClienteNFeWebService>(c, *row, opcoes);
            ultimo->certificado = c.bytes;
            ultimo->senha = c.password;
            ultimo->linha = *row;
        }
        return std::make_unique<ClienteCompartilhado>(ultimo->cliente);
    };
}


namespace {
// An analytics event never changes what the issuing does.
void analytics(const std::function<void(const NotaFiscalDto&)>& evento, const NotaFiscalDto& nota)
{
    // An unset hook is skipped, as calling an empty std::function would throw.
    if (!evento) return;
    // Some calls sit inside the try blocks of transmitir and consultarLoteNFe, after the answer
    // was read. An exception escaping from here would land in their handlers and mark an
    // authorised note as undefined.
    try {
        evento(nota);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, QString(), true);
    }
}
}  // namespace

NotaFiscalService::NotaFiscalService() : NotaFiscalService(Dependencias{}) {}

// Completes the dependencies: what the caller supplied is kept, and each empty member gets the
// implementation used by the installed program.
NotaFiscalService::NotaFiscalService(Dependencias d) : d_(std::move(d))
{
    if (!d_.notas) d_.notas = std::make_shared<NotaFiscalRepositoryLocal>();
    if (!d_.configs) d_.configs = std::make_shared<NfeConfigRepositoryLocal>();
    if (!d_.conectividade) d_.conectividade = ConectividadePorPar::autoridadeDaInstalacao();
    if (!d_.abrirCertificado) {
        // Opening a PKCS#12 file costs more than a whole exchange: the last one is kept while its
        // bytes and password stay the same.
        struct Aberto {
            std::mutex mutex;
            QByteArray bytes;
            QString senha;
            std::optional<Certificate> certificado;
        };
        // Held by a shared pointer so that copies of the function, such as the one passed on to
        // the voiding service, use the same opened certificate.
        auto cache = std::make_shared<Aberto>();
        d_.abrirCertificado = [cache](const QByteArray& bytes, const QString& senha) {
            std::lock_guard lock(cache->mutex);
            if (!cache->certificado || cache->bytes != bytes || cache->senha != senha) {
                // Dropped before loading: if the load throws, for instance on a wrong password,
                // the cache is empty and the next call loads again.
                cache->certificado.reset();
                cache->certificado = Certificate::load(bytes, senha);
                cache->bytes = bytes;
                cache->senha = senha;
            }
            // The certificate is copied out while the lock is still held, so another thread cannot
            // replace it halfway through.
            return *cache->certificado;
        };
    }
    if (!d_.esperar) d_.esperar = [](std::chrono::milliseconds t) { std::this_thread::sleep_for(t); };
    if (!d_.console) d_.console = [](const QString& l) { qInfo().noquote() << l; };
    if (!d_.agora) d_.agora = [] { return QDateTime::currentDateTime(); };
    if (!d_.idDispositivo) d_.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
    if (!d_.webService) {
        // The company's state row, through the installation's TLS and relay settings.
        auto linhas = std::make_shared<NFeWebServiceConfigurationService>(std::make_shared<NFeWebServiceConfigurationRepositoryLocal>(),
                                                                           std::make_shared<DadosEmpresaService>());
        d_.webService = fabrica([linhas](EnumAmbiente a, EnumModelo m) { return linhas->getWebServiceNFe(a, m); },
                                NFeWebService::opcoesDaInstalacao());
    }
    // Has to come before the aposLerAutorizacao default below, which captures d_.empresa by value.
    // Set later, that hook would hold a null pointer.
    if (!d_.empresa) d_.empresa = std::make_shared<DadosEmpresaService>();
    if (!d_.aposEmitir) d_.aposEmitir = [](const NotaFiscalDto& nota) { ColetaDadosUtil::nfc(nota); };
    if (!d_.aposLerAutorizacao) {
        auto empresas = d_.empresa;
        auto homologacao = d_.modoHomologacao;
        // Made once here and shared by later calls of the hook. The company is read through the
        // lambda, and a company that is not registered gives nullopt. The homologation hook may be
        // unset, hence the test before it is called.
        const auto ambiente = std::make_shared<ColetaErrosUtil::AmbienteNotaProducao>(
            ColetaErrosUtil::AmbienteNotaProducao::doSistema([empresas, homologacao]() -> std::optional<ColetaErrosUtil::AmbienteNotaProducao::Empresa> {
                const std::optional<DadosEmpresaDto> e = empresas->getFirst();
                if (!e) return std::nullopt;
                ColetaErrosUtil::AmbienteNotaProducao::Empresa r;
                r.razaoSocial = e->razaoSocial;
                r.nome = e->nome;
                r.cpfCnpj = e->cpfCnpj;
                r.email = e->email;
                r.deveMostrarDialogProducao = e->deveMostrarDialogProducao(homologacao && homologacao());
                return r;
            }));
        d_.aposLerAutorizacao = [ambiente](const NotaFiscalDto& nota) { ColetaErrosUtil::notaFiscalAutorizadaProducao(nota, *ambiente); };
    }
    if (!d_.fonteNcm)
        d_.fonteNcm = [] {
            const std::optional<AppConfigDto> c = AppConfigRepositoryLocal().getFirst();
            return c ? c->fonteNcm.value_or(QString()) : QString();
        };
    if (!d_.abrirArquivo)
        d_.abrirArquivo = [](const QString& caminho) { return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho)); };
    // Decides two things later: which message the operator gets, and in cancelar whether the event
    // may have been registered although no answer came.
    if (!d_.falhaDeSocket)
        d_.falhaDeSocket = [](const std::exception& e) { return dynamic_cast<const FiskaroSocketException*>(&e) != nullptr; };
}

void NotaFiscalService::marcar(const char* ponto) const
{
    // Named points in the course of a send, a void or a cancellation. A hook set in d_ is called
    // at each, in the order the steps run, for example antesDeGravar, gravada, enviada; without a
    // hook nothing happens.
    if (d_.ponto) d_.ponto(ponto);
}

NfeConfigDto NotaFiscalService::settings() const
{
    // Read from the repository each time, so a change in the settings applies to the next step
    // that asks. The first row is used, and an empty table is an error.
    std::vector<NfeConfigDto> todas = d_.configs->getAll();
    if (todas.empty()) throw AppException(kSemConfiguracoes);
    return std::move(todas.front());
}

void NotaFiscalService::linha(const QString& prefixo, const NotaFiscalDto& nota, bool comChave) const
{
    // Gives a line such as "<prefix><model> Série/Número 1/125". The prefix must bring its own
    // trailing space, as the callers' texts do.
    QString l = prefixo + Modelo::descricao(nota.modelo) + QStringLiteral(" Série/Número %1/%2").arg(nota.serie).arg(nota.numero);
    if (comChave) l += QStringLiteral(". Chave de acesso: ") + nota.chaveAcesso;
    d_.console(l);
}

// ---- checks ----

void NotaFiscalService::validarEmissao(const NotaFiscalDto& nota)
{
    const NfeConfigDto config = settings();
    // A certificate without a stored expiry date passes here. The time comes from d_.agora, so the
    // comparison follows the clock that was supplied.
    if (config.certificadoDigital && config.certificadoDigital->vencimento && *config.certificadoDigital->vencimento < d_.agora())
        throw ExpiredCertificateException(QStringLiteral("Certificado digital está vencido."));
    // Two statuses may be issued: not sent and undefined. A missing status, or one still in
    // processing, ends in the exception below. An offline note skips the connection test because
    // it is stored without being sent.
    if (nota.situacao == EnumSituacaoNotaFiscal::naoEnviada || nota.situacao == EnumSituacaoNotaFiscal::indefinida) {
        if (!nota.offline && !d_.conectividade->isOnline()) throw ConnectionException();
        return;
    }
    throw AppException(QStringLiteral("Nota fiscal na situação \"%1\" não pode ser emitida.")
                           .arg(nota.situacao ? SituacaoNotaFiscal::descricao(*nota.situacao) : QString()));
}

void NotaFiscalService::validarXmlNcmCest(const NotaFiscalDto& nota) const
{
    // Checks the note as it will be transmitted, from the XML stored in it and not from the sale.
    // A document that cannot be read back, or one without a note inside, is reported as not found.
    const std::optional<EnviNFe> envi = nota.autorizacao.getEnviNFe();
    if (!envi || envi->nfe.empty() || !envi->nfe.front().infNFe)
        throw AppException(QStringLiteral("XML da nota fiscal não encontrado."));
    const InfNFe& inf = *envi->nfe.front().infNFe;
    // CRT 4 is the tax regime code of the individual micro-entrepreneur. For that issuer an empty
    // NCM is accepted, while the CEST rule below still applies.
    const bool mei = inf.emitente && inf.emitente->CRT == QStringLiteral("4");
    QStringList semNcm, semCest;
    for (const Det& det : inf.det) {
        const QString descricao = det.prod ? det.prod->xProd.value_or(QString()) : QString();
        const bool ncmVazio = !det.prod || det.prod->NCM.value_or(QString()).isEmpty();
        if (ncmVazio && !mei) semNcm << descricao;
        const bool cestVazio = !det.prod || det.prod->CEST.value_or(QString()).isEmpty();
        // The CEST is required when the item's ICMS code is 500. Each step of the nested optional
        // data is tested first, and an item without tax data is not asked for one.
        const bool st500 = det.imposto && det.imposto->ICMS && det.imposto->ICMS->item &&
                           det.imposto->ICMS->item->CsosnCst() == QStringLiteral("500");
        if (cestVazio && st500) semCest << descricao;
    }
    const QString s = semNcm.size() >= 2 || semCest.size() >= 2 ? QStringLiteral("s") : QString();
    // Products lacking an NCM are reported first. When both lists have entries, the CEST exception
    // shows up on a later attempt, after the NCM codes are filled in.
    if (!semNcm.isEmpty())
        throw NcmXmlException(QStringLiteral("NCM não informado para o") + s + QStringLiteral(" produto") + s + QStringLiteral(": \n\t- ") +
                              semNcm.join(QStringLiteral("\n\t- ")) + QStringLiteral("\n"));
    if (!semCest.isEmpty())
        throw CestXmlException(QStringLiteral("CEST não informado para o") + s + QStringLiteral(" produto") + s + QStringLiteral(": \n\t-") +
                               semCest.join(QStringLiteral("\n- ")) + QStringLiteral("\n"));
}

bool NotaFiscalService::precisaGerarXmlPorNcm(const EnviNFe& envi, const INcmConfigRepositoryLocal& ncm)
{
    // True as soon as one item has an NCM code that the local table does not know. Items with an
    // empty code are passed over here, since validarXmlNcmCest is what refuses them, and a
    // document without a note gives false.
    if (envi.nfe.empty() || !envi.nfe.front().infNFe) return false;
    for (const Det& det : envi.nfe.front().infNFe->det) {
        const QString codigo = det.prod ? det.prod->NCM.value_or(QString()) : QString();
        if (codigo.isEmpty()) continue;
        if (!ncm.getByNcm(codigo, QString())) return true;
    }
    return false;
}

int NotaFiscalService::getPosicaoItem(const QString& texto)
{
    // Turns the item number in a message into a zero-based position. For "[nItem: 3]" the search
    // starts six characters after the "n", skips the space, collects "3" and returns 2. With
    // several mentions the last one counts.
    const qsizetype i = texto.lastIndexOf(QStringLiteral("nItem:"));
    if (i < 0) return -1;
    qsizetype p = i + 6;
    while (p < texto.size() && !(texto[p] >= QLatin1Char('0') && texto[p] <= QLatin1Char('9'))) ++p;
    QString digitos;
    while (p < texto.size() && texto[p] >= QLatin1Char('0') && texto[p] <= QLatin1Char('9')) digitos += texto[p++];
    if (digitos.isEmpty()) return -1;
    // A number too large for int makes toInt give 0, so the result is -1, the same value as for a
    // text without a number.
    return digitos.toInt() - 1;
}

QString NotaFiscalService::trataMotivo(const std::optional<QString>& motivo)
{
    if (!motivo) return QString();
    // Strips the word the authority puts in front of its reason, because the exceptions add their
    // own: "Rejeicao: Duplicidade de NF-e" becomes "Duplicidade de NF-e". The match is
    // case-sensitive, so the spellings are listed one by one; one of them uses combining accents,
    // which do not match the precomposed letters.
    QString t = *motivo;
    static const QStringList kPrefixos{QStringLiteral("rejeicao:"), QStringLiteral("rejeição:"), QStringLiteral("REJEICAO:"),
                                       QStringLiteral("REJEIC\u0327A\u0303O:"), QStringLiteral("Rejeicao:"),
                                       QStringLiteral("Rejeição:")};
    for (const QString& p : kPrefixos) t.remove(p);
    return t.trimmed();
}

// ---- the authority's code ----

NotaFiscalDto& NotaFiscalService::verificaCStat(NotaFiscalDto& nota)
{
    // Reads the answer from nota.autorizacao.xmlRetornado, so the caller must store it there
    // first. It returns for a received batch (103) and for an authorised note, and reports the
    // other outcomes by exception, having already changed the note where that matters.
    const RetEnviNFe ret = RetEnviNFe::fromElement(parseXml(nota.autorizacao.xmlRetornado.value_or(QByteArray())));
    conferirAutorizacao(ret, nota, tpAmbDe(settings().ambiente.value_or(EnumAmbiente::producao)));
    std::optional<XmlElement> enviado;
    if (nota.autorizacao.xmlEnviado) enviado = parseXml(*nota.autorizacao.xmlEnviado);
    // The protocol speaks for the note and the outer answer for the batch, so the protocol wins
    // when there is one: a batch cStat of 104 with a protocol cStat of 100 is read as 100.
    const InfProt* inf = ret.protNFe ? &ret.protNFe->infProt : nullptr;
    const QString motivo = trataMotivo(inf ? inf->xMotivo : ret.xMotivo);

    // The batch was accepted but not yet judged. It is no error: emitir sees this status and goes
    // on to consultarLoteNFe.
    if (ret.cStat == QStringLiteral("103")) {
        nota.situacao = EnumSituacaoNotaFiscal::loteEmProcessamento;
        return nota;
    }
    const QString codigo = (inf ? inf->cStat : ret.cStat).value_or(QString());
    // Gives no value when there is no protocol or its number is absent or not numeric, as ok stays
    // false. Authorisation requires the value, while a denial is stored even without it.
    const auto protocolo = [&]() -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = inf && inf->nProt ? inf->nProt->toLongLong(&ok) : 0;
        if (!ok) return std::nullopt;
        return n;
    };
    if (codigo == u"100" || codigo == u"150") {
        const std::optional<qint64> nProt = protocolo();
        // An authorisation without a usable protocol number is not accepted. The exception ends in
        // the callers' general handler, which keeps the note pending so that it is asked about
        // again.
        if (!nProt) throw AppException(QStringLiteral("Protocolo de autorização não informado pela SEFAZ."));
        nota.autorizacao.protocolo = nProt;
        // inf cannot be null here, because protocolo() gives a value just when there is a protocol
        // to read it from.
        nota.cMsg = inf->cMsg.value_or(QString());
        nota.xMsg = inf->xMsg.value_or(QString());
        nota.situacao = EnumSituacaoNotaFiscal::autorizada;
        nota.pendente = false;
        linha(QStringLiteral("AUTORIZADA "), nota);
        return nota;
    }
    if (ehDenegacao(codigo)) {
        // The authority keeps a denied note with its number: so does the table.
        nota.autorizacao.protocolo = protocolo();
        if (inf) {
            nota.cMsg = inf->cMsg.value_or(QString());
            nota.xMsg = inf->xMsg.value_or(QString());
        }
        // Set before the throw on purpose: the note came by reference, and the callers store it in
        // their handler for ExcNotaDenegada.
        nota.situacao = EnumSituacaoNotaFiscal::denegada;
        nota.pendente = false;
        throw ExcNotaDenegada(QStringLiteral("Uso denegado %1: %2").arg(codigo, motivo), codigo, enviado);
    }
    // 105 and 106 concern the batch and not the note, so they have their own types.
    // consultarLoteNFe keeps the note for the first and asks by key for the second, instead of
    // dropping it as refused.
    if (codigo == u"105") throw ExcLoteEmProcessamento();
    if (codigo == u"106") throw ExcLoteNaoLocalizado();
    // Too many queries says nothing about the note either. Its own type lets consultarLoteNFe keep
    // the note where an ordinary refusal would discard it.
    if (codigo == u"656")
        throw ExcRejeicaoConsumoIndevido(QStringLiteral("Consumo Indevido - %1 - %2").arg(codigo, motivo), codigo, enviado);
    throw ExcRejeicao(QStringLiteral("Rejeição %1: %2").arg(codigo, motivo), codigo, enviado);
}

// ---- saving ----

NotaFiscalDto NotaFiscalService::saveOrUpdateNotaFiscal(NotaFiscalDto nota, const Vinculo& vinculo)
{
    // Called for its exception: without settings nothing is saved. The internal paths call gravar
    // directly, having read the settings earlier.
    settings();
    return gravar(std::move(nota), vinculo);
}

NotaFiscalDto NotaFiscalService::gravar(NotaFiscalDto nota, const Vinculo& vinculo)
{
    // A note the authority settled is pending no more, whichever path settled it.
    if (situacaoFinal(nota.situacao)) nota.pendente = false;
    // A stored note is just updated. The counter and the caller's link belong to the first save
    // and must not run again for it.
    if (!nota.base.isNew()) {
        d_.notas->update(nota);
        return nota;
    }
    // A new note that is undefined or offline still awaits an answer, so it enters the pending
    // list with its first save.
    if (nota.situacao == EnumSituacaoNotaFiscal::indefinida || nota.offline) nota.pendente = true;
    // The start-up pass and the clean-up of voided notes select by device, so a note without this
    // id would not be found by them.
    if (nota.idDispositivo.isEmpty()) nota.idDispositivo = d_.idDispositivo();
    {
        // The note, the number counter and the caller's link share one transaction. Apart, a stop
        // between them could leave a number in use that the counter still offers, or a note that
        // no sale points to.
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        d_.notas->saveInTransaction(nota, txn);
        // Two notes saved out of order never move the counter back.
        d_.configs->avancarUltimoNumero(nota.modelo == EnumModelo::NFCe, nota.numero, txn);
        if (vinculo.vincular) vinculo.vincular(nota, txn);
        txn.commit();
    }
    // Done after the commit, so the live copy takes the counter as it was stored.
    if (std::optional<NfeConfigDto> c = d_.configs->getFirst()) NfeConfigLiveCopy::atualizar(*c);
    return nota;
}

// Undoes the first save of gravar in one transaction: the note, the counter and the link. With
// manterNumero false, refused note 125 may give its number back to the next one; with true, as
// after a 539, 125 stays used.
void NotaFiscalService::descartarNova(const NotaFiscalDto& nota, const Vinculo& vinculo, bool manterNumero)
{
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        d_.notas->deleteInTransaction(nota, txn);
        // Only while no later note took a number since, and never a number the authority holds.
        if (!manterNumero) d_.configs->recuarUltimoNumero(nota.modelo == EnumModelo::NFCe, nota.numero, txn);
        if (vinculo.desvincular) vinculo.desvincular(nota, txn);
        // vinculo may be empty, as when a status query led here, so the sales pointing at the note
        // are unlinked by its id as well.
        if (nota.base.id) NotaFiscalRepositoryLocal::desvincularVendas(*nota.base.id, txn);
        txn.commit();
    }
    if (std::optional<NfeConfigDto> c = d_.configs->getFirst()) NfeConfigLiveCopy::atualizar(*c);
}

// ---- issuing ----

NotaFiscalDto NotaFiscalService::emitir(NotaFiscalDto nota, const Vinculo& vinculo)
{
    // An offline note is validated, stored as not sent and returned without any exchange. gravar
    // marks it pending, and its transmission comes later.
    if (nota.offline) {
        validarEmissao(nota);
        linha(QStringLiteral("EMITIDA OFFLINE "), nota, false);
        nota.situacao = EnumSituacaoNotaFiscal::naoEnviada;
        nota = saveOrUpdateNotaFiscal(std::move(nota), vinculo);
        analytics(d_.aposEmitir, nota);
        return nota;
    }
    nota = transmitir(std::move(nota), vinculo);
    // The authority may answer with just a receipt. The result is then fetched in the same call,
    // so the caller normally gets a settled note or an exception.
    if (nota.situacao == EnumSituacaoNotaFiscal::loteEmProcessamento) nota = consultarLoteNFe(std::move(nota), vinculo);
    analytics(d_.aposEmitir, nota);
    return nota;
}

// The order matters: settle what earlier attempts left unknown, validate, store, send, read the
// answer, store again. Each failure after the store has to end in a handler that decides whether
// the note stays pending, is updated or goes.
NotaFiscalDto NotaFiscalService::transmitir(NotaFiscalDto nota, const Vinculo& vinculo)
{
    ReconciliacaoNotasFiscais::aguardar();
    linha(QStringLiteral("Transmitindo "), nota);
    // Concerns notes that already have a row and are online. A new note has no row that a stored
    // void could have removed.
    if (!nota.base.isNew() && !nota.offline) {
        // A void of its number sent before a stop: settled first, and a note whose number the
        // authority voided is never sent (it would only meet "number voided").
        try {
            resolverInutilizacoesPendentes();
        } catch (const std::exception& e) {
            Logger::saveLogFile(QStringLiteral("Inutilizações pendentes não resolvidas: ") + textoDe(e), QString(), true);
        }
        if (!d_.notas->getById(nota.base.id.value_or(QString())))
            throw AppException(QStringLiteral("O número %1 da série %2 foi inutilizado na SEFAZ: a nota fiscal foi descartada.")
                                   .arg(nota.numero)
                                   .arg(nota.serie));
    }
    const bool desconhecida = nota.situacao == EnumSituacaoNotaFiscal::indefinida ||
                              nota.situacao == EnumSituacaoNotaFiscal::loteEmProcessamento;
    // The outcome of an earlier send is unknown, so the authority is asked before anything is sent
    // again. An authorised note is returned as it is; one found cancelled or denied is stopped by
    // validarEmissao below.
    if (desconhecida && !nota.base.isNew()) {
        nota = atualizarSituacao(nota);
        if (nota.situacao == EnumSituacaoNotaFiscal::autorizada) {
            linha(QStringLiteral("JÁ ESTAVA AUTORIZADA "), nota);
            return nota;
        }
    }
    // The document is checked before the connection, so a product without its NCM is reported even
    // when the device is offline.
    validarXmlNcmCest(nota);
    validarEmissao(nota);
    const NfeConfigDto config = settings();
    if (!config.certificadoDigital || !config.certificadoDigital->certificadoDigitalArquivo)
        throw AppException(QStringLiteral("Certificado Digital não encontrado"));
    const Certificate certificado = d_.abrirCertificado(*config.certificadoDigital->certificadoDigitalArquivo,
                                                        config.certificadoDigital->senha.value_or(QString()));
    const EnumAmbiente ambiente = config.ambiente.value_or(EnumAmbiente::producao);

    // The note exists before its request: a crash from here on leaves it undefined and pending,
    // never a note the authority may have authorised without a trace here.
    const bool eraNova = nota.base.isNew();
    marcar("antesDeGravar");
    // eraNova was read before this save because the handlers below need to know whether the row
    // was created by this call. A note stored earlier is not written here and keeps its status
    // while it is sent.
    if (eraNova) {
        nota.situacao = EnumSituacaoNotaFiscal::indefinida;
        nota = gravar(std::move(nota), vinculo);
    }
    marcar("gravada");

    try {
        const XmlElement enviado = parseXml(nota.autorizacao.xmlEnviado.value_or(QByteArray()));
        // Making the client is inside the try as well: a missing service row or an unusable
        // certificate then leaves the stored note pending, like a failed exchange.
        std::unique_ptr<INFeWebServiceCliente> cliente = d_.webService(certificado, ambiente, nota.modelo);
        const XmlElement resposta = cliente->transmitir(enviado);
        marcar("enviada");
        const RetEnviNFe ret = RetEnviNFe::fromElement(resposta);
        conferirAutorizacao(ret, nota, tpAmbDe(ambiente));
        // Must precede verificaCStat, which reads the answer back from this field. It is set after
        // the answer was matched to the note, so a foreign answer is not stored.
        nota.autorizacao.xmlRetornado = retornoGuardado(ret, resposta.fonte(), "retEnviNFe");
        // The receipt is kept before the code is judged, so that a later failure finds it and
        // situacaoPorRecibo gives in processing instead of undefined.
        if (ret.infRec && ret.infRec->nRec && !ret.infRec->nRec->isEmpty()) nota.nRec = ret.infRec->nRec;
        verificaCStat(nota);
        analytics(d_.aposLerAutorizacao, nota);
        return gravar(std::move(nota));
    } catch (const ExcNotaDenegada&) {
        // verificaCStat has already put the denied status and the protocol into the note. It is
        // stored with its number, and the exception goes on to tell the operator.
        gravar(nota);
        throw;
    } catch (const ExcRejeicao& r) {
        // Held because the code below may throw and catch other exceptions. The refusal is raised
        // again at the end with its own type and text.
        const std::exception_ptr rejeicao = std::current_exception();
        marcar("rejeitada");
        // 204 on a note sent before: the authority holds this very key, so it is asked at once.
        if (!eraNova && r.codigo() == u"204") {
            // A query that fails or finds nothing settled returns no value, and the 204 is then
            // treated like any other refusal.
            const std::optional<NotaFiscalDto> fechada = fecharPorConsulta(nota);
            if (fechada && situacaoFinal(fechada->situacao)) {
                if (fechada->situacao == EnumSituacaoNotaFiscal::autorizada) {
                    linha(QStringLiteral("JÁ ESTAVA AUTORIZADA "), *fechada);
                    return *fechada;
                }
                // Settled otherwise there: said as it is, not as "Rejeição 204".
                throw AppException(QStringLiteral("Nota fiscal na situação \"%1\" na SEFAZ não pode ser emitida.")
                                       .arg(SituacaoNotaFiscal::descricao(*fechada->situacao)));
            }
        }
        if (numeroTomado(r.codigo())) tratarNumeroTomado(nota, r);
        // A note sent before and then met with "number voided": its number was voided there (a
        // void whose answer was lost); the note can never be authorised and goes, number kept.
        if (eraNova || r.codigo() == u"206") descartarNova(nota, vinculo, numeroTomado(r.codigo()));
        // A note stored before this call and refused for another reason than 206 keeps its row, so
        // it can be corrected and sent again. What this answer put into the note in memory is not
        // saved.
        std::rethrow_exception(rejeicao);
    } catch (const std::exception& e) {
        // Here the outcome is unknown: a timeout, an answer for another note or one that could not
        // be read. The note is stored as pending before any message is raised, so the number stays
        // taken until the authority is asked.
        nota.situacao = situacaoPorRecibo(nota);
        nota.pendente = true;
        gravar(nota);
        if (d_.falhaDeSocket && d_.falhaDeSocket(e)) throw AppException(naoAlcancada(e) ? kSemAcesso : kTempoEsgotado);
        Logger::saveLogFile(textoDe(e), Logger::currentStackTrace(), true);
        // Nothing left: the operator reads what to install.
        if (const auto* t = dynamic_cast<const FiskaroServidorNaoConfiavelException*>(&e)) throw AppException(t->message());
        throw AppException(kComunicacao);
    }
}

std::optional<NotaFiscalDto> NotaFiscalService::fecharPorConsulta(const NotaFiscalDto& nota)
{
    // Asks by key and stores the answer if it settles the note. Errors are logged and give no
    // value, since the caller already has a refusal to report and should not lose it to a failed
    // query.
    try {
        const Consulta consulta = consultar(nota);
        if (!situacaoFinal(consulta.situacao)) return std::nullopt;
        return gravar(aplicarConsulta(nota, consulta));
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Consulta da nota fiscal após duplicidade sem resultado: ") + textoDe(e), QString(), true);
        return std::nullopt;
    }
}

void NotaFiscalService::tratarNumeroTomado(const NotaFiscalDto& nota, const ExcRejeicao& r)
{
    // Logs that the number is taken, and for a 539 tries to settle the other note that holds it.
    // For a 206 there is no other note to look for.
    linha(QStringLiteral("NÚMERO JÁ UTILIZADO NA SEFAZ ") + r.codigo() + QStringLiteral(" "), nota);
    if (r.codigo() != u"539") return;
    // The key holding the number may be a note of this shop whose answer was lost.
    const QString outra = chaveDoMotivo(r.message());
    // Nothing to do when the message names no complete key or names this very note. The same goes
    // for a key without a local note, or with one already settled.
    if (outra.isEmpty() || outra == nota.chaveAcesso) return;
    std::optional<NotaFiscalDto> local = d_.notas->getByChaveAcesso(outra);
    if (!local || situacaoFinal(local->situacao)) return;
    try {
        const Consulta consulta = consultar(*local);
        // The other note is left as it was when the authority does not know it, although a 539
        // named its key; this path deletes and voids nothing.
        if (consulta.situacao == EnumSituacaoNotaFiscal::naoEnviada) return;
        gravar(aplicarConsulta(*local, consulta));
        linha(QStringLiteral("RECONCILIADA "), *local);
    } catch (const std::exception& e) {
        // A failure here is logged and dropped, because the caller still has to report the refusal
        // of the note it was sending.
        Logger::saveLogFile(QStringLiteral("Nota fiscal da chave informada na duplicidade não consultada: ") + outra + QStringLiteral(" - ") +
                                textoDe(e),
                            QString(), true);
    }
}

// Fetches the result of a batch by its receipt. Used right after a send and by
// atualizarSituacaoBySefaz for a note that has a receipt, so the note may come from an earlier
// run.
NotaFiscalDto NotaFiscalService::consultarLoteNFe(NotaFiscalDto nota, const Vinculo& vinculo)
{
    const NfeConfigDto config = settings();
    if (!config.certificadoDigital || !config.certificadoDigital->certificadoDigitalArquivo)
        throw AppException(QStringLiteral("Certificado Digital não encontrado"));
    const Certificate certificado = d_.abrirCertificado(*config.certificadoDigital->certificadoDigitalArquivo,
                                                        config.certificadoDigital->senha.value_or(QString()));
    std::unique_ptr<INFeWebServiceCliente> cliente =
        d_.webService(certificado, config.ambiente.value_or(EnumAmbiente::producao), nota.modelo);
    try {
        const RetEnviNFe anterior = RetEnviNFe::fromElement(parseXml(nota.autorizacao.xmlRetornado.value_or(QByteArray())));
        ConsReciNFe consulta;
        consulta.versao = QStringLiteral("4.00");
        consulta.tpAmb = anterior.tpAmb;
        // The receipt inside the stored answer comes first; the note's own nRec serves when that
        // answer carries none.
        consulta.nRec = anterior.infRec ? anterior.infRec->nRec : nota.nRec;
        // Gives the authority three seconds to process the batch. Asking at once would more often
        // meet "in processing" and add to the queries it counts.
        d_.esperar(std::chrono::seconds(3));
        const XmlElement resposta = cliente->consultarRetorno(consulta.build());
        const RetEnviNFe ret = RetEnviNFe::fromElement(resposta);
        conferirAutorizacao(ret, nota, tpAmbDe(config.ambiente.value_or(EnumAmbiente::producao)));
        nota.autorizacao.xmlRetornado = retornoGuardado(ret, resposta.fonte(), "retConsReciNFe");
        verificaCStat(nota);
        analytics(d_.aposLerAutorizacao, nota);
        return gravar(std::move(nota));
    } catch (const ExcLoteEmProcessamento&) {
        // Still in the authority's hands: it stays on the pending list.
        if (!nota.pendente) {
            // Written just when the mark changes, so repeated queries of a slow batch do not
            // rewrite the row each time.
            nota.pendente = true;
            gravar(nota);
        }
        throw;
    } catch (const ExcNotaDenegada&) {
        gravar(nota);
        throw;
    } catch (const ExcRejeicaoConsumoIndevido&) {
        // The authority refused to be asked, which says nothing of the note. It returns to the
        // status its receipt implies and is kept.
        nota.situacao = situacaoPorRecibo(nota);
        gravar(nota);
        throw;
    } catch (const ExcRejeicao& r) {
        const std::exception_ptr rejeicao = std::current_exception();
        if (numeroTomado(r.codigo())) tratarNumeroTomado(nota, r);
        // The batch was judged and refused, so the note goes whether it was created in this run or
        // earlier. Its number is kept as used when the authority said that it is taken.
        descartarNova(nota, vinculo, numeroTomado(r.codigo()));
        std::rethrow_exception(rejeicao);
    } catch (const ExcLoteNaoLocalizado&) {
        // A forgotten receipt says nothing of the note: it is asked by its key, and only a note
        // the authority does not know is dropped.
        const std::exception_ptr perdido = std::current_exception();
        marcar("loteNaoLocalizado");
        // Stays empty if the query fails. The branches below then fall through to the last one,
        // which keeps the note pending.
        std::optional<Consulta> consulta;
        try {
            consulta = consultar(nota);
        } catch (const std::exception& e) {
            Logger::saveLogFile(QStringLiteral("Lote não localizado e situação da nota fiscal não obtida, mantida pendente: ") + textoDe(e),
                                QString(), true);
        }
        if (consulta && situacaoFinal(consulta->situacao)) {
            nota = gravar(aplicarConsulta(std::move(nota), *consulta));
            if (nota.situacao == EnumSituacaoNotaFiscal::autorizada) {
                linha(QStringLiteral("AUTORIZADA "), nota);
                return nota;
            }
            // Settled, but denied or cancelled: the row is up to date, and the caller still gets
            // an exception, since the note was not issued.
            std::rethrow_exception(perdido);
        }
        if (consulta && consulta->situacao == EnumSituacaoNotaFiscal::naoEnviada) {
            descartarNova(nota, vinculo);
            std::rethrow_exception(perdido);
        }
        nota.situacao = EnumSituacaoNotaFiscal::indefinida;
        // The forgotten receipt is removed so that the next status query goes by key. Left in
        // place, atualizarSituacaoBySefaz would ask for the same lost batch again.
        nota.nRec.reset();
        nota.pendente = true;
        gravar(nota);
        std::rethrow_exception(perdido);
    } catch (const std::exception& e) {
        // Same rule as in transmitir: store the note as pending first, then choose the message.
        nota.situacao = situacaoPorRecibo(nota);
        nota.pendente = true;
        gravar(nota);
        if (d_.falhaDeSocket && d_.falhaDeSocket(e)) throw AppException(naoAlcancada(e) ? kSemAcesso : kTempoEsgotado);
        Logger::saveLogFile(textoDe(e), Logger::currentStackTrace(), true);
        // Nothing left: the operator reads what to install.
        if (const auto* t = dynamic_cast<const FiskaroServidorNaoConfiavelException*>(&e)) throw AppException(t->message());
        throw AppException(kComunicacao);
    }
}

// ---- status query and reconciliation ----

Certificate NotaFiscalService::certificado(const NfeConfigDto& config) const
{
    if (!config.certificadoDigital || !config.certificadoDigital->certificadoDigitalArquivo)
        throw AppException(QStringLiteral("Certificado Digital não encontrado"));
    return d_.abrirCertificado(*config.certificadoDigital->certificadoDigitalArquivo, config.certificadoDigital->senha.value_or(QString()));
}

namespace {

// Separates an absent protocol, which gives 0, from one that is not a number, which gives no
// value. The callers turn both into 0, which cancelamentoPendente reads as no protocol.
std::optional<qint64> nfProtocoloDe(const Texto& nProt)
{
    if (!nProt) return 0;
    bool ok = false;
    const qint64 n = nProt->trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// The registered cancellation among the events the query lists.
const ProcEventoNFe* nfEventoCancelamento(const RetConsSitNFe& resposta, const QString& chave)
{
    // The loop does not stop at the first match, so with several registered cancellations the last
    // one listed is used.
    const ProcEventoNFe* achado = nullptr;
    for (const ProcEventoNFe& p : resposta.procEventoNFe) {
        const std::optional<fiskaro::ret::InfEvento>& inf = p.retEvento.infEvento;
        if (!inf || inf->chNFe.value_or(QString()) != chave) continue;
        const QString tipo = inf->tpEvento.value_or(QString());
        const QString codigo = inf->cStat.value_or(QString());
        // The same three codes that cancelar accepts as registered. An event of another type, or
        // one listed with another code, is passed over.
        const bool registrado = codigo == u"135" || codigo == u"136" || codigo == u"155";
        if (registrado && (tipo == u"110111" || tipo == u"110112")) achado = &p;
    }
    return achado;
}

QString nfDigitos(const std::optional<QString>& texto)
{
    // Leaves the digits of a formatted document number, so "12.345/67" gives "1234567". An absent
    // text gives an empty one.
    QString out;
    for (const QChar c : texto.value_or(QString()))
        if (c.isDigit()) out += c;
    return out;
}

}  // namespace

// Asks the authority for the note by its key and returns the status with the answer and its raw
// bytes. Nothing is stored: the callers decide, usually through aplicarConsulta and gravar. Codes
// that give no status are thrown.
NotaFiscalService::Consulta NotaFiscalService::consultar(const NotaFiscalDto& nota)
{
    if (!d_.conectividade->isOnline()) throw ConnectionException();
    const NfeConfigDto config = settings();
    const Certificate cert = certificado(config);
    const EnumAmbiente ambiente = config.ambiente.value_or(EnumAmbiente::producao);
    std::unique_ptr<INFeWebServiceCliente> cliente = d_.webService(cert, ambiente, nota.modelo);

    ConsSitNFe consulta;
    consulta.versao = QStringLiteral("4.00");
    consulta.tpAmb = QString::number(static_cast<int>(ambiente));
    consulta.xServ = QStringLiteral("CONSULTAR");
    consulta.chNFe = nota.chaveAcesso;
    const XmlElement resposta = cliente->consultar(consulta.build());
    auto ret = std::make_shared<RetConsSitNFe>(RetConsSitNFe::fromElement(resposta));
    // The answer and the protocol inside it are matched separately, as each carries its own key
    // and environment. A mismatch is logged here because some callers replace the exception by a
    // general message.
    try {
        conferirAmbiente(ret->tpAmb, tpAmbDe(ambiente), QStringLiteral("consulta"));
        conferirChave(ret->chNFe, nota.chaveAcesso, QStringLiteral("consulta"));
        if (ret->protNFe) {
            conferirAmbiente(ret->protNFe->infProt.tpAmb, tpAmbDe(ambiente), QStringLiteral("protocolo da consulta"));
            conferirChave(ret->protNFe->infProt.chNFe, nota.chaveAcesso, QStringLiteral("protocolo da consulta"));
        }
    } catch (const RespostaAlheia& e) {
        Logger::saveLogFile(QString::fromUtf8(e.what()), QString(), true);
        throw;
    }
    const QString codigo = ret->cStat.value_or(QString());
    const QString motivo = ret->xMotivo.value_or(QString());
    d_.console(codigo + QStringLiteral(" - ") + motivo);

    // The raw bytes go along so that aplicarConsulta can store the authority's protocol as it was
    // sent.
    if (codigo == u"100" || codigo == u"150") return {EnumSituacaoNotaFiscal::autorizada, ret, resposta.fonte()};
    if (codigo == u"101") return {EnumSituacaoNotaFiscal::cancelada, ret, resposta.fonte()};
    if (ehDenegacao(codigo)) return {EnumSituacaoNotaFiscal::denegada, ret, resposta.fonte()};
    // Both codes are read as the authority not holding this key. The status has consequences: it
    // lets tratarNotaFiscalIndefinida void the number and consultarLoteNFe drop the note.
    if (codigo == u"217" || codigo == u"613") return {EnumSituacaoNotaFiscal::naoEnviada, ret, resposta.fonte()};
    if (codigo == u"656") throw ExcRejeicaoConsumoIndevido(QStringLiteral("Consumo Indevido - %1 - %2").arg(codigo, motivo), codigo);
    // Any other code leaves the note's status open, so it is thrown and not mapped to the nearest
    // status.
    throw ExcRejeicao(QStringLiteral("Retorno Consulta %1 - %2 - %3").arg(Modelo::descricao(nota.modelo), codigo, motivo), codigo);
}

// What the query's answer says about the note; nothing is stored here.
NotaFiscalDto NotaFiscalService::aplicarConsulta(NotaFiscalDto nota, const Consulta& consulta) const
{
    const RetConsSitNFe& ret = *consulta.retorno;
    // Reshapes the query's answer into the form of an authorisation answer. gerarArquivosDanfe and
    // the others that read xmlRetornado then need not know whether the protocol came from the send
    // or from a query.
    const auto guardarAutorizacao = [&] {
        RetEnviNFe::Args a;
        a.versao = ret.versao;
        a.tpAmb = ret.tpAmb;
        a.verAplic = ret.verAplic;
        a.cStat = ret.cStat;
        a.xMotivo = ret.xMotivo;
        a.cUF = ret.cUF;
        a.dhRecbto = ret.dhRecbto;
        a.protNFe = ret.protNFe;
        nota.autorizacao.xmlRetornado = retornoGuardado(RetEnviNFe(a), consulta.fonte, "retConsSitNFe");
        nota.autorizacao.protocolo = ret.protNFe ? nfProtocoloDe(ret.protNFe->infProt.nProt).value_or(0) : 0;
        nota.cMsg = ret.protNFe ? ret.protNFe->infProt.cMsg.value_or(QString()) : QString();
        nota.xMsg = ret.protNFe ? ret.protNFe->infProt.xMsg.value_or(QString()) : QString();
    };
    switch (consulta.situacao) {
    case EnumSituacaoNotaFiscal::autorizada:
    case EnumSituacaoNotaFiscal::denegada:
        guardarAutorizacao();
        break;
    case EnumSituacaoNotaFiscal::cancelada:
        // A note cancelled elsewhere may never have had its authorisation stored here.
        if (!nota.autorizacao.xmlRetornado && ret.protNFe) guardarAutorizacao();
        // The cancellation's protocol is the event's, not the authorisation's.
        if (const ProcEventoNFe* evento = nfEventoCancelamento(ret, nota.chaveAcesso)) {
            nota.cancelamento.protocolo = nfProtocoloDe(evento->retEvento.infEvento->nProt).value_or(0);
            // The query lists the event alone, while the field holds the answer to an event batch.
            // The batch around it is built here with the code and text of a processed batch (128),
            // and the event's own result sits inside.
            RetEnvEvento lote;
            lote.versao = QStringLiteral("1.00");
            lote.tpAmb = evento->retEvento.infEvento->tpAmb;
            lote.verAplic = evento->retEvento.infEvento->verAplic;
            lote.cOrgao = evento->retEvento.infEvento->cOrgao;
            lote.cStat = QStringLiteral("128");
            lote.xMotivo = QStringLiteral("Lote de Evento Processado");
            lote.retEvento.push_back(evento->retEvento);
            nota.cancelamento.xmlRetornado = toXmlBytes(lote.build());
        } else {
            // No registered cancellation was listed, so the protocol of the answer is the best
            // there is, or 0 without one.
            nota.cancelamento.protocolo = ret.protNFe ? nfProtocoloDe(ret.protNFe->infProt.nProt).value_or(0) : 0;
        }
        break;
    default:
        break;
    }
    nota.situacao = consulta.situacao;
    // Authorised while a cancellation is out: not settled until the event's fate is known.
    if (consulta.situacao == EnumSituacaoNotaFiscal::autorizada && cancelamentoPendente(nota)) {
        // Example: the event was sent, its answer was lost and the query gives 100. The
        // authorisation is stored, yet the note stays undefined and pending, so cancelar asks
        // again and, if needed, sends the event again.
        nota.situacao = EnumSituacaoNotaFiscal::indefinida;
        nota.pendente = true;
    }
    return nota;
}

NotaFiscalDto NotaFiscalService::atualizarSituacao(const NotaFiscalDto& nota)
{
    // A replacement set in d_ takes over the whole query; otherwise the method below runs.
    return d_.atualizarSituacaoBySefaz ? d_.atualizarSituacaoBySefaz(nota) : atualizarSituacaoBySefaz(nota);
}

NotaFiscalDto NotaFiscalService::atualizarSituacaoBySefaz(NotaFiscalDto nota)
{
    if (!d_.conectividade->isOnline()) throw ConnectionException();
    // A note with a receipt is asked through its batch, which can also end in an exception or in
    // the note being discarded.
    if (nota.nRec && !nota.nRec->isEmpty()) return consultarLoteNFe(std::move(nota));
    try {
        const Consulta consulta = consultar(nota);
        // Same status as before: the note is returned without a write.
        if (nota.situacao == consulta.situacao) return nota;
        return saveOrUpdateNotaFiscal(aplicarConsulta(std::move(nota), consulta));
    } catch (const ExcRejeicao&) {
        // A refusal by the authority goes to the caller. Other failures below are logged, and the
        // note is stored and returned with an unknown status.
        throw;
    } catch (const std::exception& e) {
        Logger::saveLogFile(textoDe(e), Logger::currentStackTrace(), true);
        // The receipt was tested above, so for a note reaching this point the result is undefined.
        nota.situacao = situacaoPorRecibo(nota);
        return saveOrUpdateNotaFiscal(std::move(nota));
    }
}

namespace {

std::vector<NotaFiscalDto> nfIndefinidasDoDispositivo(const INotaFiscalRepositoryLocal& repositorio, const QString& dispositivo)
{
    // Offline notes are left out, as are those of other devices, which settle their own. Without
    // the device filter two machines could work on the same note.
    std::vector<NotaFiscalDto> out;
    for (NotaFiscalDto& nota :
         repositorio.getByFilters(std::nullopt, std::nullopt, {EnumSituacaoNotaFiscal::indefinida, EnumSituacaoNotaFiscal::loteEmProcessamento}))
        if (!nota.offline && nota.idDispositivo == dispositivo) out.push_back(std::move(nota));
    return out;
}

}  // namespace

void NotaFiscalService::iniciarReconciliacao()
{
    // Looks first, with plain repository reads, whether this device has an unknown note or a
    // pending void, and starts the pass just when there is something to do.
    const QString dispositivo = BaseCentralizadaContext::idDispositivo();
    if (nfIndefinidasDoDispositivo(NotaFiscalRepositoryLocal(), dispositivo).empty() &&
        NotaFiscalInutilizacaoRepositoryLocal().pendentes(dispositivo).empty())
        return;
    // The task makes its own service, so it does not depend on the lifetime of any object of the
    // caller.
    ReconciliacaoNotasFiscais::iniciar([] { NotaFiscalService().reconciliarIndefinidas(); });
}

int NotaFiscalService::reconciliarIndefinidas()
{
    // Counts what changed: voids resolved, notes removed with them and notes whose query brought
    // an answer that was stored.
    int alteradas = 0;
    // Voids sent before a stop first: the notes they were for end with them.
    try {
        alteradas += resolverInutilizacoesPendentes();
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Inutilizações pendentes não resolvidas: ") + textoDe(e), QString(), true);
    }
    // The list is read after the voids are resolved, so notes removed with their voided number are
    // no longer in it.
    for (const NotaFiscalDto& nota : nfIndefinidasDoDispositivo(*d_.notas, d_.idDispositivo())) {
        const QString descricao = Modelo::descricao(nota.modelo) +
                                  QStringLiteral(" Série/Número %1/%2. Chave de acesso: %3").arg(nota.serie).arg(nota.numero).arg(nota.chaveAcesso);
        try {
            // By key even with a receipt: a forgotten receipt must not free a number the
            // authority may hold.
            const Consulta consulta = consultar(nota);
            // Kept even though the authority does not know the key: this pass runs without the
            // operator, and the voiding of the number is left to tratarNotaFiscalIndefinida.
            if (consulta.situacao == EnumSituacaoNotaFiscal::naoEnviada) {
                Logger::saveLogFile(QStringLiteral("Nota fiscal desconhecida pela SEFAZ, mantida pendente: ") + descricao, QString(), true);
                continue;
            }
            NotaFiscalDto atualizada = aplicarConsulta(nota, consulta);
            if (situacaoFinal(atualizada.situacao)) atualizada.pendente = false;
            saveOrUpdateNotaFiscal(std::move(atualizada));
            ++alteradas;
        } catch (const ConnectionException&) {
            // Without a connection the remaining notes would fail in the same way, so the loop
            // ends. Another error concerns one note and the loop goes on to the next.
            Logger::saveLogFile(QStringLiteral("Sem internet: notas fiscais indefinidas mantidas pendentes."), QString(), true);
            break;
        } catch (const std::exception& e) {
            Logger::saveLogFile(QStringLiteral("Situação da nota fiscal não obtida, mantida pendente: ") + descricao + QStringLiteral(" - ") +
                                    textoDe(e),
                                QString(), true);
        }
    }
    return alteradas;
}

void NotaFiscalService::inutilizarNumero(const NotaFiscalDto& nota)
{
    // Voids the number of a note the authority does not know, then deletes the note. The caller
    // must have asked the authority first, because the handling of code 241 below relies on that
    // answer.
    const QString descricao = Modelo::descricao(nota.modelo) + QStringLiteral(" Série/Número %1/%2").arg(nota.serie).arg(nota.numero);
    d_.console(QStringLiteral("Inutilizando ") + descricao);
    std::optional<NotaFiscalDto> substituta;
    // The substitute is read for the text of the justification and is named there for an NFC-e.
    // The void goes ahead without one.
    if (nota.idNotaFiscalSubstituta && !nota.idNotaFiscalSubstituta->trimmed().isEmpty())
        substituta = d_.notas->getById(*nota.idNotaFiscalSubstituta);
    QString justificativa = QStringLiteral("Faixa inutilizada devido a erro ao transmitir a ") + Modelo::descricao(nota.modelo) + QStringLiteral(".");
    if (nota.modelo == EnumModelo::NFCe && substituta)
        justificativa += QStringLiteral(" Foi emitida a seguinte NFC-e em substituição: ") + Modelo::descricao(substituta->modelo) +
                         QStringLiteral(" Número/Série: %1/%2.").arg(substituta->numero).arg(substituta->serie);

    NotaFiscalInutilizacaoDto inut;
    // First and last number are the same: the range covers exactly this note's number.
    inut.numeracaoInicial = nota.numero;
    inut.numeracaoFinal = nota.numero;
    inut.modelo = nota.modelo;
    inut.serie = nota.serie;
    inut.justificativa = justificativa;
    inut.dataInutilizacao = d_.agora();
    inut.idDispositivo = d_.idDispositivo();

    // Recorded before it is sent: a stop from here on leaves a pending void that the next start
    // (or the next attempt) sends again, never a number voided there and free here.
    // A void stored already (its note left behind by a stop) is not asked again.
    if (apagarNotasInutilizadas() > 0 && !d_.notas->getById(nota.base.id.value_or(QString()))) return;
    try {
        inutilizacoes().registrar(std::move(inut));
    } catch (const ExcInutilizacaoRecusada& e) {
        // 241: the authority holds a note of this number, and not this one (its query said so):
        // the number is another key's, this note can never be authorised, and it goes with its
        // number kept used.
        if (e.codigo() != u"241") throw;
        // The note is removed without touching the counter, so its number is not offered again.
        linha(QStringLiteral("NÚMERO JÁ UTILIZADO NA SEFAZ 241 "), nota);
        apagarNota(nota);
        return;
    }
    marcar("inutilizada");
    apagarNotasInutilizadas();
    // The clean-up above usually removed this note already. Its query is limited to certain
    // statuses, to online notes and to this device, so a note outside those limits is deleted
    // here.
    if (d_.notas->getById(nota.base.id.value_or(QString()))) apagarNota(nota);
}

// Deletes a note and unlinks its sales in one transaction. Unlike descartarNova it leaves the
// number counter alone, as the number was voided or belongs to another key.
void NotaFiscalService::apagarNota(const NotaFiscalDto& nota)
{
    NotaFiscalDto apagada = nota;
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    d_.notas->deleteInTransaction(apagada, txn);
    // The sale must not keep pointing at a note that is gone.
    if (apagada.base.id) NotaFiscalRepositoryLocal::desvincularVendas(*apagada.base.id, txn);
    txn.commit();
}

INotaFiscalInutilizacaoService& NotaFiscalService::inutilizacoes()
{
    // Made on first use and kept. It gets this service's certificate opener, connectivity, console
    // and hook, so both share one opened certificate and report through the same channels.
    if (!d_.inutilizacoes) {
        NotaFiscalInutilizacaoService::Dependencias di;
        di.dadosEmpresa = d_.empresa;
        di.configs = std::make_shared<NfeConfigService>(d_.configs);
        di.webServices = std::make_shared<NFeWebServiceConfigurationService>(std::make_shared<NFeWebServiceConfigurationRepositoryLocal>(),
                                                                             d_.empresa);
        di.conectividade = d_.conectividade;
        di.abrirCertificado = d_.abrirCertificado;
        di.console = d_.console;
        di.ponto = d_.ponto;
        d_.inutilizacoes = std::make_shared<NotaFiscalInutilizacaoService>(di);
    }
    return *d_.inutilizacoes;
}

int NotaFiscalService::apagarNotasInutilizadas()
{
    // The authority voids no number it holds a note for, and authorises none it voided: a live
    // online note of this device, not settled, whose number a stored void covers (same model,
    // series and environment) never reached it and never will, and goes.
    auto db = SQFLiteHelper::getDb();
    // A void that was sent and has no answer yet does not count, as the number may still be free
    // there. The environment is read from the sent XML: 2 minus the production flag gives
    // <tpAmb>1</tpAmb> for a production note and 2 for the other. A void stored without a sent XML
    // counts for both. The model is text in nota_fiscal, hence the cast.
    const std::vector<Row> ids = db->query(
        QStringLiteral("SELECT n.id_nota_fiscal FROM nota_fiscal n WHERE n.data_hora_deletado IS NULL AND n.situacao IN (0, 9) AND "
                       "COALESCE(n.is_offline, 0) = 0 AND n.id_dispositivo = ? AND EXISTS (SELECT 1 FROM nota_fiscal_inutilizacao i "
                       "WHERE i.data_hora_deletado IS NULL AND i.serie = n.serie AND i.modelo = CAST(n.modelo AS INTEGER) AND "
                       "n.numero BETWEEN i.numeracao_inicial AND i.numeracao_final AND "
                       "NOT (i.xml_enviado IS NOT NULL AND i.xml_retornado IS NULL) AND (i.xml_enviado IS NULL OR "
                       "instr(CAST(i.xml_enviado AS TEXT), '<tpAmb>' || (2 - COALESCE(n.is_ambiente_producao, 0)) || '</tpAmb>') > 0))"),
        {d_.idDispositivo()});
    int apagadas = 0;
    for (const Row& r : ids) {
        // Read again by id, because the query gives ids alone and apagarNota needs the whole note.
        // One that is gone by now is skipped and not counted.
        const std::optional<NotaFiscalDto> nota = d_.notas->getById(r.text(u"id_nota_fiscal"));
        if (!nota) continue;
        apagarNota(*nota);
        linha(QStringLiteral("NÚMERO INUTILIZADO, NOTA DESCARTADA "), *nota);
        ++apagadas;
    }
    return apagadas;
}

int NotaFiscalService::resolverInutilizacoesPendentes()
{
    // Voids come first, since their answers decide which notes the clean-up may delete. The sum of
    // both is what the start-up pass reports as changed.
    const size_t feitas = inutilizacoes().resolverPendentes(d_.idDispositivo()).size();
    return static_cast<int>(feitas) + apagarNotasInutilizadas();
}

// Settles a note the operator was asked about. If it was pending and online, a note found
// authorised is cancelled, one unknown to the authority has its number voided, and any other
// result is returned as it is.
std::optional<NotaFiscalDto> NotaFiscalService::tratarNotaFiscalIndefinida(NotaFiscalDto nota)
{
    // Pending as it was asked about: found authorised, it is settled by cancelling.
    const bool pendente = nota.pendente;
    nota = atualizarSituacao(nota);
    if (!nota.offline && pendente) {
        if (nota.situacao == EnumSituacaoNotaFiscal::autorizada || cancelamentoPendente(nota)) return cancelar(std::move(nota));
        if (nota.situacao == EnumSituacaoNotaFiscal::naoEnviada) {
            inutilizarNumero(nota);
            // No value tells the caller that the note no longer exists here.
            return std::nullopt;
        }
    }
    return nota;
}

// ---- cancellation ----

NotaFiscalDto NotaFiscalService::cancelar(NotaFiscalDto nota)
{
    // A note with a substitute is cancelled by substitution, which needs the substitute authorised
    // first. It is therefore asked about if undefined and transmitted if not sent; any other
    // outcome than authorised stops here, before this note is touched.
    std::optional<NotaFiscalDto> substituta;
    if (nota.idNotaFiscalSubstituta && !nota.idNotaFiscalSubstituta->trimmed().isEmpty()) {
        substituta = d_.notas->getById(*nota.idNotaFiscalSubstituta);
        if (substituta && substituta->situacao == EnumSituacaoNotaFiscal::indefinida) substituta = atualizarSituacao(*substituta);
        if (substituta && substituta->situacao == EnumSituacaoNotaFiscal::naoEnviada) substituta = transmitir(*substituta);
        if (!substituta || substituta->situacao != EnumSituacaoNotaFiscal::autorizada)
            throw AppException(
                QStringLiteral("Não é possível realizar o cancelamento por substituição enquanto a nota substituta não estiver autorizada."));
    }
    const bool porSubstituicao = substituta.has_value();
    d_.console(QStringLiteral("Cancelando ") + (porSubstituicao ? QStringLiteral("por substituição") : QString()) + QStringLiteral(" ") +
               Modelo::descricao(nota.modelo) +
               QStringLiteral(" Série/Número %1/%2. Chave de acesso: %3").arg(nota.serie).arg(nota.numero).arg(nota.chaveAcesso));
    if (!d_.conectividade->isOnline()) throw ConnectionException();

    if (nota.situacao != EnumSituacaoNotaFiscal::autorizada && cancelamentoPendente(nota)) {
        // A cancellation already sent: registered by now, or sent again below.
        const Consulta consulta = consultar(nota);
        if (consulta.situacao == EnumSituacaoNotaFiscal::cancelada) {
            nota = gravar(aplicarConsulta(std::move(nota), consulta));
            linha(QStringLiteral("CANCELADA "), nota);
            return nota;
        }
        if (consulta.situacao != EnumSituacaoNotaFiscal::autorizada)
            throw AppException(QStringLiteral("Nota fiscal na situação \"%1\" não pode ser cancelada.")
                                   .arg(SituacaoNotaFiscal::descricao(consulta.situacao)));
    } else if (nota.situacao != EnumSituacaoNotaFiscal::autorizada) {
        nota = atualizarSituacao(nota);
        if (nota.situacao == EnumSituacaoNotaFiscal::cancelada) return nota;
        if (nota.situacao != EnumSituacaoNotaFiscal::autorizada)
            throw AppException(QStringLiteral("Nota fiscal na situação \"%1\" não pode ser cancelada.")
                                   .arg(nota.situacao ? SituacaoNotaFiscal::descricao(*nota.situacao) : QString()));
    }

    const std::optional<DadosEmpresaDto> empresa = d_.empresa->getFirst();
    if (!empresa) throw AppException(QStringLiteral("Os dados da empresa não foram cadastrados."));
    const NfeConfigDto config = settings();
    const EnumAmbiente ambiente = config.ambiente.value_or(EnumAmbiente::producao);
    const Certificate cert = certificado(config);
    // The note now belongs to the device that cancels it, so if the answer is lost the start-up
    // pass of this device finds it.
    nota.idDispositivo = d_.idDispositivo();

    // The handlers start from this copy. nota itself may already carry parts of the cancellation
    // when an exception is thrown.
    const NotaFiscalDto original = nota;
    // Declared outside the try so that the handler can keep the event on the note when its answer
    // is lost.
    std::optional<QByteArray> eventoEnviado;
    try {
        const QString tipo = porSubstituicao ? QStringLiteral("110112") : QStringLiteral("110111");
        const auto& cidade = empresa->endereco.cidade;
        // The first two digits of a Brazilian city code are its state: 3550308 gives 35. Without a
        // city the text is empty.
        const QString orgao = cidade && cidade->codigoCidade ? QString::number(*cidade->codigoCidade).left(2) : QString();
        const QString documento = nfDigitos(empresa->cpfCnpj);

        DetEvento::Args det;
        if (nota.autorizacao.protocolo) det.nProt = QString::number(*nota.autorizacao.protocolo);
        det.xJust = config.motivoCancelamentoNfce;
        if (porSubstituicao) {
            det.cOrgaoAutor = orgao;
            det.tpAutor = QStringLiteral("1");
            det.verAplic = QStringLiteral("1.00");
            det.chNFeRef = substituta->chaveAcesso;
        }
        InfEvento::Args inf;
        // The Id joins "ID", the six-digit event type, the 44-digit key and the sequence 01, 54
        // characters in all. The answer is later compared with the same type and sequence.
        inf.Id = QStringLiteral("ID") + tipo + nota.chaveAcesso + QStringLiteral("01");
        inf.cOrgao = orgao;
        inf.tpAmb = QString::number(static_cast<int>(ambiente));
        // Eleven digits are a CPF; any other length is sent as a CNPJ.
        if (documento.size() == 11) inf.CPF = documento;
        else inf.CNPJ = documento;
        inf.chNFe = nota.chaveAcesso;
        inf.dhEvento = d_.agora();
        inf.tpEvento = tipo;
        inf.detEvento = DetEvento(porSubstituicao ? QStringLiteral("Cancelamento por substituicao") : QStringLiteral("Cancelamento"), det);

        Evento::Args ev;
        ev.versao = QStringLiteral("1.00");
        ev.infEvento = InfEvento(inf);
        ev.signatureProcessor = std::make_shared<SignatureHelper>(QStringLiteral("infEvento"), cert, true);
        EnvEvento lote;
        lote.versao = QStringLiteral("1.00");
        // The note's number padded with zeros to 15 digits: 125 gives 000000000000125.
        lote.idLote = QStringLiteral("%1").arg(nota.numero, 15, 10, QLatin1Char('0'));
        lote.evento.push_back(Evento(ev));
        // Built once, so the event stored on the note is the very one that is sent. Building it
        // again would risk a different signed document.
        const XmlElement enviado = lote.build();
        eventoEnviado = toXmlBytes(enviado);

        // Undefined, with the event it sends, while the event is out: a stop before its answer is
        // stored leaves a note the start-up pass asks about and never takes as authorised (the
        // authority may register the event after that query).
        if (!original.base.isNew()) {
            NotaFiscalDto emEnvio = original;
            emEnvio.situacao = EnumSituacaoNotaFiscal::indefinida;
            // Emptied before the event is put in: an earlier protocol left here would make
            // cancelamentoPendente false and hide that an event is out.
            emEnvio.cancelamento = {};
            emEnvio.cancelamento.xmlEnviado = eventoEnviado;
            saveOrUpdateNotaFiscal(std::move(emEnvio));
        }
        std::unique_ptr<INFeWebServiceCliente> cliente = d_.webService(cert, ambiente, nota.modelo);
        const std::optional<XmlElement> resposta = cliente->evento(enviado);
        marcar("cancelamentoEnviado");
        if (!resposta) throw AppException(QStringLiteral("Resposta da SEFAZ sem o retorno do evento."));
        const RetEnvEvento retorno = RetEnvEvento::fromElement(*resposta);
        // Points into retorno, which therefore has to stay alive for the rest of this block. The
        // first event is enough, as the batch holds one.
        const fiskaro::ret::InfEvento* infRet =
            !retorno.retEvento.empty() && retorno.retEvento.front().infEvento ? &*retorno.retEvento.front().infEvento : nullptr;
        // As with the authorisation, the event's own code wins over the batch's: 128 outside and
        // 135 inside is read as 135.
        const QString codigo = (infRet ? infRet->cStat : retorno.cStat).value_or(QString());
        const QString motivo = (infRet ? infRet->xMotivo : retorno.xMotivo).value_or(QString());
        // 155 is a cancellation registered after the deadline: registered all the same.
        if (codigo == u"135" || codigo == u"136" || codigo == u"155") {
            // Registered, but for this note's event only.
            if (!infRet) throw RespostaAlheia(QStringLiteral("Resposta da SEFAZ desconsiderada: evento sem retorno."));
            conferirAmbiente(infRet->tpAmb, tpAmbDe(ambiente), QStringLiteral("evento"));
            conferirChave(infRet->chNFe, nota.chaveAcesso, QStringLiteral("evento"));
            // The key alone would also match another event of this note, so the type and the
            // sequence have to be those just sent.
            if (infRet->tpEvento.value_or(QString()) != tipo || infRet->nSeqEvento.value_or(QString()).toInt() != 1)
                throw RespostaAlheia(QStringLiteral("Resposta da SEFAZ desconsiderada: evento %1 sequência %2, esperado %3 sequência 1.")
                                         .arg(infRet->tpEvento.value_or(QString()), infRet->nSeqEvento.value_or(QString()), tipo));
            nota.cancelamento.xmlEnviado = toXmlBytes(enviado);
            nota.cancelamento.xmlRetornado = retornoEventoGuardado(retorno, resposta->fonte());
            nota.cancelamento.protocolo = nfProtocoloDe(infRet ? infRet->nProt : Texto()).value_or(0);
            nota.situacao = EnumSituacaoNotaFiscal::cancelada;
            linha(QStringLiteral("CANCELADA "), nota);
            return saveOrUpdateNotaFiscal(std::move(nota));
        }
        // 573: an event of this note already registered (an earlier answer lost): the query gives it.
        if (codigo == u"573") throw RespostaAlheia(QStringLiteral("Cancelamento já registrado na SEFAZ (573)."));
        if (codigo == u"656") throw ExcRejeicaoConsumoIndevido(QStringLiteral("Consumo Indevido - %1 - %2").arg(codigo, motivo), codigo);
        // Refused for another reason: the handler below puts the note back to authorised, without
        // the event.
        throw ExcRejeicao(QStringLiteral("Erro ao cancelar nota fiscal.\n%1 - %2").arg(codigo, motivo), codigo);
    } catch (const ExcRejeicao&) {
        // Refused: the note is stored authorised, as the authority holds it.
        if (!original.base.isNew()) {
            // The row was set to undefined before the send, so it has to be written back. Clearing
            // cancelamento stops the note from looking like one with a cancellation under way.
            NotaFiscalDto volta = original;
            volta.situacao = EnumSituacaoNotaFiscal::autorizada;
            volta.cancelamento = {};
            saveOrUpdateNotaFiscal(std::move(volta));
        }
        throw;
    } catch (const std::exception& e) {
        // Kept because the status query below may throw and catch on its own. The first error is
        // the one the operator should see.
        const std::exception_ptr primeira = std::current_exception();
        // Without an answer the event may be registered: the note keeps it and never reads as
        // authorised until the authority tells. An answer that said nothing of it (an HTTP error,
        // no event result) leaves nothing registered.
        const bool semResposta = (d_.falhaDeSocket && d_.falhaDeSocket(e)) || dynamic_cast<const FiskaroConnectionException*>(&e) ||
                                 dynamic_cast<const RespostaAlheia*>(&e);
        NotaFiscalDto indefinida = original;
        indefinida.situacao = EnumSituacaoNotaFiscal::indefinida;
        indefinida.pendente = true;  // for the pending-notes screen, should the query fail too
        indefinida.cancelamento = {};
        // With the event kept, a query that finds the note authorised leaves it undefined. Without
        // it, the same answer settles the note as authorised again.
        if (semResposta) indefinida.cancelamento.xmlEnviado = eventoEnviado;
        indefinida = saveOrUpdateNotaFiscal(std::move(indefinida));
        // The undefined note is already stored, so a query that throws here, for instance without
        // a connection, loses nothing and leaves it on the pending list.
        const NotaFiscalDto depois = atualizarSituacao(indefinida);
        // The lost answer, settled by the query: the cancellation is done.
        if (depois.situacao == EnumSituacaoNotaFiscal::cancelada) {
            linha(QStringLiteral("CANCELADA "), depois);
            return depois;
        }
        // The transport's own text is not the operator's: the same words as a failed send.
        if (d_.falhaDeSocket && d_.falhaDeSocket(e)) throw AppException(naoAlcancada(e) ? kSemAcesso : kTempoEsgotado);
        std::rethrow_exception(primeira);
    }
}

// ---- note files ----

namespace {

// Written beside its name and renamed, over any file of that name (a planted link is replaced,
// never followed).
QString nfGravarNaPastaTemporaria(const QString& nome, const QByteArray& bytes, const QString& falha)
{
    const QString pasta = getCustomTemporaryDirectory();
    const QString caminho = checkedPathInside(pasta, nome);
    // Created in the target folder itself, so the rename stays within one file system and a
    // half-written file does not appear under the final name.
    QTemporaryFile temporario(QDir(pasta).filePath(QStringLiteral("nota-XXXXXX.part")));
    if (!temporario.open() || temporario.write(bytes) != bytes.size() || !temporario.flush()) throw AppException(falha);
    // Closed before the rename, since some systems refuse to rename an open file.
    temporario.close();
    // QTemporaryFile's rename does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(caminho);
    if (!temporario.rename(caminho)) throw AppException(falha);
    // Switched off after the rename succeeded, otherwise the destructor would delete the finished
    // file. On the failing paths it is still on and clears the temporary one.
    temporario.setAutoRemove(false);
    return caminho;
}

bool nfChaveValida(const QString& chave)
{
    if (chave.size() != 44) return false;
    // Compared with the characters 0 to 9, as QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : chave)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

ArquivosNotaFiscal NotaFiscalService::gerarArquivosDanfe(const QString& idNotaFiscal, const std::optional<QString>& observacao,
                                                         std::optional<int> numeroAtendimento)
{
    ArquivosNotaFiscal arquivos;
    const std::optional<NotaFiscalDto> nota = d_.notas->getById(idNotaFiscal);
    // An unknown id gives a result without any path. exportarDanfe turns that into its own error.
    if (!nota) return arquivos;
    const QString fonteNcm = d_.fonteNcm();

    const std::optional<EnviNFe> envi = nota->autorizacao.getEnviNFe();
    if (!envi || envi->nfe.empty() || !envi->nfe.front().infNFe) throw AppException(QStringLiteral("XML da nota fiscal não encontrado."));
    const NFe& documento = envi->nfe.front();

    std::optional<InfProt> protocolo;
    std::optional<QString> mensagem;
    // A note without an answer, such as one issued offline, gets just the PDF, with no protocol
    // and no XML file.
    if (nota->autorizacao.xmlRetornado) {
        const RetEnviNFe ret = RetEnviNFe::fromElement(parseXml(*nota->autorizacao.xmlRetornado));
        if (!ret.protNFe) throw AppException(QStringLiteral("Protocolo de autorização não encontrado no retorno da SEFAZ."));
        protocolo = ret.protNFe->infProt;
        // The document rebuilt from the parsed fields, used when procComoVeio cannot join the
        // stored bytes.
        NFeProc proc;
        proc.versao = QStringLiteral("4.00");
        proc.nfe = documento;
        proc.protNFe = ret.protNFe;
        const std::optional<DadosEmpresaDto> empresa = d_.empresa->getFirst();
        // The authority's message is passed to the printed note for companies in the state MS.
        if (empresa && empresa->endereco.cidade && empresa->endereco.cidade->siglaEstado == QStringLiteral("MS")) mensagem = protocolo->xMsg;
        // The key names a file: only 44 digits may.
        const QString chave = documento.infNFe->chaveAcesso();
        if (!nfChaveValida(chave)) throw AppException(QStringLiteral("Chave de acesso inválida: ") + chave);
        arquivos.xml = nfGravarNaPastaTemporaria(chave + QStringLiteral(".xml"),
                                               procComoVeio(nota->autorizacao.xmlEnviado.value_or(QByteArray()), *nota->autorizacao.xmlRetornado)
                                                   .value_or(toXmlBytes(proc.build())),
                                               QStringLiteral("Não foi possível gravar o XML da nota fiscal."));
    }

    Danfe danfe;
    danfe.nfe = documento;
    danfe.protocolo = protocolo;
    danfe.fonteNcm = fonteNcm;
    danfe.observacao = observacao;
    danfe.mensagemFisco = mensagem;
    danfe.numeroAtendimento = numeroAtendimento;
    (void)Danfe::modelo(documento);
    (void)danfe.nomeArquivo();  // checks the key
    // The PDF is named by model, number and series, such as "<model> 125 Serie 1.pdf", while the
    // XML is named by the key. Making it again replaces the earlier file.
    const QString nome = Modelo::descricao(nota->modelo) + QStringLiteral(" ") + documento.infNFe->ide->nNF.value_or(QString()) +
                         QStringLiteral(" Serie ") + documento.infNFe->ide->serie.value_or(QString()) + QStringLiteral(".pdf");
    arquivos.pdf = nfGravarNaPastaTemporaria(nome, danfe.pdf(), QStringLiteral("Não foi possível gravar o DANFE."));
    return arquivos;
}

void NotaFiscalService::exportarDanfe(const NotaFiscalDto& nota, const std::optional<QString>& observacao,
                                      std::optional<int> numeroAtendimento)
{
    // Tested first, so a missing company is reported before any file is written.
    if (!d_.empresa->getFirst()) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    const ArquivosNotaFiscal arquivos = gerarArquivosDanfe(nota.base.id.value_or(QString()), observacao, numeroAtendimento);
    if (!arquivos.pdf) throw AppException(QStringLiteral("Não foi possível carregar o PDF da DANFE."));
    if (!d_.abrirArquivo(*arquivos.pdf)) throw AppException(QStringLiteral("Nenhum aplicativo leitor de pdf instalado no aparelho."));
}

// ---- reads and forwards ----

std::optional<NotaFiscalDto> NotaFiscalService::getById(const QString& id) const { return d_.notas->getById(id); }
std::optional<NotaFiscalDto> NotaFiscalService::getByIdNotaFiscalReferenciada(const QString& id) const
{
    return d_.notas->getByIdNotaFiscalReferenciada(id);
}
int NotaFiscalService::getUltimoNumeroBySerieModelo(int serie, EnumModelo modelo) const
{
    return d_.notas->getUltimoNumeroBySerieModelo(serie, modelo);
}
int NotaFiscalService::proximoNumeroLivre(int serie, EnumModelo modelo, int ultimo) const
{
    // A void stored ahead of the counter would make every later note meet "number voided".
    auto db = SQFLiteHelper::getDb();
    // Example: the last number is 10 and voids cover 11 to 12 and 13. 11 falls in the first range
    // and moves to 13, 13 falls in the second and moves to 14, no void covers 14, and 14 is
    // returned.
    int numero = ultimo + 1;
    // The bound ends the search after 1000 ranges in a row, so it cannot run on without end.
    for (int i = 0; i < 1000; ++i) {
        const QVariant fim = db->scalar(QStringLiteral("SELECT MAX(numeracao_final) FROM nota_fiscal_inutilizacao WHERE serie = ? AND "
                                                       "modelo = ? AND numeracao_inicial <= ? AND numeracao_final >= ? AND "
                                                       "data_hora_deletado IS NULL"),
                                        {serie, Modelo::valor(modelo), numero, numero});
        // MAX over no rows is null, which means that no stored void covers this number. With
        // overlapping ranges MAX picks the farthest end and skips them in one step.
        if (fim.isNull()) break;
        numero = fim.toInt() + 1;
    }
    return numero;
}

void NotaFiscalService::vincularNotaSubstituta(const QString& id, const QString& idSubstituta)
{
    d_.notas->vincularNotaSubstituta(id, idSubstituta);
}
int NotaFiscalService::limparXmls(const Progresso& progresso) { return d_.notas->limparXmls(progresso); }
int NotaFiscalService::limparXmls(Database& db, const Progresso& progresso, int lote)
{
    return NotaFiscalRepositoryLocal::limparXmls(db, progresso, lote);
}
