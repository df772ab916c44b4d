/*
 * Drives the real sale service against the fixture's database, with recording fakes in place of
 * the centralised base, the fiscal notes and the analytics. A test builds a record, calls the
 * service, then compares the returned record, the rows and stock left behind, and the calls the
 * fakes logged. The receivables recorder writes into the same call list as the base, so the order
 * between local steps and remote calls can be asserted. The service takes its collaborators at
 * construction, so a test that swaps one must call criar() again, while the centralised base is a
 * global context that can be switched on at any point.
 */
#include <condition_variable>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "venda_db_support.h"

using namespace venda_db;

namespace {

// Reports the centralised base as active but keeps the default device id, so switching it on
// brings no device identity of its own into a test.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// The centralised base: records every call; answers with what it got, without the items'
// operators (as the server's contract carries none); can fail or hold a call.
class SincGravador : public IVendaSincService {
public:
    // Names in call order. A name is added before falhar is looked at, so a failed call is listed
    // too. ContasGravador appends its steps here as well, which is why some tests clear the list
    // before the save they measure.
    std::vector<std::string> chamadas;
    bool falhar = false;
    std::vector<JsonPatchDocument> patches;
    // What updatePatch answers. It starts empty, and the service takes an empty answer as a
    // failure, so a test must fill it before a patch can succeed.
    std::vector<VendaDto> respostaPatch;
    // When set, post waits here until released.
    std::promise<void> liberar;
    // Must be taken from liberar before a save starts with segurarPost on, because waiting on a
    // future without shared state is undefined.
    std::shared_future<void> espera;
    // Tells the test that post has been reached. A promise can be set once and throws the second
    // time, so a test that turns segurarPost on can let a single post through.
    std::promise<void> entrou;
    bool segurarPost = false;
    // Guards chamadas, since the slow-save test calls post from a second thread while the main
    // thread saves another sale. The other recorded fields are written outside the lock, and the
    // tests that read them stay on one thread.
    std::mutex m;

    VendaDto responder(const char* nome, const VendaDto& v)
    {
        {
            std::lock_guard l(m);
            chamadas.push_back(nome);
        }
        // Thrown after the name is logged and before the callers record anything more, so a failed
        // patch leaves no document in patches and a failed merge leaves ultimasDeletadas as it
        // was.
        if (falhar) throw AppException(QStringLiteral("Não foi possível conectar ao servidor."));
        VendaDto r = v;
        // Works on the copy, so the sale passed in keeps its operators. The service therefore has
        // to carry them over to the stored items itself instead of storing this answer as it
        // comes.
        for (auto& i : r.vendaItens) i.operador.reset();
        return r;
    }
    VendaDto post(const VendaDto& v) override
    {
        if (segurarPost) {
            // Signalled before the wait. In the other order the test would wait for entrou while
            // this thread waited for liberar, and neither would go on.
            entrou.set_value();
            espera.wait();
        }
        return responder("post", v);
    }
    VendaDto put(const VendaDto& v) override { return responder("put", v); }
    std::vector<VendaDto> updatePatch(const JsonPatchDocument& d) override
    {
        // A patch has no sale to echo, so an empty one goes through just to get the logging and
        // the switchable failure; the result is dropped.
        responder("patch", VendaDto{});
        patches.push_back(d);
        return respostaPatch;
    }
    void finalizarAtendimentos(const VendaDto& v, const std::vector<VendaDto>& del) override
    {
        responder("finalizarAtendimentos", v);
        ultimasDeletadas = del;
    }
    std::vector<VendaDto> ultimasDeletadas;
};

class NotasGravador : public IVendaNotaFiscal {
public:
    std::vector<QString> canceladas;
    // The answer of cancelar. With false the service has asked for the cancellation of the note
    // but must leave the sale in place.
    bool protocolo = true;
    bool existe(const QString&) override { return true; }
    bool cancelar(const QString& id) override
    {
        canceladas.push_back(id);
        return protocolo;
    }
};

// Receivables over the real service: each step is logged in the base's call list (so the order
// against the remote calls shows), the documents sent are kept, and the local write can fail.
class ContasGravador : public IContaPagarReceberService {
public:
    // Takes the same recorder the service uses for the base. It must not be null, since log()
    // locks the recorder's mutex and writes to its list.
    explicit ContasGravador(std::shared_ptr<SincGravador> s) : sinc(std::move(s)) {}
    // The calls are forwarded here, so the rows and document numbers the tests check come from the
    // real receivables code and not from the fake.
    ContaPagarReceberService real;
    std::shared_ptr<SincGravador> sinc;
    bool falhar = false;
    // Documents as the sale service hands them over, noted before the real service sees them. The
    // list grows over a whole test, so the tests look at back() for the latest save.
    std::vector<std::optional<QString>> documentosEnviados;
    void log(const char* nome)
    {
        std::lock_guard l(sinc->m);
        sinc->chamadas.push_back(nome);
    }
    std::vector<ContaPagarReceberDto> get(const std::optional<QString>& c, const std::optional<QString>& v, Transaction* t) override
    {
        return real.get(c, v, t);
    }
    std::vector<ContaPagarReceberDto> gerarContasReceberVenda(const VendaDto& v) override { return real.gerarContasReceberVenda(v); }
    std::vector<ContaPagarReceberDto> prepararContasReceberVenda(const VendaDto& v) override
    {
        log("preparar");
        return real.prepararContasReceberVenda(v);
    }
    std::vector<ContaPagarReceberRemota> enviarContasReceberVenda(const std::vector<ContaPagarReceberDto>& c) override
    {
        log("enviar");
        for (const auto& x : c) documentosEnviados.push_back(x.documento);
        return real.enviarContasReceberVenda(c);
    }
    void salvarContasReceberVenda(std::vector<ContaPagarReceberRemota>& c, Transaction& t) override
    {
        log("salvar");
        // Thrown after the step is logged and before the real write, while the sale's transaction
        // is in use. This is how the tests prove that the sale's own rows are rolled back too.
        if (falhar) throw AppException(QStringLiteral("Falha ao salvar um registro de conta."));
        real.salvarContasReceberVenda(c, t);
    }
    void desfazerContasPagarReceberVenda(const QString& id, Transaction& t) override { real.desfazerContasPagarReceberVenda(id, t); }
    void validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& c) override
    {
        real.validarContasPagarReceberSelecionadas(c);
    }
};

