/*
 * Sends number voids through the real service to a fake SEFAZ server and checks the signed
 * request, the answer and the stored record. Company data, connectivity and the web service
 * address are small fakes the tests can alter, while settings and voids use the test database. The
 * service checks and sends, and the caller stores the result in a separate step. That step matters
 * to later calls, because a stored void blocks the ranges that meet it. The server's request count
 * shows whether a refusal came before or after sending.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "fake_sefaz.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "nota_fiscal_support.h"
#include "utilvano/connectivity/connectivity_utils.h"

using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Lets a test take the service offline in the middle of a run.
struct Conexao : IConectividade {
    bool online = true;
    bool isOnline() override { return online; }
};

struct Empresa : IDadosEmpresaService {
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        // Written with its punctuation; the request must carry the 14 digits alone.
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        CidadeDto c;
        c.codigoCidade = 3550308;
        c.descricao = QStringLiteral("São Paulo");
        c.siglaEstado = QStringLiteral("SP");
        e.endereco.cidade = c;
        return e;
    }
};

// Gives the same row for every environment and model. Emptying it stands for a state with no
// configured service.
struct Linhas : INFeWebServiceConfigurationService {
    std::optional<NFeWebServiceConfigurationDto> linha;
    std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente, EnumModelo) override { return linha; }
};

class InutilizacaoServiceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        NfeConfigDto c = nota_test::configCompleta();
        NfeConfigRepositoryLocal().save(c);
        NFeWebServiceConfigurationDto r;
        r.modelo = EnumModelo::NFCe;
        r.uf = QStringLiteral("SP");
        r.ambiente = EnumAmbiente::homologacao;
        r.versao = QStringLiteral("4.00");
        // Leads the void request to the fake server in place of a real address.
        r.enderecoNfeInutilizacao = q(fake.url(Servico::inutilizacao));
        linhas->linha = r;

        NotaFiscalInutilizacaoService::Dependencias d;
        d.dadosEmpresa = std::make_shared<Empresa>();
        // The real settings service, reading the row saved above.
        d.configs = std::make_shared<NfeConfigService>(std::make_shared<NfeConfigRepositoryLocal>());
        d.webServices = linhas;
        d.conectividade = conexao;
        fiskaro::NFeRepositoryOpcoes o;
        // The fake server's certificate comes from its own authority, which the client must accept
        // as an extra one for the connection to work.
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        d.opcoes = o;
        d.console = [this](const QString& l) { console << l; };
        service = std::make_unique<NotaFiscalInutilizacaoService>(d);
    }

    // A valid request by default. The date is fixed in 2024, because the request carries its
    // two-digit year, 24.
    static NotaFiscalInutilizacaoDto pedido(int ini, int fim, QString justificativa = QStringLiteral("Falha no sistema de vendas"))
    {
        NotaFiscalInutilizacaoDto d;
        d.modelo = EnumModelo::NFCe;
        d.serie = 1;
        d.numeracaoInicial = ini;
        d.numeracaoFinal = fim;
        d.justificativa = std::move(justificativa);
        d.dataInutilizacao = QDateTime(QDate(2024, 5, 10), QTime(9, 0));
        d.idDispositivo = QStringLiteral("disp-1");
        return d;
    }

    // Gives the text of whatever inutilizar throws. Success has its own marker, so it cannot be
    // mistaken for a failure with an empty message.
    QString falha(NotaFiscalInutilizacaoDto d)
    {
        try {
            service->inutilizar(std::move(d));
        } catch (const AppException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(sem falha)");
    }
    // Counts rows in the table itself, without going through the repository's own reading rules.
    qint64 guardadas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao")).toLongLong(); }

    FakeSefaz fake;
    std::shared_ptr<Linhas> linhas = std::make_shared<Linhas>();
    std::shared_ptr<Conexao> conexao = std::make_shared<Conexao>();
    std::unique_ptr<NotaFiscalInutilizacaoService> service;
    QStringList console;
};

}  // namespace

// Accepted: the signed request and the rebuilt answer are kept with the protocol and the
// receipt time; the caller stores it, and a range meeting it is then refused before sending.
TEST_F(InutilizacaoServiceTest, AceitaGuardaERecusaFaixaJaInutilizada)
{
    // Longer than the request may carry: the XML must hold the first 255 characters, while the
    // stored record keeps all 300.
    const QString longa = QString(300, QLatin1Char('x'));
    NotaFiscalInutilizacaoDto d = service->inutilizar(pedido(5, 7, longa));
    ASSERT_TRUE(d.autorizacao);
    ASSERT_TRUE(d.autorizacao->protocolo);
    EXPECT_GT(*d.autorizacao->protocolo, 0);
    EXPECT_TRUE(d.dataRecebimento);

    const fiskaro::XmlElement env = fiskaro::parseXml(*d.autorizacao->xmlEnviado);
    EXPECT_EQ(env.name(), QStringLiteral("inutNFe"));
    const fiskaro::XmlElement* inf = env.child(QStringLiteral("infInut"));
    ASSERT_TRUE(inf);
    EXPECT_EQ(inf->childText(QStringLiteral("tpAmb")), QStringLiteral("2"));
    // 35 is the code of the state SP, where the sample company is.
    EXPECT_EQ(inf->childText(QStringLiteral("cUF")), QStringLiteral("35"));
    EXPECT_EQ(inf->childText(QStringLiteral("ano")), QStringLiteral("24"));
    EXPECT_EQ(inf->childText(QStringLiteral("CNPJ")), QStringLiteral("11222333000181"));
    EXPECT_EQ(inf->childText(QStringLiteral("xJust"))->size(), 255);
    EXPECT_TRUE(env.child(QStringLiteral("Signature")));
    const fiskaro::XmlElement ret = fiskaro::parseXml(*d.autorizacao->xmlRetornado);
    EXPECT_EQ(ret.name(), QStringLiteral("retInutNFe"));
    // cStat 102 is the authority's code for an accepted void.
    EXPECT_EQ(ret.child(QStringLiteral("infInut"))->childText(QStringLiteral("cStat")), QStringLiteral("102"));

    // Sending stores nothing by itself; the refusals below depend on this save.
    service->saveOrUpdate(d);
    EXPECT_EQ(guardadas(), 1);
    const std::vector<NotaFiscalInutilizacaoDto> todas = service->getAll();
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0].justificativa.size(), 300);
    EXPECT_EQ(todas[0].autorizacao->xmlEnviado, d.autorizacao->xmlEnviado);

    // Against the stored 5 to 7: 7 to 9 meets its last number, 1 to 5 its first, and 6 lies
    // inside.
    for (const auto& [ini, fim] : std::vector<std::pair<int, int>>{{7, 9}, {1, 5}, {6, 6}})
        EXPECT_EQ(falha(pedido(ini, fim)), QStringLiteral("A numeração informada já foi inutilizada.")) << ini;
    // Still the one accepted request, so the three refused ranges never reached the server.
    EXPECT_EQ(fake.quantidade(Servico::inutilizacao), 1u);
    // Of 1 to 9, the voided 5, 6 and 7 are gone.
    EXPECT_EQ(service->numeracoesNaoUtilizadas(EnumModelo::NFCe, 1, 1, 9), (std::vector<int>{1, 2, 3, 4, 8, 9}));
}

// Every refusal and failure leaves nothing stored and reports the authority's or the transport's text.
TEST_F(InutilizacaoServiceTest, RecusasEFalhasNadaGuardam)
{
    // Scripts a refusal by the authority. Its code and reason are joined into the message.
    fake.roteirizar(Servico::inutilizacao, FakeSefaz::Roteiro::codigo(241));
    EXPECT_EQ(falha(pedido(5, 5)), QStringLiteral("241: ") + q(FakeSefaz::xMotivo(241)));

    // A transport failure has no authority code, so the message gives the HTTP status and the
    // response body.
    fake.roteirizar(Servico::inutilizacao, FakeSefaz::Roteiro::erroHttp(500, "Erro interno do servidor"));
    EXPECT_EQ(falha(pedido(5, 5)), QStringLiteral("Status Code: 500\n\nErro interno do servidor"));
    EXPECT_EQ(fake.quantidade(Servico::inutilizacao), 2u);

    conexao->online = false;
    EXPECT_EQ(falha(pedido(5, 5)), ConnectionException().message());
    // Online again, or the next cases would fail for the connection and not for their own reason.
    conexao->online = true;

    EXPECT_EQ(falha(pedido(5, 5, QStringLiteral("curta"))), QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."));

    // Kept for last, since the address row stays missing for the rest of the test.
    linhas->linha.reset();
    EXPECT_EQ(falha(pedido(5, 5)), QStringLiteral("Serviço da SEFAZ não encontrado para a UF, o modelo e o ambiente configurados."));

    // Unchanged since the HTTP error: being offline, a short justification and a missing address
    // all stop the request before sending.
    EXPECT_EQ(fake.quantidade(Servico::inutilizacao), 2u);
    EXPECT_EQ(guardadas(), 0);
}
