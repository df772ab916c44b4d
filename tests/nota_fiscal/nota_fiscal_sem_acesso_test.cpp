#include <gtest/gtest.h>

#include <QTcpServer>

#include "db_test.h"
#include "fake_sefaz.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "nota_fiscal_support.h"

namespace {

struct Online : IConectividade {
    bool isOnline() override { return true; }
};

// The test certificate's company, in SP.
struct Empresa : IDadosEmpresaService {
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        CidadeDto c;
        c.codigoCidade = 3550308;
        c.siglaEstado = QStringLiteral("SP");
        e.endereco.cidade = c;
        return e;
    }
};

// An authority whose port refuses the connection: nothing was sent, so the operator is told the
// authority could not be reached, not that an answer was lost; the note stays pending to be sent.
class NotaFiscalSemAcessoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        NfeConfigDto c = nota_test::configCompleta(4);
        configs->save(c);
        // A port just freed: nothing listens on it.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
        porta = livre.serverPort();
        livre.close();
    }
    // Every address of the authority at that port.
    NotaFiscalService::Dependencias deps()
    {
        const QString url = QStringLiteral("https://127.0.0.1:%1/ws").arg(porta);
        fiskaro::NFeRepositoryOpcoes o;
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        o.prazo = std::chrono::seconds(10);
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = std::make_shared<Online>();
        d.empresa = std::make_shared<Empresa>();
        d.webService = NotaFiscalService::fabrica(
            [url](EnumAmbiente, EnumModelo) {
                NFeWebServiceConfigurationDto r;
                r.modelo = EnumModelo::NFCe;
                r.uf = QStringLiteral("SP");
                r.ambiente = EnumAmbiente::homologacao;
                r.versao = QStringLiteral("4.00");
                r.enderecoNfeAutorizacao = url;
                r.enderecoNfeRetAutorizacao = url;
                r.enderecoNfeConsulta = url;
                r.enderecoNfeRecepcaoEvento = url;
                return std::optional(r);
            },
            o);
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        d.idDispositivo = [] { return QStringLiteral("disp-1"); };
        return d;
    }
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    test_support::FakeSefaz fake;
    quint16 porta = 0;
};

}  // namespace

TEST_F(NotaFiscalSemAcessoTest, ARefusedConnectionSaysTheAuthorityWasNotReached)
{
    NotaFiscalService service(deps());
    QString erro;
    try {
        service.emitir(nota_test::nfce(5));
    } catch (const AppException& e) {
        erro = e.message();
    }
    EXPECT_EQ(erro, QStringLiteral("Não foi possível conectar ao servidor da SEFAZ."));
    const auto pendentes = db().query(QStringLiteral("SELECT is_pendente FROM nota_fiscal WHERE data_hora_deletado IS NULL"));
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes.front().value(u"is_pendente").toInt(), 1);
}

// A cancellation that cannot reach the authority, nor its query after it, says the same, not the
// transport's own words; the note waits, undefined and pending.
TEST_F(NotaFiscalSemAcessoTest, ARefusedCancellationSaysTheAuthorityWasNotReached)
{
    NotaFiscalService service(deps());
    NotaFiscalDto n = nota_test::nfce(8);
    n.situacao = EnumSituacaoNotaFiscal::autorizada;
    n.chaveAcesso = QStringLiteral("35260111222333000181650010000000081000000086");
    n.autorizacao.protocolo = 135260000000008LL;
    n = service.saveOrUpdateNotaFiscal(n);
    QString erro;
    try {
        service.cancelar(n);
    } catch (const AppException& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(erro, QStringLiteral("Não foi possível conectar ao servidor da SEFAZ."));
    const auto linha = db().query(QStringLiteral("SELECT situacao, is_pendente FROM nota_fiscal WHERE numero = 8"));
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_EQ(linha.front().value(u"is_pendente").toInt(), 1);
}
