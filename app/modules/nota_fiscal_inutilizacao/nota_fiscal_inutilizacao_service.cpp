/*
 * Asks the tax authority to void ranges of numbers and keeps the local record in step with it.
 * registrar() stores the signed request as a pending row, sends it, and then either completes the
 * row with the answer or deletes it on a refusal. Any other failure leaves the row pending, and
 * resolverPendentes() or a new registrar() of the same range sends the stored request again.
 * montar() prepares a request, enviar() sends it and judges the answer, and concluir() turns the
 * outcome into a change in the table.
 */
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"

#include "modules/nota_fiscal/conectividade_por_par.h"

#include <QDebug>

#include "assinex/src/signature_helper.h"
#include "certano/src/certificate.h"
#include "fiskaro/src/inutilizacao/inut_nfe.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/conectividade.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "fiskaro/src/shared/fiskaro_connection_exception.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "fiskaro/src/xml/xml_trecho.h"
#include "fiskaro/src/nfe/nfe.h"
#include "shared/repositories/base_service.h"
#include "shared/services/logger.h"
#include "utilvano/connectivity/connectivity_utils.h"
#include "utilvano/utils/uf.h"

struct NotaFiscalInutilizacaoService::Base : BaseService<NotaFiscalInutilizacaoDto> {
    using BaseService::BaseService;
};

// Fills in whatever the caller left empty, so tests can replace single parts. dadosEmpresa,
// configs and webServices have no default and must be given. The repository is settled before
// base_ is built, because both must work on the same one.
NotaFiscalInutilizacaoService::NotaFiscalInutilizacaoService(Dependencias d) : d_(std::move(d))
{
    if (!d_.repository) d_.repository = std::make_shared<NotaFiscalInutilizacaoRepositoryLocal>();
    if (!d_.notas) d_.notas = std::make_shared<NotaFiscalRepositoryLocal>();
    if (!d_.conectividade) d_.conectividade = ConectividadePorPar::autoridadeDaInstalacao();
    if (!d_.abrirCertificado) d_.abrirCertificado = &Certificate::load;
    if (!d_.console) d_.console = [](const QString& l) { qInfo().noquote() << l; };
    base_ = std::make_unique<Base>(d_.repository);
}

// Defined here, where Base is a complete type, as destroying base_ requires.
NotaFiscalInutilizacaoService::~NotaFiscalInutilizacaoService() = default;