// A validation message is kept as its text and the payment mismatch as a fixed name, so both kinds
// of event share one list and their order and number can be compared at once.
class AnalyticsGravador : public IVendaAnalytics {
public:
    std::vector<QString> eventos;
    void validacaoVenda(const VendaDto&, const QString& m) override { eventos.push_back(m); }
    void vendaComFormasPagamentoIndevidas(const VendaDto&, const VendaDto&) override
    {
        eventos.push_back(QStringLiteral("vendaComFormasPagamentoIndevidas"));
    }
};

class VendaServiceTest : public VendaDbTest {
protected:
    void SetUp() override
    {
        VendaDbTest::SetUp();
        // Stock starts at 100 and the stock checks count from there: one unit sold leaves 99, and
        // a sale rolled back or deleted must bring it to 100 again.
        produto(QStringLiteral("p"), 100.0);
        // The sales built below refer to this operator and to the customer by id, so both rows are
        // in place before the first save.
        db().execute(QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao) VALUES ('op', 'Bia', 'bia', 'x', 0)"));
        db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome) VALUES ('cli', 'Ana')"));
        criar();
    }
    // Builds a new service from the fixture's current members. The previous service holds its own
    // pointers, so changing a member has no effect on it. contas stays null unless a test passes a
    // recorder for the receivables.
    void criar(std::shared_ptr<IContaPagarReceberService> contas = nullptr)
    {
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.sinc = sinc;
        d.notas = notas;
        d.analytics = analytics;
        d.contas = std::move(contas);
        service = std::make_unique<VendaService>(std::move(d));
    }
    // The context is installed globally and not handed to the service, so a test can save a first
    // sale, switch the base on afterwards and go on with the same service.
    void ativarBase() { BaseCentralizadaContext::install(std::make_shared<BaseAtiva>()); }

    VendaDto atendimento()
    {
        VendaItemDto i = item(QStringLiteral("p"), 1);
        i.operador = VendaOperador{QStringLiteral("op"), QStringLiteral("Bia")};
        VendaDto v = venda({i}, EnumTipoVenda::atendimento);
        // The tab is still open, so it has no finish date. The device code is cleared as well,
        // which leaves it to the service to assign one on saving.
        v.dataHoraFinalizada.reset();
        v.codigoDispositivo.reset();
        v.atendimento = VendaAtendimentoDto{};
        v.atendimento->identificador = QStringLiteral("Mesa 4");
        return v;
    }
    VendaDto delivery()
    {
        VendaDto v = venda({item(QStringLiteral("p"), 1)}, EnumTipoVenda::delivery);
        v.dataHoraFinalizada.reset();
        v.cliente = VendaClienteDto{};
        v.cliente->nomeCliente = QStringLiteral("Ana");
        v.delivery = VendaDelivery{};
        v.delivery->status = EnumDeliveryPedidoStatus::aberto;
        // A pick-up order gets by with a customer name, so the helper needs no address.
        v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        v.delivery->pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada};
        return v;
    }
    // Gives the message of the AppException that fn throws, or an empty string when fn returns
    // normally. An expected message of {} therefore means that the call must pass. An exception of
    // another type is not caught and fails the test.
    QString mensagemDe(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }

    // Shared with the service, so a test can flip a switch or read a log after the service was
    // built. The framework creates a new fixture for each test, so no log or flag leaks from one
    // to the next.
    std::shared_ptr<SincGravador> sinc = std::make_shared<SincGravador>();
    std::shared_ptr<NotasGravador> notas = std::make_shared<NotasGravador>();
    std::shared_ptr<AnalyticsGravador> analytics = std::make_shared<AnalyticsGravador>();
    std::unique_ptr<VendaService> service;
};

}  // namespace

