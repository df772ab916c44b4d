/*
 * Prints sample fiscal notes through ComprovanteService to a local TCP sink and checks the paper
 * as lines of text. A sample note is wrapped in batch XML, paired with a hand-written reply and
 * put in a NotaFiscalDto; imprimir() runs the print and turns its outcome into a string, and
 * trabalho() decodes what the sink received. Printer and receipt settings go through their real
 * services on a database reset around each test, while the company comes from a stub. Jobs are
 * numbered from zero within a test, in the order they were sent.
 */
#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "component_test.h"
#include "danfe_amostras.h"
#include "escpos_decoder.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/app_config/app_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "tcp_sink.h"

using test_support::TcpSink;

namespace {

// Stands in for the company service. getFirst() copies the public field at each call, so a test
// can change the company after the receipt service has been built.
class EmpresaDanfe : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
    std::optional<DadosEmpresaDto> empresa;
};

// Wraps one note in a batch, the form in which the DTO keeps the sent XML. The note is copied and
// serialised here, so a sample has to be adjusted before this call.
QByteArray lote(const fiskaro::NFe& nfe)
{
    fiskaro::EnviNFe e;
    e.idLote = QStringLiteral("1");
    e.indSinc = QStringLiteral("1");
    e.nfe.push_back(nfe);
    return fiskaro::toXmlBytes(e.build());
}

// Only the receipt time varies. It is inserted as it stands, which lets a test pass text that is
// no date, but it must not break the XML.
QByteArray retorno(const QString& dhRecbto)
{
    return QByteArrayLiteral("<retEnviNFe><tpAmb>2</tpAmb><cStat>104</cStat><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
                             "<dhRecbto>") +
           dhRecbto.toUtf8() + QByteArrayLiteral("</dhRecbto><nProt>135260000000001</nProt><cStat>100</cStat></infProt></protNFe></retEnviNFe>");
}

}  // namespace

class DanfeReceiptTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        DadosEmpresaDto e;
        e.razaoSocial = QStringLiteral("Empresa Teste Ltda");
        e.cpfCnpj = QStringLiteral("11222333000181");
        e.endereco.logradouro = QStringLiteral("Rua das Flores");
        e.endereco.numero = QStringLiteral("100");
        empresas->empresa = e;
        // The service shares these pointers with the fixture, so a test changes the company or the
        // printer through them without building the service again.
        servico = std::make_shared<ComprovanteService>(empresas, impressoras, config);
        AppConfigDto app;
        app.fonteNcm = QStringLiteral("IBPT");
        // The configuration is captured by value, because the function is called long after this
        // local is gone.
        servico->setAppConfig([app] { return std::optional<AppConfigDto>(app); });
        configurarImpressora(48);
    }
    void TearDown() override
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Starts from the stored record, if there is one, so calling it again changes the column count
    // and sends later jobs to the same sink. A count below 48 also selects the narrower roll: 42
    // gives 58, 48 gives 80.
    void configurarImpressora(int colunas)
    {
        ImpressoraConfigDto r = impressoras->getFirst().value_or(ImpressoraConfigDto{});
        r.impressoraHabilitada = true;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        r.numeroColunas = colunas;
        r.tamanhoBobinaImpressora = colunas < 48 ? 58 : 80;
        r.configuracao = EnumPrinterMode::modo2;
        impressoras->saveOrUpdate(r);
    }
    // Gives "(sem erro)" on success and the message of an AppException on failure, so both can be
    // compared as text. An exception of another type leaves this function and fails the test.
    QString imprimir(NotaFiscalDto nota, std::optional<int> atendimento = std::nullopt, std::optional<QString> obs = std::nullopt)
    {
        auto out = startTask(servico->imprimirDANFE(std::move(nota), false, atendimento, obs));
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 20000));
        if (!out->error) return QStringLiteral("(sem erro)");
        try {
            std::rethrow_exception(out->error);
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(outro erro)");
    }
    // Each job is one connection, and its bytes are complete only once it has closed, so job n
    // waits for n + 1 closes. Returns an empty list if the connection never came.
    QStringList trabalho(int n)
    {
        EXPECT_TRUE(sink.waitForCloses(n + 1));
        const auto todos = sink.connections();
        if (static_cast<int>(todos.size()) <= n) return {};
        const std::string& s = todos[static_cast<size_t>(n)];
        // The size is passed on because printer data may contain zero bytes, at which a plain C
        // string would end.
        return EscPosDecoder::plainText(QByteArray(s.data(), static_cast<qsizetype>(s.size()))).split(QLatin1Char('\n'));
    }
    // Finds the first line that starts with the text once trimmed, since centred lines carry
    // padding, or gives -1. The index is that of the untrimmed list, so neighbouring lines can be
    // reached from it.
    static int indice(const QStringList& l, const QString& inicio, int de = 0)
    {
        for (int i = de; i < l.size(); ++i)
            if (l[i].trimmed().startsWith(inicio)) return i;
        return -1;
    }
    // The fiscal message is set for every note, so whether it prints depends on the company and
    // not on the sample.
    NotaFiscalDto nota(const fiskaro::NFe& nfe, const QString& dhRecbto = QStringLiteral("2026-01-05T10:00:05-03:00"))
    {
        NotaFiscalDto n;
        n.autorizacao.xmlEnviado = lote(nfe);
        n.autorizacao.xmlRetornado = retorno(dhRecbto);
        n.autorizacao.protocolo = 135260000000001;
        n.dataHoraEmissao = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
        n.xMsg = QStringLiteral("Mensagem do fisco MS");
        return n;
    }

    // Declared first and so destroyed last, after the service that prints to it.
    TcpSink sink;
    std::shared_ptr<EmpresaDanfe> empresas = std::make_shared<EmpresaDanfe>();
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<ConfigComprovantesService> config = std::make_shared<ConfigComprovantesService>();
    std::shared_ptr<ComprovanteService> servico;
};

