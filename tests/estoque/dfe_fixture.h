/*
 * Builds purchase-invoice XML as a DF-e distribution carries it and wires a
 * NotaFiscalCompraService to a FakeSefaz for the tests. SetUp() fills the company, the
 * configuration and the web service row, then criar() builds the service. The service gets most of
 * its inputs as lambdas that read the fixture's members when called, so a test can change empresa,
 * config, certificado, prazo or agora later without building it again. Results are read from the
 * database through notas and estado(), from eventos, and from the requests the fake has recorded.
 */
#pragma once

#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <QDir>
#include <QFile>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "db_test.h"
#include "fake_sefaz.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/dfe_eventos.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/services/logger.h"
#include "signer_support.h"

namespace dfe_teste {

using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// What the service reported to the analytics service.
struct EventosGravados final : IDfeEventos {
    // The three overrides take this lock, but tests read the vectors directly, so read them once
    // the service call has returned.
    std::mutex m;
    std::vector<int> consultas;
    std::vector<std::pair<QString, QString>> erros;  // (error, log)
    std::vector<std::tuple<QString, QString, EnumTipoManifestacao>> manifestacoes;
    void consultaDFe(int n) override
    {
        std::lock_guard l(m);
        consultas.push_back(n);
    }
    // The third argument is dropped, so a test can check the error and the log text but not that
    // value.
    void consultaDfeErro(const QString& erro, const QString& log, const QString&) override
    {
        std::lock_guard l(m);
        erros.emplace_back(erro, log);
    }
    void manifestacaoDfe(const QString& cStat, const QString& chave, EnumTipoManifestacao tipo) override
    {
        std::lock_guard l(m);
        manifestacoes.emplace_back(cStat, chave, tipo);
    }
};

// Answers with the same row whatever environment and model are asked for, so a test cannot tell
// from it which pair was requested. While linha is empty the caller gets an empty optional.
struct LinhaTeste final : INFeWebServiceConfigurationService {
    std::optional<NFeWebServiceConfigurationDto> linha;
    std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente, EnumModelo) override { return linha; }
};

inline const amostras::EnderecosNfce kEnderecos{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                      QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};

// A signed authorised document of the given number, as the distribution carries it.
struct ProcNFe {
    QString chave;
    std::string xml;
};
// Signs an envelope holding one document, takes its NFe element and wraps it with a protocol
// written as text. The key is read from the same infNFe that was signed, so the protocol's chNFe
// and the document agree.
inline ProcNFe procNFe(int numero, int itens = 1)
{
    const fiskaro::EnviNFe envi =
        amostras::nfceDeItens(std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(), true), kEnderecos, itens, numero);
    const fiskaro::XmlElement lote = envi.build();
    // Points into lote, which must therefore live until toXmlString() has run.
    const fiskaro::XmlElement* nfe = lote.child(QStringLiteral("NFe"));
    const QString chave = envi.nfe[0].infNFe->chaveAcesso();
    const QString prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>") +
                         chave +
                         QStringLiteral("</chNFe><dhRecbto>2026-01-15T10:31:00-03:00</dhRecbto><nProt>135260000000001</nProt>"
                                        "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
                                        "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");
    // The signed element is serialised and wrapped as it is. Text changed inside infNFe after
    // signing would no longer match the signature's digest.
    const QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                         "versao=\"4.00\">") +
                          fiskaro::toXmlString(*nfe) + prot + QStringLiteral("</nfeProc>");
    return {chave, texto.toStdString()};
}

// The arguments go into the text unescaped, so a name with & or < must arrive already escaped or
// the summary is not well-formed XML.
inline std::string resNFe(const QString& chave, const QString& tpNF = QStringLiteral("1"), const QString& nome = QStringLiteral("Laticinios Serra Azul Ltda"))
{
    return (QStringLiteral("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>") + chave +
            QStringLiteral("</chNFe><CNPJ>12345678000199</CNPJ><xNome>") + nome +
            QStringLiteral("</xNome><IE>111222333444</IE><dhEmi>2026-01-15T10:30:00-03:00</dhEmi><tpNF>") + tpNF +
            QStringLiteral("</tpNF><vNF>1500.50</vNF><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal>"
                           "<dhRecbto>2026-01-15T10:31:00-03:00</dhRecbto><nProt>135260000000001</nProt><cSitNFe>1</cSitNFe></resNFe>"))
        .toStdString();
}

// tpEvento alone varies: xEvento stays "Cancelamento" and nSeqEvento stays 1 whichever type is
// passed.
inline std::string resEvento(const QString& chave, const QString& tpEvento = QStringLiteral("110111"))
{
    return (QStringLiteral("<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
                           "<CNPJ>12345678000199</CNPJ><chNFe>") +
            chave + QStringLiteral("</chNFe><dhEvento>2026-01-16T09:00:00-03:00</dhEvento><tpEvento>") + tpEvento +
            QStringLiteral("</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento>"
                           "<dhRecbto>2026-01-16T09:00:05-03:00</dhRecbto><nProt>135260000000002</nProt></resEvento>"))
        .toStdString();
}

// Access keys of no real document, for summaries.
inline QString chave(int n)
{
    // 25 fixed digits, n padded to nine and ten more fixed digits make 44: chave(7) has 000000007
    // in the middle. The final digit is fixed, not computed from the others. An n above 999999999
    // would lengthen the key, because the width is a minimum.
    return QStringLiteral("3526011234567800019955001") + QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')) + QStringLiteral("1000000000");
}