// A counter sale never calls the network, even with the centralised base active; attendance
// sales go there first (POST when new, PUT after), each save raising both versions, and their
// stored items keep the operators they were sent with.
TEST_F(VendaServiceTest, SharedSalesGoToTheBaseFirstCounterSalesNever)
{
    ativarBase();
    VendaDto balcao = venda({item(QStringLiteral("p"), 1)});
    balcao.codigoVenda.reset();
    const VendaDto salvaBalcao = service->saveOrUpdate(balcao);
    EXPECT_TRUE(sinc->chamadas.empty());
    EXPECT_TRUE(balcao.base.isNew());  // the caller's record is left as it was
    EXPECT_EQ(salvaBalcao.codigoVenda, 1);

    VendaDto a = service->saveOrUpdate(atendimento());
    EXPECT_EQ(sinc->chamadas, std::vector<std::string>{"post"});
    EXPECT_EQ(a.versao, 2);
    EXPECT_EQ(a.atendimento->versao, 2);
    // The counter sale took number 1 and the tab gets 2: both kinds of sale draw from the same
    // series for the device.
    EXPECT_EQ(a.codigoVenda, 2);
    // Passes the returned record, which now counts as stored, and so goes out as a PUT. Saving a
    // freshly built tab here would be a second POST.
    a = service->saveOrUpdate(a);
    EXPECT_EQ(sinc->chamadas, (std::vector<std::string>{"post", "put"}));
    EXPECT_EQ(a.versao, 3);
    EXPECT_EQ(a.atendimento->versao, 3);
    // Read back from the database because the fake's answer came without operators. If the service
    // stored that answer unchanged, the name checked below would be gone.
    const auto lida = service->getById(*a.base.id);
    ASSERT_TRUE(lida && lida->vendaItens.size() == 1);
    ASSERT_TRUE(lida->vendaItens[0].operador.has_value());
    EXPECT_EQ(lida->vendaItens[0].operador->nome, QStringLiteral("Bia"));
    EXPECT_EQ(lida->atendimento->identificador, QStringLiteral("Mesa 4"));
    EXPECT_EQ(lida->versao, 3);
}

// A failed call to the base writes nothing; an active base with no sale service bound refuses.
TEST_F(VendaServiceTest, FailedRemoteCallWritesNothing)
{
    ativarBase();
    sinc->falhar = true;
    const VendaDto a = atendimento();
    EXPECT_EQ(mensagemDe([&] { service->saveOrUpdate(a); }), QStringLiteral("Não foi possível conectar ao servidor."));
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
    // The record is still new after the failure, so saving it again would once more be a first
    // save.
    EXPECT_TRUE(a.base.isNew());
    // Clearing the member is not enough, as the existing service keeps its own pointer to the
    // recorder; criar() builds one without a sale service for the base.
    sinc = nullptr;
    criar();
    EXPECT_EQ(mensagemDe([&] { service->saveOrUpdate(delivery()); }),
              QStringLiteral("A base centralizada está ativa, mas o envio de vendas a ela não está disponível."));
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
}

