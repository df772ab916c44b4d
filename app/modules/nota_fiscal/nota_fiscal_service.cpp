#include "modules/nota_fiscal/nota_fiscal_service.h"

#include <mutex>
#include <thread>

#include <QDebug>

#include "certano/src/certificate.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/exc_rejeicao.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/shared/fiskaro_connection_exception.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_live_copy.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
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
const QString kTempoEsgotado = QStringLiteral("Tempo de espera de resposta excedido.");
const QString kComunicacao = QStringLiteral("Não foi possível realizar uma comunicação estável com o servidor da SEFAZ.");

bool ehDenegacao(const QString& codigo)
{
    return codigo == u"110" || codigo == u"301" || codigo == u"302" || codigo == u"303";
}

// Undefined without a receipt number, in processing with one: what a failed exchange leaves.
EnumSituacaoNotaFiscal situacaoPorRecibo(const NotaFiscalDto& nota)
{
    return nota.nRec && !nota.nRec->isEmpty() ? EnumSituacaoNotaFiscal::loteEmProcessamento : EnumSituacaoNotaFiscal::indefinida;
}

QString textoDe(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->message();
    return QString::fromUtf8(e.what());
}

class ClienteNFeWebService final : public INFeWebServiceCliente {
public:
    ClienteNFeWebService(const Certificate& c, const NFeWebServiceConfigurationDto& linha, const fiskaro::NFeRepositoryOpcoes& o)
        : ws_(c, linha, o) {}
    XmlElement transmitir(const XmlElement& e) override { return ws_.transmitir(e); }
    XmlElement consultarRetorno(const XmlElement& e) override { return ws_.consultarRetorno(e); }

private:
    NFeWebService ws_;
};

// The client kept from one note to the next, handed out without its ownership.
class ClienteCompartilhado final : public INFeWebServiceCliente {
public:
    explicit ClienteCompartilhado(std::shared_ptr<ClienteNFeWebService> c) : c_(std::move(c)) {}
    XmlElement transmitir(const XmlElement& e) override { return c_->transmitir(e); }
    XmlElement consultarRetorno(const XmlElement& e) override { return c_->consultarRetorno(e); }

private:
    std::shared_ptr<ClienteNFeWebService> c_;
};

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
        const std::optional<NFeWebServiceConfigurationDto> row = linha(a, m);
        if (!row) throw AppException(QStringLiteral("Endereço do serviço da SEFAZ não encontrado para o estado da empresa."));
        std::lock_guard lock(ultimo->mutex);
        if (!ultimo->cliente || ultimo->certificado != c.bytes || ultimo->senha != c.password || !mesmaLinha(ultimo->linha, *row)) {
            ultimo->cliente = std::make_shared<ClienteNFeWebService>(c, *row, opcoes);
            ultimo->certificado = c.bytes;
            ultimo->senha = c.password;
            ultimo->linha = *row;
        }
        return std::make_unique<ClienteCompartilhado>(ultimo->cliente);
    };
}

bool ConectividadeSistema::isOnline() { return ConnectivityUtils::isOnline(); }

NotaFiscalService::NotaFiscalService() : NotaFiscalService(Dependencias{}) {}