// The purchase-invoice service over a real database, speaking to the fake authority's national
// services with the shared test company's certificate, at a fixed clock.
class DfeTest : public DbTest {
protected:
    FakeSefaz sefaz;
    std::shared_ptr<NotaFiscalCompraRepositoryLocal> notas = std::make_shared<NotaFiscalCompraRepositoryLocal>();
    std::shared_ptr<DfeConfigService> dfeConfig = std::make_shared<DfeConfigService>();
    std::shared_ptr<EventosGravados> eventos = std::make_shared<EventosGravados>();
    std::shared_ptr<LinhaTeste> linha = std::make_shared<LinhaTeste>();
    // Local time, so the UTC offset in texts made from it depends on the machine's time zone.
    QDateTime agora = QDateTime(QDate(2026, 3, 10), QTime(14, 0));
    std::optional<DadosEmpresaDto> empresa;
    std::optional<NfeConfigDto> config;
    std::optional<Certificate> certificado = assinex_test::a1();
    // Copied into the repository options each time they are asked for, so a test can shorten it
    // after SetUp().
    std::chrono::milliseconds prazo{std::chrono::seconds(30)};
    // As the last member it is destroyed first, while the members its lambdas reach through `this`
    // still exist. Keep it last.
    std::unique_ptr<NotaFiscalCompraService> service;

    void SetUp() override
    {
        DbTest::SetUp();
        Logger::loadLogsPath();
        db();
        DadosEmpresaDto e;
        e.cpfCnpj = amostras::kCnpj;
        CidadeDto c;
        c.codigoCidade = 3550308;
        c.siglaEstado = QStringLiteral("SP");
        e.endereco.cidade = c;
        empresa = e;
        NfeConfigDto n;
        // This is why the requests carry tpAmb 2, which the manifestation test checks.
        n.ambiente = EnumAmbiente::homologacao;
        config = n;
        NFeWebServiceConfigurationDto r;
        r.modelo = EnumModelo::NFe;
        // Both addresses lead to the same fake, whose recebidos() mixes the two kinds of request;
        // readers have to filter by servico.
        r.enderecoDfeConsulta = qs(sefaz.url(Servico::distribuicaoDFe));
        r.enderecoDfeRecepcao = qs(sefaz.url(Servico::recepcaoEventoNacional));
        linha->linha = r;
        // Comes after the assignments above, so the sources are filled however early the service
        // reads them.
        service = criar();
    }

    // A further call gives a second service over the same notas, dfeConfig, linha and eventos, so
    // it finds what the first one stored.
    std::unique_ptr<NotaFiscalCompraService> criar()
    {
        NotaFiscalCompraDfeFontes f;
        f.dadosEmpresa = [this] { return empresa; };
        f.nfeConfig = [this] { return config; };
        f.certificado = [this] { return certificado; };
        f.webServices = linha;
        f.dfeConfig = dfeConfig;
        // Passes the fake's CA as an extra trusted certificate so that the TLS connection to it
        // can be verified.
        f.opcoes = [this] {
            fiskaro::NFeRepositoryOpcoes o;
            o.certificadosConfiaveisExtras = QByteArray::fromStdString(sefaz.caPem());
            o.prazo = prazo;
            return o;
        };
        f.eventos = eventos;
        f.agora = [this] { return agora; };
        return std::make_unique<NotaFiscalCompraService>(notas, std::make_shared<NotaFiscalCompraSincService>(),
                                                         std::make_shared<EntradaRepositoryLocal>(),
                                                         std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), std::move(f));
    }

    // The settings row as stored.
    DfeConfigDto estado() { return dfeConfig->getConfig(); }
    void definirEstado(qint64 ult, qint64 max)
    {
        // The row is read first and only the two counters are changed, so the other settings
        // survive the save.
        DfeConfigDto d = dfeConfig->getConfig();
        d.ultNSU = ult;
        d.maxNSU = max;
        dfeConfig->saveOrUpdate(d);
    }

    // A stored summary still to be manifested.
    NotaFiscalCompraDto resumoArmazenado(const QString& k, bool manifestada = false)
    {
        NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(QString());
        n.base.id.reset();
        n.chaveAcesso = k;
        n.nomeFornecedor = QStringLiteral("Fornecedor guardado");
        n.cpfCnpjFornecedor = QStringLiteral("12345678000199");
        n.valorTotal = 10;
        // With true the row is stored as already acknowledged, for tests that need one the service
        // should pass over.
        n.manifestacaoRealizada = manifestada;
        notas->save(n);
        // Read back by key, so the caller gets the row as stored and not the local n, whose id was
        // cleared.
        return *notas->getByChaveAcesso(k);
    }

    // The day's DF-e log, empty when none was written.
    QString logDfe() const
    {
        // The name follows the machine's date, not the fixed agora.
        QFile f(QDir(pathOf(QStringLiteral("logs"))).filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                                             QStringLiteral("-dfe.txt")));
        // A file that cannot be opened gives the same empty string as an empty log.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The ultNSU of each distribution request received, in order.
    std::vector<std::string> nsusPedidos() const
    {
        std::vector<std::string> out;
        for (const auto& r : sefaz.recebidos()) {
            if (r.servico != Servico::distribuicaoDFe) continue;
            const size_t a = r.body.find("<ultNSU>");
            // "<ultNSU>" has 8 characters, so a + 8 is the first digit, and 15 is the length read:
            // "<ultNSU>000000000000042" gives "000000000000042". A request without the tag adds an
            // empty string, which keeps the positions in step with the requests.
            out.push_back(a == std::string::npos ? std::string() : r.body.substr(a + 8, 15));
        }
        return out;
    }
};

// Runs fn and returns the message of what it threw, or an empty string when it returned normally.
// AppException comes first so that its message() is used rather than what(). A thrown object of an
// unrelated type passes through to the test.
template <typename Fn>
QString falha(Fn&& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace dfe_teste