// Store-credit receivables are written in the sale's transaction, numbered with the sale; a
// failing receivable leaves nothing of the sale.
TEST_F(VendaServiceTest, ReceivablesGoWithTheSale)
{
    VendaDto v = venda({item(QStringLiteral("p"), 3)});
    v.codigoVenda.reset();
    v.cliente = VendaClienteDto{};
    v.cliente->idCliente = QStringLiteral("cli");
    v.cliente->nomeCliente = QStringLiteral("Ana");
    v.pagamento.formasPagamento.clear();
    for (int n = 0; n < 2; ++n) {
        auto p = pagamento(EnumFormaPagamento::crediario, 15);
        // The first payment falls due in 60 days and the second in 30, so they are given in
        // reverse order of due date.
        p.vencimento = QDateTime::currentDateTime().addDays(30 * (2 - n));
        v.pagamento.formasPagamento.append(p);
    }

    auto falhas = std::make_shared<ContasGravador>(sinc);
    falhas->falhar = true;
    criar(falhas);
    EXPECT_EQ(mensagemDe([&] { service->saveOrUpdate(v); }), QStringLiteral("Falha ao salvar um registro de conta."));
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
    EXPECT_EQ(contar(QStringLiteral("conta_pagar_receber")), 0);
    // The three units taken by the failed save are back, which shows that the stock movement is
    // part of the same transaction.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 100.0);

    falhas->falhar = false;
    const VendaDto salva = service->saveOrUpdate(v);
    ASSERT_EQ(salva.contasPagarReceber.size(), 2);
    // Device 1 padded to three digits, sale number 1, then instalment 1 of 2. The failed attempt
    // left no gap: the sale still gets number 1.
    EXPECT_EQ(salva.contasPagarReceber[0].documento, QStringLiteral("001.1-1/2"));
    EXPECT_EQ(salva.contasPagarReceber[1].documento, QStringLiteral("001.1-2/2"));
    EXPECT_EQ(contar(QStringLiteral("conta_pagar_receber"), QStringLiteral("id_venda IS NOT NULL")), 2);
    // Saved again (through the synchronisation's update road), no receivable is duplicated.
    ativarBase();
    service->saveOrUpdate(salva);
    EXPECT_EQ(contar(QStringLiteral("conta_pagar_receber")), 2);

    // Deleting the sale soft-deletes its open receivables in the same transaction.
    service->deleteVenda(salva);
    EXPECT_EQ(contar(QStringLiteral("conta_pagar_receber"), QStringLiteral("data_hora_deletado IS NULL")), 0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 100.0);
}