NotaFiscalService::NotaFiscalService(Dependencias d) : d_(std::move(d))
{
    if (!d_.notas) d_.notas = std::make_shared<NotaFiscalRepositoryLocal>();
    if (!d_.configs) d_.configs = std::make_shared<NfeConfigRepositoryLocal>();
    if (!d_.conectividade) d_.conectividade = std::make_shared<ConectividadeSistema>();
    if (!d_.abrirCertificado) {
        // Opening a PKCS#12 file costs more than a whole exchange: the last one is kept while its
        // bytes and password stay the same.
        struct Aberto {
            std::mutex mutex;
            QByteArray bytes;
            QString senha;
            std::optional<Certificate> certificado;
        };
        auto cache = std::make_shared<Aberto>();
        d_.abrirCertificado = [cache](const QByteArray& bytes, const QString& senha) {
            std::lock_guard lock(cache->mutex);
            if (!cache->certificado || cache->bytes != bytes || cache->senha != senha) {
                cache->certificado.reset();
                cache->certificado = Certificate::load(bytes, senha);
                cache->bytes = bytes;
                cache->senha = senha;
            }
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
    if (!d_.falhaDeSocket)
        d_.falhaDeSocket = [](const std::exception& e) { return dynamic_cast<const FiskaroSocketException*>(&e) != nullptr; };
}

void NotaFiscalService::marcar(const char* ponto) const
{
    if (d_.ponto) d_.ponto(ponto);
}

NfeConfigDto NotaFiscalService::settings() const
{
    std::vector<NfeConfigDto> todas = d_.configs->getAll();
    if (todas.empty()) throw AppException(kSemConfiguracoes);
    return std::move(todas.front());
}

void NotaFiscalService::linha(const QString& prefixo, const NotaFiscalDto& nota, bool comChave) const
{
    QString l = prefixo + Modelo::descricao(nota.modelo) + QStringLiteral(" Série/Número %1/%2").arg(nota.serie).arg(nota.numero);
    if (comChave) l += QStringLiteral(". Chave de acesso: ") + nota.chaveAcesso;
    d_.console(l);
}

// ---- checks ----

void NotaFiscalService::validarEmissao(const NotaFiscalDto& nota)
{
    const NfeConfigDto config = settings();
    if (config.certificadoDigital && config.certificadoDigital->vencimento && *config.certificadoDigital->vencimento < d_.agora())
        throw ExpiredCertificateException(QStringLiteral("Certificado digital está vencido."));
    if (nota.situacao == EnumSituacaoNotaFiscal::naoEnviada || nota.situacao == EnumSituacaoNotaFiscal::indefinida) {
        if (!nota.offline && !d_.conectividade->isOnline()) throw ConnectionException();
        return;
    }
    throw AppException(QStringLiteral("Nota fiscal na situação \"%1\" não pode ser emitida.")
                           .arg(nota.situacao ? SituacaoNotaFiscal::descricao(*nota.situacao) : QString()));
}

void NotaFiscalService::validarXmlNcmCest(const NotaFiscalDto& nota) const
{
    const std::optional<EnviNFe> envi = nota.autorizacao.getEnviNFe();
    if (!envi || envi->nfe.empty() || !envi->nfe.front().infNFe)
        throw AppException(QStringLiteral("XML da nota fiscal não encontrado."));
    const InfNFe& inf = *envi->nfe.front().infNFe;
    const bool mei = inf.emitente && inf.emitente->CRT == QStringLiteral("4");
    QStringList semNcm, semCest;
    for (const Det& det : inf.det) {
        const QString descricao = det.prod ? det.prod->xProd.value_or(QString()) : QString();
        const bool ncmVazio = !det.prod || det.prod->NCM.value_or(QString()).isEmpty();
        if (ncmVazio && !mei) semNcm << descricao;
        const bool cestVazio = !det.prod || det.prod->CEST.value_or(QString()).isEmpty();
        const bool st500 = det.imposto && det.imposto->ICMS && det.imposto->ICMS->item &&
                           det.imposto->ICMS->item->CsosnCst() == QStringLiteral("500");
        if (cestVazio && st500) semCest << descricao;
    }
    const QString s = semNcm.size() >= 2 || semCest.size() >= 2 ? QStringLiteral("s") : QString();
    if (!semNcm.isEmpty())
        throw NcmXmlException(QStringLiteral("NCM não informado para o") + s + QStringLiteral(" produto") + s + QStringLiteral(": \n\t- ") +
                              semNcm.join(QStringLiteral("\n\t- ")) + QStringLiteral("\n"));
    if (!semCest.isEmpty())
        throw CestXmlException(QStringLiteral("CEST não informado para o") + s + QStringLiteral(" produto") + s + QStringLiteral(": \n\t-") +
                               semCest.join(QStringLiteral("\n- ")) + QStringLiteral("\n"));
}

bool NotaFiscalService::precisaGerarXmlPorNcm(const EnviNFe& envi, const INcmConfigRepositoryLocal& ncm)
{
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
    const qsizetype i = texto.lastIndexOf(QStringLiteral("nItem:"));
    if (i < 0) return -1;
    qsizetype p = i + 6;
    while (p < texto.size() && !(texto[p] >= QLatin1Char('0') && texto[p] <= QLatin1Char('9'))) ++p;
    QString digitos;
    while (p < texto.size() && texto[p] >= QLatin1Char('0') && texto[p] <= QLatin1Char('9')) digitos += texto[p++];
    if (digitos.isEmpty()) return -1;
    return digitos.toInt() - 1;
}

QString NotaFiscalService::trataMotivo(const std::optional<QString>& motivo)
{
    if (!motivo) return QString();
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
    const RetEnviNFe ret = RetEnviNFe::fromElement(parseXml(nota.autorizacao.xmlRetornado.value_or(QByteArray())));
    std::optional<XmlElement> enviado;
    if (nota.autorizacao.xmlEnviado) enviado = parseXml(*nota.autorizacao.xmlEnviado);
    const InfProt* inf = ret.protNFe ? &ret.protNFe->infProt : nullptr;
    const QString motivo = trataMotivo(inf ? inf->xMotivo : ret.xMotivo);

    if (ret.cStat == QStringLiteral("103")) {
        nota.situacao = EnumSituacaoNotaFiscal::loteEmProcessamento;
        return nota;
    }
    const QString codigo = (inf ? inf->cStat : ret.cStat).value_or(QString());
    const auto protocolo = [&]() -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = inf && inf->nProt ? inf->nProt->toLongLong(&ok) : 0;
        if (!ok) return std::nullopt;
        return n;
    };
    if (codigo == u"100" || codigo == u"150") {
        const std::optional<qint64> nProt = protocolo();
        if (!nProt) throw AppException(QStringLiteral("Protocolo de autorização não informado pela SEFAZ."));
        nota.autorizacao.protocolo = nProt;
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
        nota.situacao = EnumSituacaoNotaFiscal::denegada;
        nota.pendente = false;
        throw ExcNotaDenegada(QStringLiteral("Uso denegado %1: %2").arg(codigo, motivo), codigo, enviado);
    }
    if (codigo == u"105") throw ExcLoteEmProcessamento();
    if (codigo == u"106") throw ExcLoteNaoLocalizado();
    if (codigo == u"656")
        throw ExcRejeicaoConsumoIndevido(QStringLiteral("Consumo Indevido - %1 - %2").arg(codigo, motivo), codigo, enviado);
    throw ExcRejeicao(QStringLiteral("Rejeição %1: %2").arg(codigo, motivo), codigo, enviado);
}

// ---- saving ----

NotaFiscalDto NotaFiscalService::saveOrUpdateNotaFiscal(NotaFiscalDto nota, const Vinculo& vinculo)
{
    settings();
    return gravar(std::move(nota), vinculo);
}

NotaFiscalDto NotaFiscalService::gravar(NotaFiscalDto nota, const Vinculo& vinculo)
{
    if (!nota.base.isNew()) {
        d_.notas->update(nota);
        return nota;
    }
    if (nota.situacao == EnumSituacaoNotaFiscal::indefinida || nota.offline) nota.pendente = true;
    if (nota.idDispositivo.isEmpty()) nota.idDispositivo = d_.idDispositivo();
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        d_.notas->saveInTransaction(nota, txn);
        // Two notes saved out of order never move the counter back.
        d_.configs->avancarUltimoNumero(nota.modelo == EnumModelo::NFCe, nota.numero, txn);
        if (vinculo.vincular) vinculo.vincular(nota, txn);
        txn.commit();
    }
    if (std::optional<NfeConfigDto> c = d_.configs->getFirst()) NfeConfigLiveCopy::atualizar(*c);
    return nota;
}

