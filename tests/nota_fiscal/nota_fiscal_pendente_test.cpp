/*
 * Exercises the handling of pending fiscal notes end to end: the controllers and their two screens
 * drive the real issuing and pending services against a test database and FakeSefaz, a scripted
 * authority. The fixture wires that service graph anew for each test; a test then seeds notes,
 * loads them and compares up to three views of one note: the store on screen, the stored row and
 * what the fake counted. Coroutines are awaited with aguardar, or detached and polled with
 * esperar, because batch work can go on after its call returns. A load has to finish before
 * porNumero can find a store. The screen tests inherit the same fixture and bind its pending
 * service into the application module, so keyboard and mouse reach the same fake.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <condition_variable>
#include <map>
#include <mutex>

#include "../cupomaro/aguardar.h"
#include "app_module.h"
#include "component_test.h"
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_by_serie_page.h"
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_page.h"
#include "root_view.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/repositories/base_centralizada_context.h"
#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "db_test.h"
#include "fake_sefaz.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_by_serie_controller.h"
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"
#include "modules/nota_fiscal_pendente/stores/nota_fiscal_store.h"
#include "nota_fiscal_support.h"
#include "signer_support.h"

using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;
using S = EnumSituacaoNotaFiscal;
using Status = NotaFiscalStore::Status;
using Store = NotaFiscalPendenteController::Store;

namespace pendente_test {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Connectivity stub that reports online unless a test turns the flag off. The flag is atomic, so
// one thread may read it while another writes it.
struct Conexao : IConectividade {
    std::atomic<bool> online = true;
    bool isOnline() override { return online; }
};

// Issuer stub that hands out the same company on each call. Its state, SP, agrees with the NCM row
// and the web-service row stored in SetUp.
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

// Serves one settable row whatever environment or model is asked for; while `linha` is empty the
// answer is nullopt.
struct Linhas : INFeWebServiceConfigurationService {
    std::optional<NFeWebServiceConfigurationDto> linha;
    std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente, EnumModelo) override { return linha; }
};

// Runs the event loop until `pronto` holds (the detached batches), at most five seconds.
template <typename F>
bool esperar(F&& pronto)
{
    // The deadline is looked at only between passes of the event loop, so a handler that blocks
    // can stretch the five seconds.
    QDeadlineTimer prazo(5000);
    while (!pronto() && !prazo.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asked once more after the loop, so a condition that came true in the last pass still counts
    // although the deadline has expired.
    return pronto();
}

// Turns a failure into text that can be compared: the message of an AppException, what() of
// another standard exception, or the fixed "(sem falha)" when nothing was thrown. A call that
// unexpectedly succeeds therefore shows up as a mismatch instead of passing unnoticed. Exceptions
// of other types go through to the test.
template <typename F>
QString falha(F&& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(sem falha)");
}

// The real service whose list reads each wait until the test lets them go (or fail), so two
// loads can end in either order.
class LeituraRetida : public INotaFiscalPendenteService {
public:
    explicit LeituraRetida(std::shared_ptr<INotaFiscalPendenteService> real) : real_(std::move(real)) {}

    // Number of reads that have arrived, counted before they block. A test waits for this to reach
    // n before it starts the next load, which fixes which load owns which number.
    int chamadas()
    {
        std::lock_guard l(m_);
        return chamadas_;
    }
    // Lets read number `chamada` go, counted from 1 in order of arrival; with `falhar` that read
    // throws instead of reaching the real service. The release may come before its read: the entry
    // stays in the map and the read then passes without waiting.
    void liberar(int chamada, bool falhar = false)
    {
        {
            std::lock_guard l(m_);
            liberadas_[chamada] = falhar;
        }
        // All waiters share one condition variable and each looks for its own number, so all have
        // to wake. Waking a single one could pick a read that was not released and leave the right
        // one asleep.
        cv_.notify_all();
    }

    // Blocks the calling thread until its number is released, so it has to run on a worker. On the
    // test's own thread the loop that leads to liberar would be stuck here.
    std::vector<NotaFiscalDto> carregarNotasPendentes(const QString& idDispositivo, const std::optional<QDateTime>& inicio,
                                                      const std::optional<QDateTime>& fim, std::optional<bool> arquivada,
                                                      std::optional<int> serie) override
    {
        bool falhar = false;
        {
            std::unique_lock l(m_);
            // The number is taken under the lock, so two reads arriving together cannot share one.
            const int esta = ++chamadas_;
            // Bounded, so a failed test leaves no worker waiting for ever.
            if (!cv_.wait_for(l, std::chrono::seconds(10), [&] { return liberadas_.contains(esta); }))
                throw AppException(QStringLiteral("Leitura nunca liberada."));
            falhar = liberadas_[esta];
        }
        // Failing and reading both happen after the mutex is released, so another read can
        // register, and liberar can run, while this one is busy in the real service.
        if (falhar) throw AppException(QStringLiteral("Falha na leitura."));
        return real_->carregarNotasPendentes(idDispositivo, inicio, fim, arquivada, serie);
    }
    // The remaining operations go straight to the real service; the list read alone is held back.
    NotaFiscalDto transmitirNotaFiscal(NotaFiscalDto& nota) override { return real_->transmitirNotaFiscal(nota); }
    NotaFiscalDto atualizarSituacaoBySefaz(NotaFiscalDto& nota) override { return real_->atualizarSituacaoBySefaz(nota); }
    std::optional<NotaFiscalDto> tratarNotaFiscalIndefinida(NotaFiscalDto& nota) override { return real_->tratarNotaFiscalIndefinida(nota); }
    NotaFiscalDto arquivarNotaFiscal(NotaFiscalDto nota) override { return real_->arquivarNotaFiscal(nota); }
    NotaFiscalDto desarquivarNotaFiscal(NotaFiscalDto nota) override { return real_->desarquivarNotaFiscal(nota); }
    std::optional<NotaFiscalDto> getById(const QString& id) override { return real_->getById(id); }
    void update(const NotaFiscalDto& nota) override { real_->update(nota); }
    bool precisaGerarXmlPorNcm(const NotaFiscalDto& nota) override { return real_->precisaGerarXmlPorNcm(nota); }

private:
    std::shared_ptr<INotaFiscalPendenteService> real_;
    std::mutex m_;
    std::condition_variable cv_;
    int chamadas_ = 0;
    std::map<int, bool> liberadas_;  // call -> fails
};

// A load run to its end, its failure kept.
struct Carga {
    bool fim = false;
    std::exception_ptr erro;
};
// The shared Carga is taken by value and so lives in the coroutine frame: it stays valid if the
// test returns early from a failed ASSERT while the load is pending. The controller is a plain
// pointer and has to outlive the load.
QCoro::Task<void> carregar(NotaFiscalPendenteController* c, std::shared_ptr<Carga> carga)
{
    try {
        co_await c->carregarNotasFiscais();
    } catch (...) {
        carga->erro = std::current_exception();
    }
    // Set on success and on failure alike, and after `erro`, so a test that waited for `fim` can
    // read `erro` as final.
    carga->fim = true;
}

// The pending-notes controller over the real issuing service, a real database and the fake
// authority; the document of a sale is the sample NFC-e around the identification it is given.
class NotaFiscalPendenteTest : public DbTest {
protected:
    // Stores the configuration, the NCM row and the web-service row first, then wires the services
    // from the inside out: the voiding service goes into the issuing one, which goes into the
    // pending one. Issuing and voiding share the same connection, company and configuration
    // objects, so a change a test makes there reaches both.
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        NfeConfigDto config = nota_test::configCompleta(4);
        configs->save(config);
        NcmConfigDto ncm;  // the samples' items
        ncm.siglaEstado = QStringLiteral("SP");
        ncm.codigoNcm = QStringLiteral("21069090");
        // NotaQueFalhouRefeitaPelaVenda empties this table later, which makes the items' code
        // unknown and forces a rebuild of the document.
        NcmConfigRepositoryLocal().save(ncm);
        NFeWebServiceConfigurationDto r;
        r.modelo = EnumModelo::NFCe;
        r.uf = QStringLiteral("SP");
        r.ambiente = EnumAmbiente::homologacao;
        r.versao = QStringLiteral("4.00");
        // The addresses are asked of the running fake, so requests built from this row end up
        // there and can be scripted and counted.
        r.enderecoNfeAutorizacao = qs(fake.url(Servico::autorizacao));
        r.enderecoNfeRetAutorizacao = qs(fake.url(Servico::retAutorizacao));
        r.enderecoNfeConsulta = qs(fake.url(Servico::consultaProtocolo));
        r.enderecoNfeRecepcaoEvento = qs(fake.url(Servico::recepcaoEvento));
        r.enderecoNfeInutilizacao = qs(fake.url(Servico::inutilizacao));
        linhas->linha = r;

        fiskaro::NFeRepositoryOpcoes o;
        // Adds the fake's own certificate authority to the trusted ones; a TLS client would
        // otherwise refuse a certificate that no known authority signed.
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        // Kept short so that an exchange without an answer ends quickly. An answer that is delayed
        // on purpose has to stay below it, such as the 600 ms used in the screen test.
        o.prazo = std::chrono::milliseconds(1500);
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = conexao;
        d.empresa = empresa;
        // Looks the row up when the factory is called instead of copying it here. The captured
        // `this` means the service must not be used after the fixture is gone.
        d.webService = NotaFiscalService::fabrica([this](EnumAmbiente a, EnumModelo m) { return linhas->getWebServiceNFe(a, m); }, o);
        // Pauses the issuing service asks for return at once, so the tests spend no real time in
        // them.
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        // Has to equal the id given to the controllers, because the pending list is read by
        // device.
        d.idDispositivo = [] { return QStringLiteral("disp-1"); };
        d.fonteNcm = [] { return QStringLiteral("IBPT"); };
        NotaFiscalInutilizacaoService::Dependencias di;
        di.dadosEmpresa = empresa;
        di.configs = std::make_shared<NfeConfigService>(configs);
        di.webServices = linhas;
        di.conectividade = conexao;
        di.opcoes = o;
        di.console = d.console;
        d.inutilizacoes = std::make_shared<NotaFiscalInutilizacaoService>(di);
        emissor = std::make_shared<NotaFiscalService>(d);
        // Shares `emissor` and `notas` with the tests, so a note saved through either is seen by
        // the pending service too.
        pendentes = std::make_shared<NotaFiscalPendenteService>(emissor, notas, std::make_shared<NcmConfigRepositoryLocal>());
    }

    // Owned by the fixture, ahead of the reaction that watches it.
    NotaFiscalPendenteController* controller(std::shared_ptr<INotaFiscalPendenteService> service = nullptr)
    {
        NotaFiscalPendenteController::Dependencias d;
        // A test may put its own service in front, as AUltimaCargaPrevalece does with the
        // held-back reads; without one the fixture's real service is used.
        d.service = service ? service : pendentes;
        d.configs = configs;
        d.idDispositivo = [] { return QStringLiteral("disp-1"); };
        d.console = [](const QString&) {};
        // Stands in for building a document from its sale. `vendas` decides whether the sale
        // exists and how many items it has now, while `ides` records each successful lookup, so a
        // test can count rebuilds and check the identification that was handed over. The
        // identification must carry a number, since nNF is dereferenced.
        d.gerarNFeDaVenda = [this](const QString& id, const fiskaro::Ide& ide) {
            if (!vendas.contains(id)) throw AppException(QStringLiteral("Venda não encontrada."));
            ides.push_back(ide);
            // Static, so the signing material is set up once per process, on the first rebuild.
            static const auto signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(), true);
            fiskaro::EnviNFe e =
                amostras::nfceDeItens(signer, amostras::enderecosNfce(QStringLiteral("SP"), 2), vendas.value(id), ide.nNF->toInt());
            // The sample comes with an identification of its own. Replacing it keeps number,
            // series and issue time those of the note being rebuilt.
            e.nfe.front().infNFe->ide = ide;
            return e.nfe.front();
        };
        // The old reaction goes first because its getter holds a raw pointer to the controller
        // replaced on the next line. The new reaction is made only once the new controller exists.
        // `vistas` is not cleared here, so it still holds what earlier controllers of the same
        // test showed.
        mensagens.reset();
        dono = std::make_unique<NotaFiscalPendenteController>(d);
        mensagens = std::make_unique<Reaction<QString>>([p = dono.get()] { return p->loadingMessage(); },
                                                        [this](const QString& m) { vistas << m; });
        return dono.get();
    }

    // Saves an offline note without transmitting it, so it stays naoEnviada until a test sends it.
    // `itens` sets how many items its document has.
    NotaFiscalDto offline(int numero, int itens = 2)
    {
        NotaFiscalDto n = nota_test::nfce(numero, itens);
        n.offline = true;
        return emissor->saveOrUpdateNotaFiscal(n);
    }
    // A note the authority authorised while this side lost the answer.
    NotaFiscalDto autorizadaSemResposta(int numero)
    {
        fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
        // The emission has to fail here: had it succeeded, the note would be finished and the
        // tests that need an open one would prove nothing.
        EXPECT_NE(falha([&] { emissor->emitir(nota_test::nfce(numero)); }), QStringLiteral("(sem falha)"));
        // Read back from the table because emitir threw and returned nothing. The dereference
        // relies on the failed emission having left its row behind.
        return *linha(numero);
    }
    // Reads the table afresh on each call, so it shows what was persisted and not what a store
    // holds. The answer is nullopt when no row has the number; callers that dereference it count
    // on the row being there.
    std::optional<NotaFiscalDto> linha(int numero)
    {
        for (const NotaFiscalDto& n : notas->getAll())
            if (n.numero == numero) return n;
        return std::nullopt;
    }
    // Searches the controller's list as the last load left it and returns null for a number that
    // is not in it. Callers use the result directly, so the note must exist before the load.
    static Store porNumero(const NotaFiscalPendenteController& c, int numero)
    {
        for (const Store& s : c.notasFiscaisPendentes.items())
            if (s->numero.peek() == numero) return s;
        return nullptr;
    }

    FakeSefaz fake;
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    std::shared_ptr<NotaFiscalRepositoryLocal> notas = std::make_shared<NotaFiscalRepositoryLocal>();
    std::shared_ptr<Conexao> conexao = std::make_shared<Conexao>();
    std::shared_ptr<Empresa> empresa = std::make_shared<Empresa>();
    std::shared_ptr<Linhas> linhas = std::make_shared<Linhas>();
    std::shared_ptr<NotaFiscalService> emissor;
    std::shared_ptr<NotaFiscalPendenteService> pendentes;
    QHash<QString, int> vendas;  // note id -> items of its sale
    // One entry per rebuild, in the order the rebuilds were asked for.
    std::vector<fiskaro::Ide> ides;
    // Declared before `mensagens`: members are destroyed in reverse order, so the reaction is gone
    // before the controller it reads.
    std::unique_ptr<NotaFiscalPendenteController> dono;
    std::unique_ptr<Reaction<QString>> mensagens;
    QStringList vistas;
};

}  // namespace pendente_test

using namespace pendente_test;

// The first load settles every online note the last exchanges left open, one after the other:
// authorised and undefined is cancelled, unknown is voided and deleted, and a batch left in
// processing is only queried. Offline notes alone are shown; a second load settles nothing.
TEST_F(NotaFiscalPendenteTest, PrimeiraCargaAcertaAsNotasOnline)
{
    // One note per outcome: 5 is offline, 6 lost its answer, 7 lost its answer and is then marked
    // as still in processing, and 8 is saved as undefined without having been sent, so the
    // authority does not know it. The progress texts count to 3 because 5 is left out of the
    // settling.
    offline(5);
    autorizadaSemResposta(6);
    NotaFiscalDto emProcessamento = autorizadaSemResposta(7);
    // Only the local situation changes. The authority already holds 7 as authorised, so a query is
    // enough to bring it up to date.
    emProcessamento.situacao = S::loteEmProcessamento;
    notas->update(emProcessamento);
    emissor->saveOrUpdateNotaFiscal([] {
        NotaFiscalDto n = nota_test::nfce(8);
        n.situacao = S::indefinida;
        return n;
    }());

    auto c = controller();
    aguardar(c->carregarNotasFiscais());

    // The empty strings are the message being cleared, once when the read ends and once when the
    // settling ends. The first one shows that loading and settling are two separate phases.
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("Carregando notas fiscais"), QString(), QStringLiteral("Tratando notas pendentes\n 1 de 3"),
                                   QStringLiteral("Tratando notas pendentes\n 2 de 3"), QStringLiteral("Tratando notas pendentes\n 3 de 3"),
                                   QString()}));
    EXPECT_FALSE(c->isLoading.peek());
    EXPECT_EQ(porNumero(*c, 6)->msg.peek(), QStringLiteral("Cancelada"));
    EXPECT_EQ(linha(6)->situacao, S::cancelada);
    EXPECT_EQ(porNumero(*c, 7)->situacao.peek(), S::autorizada);
    EXPECT_EQ(linha(7)->situacao, S::autorizada) << "brought up to date, not cancelled";
    // One cancellation for two notes the authority had authorised: 6 was undefined here and is
    // cancelled, 7 is not.
    EXPECT_EQ(fake.chavesCanceladas().size(), 1u);
    EXPECT_EQ(porNumero(*c, 8)->msg.peek(), QStringLiteral("Deletada"));
    // Accepts both a row that is gone and one kept with its deleted mark; only a live row fails.
    EXPECT_FALSE(linha(8).has_value() && !linha(8)->base.isDeleted());
    EXPECT_EQ(fake.inutilizados().size(), 1u);
    ASSERT_EQ(c->notasFiscaisOfflines.peek().size(), 1u);
    EXPECT_EQ(c->notasFiscaisOfflines.peek()[0]->numero.peek(), 5);

    const size_t consultas = fake.quantidade(Servico::consultaProtocolo);
    vistas.clear();
    aguardar(c->carregarNotasFiscais());
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("Carregando notas fiscais"), QString()}));
    // The messages alone would miss a query made silently, so the fake's own count is compared as
    // well.
    EXPECT_EQ(fake.quantidade(Servico::consultaProtocolo), consultas);
}

// The reconciliation stops at the improper-consumption rejection.
TEST_F(NotaFiscalPendenteTest, ConsumoIndevidoInterrompeOAcerto)
{
    autorizadaSemResposta(6);
    autorizadaSemResposta(7);
    fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::codigo(656));
    auto c = controller();
    aguardar(c->carregarNotasFiscais());
    EXPECT_TRUE(vistas.contains(QStringLiteral("Tratando notas pendentes\n 1 de 2")));
    // Note 7 was not reached, and the checks show it in three places: no second progress text, a
    // store still idle and a row still undefined.
    EXPECT_FALSE(vistas.contains(QStringLiteral("Tratando notas pendentes\n 2 de 2")));
    EXPECT_EQ(porNumero(*c, 6)->status.peek(), Status::Erro);
    EXPECT_EQ(porNumero(*c, 7)->status.peek(), Status::Ocioso);
    EXPECT_EQ(linha(7)->situacao, S::indefinida);
}

// Transmitting one offline note: authorised, or failed with what the failed exchange stored.
TEST_F(NotaFiscalPendenteTest, TransmissaoDeUmaNota)
{
    offline(5);
    offline(6);
    auto c = controller();
    aguardar(c->carregarNotasFiscais());

    // The same store object is checked before and after: the transmission writes its outcome into
    // it, so no new load is needed to see the result.
    Store ok = porNumero(*c, 5);
    EXPECT_TRUE(aguardar(c->transmitirNotaFiscal(ok)));
    EXPECT_EQ(ok->status.peek(), Status::Ocioso);
    EXPECT_EQ(ok->msgDisplay.peek(), QStringLiteral("Transmitida com sucesso"));
    EXPECT_EQ(ok->situacao.peek(), S::autorizada);
    EXPECT_EQ(ok->getCodigoAutorizacaoRetornado.peek(), QStringLiteral("100"));
    EXPECT_EQ(linha(5)->situacao, S::autorizada);

    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    Store falhou = porNumero(*c, 6);
    // A lost answer is not thrown at the caller: the transmission returns false and the store
    // carries the failure. An unreadable document behaves differently and comes out as an
    // exception, as FalhasAoRefazerOXml shows.
    EXPECT_FALSE(aguardar(c->transmitirNotaFiscal(falhou)));
    EXPECT_EQ(falhou->status.peek(), Status::Erro);
    EXPECT_EQ(falhou->msgDisplay.peek(), QStringLiteral("Toque para ver o erro"));
    EXPECT_EQ(falhou->textoErro(), QStringLiteral("Tempo de espera de resposta excedido."));
    EXPECT_EQ(falhou->situacao.peek(), S::indefinida) << "the store shows what the failed exchange stored";
    // The authority gave no verdict, so the failure must not count as a rejection.
    EXPECT_FALSE(falhou->isRejected.peek());
}

// A note whose last attempt failed is built again from its sale before it goes: same number,
// series and time, the sale's current items, a new batch signed and accepted by the authority.
TEST_F(NotaFiscalPendenteTest, NotaQueFalhouRefeitaPelaVenda)
{
    const NotaFiscalDto n = offline(5, 2);
    // The note was saved with 2 items and its sale now has 3. Finding 3 items in the sent document
    // proves it was rebuilt and not sent again as stored.
    vendas.insert(*n.base.id, 3);
    auto c = controller();
    aguardar(c->carregarNotasFiscais());
    Store s = porNumero(*c, 5);
    // Sets the failed status by hand, with no failed exchange before it; this status is what makes
    // the transmission rebuild the document.
    s->status = Status::Erro;

    EXPECT_TRUE(aguardar(c->transmitirNotaFiscal(s)));
    ASSERT_EQ(ides.size(), 1u);
    EXPECT_EQ(ides[0].nNF, QStringLiteral("5"));
    EXPECT_EQ(ides[0].serie, QStringLiteral("1"));
    EXPECT_EQ(ides[0].dhEmi, n.autorizacao.getEnviNFe()->nfe.front().infNFe->ide->dhEmi);
    const NotaFiscalDto gravada = *linha(5);
    EXPECT_EQ(gravada.situacao, S::autorizada);
    const fiskaro::EnviNFe envi = *gravada.autorizacao.getEnviNFe();
    EXPECT_EQ(envi.idLote, QStringLiteral("5"));
    EXPECT_EQ(envi.indSinc, QStringLiteral("1"));
    EXPECT_EQ(envi.nfe.front().infNFe->det.size(), 3u);
    // The access key is unchanged, so the rebuilt document is still the same note to the
    // authority.
    EXPECT_EQ(envi.nfe.front().infNFe->chaveAcesso(), n.chaveAcesso);

    // An item whose NCM left the table is reason enough.
    const NotaFiscalDto semNcm = offline(6, 1);
    vendas.insert(*semNcm.base.id, 1);
    // With the table empty no item's code can be found. The store of note 6 is idle, so the
    // missing code is the sole trigger of this second rebuild. The load that follows is needed
    // because the list was read before note 6 existed.
    db().execute(QStringLiteral("DELETE FROM ncm_config"));
    aguardar(c->carregarNotasFiscais());
    EXPECT_TRUE(aguardar(c->transmitirNotaFiscal(porNumero(*c, 6))));
    EXPECT_EQ(ides.size(), 2u);
}

// What stops a rebuild; each fails with its wrapped message, nothing is sent or stored.
TEST_F(NotaFiscalPendenteTest, FalhasAoRefazerOXml)
{
    // Number 5 gets no entry in `vendas`, so the fixture's sale lookup throws as soon as a rebuild
    // asks for it.
    const NotaFiscalDto semVenda = offline(5);
    const NotaFiscalDto quebrada = [&] {
        NotaFiscalDto q = offline(6);
        // Cut off inside a tag, so the stored document cannot be parsed.
        q.autorizacao.xmlEnviado = QByteArray("<enviNFe versao=");
        notas->update(q);
        return q;
    }();
    auto c = controller();
    aguardar(c->carregarNotasFiscais());
    const QString prefixo = QStringLiteral("Erro ao transmitir a nota fiscal: ");

    Store s5 = porNumero(*c, 5);
    s5->status = Status::Erro;
    // Each layer puts its own prefix in front: the rebuild wraps the text thrown by the sale
    // lookup, and the transmission wraps the rebuild's message.
    EXPECT_EQ(falha([&] { aguardar(c->transmitirNotaFiscal(s5)); }),
              prefixo + QStringLiteral("Erro ao gerar novo XML: Venda não encontrada."));

    // The sale is still missing at this point, yet the message becomes the configuration's, which
    // shows that the configuration is checked before the sale is asked for.
    NfeConfigDto desligada = *configs->getFirst();
    desligada.nfcHabilitada = false;
    configs->update(desligada);
    EXPECT_EQ(falha([&] { aguardar(c->transmitirNotaFiscal(s5)); }),
              prefixo + QStringLiteral("Erro ao gerar novo XML: As configurações da nota fiscal não foram cadastradas, ou a "
                                       "configuração está desabilitada."));

    // This store keeps the status the load gave it, unlike note 5. Only the prefix is compared,
    // since the rest of the text comes from deeper down.
    Store s6 = porNumero(*c, 6);
    EXPECT_TRUE(falha([&] { aguardar(c->transmitirNotaFiscal(s6)); }).startsWith(prefixo));

    // Built from a changed copy, so the row of note 5 stays as it was. gerarNovoXml is called
    // directly here, which is why the expected message has the rebuild's prefix but not the
    // transmission's.
    Store autorizada = NotaFiscalStoreStoreFactory::fromDto([&] {
        NotaFiscalDto a = semVenda;
        a.situacao = S::autorizada;
        return a;
    }(), pendentes);
    EXPECT_EQ(falha([&] { aguardar(c->gerarNovoXml(autorizada)); }),
              QStringLiteral("Erro ao gerar novo XML: Nota fiscal na situação EnumSituacaoNotaFiscal.autorizada não pode ser alterada."));

    // No authorisation request arrived and both stored documents are unchanged: a rebuild that
    // fails must leave the old document in place.
    EXPECT_EQ(fake.quantidade(Servico::autorizacao), 0u);
    EXPECT_EQ(linha(5)->autorizacao.xmlEnviado, semVenda.autorizacao.xmlEnviado);
    EXPECT_EQ(linha(6)->autorizacao.xmlEnviado, quebrada.autorizacao.xmlEnviado);
    // Number 9 was never saved, and update refuses it instead of inserting a row.
    EXPECT_EQ(falha([&] { pendentes->update(nota_test::nfce(9)); }), QStringLiteral("Nota fiscal não está salva."));
}

// The batch sends the selected notes in order and ends at the first that fails outright.
TEST_F(NotaFiscalPendenteTest, TransmissaoDasSelecionadas)
{
    offline(5);
    // The unreadable note sits between two good ones, so the batch has one note before the failure
    // and one after it.
    NotaFiscalDto q = offline(6);
    q.autorizacao.xmlEnviado = QByteArray("<enviNFe");
    notas->update(q);
    offline(7);
    auto c = controller();
    aguardar(c->carregarNotasFiscais());
    c->selecionarDesselecionarTodos();
    ASSERT_TRUE(c->todosItensSelecionados.peek());

    // The prefix appears twice because the transmission of the single note adds it and the batch
    // wraps that message again.
    EXPECT_TRUE(falha([&] { aguardar(c->transmitirNotasSelecionadas()); })
                    .startsWith(QStringLiteral("Erro ao transmitir a nota fiscal: Erro ao transmitir a nota fiscal: ")));
    // What was sent before the failure stays sent; the batch undoes nothing.
    EXPECT_EQ(linha(5)->situacao, S::autorizada);
    EXPECT_EQ(linha(7)->situacao, S::naoEnviada) << "not reached";

    // Again: the authorised one is skipped, the broken one is left out of the selection.
    porNumero(*c, 6)->setSelecionado(false);
    EXPECT_TRUE(aguardar(c->transmitirNotasSelecionadas()));
    EXPECT_EQ(linha(7)->situacao, S::autorizada);
    // Two requests over both runs: note 5 in the first and note 7 in the second. Sending 5 again
    // would have made three, and the unreadable 6 accounts for none.
    EXPECT_EQ(fake.quantidade(Servico::autorizacao), 2u);
}

// The tri-state selection, and the batch archive flipping each selected note in the table.
TEST_F(NotaFiscalPendenteTest, SelecaoEArquivamento)
{
    offline(5);
    offline(6);
    offline(7);
    auto c = controller();
    // "All selected" holds for a list without rows, so it does not prove that anything is
    // selected; temItensSelecionados answers that question.
    EXPECT_TRUE(c->todosItensSelecionados.peek()) << "an empty list";
    aguardar(c->carregarNotasFiscais());
    porNumero(*c, 5)->setSelecionado(true);
    EXPECT_TRUE(c->temItensSelecionados.peek());
    EXPECT_FALSE(c->todosItensSelecionados.peek());
    // Only a full selection is cleared by the toggle. With 5 ticked and 6 and 7 not, the first
    // call ticks the rest and the second call unticks all three.
    c->selecionarDesselecionarTodos();
    EXPECT_TRUE(c->todosItensSelecionados.peek());
    c->selecionarDesselecionarTodos();
    EXPECT_FALSE(c->temItensSelecionados.peek());

    porNumero(*c, 5)->setSelecionado(true);
    porNumero(*c, 6)->setSelecionado(true);
    aguardar(c->arquivarDesarquivarNotasSelecionadas());
    // The batch call can return before its notes are done, so the table is read only once neither
    // store is running an action.
    ASSERT_TRUE(esperar([&] { return !porNumero(*c, 5)->executandoAcao.peek() && !porNumero(*c, 6)->executandoAcao.peek(); }));
    EXPECT_TRUE(linha(5)->arquivada);
    EXPECT_TRUE(linha(6)->arquivada);
    EXPECT_FALSE(linha(7)->arquivada);
    EXPECT_TRUE(c->temItensArquivadosSelecionados.peek());
    EXPECT_FALSE(c->temItensNaoArquivadosSelecionados());
    porNumero(*c, 7)->setSelecionado(true);
    EXPECT_TRUE(c->temItensNaoArquivadosSelecionados()) << "a mixed selection";

    // Taking 7 out leaves only archived notes in the selection, and the same batch call now
    // unarchives them.
    porNumero(*c, 7)->setSelecionado(false);
    aguardar(c->arquivarDesarquivarNotasSelecionadas());
    ASSERT_TRUE(esperar([&] { return !porNumero(*c, 5)->executandoAcao.peek() && !porNumero(*c, 6)->executandoAcao.peek(); }));
    EXPECT_FALSE(linha(5)->arquivada);
    EXPECT_FALSE(porNumero(*c, 6)->isArquivada.peek());

    c->setFiltro(FiltroExibicaoNotas::SomenteArquivadas);
    aguardar(c->carregarNotasFiscais());
    // Notes 5 and 6 have been unarchived and 7 was never archived, so the archived-only filter
    // finds nothing.
    EXPECT_TRUE(c->nenhumRegistroEncontrado.peek());
}

// "Filtrar" pressed again while the first load still reads: the rows of the last filter stay and
// the overlay stays until they come, whichever read ends first; the superseded load's failure
// is not the screen's.
TEST_F(NotaFiscalPendenteTest, AUltimaCargaPrevalece)
{
    offline(5);
    NotaFiscalDto arquivada = offline(6);
    arquivada.arquivada = true;
    notas->update(arquivada);
    // Covers the four combinations of which read ends first and whether the superseded one fails.
    // The first filter would list only note 6 and the second lists 5 and 6, so the final numbers
    // tell which load won.
    const struct {
        const char* caso;
        bool primeiraAntes;
        bool primeiraFalha;
    } casos[] = {{"the first read ends last", false, false},
                 {"the first read ends first", true, false},
                 {"the first read fails last", false, true},
                 {"the first read fails first", true, true}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        // A fresh counter and a fresh controller for each case, so the two reads are numbers 1 and
        // 2 every time round.
        auto leitura = std::make_shared<LeituraRetida>(pendentes);
        NotaFiscalPendenteController* c = controller(leitura);
        c->setFiltro(FiltroExibicaoNotas::SomenteArquivadas);
        auto primeira = std::make_shared<Carga>();
        detach(carregar(c, primeira));
        // The first read must have arrived before the second load starts. Otherwise the two could
        // take their numbers in either order and liberar(1) would let the wrong load go.
        ASSERT_TRUE(esperar([&] { return leitura->chamadas() == 1; }));
        c->setFiltro(FiltroExibicaoNotas::Todas);
        auto segunda = std::make_shared<Carga>();
        detach(carregar(c, segunda));
        ASSERT_TRUE(esperar([&] { return leitura->chamadas() == 2; }));
        if (k.primeiraAntes) {
            leitura->liberar(1, k.primeiraFalha);
            ASSERT_TRUE(esperar([&] { return primeira->fim; }));
            EXPECT_TRUE(c->isLoading.peek()) << "the later load still reads";
            EXPECT_EQ(c->loadingMessage.peek(), QStringLiteral("Carregando notas fiscais"));
            leitura->liberar(2);
            ASSERT_TRUE(esperar([&] { return segunda->fim; }));
        } else {
            // Here the newer load is finished before the older read comes back, so the late answer
            // has to be dropped: it may neither replace the rows nor surface as an error.
            leitura->liberar(2);
            ASSERT_TRUE(esperar([&] { return segunda->fim; }));
            leitura->liberar(1, k.primeiraFalha);
            ASSERT_TRUE(esperar([&] { return primeira->fim; }));
        }
        EXPECT_FALSE(primeira->erro);
        EXPECT_FALSE(segunda->erro);
        EXPECT_FALSE(c->isLoading.peek());
        QList<int> numeros;
        for (const Store& s : c->notasFiscaisOfflines.peek()) numeros << s->numero.peek();
        // Sorted because the order of the rows is not what this test is about.
        std::sort(numeros.begin(), numeros.end());
        EXPECT_EQ(numeros, (QList<int>{5, 6}));
    }
    // The last load's own failure still reaches the screen.
    auto leitura = std::make_shared<LeituraRetida>(pendentes);
    // The helper drops the previous controller here, after both of its loads have ended.
    NotaFiscalPendenteController* c = controller(leitura);
    auto carga = std::make_shared<Carga>();
    detach(carregar(c, carga));
    ASSERT_TRUE(esperar([&] { return leitura->chamadas() == 1; }));
    leitura->liberar(1, true);
    ASSERT_TRUE(esperar([&] { return carga->fim; }));
    EXPECT_TRUE(carga->erro);
    EXPECT_FALSE(c->isLoading.peek());
}

// The batch query goes through every selected note, a few at a time.
TEST_F(NotaFiscalPendenteTest, ConsultaDasSelecionadas)
{
    for (int n = 5; n <= 10; ++n) offline(n);
    auto c = controller();
    aguardar(c->carregarNotasFiscais());
    c->selecionarDesselecionarTodos();
    int maximo = 0;
    // Keeps the highest number of stores seen running an action at the same time. The getter calls
    // the observables instead of peeking at them, so the reaction follows the list and each
    // store's flag.
    Reaction<int> ativas(
        [&] {
            int a = 0;
            for (const Store& s : c->notasFiscaisOfflines()) a += s->executandoAcao() ? 1 : 0;
            return a;
        },
        [&](const int& a) { maximo = std::max(maximo, a); });
    aguardar(c->consultarNotasSelecionadas());
    // Waits until all six queries have reached the authority, at least one running store was seen
    // and none is running any more. Without `maximo > 0` the bound below could pass with nothing
    // measured.
    ASSERT_TRUE(esperar([&] { return fake.quantidade(Servico::consultaProtocolo) == 6u && maximo > 0 &&
                                     std::none_of(c->notasFiscaisOfflines.peek().begin(), c->notasFiscaisOfflines.peek().end(),
                                                  [](const Store& s) { return s->executandoAcao.peek(); }); }));
    // Six notes are selected, more than the limit of four, so a batch that started all of them
    // together could be caught here.
    EXPECT_LE(maximo, 4);
    for (const Store& s : c->notasFiscaisOfflines.peek()) EXPECT_EQ(s->status.peek(), Status::Ocioso) << s->numero.peek();
}

// "Séries": the groups of this device's offline pending notes; a row opens the screen on its
// series and the list is read again on return.
TEST_F(NotaFiscalPendenteTest, SeriesPendentes)
{
    offline(5);
    offline(6);
    std::vector<int> abertas;
    NotaFiscalPendenteBySerieController c(
        notas,
        [&](int serie) -> QCoro::Task<void> {
            abertas.push_back(serie);
            // Takes the place of a visit to the series' screen. The extra note raises the count
            // from 2 to 3, so a list that was not read again on return would be noticed.
            offline(7);
            co_return;
        },
        [] { return QStringLiteral("disp-1"); });
    aguardar(c.carregarSeries());
    // Both notes belong to series 1 and so form a single group.
    ASSERT_EQ(c.notaFiscalSeries.items().size(), 1u);
    EXPECT_EQ(c.notaFiscalSeries.items()[0].quantidadeNotas, 2);
    aguardar(c.tratarSerie(1));
    EXPECT_EQ(abertas, std::vector<int>{1});
    // The list may be empty for a moment while it is read again, hence the check before item 0 is
    // touched.
    ASSERT_TRUE(esperar([&] { return !c.notaFiscalSeries.items().empty() && c.notaFiscalSeries.items()[0].quantidadeNotas == 3; }));
}

// ---- the screens, through the real router ----

namespace pendente_test {

// The application's module with the pending-notes service supplied from outside, so the pages work
// on the fixture's service and through it on the fake.
class RaizPendente : public AppModule {
public:
    explicit RaizPendente(std::shared_ptr<INotaFiscalPendenteService> s) : servico(std::move(s)) {}
    void binds(Injector& i) override
    {
        // The base registers its bindings first, so the one for the pending service below comes
        // after them.
        AppModule::binds(i);
        // Copied to a local so that the lambda owns a share of the service and does not depend on
        // this module's lifetime.
        auto s = servico;
        i.bindLazySingleton<INotaFiscalPendenteService>([s] { return s; });
    }
    std::shared_ptr<INotaFiscalPendenteService> servico;
};

// Adds the application window to the fixture: same tables, services and fake, but reached through
// the router, the keyboard and the pointer.
class NotaFiscalPendentePagesTest : public NotaFiscalPendenteTest {
protected:
    void SetUp() override
    {
        NotaFiscalPendenteTest::SetUp();
        // Replaces the error beep with nothing, so the failures provoked here stay silent.
        // TearDown takes the handler away again.
        UiSound::setBeepErrorHandler([] {});
    }
    // The root view, with this device's id the notes carry. The application installs its own
    // device context once its start-up has read the settings, later than this under load: the
    // stored row it reads carries the same id, so the screens list this device's notes whichever
    // context answers.
    void iniciar(QSize tamanho)
    {
        db().execute(QStringLiteral("UPDATE base_centralizada SET id_dispositivo = ?"), {Dispositivo().idDispositivo()});
        view.start(std::make_shared<RaizPendente>(pendentes), tamanho);
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
    }
    void TearDown() override
    {
        // The view stops first, while the services and the database its pages use still exist; the
        // base teardown comes last.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        NotaFiscalPendenteTest::TearDown();
    }
    // Device context that is not activated and carries the id SetUp gives to the issuing service.
    struct Dispositivo : IBaseCentralizadaContext {
        bool ativada() const override { return false; }
        QString idDispositivo() const override { return QStringLiteral("disp-1"); }
    };
    // Waits until the router's current page is a W and returns it, or null when that does not
    // happen in time. Callers have to check the result before using it.
    template <typename W>
    W* pagina()
    {
        W* p = nullptr;
        waitUntil([&] { return (p = dynamic_cast<W*>(view.router().currentPage())) != nullptr; });
        return p;
    }
    void tamanho(int w, int h)
    {
        // Twice: the side panel holds the window wide until it leaves on the first resize.
        for (int i = 0; i < 2; ++i) {
            view.window.resize(w, h);
            settle();
        }
    }
    void foto(const QString& nome) { view.shot(nome, workDir()); }
    RootView view;
};

}  // namespace pendente_test

// "Notas pendentes" in both sizes: the drawer first, the empty views, rows idle, failed,
// running and archived, the selection panel; driven by keyboard.
TEST_F(NotaFiscalPendentePagesTest, NotasPendentes)
{
    // At this size the filter is a drawer over the page; the later change to 1280 by 720 turns it
    // into a side panel.
    iniciar(QSize(400, 480));
    view.router().navigate(QStringLiteral("/configuracoes/nota_fiscal_pendente/"));
    auto* page = pagina<NotaFiscalPendentePage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->filtros()->drawerPanel() != nullptr; }));
    EXPECT_EQ(page->textoCorpo(), QStringLiteral("Aplique o filtro para exibir os resultados desejados."));
    foto(QStringLiteral("pendentes_drawer_400"));
    page->filtros()->drawerPanel()->filtrar();
    // The empty view shows as the load starts; its end is the overlay leaving.
    ASSERT_TRUE(waitUntil([&] { return page->textoCorpo() == QStringLiteral("Nenhum registro encontrado.") && !page->controller()->isLoading.peek(); }));
    EXPECT_FALSE(page->filtros()->drawerOpen());
    foto(QStringLiteral("pendentes_vazio_400"));
    // Baseline for the comparison further down, taken while the list has no rows.
    const qsizetype widgetsDaListaVazia = page->lista()->findChildren<QWidget*>().size();

    // Four notes are stored but only three become rows: 8 was sent online and is not among the
    // offline ones, while the archived 7 appears once "Mostrar todas" is chosen.
    offline(5);
    offline(6);
    NotaFiscalDto arquivada = offline(7);
    arquivada.arquivada = true;
    notas->update(arquivada);
    autorizadaSemResposta(8);
    tamanho(1280, 720);
    ASSERT_TRUE(page->filtros()->sidePanel());
    // "Mostrar todas", then "Filtrar", by keyboard.
    QRadioButton* todas = nullptr;
    for (QRadioButton* r : page->filtros()->sidePanel()->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Mostrar todas")) todas = r;
    ASSERT_TRUE(todas);
    todas->setFocus();
    QTest::keyClick(todas, Qt::Key_Space);
    ASSERT_TRUE(todas->isChecked()) << "Space ticks \"Mostrar todas\"";
    page->filtros()->sidePanel()->filtrarButton()->setFocus();
    QTest::keyClick(page->filtros()->sidePanel()->filtrarButton(), Qt::Key_Space);
    QAbstractItemModel* m = page->model();
    QListView* lista = page->lista();
    const bool tres = waitUntil([&] { return m->rowCount() == 3; }, 60000);
    ASSERT_TRUE(tres) << "rows " << m->rowCount() << ", body \"" << page->textoCorpo().toStdString() << "\", panel validation "
                      << page->filtros()->sidePanel()->validationFailed();
    EXPECT_TRUE(page->filtros()->sidePanel()) << "the panel stays";
    EXPECT_EQ(lista->currentIndex().row(), 0) << "the first row is current after filtering";
    foto(QStringLiteral("pendentes_linhas_1280"));
    // The rows are painted, not built: the list holds as many widgets with three notes as with none.
    EXPECT_EQ(lista->findChildren<QWidget*>().size(), widgetsDaListaVazia);
    // Each row's text, in the order the notes were read; the archived one says so.
    QStringList textos;
    for (int r = 0; r < m->rowCount(); ++r) textos << m->index(r, 0).data(Qt::AccessibleTextRole).toString();
    ASSERT_EQ(textos.size(), 3);
    for (const QString& t : textos) EXPECT_TRUE(t.startsWith(QStringLiteral("Núm/Série: "))) << t.toStdString();
    EXPECT_EQ(textos.filter(QStringLiteral("Arquivada")).size(), 1);
    // Number 7 in series 1 reads "7/1", and the archived mark has to close the text.
    EXPECT_EQ(textos.filter(QRegularExpression(QStringLiteral("^Núm/Série: 7/1 .*, Arquivada$"))).size(), 1) << textos.join(u'|').toStdString();

    // Space ticks the current row; the box above is half-ticked and the panel shows.
    const int primeira = 0;
    lista->setFocus();
    lista->setCurrentIndex(m->index(primeira, 0));
    QTest::keyClick(lista, Qt::Key_Space);
    settle();
    EXPECT_EQ(page->selecionarTodas()->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(page->opcoes()->isVisible());
    EXPECT_TRUE(page->opcoes()->arquivar()->isEnabled());
    // One of three rows is ticked at this point. From the half-ticked state the box goes to fully
    // ticked, by the same rule as selecionarDesselecionarTodos.
    QTest::keyClick(page->selecionarTodas(), Qt::Key_Space);
    settle();
    EXPECT_EQ(page->selecionarTodas()->checkState(), Qt::Checked);
    EXPECT_FALSE(page->opcoes()->arquivar()->isEnabled()) << "archived and unarchived selected";
    EXPECT_EQ(page->opcoes()->arquivar()->text(), QStringLiteral("Arquivar"));
    foto(QStringLiteral("pendentes_selecionadas_1280"));

    // A failed transmission: the row's line, and Return shows the failure.
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    // A plain QModelIndex is good only while rows are not inserted, removed or reset, so the list
    // must not be loaded again between here and the Return key.
    const QModelIndex segunda = m->index(1, 0);
    EXPECT_TRUE(segunda.data(NotaFiscalPendenteRole::Mensagem).toString().isEmpty());
    // Measured before the failure, so the growth of the row can be compared afterwards.
    const int alturaOciosa = lista->visualRect(segunda).height();
    EXPECT_FALSE(aguardar(page->controller()->transmitirNotaFiscal(page->store(1))));
    settle();
    EXPECT_EQ(segunda.data(NotaFiscalPendenteRole::Mensagem).toString(), QStringLiteral("Toque para ver o erro"));
    EXPECT_TRUE(segunda.data(NotaFiscalPendenteRole::Erro).toBool());
    EXPECT_TRUE(segunda.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", Toque para ver o erro")));
    EXPECT_GT(lista->visualRect(segunda).height(), alturaOciosa) << "the row grows for its outcome line";
    lista->setCurrentIndex(segunda);
    QTest::keyClick(lista, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return !ModalRoute::openRoutes().isEmpty(); }));
    foto(QStringLiteral("pendentes_erro_1280"));
    // Closes what Return opened, because the menu check further down expects no open route.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // A running query puts a progress indicator where the menu was.
    fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::atrasada(std::chrono::milliseconds(600)));
    Store s1 = page->store(primeira);
    // Detached because awaiting the query would return only after the running state to be checked
    // was over.
    detach(s1->atualizarSituacaoBySefaz());
    ASSERT_TRUE(waitUntil([&] { return s1->executandoAcao.peek(); }));
    settle();
    EXPECT_TRUE(m->index(primeira, 0).data(NotaFiscalPendenteRole::Executando).toBool());
    // The menu key does nothing while the row's action runs.
    lista->setCurrentIndex(m->index(primeira, 0));
    QTest::keyClick(lista, Qt::Key_Menu);
    settle();
    EXPECT_TRUE(ModalRoute::openRoutes().isEmpty());
    foto(QStringLiteral("pendentes_executando_1280"));
    tamanho(400, 480);
    foto(QStringLiteral("pendentes_linhas_400"));
    ASSERT_TRUE(waitUntil([&] { return !s1->executandoAcao.peek(); }, 5000));
    settle();
    EXPECT_FALSE(m->index(primeira, 0).data(NotaFiscalPendenteRole::Executando).toBool());

    // The menu from the keyboard.
    lista->setFocus();
    lista->setCurrentIndex(m->index(primeira, 0));
    QTest::keyClick(lista, Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([] { return !ModalRoute::openRoutes().isEmpty(); }));
    foto(QStringLiteral("pendentes_menu_400"));
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // By pointer: the tick at the left of a row, the menu at its right.
    lista->scrollTo(m->index(2, 0));
    settle();
    // Taken after scrolling, since visualRect is given in viewport coordinates and shifts with the
    // scroll position.
    const QRect linha = lista->visualRect(m->index(2, 0));
    // Earlier steps left rows ticked, so the click is checked as a change from this state and not
    // against a fixed value.
    const bool antes = m->index(2, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(linha.left() + 16, linha.center().y()));
    EXPECT_NE(m->index(2, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked, antes);
    // Rows have no widgets of their own, so the position in the viewport decides what is hit. For
    // a row 380 pixels wide starting at 0, right() is 379: this click lands at x = 355 on the
    // menu, the one before at x = 16 on the tick.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(linha.right() - 24, linha.center().y()));
    ASSERT_TRUE(waitUntil([] { return !ModalRoute::openRoutes().isEmpty(); }));
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
}

// "Séries": a row per series; Return opens the list on it with every note ticked, and the
// count is read again on return.
TEST_F(NotaFiscalPendentePagesTest, Series)
{
    iniciar(QSize(400, 480));
    view.router().navigate(QStringLiteral("/configuracoes/nota_fiscal_pendente/by_serie"));
    auto* series = pagina<NotaFiscalPendenteBySeriePage>();
    ASSERT_TRUE(series);
    ASSERT_TRUE(waitUntil([&] { return series->vazia(); }, 60000));
    foto(QStringLiteral("series_vazia_400"));
    // The page is left and opened again so that the count is read with the two notes in the table.
    // The old page pointer is not used after this; `series` is looked up anew.
    view.router().pop();
    settle();

    offline(5);
    offline(6);
    view.router().navigate(QStringLiteral("/configuracoes/nota_fiscal_pendente/by_serie"));
    series = pagina<NotaFiscalPendenteBySeriePage>();
    ASSERT_TRUE(series);
    // The count is read on a worker: a machine loaded by a whole parallel test run has taken
    // more than ten seconds for it; the wait ends as soon as the row is there.
    ASSERT_TRUE(waitUntil([&] { return series->lista()->count() == 1; }, 60000));
    EXPECT_EQ(series->lista()->item(0)->text(), QStringLiteral("Série 1\n2 notas fiscais pendentes"));
    foto(QStringLiteral("series_400"));
    tamanho(1280, 720);
    foto(QStringLiteral("series_1280"));

    series->lista()->setFocus();
    series->lista()->setCurrentRow(0);
    QTest::keyClick(series->lista(), Qt::Key_Return);
    auto* page = pagina<NotaFiscalPendentePage>();
    ASSERT_TRUE(page);
    // Rows and ticks are awaited together, as the rows could be there before they are ticked.
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowCount() == 2 && page->selecionarTodas()->checkState() == Qt::Checked; }, 60000));
    for (int r = 0; r < 2; ++r) EXPECT_EQ(page->model()->index(r, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(page->opcoes()->isVisible());
    foto(QStringLiteral("pendentes_por_serie_1280"));
    // Archives note 5 straight in the table while the list is open. Archived notes are not
    // counted, so the series must fall from 2 to 1 and its label must switch to the singular.
    NotaFiscalDto n = *linha(5);
    n.arquivada = true;
    notas->update(n);
    view.router().pop();
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again on each poll: right after the pop the current page may still be another
        // one, in which case the cast gives null and the wait goes on.
        auto* s = dynamic_cast<NotaFiscalPendenteBySeriePage*>(view.router().currentPage());
        return s && s->lista()->count() == 1 && s->lista()->item(0)->text().endsWith(QStringLiteral("1 nota fiscal pendente"));
    }));
}