// The receivables are prepared before any remote call and written in the sale's one transaction;
// a receivable that travels to the base carries its document, so a counter sale is numbered first
// then; a failed remote call writes nothing.
TEST_F(VendaServiceTest, ReceivablesArePreparedBeforeTheRemoteCall)
{
    ativarBase();
    auto contas = std::make_shared<ContasGravador>(sinc);
    criar(contas);
    // Takes the sale by value and keeps a customer it already has, adding the stored id. One
    // payment covers the whole total, so the document ends in 1/1.
    auto comCrediario = [](VendaDto v) {
        v.cliente = v.cliente.value_or(VendaClienteDto{});
        v.cliente->idCliente = QStringLiteral("cli");
        v.cliente->nomeCliente = QStringLiteral("Ana");
        v.pagamento.formasPagamento.clear();
        auto p = pagamento(EnumFormaPagamento::crediario, v.valorTotal);
        p.vencimento = QDateTime::currentDateTime().addDays(30);
        v.pagamento.formasPagamento.append(p);
        return v;
    };

    sinc->falhar = true;
    EXPECT_THROW(service->saveOrUpdate(comCrediario(delivery())), AppException);
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
    EXPECT_EQ(contar(QStringLiteral("conta_pagar_receber")), 0);

    sinc->falhar = false;
    sinc->chamadas.clear();
    const VendaDto d = service->saveOrUpdate(comCrediario(delivery()));
    // The sale is posted before its receivables are sent, and the local write of the receivables
    // comes after both remote calls, so a refusal by the base finds nothing to undo here.
    EXPECT_EQ(sinc->chamadas, (std::vector<std::string>{"preparar", "post", "enviar", "salvar"}));
    ASSERT_EQ(d.contasPagarReceber.size(), 1);
    // Built from the number the service returned, so the test does not depend on whether the
    // failed attempt before it used one up.
    const QString docDelivery = QStringLiteral("001.%1-1/1").arg(*d.codigoVenda);
    EXPECT_EQ(contas->documentosEnviados.back(), docDelivery);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT documento FROM conta_pagar_receber WHERE id_venda = ?"), {*d.base.id}).toString(),
              docDelivery);

    sinc->chamadas.clear();
    VendaDto balcao = comCrediario(venda({item(QStringLiteral("p"), 2)}));
    balcao.codigoVenda.reset();
    const VendaDto b = service->saveOrUpdate(balcao);
    // There is no post in the list: the counter sale stays local even though its receivable
    // travels to the base.
    EXPECT_EQ(sinc->chamadas, (std::vector<std::string>{"preparar", "enviar", "salvar"}));
    EXPECT_EQ(contas->documentosEnviados.back(), QStringLiteral("001.%1-1/1").arg(*b.codigoVenda));
    EXPECT_EQ(contar(QStringLiteral("conta_pagar_receber")), 2);
}

// Cancelling checks that the sale can be deleted before the note is cancelled, and deletes the
// receivables and the sale together.
TEST_F(VendaServiceTest, CancelChecksDeletabilityBeforeTheNote)
{
    VendaDto semId;
    EXPECT_EQ(mensagemDe([&] { service->cancelar(semId); }), QStringLiteral("Negociação não cadastrada."));

    // The sale is about to name the note 'nf-1', which has no row, so foreign key checks are
    // turned off. SQLite ignores this setting inside a transaction, hence the separate statement
    // before the save.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    VendaDto v = service->saveOrUpdate(venda({item(QStringLiteral("p"), 1)}));
    db().execute(QStringLiteral("UPDATE venda SET id_nota_fiscal = 'nf-1'"));
    v.idNotaFiscal = QStringLiteral("nf-1");
    VendaDto deOutro = v;
    deOutro.idDispositivo = QStringLiteral("outro-dispositivo");
    EXPECT_EQ(mensagemDe([&] { service->cancelar(deOutro); }), QStringLiteral("Não é possível excluir uma venda de outro dispositivo."));
    // The register opens one minute from now, so the sale just saved lies before the opening and
    // counts as belonging to a register already closed.
    abrirCaixa(DbTime::toText(QDateTime::currentDateTime().addSecs(60)));
    EXPECT_EQ(mensagemDe([&] { service->cancelar(v); }), QStringLiteral("Não é possível excluir uma venda de um caixa já fechado."));
    EXPECT_TRUE(notas->canceladas.empty());
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 1);

    // Takes away the opening added above, so the date rule no longer stands in the way; one dated
    // before 2001 would stay.
    db().execute(QStringLiteral("DELETE FROM fechamento_caixa WHERE data_abertura > '2001'"));
    notas->protocolo = false;
    service->cancelar(v);
    // The note was asked for exactly once, so the two refused attempts above never got as far as
    // the note. Without a protocol the sale stays live.
    EXPECT_EQ(notas->canceladas.size(), 1u);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 1);

    notas->protocolo = true;
    v.vendaCancelada = true;
    service->cancelar(v);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NOT NULL AND cancelada_pelo_usuario = 1")), 1);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 100.0);
}

