// The order ticket printed after an automatic acceptance: the receipt service with a real printer
// configuration and a real print point, both pointed at loopback printers.
#include <QDate>
#include <QDir>
#include <QFile>

#include "escpos_decoder.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"
#include "pedidos_ifood_fixture.h"
#include "shared/comprovante/comprovante_service.h"
#include "tcp_sink.h"

using test_support::TcpSink;

namespace {

// Supplies fixed company data to the receipt service, so a ticket can be composed without any
// company row being stored, while the printer, receipt and print point services around it are
// real.
class EmpresaFixa : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Fulano Lanches");
        e.razaoSocial = QStringLiteral("Fulano Lanches Ltda");
        e.cpfCnpj = QStringLiteral("11222333000181");
        return e;
    }
};

// Builds the byte array from pointer and length because ESC/POS jobs may contain zero bytes, which
// would cut the text short if it were treated as a C string.
QString texto(const std::string& job) { return EscPosDecoder::plainText(QByteArray(job.data(), static_cast<qsizetype>(job.size()))); }

// Holds the two loopback printers and the configuration services shared with the receipt service.
// A test sets up printer, point and option through the helpers below, imports an order, and then
// calls aceitar to run the acceptance to its end.
class AceiteImpressaoTest : public PedidosIFoodFixture {
protected:
    void SetUp() override
    {
        PedidosIFoodFixture::SetUp();
        recibos = std::make_shared<ConfigComprovantesService>();
        configComprovantes = recibos;
        comprovantes = std::make_shared<ComprovanteService>(std::make_shared<EmpresaFixa>(), impressoras, recibos, pontos);
        // Comes after the receipt services are assigned: novoServico is handed only vendas, so the
        // other two can reach it only through the fixture's members.
        pedidos = novoServico(vendas);
        config.aceitarPedidoAutomaticamente = true;
        config = service->saveOrUpdate(config);
    }