void NotaFiscalService::descartarNova(const NotaFiscalDto& nota, const Vinculo& vinculo)
{
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        d_.notas->deleteInTransaction(nota, txn);
        // Only while no later note took a number since.
        d_.configs->recuarUltimoNumero(nota.modelo == EnumModelo::NFCe, nota.numero, txn);
        if (vinculo.desvincular) vinculo.desvincular(nota, txn);
        txn.commit();
    }
    if (std::optional<NfeConfigDto> c = d_.configs->getFirst()) NfeConfigLiveCopy::atualizar(*c);
}

// ---- issuing ----

NotaFiscalDto NotaFiscalService::emitir(NotaFiscalDto nota, const Vinculo& vinculo)
{
    if (nota.offline) {
        validarEmissao(nota);
        linha(QStringLiteral("EMITIDA OFFLINE "), nota, false);
        nota.situacao = EnumSituacaoNotaFiscal::naoEnviada;
        return saveOrUpdateNotaFiscal(std::move(nota), vinculo);
    }
    nota = transmitir(std::move(nota), vinculo);
    if (nota.situacao == EnumSituacaoNotaFiscal::loteEmProcessamento) nota = consultarLoteNFe(std::move(nota));
    return nota;
}

NotaFiscalDto NotaFiscalService::transmitir(NotaFiscalDto nota, const Vinculo& vinculo)
{
    linha(QStringLiteral("Transmitindo "), nota);
    const bool desconhecida = nota.situacao == EnumSituacaoNotaFiscal::indefinida ||
                              nota.situacao == EnumSituacaoNotaFiscal::loteEmProcessamento;
    if (desconhecida && !nota.base.isNew() && d_.atualizarSituacaoBySefaz) {
        nota = d_.atualizarSituacaoBySefaz(nota);
        if (nota.situacao == EnumSituacaoNotaFiscal::autorizada) {
            linha(QStringLiteral("JÁ ESTAVA AUTORIZADA "), nota);
            return nota;
        }
    }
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
    if (eraNova) {
        nota.situacao = EnumSituacaoNotaFiscal::indefinida;
        nota = gravar(std::move(nota), vinculo);
    }
    marcar("gravada");

    try {
        const XmlElement enviado = parseXml(nota.autorizacao.xmlEnviado.value_or(QByteArray()));
        std::unique_ptr<INFeWebServiceCliente> cliente = d_.webService(certificado, ambiente, nota.modelo);
        const XmlElement resposta = cliente->transmitir(enviado);
        marcar("enviada");
        const RetEnviNFe ret = RetEnviNFe::fromElement(resposta);
        nota.autorizacao.xmlRetornado = toXmlBytes(ret.build());
        if (ret.infRec && ret.infRec->nRec && !ret.infRec->nRec->isEmpty()) nota.nRec = ret.infRec->nRec;
        verificaCStat(nota);
        return gravar(std::move(nota));
    } catch (const ExcNotaDenegada&) {
        gravar(nota);
        throw;
    } catch (const ExcRejeicao&) {
        if (eraNova) descartarNova(nota, vinculo);
        throw;
    } catch (const std::exception& e) {
        nota.situacao = situacaoPorRecibo(nota);
        nota.pendente = true;
        gravar(nota);
        if (d_.falhaDeSocket && d_.falhaDeSocket(e)) throw AppException(kTempoEsgotado);
        Logger::saveLogFile(textoDe(e), Logger::currentStackTrace(), true);
        throw AppException(kComunicacao);
    }
}