// The checks before finishing, after the sale rules.
TEST_F(VendaServiceTest, FinishingChecks)
{
    // mudar turns a valid sale into the case, and an empty mensagem means that the sale must still
    // pass.
    struct Caso {
        const char* nome;
        std::function<void(VendaDto&)> mudar;
        QString mensagem;
    };
    const QDateTime criado(QDate(2026, 3, 6), QTime(19, 0));
    const std::vector<Caso> casos = {
        {"card total equal passes", [](VendaDto& v) { v.pagamento.formasPagamento[0].formaPagamento = EnumFormaPagamento::cartaoDebito; }, {}},
        {"card total one cent above",
         [](VendaDto& v) {
             v.pagamento.formasPagamento[0].formaPagamento = EnumFormaPagamento::cartaoCredito;
             v.pagamento.formasPagamento[0].valor += 0.01;
         },
         QStringLiteral("O valor pago em \"Cartão\" não pode ultrapassar o valor total da negociação.")},
        {"deleted card payment not counted",
         [](VendaDto& v) {
             auto p = v.pagamento.formasPagamento[0];
             p.formaPagamento = EnumFormaPagamento::valeRefeicao;
             p.base.dataHoraDeletado = QDateTime::currentDateTime();
             v.pagamento.formasPagamento.append(p);
         },
         {}},
        {"pending payment order",
         [](VendaDto& v) { v.ordensPagamento.push_back(VendaOrdemPagamentoDto{{}, 7, {}, EnumStatusOrdemPagamento::pendente, {}}); },
         QStringLiteral("Existem ordens de pagamento pendentes na negociação.")},
        {"finished one hour before creation passes",
         [criado](VendaDto& v) {
             v.base.dataHoraCriado = criado;
             v.dataHoraFinalizada = criado.addSecs(-3600);
         },
         {}},
        {"one second earlier fails",
         [criado](VendaDto& v) {
             v.base.dataHoraCriado = criado;
             // With creation at 19:00:00, a finish at 18:00:00 is just within the hour and passes,
             // while this one at 17:59:59 is refused.
             v.dataHoraFinalizada = criado.addSecs(-3601);
         },
         QStringLiteral("A data e hora do dispositivo estão anteriores à data e hora de criação da venda (registrada em 2026-03-06 "
                        "19:00:00). Verifique se estão corretas. É permitida uma diferença de até 1 hora.")},
    };
    for (const auto& c : casos) {
        // A new sale for each case, so one change cannot influence the next.
        VendaDto v = venda({item(QStringLiteral("p"), 1)});
        c.mudar(v);
        EXPECT_EQ(mensagemDe([&] { service->validarVenda(v); }), c.mensagem) << c.nome;
    }

    // A delivery whose stored payment was dropped from the record being saved.
    VendaDto d = service->saveOrUpdate(delivery());
    // The payment leaves the record without being marked as deleted. The service finds the
    // difference against the stored rows and refuses, so the payment is not lost silently.
    d.pagamento.formasPagamento.clear();
    EXPECT_EQ(mensagemDe([&] { service->validarVenda(d); }),
              QStringLiteral("Não é possível salvar a negociação, pois existem formas de pagamento não carregadas."));
    // The list holds this one event and no more, so the refusals in the loop above reported
    // nothing to the analytics.
    EXPECT_EQ(analytics->eventos, std::vector<QString>{QStringLiteral("vendaComFormasPagamentoIndevidas")});
}