    // Starts from the stored row when there is one, so repeated calls change that row; after a
    // test has deleted it, a default DTO is filled in and saved instead.
    void impressoraPrincipal(int porta, bool habilitada)
    {
        ImpressoraConfigDto r = impressoras->getFirst().value_or(ImpressoraConfigDto{});
        r.impressoraHabilitada = habilitada;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(porta);
        r.numeroColunas = 48;
        r.tamanhoBobinaImpressora = 80;
        r.configuracao = EnumPrinterMode::modo2;
        impressoras->saveOrUpdate(r);
    }
    // The burger printed at the kitchen's point, or the point switched off and the burger off it
    // (the sales already made keep pointing at it).
    void pontoDaCozinha(bool ligado)
    {
        // Creates the point only the first time it is switched on. Later calls find idCozinha set
        // and go straight to the updates, so there is one kitchen point per test.
        if (ligado && !idCozinha) {
            auto s = PontoImpressaoConfigStoreFactory::novo();
            s->setDescricao(QStringLiteral("Cozinha"));
            s->setServidor(QStringLiteral("127.0.0.1"));
            s->setPorta(QString::number(cozinha.port()));
            s->setNumeroColunas(48);
            s->setImpressaoHabilitada(true);
            PontoImpressaoConfigDto p = s->toDto();
            idCozinha = PontoImpressaoConfigRepositoryLocal().save(p);
        }
        // Switching off a point that was never created has nothing to undo.
        if (!idCozinha) return;
        // Has no WHERE clause, so each row of the table takes the flag.
        db().execute(QStringLiteral("UPDATE config_ponto_impressao SET impressao_habilitada = ?"), {ligado ? 1 : 0});
        // The empty QVariant is bound as NULL, which leaves the product without a print point.
        db().execute(QStringLiteral("UPDATE produto SET id_config_ponto_impressao = ? WHERE id_produto = 'hamb'"),
                     {ligado ? QVariant(*idCozinha) : QVariant()});
    }
    // Reads the current configuration and changes one flag, so the other receipt options are saved
    // back with the values they had.
    void opcaoPedido(bool ligada)
    {
        ConfigComprovantesDto c = recibos->getConfig();
        c.habilitadoPedidoAtendimento = ligada;
        recibos->saveOrUpdate(c);
    }
    // Runs the acceptance and returns its error message, or an empty string when it ended without
    // error. Callers compare with QString() for success.
    QString aceitar(const VendaDto& v)
    {
        auto r = startTask(pedidos->autoAccept(v));
        // An EXPECT, because googletest's ASSERT macros return without a value and cannot be used
        // in a function that returns a QString.
        EXPECT_TRUE(waitUntil([&] { return r->done; }, 15000));
        if (!r->error) return {};
        try {
            std::rethrow_exception(r->error);
        } catch (const AppException& e) {
            // Caught ahead of std::exception so that the message comes back as the QString it was
            // raised with, not through what().
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // Picks the file by the current date, for example logs/2026-12-17-log.txt. A file that cannot
    // be opened gives empty text, so a search in it simply finds nothing.
    QString logDeErros() const
    {
        QFile f(QDir(workDir()).filePath(QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                          QStringLiteral("-log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TcpSink principal;
    TcpSink cozinha;
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    // Reading the points needs neither the base's service nor the products'.
    std::shared_ptr<PontoImpressaoConfigService> pontos =
        std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr, nullptr);
    std::shared_ptr<ConfigComprovantesService> recibos;
    // Empty until the kitchen point is first created. Googletest builds a new fixture object for
    // each test, so the id does not carry over between tests.
    std::optional<QString> idCozinha;
};

}  // namespace

// Accepted and opened, the order prints once on the main printer or at its products' point, and
// only when one of them is on and the order ticket is enabled.
TEST_F(AceiteImpressaoTest, OPedidoAceitoImprimeSoComImpressoraOuPontoEAOpcaoLigada)
{
    struct Caso {
        const char* caso;
        std::optional<bool> impressora;  // none: no printer row at all; else its enabled flag
        bool ponto;
        bool opcao;
        int naPrincipal;
        int naCozinha;
    };
    const Caso casos[] = {
        {"printer on, ticket on", true, false, true, 1, 0},
        {"printer on, ticket off", true, false, false, 0, 0},
        {"printer off, ticket on", false, false, true, 0, 0},
        {"no printer row, ticket on", std::nullopt, false, true, 0, 0},
        {"no printer, the burger's point, ticket on", false, true, true, 0, 1},
        {"no printer, the burger's point, ticket off", std::nullopt, true, false, 0, 0},
    };
    int n = 0;
    // The cases share one database and the same two printers. Each one sets all three inputs
    // again, so nothing is left over from the case before.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.impressora) impressoraPrincipal(principal.port(), *c.impressora);
        else db().execute(QStringLiteral("DELETE FROM impressora_config"));
        pontoDaCozinha(c.ponto);
        opcaoPedido(c.opcao);
        // The sinks count connections over their whole life, so a case is judged by the difference
        // from these starting values.
        const int antesPrincipal = principal.connectionCount(), antesCozinha = cozinha.connectionCount();
        // A new id per case, o-imp0 to o-imp5, keeps each import apart from the orders of earlier
        // cases.
        const std::string id = "o-imp" + std::to_string(n++);
        ASSERT_EQ(importar(pedidoBase(id)), QString());
        EXPECT_EQ(aceitar(*ultimaVenda), QString());
        EXPECT_EQ(vendas->getByIdIFood(QString::fromStdString(id))->delivery->status, EnumDeliveryPedidoStatus::aberto);

        // Waits for the connection to close, since before that the job may still be arriving. The
        // exact counts below then also catch a second copy.
        if (c.naPrincipal) EXPECT_TRUE(principal.waitForCloses(antesPrincipal + c.naPrincipal));
        if (c.naCozinha) EXPECT_TRUE(cozinha.waitForCloses(antesCozinha + c.naCozinha));
        EXPECT_EQ(principal.connectionCount() - antesPrincipal, c.naPrincipal);
        EXPECT_EQ(cozinha.connectionCount() - antesCozinha, c.naCozinha);
        const auto trabalhos = c.naPrincipal ? principal.connections() : cozinha.connections();
        // The expectations above do not stop the test, so an empty list must be skipped before
        // back() is called on it.
        if (c.naPrincipal + c.naCozinha == 0 || trabalhos.empty()) continue;
        // The whole order, as the sale holds it once opened.
        const QString papel = texto(trabalhos.back());
        EXPECT_TRUE(papel.contains(QStringLiteral("X-Burguer"))) << papel.toStdString();
        EXPECT_TRUE(papel.contains(QStringLiteral("Bacon"))) << papel.toStdString();
        EXPECT_TRUE(papel.contains(QStringLiteral("Rua das Flores"))) << papel.toStdString();
        // Checked in both directions: the point's name is on the kitchen's ticket and absent from
        // the main printer's.
        EXPECT_EQ(papel.contains(QStringLiteral("Cozinha")), c.naCozinha > 0) << papel.toStdString();
    }
}

// A scheduled order, or one whose confirmation the marketplace refuses, prints nothing; a printer
// that cannot be reached leaves the order accepted and opened, and the log says why.
TEST_F(AceiteImpressaoTest, NadaSeImprimeSemAceiteEUmaImpressoraFalhandoSoVaiParaOLog)
{
    // Printer and ticket are both on, so a missing print below can only come from the order
    // itself.
    impressoraPrincipal(principal.port(), true);
    opcaoPedido(true);

    ojson agendado = pedidoBase("o-ag");
    agendado["orderTiming"] = "SCHEDULED";
    ASSERT_EQ(importar(agendado), QString());
    EXPECT_EQ(aceitar(*ultimaVenda), QString());
    ASSERT_EQ(importar(pedidoBase("o-rec")), QString());
    // The scripted error 500 answers the confirmation, so aceitar returns a message and the sale
    // keeps waiting for confirmation.
    fake->roteirizar("POST", "/order/v1.0/orders/o-rec/confirm", {test_support::FakeIFood::Falha::erro500});
    EXPECT_FALSE(aceitar(*ultimaVenda).isEmpty());
    EXPECT_EQ(vendas->getByIdIFood(QStringLiteral("o-rec"))->delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
    // Nothing signals that a print will not come, so the test allows 300 ms for a late one. The
    // count after it covers both orders, as nothing had printed before them.
    EXPECT_FALSE(principal.waitForCloses(1, std::chrono::milliseconds(300)));
    EXPECT_EQ(principal.connectionCount(), 0);

    const int fechada = TcpSink::closedPort();
    impressoraPrincipal(fechada, true);
    ASSERT_EQ(importar(pedidoBase("o-falha")), QString());
    EXPECT_EQ(aceitar(*ultimaVenda), QString());
    // The marketplace and the local sale are checked separately: a failed print undoes neither the
    // confirmation nor the opening.
    EXPECT_EQ(fake->estadoPedido("o-falha"), "CONFIRMED");
    EXPECT_EQ(vendas->getByIdIFood(QStringLiteral("o-falha"))->delivery->status, EnumDeliveryPedidoStatus::aberto);
    EXPECT_TRUE(logDeErros().contains(QStringLiteral("IP configurado: \"127.0.0.1:%1\"").arg(fechada))) << logDeErros().toStdString();
}