namespace {

// Keeps the digits and drops punctuation: 12.345-6 becomes 123456. A missing text gives an empty
// one.
QString inutDigitos(const std::optional<QString>& texto)
{
    QString out;
    for (const QChar c : texto.value_or(QString()))
        if (c.isDigit()) out += c;
    return out;
}

std::optional<QDateTime> inutDataHora(const fiskaro::Texto& texto)
{
    if (!texto) return std::nullopt;
    const QDateTime t = QDateTime::fromString(texto->trimmed(), Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    // A time with an offset is converted to UTC, so 10:00 at -03:00 becomes 13:00; one without an
    // offset is kept as local time. Text that cannot be read gives no date instead of failing an
    // accepted void.
    return t.timeSpec() == Qt::LocalTime ? t : t.toUTC();
}

}  // namespace

namespace {

const QString kSemComunicacao = QStringLiteral("Não foi possível realizar uma comunicação estável com o servidor da SEFAZ.");

// The answer as the authority sent it (its signature kept) when it is plain NF-e and means what
// was read; otherwise the rebuilt one.
QByteArray retornoGuardado(const fiskaro::RetInutNFe& ret, const QByteArray& fonte)
{
    // By now the authority has accepted the void, so a problem with the raw text is only logged.
    // If it escaped, the answer would not be saved and the row would stay pending.
    try {
        if (!fonte.isEmpty()) {
            const fiskaro::XmlTrecho documento(fonte);
            if (const std::optional<QByteArrayView> bruto = documento.filhoDoPrimeiro("nfeResultMsg", "retInutNFe")) {
                // The fragment is copied out to be examined by itself, since namespaces declared
                // on the elements around it are not part of the stored text.
                const QByteArray copia = bruto->toByteArray();
                const fiskaro::XmlTrecho proprio(copia);
                // Plain means that the root declares no prefixed namespace and no default one
                // other than that of NF-e.
                bool simples = true;
                for (const fiskaro::XmlAttribute& a : proprio.atributosRaiz())
                    simples = simples && !a.name.startsWith(u"xmlns:") && (a.name != u"xmlns" || a.value == fiskaro::kNFeNamespace);
                const fiskaro::XmlElement lido = fiskaro::parseXml(copia);
                // The copy is read again and rebuilt, and must equal the rebuilt form of the
                // answer already judged; otherwise the stored text could say something else than
                // what was acted on.
                if (simples && lido.attribute(QStringLiteral("xmlns")) == fiskaro::kNFeNamespace &&
                    fiskaro::RetInutNFe::fromElement(lido).build() == ret.build())
                    return copia;
            }
        }
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Retorno da inutilização guardado como lido: ") + QString::fromUtf8(e.what()), QString(), true);
    }
    return fiskaro::toXmlBytes(ret.build());
}

}  // namespace

// All that enviar() needs for one request, new or repeated. tpAmb and mod are kept beside the XML
// because the answer is compared with them.
struct NotaFiscalInutilizacaoService::Pedido {
    // The same element is sent and written to xml_enviado, so the stored request is the one the
    // authority received.
    fiskaro::XmlElement enviado;
    NFeWebServiceConfigurationDto linha;
    Certificate certificado;
    QString tpAmb;
    QString mod;
    QString descricao;
};

// Reports that a named step was reached, after the pending row is stored and after the answer
// arrives; without a hook it does nothing.
void NotaFiscalInutilizacaoService::marcar(const char* ponto) const
{
    if (d_.ponto) d_.ponto(ponto);
}

// The signed request of a new void; for a pending one, the request it stored.
NotaFiscalInutilizacaoService::Pedido NotaFiscalInutilizacaoService::montar(const NotaFiscalInutilizacaoDto& record, bool novo)
{
    // Checked before anything else, and with its own exception type: resolverPendentes() ends its
    // loop on it.
    if (!d_.conectividade->isOnline()) throw ConnectionException();
    const std::optional<NfeConfigDto> config = d_.configs->getFirst();
    if (!config) throw AppException(QStringLiteral("As configurações da nota fiscal não foram cadastradas."));

    std::optional<fiskaro::XmlElement> guardado;
    // A configuration without an environment counts as production, the same choice as in
    // numeracoesNaoUtilizadas().
    EnumAmbiente ambiente = config->ambiente.value_or(EnumAmbiente::producao);
    if (novo) {
        // What could not be stored afterwards is refused before the authority accepts it.
        d_.repository->validate(record, false);
        // Asked only for a new void: a pending one would find its own row and be refused for it.
        if (d_.repository->jaInutilizada(record.modelo, record.serie, record.numeracaoInicial, record.numeracaoFinal))
            throw AppException(QStringLiteral("A numeração informada já foi inutilizada."));
    } else {
        guardado = fiskaro::parseXml(record.autorizacao.value_or(DadosEnvioNotaFiscal{}).xmlEnviado.value_or(QByteArray()));
        // Sent again to the environment it was meant for.
        const fiskaro::XmlElement* inf = guardado->child(QStringLiteral("infInut"));
        // A stored request with no tpAmb, or with a value other than 1 or 2, keeps the configured
        // environment.
        const QString tpAmb = inf ? inf->childText(QStringLiteral("tpAmb")).value_or(QString()) : QString();
        if (tpAmb == u"1") ambiente = EnumAmbiente::producao;
        else if (tpAmb == u"2") ambiente = EnumAmbiente::homologacao;
    }
    // Looked up after the environment is settled, so a request made in one environment still goes
    // to its service after the configuration has changed to the other.
    const std::optional<NFeWebServiceConfigurationDto> linha = d_.webServices->getWebServiceNFe(ambiente, record.modelo);
    if (!linha) throw AppException(QStringLiteral("Serviço da SEFAZ não encontrado para a UF, o modelo e o ambiente configurados."));

    const std::optional<CertificadoDigitalDto>& cd = config->certificadoDigital;
    const Certificate certificado =
        d_.abrirCertificado(cd ? cd->certificadoDigitalArquivo.value_or(QByteArray()) : QByteArray(), cd ? cd->senha.value_or(QString()) : QString());

    // Reads 120 for a single number and 120-125 for a range; it is used only in the console lines.
    const QString faixa = record.numeracaoInicial == record.numeracaoFinal
                              ? QString::number(record.numeracaoInicial)
                              : QStringLiteral("%1-%2").arg(record.numeracaoInicial).arg(record.numeracaoFinal);
    const QString descricao = Modelo::descricao(record.modelo) + QStringLiteral(" Série/Número %1/%2").arg(record.serie).arg(faixa);
    const QString tpAmb = QString::number(static_cast<int>(ambiente));
    // A pending void ends here with its stored XML as it was: it is not signed again, and the
    // company's data, which may have changed since, is not consulted.
    if (guardado) return Pedido{std::move(*guardado), *linha, certificado, tpAmb, Modelo::codigo(record.modelo), descricao};

    const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa->getFirst();
    if (!empresa) throw AppException(QStringLiteral("Os dados da empresa não foram cadastrados."));
    const auto& cidade = empresa->endereco.cidade;
    const std::optional<utilvano::UF> uf = utilvano::UF::getBySigla(cidade ? cidade->siglaEstado : std::nullopt);
    if (!uf) throw AppException(QStringLiteral("Cidade da empresa não configurada"));

    fiskaro::InfInut::Args a;
    a.tpAmb = tpAmb;
    // Padded to two digits, so a code 5 would be written 05.
    a.cUF = QStringLiteral("%1").arg(uf->codigo(), 2, 10, QLatin1Char('0'));
    // Two-digit year of the void: 2024 gives 24. The date of the record is used, and the current
    // one only if it has none.
    a.ano = QString::number(record.dataInutilizacao.value_or(QDateTime::currentDateTime()).date().year() - 2000);
    a.CNPJ = inutDigitos(empresa->cpfCnpj);
    a.mod = Modelo::codigo(record.modelo);
    a.serie = QString::number(record.serie);
    a.nNFIni = QString::number(record.numeracaoInicial);
    a.nNFFin = QString::number(record.numeracaoFinal);
    a.xJust = record.justificativa;

    fiskaro::InutNFe inut;
    inut.versao = linha->versao;
    inut.infInut = fiskaro::InfInut(a);
    // The signer must be in place before build(), which produces the element that is sent and
    // stored.
    inut.signer = std::make_shared<SignatureHelper>(QStringLiteral("infInut"), certificado, true);
    return Pedido{inut.build(), *linha, certificado, tpAmb, a.mod.value_or(QString()), descricao};
}

// Sends one request and returns the record completed with the answer, without writing to the
// table. It returns only for an accepted void; every other outcome is an exception, whose type
// tells concluir() what to do with the pending row.
NotaFiscalInutilizacaoDto NotaFiscalInutilizacaoService::enviar(NotaFiscalInutilizacaoDto record, const Pedido& p)
{
    d_.console(QStringLiteral("Inutilizando ") + p.descricao);
    const NFeWebService ws(p.certificado, p.linha, d_.opcoes ? *d_.opcoes : NFeWebService::opcoesDaInstalacao());
    std::optional<fiskaro::XmlElement> resposta;
    // The transport's own texts go to the log; the operator reads the issuing ones.
    try {
        resposta = ws.inutilizar(p.enviado);
    } catch (const fiskaro::FiskaroSocketException& e) {
        Logger::saveLogFile(QStringLiteral("Inutilização sem resposta: ") + e.message(), QString(), true);
        throw AppException(QStringLiteral("Tempo de espera de resposta excedido."));
    } catch (const fiskaro::FiskaroConnectionException& e) {
        Logger::saveLogFile(QStringLiteral("Inutilização sem resposta: ") + e.message(), QString(), true);
        throw AppException(QStringLiteral("Tempo de espera de resposta excedido."));
    } catch (const AppException&) {
        // Passed on unchanged, ahead of the general handler below, which would replace its message
        // with the one about communication.
        throw;
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Inutilização sem resposta: ") + QString::fromUtf8(e.what()), QString(), true);
        throw AppException(kSemComunicacao);
    }
    // The authority has answered but nothing of it is stored yet: a stop at this point leaves the
    // row pending, and the request is sent again later.
    marcar("inutilizacaoRespondida");
    const fiskaro::RetInutNFe ret = fiskaro::RetInutNFe::fromElement(*resposta);
    if (!ret.infInut) throw AppException(QStringLiteral("Resposta da SEFAZ sem o resultado da inutilização."));
    const fiskaro::ret::InfInut& inf = *ret.infInut;
    // 563: this very range was asked before (an answer lost on the way): it stands registered; so
    // does a single number the authority says is voided already (256).
    const bool jaPedida = inf.cStat == QStringLiteral("563") ||
                          (inf.cStat == QStringLiteral("256") && record.numeracaoInicial == record.numeracaoFinal);
    // Code 102 is the plain acceptance. The exception thrown here is the one on which concluir()
    // deletes the pending row, so it must be raised only for a real refusal and never for an
    // answer that is missing or unclear.
    if (inf.cStat != QStringLiteral("102") && !jaPedida)
        throw ExcInutilizacaoRecusada(inf.cStat.value_or(QString()), inf.xMotivo.value_or(QString()));
    // The answer must be for the range asked, in this environment.
    const auto numero = [](const fiskaro::Texto& t) { return t ? t->trimmed().toInt() : -1; };
    // The environment must match in each case. The model, series and numbers are compared only for
    // code 102; for the already registered cases the code itself refers to the request. With 120
    // to 125 asked, a 102 for 120 to 124 is not accepted.
    const bool mesma = inf.tpAmb.value_or(QString()).trimmed() == p.tpAmb &&
                       (jaPedida || (inf.mod.value_or(QString()).trimmed() == p.mod && numero(inf.serie) == record.serie &&
                                     numero(inf.nNFIni) == record.numeracaoInicial && numero(inf.nNFFin) == record.numeracaoFinal));
    if (!mesma) {
        Logger::saveLogFile(QStringLiteral("Resposta da SEFAZ desconsiderada: inutilização de outra faixa (%1 %2 %3-%4, tpAmb %5).")
                                .arg(inf.mod.value_or(QString()), inf.serie.value_or(QString()), inf.nNFIni.value_or(QString()),
                                     inf.nNFFin.value_or(QString()), inf.tpAmb.value_or(QString())),
                            QString(), true);
        // Reported as a communication failure and not as a refusal, so the pending row is kept and
        // the range can be asked again.
        throw AppException(kSemComunicacao);
    }

    record.dataRecebimento = inutDataHora(inf.dhRecbto);
    DadosEnvioNotaFiscal autorizacao;
    // This struct replaces the one in the record, so the request has to be put in again; otherwise
    // saving the answer would erase it from the row.
    autorizacao.xmlEnviado = fiskaro::toXmlBytes(p.enviado);
    autorizacao.xmlRetornado = retornoGuardado(ret, resposta->fonte());
    // An answer without a protocol stores 0, while one whose protocol is not a number leaves the
    // field empty.
    if (!inf.nProt) {
        autorizacao.protocolo = 0;
    } else {
        bool ok = false;
        const qint64 n = inf.nProt->trimmed().toLongLong(&ok);
        if (ok) autorizacao.protocolo = n;
    }
    record.autorizacao = autorizacao;
    d_.console(QStringLiteral("INUTILIZADA ") + p.descricao);
    return record;
}

// Sends a new void and returns it completed, but writes no row before or after. The caller has to
// store the result, and a lost answer leaves nothing to resume from; registrar() covers both.
NotaFiscalInutilizacaoDto NotaFiscalInutilizacaoService::inutilizar(NotaFiscalInutilizacaoDto record)
{
    const Pedido p = montar(record, true);
    return enviar(std::move(record), p);
}

NotaFiscalInutilizacaoDto NotaFiscalInutilizacaoService::concluir(NotaFiscalInutilizacaoDto pendente, const Pedido& p)
{
    NotaFiscalInutilizacaoDto aceita;
    try {
        // A copy is sent, so `pendente` still has its id if the row must be deleted.
        aceita = enviar(pendente, p);
    } catch (const ExcInutilizacaoRecusada&) {
        // Only a refusal removes the row. After a timeout or an unclear answer the authority may
        // well have registered the void, and the row is the only local trace of it.
        d_.repository->apagarPendente(pendente);
        throw;
    }
    // The record still carries the id of the pending row, so the answer completes that row and
    // does not add a second one.
    return base_->saveOrUpdate(aceita);
}

// Registers a void so that it can be resumed at any point. A range already pending is sent again
// with its stored request; a new one is checked, signed, stored and only then sent.
NotaFiscalInutilizacaoDto NotaFiscalInutilizacaoService::registrar(NotaFiscalInutilizacaoDto record)
{
    if (std::optional<NotaFiscalInutilizacaoDto> pendente =
            d_.repository->pendente(record.modelo, record.serie, record.numeracaoInicial, record.numeracaoFinal)) {
        // The stored record is used and not the one just typed. If 120 to 125 lost its answer and
        // is entered again with another justification, the first text goes out, as that is the
        // request the authority may already hold.
        const Pedido p = montar(*pendente, false);
        return concluir(std::move(*pendente), p);
    }
    // Comes before the save, since the row is stored with the signed request; a failed check or
    // certificate therefore leaves no row behind.
    const Pedido p = montar(record, true);
    DadosEnvioNotaFiscal pedido;
    pedido.xmlEnviado = fiskaro::toXmlBytes(p.enviado);
    record.autorizacao = pedido;
    // No answer exists yet, so a reception time carried in by the caller must not be stored with
    // the pending row.
    record.dataRecebimento.reset();
    // The saved record is taken back because concluir() needs its id: apagarPendente() does
    // nothing without one.
    record = base_->saveOrUpdate(record);
    marcar("inutilizacaoGravada");
    return concluir(std::move(record), p);
}

// Sends the pending requests of one device again and returns those now registered. Each is handled
// by itself, so a failure in one does not stop the next, except when there is no connection.
std::vector<NotaFiscalInutilizacaoDto> NotaFiscalInutilizacaoService::resolverPendentes(const QString& idDispositivo)
{
    std::vector<NotaFiscalInutilizacaoDto> registradas;
    for (NotaFiscalInutilizacaoDto& pendente : d_.repository->pendentes(idDispositivo)) {
        const QString faixa = QStringLiteral("%1 série %2 de %3 a %4")
                                  .arg(Modelo::descricao(pendente.modelo))
                                  .arg(pendente.serie)
                                  .arg(pendente.numeracaoInicial)
                                  .arg(pendente.numeracaoFinal);
        try {
            const Pedido p = montar(pendente, false);
            registradas.push_back(concluir(pendente, p));
        } catch (const ConnectionException&) {
            Logger::saveLogFile(QStringLiteral("Sem internet: inutilizações pendentes mantidas."), QString(), true);
            // The remaining ones would meet the same connectivity check, so they are left pending
            // for a later call.
            break;
        } catch (const ExcInutilizacaoRecusada& e) {
            // Only the log is left to do: concluir() has already deleted the row before passing
            // the refusal on.
            Logger::saveLogFile(QStringLiteral("Inutilização pendente recusada pela SEFAZ, descartada: ") + faixa + QStringLiteral(" - ") +
                                    e.message(),
                                QString(), true);
        } catch (const std::exception& e) {
            // An AppException carries its text in message(); for other exceptions what() is used.
            // The row stays pending in both cases.
            const auto* a = dynamic_cast<const AppException*>(&e);
            Logger::saveLogFile(QStringLiteral("Inutilização pendente sem resposta, mantida: ") + faixa + QStringLiteral(" - ") +
                                    (a ? a->message() : QString::fromUtf8(e.what())),
                                QString(), true);
        }
    }
    return registradas;
}

std::vector<int> NotaFiscalInutilizacaoService::numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final)
{
    const std::optional<NfeConfigDto> config = d_.configs->getFirst();
    // Without a configuration, or without an environment in it, the search looks at production
    // notes and voids.
    const bool producao = !config || !config->ambiente || *config->ambiente == EnumAmbiente::producao;
    return d_.repository->numeracoesNaoUtilizadas(modelo, serie, inicial, final, producao);
}

std::vector<NotaFiscalSerieDto> NotaFiscalInutilizacaoService::getSeriesComNotasEmitidas() { return d_.notas->getSeriesComNotasEmitidas(); }

std::vector<NotaFiscalInutilizacaoDto> NotaFiscalInutilizacaoService::getAll() { return base_->getAll(); }

// Stores the record as given, without contacting the authority; asking for a void goes through
// registrar().
NotaFiscalInutilizacaoDto NotaFiscalInutilizacaoService::saveOrUpdate(NotaFiscalInutilizacaoDto record) { return base_->saveOrUpdate(record); }