// Numbers are handed out by the service: a delivery waiting on a slow server holds its number
// but not the database, so a counter sale saved meanwhile is not held up and gets the next one.
TEST_F(VendaServiceTest, CounterSaleIsNotHeldByASlowSharedSave)
{
    ativarBase();
    sinc->segurarPost = true;
    sinc->espera = sinc->liberar.get_future().share();
    auto entrou = sinc->entrou.get_future();
    std::future<VendaDto> lento = std::async(std::launch::async, [&] { return service->saveOrUpdate(delivery()); });
    // Once post is entered, the delivery has its number but no row yet. The wait is bounded so
    // that a save which never reaches the base shows up as a failed assertion.
    ASSERT_EQ(entrou.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    VendaDto balcao = venda({item(QStringLiteral("p"), 1)});
    balcao.codigoVenda.reset();
    const VendaDto salva = service->saveOrUpdate(balcao);
    EXPECT_EQ(contar(QStringLiteral("venda")), 1);
    sinc->liberar.set_value();
    // get() joins the other thread and would rethrow its exception here. The delivery has number 1
    // although its row was written after that of sale 2.
    const VendaDto d = lento.get();
    EXPECT_EQ(d.codigoVenda, 1);
    EXPECT_EQ(salva.codigoVenda, 2);
    EXPECT_EQ(contar(QStringLiteral("venda")), 2);
}

// Merging tabs: the base first, then one local transaction; a failed call changes nothing.
TEST_F(VendaServiceTest, MergeOfTabs)
{
    ativarBase();
    VendaDto t1 = service->saveOrUpdate(atendimento());
    VendaDto t2 = service->saveOrUpdate(atendimento());
    sinc->chamadas.clear();

    VendaDto nova = atendimento();
    nova.finalizacaoAtendimentos = true;
    // The id is fixed in advance because the transfer record below has to name this item before
    // the sale is saved.
    nova.vendaItens[0].base.id = QStringLiteral("item-novo");
    VendaItemTransferenciaDto tr;
    tr.idVendaOriginal = t1.base.id;
    tr.idVendaItem = QStringLiteral("item-novo");
    tr.dataHoraAberturaVendaOriginal = *t1.base.dataHoraCriado;
    tr.qtd = 1;
    tr.operacao = EnumOperacaoTransferencia::finalizacaoAtendimentos;
    nova.vendaItens[0].vendaItemTransferencia = tr;

    sinc->falhar = true;
    // The second argument lists the tabs that the new sale replaces. After the failure both are
    // still live and the merged sale does not exist.
    EXPECT_THROW(service->saveOrUpdate(nova, {t1, t2}), AppException);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 2);

    sinc->falhar = false;
    const VendaDto salva = service->saveOrUpdate(nova, {t1, t2});
    EXPECT_EQ(sinc->chamadas.back(), "finalizarAtendimentos");
    ASSERT_EQ(sinc->ultimasDeletadas.size(), 2u);
    EXPECT_TRUE(sinc->ultimasDeletadas[0].base.isDeleted());
    // The tabs travel to the base already marked as deleted and with their version raised by one,
    // just like an ordinary change.
    EXPECT_EQ(sinc->ultimasDeletadas[0].versao, t1.versao + 1);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 1);
    EXPECT_EQ(contar(QStringLiteral("venda_item_transferencia")), 1);
    EXPECT_EQ(service->getById(*salva.base.id)->vendaItens[0].vendaItemTransferencia->idVendaOriginal, t1.base.id);
    // The two merged tabs no longer hold any stock, so only the unit of the new sale is out: 100 -
    // 1 = 99.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 99.0);
}

// The delivery status change sends five operations; an empty answer fails and nothing changes.
TEST_F(VendaServiceTest, DeliveryStatusPatch)
{
    VendaDto d = service->saveOrUpdate(delivery());
    // Switched on after the delivery is stored, so the patch is what this part of the test puts
    // under the remote answer.
    ativarBase();
    d.delivery->status = EnumDeliveryPedidoStatus::emPreparo;
    const int versao = d.versao;
    // respostaPatch is still empty. The document is sent and recorded, but the version of d and
    // the stored status stay as they were.
    EXPECT_THROW(service->updateStatusPedidoDelivery(d), AppException);
    EXPECT_EQ(d.versao, versao);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT delivery_status FROM venda")).toInt(), 1);
    ASSERT_EQ(sinc->patches.size(), 1u);
    const auto json = sinc->patches[0].toJson();
    const auto& ops = json["JsonPatchDocument"];
    ASSERT_EQ(ops.size(), 5u);
    // The number that opens a path is the position of the operation in the document, not of a
    // record. Ids runs parallel to it, with one id for each operation.
    EXPECT_EQ(ops[0]["path"], "0/Versao");
    EXPECT_EQ(ops[0]["value"], versao + 1);
    EXPECT_EQ(ops[1]["path"], "1/DeliveryStatus");
    EXPECT_EQ(ops[1]["value"], 2);
    EXPECT_EQ(ops[3]["value"], nullptr);
    EXPECT_EQ(ops[4]["path"], "4/Observacao");
    EXPECT_EQ(json["Ids"].size(), 5u);

    VendaDto resposta = d;
    resposta.delivery->status = EnumDeliveryPedidoStatus::emPreparo;
    resposta.versao = versao + 1;
    sinc->respostaPatch = {resposta};
    service->updateStatusPedidoDelivery(d);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT delivery_status FROM venda")).toInt(), 2);
    EXPECT_EQ(d.versao, versao + 1);
}