TEST_F(DanfeReceiptTest, AuthorisedNoteOnAWidePrinter)
{
    fiskaro::NFe nfe = danfe_amostras::nfce();
    nfe.infNFe->det[0].prod->vDesc = QStringLiteral("1.00");
    // The bars split the text into lines, and the blank piece between them becomes an empty line.
    nfe.infNFe->det[0].infAdProd = QStringLiteral("Lote 1 |  | Val 2");
    nfe.infNFe->infAdic->infCpl = QStringLiteral("Pedido 55 #Obrigado");
    ASSERT_EQ(imprimir(nota(nfe), 7, QStringLiteral("sem cebola")), QStringLiteral("(sem erro)"));
    const QStringList l = trabalho(0);
    const int colunas = 48;
    EXPECT_EQ(l.value(0).trimmed(), QStringLiteral("Empresa Teste Ltda"));
    EXPECT_GE(indice(l, QStringLiteral("CNPJ: ")), 0);
    // One line per item: name on the left, figures on the right, no code.
    const QString figuras = QStringLiteral("2 UN 4,50 9,00");
    const int item = indice(l, QStringLiteral("NOTA FISCAL EMITIDA"));
    ASSERT_GE(item, 0);
    // Name and figures share one line that fills all 48 columns, so the figures end at the right
    // edge.
    EXPECT_TRUE(l[item].endsWith(figuras)) << l[item].toStdString();
    EXPECT_EQ(l[item].size(), colunas);
    EXPECT_EQ(l.value(item + 1), QStringLiteral("Lote 1"));
    EXPECT_EQ(l.value(item + 2), QString()) << "empty pieces print too";
    EXPECT_EQ(l.value(item + 3), QStringLiteral("Val 2"));
    // " desconto" takes 9 columns, leaving 39 for the right-aligned amount.
    EXPECT_EQ(l.value(item + 4), QStringLiteral(" desconto") + QStringLiteral("1,00").rightJustified(colunas - 9));
    EXPECT_GE(indice(l, QStringLiteral("Desconto total R$")), 0);
    EXPECT_GE(indice(l, QStringLiteral("Valor a Pagar R$")), 0);
    // Printed text is compared without accents here and below.
    const int visa = indice(l, QStringLiteral("Cartao de Credito"));
    ASSERT_GE(visa, 0);
    EXPECT_EQ(l.value(visa + 1), QStringLiteral("Visa"));
    EXPECT_GE(indice(l, QStringLiteral("Troco R$")), 0);
    // Wrapped lines joined back: the state's consultation address under its caption.
    QString papel;
    for (const QString& linha : l) papel += linha.trimmed();
    EXPECT_TRUE(papel.contains(QStringLiteral("Consulte pela Chave de Acesso em") + nfe.infNFeSupl->urlChave.value_or(QString())));
    EXPECT_FALSE(papel.contains(nfe.infNFeSupl->urlQrCode.value_or(QStringLiteral("-")) + QStringLiteral("?")));
    EXPECT_GE(indice(l, QStringLiteral("CONSUMIDOR - CPF: 12345678909")), 0);
    EXPECT_GE(indice(l, QStringLiteral("NFC-e n 000000001 Serie 1")), 0);
    const int protocolo = indice(l, QStringLiteral("Protocolo de Autorizacao:"));
    ASSERT_GE(protocolo, 0);
    EXPECT_EQ(l.value(protocolo + 1).trimmed(), QStringLiteral("135260000000001"));
    EXPECT_EQ(l.value(protocolo + 2).trimmed(), QStringLiteral("Data de autorizacao:"));
    // The paper shows local time, so the expected text is converted too and the test holds in any
    // time zone. On a machine in UTC it would be 05/01/26 13:00:05.
    EXPECT_EQ(l.value(protocolo + 3).trimmed(), QDateTime::fromString(QStringLiteral("2026-01-05T10:00:05-03:00"), Qt::ISODate)
                                                    .toLocalTime()
                                                    .toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
    EXPECT_GE(indice(l, QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGACAO")), protocolo);
    EXPECT_EQ(indice(l, QStringLiteral("Mensagem do fisco MS")), -1) << "only a company in MS prints the message";
    EXPECT_EQ(indice(l, QStringLiteral("CONTINGENCIA")), -1);
    EXPECT_GE(indice(l, QStringLiteral("[band")), 0) << "the QR code";
    const int tributos = indice(l, QStringLiteral("Tributos Totais Incidentes"));
    const int fonte = indice(l, QStringLiteral("Fonte: IBPT"));
    // Both lines must exist and in this order before the loop joins what lies between them; a
    // missing one has index -1.
    ASSERT_GT(fonte, tributos);
    ASSERT_GE(tributos, 0);
    QString linhaTributos;
    for (int i = tributos; i < fonte; ++i) linhaTributos += l[i];  // cut at the column count, nothing lost
    // The pattern is anchored at the end, so the amount has to close the text.
    EXPECT_TRUE(linhaTributos.trimmed().contains(QRegularExpression(QStringLiteral("\\(Lei Federal 12\\.741/2012\\): R\\$\\d+,\\d\\d$"))))
        << linhaTributos.toStdString();
    // The "#" in the additional information starts a new part: "Pedido 55", an empty line, then
    // "#Obrigado" with its sign kept.
    EXPECT_EQ(l.value(fonte + 1).trimmed(), QStringLiteral("Pedido 55"));
    EXPECT_EQ(l.value(fonte + 2), QString());
    EXPECT_EQ(l.value(fonte + 3), QStringLiteral("#Obrigado"));
    EXPECT_GE(indice(l, QStringLiteral("Obrigado, volte sempre!")), 0);
    EXPECT_GE(indice(l, QStringLiteral("Obs.: sem cebola")), 0);
    EXPECT_GE(indice(l, QStringLiteral("Nro. atendimento: 7")), 0);
    EXPECT_TRUE(l.join(QLatin1Char('\n')).trimmed().endsWith(QStringLiteral("--- corte ---")));
}

TEST_F(DanfeReceiptTest, ContingencyPrintsBothCopiesOnANarrowPrinter)
{
    // Has to come before the print. At 42 columns an item takes two lines, code and name first and
    // the figures below.
    configurarImpressora(42);
    CidadeDto ms;
    ms.siglaEstado = QStringLiteral("MS");
    // A company in this state makes the fiscal message print, in contrast to the first test, where
    // the company has no city.
    empresas->empresa->endereco.cidade = ms;
    fiskaro::NFe nfe = danfe_amostras::nfce(true);
    ASSERT_EQ(imprimir(nota(nfe)), QStringLiteral("(sem erro)"));
    // The order is that of the jobs: the consumer's copy first, the establishment's second. One
    // call to imprimir() sends both, each over its own connection.
    const QString copias[] = {QStringLiteral("Via consumidor"), QStringLiteral("Via estabelecimento")};
    for (int job = 0; job < 2; ++job) {
        const QStringList l = trabalho(job);
        int avisos = 0;
        // Adds one for each line that is exactly the notice; every copy must carry it twice.
        for (const QString& linha : l) avisos += linha.trimmed() == QStringLiteral("EMITIDA EM CONTINGENCIA");
        EXPECT_EQ(avisos, 2) << job;
        EXPECT_EQ(l.filter(QStringLiteral("Pendente de autorizacao")).size(), 2);
        EXPECT_GE(indice(l, copias[job]), 0);
        // With two jobs, 1 - job is the other copy, whose caption must not appear on this one.
        EXPECT_EQ(indice(l, copias[1 - job]), -1);
        // The DTO does carry a protocol number, yet a contingency copy must not show it.
        EXPECT_EQ(indice(l, QStringLiteral("Protocolo de Autorizacao:")), -1);
        EXPECT_GE(indice(l, QStringLiteral("Mensagem do fisco MS")), 0);
        // Code and name, then the figures right-aligned.
        const int item = indice(l, QStringLiteral("2 CAFE TORRADO"));
        ASSERT_GE(item, 0);
        // The figures are 16 characters long, so 26 spaces come before them.
        EXPECT_EQ(l.value(item + 1), QStringLiteral("1 UN 18,90 18,90").rightJustified(42));
    }
}

TEST_F(DanfeReceiptTest, FailuresBeforeAndAfterTheLayout)
{
    // An unreadable receipt time prints the current one.
    ASSERT_EQ(imprimir(nota(danfe_amostras::nfce(), QStringLiteral("ontem"))), QStringLiteral("(sem erro)"));
    const QStringList l = trabalho(0);
    const int data = indice(l, QStringLiteral("Data de autorizacao:"));
    ASSERT_GE(data, 0);
    // Only the date is compared, since the clock moves on between printing and checking.
    EXPECT_TRUE(l.value(data + 1).trimmed().startsWith(QDate::currentDate().toString(QStringLiteral("dd/MM/yy"))));

    NotaFiscalDto quebrada = nota(danfe_amostras::nfce());
    // Elements left open make the sent XML unreadable. Only the fact of a failure is checked, not
    // its message.
    quebrada.autorizacao.xmlEnviado = QByteArrayLiteral("<enviNFe><NFe>");
    EXPECT_NE(imprimir(quebrada), QStringLiteral("(sem erro)"));
    // Without a configuration source the print must stop with its own message.
    servico->setAppConfig({});
    EXPECT_EQ(imprimir(nota(danfe_amostras::nfce())), QStringLiteral("Configurações do aplicativo não encontradas."));
    // The single connection is that of the first print, so both failures came before anything was
    // sent.
    EXPECT_EQ(sink.connections().size(), 1u) << "nothing printed for the failures";

    ImpressoraConfigDto r = *impressoras->getFirst();
    r.impressoraHabilitada = false;
    impressoras->saveOrUpdate(r);
    AppConfigDto app;
    // A configuration is supplied again, so that its absence cannot be the error and the disabled
    // printer is what gets reported.
    servico->setAppConfig([app] { return std::optional<AppConfigDto>(app); });
    EXPECT_EQ(imprimir(nota(danfe_amostras::nfce())), QStringLiteral("Impressora não habilitada."));
}
