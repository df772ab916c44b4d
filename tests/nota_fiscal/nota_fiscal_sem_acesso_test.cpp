#include <gtest/gtest.h>

#include <QTcpServer>

#include "db_test.h"
#include "fake_sefaz.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "nota_fiscal_support.h"

namespace {

struct Online : IConectividade {
    bool isOnline() override { return true; }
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
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    test_support::FakeSefaz fake;
    quint16 porta = 0;
};

}  // namespace

TEST_F(NotaFiscalSemAcessoTest, ARefusedConnectionSaysTheAuthorityWasNotReached)
{
    const QString url = QStringLiteral("https://127.0.0.1:%1/ws").arg(porta);
    fiskaro::NFeRepositoryOpcoes o;
    o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
    o.prazo = std::chrono::seconds(10);
    NotaFiscalService::Dependencias d;
    d.configs = configs;
    d.conectividade = std::make_shared<Online>();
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
            return std::optional(r);
        },
        o);
    d.esperar = [](std::chrono::milliseconds) {};
    d.console = [](const QString&) {};
    d.idDispositivo = [] { return QStringLiteral("disp-1"); };
    NotaFiscalService service(d);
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