// The payment-order change patches the order's position in the sale; an order the sale does not
// hold fails before anything is sent or written.
TEST_F(VendaServiceTest, PaymentOrderPatch)
{
    VendaDto d = delivery();
    d.ordensPagamento.push_back(VendaOrdemPagamentoDto::novo({}, 11, {}, EnumStatusOrdemPagamento::finalizada, QStringLiteral("POS 1")));
    d.ordensPagamento.push_back(VendaOrdemPagamentoDto::novo({}, 12, {}, EnumStatusOrdemPagamento::pendente, QStringLiteral("POS 2")));
    d = service->saveOrUpdate(d);
    ativarBase();
    const int versao = d.versao;

    // A copy of a real order in which just idOrdemPagamento differs. It is still refused, so
    // membership is decided by that number and not by the row id.
    VendaOrdemPagamentoDto estranha = d.ordensPagamento[1];
    estranha.idOrdemPagamento = 99;
    EXPECT_EQ(mensagemDe([&] { service->atualizarVendaOrdemPagamento(d, estranha); }),
              QStringLiteral("A ordem de pagamento não pertence a esta negociação."));
    EXPECT_TRUE(sinc->patches.empty());

    VendaOrdemPagamentoDto cancelada = d.ordensPagamento[1];
    cancelada.status = EnumStatusOrdemPagamento::cancelada;
    EXPECT_THROW(service->atualizarVendaOrdemPagamento(d, cancelada), AppException);  // empty answer
    EXPECT_EQ(d.versao, versao);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM venda_ordem_pagamento WHERE id_ordem_pagamento = 12")).toInt(), 0);

    // The answer carries the old version, yet d ends at versao + 1: the raise comes from the
    // service, not from the reply.
    sinc->respostaPatch = {d};
    service->atualizarVendaOrdemPagamento(d, cancelada);
    ASSERT_EQ(sinc->patches.size(), 2u);
    const auto json = sinc->patches[1].toJson();
    const auto& ops = json["JsonPatchDocument"];
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0]["path"], "0/Versao");
    EXPECT_EQ(ops[0]["value"], versao + 1);
    // The first 1 is the position of the operation and the second that of the order in the sale,
    // where order 12 comes after order 11.
    EXPECT_EQ(ops[1]["path"], "1/OrdensPagamento/1/Status");
    EXPECT_EQ(ops[1]["value"], 2);
    ASSERT_EQ(json["Ids"].size(), 2u);
    // The second operation also names the sale's id, since the order is reached through its path
    // inside the sale.
    EXPECT_EQ(json["Ids"][1], d.base.id->toStdString());
    EXPECT_EQ(d.versao, versao + 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM venda_ordem_pagamento WHERE id_ordem_pagamento = 12")).toInt(), 2);
}

// The device code can change while the service lives (the centralised base hands out another):
// each device numbers its own sales from its highest stored number.
TEST_F(VendaServiceTest, SaleNumbersFollowTheCurrentDeviceCode)
{
    // Clears both codes, so the number and the device code have to be assigned by the service at
    // each save.
    auto balcao = [&] {
        VendaDto v = venda({item(QStringLiteral("p"), 1)});
        v.codigoVenda.reset();
        v.codigoDispositivo.reset();
        return service->saveOrUpdate(v);
    };
    db().execute(QStringLiteral("UPDATE base_centralizada SET codigo_dispositivo = 7"));
    for (int esperado : {1, 2}) {
        const VendaDto v = balcao();
        EXPECT_EQ(v.codigoDispositivo, 7);
        EXPECT_EQ(v.codigoVenda, esperado);
    }
    db().execute(QStringLiteral("UPDATE base_centralizada SET codigo_dispositivo = 3"));
    const VendaDto primeira = balcao();
    EXPECT_EQ(primeira.codigoDispositivo, 3);
    EXPECT_EQ(primeira.codigoVenda, 1);
    // Back on 7: after its own highest number, with no duplicate.
    db().execute(QStringLiteral("UPDATE base_centralizada SET codigo_dispositivo = 7"));
    // Device 7 had reached 2, so it goes on with 3 although device 3 was numbered in between. The
    // four rows are three sales of device 7 and one of device 3.
    EXPECT_EQ(balcao().codigoVenda, 3);
    EXPECT_EQ(contar(QStringLiteral("venda")), 4);
}
