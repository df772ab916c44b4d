/*
 * Drives the sale-summary controller through its use cases: loading a sale, issuing its note,
 * issuing, querying and cancelling a substitute, deleting, and exporting the DANFE. The fixture
 * joins real sale and note services to a fake authority and replaces deletion and printing with
 * recording callbacks, while a scripted UI object answers the dialogs and keeps a log of them.
 * Coroutine calls are pumped to their end on the Qt event loop, and failures become message
 * strings that can be compared in tables. Tests open a sale first, then act on the controller and
 * check its notes, its menu and the logs. The logs grow through a test, so a test that acts twice
 * clears them or compares the last entry.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTest>

#include "app_module.h"
#include "modules/pdv/components/menu_lateral_resumo_venda.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/pdv_module_resumo.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_page.h"
#include "root_view.h"

#include "fiskaro/src/repositories/nfe_repository.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/connectivity/connectivity_utils.h"
#include "venda_nota_fiscal_support.h"

using namespace venda_nf;
using test_support::FakeSefaz;
using S = EnumSituacaoNotaFiscal;
using A = ItemMenuResumoVenda::Acao;

namespace {

// Runs a coroutine from ordinary test code and returns its value. A wrapper coroutine stores
// either the result or the exception, and the loop below pumps Qt events until one of them is
// there. A failure inside the task is rethrown here, so the caller sees it as if the call had been
// synchronous.
template <typename T>
T aguardar(QCoro::Task<T> task)
{
    bool pronto = false;
    std::optional<T> valor;
    std::exception_ptr erro;
    // State comes in as parameters, not captures: the closure object dies at the end of this
    // statement, while the coroutine may still be suspended and resume later from the event loop.
    auto rodar = [](QCoro::Task<T> t, bool& p, std::optional<T>& v, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        // Set on both paths, after the try block, so a task that throws ends the wait as well.
        p = true;
    }(std::move(task), pronto, valor, erro);
    // At most 30000 rounds of about 1 ms each, so a task that hangs fails after roughly half a
    // minute or somewhat more instead of blocking the run.
    for (int i = 0; i < 30000 && !pronto; ++i) {
        QCoreApplication::processEvents();
        // Checked again because processEvents may just have finished the task; the extra
        // millisecond is then skipped.
        if (!pronto) QTest::qWait(1);
    }
    if (!pronto) throw std::runtime_error("tarefa não terminou");
    if (erro) std::rethrow_exception(erro);
    // With pronto set and no exception stored, the assignment in the wrapper has happened, so the
    // optional holds a value. Using an optional also spares T a default constructor.
    return std::move(*valor);
}

// A task without a value cannot use the template, since std::optional<void> does not exist. It is
// wrapped in a task that returns true, and the explicit <bool> below selects the template
// overload.
void aguardar(QCoro::Task<void> task)
{
    auto embrulho = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task));
    aguardar<bool>(std::move(embrulho));
}

// Turns the outcome of a call into text, so that success and failure fit in the same column of a
// table. A call that does not throw gives "(sem falha)", which the tables use as the expected
// value for an accepted case. AppException is caught first because its text comes from message()
// and not from what().
QString mensagem(const std::function<void()>& f)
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

// The screen as a test answers it: every confirmation yes, the stepper runs its steps once.
class UiTeste : public IPdvVendaResumoUi {
public:
    QStringList confirmacoes;
    // Dialogs in the order they were opened, together with the texts given to mostrarErro.
    // Comparing the whole list therefore also proves that no error was shown.
    QStringList dialogos;
    // One answer shared by vendaSemCliente, dadosIncompletos and clienteInformado; a test that
    // needs another choice sets it before the call.
    Escolha resposta = Escolha::continuar;
    std::optional<VendaClienteDto> doFormulario;
    // Empty stands for a dismissed CPF/CNPJ dialog. A response with an empty document is a
    // different answer, and PerguntaDocumentoAntesDaNota relies on that difference.
    std::optional<DocumentoClienteResponse> documento;
    int steppers = 0;
    std::vector<std::exception_ptr> errosPassos;
    QStringList labelsPassos;
    // Keeps the steps alive after the stepper has ended, so a test can ask a failed one for its
    // options and run it again.
    std::vector<std::shared_ptr<StepStore>> passosVistos;
    StepNotaFiscalTrail trail;

    QCoro::Task<bool> confirmar(QString texto, QString, QString) override
    {
        confirmacoes << texto;
        co_return true;
    }
    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpj() override
    {
        dialogos << QStringLiteral("Cliente sem CPF/CNPJ");
        co_return documento;
    }
    QCoro::Task<Escolha> vendaSemCliente() override
    {
        dialogos << QStringLiteral("Venda sem cliente");
        co_return resposta;
    }
    QCoro::Task<Escolha> dadosIncompletos() override
    {
        dialogos << QStringLiteral("Dados incompletos");
        co_return resposta;
    }
    QCoro::Task<Escolha> clienteInformado(VendaClienteDto) override
    {
        dialogos << QStringLiteral("Cliente informado");
        co_return resposta;
    }
    QCoro::Task<std::optional<VendaClienteDto>> formularioCliente(std::optional<VendaClienteDto>, bool) override
    {
        dialogos << QStringLiteral("formulario");
        co_return doFormulario;
    }
    QCoro::Task<bool> confirmarHomologacao() override
    {
        dialogos << QStringLiteral("homologacao");
        co_return true;
    }
    QCoro::Task<bool> confirmarProducao() override { co_return true; }
    // Runs the steps in sequence, passing false for a first attempt. A step that throws does not
    // stop the loop or reach the controller: its exception goes to errosPassos, and tests must
    // look there to learn that an emission failed.
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> passos) override
    {
        ++steppers;
        for (auto& p : passos) {
            labelsPassos << p->label;
            try {
                auto t = p->action(*p, false);
                co_await std::move(t);
            } catch (...) {
                errosPassos.push_back(std::current_exception());
                // The step itself is also put in the error state, as CorrecoesDaNotaComoNoBalcao
                // later checks statusError() on it before asking for its options.
                p->exception = errosPassos.back();
                p->setStatus(EnumStepStatus::error);
            }
            passosVistos.push_back(p);
        }
    }
    QCoro::Task<void> reimpressao(VendaDto, DadosEmpresaDto, std::vector<ContaPagarReceberDto>, std::optional<NotaFiscalDto>) override
    {
        co_return;
    }
    StepNotaFiscalTrail trailNotaFiscal() override { return trail; }
    void mostrarErro(QString m) override { dialogos << m; }
};

// Hands out a copy of the company given at construction, so the note service finds one without a
// company row being stored.
class EmpresaFixa : public IDadosEmpresaService {
public:
    explicit EmpresaFixa(DadosEmpresaDto e) : e_(std::move(e)) {}
    std::optional<DadosEmpresaDto> getFirst() override { return e_; }

private:
    DadosEmpresaDto e_;
};

}  // namespace

// Fixture that adds the summary controller to the sale and note environment of NotaVendaTest. The
// controller, the sale service and the note service are shared objects, so what a test issues
// directly through servico is what the controller later loads.
class PdvVendaResumoTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        // Goes first because the configuration, the connectivity object, the fake authority and
        // the sale service used below are inherited from the base fixture.
        NotaVendaTest::SetUp();
        produto(QStringLiteral("p1"));
        // Cancelling reads the company: the note service again, with it.
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = conexao;
        fiskaro::NFeRepositoryOpcoes o;
        // The fake answers with certificates of its own CA, so that CA is handed to the
        // web-service client as an extra one to accept.
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        d.webService = NotaFiscalService::fabrica(
            [this](EnumAmbiente, EnumModelo m) {
                NFeWebServiceConfigurationDto r = linha(m);
                // Takes the base fixture's endpoints for the model and points the event service at
                // the fake too. Cancelling a note is sent as an event, so
                // SubstitutaEmitidaECancelada depends on this address.
                r.enderecoNfeRecepcaoEvento = QString::fromStdString(fake.url(FakeSefaz::Servico::recepcaoEvento));
                return std::optional(r);
            },
            o);
        // Waits requested by the note service return at once, which keeps the tests from spending
        // real time on them.
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        d.empresa = std::make_shared<EmpresaFixa>(empresa);
        notas = std::make_shared<NotaFiscalService>(d);
        // The inherited fiscal object gets the rebuilt note service as well; otherwise it and the
        // controller would work with two different instances.
        fiscal->notas = notas;
        // The service shared with the controller, as the module binds it.
        servico = std::shared_ptr<VendaService>(service.release());
        PdvVendaResumoController::Servicos s;
        // The same object serves as both the sale store and the issuer. release() has emptied the
        // base fixture's service pointer, so from here on tests must go through servico.
        s.vendas = servico;
        s.vendaFiscal = servico;
        s.notas = notas;
        s.clientes = std::make_shared<ClienteService>();
        s.nfeConfig = std::make_shared<NfeConfigService>(configs);
        s.conectividade = conexao;
        s.idDispositivo = [] { return venda_db::dispositivo(); };
        // Puts the controller in the test environment, which is why "homologacao" shows up among
        // the dialogs recorded when a substitute is issued.
        s.modoHomologacao = [] { return true; };
        s.nfeConfigGlobal = [this] { return std::optional<NfeConfigDto>(config()); };
        // Stands in for the real deletion: it counts the call and returns the sale marked as
        // cancelled, without touching the database. The counter moves only when the controller's
        // checks have let the deletion through.
        s.excluirNegociacao = [this](VendaDto v) -> QCoro::Task<VendaDto> {
            ++exclusoes;
            v.vendaCancelada = true;
            co_return v;
        };
        s.imprimirNotaEmitida = [this](NotaFiscalDto nota, VendaDto) -> QCoro::Task<void> {
            // A test makes the printer fail by filling falhaImpressora; the note is then not
            // recorded as printed.
            if (!falhaImpressora.isEmpty()) throw AppException(falhaImpressora);
            impressas.push_back(std::move(nota));
            co_return;
        };
        controller = std::make_shared<PdvVendaResumoController>(std::move(s));
        // The stored sale keeps no address of its customer: the form completes it.
        ui.doFormulario = clienteCompleto(QStringLiteral("123.456.789-09"));
    }

    // A stored sale of a complete customer, with its NFC-e authorised.
    VendaDto vendaComNfce()
    {
        // Two units at 10 give a sale of 20 with a single item line, and qtdItens() is expected to
        // report 1 for it.
        VendaDto v = venda({item(QStringLiteral("p1"), 2, 10)});
        v.cliente = clienteCompleto(QStringLiteral("123.456.789-09"));
        // The customer has to be set before saving, and the variable takes the stored sale back,
        // because the issue call works on that one. The sale returned at the end is expected to
        // carry the new note's id, which ExportaDanfe compares with the exported note.
        v = salvar(v);
        servico->emitirNotaFiscal(v);
        return v;
    }
    void abrir(const QString& id)
    {
        // The load has to finish before the customer step, which works on the sale now held by the
        // controller. Reopening goes through the same two calls, so tests use this to check what
        // survives a reload.
        aguardar(controller->load(id));
        controller->carregarClienteDoCadastro();
    }
    // Snapshot of the menu by action, with visible first and enabled second. It does not follow
    // later changes, so tests call it again after each action; at() throws if an action has no
    // entry.
    std::map<A, std::pair<bool, bool>> menu() const
    {
        std::map<A, std::pair<bool, bool>> m;
        for (const ItemMenuResumoVenda& i : controller->itensMenu()) m[i.acao] = {i.visivel, i.habilitado};
        return m;
    }
    // Builds an NF-e in the given state in memory only. It has no row in the database and is
    // unknown to the fake authority, so it suits menu and refusal checks but not a real
    // cancellation.
    NotaFiscalDto notaEm(S situacao)
    {
        NotaFiscalDto n;
        n.base.id = QStringLiteral("n-") + QString::number(int(situacao));
        n.modelo = EnumModelo::NFe;
        n.situacao = situacao;
        n.nRec = QStringLiteral("351000000000001");
        return n;
    }

    std::shared_ptr<VendaService> servico;
    std::shared_ptr<PdvVendaResumoController> controller;
    UiTeste ui;
    // Number of deletions that passed the controller's checks and reached the callback.
    int exclusoes = 0;
    std::vector<NotaFiscalDto> impressas;
    // Empty means that printing works; other text becomes the message of the exception thrown by
    // the print callback.
    QString falhaImpressora;
};

// A sale with an authorised NFC-e loads with it; the next sale opened without a note shows none,
// and an unknown id gives an empty summary.
TEST_F(PdvVendaResumoTest, LoadTrocaNotasEntreVendas)
{
    const VendaDto comNota = vendaComNfce();
    const VendaDto semNota = salvar(venda({item(QStringLiteral("p1"), 1, 5)}));
    abrir(*comNota.base.id);
    ASSERT_TRUE(controller->notaFiscal.peek());
    EXPECT_EQ(controller->notaFiscal.peek()->situacao, S::autorizada);
    EXPECT_EQ(controller->modeloNotaFiscalDisplay(), QStringLiteral("NFC-e"));
    EXPECT_TRUE(controller->podeEmitirNotaFiscalSubstituta());
    EXPECT_FALSE(controller->podeEmitirNotaFiscal());
    // Counts item lines, not units: the sale has one line with quantity 2.
    EXPECT_EQ(controller->qtdItens(), 1);
    const auto m = menu();
    // Visible but disabled, because the sale already has its authorised note; the substitute's
    // entry is the one that is open.
    EXPECT_EQ(m.at(A::emitirNotaFiscal), std::make_pair(true, false));
    EXPECT_FALSE(m.at(A::danfeNotaFiscal).first);
    EXPECT_EQ(m.at(A::emitirSubstituta), std::make_pair(true, true));
    EXPECT_EQ(m.at(A::consultarLote), std::make_pair(true, false));

    // Plants a substitute in memory before opening the second sale. Without it, the check that no
    // substitute is shown there would pass even if load() forgot to clear the previous one.
    controller->setNFe(notaEm(S::autorizada));
    abrir(*semNota.base.id);
    EXPECT_FALSE(controller->notaFiscal.peek());
    EXPECT_FALSE(controller->notaFiscalSubstituta.peek());
    EXPECT_FALSE(menu().at(A::emitirSubstituta).first);
    EXPECT_TRUE(menu().at(A::emitirNotaFiscal).second);

    abrir(QStringLiteral("nao-existe"));
    EXPECT_FALSE(controller->venda.peek().base.id);
    EXPECT_FALSE(controller->notaFiscal.peek());
    EXPECT_EQ(controller->qtdItens(), 0);
    // The loading flag must also be down when the id finds no sale.
    EXPECT_FALSE(controller->loading.isLoading.peek());
}

// The substitute NF-e at the fake authority: issued for the sale's customer referencing the
// NFC-e, then cancelled; the menu follows each state, and a reload shows the cancelled one.
TEST_F(PdvVendaResumoTest, SubstitutaEmitidaECancelada)
{
    const VendaDto v = vendaComNfce();
    abrir(*v.base.id);
    aguardar(controller->emitirNotaFiscalSubstituta(ui));
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(ui.errosPassos.empty()) << mensagem([&] { std::rethrow_exception(ui.errosPassos.front()); }).toStdString();
    EXPECT_EQ(ui.labelsPassos, QStringList{QStringLiteral("Emitir NF-e")});
    // The stored customer has no address, so the controller reports incomplete data and opens the
    // form. The completed customer is accepted, and the test environment is confirmed last.
    EXPECT_EQ(ui.dialogos, (QStringList{QStringLiteral("Dados incompletos"), QStringLiteral("formulario"), QStringLiteral("homologacao")}));
    ASSERT_TRUE(controller->notaFiscalSubstituta.peek());
    // A copy, because the cancellation below replaces the controller's note, while the access key
    // and id of the authorised one are still needed for comparison.
    const NotaFiscalDto sub = *controller->notaFiscalSubstituta.peek();
    EXPECT_EQ(sub.situacao, S::autorizada);
    EXPECT_EQ(sub.modelo, EnumModelo::NFe);
    EXPECT_EQ(sub.idNotaFiscalReferenciada, controller->notaFiscal.peek()->base.id);
    EXPECT_EQ(menu().at(A::emitirSubstituta), std::make_pair(true, false));
    EXPECT_EQ(menu().at(A::cancelarSubstituta), std::make_pair(true, true));
    EXPECT_EQ(menu().at(A::danfeSubstituta), std::make_pair(true, true));
    EXPECT_EQ(mensagem([&] { aguardar(controller->excluir()); }), QStringLiteral("É necessário cancelar a NF-e antes de excluir a venda."));
    EXPECT_EQ(mensagem([&] { controller->validarEmissaoNotaFiscalSubstituta(); }),
              QStringLiteral("Já existe uma NF-e emitida para essa venda."));

    aguardar(controller->cancelarNFe());
    EXPECT_EQ(controller->notaFiscalSubstituta.peek()->situacao, S::cancelada);
    // Asks the fake which access keys it has cancelled, which shows that the request arrived and
    // that the state did not merely change in memory.
    EXPECT_EQ(fake.chavesCanceladas().count(sub.chaveAcesso.toStdString()), 1u);
    // Once cancelled, the substitute no longer blocks a new one, so issuing is enabled again.
    EXPECT_EQ(menu().at(A::emitirSubstituta), std::make_pair(true, true));
    EXPECT_EQ(menu().at(A::cancelarSubstituta), std::make_pair(true, false));

    abrir(*v.base.id);
    ASSERT_TRUE(controller->notaFiscalSubstituta.peek());
    EXPECT_EQ(controller->notaFiscalSubstituta.peek()->base.id, sub.base.id);
    EXPECT_TRUE(controller->notaFiscalSubstitutaCancelada());
}

// A batch the authority leaves in processing is kept and queried later; without internet the
// query opens no stepper.
TEST_F(PdvVendaResumoTest, LoteEmProcessamentoConsultadoDepois)
{
    const VendaDto v = vendaComNfce();
    abrir(*v.base.id);
    // With the synchronous mode off, the result comes from a separate batch query, and the next
    // line scripts that query to answer 105, the reply behind the "Lote em processamento." message
    // expected below.
    sincrono = false;
    fake.roteirizar(FakeSefaz::Servico::retAutorizacao, FakeSefaz::Roteiro::codigo(105));
    aguardar(controller->emitirNotaFiscalSubstituta(ui));
    // The step shows the batch's state; the note stays for the query.
    ASSERT_EQ(ui.errosPassos.size(), 1u);
    EXPECT_EQ(mensagem([&] { std::rethrow_exception(ui.errosPassos.front()); }), QStringLiteral("Lote em processamento."));
    ASSERT_TRUE(controller->notaFiscalSubstituta.peek());
    EXPECT_TRUE(controller->notaFiscalSubstitutaLoteEmProcessamento());
    EXPECT_EQ(menu().at(A::consultarLote), std::make_pair(true, true));
    EXPECT_EQ(menu().at(A::emitirSubstituta), std::make_pair(true, false));

    conexao->online = false;
    EXPECT_EQ(mensagem([&] { aguardar(controller->consultarLoteNotaFiscalSubstituta(ui)); }),
              QStringLiteral("Sem comunicação com a internet."));
    // Still the one stepper from the emission: the connectivity check fails before a second one is
    // opened.
    EXPECT_EQ(ui.steppers, 1);

    conexao->online = true;
    // The failure of the first stepper is still in the list and would make the query look failed.
    ui.errosPassos.clear();
    aguardar(controller->consultarLoteNotaFiscalSubstituta(ui));
    EXPECT_EQ(ui.steppers, 2);
    EXPECT_EQ(ui.labelsPassos.last(), QStringLiteral("Consultar lote NF-e"));
    ASSERT_TRUE(ui.errosPassos.empty()) << mensagem([&] { std::rethrow_exception(ui.errosPassos.front()); }).toStdString();
    EXPECT_EQ(controller->notaFiscalSubstituta.peek()->situacao, S::autorizada);
    EXPECT_EQ(menu().at(A::consultarLote), std::make_pair(true, false));
}

// Each state of the substitute: which of its entries are enabled and whether it blocks deletion.
TEST_F(PdvVendaResumoTest, VidaDaSubstituta)
{
    const VendaDto v = vendaComNfce();
    abrir(*v.base.id);
    // The stored flags let check 5 be the one that decides.
    controller->venda.modify([](VendaDto& x) {
        x.pertenceAoCaixaAberto = true;
        x.notaFiscalComSituacaoParaExcluirVenda = true;
    });
    // Expected flags for each state. An authorised note, for example, can be cancelled and printed
    // but neither issued again nor left behind by a deletion. The indefinida row shows that two of
    // the rules are separate: a new emission is allowed, yet deletion stays blocked.
    const struct {
        std::optional<S> situacao;
        bool emitir, consultar, cancelar, danfe, excluir;
    } casos[] = {
        {std::nullopt, true, false, false, false, true},  {S::loteEmProcessamento, false, true, false, false, false},
        {S::autorizada, false, false, true, true, false}, {S::indefinida, true, false, false, false, false},
        {S::cancelada, true, false, false, false, true},
    };
    for (const auto& c : casos) {
        // In a failure trace, -1 stands for the row without a substitute.
        SCOPED_TRACE(c.situacao ? int(*c.situacao) : -1);
        controller->notaFiscalSubstituta = c.situacao ? std::optional(notaEm(*c.situacao)) : std::nullopt;
        const auto m = menu();
        EXPECT_EQ(m.at(A::emitirSubstituta).second, c.emitir);
        EXPECT_EQ(m.at(A::consultarLote).second, c.consultar);
        EXPECT_EQ(m.at(A::cancelarSubstituta).second, c.cancelar);
        EXPECT_EQ(m.at(A::danfeSubstituta).second, c.danfe);
        // The rows share one sale and one counter, and two of them expect a deletion, so the count
        // is compared with its value just before the call.
        const int antes = exclusoes;
        const QString erro = mensagem([&] { aguardar(controller->excluir()); });
        EXPECT_EQ(exclusoes > antes, c.excluir) << erro.toStdString();
        // Only refusals are checked here. For the authorised row, the call would go on to cancel a
        // note that exists only in memory.
        if (!c.cancelar) {
            EXPECT_EQ(mensagem([&] { aguardar(controller->cancelarNFe()); }),
                      c.situacao ? QStringLiteral("Somente NF-e na situação Autorizada pode ser cancelada.") : QStringLiteral("NF-e não encontrada."));
        }
    }
}

// The deletion checks in their order: the first that applies is the one reported.
TEST_F(PdvVendaResumoTest, ExclusaoVerificaNaOrdem)
{
    // A sale that passes the checks; each row then spoils what it wants to test. The first row
    // breaks three rules at once and expects only the device message, which proves that this check
    // comes first.
    VendaDto base;
    base.base.id = QStringLiteral("v1");
    base.idDispositivo = venda_db::dispositivo();
    base.pertenceAoCaixaAberto = true;
    const struct {
        const char* nome;
        std::function<void(VendaDto&)> muda;
        QString erro;
    } casos[] = {
        {"outro dispositivo e tudo mais",
         [](VendaDto& v) {
             v.idDispositivo = QStringLiteral("outro");
             v.existeCrediarioLiquidado = true;
             v.pertenceAoCaixaAberto = false;
         },
         QStringLiteral("Não é possível excluir uma negociação criada por outro dispositivo.")},
        {"crediario liquidado", [](VendaDto& v) { v.existeCrediarioLiquidado = true; },
         QStringLiteral("Não é possível excluir uma negociação que possua crediários liquidados.")},
        {"flag ausente conta como falso", [](VendaDto& v) { v.pertenceAoCaixaAberto = std::nullopt; },
         QStringLiteral("Não é possível excluir uma negociação já incluída em um fechamento de caixa.")},
        {"nota em situacao que impede", [](VendaDto& v) { v.idNotaFiscal = QStringLiteral("n1"); },
         QStringLiteral("Não é possível excluir uma negociação com nota fiscal na situação \"Não enviada\" ou \"Denegada\".")},
        {"ja cancelada", [](VendaDto& v) { v.vendaCancelada = true; }, QStringLiteral("Esta negociação já está cancelada.")},
        {"tudo certo", [](VendaDto&) {}, QStringLiteral("(sem falha)")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh copy for each row, so that one row's change does not reach the next.
        VendaDto v = base;
        c.muda(v);
        controller->venda = v;
        EXPECT_EQ(mensagem([&] { aguardar(controller->excluir()); }), c.erro);
    }
    // Five rows are refused before the callback, and only the last one reaches it.
    EXPECT_EQ(exclusoes, 1);
}

// The checks before a substitute, in their order, with the environment message naming both.
TEST_F(PdvVendaResumoTest, ValidacoesDaSubstituta)
{
    // An unknown id leaves an empty summary, so the notes seen by the checks are the ones the rows
    // put there.
    aguardar(controller->load(QStringLiteral("nenhuma")));
    NotaFiscalDto nfce;
    nfce.base.id = QStringLiteral("nfce");
    nfce.modelo = EnumModelo::NFCe;
    nfce.situacao = S::autorizada;
    // The rows build on each other and must keep their order. The second turns emission off, the
    // third restores the configuration, and the last two rely on that restored one while they
    // change only the note.
    const struct {
        const char* nome;
        std::function<void()> prepara;
        QString erro;
    } casos[] = {
        {"sem nota", [&] { controller->notaFiscal = std::nullopt; }, QStringLiteral("NFC-e não encontrada para esta venda.")},
        {"emissao desligada",
         [&] {
             controller->notaFiscal = nfce;
             NfeConfigDto c = config();
             c.nfcHabilitada = false;
             controller->nfeConfigDto = c;
         },
         QStringLiteral("A emissão de notas fiscais está desativada. Acesse as configurações para ativar.")},
        {"ambiente",
         [&] {
             controller->nfeConfigDto = config();
             NotaFiscalDto n = nfce;
             // The configuration is for homologação, so a production NFC-e is enough to make the
             // two environments differ.
             n.ambienteProducao = true;
             controller->notaFiscal = n;
         },
         QStringLiteral("Ambiente de emissão da NF-e não pode ser diferente da NFC-e.\nNFC-e: Produção\nNF-e: Homologação.")},
        {"modelo",
         [&] {
             NotaFiscalDto n = nfce;
             n.modelo = EnumModelo::NFe;
             controller->notaFiscal = n;
         },
         QStringLiteral("Venda não possui NFC-e emitida.")},
        {"situacao",
         [&] {
             NotaFiscalDto n = nfce;
             n.situacao = S::cancelada;
             controller->notaFiscal = n;
         },
         QStringLiteral("NFC-e da venda não está na situação Autorizada.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        EXPECT_EQ(mensagem([&] { controller->validarEmissaoNotaFiscalSubstituta(); }), c.erro);
    }
    // Puts a valid NFC-e back, so that the missing configuration is the only cause left. That case
    // is told apart by its exception type, not by its text.
    controller->notaFiscal = nfce;
    EXPECT_THROW(
        {
            controller->nfeConfigDto = std::nullopt;
            controller->validarEmissaoNotaFiscalSubstituta();
        },
        NfeEmissaoDesabilitadaException);
}

// A buyer chosen for one sale's NF-e does not carry over to the next sale opened.
TEST_F(PdvVendaResumoTest, ClienteNFeNaoPassaParaOutraVenda)
{
    const VendaDto a = vendaComNfce();
    VendaDto semCliente = venda({item(QStringLiteral("p1"), 1, 10)});
    semCliente = salvar(semCliente);
    // The second sale needs its own authorised NFC-e as well, or it would be refused a substitute
    // before the customer question is reached.
    servico->emitirNotaFiscal(semCliente);
    abrir(*a.base.id);
    aguardar(controller->emitirNotaFiscalSubstituta(ui));
    // Makes sure that there is a buyer to lose; otherwise the check after opening the next sale
    // would prove nothing.
    ASSERT_TRUE(controller->clienteNFe);

    abrir(*semCliente.base.id);
    EXPECT_FALSE(controller->clienteNFe);
    EXPECT_EQ(controller->modeloEmissao(), EnumModelo::NFCe);
    // No customer on this sale: "Venda sem cliente", and "CANCELAR" gives none, which the step refuses.
    ui.dialogos.clear();
    // The first emission left its own entries in the logs, and the checks below read the first
    // dialog and the number of errors.
    ui.errosPassos.clear();
    ui.resposta = IPdvVendaResumoUi::Escolha::cancelar;
    aguardar(controller->emitirNotaFiscalSubstituta(ui));
    EXPECT_EQ(ui.dialogos.first(), QStringLiteral("Venda sem cliente"));
    ASSERT_EQ(ui.errosPassos.size(), 1u);
    EXPECT_EQ(mensagem([&] { std::rethrow_exception(ui.errosPassos.front()); }), QStringLiteral("Nenhum cliente informado."));
}

// validarCliente compares documents by their digits, against the note document and the customer.
TEST_F(PdvVendaResumoTest, ValidarClienteComparaDocumentos)
{
    const QString diferente = QStringLiteral("CPF/CNPJ do cliente é diferente do que foi informado na venda.");
    // In the first row 12345678909 and 123.456.789-09 match once the punctuation is ignored. The
    // third row has no note document, so the sale's customer is compared instead: 11144477735
    // against 98765432100 fails. In the last row the sale has neither, and the chosen customer is
    // accepted.
    const struct {
        std::optional<QString> cpfCnpjNota, cpfVenda, cpfEscolhido;
        QString erro;
    } casos[] = {
        {QStringLiteral("12345678909"), std::nullopt, QStringLiteral("123.456.789-09"), QStringLiteral("(sem falha)")},
        {QStringLiteral("12345678909"), std::nullopt, QStringLiteral("987.654.321-00"), diferente},
        {std::nullopt, QStringLiteral("111.444.777-35"), QStringLiteral("987.654.321-00"), diferente},
        {std::nullopt, std::nullopt, QStringLiteral("987.654.321-00"), QStringLiteral("(sem falha)")},
    };
    for (const auto& c : casos) {
        // State is placed directly in the controller, and each row starts from an empty sale so
        // that an earlier customer does not take part in the comparison.
        VendaDto v;
        v.cpfCnpjNotaFiscal = c.cpfCnpjNota;
        if (c.cpfVenda) v.cliente = clienteCompleto(*c.cpfVenda);
        controller->venda = v;
        controller->clienteNFe = clienteCompleto(*c.cpfEscolhido);
        EXPECT_EQ(mensagem([&] { controller->validarCliente(); }), c.erro);
    }
    controller->clienteNFe.reset();
    EXPECT_EQ(mensagem([&] { controller->validarCliente(); }), QStringLiteral("Nenhum cliente informado."));
}

// The sale's own note from the summary: confirmed, issued at the fake authority by the step, and
// the menu moves on to the substitute's entries. A deleted sale row issues none.
TEST_F(PdvVendaResumoTest, EmiteNotaDaVenda)
{
    VendaDto v = salvar(venda({item(QStringLiteral("p1"), 2, 10)}));
    abrir(*v.base.id);
    EXPECT_EQ(menu().at(A::emitirNotaFiscal), std::make_pair(true, true));
    aguardar(controller->emitirNotaFiscal(ui));
    EXPECT_EQ(ui.confirmacoes, QStringList{QStringLiteral("Emitir NFC-e?")});
    ASSERT_TRUE(ui.errosPassos.empty()) << mensagem([&] { std::rethrow_exception(ui.errosPassos.front()); }).toStdString();
    ASSERT_TRUE(controller->notaFiscal.peek());
    EXPECT_EQ(controller->notaFiscal.peek()->situacao, S::autorizada);
    // The sale held by the controller must point to the new note too, without a reload.
    EXPECT_EQ(controller->venda.peek().idNotaFiscal, controller->notaFiscal.peek()->base.id);
    // The authorised note reaches the customer on paper, once.
    ASSERT_EQ(impressas.size(), 1u);
    EXPECT_EQ(impressas[0].base.id, controller->notaFiscal.peek()->base.id);
    // The message for a failed print mentions the DANFE, so its absence shows that printing went
    // through quietly.
    for (const QString& d : ui.dialogos) EXPECT_FALSE(d.contains(QStringLiteral("DANFE"))) << d.toStdString();
    EXPECT_EQ(menu().at(A::emitirNotaFiscal), std::make_pair(true, false));
    EXPECT_EQ(menu().at(A::emitirSubstituta), std::make_pair(true, true));
    // A second attempt is refused because the sale already has its note, and the count on the next
    // line shows that nothing more was printed.
    EXPECT_EQ(mensagem([&] { aguardar(controller->emitirNotaFiscal(ui)); }), QStringLiteral("Esta negociação não pode emitir nota fiscal."));
    EXPECT_EQ(impressas.size(), 1u);

    // A printer that fails leaves the note authorised and says so; the DANFE can be reprinted.
    falhaImpressora = QStringLiteral("Impressora não configurada.");
    // A new sale is needed, as the first one can no longer issue a note.
    VendaDto segunda = salvar(venda({item(QStringLiteral("p1"), 1, 10)}));
    abrir(*segunda.base.id);
    ui.dialogos.clear();
    aguardar(controller->emitirNotaFiscal(ui));
    ASSERT_TRUE(controller->notaFiscal.peek());
    EXPECT_EQ(controller->notaFiscal.peek()->situacao, S::autorizada);
    // The printer's own message is appended to a fixed text, and it is the only dialog: a failed
    // print must not be reported as a failed emission.
    EXPECT_EQ(ui.dialogos, QStringList{QStringLiteral("A nota foi emitida, mas a DANFE não foi impressa: Impressora não configurada.")});
    falhaImpressora.clear();

    VendaDto deletada = salvar(venda({item(QStringLiteral("p1"), 1, 10)}));
    // Marks the row as deleted directly in the database, after the save. The summary still loads
    // such a sale, but must not offer to issue its note.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = ? WHERE id_venda = ?"),
                 {QStringLiteral("2026-01-01T00:00:00.000"), *deletada.base.id});
    abrir(*deletada.base.id);
    EXPECT_TRUE(controller->venda.peek().base.id);
    EXPECT_FALSE(controller->podeEmitirNotaFiscal());
}

// The summary's note step mends a failed note as the counter's does: a customer without an
// address on a sale above 10,000.00 offers "EDITAR CLIENTE"; the form's customer is stored on the
// sale and the retry issues the note to that buyer.
TEST_F(PdvVendaResumoTest, CorrecoesDaNotaComoNoBalcao)
{
    db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                "('cidade-SP', 3550308, 'São Paulo', 'SP')"));
    // 2 x 6000 gives 12,000.00, above the 10,000.00 at which the missing address makes the note
    // fail.
    VendaDto v = venda({item(QStringLiteral("p1"), 2, 6000)});
    VendaClienteDto semEndereco = clienteCompleto(QStringLiteral("123.456.789-09"));
    semEndereco.endereco.reset();
    v.cliente = semEndereco;
    v = salvar(v);
    abrir(*v.base.id);
    StepNotaFiscalPaginas::Fontes fontes;
    std::vector<std::optional<VendaClienteDto>> formularios;
    fontes.formulario = [&](QWidget*, std::optional<VendaClienteDto> inicial) -> QCoro::Task<std::optional<VendaClienteDto>> {
        formularios.push_back(inicial);
        VendaClienteDto completo = clienteCompleto(QStringLiteral("123.456.789-09"));
        // Points the completed address at the city row inserted at the start of the test, since
        // this customer is going to be stored with the sale.
        completo.endereco->cidade->base.id = QStringLiteral("cidade-SP");
        co_return completo;
    };
    fontes.abrir = [](const QString&, const QVariantMap&) -> QCoro::Task<QVariant> { co_return QVariant(); };
    fontes.produtos = [](const QStringList&) { return std::vector<ProdutoDto>{}; };
    fontes.configNfe = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    // The callbacks hold their own shared pointer, so the controller lives as long as the trail
    // that calls it.
    auto c = controller;
    // Has to be set before the emission, when the controller asks the UI for the trail. The first
    // callback reads the sale at the moment of the call and not now, so a retry sees the corrected
    // customer; the second stores the customer chosen in the form.
    ui.trail = StepNotaFiscalPaginas::trail(fontes, [c] { return c->venda.peek(); },
                                            [c](std::optional<VendaClienteDto> cliente) { return c->trocarClienteVenda(std::move(cliente)); });

    aguardar(controller->emitirNotaFiscal(ui));
    ASSERT_EQ(ui.passosVistos.size(), 1u);
    auto passo = std::dynamic_pointer_cast<StepNotaFiscal>(ui.passosVistos.front());
    ASSERT_TRUE(passo);
    ASSERT_TRUE(passo->statusError());
    using O = StepNotaFiscal::Opcao;
    const std::vector<O> opcoes = passo->opcoes();
    EXPECT_NE(std::find(opcoes.begin(), opcoes.end(), O::editarCliente), opcoes.end());

    // The null parent widget is enough here, because the form is replaced by the lambda above,
    // which ignores it.
    aguardar(passo->executarOpcao(O::editarCliente, nullptr));
    ASSERT_EQ(formularios.size(), 1u);
    // The form must open with the customer already on the sale, so the user only adds what is
    // missing.
    EXPECT_EQ(formularios[0]->cpfCliente, semEndereco.cpfCliente);
    // Read back through the store and not from the controller, to show that the correction was
    // saved.
    const std::optional<VendaDto> gravada = vendas->getById(*v.base.id);
    ASSERT_TRUE(gravada && gravada->cliente && gravada->cliente->endereco);
    EXPECT_EQ(gravada->cliente->endereco->logradouro, QStringLiteral("Avenida Paulista"));

    // Runs the same step again as a retry; the street checked in the XML below proves that it used
    // the corrected customer and not the one it first failed with.
    aguardar(passo->action(*passo, true));
    ASSERT_TRUE(controller->notaFiscal.peek());
    EXPECT_EQ(controller->notaFiscal.peek()->situacao, S::autorizada);
    EXPECT_TRUE(xml(*controller->notaFiscal.peek()).contains(QStringLiteral("<xLgr>Avenida Paulista</xLgr>")));
}

// With the CPF/CNPJ question on, a sale without a document asks for one; dismissing it cancels.
TEST_F(PdvVendaResumoTest, PerguntaDocumentoAntesDaNota)
{
    bool solicitar = true;
    // Only the setting is supplied, as the question depends on no other service in the cases
    // below.
    PdvVendaResumoController::Servicos s;
    s.solicitarCpf = [&solicitar] { return solicitar; };
    PdvVendaResumoController c(std::move(s));
    ui.documento = std::nullopt;
    EXPECT_EQ(mensagem([&] { aguardar(c.informarCnpjCpfNotaAntesDeFinalizar(ui)); }), QStringLiteral("Operação cancelada."));
    // A CNPJ yields a customer that has just the document, with an empty name.
    ui.documento = DocumentoClienteResponse{QStringLiteral("11.222.333/0001-81"), false};
    const std::optional<VendaClienteDto> novo = aguardar(c.informarCnpjCpfNotaAntesDeFinalizar(ui));
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->cnpjCliente, QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(novo->nomeCliente.isEmpty());
    // Confirming with an empty document goes on without a customer and without an error, unlike
    // dismissing the dialog.
    ui.documento = DocumentoClienteResponse{QString(), false};
    EXPECT_FALSE(aguardar(c.informarCnpjCpfNotaAntesDeFinalizar(ui)));
    // The callback captured this variable by reference, so the same controller sees the change.
    // With the setting off, the dialog must not open at all.
    solicitar = false;
    ui.dialogos.clear();
    EXPECT_FALSE(aguardar(c.informarCnpjCpfNotaAntesDeFinalizar(ui)));
    EXPECT_TRUE(ui.dialogos.isEmpty());
}

// The whole application: a tap on a row of the sales list opens that sale's summary through the
// sale module's route, with the side panel in a wide window.
TEST_F(PdvVendaResumoTest, AbreDaListaDeVendas)
{
    const VendaDto v = vendaComNfce();
    // The start-up goes on to the dashboard once the company is there.
    db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                "('cidade-SP', 3550308, 'São Paulo', 'SP')"));
    DadosEmpresaService().saveOrUpdate(empresa);
    RootView view;
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    // The pages are reached from the dashboard, so navigation waits until the start-up has arrived
    // there.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 5000))
        << view.router().currentPath().toStdString();
    // The navigation task is kept in a variable and left running while the test waits for the page
    // to appear.
    auto lista = startTask(view.router().push(QStringLiteral("/pdv/buscar/")));
    PdvListagemPage* pagina = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pagina = dynamic_cast<PdvListagemPage*>(view.router().currentPage());
        // One row is expected, because this test stored a single sale; waiting for it ensures that
        // row 0 exists before it is opened.
        return pagina && pagina->model()->rowCount() == 1;
    }, 5000));
    // The dashboard's own checks reach no server here; their dialogs are not this test's.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 3000);
    // Dismisses whatever dialogs are open, since one of them could cover the list. The wait above
    // ignores its result, so the test also goes on if none has appeared.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    auto aberta = startTask(pagina->abrirVenda(0));
    PdvVendaResumoPage* resumo = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        resumo = dynamic_cast<PdvVendaResumoPage*>(view.router().currentPage());
        // The page can be current before its data is loaded, so the wait also asks for the right
        // sale and for its note. The long text after the assertion is built only on failure and
        // tells where the navigation stopped.
        return resumo && resumo->controller().venda.peek().base.id == v.base.id && resumo->controller().notaFiscal.peek();
    }, 5000)) << (aberta->error ? mensagem([&] { std::rethrow_exception(aberta->error); }).toStdString() : "") << view.router().stackPaths().join(QStringLiteral(",")).toStdString() << " " << (resumo ? "resumo" : "-") << " "
              << (resumo ? resumo->controller().venda.peek().base.id.value_or(QStringLiteral("sem venda")).toStdString() : "")
              << (ModalRoute::top() ? ModalRoute::top()->metaObject()->className() : "") << [] {
                     std::string t;
                     if (ModalRoute::top())
                         for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) t += l->text().toStdString() + " | ";
                     return t;
                 }();
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/pdv/pdv_venda_resumo"));
    EXPECT_TRUE(resumo->titulo()->text().startsWith(QStringLiteral("Negociação Nº 001.")));
    EXPECT_TRUE(resumo->menuLateral()->isVisible());
    // At 1280 pixels the menu is a fixed side panel, and the drawer must not exist beside it.
    EXPECT_FALSE(resumo->temDrawer());
    settle();
    EXPECT_TRUE(resumo->menuLateral()->botao(ItemMenuResumoVenda::Acao::emitirSubstituta));
    view.shot(QStringLiteral("resumo_da_lista_1280"), workDir());
    view.stop();
}

// Both DANFE exports: no note id, a note id that no longer exists, and the note found.
TEST_F(PdvVendaResumoTest, ExportaDanfe)
{
    const VendaDto v = vendaComNfce();
    std::vector<QString> exportadas;
    PdvVendaResumoController::Servicos s;
    s.vendas = servico;
    s.notas = notas;
    // With this hook set, the export ends in the callback and no PDF is opened, so the recorded
    // ids show which note was chosen.
    s.exportarDanfe = [&](const NotaFiscalDto& n, const std::optional<QString>&, std::optional<int>) { exportadas.push_back(*n.base.id); };
    PdvVendaResumoController c(std::move(s));
    aguardar(c.load(*v.base.id));
    aguardar(c.exportarDanfeNotaFiscal());
    ASSERT_EQ(exportadas.size(), 1u);
    // The export must pick the note that belongs to the sale, identified by the id the sale
    // carries.
    EXPECT_EQ(exportadas.front(), v.idNotaFiscal.value_or(QString()));
    EXPECT_EQ(mensagem([&] { aguardar(c.exportarDanfeNotaFiscalSubstituta()); }), QStringLiteral("DANFE não encontrada."));
    // An id that matches no stored note. It gives the same message as a missing substitute, while
    // a sale without an id, tested next, gets a message of its own.
    c.venda.modify([](VendaDto& x) { x.idNotaFiscal = QStringLiteral("sumiu"); });
    EXPECT_EQ(mensagem([&] { aguardar(c.exportarDanfeNotaFiscal()); }), QStringLiteral("DANFE não encontrada."));
    c.venda.modify([](VendaDto& x) { x.idNotaFiscal.reset(); });
    EXPECT_EQ(mensagem([&] { aguardar(c.exportarDanfeNotaFiscal()); }), QStringLiteral("Nenhuma nota fiscal emitida para esta venda."));
    // Two exports have just failed, and the loading state must be back at rest with its default
    // message.
    EXPECT_FALSE(c.loading.isLoading.peek());
    EXPECT_EQ(c.loading.message.peek(), QStringLiteral("Aguarde..."));

    // Without a hook: the PDF made from the stored note goes to the viewer (or "Salvar como"),
    // once the loading panel is gone.
    PdvVendaResumoController::Servicos r;
    r.vendas = servico;
    r.notas = notas;
    QStringList abertos;
    // Starts as true so that the final check can pass only if the callback ran and found the
    // loading flag down.
    bool carregando = true;
    // The callback has to be in place before the controller is built from it, so it reaches the
    // controller through this pointer, which is filled in before the first export.
    PdvVendaResumoController* dono = nullptr;
    r.abrirPdf = [&](QString arquivo, QString nome) -> QCoro::Task<void> {
        abertos << arquivo << nome;
        carregando = dono->loading.isLoading.peek();
        co_return;
    };
    PdvVendaResumoController real(std::move(r));
    dono = &real;
    aguardar(real.load(*v.base.id));
    aguardar(real.exportarDanfeNotaFiscal());
    // One opening records two entries, the path of the file and the name to show for it.
    ASSERT_EQ(abertos.size(), 2);
    QFile pdf(abertos[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << abertos[0].toStdString();
    // PDF files begin with this signature, so a real document was written and not just an empty
    // file.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_TRUE(abertos[1].startsWith(QStringLiteral("NFC-e "))) << abertos[1].toStdString();
    EXPECT_TRUE(abertos[1].endsWith(QStringLiteral(".pdf")));
    EXPECT_FALSE(carregando);
}
