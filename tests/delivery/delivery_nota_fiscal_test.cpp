/*
 * Checks how the delivery desk issues an order's note, with the screen replaced by a script that
 * records questions and gives preset answers. The fixture wires the desk, the issuing flow and the
 * delivery service to lambdas that read its own flags, so a test can change behaviour after the
 * desk is built. A test stores an order, loads the desk and passes the desk's own store to
 * transmitirNotaFiscal. It then compares the recorded questions and errors, the stored sale and
 * the requests the fake authority received. Coroutines are run to their end by pumping the event
 * loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include "component_test.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_transmissao_nota_fiscal.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/api/api_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "venda_nota_fiscal_support.h"

using test_support::FakeSefaz;
using S = EnumSituacaoNotaFiscal;

namespace {

// Lets a plain test function wait for a coroutine: a wrapper stores the result or the exception in
// locals while the loop below keeps Qt's events moving. It needs a result type that std::optional
// can hold, which is why void has an overload of its own.
template <typename T>
T aguardar(QCoro::Task<T> task)
{
    bool pronto = false;
    std::optional<T> valor;
    std::exception_ptr erro;
    // Everything is passed as parameters and nothing is captured. A coroutine keeps its parameters
    // in its frame, whereas captures live in the lambda object, which here is a temporary gone
    // after this statement, although the coroutine may still be suspended.
    auto rodar = [](QCoro::Task<T> t, bool& p, std::optional<T>& v, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            // Nobody awaits the wrapper's own task, so an exception leaving it would not reach the
            // test. It is stored and rethrown after the loop.
            e = std::current_exception();
        }
        p = true;
    }(std::move(task), pronto, valor, erro);
    // Up to 30000 rounds with a 1 ms wait each, so a task that hangs ends in an exception after
    // roughly half a minute or more. Events are processed before the wait, so a task that finishes
    // at once costs no delay.
    for (int i = 0; i < 30000 && !pronto; ++i) {
        QCoreApplication::processEvents();
        if (!pronto) QTest::qWait(1);
    }
    if (!pronto) throw std::runtime_error("tarefa não terminou");
    // The error comes first because `valor` is empty when the task threw, and must not be
    // dereferenced then.
    if (erro) std::rethrow_exception(erro);
    return std::move(*valor);
}

// Wraps the void task in one that returns true, so that the loop and the error handling above
// serve both kinds. An exception passes through the wrapper unchanged.
void aguardar(QCoro::Task<void> task)
{
    auto embrulho = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task));
    aguardar<bool>(std::move(embrulho));
}

// The type behind an exception_ptr can be reached by rethrowing it. AppException is tried first so
// that its own message() is taken rather than what().
QString textoDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const AppException& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    }
    return QStringLiteral("(desconhecida)");
}

// The screen as a script: what was asked is recorded, each question answered as set.
class UiRoteiro : public IDeliveryNotaFiscalUi {
public:
    // Holds the questions together with the waiting notice and the step labels, in the order they
    // came. Comparing the whole list therefore checks the sequence and also that nothing further
    // was shown.
    QStringList perguntas;
    QStringList erros;
    // An empty optional stands for a cancelled dialog. As the cases below use it, {cpf, true} also
    // ends without a note, while an empty document with false goes on and issues without a
    // customer.
    std::optional<DocumentoClienteResponse> documento;
    bool editar = false;
    std::optional<VendaClienteDto> doFormulario;
    // Both confirmations say yes by default, so a case has to set only the answer that should stop
    // the flow.
    bool homologacao = true;
    bool producao = true;
    // The stepper runs the step once; when it fails and the contingency is offered, it issues offline.
    bool contingencia = false;
    std::vector<std::shared_ptr<StepStore>> passos;

    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpj() override
    {
        perguntas << QStringLiteral("Cliente sem CPF/CNPJ");
        co_return documento;
    }
    QCoro::Task<bool> dadosIncompletos() override
    {
        perguntas << QStringLiteral("Dados incompletos");
        co_return editar;
    }
    // The customer offered to the form is ignored: the script returns its preset one, whatever it
    // was given.
    QCoro::Task<std::optional<VendaClienteDto>> formularioCliente(std::optional<VendaClienteDto>) override
    {
        perguntas << QStringLiteral("formulário");
        co_return doFormulario;
    }
    QCoro::Task<bool> confirmarHomologacao(EnumModelo m) override
    {
        perguntas << QStringLiteral("homologação ") + Modelo::descricao(m);
        co_return homologacao;
    }
    QCoro::Task<bool> confirmarProducao(EnumModelo m) override
    {
        perguntas << QStringLiteral("produção ") + Modelo::descricao(m);
        co_return producao;
    }
    // Nothing is caught here, so an error inside the operation travels on to whoever awaits this
    // call. The refusal in the last test depends on that: "Aguarde..." is recorded and the error
    // text follows in `erros`.
    QCoro::Task<void> aguarde(std::function<QCoro::Task<void>()> operacao) override
    {
        perguntas << QStringLiteral("Aguarde...");
        // `operacao` is a by-value parameter and so lives in this coroutine's frame, which keeps
        // the callback and its captures alive until the awaited task ends.
        auto t = operacao();
        co_await std::move(t);
    }
    // Runs the steps one after another. A failing step is marked and kept, and the loop carries on
    // with the next, so the error is found in the step and not thrown to the caller.
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> lista) override
    {
        for (auto& p : lista) {
            perguntas << p->label;
            try {
                auto t = p->action(*p, false);
                co_await std::move(t);
                p->setStatus(EnumStepStatus::success);
            } catch (...) {
                // The exception is stored before the status changes, so that whatever reacts to
                // the error status already finds its cause.
                p->exception = std::current_exception();
                p->setStatus(EnumStepStatus::error);
            }
            // Contingency exists for fiscal steps alone, and the cast gives null for other kinds.
            // The offline issue needs the script's consent, a failed step and the step's own
            // permission, and it runs outside the try, so its failure does reach the caller.
            auto nota = std::dynamic_pointer_cast<StepNotaFiscal>(p);
            if (contingencia && nota && nota->statusError() && nota->podeHabilitarEmissaoOffline()) {
                perguntas << QStringLiteral("EMITIR OFFLINE");
                auto t = nota->emitirOffline();
                co_await std::move(t);
            }
            passos.push_back(p);
        }
    }
    // Errors from the dialog and from avisarErro() land in the same list, so the tests compare the
    // text and not the way it was shown. The bare co_return is what makes this body a coroutine
    // that yields a finished task.
    QCoro::Task<void> mostrarErro(std::exception_ptr e) override
    {
        erros << textoDe(e);
        co_return;
    }
    void avisarErro(QString m) override { erros << m; }
};

// Reports the centralised base as active but keeps the default device id, so installing it changes
// the mode and not the identity of the device.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// The sale as the centralised base holds it now.
struct VendaNaNuvem : IVendaSincConsulta {
    // The requested id is not looked at: the test puts at most one sale in the cloud. An empty
    // cloud answers with NoContentException, not with an empty sale.
    VendaDto getById(const QString&) override
    {
        if (!venda) throw NoContentException();
        return *venda;
    }
    std::optional<VendaDto> getByIdComanda(const QString&) override { return std::nullopt; }
    std::optional<VendaDto> getByIdMesa(const QString&) override { return std::nullopt; }
    void antesDeSalvar(VendaDto&) override {}
    // Also decides the answer to a version check in the fixture: while this is empty the check
    // passes, once it holds a sale the check is refused as outdated.
    std::optional<VendaDto> venda;
};

}  // namespace

// The desk's own issuing of an order's note: a real database, the sale service that issues at
// the counter, the fake authority, and a desk whose reloads are counted.
class DeliveryNotaFiscalTest : public venda_nf::NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        // The product that pedido() sells, so it has to exist before an order is stored.
        produto(QStringLiteral("p1"));
        // The issuing flow, the desk and the fixture share the service, so ownership moves out of
        // the base fixture's pointer. From here on `service` is empty and tests must use
        // `servico`.
        servico = std::shared_ptr<VendaService>(service.release());

        DeliveryService::Dependencias ds;
        // The lambdas capture the fixture and read its flags at the moment of the call. That is
        // how a test switches the cloud, the environment or the production question on an already
        // built desk.
        ds.ativada = [this] { return nuvemAtiva; };
        // Returning normally accepts the version. LockedException reports a newer copy elsewhere,
        // which sends the service to `nuvem` for it.
        ds.postVersao = [this](const nlohmann::ordered_json&) {
            if (nuvem->venda) throw LockedException(QStringLiteral("Versão desatualizada"));
        };
        ds.sinc = nuvem;
        ds.repository = vendas;

        DeliveryTransmissaoNotaFiscal::Dependencias n;
        n.vendaFiscal = servico;
        n.clientes = std::make_shared<ClienteService>();
        n.nfeConfig = [this] { return configs->getFirst(); };
        n.modoHomologacao = [this] { return homologacao; };
        n.deveMostrarDialogProducao = [this] { return perguntaProducao; };
        n.ufEmpresa = [] { return QStringLiteral("SP"); };
        // The same script is returned for whatever widget is passed, which lets the tests call the
        // desk with a null context.
        n.ui = [this](QWidget*) { return ui; };

        DeliveryController::Dependencias d;
        d.vendaRepository = vendas;
        d.vendaService = servico;
        d.deliveryService = std::make_shared<DeliveryService>(std::move(ds));
        // The desk reads these flags when it loads, so the counter doubles as a sign of a reload.
        // The first flag stays true and the second follows `emissaoLigada`.
        d.flagsNotaFiscal = [this]() -> std::optional<std::pair<bool, bool>> {
            ++leiturasFlags;
            return std::make_pair(true, emissaoLigada);
        };
        // The closure owns the flow through a shared pointer, so it lives as long as the desk
        // keeps the callback, including while an issue is suspended halfway.
        d.transmissaoNotaFiscal = [fluxo = std::make_shared<DeliveryTransmissaoNotaFiscal>(std::move(n))](
                DeliveryController& desk, QWidget* contexto, std::shared_ptr<VendaStore> pedido) {
                return fluxo->transmitir(desk, contexto, std::move(pedido));
            };
        desk = std::make_shared<DeliveryController>(std::move(d));
    }
    // The installed context is global and would leak into the next test. The desk is released
    // before the base fixture tears down the database its repository works on.
    void TearDown() override
    {
        BaseCentralizadaContext::install(nullptr);
        desk.reset();
        NotaVendaTest::TearDown();
    }

    // A delivery order picked up at the counter, stored: finished, or still on its way.
    VendaDto pedido(const std::optional<VendaClienteDto>& cliente, bool finalizado = true, bool ifood = false)
    {
        // The finished time and the delivery status must tell the same story, so an order still
        // under way loses the time and gets the ready-for-pickup status.
        VendaDto v = venda({item(QStringLiteral("p1"), 2, 10)}, EnumTipoVenda::delivery);
        v.cliente = cliente;
        if (!finalizado) v.dataHoraFinalizada.reset();
        VendaDelivery del;
        del.status = finalizado ? EnumDeliveryPedidoStatus::finalizado : EnumDeliveryPedidoStatus::prontoParaRetirar;
        del.statusDataHora = QDateTime::currentDateTime();
        del.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        // The counter is raised before use, giving ifood-1, ifood-2 and so on, so that orders
        // stored in one test do not share an external id.
        if (ifood) del.iFood = VendaDeliveryIFood{.id = QStringLiteral("ifood-%1").arg(++pedidosIFood), .codigo = QStringLiteral("7341")};
        del.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 20,
                                               std::nullopt};
        v.delivery = del;
        return salvar(v);
    }
    // The desk loaded with its flags; the order as the desk holds it.
    std::shared_ptr<VendaStore> naDesk(const VendaDto& v)
    {
        // Call it after the order is stored, since the list is filled by this load. The issuing
        // flag is awaited separately, until it equals what the test set.
        aguardar(desk->load());
        EXPECT_TRUE(waitUntil([&] { return desk->podeEmitirNotaFiscal.peek() == emissaoLigada; }));
        // The returned store is the desk's own object, matched by id, and not a new one built from
        // the DTO. Transmitting thus acts on what the desk shows.
        for (const auto& p : desk->listaPedidos.items())
            if (p->base.peek().id == v.base.id) return p;
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the caller has to check for null.
        ADD_FAILURE() << "pedido fora da mesa";
        return nullptr;
    }

    std::shared_ptr<VendaService> servico;
    std::shared_ptr<DeliveryController> desk;
    std::shared_ptr<UiRoteiro> ui = std::make_shared<UiRoteiro>();
    std::shared_ptr<VendaNaNuvem> nuvem = std::make_shared<VendaNaNuvem>();
    bool nuvemAtiva = false;
    bool emissaoLigada = true;
    bool homologacao = false;
    bool perguntaProducao = false;
    int leiturasFlags = 0;
    int pedidosIFood = 0;
};

// Each branch of the desk's issuing from a fresh order: what was asked, what the error dialog
// said, whether the authority was reached and a note came out, and that the desk reloaded.
TEST_F(DeliveryNotaFiscalTest, EachBranchAsksShowsAndReloads)
{
    const QString cpf = QStringLiteral("123.456.789-09");
    const QString cnpj = QStringLiteral("11.222.333/0001-81");
    VendaClienteDto semDocumento = clienteCompleto(QString());
    // A company known by its CNPJ but without an address: enough to identify it, too little for an
    // NF-e.
    VendaClienteDto empresaSemEndereco = clienteCompleto(QString(), cnpj);
    empresaSemEndereco.endereco.reset();
    // One row of the table. `preparar` changes the defaults the loop has just restored, and an
    // empty `nota` means that no note may come out. Rows that leave off the last two flags get
    // false for both.
    struct Caso {
        const char* nome;
        std::optional<VendaClienteDto> cliente;
        std::function<void()> preparar;
        QStringList perguntas;
        QStringList erros;
        std::optional<S> nota;  // the note the sale holds afterwards
        bool offline = false;
        bool ifood = false;
    };
    VendaClienteDto cidadeSemCodigo = clienteCompleto(cpf);
    // The sale keeps its customer's city by id, and here without the city's code.
    db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES ('vila', 3599999, 'Vila Esquecida', 'SP')"));
    cidadeSemCodigo.endereco->cidade = CidadeDto{.base = {.id = QStringLiteral("vila")}, .descricao = QStringLiteral("Vila Esquecida"),
                                                 .siglaEstado = QStringLiteral("SP")};
    const std::vector<Caso> casos = {
        {"sem configuração", clienteCompleto(cpf), [&] { emissaoLigada = false; }, {},
         {QStringLiteral("As configurações da nota fiscal não foram realizadas.")}, std::nullopt},
        {"sem documento, cancelado", semDocumento, [&] { ui->documento = std::nullopt; },
         {QStringLiteral("Cliente sem CPF/CNPJ")}, {}, std::nullopt},
        {"sem documento, indeciso", semDocumento, [&] { ui->documento = DocumentoClienteResponse{cpf, true}; },
         {QStringLiteral("Cliente sem CPF/CNPJ")}, {}, std::nullopt},
        {"sem documento, emitir sem cliente", semDocumento, [&] { ui->documento = DocumentoClienteResponse{QString(), false}; },
         {QStringLiteral("Cliente sem CPF/CNPJ"), QStringLiteral("Aguarde..."), QStringLiteral("Emitir NFC-e")}, {}, S::autorizada},
        {"NF-e com dados incompletos, cancelado", empresaSemEndereco,
         [&] {
             // With this setting on, a customer with a CNPJ is led to an NF-e, which demands full
             // data. Left off, as the loop resets it, the order would be heading for an NFC-e and
             // the dialog would not come up.
             NfeConfigDto c = config();
             c.emitirNFeAutomaticamenteParaPessoaJuridica = true;
             salvarConfig(c);
             ui->editar = false;
         },
         {QStringLiteral("Dados incompletos")}, {QStringLiteral("Operação cancelada.")}, std::nullopt},
        {"NF-e com outro documento no formulário", empresaSemEndereco,
         [&] {
             NfeConfigDto c = config();
             c.emitirNFeAutomaticamenteParaPessoaJuridica = true;
             salvarConfig(c);
             ui->editar = true;
             // The form comes back complete but for another company, 45.723.174/0001-10 instead of
             // 11.222.333/0001-81, and that change of document is what gets refused.
             ui->doFormulario = clienteCompleto(QString(), QStringLiteral("45.723.174/0001-10"));
         },
         {QStringLiteral("Dados incompletos"), QStringLiteral("formulário")},
         {QStringLiteral("Não é possível alterar o CPF/CNPJ do cliente para emissão de NF-e.")}, std::nullopt},
        {"homologação, não", clienteCompleto(cpf),
         [&] {
             // Answering no here ends quietly: no error is expected, unlike the cancelled
             // incomplete-data dialog, which reports "Operação cancelada.".
             homologacao = true;
             ui->homologacao = false;
         },
         {QStringLiteral("homologação NFC-e")}, {}, std::nullopt},
        {"homologação, sim", clienteCompleto(cpf),
         [&] {
             homologacao = true;
             ui->homologacao = true;
         },
         {QStringLiteral("homologação NFC-e"), QStringLiteral("Aguarde..."), QStringLiteral("Emitir NFC-e")}, {}, S::autorizada},
        {"produção, não", clienteCompleto(cpf),
         [&] {
             // The production question is off by default, which is why the plain online case goes
             // straight to "Aguarde..." although it is not in homologation.
             perguntaProducao = true;
             ui->producao = false;
         },
         {QStringLiteral("produção NFC-e")}, {}, std::nullopt},
        {"iFood, cidade sem código", cidadeSemCodigo, [] {}, {},
         {QStringLiteral("Não é possível emitir NFC-e sem selecionar a cidade do cliente.")}, std::nullopt, false, true},
        {"online", clienteCompleto(cpf), [] {}, {QStringLiteral("Aguarde..."), QStringLiteral("Emitir NFC-e")}, {}, S::autorizada},
        {"contingência", clienteCompleto(cpf),
         [&] {
             // The authority answers the authorisation with HTTP 503, so the step fails and the
             // script takes the offline offer. The note then exists and is linked to the sale, but
             // stays unsent.
             fake.roteirizar(FakeSefaz::Servico::autorizacao, FakeSefaz::Roteiro::erroHttp(503, "Servico indisponivel"));
             ui->contingencia = true;
         },
         {QStringLiteral("Aguarde..."), QStringLiteral("Emitir NFC-e"), QStringLiteral("EMITIR OFFLINE")}, {}, S::naoEnviada, true},
    };
    // The cases share one database and one desk, so orders and requests pile up. Each case looks
    // at its own order by id and compares counters with the values taken just before it.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        emissaoLigada = true;
        homologacao = false;
        perguntaProducao = false;
        *ui = UiRoteiro{};
        {
            // The settings are stored in the database, so what an earlier case saved would still
            // be in force. They are put back before `preparar` runs.
            NfeConfigDto c = config();
            c.emitirNFeAutomaticamenteParaPessoaJuridica = false;
            salvarConfig(c);
        }
        // Must come before the order reaches the desk: naDesk() waits for the issuing flag to
        // equal `emissaoLigada`, which this step may have turned off.
        caso.preparar();
        const VendaDto v = pedido(caso.cliente, true, caso.ifood);
        auto p = naDesk(v);
        ASSERT_TRUE(p);
        // Both counters are read after the desk has loaded, so that its first load is not mistaken
        // for the reload expected at the end.
        const size_t antes = fake.recebidos().size();
        const int leituras = leiturasFlags;

        const std::shared_ptr<VendaStore> r = aguardar(desk->transmitirNotaFiscal(nullptr, p));

        EXPECT_EQ(ui->perguntas, caso.perguntas);
        EXPECT_EQ(ui->erros, caso.erros);
        // Read again from the repository, so the checks concern what was stored and not the state
        // of the desk's object.
        const std::optional<VendaDto> gravada = vendas->getById(*v.base.id);
        ASSERT_TRUE(gravada);
        if (!caso.nota) {
            EXPECT_FALSE(r);
            EXPECT_FALSE(gravada->idNotaFiscal);
            // A step that starts and fails may well have sent a request. The check for silence
            // towards the authority is therefore kept to cases that do not get as far as the step.
            if (!caso.perguntas.contains(QStringLiteral("Emitir NFC-e"))) EXPECT_EQ(fake.recebidos().size(), antes);
        } else {
            ASSERT_TRUE(r);
            ASSERT_TRUE(gravada->idNotaFiscal);
            // The returned store has to carry the new note's id as well, otherwise the desk would
            // go on with an order that looks unissued.
            EXPECT_EQ(r->idNotaFiscal.peek(), gravada->idNotaFiscal);
            const std::optional<NotaFiscalDto> nota = NotaFiscalRepositoryLocal().getById(*gravada->idNotaFiscal);
            ASSERT_TRUE(nota);
            EXPECT_EQ(nota->situacao, caso.nota);
            EXPECT_EQ(nota->offline, caso.offline);
            EXPECT_EQ(nota->modelo, EnumModelo::NFCe);
        }
        // Every end reloads the desk.
        EXPECT_TRUE(waitUntil([&] { return leiturasFlags > leituras && !desk->isLoading.peek(); }));
    }
}

// Another device issued the note: the cloud's newer copy, carrying its note, is taken over and
// the emission refused before the authority is reached; the desk shows the cloud's version.
TEST_F(DeliveryNotaFiscalTest, NoteIssuedByAnotherDeviceIsRefusedAfterTheCloudCheck)
{
    // Unfinished here: the cloud check refuses a sale another device finished before any note.
    const VendaDto v = pedido(clienteCompleto(QStringLiteral("123.456.789-09")), false);
    // A second, finished order serves as the source of a note that was really authorised; the
    // order under test borrows its id further down.
    VendaDto outra = pedido(clienteCompleto(QStringLiteral("123.456.789-09")));
    // A note the authority knows, issued for this order on another device.
    servico->emitirNotaFiscal(outra);
    // The service writes the note's id into the object it was given, and the steps below depend on
    // it.
    ASSERT_TRUE(outra.idNotaFiscal);
    // The note arrives with the cloud's copy of this order: here it belongs to no other sale.
    db().execute(QStringLiteral("UPDATE venda SET id_nota_fiscal = NULL WHERE id_venda = ?"), {*outra.base.id});
    // Loaded while the cloud is still off, so the desk holds the old local version when the newer
    // one appears.
    auto p = naDesk(v);
    ASSERT_TRUE(p);
    VendaDto naNuvem = v;
    // Two versions ahead: a local 1 would become 3 in the cloud. The check near the end expects
    // exactly that number in the database, which shows that the cloud's copy was stored.
    naNuvem.versao = v.versao + 2;
    naNuvem.idNotaFiscal = outra.idNotaFiscal;
    nuvem->venda = naNuvem;
    // Two switches are needed: this flag is read by the delivery service, while the installed
    // context tells the code that asks BaseCentralizadaContext.
    nuvemAtiva = true;
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    // Taken after the other order's note was issued, so that its own request does not count
    // against this attempt.
    const size_t antes = fake.recebidos().size();
    const int leituras = leiturasFlags;

    EXPECT_FALSE(aguardar(desk->transmitirNotaFiscal(nullptr, p)));

    // The waiting notice is the sole entry, so the flow stopped in the cloud check and no issuing
    // step was opened.
    EXPECT_EQ(ui->perguntas, QStringList{QStringLiteral("Aguarde...")});
    EXPECT_EQ(ui->erros, QStringList{QStringLiteral("NFC-e já emitida por outro dispositivo.")});
    EXPECT_EQ(fake.recebidos().size(), antes);
    EXPECT_EQ(vendas->getById(*v.base.id)->versao, v.versao + 2);
    EXPECT_TRUE(waitUntil([&] { return leiturasFlags > leituras && !desk->isLoading.peek(); }));
}