NotaFiscalDto NotaFiscalService::consultarLoteNFe(NotaFiscalDto nota)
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
        consulta.nRec = anterior.infRec ? anterior.infRec->nRec : nota.nRec;
        d_.esperar(std::chrono::seconds(3));
        const XmlElement resposta = cliente->consultarRetorno(consulta.build());
        const RetEnviNFe ret = RetEnviNFe::fromElement(resposta);
        nota.autorizacao.xmlRetornado = toXmlBytes(ret.build());
        verificaCStat(nota);
        return gravar(std::move(nota));
    } catch (const ExcLoteEmProcessamento&) {
        // Still in the authority's hands: it stays on the pending list.
        if (!nota.pendente) {
            nota.pendente = true;
            gravar(nota);
        }
        throw;
    } catch (const ExcNotaDenegada&) {
        gravar(nota);
        throw;
    } catch (const ExcRejeicaoConsumoIndevido&) {
        nota.situacao = situacaoPorRecibo(nota);
        gravar(nota);
        throw;
    } catch (const ExcRejeicao&) {
        descartarNova(nota, {});
        throw;
    } catch (const ExcLoteNaoLocalizado&) {
        descartarNova(nota, {});
        throw;
    } catch (const std::exception& e) {
        nota.situacao = situacaoPorRecibo(nota);
        nota.pendente = true;
        gravar(nota);
        if (d_.falhaDeSocket && d_.falhaDeSocket(e)) throw AppException(kTempoEsgotado);
        Logger::saveLogFile(textoDe(e), Logger::currentStackTrace(), true);
        throw AppException(kComunicacao);
    }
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
void NotaFiscalService::vincularNotaSubstituta(const QString& id, const QString& idSubstituta)
{
    d_.notas->vincularNotaSubstituta(id, idSubstituta);
}
int NotaFiscalService::limparXmls(const Progresso& progresso) { return d_.notas->limparXmls(progresso); }
int NotaFiscalService::limparXmls(Database& db, const Progresso& progresso, int lote)
{
    return NotaFiscalRepositoryLocal::limparXmls(db, progresso, lote);
}
