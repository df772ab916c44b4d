/*
 * Tests card charges and reversals between the sale and a payment terminal, through a scripted
 * fake of the hub. A test sets aoInvocar, which sees the requests the code sends and answers with
 * named events, at once or by timers; the test then waits for the started task and checks its
 * outcome, the requests counted by target and the dialogs. The first fixture drives the charge
 * service directly, and those built on it add a host window, a stored terminal, a printer that can
 * fail and a child process to kill. On-screen charges can leave a row in transacao_pendente, so
 * tests with several rounds must clear it or answer the question it raises.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include "component_test.h"
#include "modules/pagamento_integrado/components/pdv_pagamento_integrado_transacao.h"
#include "modules/pagamento_integrado/services/pagamento_hub_cobranca_service.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "shared/components/dialogs/default_dialog.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "pagamento_integrado_test_support.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "modules/pagamento_integrado/components/parcelamento_dialog.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/extensions/double_extension.h"
#include <QPropertyAnimation>
#include <QPushButton>

using namespace pagamento_teste;

namespace {

// Wraps the dialog controller in the set of callbacks the charge service takes. The lambdas hold a
// reference, so the controller must outlive the charge.
DialogoCobranca adaptar(LoadingDialogController& c)
{
    DialogoCobranca d;
    d.setMessage = [&c](const QString& t) { c.setMessage(t); };
    d.cancelando = [&c] { return c.cancelado(); };
    d.setCancel = [&c](bool v) { c.setCancel(v); };
    d.setOnCancel = [&c](std::function<void()> f) { c.setOnCancel(std::move(f)); };
    return d;
}

// Turns a task's error into text to compare. No error gives an empty string; an exception other
// than AppException is not caught and fails the test with its own type.
QString mensagemCobranca(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    }
    return {};
}

// The terminal's approval of the request it received, as the hub relays it.
QByteArray aprovacao(const QString& pedidoJson, const QString& aut = QStringLiteral("AUT123"), double valor = -1)
{
    // The reply echoes the request's own serials, connection and external code, since a charge
    // ignores approvals that differ in them. The request's numeroParcelas returns under the name
    // parcelas. A negative valor, the default, echoes the amount asked; passing 30.11 makes the
    // approval disagree with a request of 30.1.
    const QJsonObject p = QJsonDocument::fromJson(pedidoJson.toUtf8()).object();
    QJsonObject t{{QStringLiteral("serialPOS"), p.value(QStringLiteral("serialPOS"))},
                  {QStringLiteral("serialCliente"), p.value(QStringLiteral("serialCliente"))},
                  {QStringLiteral("origemConexaoId"), p.value(QStringLiteral("origemConexaoId"))},
                  {QStringLiteral("valor"), valor >= 0 ? valor : p.value(QStringLiteral("valor")).toDouble()},
                  {QStringLiteral("id"), QStringLiteral("tx-") + aut},
                  {QStringLiteral("codigoAutorizacao"), aut},
                  {QStringLiteral("codigoTransacao"), QStringLiteral("CT1")},
                  {QStringLiteral("nsu"), QStringLiteral("NSU9")},
                  {QStringLiteral("tipoParcelamento"), p.value(QStringLiteral("tipoParcelamento"))},
                  {QStringLiteral("parcelas"), p.value(QStringLiteral("numeroParcelas"))},
                  {QStringLiteral("nomeAdquirente"), QStringLiteral("Stone")},
                  {QStringLiteral("bandeiraCartao"), 2},
                  {QStringLiteral("codigoExterno"), p.value(QStringLiteral("codigoExterno"))},
                  {QStringLiteral("cnpjInstituicaoFinanceira"), QStringLiteral("16501555000157")},
                  {QStringLiteral("dataHoraCriado"), QStringLiteral("2026-12-17T10:00:00")},
                  {QStringLiteral("tipo"), p.value(QStringLiteral("tipo"))},
                  {QStringLiteral("serialDispositivo"), QStringLiteral("DEV-1")}};
    return QJsonDocument(t).toJson(QJsonDocument::Compact);
}

// Base fixture: a terminal, a payment request of 30.1 in 3 instalments and helpers that run one
// charge against the fake. The service is a member so that it is still there if a wait gives up
// before its task is done.
class CobrancaHubTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        terminal.base.id = QStringLiteral("pos-row-1");
        terminal.nome = QStringLiteral("Caixa 2");
        terminal.serial = QStringLiteral("POS-77");
        pedido.valor = 30.1;
        pedido.tipo = 1;
        pedido.codigoExterno = QStringLiteral("pagamento-1");
        pedido.tipoParcelamento = EnumTipoParcelamentoPos::parceladoEmissor;
        pedido.numeroParcelas = 3;
    }
    // Creates a hub by running the asynchronous factory to its end. Yields null if that fails or
    // takes over 5 s, so callers check the pointer first.
    std::shared_ptr<PagamentoHub> hub()
    {
        auto o = startTask(PagamentoHub::novo(dependencias()));
        waitUntil([o] { return o->done; }, 5000);
        return o->value.value_or(nullptr);
    }
    // Runs one charge and returns its outcome. The first time is how long the charge waits for
    // news from the terminal, and status messages restart it. The outcome may still be unfinished
    // when the 6 s limit passes, so tests assert done before reading the value.
    std::shared_ptr<Outcome<TransacaoHubDto>> cobrar(TemposCobrancaHub tempos = {400, 300})
    {
        auto h = hub();
        EXPECT_TRUE(h);
        servico = std::make_unique<PagamentoHubCobrancaService>(pedido, terminal, h, tempos);
        // Notices are collected as "title: message", which lets one string comparison check both
        // parts.
        auto o = startTask(servico->cobrar(adaptar(dialogo), [this](const QString& m, const QString& t) { avisos << t + QStringLiteral(": ") + m; }));
        waitUntil([o] { return o->done; }, 6000);
        return o;
    }
    int invocacoes(const QString& alvo) const
    {
        int n = 0;
        // Adds 1 for each recorded request whose target matches. The count covers the life of the
        // current fake, so replacing the fake or clearing its list starts it again from zero.
        for (const auto& i : fake->invocacoes) n += i.target == alvo;
        return n;
    }
    PagamentoIntegradoPOSDto terminal;
    PagamentoHubDto pedido;
    LoadingDialogController dialogo{QStringLiteral("Aguarde...")};
    std::unique_ptr<PagamentoHubCobrancaService> servico;
    QStringList avisos;
};

TEST_F(CobrancaHubTest, AnApprovalAfterStatusMessagesIsTheResult)
{
    QStringList mensagens;
    fake->aoInvocar = [&](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarPagamento")) return;
        // A blank status must not blank the dialog: the text sampled 250 ms later is expected to
        // be "PROCESSANDO".
        f.enviarEvento(inv.userId, QStringLiteral("StatusPagamento"), R"({"mensagem":"  "})");
        // The timers use the fake as context, so they are dropped if it is destroyed first. The
        // request is captured by value because the callback's reference need not last until the
        // timer fires. News comes at 0, 250 and 550 ms, so no gap reaches the 400 ms wait although
        // the whole charge takes longer than that.
        QTimer::singleShot(250, &f, [&f, inv, &mensagens, this] {
            mensagens << dialogo.message.peek();
            f.enviarEvento(inv.userId, QStringLiteral("StatusPagamento"), R"({"mensagem":"Insira o cartão"})");
            f.enviarEvento(inv.userId, QStringLiteral("Aviso"), R"({"mensagem":"Cartão com chip","titulo":"Atenção","codigo":"x"})");
        });
        QTimer::singleShot(550, &f, [&f, inv] {
            // Approvals for another payment, terminal or connection are not this one's.
            for (const auto& [chave, valor] : {std::pair{"codigoExterno", "outro-pagamento"}, std::pair{"serialPOS", "POS-OUTRO"},
                                                std::pair{"origemConexaoId", "group_outra"}}) {
                // Each stray approval differs in a single field and carries the code ALHEIA.
                // Accepting one by mistake would therefore show up in the authorization code
                // checked at the end.
                QJsonObject o = QJsonDocument::fromJson(aprovacao(inv.json, QStringLiteral("ALHEIA"))).object();
                o.insert(QLatin1String(chave), QString::fromLatin1(valor));
                f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), QJsonDocument(o).toJson(QJsonDocument::Compact));
            }
            f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
            // A second approval for the same payment arrives right behind the first and must not
            // replace it.
            f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json, QStringLiteral("SEGUNDA")));
        });
    };
    auto o = cobrar();
    ASSERT_TRUE(o->done);
    ASSERT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
    EXPECT_EQ(o->value->codigoAutorizacao, QStringLiteral("AUT123"));  // the first approval
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("PROCESSANDO")});
    EXPECT_EQ(dialogo.message.peek(), QStringLiteral("Insira o cartão"));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Atenção: Cartão com chip")});
    ASSERT_EQ(invocacoes(QStringLiteral("SolicitarPagamento")), 1);
    const QString u = fake->invocacoes[0].userId;
    // The whole text is compared, so field order and number format count too. The connection's
    // origin must equal the user id under which the fake received the request.
    EXPECT_EQ(fake->invocacoes[0].json,
              QStringLiteral(R"({"serialPOS":"POS-77","serialCliente":"serial-do-caixa","origemConexaoId":"%1","valor":30.1,"tipo":1,)"
                             R"("codigoExterno":"pagamento-1","tipoParcelamento":3,"numeroParcelas":3,)"
                             R"("pdv":{"codigo":1,"nome":"Tarmelo","versao":"9.9.9"}})")
                  .arg(u));
    // An approved charge must not send an abort, which could undo a payment already taken, and it
    // has to close its connection.
    EXPECT_EQ(invocacoes(QStringLiteral("AbortarPagamento")), 0);
    EXPECT_TRUE(waitUntil([&] { return fake->conexoesAbertas() == 0; }));

    // The sale's record of it.
    const VendaFormaPagamentoTransacaoDto d = transacaoHubParaVenda(*o->value, terminal);
    EXPECT_EQ(d.idTransacao, QStringLiteral("tx-AUT123"));
    EXPECT_EQ(d.nsuTransacao, QStringLiteral("NSU9"));
    EXPECT_EQ(d.parcela, 3);
    EXPECT_EQ(d.tipoParcelamento, posquin::EnumTipoParcelamentoPos::parceladoEmissor);
    EXPECT_EQ(d.modeloPos, posquin::EnumModeloPOS::stone);
    EXPECT_EQ(d.idVendaFormaPagamento, QStringLiteral("pagamento-1"));
    EXPECT_EQ(d.idConfigPagamentoIntegradoPos, QStringLiteral("pos-row-1"));
    EXPECT_EQ(d.serialPagamentoIntegradoAplicativo, QStringLiteral("POS-77"));
    EXPECT_EQ(d.serialDispositivo, QStringLiteral("DEV-1"));
    // The acquirer's name selects the terminal model stored with the sale. A name outside the
    // known ones must raise an error rather than be stored under some default model.
    TransacaoHubDto outra = *o->value;
    outra.nomeAdquirente = QStringLiteral("Banco X");
    try {
        (void)transacaoHubParaVenda(outra, terminal);
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Adquirente desconhecida na transação: \"Banco X\"."));
    }
}

// Runs one table of endings through the same steps. Whatever the ending, the hub must finish
// disconnected and announce it exactly once.
TEST_F(CobrancaHubTest, FailuresEndTheChargeAndDisposeTheHubOnce)
{
    using Roteiro = std::function<void(test_support::FakePagamentoHub&, const test_support::InvocacaoHub&)>;
    // One ending: the fake's script, whether the operator cancels, the error text expected and how
    // many aborts the terminal should receive.
    struct Caso {
        const char* nome;
        Roteiro roteiro;
        bool cancelar;
        QString mensagem;
        int abortos;
    };
    // Added where the outcome at the terminal is unknown, after silence or a lost connection. A
    // decline or an answered cancellation leaves no such doubt, so those texts stand alone.
    const QString verifique = QStringLiteral("\nVerifique no POS se o pagamento foi aprovado antes de tentar novamente.");
    const std::vector<Caso> casos{
        {"recusado pelo terminal",
         [](auto& f, auto& inv) {
             // The script checks the target because it is called for the other requests as well;
             // without the check it would also answer an abort.
             if (inv.target == QLatin1String("SolicitarPagamento"))
                 f.enviarEvento(inv.userId, QStringLiteral("Erro"), R"({"mensagem":"Transação negada."})");
         },
         false, QStringLiteral("Transação negada."), 0},
        {"silencio: tempo excedido, um abort", [](auto&, auto&) {}, false, QStringLiteral("A operação excedeu o tempo limite.") + verifique, 1},
        {"conexao derrubada", [](auto& f, auto& inv) { if (inv.target == QLatin1String("SolicitarPagamento")) f.derrubar(inv.userId); }, false,
         QStringLiteral("A conexão com o serviço foi perdida.") + verifique, 1},
        {"cancelado e o terminal confirma",
         [](auto& f, auto& inv) {
             // The terminal confirms an abort through the same "Erro" event that carries a
             // decline, so the text of that event becomes the charge's error.
             if (inv.target == QLatin1String("AbortarPagamento"))
                 f.enviarEvento(inv.userId, QStringLiteral("Erro"), R"({"mensagem":"Pagamento abortado."})");
         },
         true, QStringLiteral("Pagamento abortado."), 1},
        {"cancelado sem resposta", [](auto&, auto&) {}, true, QStringLiteral("Tempo excedido durante a solicitação de cancelamento."), 1},
    };
    for (const Caso& c : casos) {
        // A new fake for each case brings the request counts back to zero, so abortos is the count
        // for this case alone.
        fake = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave);
        fake->aoInvocar = c.roteiro;
        auto h = hub();
        ASSERT_TRUE(h) << c.nome;
        int desconectados = 0;
        QObject::connect(h.get(), &PagamentoHub::onDesconectado, [&] { ++desconectados; });
        // Cases with a cancellation get a 2000 ms wait so that a timeout cannot end the charge
        // before the operator cancels. The others use 300 ms to reach the timeout quickly.
        PagamentoHubCobrancaService s(pedido, terminal, h, {c.cancelar ? 2000 : 300, 250});
        LoadingDialogController d(QStringLiteral("Aguarde..."));
        auto o = startTask(s.cobrar(adaptar(d), {}));
        if (c.cancelar) {
            // Cancelling waits until the request has reached the fake. Otherwise the case might
            // cancel a charge that was never sent, and an abort would not be expected.
            waitUntil([&] { return invocacoes(QStringLiteral("SolicitarPagamento")) == 1; });
            d.setMessage(QStringLiteral("Cancelando, aguarde..."));
            d.setCancel(true);
        }
        waitUntil([o] { return o->done; }, 6000);
        ASSERT_TRUE(o->done) << c.nome;
        EXPECT_EQ(mensagemCobranca(o->error), c.mensagem) << c.nome;
        // Pending events are let through before counting, so that a second abort or a repeated
        // disconnect signal would be seen.
        settle();
        EXPECT_EQ(invocacoes(QStringLiteral("AbortarPagamento")), c.abortos) << c.nome;
        EXPECT_EQ(desconectados, 1) << c.nome;
        EXPECT_EQ(h->conexao().estado(), SignalRHubConnection::Estado::desconectado) << c.nome;
    }
}

TEST_F(CobrancaHubTest, StatusMessagesKeepTheWaitGoing)
{
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarPagamento")) return;
        // The messages are 150 ms apart, inside the 250 ms wait, and the approval comes 150 ms
        // after the last. At 900 ms in all, the charge succeeds only if each message restarts the
        // wait.
        for (int ms : {150, 300, 450, 600, 750})
            QTimer::singleShot(ms, &f, [&f, inv] { f.enviarEvento(inv.userId, QStringLiteral("StatusPagamento"), R"({"mensagem":"Processando"})"); });
        QTimer::singleShot(900, &f, [&f, inv] { f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json)); });
    };
    auto o = cobrar({250, 1000});  // three windows would have ended without the messages
    ASSERT_TRUE(o->done);
    EXPECT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
}

TEST_F(CobrancaHubTest, ACancellationWaitsForItsOwnTransaction)
{
    // The transaction to reverse. Its authorization code AUT1 is what tells its confirmation apart
    // from the stray one the fake sends first.
    TransacaoHubDto t;
    t.id = QStringLiteral("tx-1");
    t.codigoAutorizacao = QStringLiteral("AUT1");
    t.nsu = QStringLiteral("N");
    t.valor = 10;
    t.nomeAdquirente = QStringLiteral("Stone");
    t.codigoExterno = QStringLiteral("trans-row");
    t.dataHoraCriado = QDateTime::currentDateTime();
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarExclusaoPagamento")) return;
        // The fake confirms by returning the request with a cancellation time added. The stray
        // copy is sent first with another code and a time one second earlier, so the time checked
        // below also proves which reply was taken.
        QJsonObject o = QJsonDocument::fromJson(inv.json.toUtf8()).object();
        QJsonObject outra = o;
        outra.insert(QStringLiteral("codigoAutorizacao"), QStringLiteral("OUTRA"));
        outra.insert(QStringLiteral("dataHoraCancelada"), QStringLiteral("2026-12-17T11:00:00"));
        f.enviarEvento(inv.userId, QStringLiteral("PagamentoExcluido"), QJsonDocument(outra).toJson());
        o.insert(QStringLiteral("dataHoraCancelada"), QStringLiteral("2026-12-17T11:00:01"));
        f.enviarEvento(inv.userId, QStringLiteral("PagamentoExcluido"), QJsonDocument(o).toJson());
    };
    auto h = hub();
    ASSERT_TRUE(h);
    PagamentoHubCancelamentoTransacaoService s(h, {500, 500});
    auto o = startTask(s.cancelarTransacao(terminal, t));
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
    ASSERT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
    EXPECT_EQ(o->value->codigoAutorizacao, QStringLiteral("AUT1"));
    EXPECT_EQ(o->value->dataHoraCancelada, QDateTime(QDate(2026, 12, 17), QTime(11, 0, 1)));
    ASSERT_EQ(fake->invocacoes.size(), 1u);
    EXPECT_TRUE(fake->invocacoes[0].json.startsWith(QStringLiteral(R"({"serialPOS":"POS-77","serialCliente":"serial-do-caixa",)")));
}

// The counter's charge: one paired terminal, a credit payment in 3 "Parcelado pelo emissor"
// chosen by keys, approved at the fake; the payment carries the transaction, brand and CNPJ.
class CobrancaNaTelaTest : public CobrancaHubTest {
protected:
    // Adds what the on-screen component needs to the base: theme, window and a terminal stored in
    // the database, with the same serial as the base fixture's terminal.
    void SetUp() override
    {
        CobrancaHubTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Replaces the beep error handler with one that does nothing, so a machine without sound
        // cannot disturb the tests. The handler is static, so TearDown has to put it back for the
        // tests that follow.
        UiSound::setBeepErrorHandler([] {});
        host.resize(1280, 720);
        host.show();
        auto t = pos(QStringLiteral("Caixa 2"), QStringLiteral("POS-77"));
        PagamentoIntegradoPOSService().saveOrUpdate(t);
    }
    void TearDown() override
    {
        // Routes left open by a test are dismissed and their events run before the base fixture
        // takes down what they may still use.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        CobrancaHubTest::TearDown();
    }
    // Leaves the id unset. Tests that need the stored id read the row back with getAll() after
    // saveOrUpdate.
    static PagamentoIntegradoPOSDto pos(const QString& nome, const QString& serial)
    {
        PagamentoIntegradoPOSDto p;
        p.nome = nome;
        p.serial = serial;
        return p;
    }
    // Builds the component with the real terminal service and a factory that connects a hub to the
    // fake. Its callbacks capture the fixture, so the component must not be used after the test
    // ends.
    std::shared_ptr<PdvPagamentoIntegradoTransacao> cobranca(TemposCobrancaHub tempos = {2000, 1000})
    {
        PdvPagamentoIntegradoTransacao::Dependencias d;
        d.pos = std::make_shared<PagamentoIntegradoPOSService>();
        d.novoHub = [this] { return PagamentoHub::novo(dependencias()); };
        d.cliente = [this] { return cliente->cliente; };
        d.contexto = [this] { return &host; };
        d.tempos = tempos;
        d.imprimir = [this](VendaFormaPagamentoDto p) -> QCoro::Task<void> {
            ++tentativasImpressao;
            if (falhasImpressao > 0) {
                --falhasImpressao;
                throw AppException(QStringLiteral("Impressora sem papel."));
            }
            impressos.push_back(p);
            co_return;
        };
        return std::make_shared<PdvPagamentoIntegradoTransacao>(std::move(d));
    }
    // Waits up to 5 s for an open dialog that has a label with exactly this text, and returns null
    // if none comes. Closed dialogs are skipped because they can still be listed while they go
    // away. If several match, the last one in the route list wins. The name hides the base
    // fixture's controller in this class.
    DefaultDialog* dialogo(const QString& titulo)
    {
        DefaultDialog* achado = nullptr;
        waitUntil([&] {
            for (ModalRoute* r : ModalRoute::openRoutes())
                if (auto* d = dynamic_cast<DefaultDialog*>(r); d && !d->isClosed())
                    for (QLabel* l : d->findChildren<QLabel*>())
                        if (l->text() == titulo) achado = d;
            return achado != nullptr;
        }, 5000);
        return achado;
    }
    void tecla(QWidget* w, Qt::Key k, const QString& texto = {})
    {
        QTest::keyClick(w, k, Qt::NoModifier);
        (void)texto;
        settle();
    }
    // Presses the button of that text in the open dialog titled `titulo`.
    bool pressionar(const QString& titulo, const QString& botao, QString* texto = nullptr)
    {
        // Returns false when the dialog or the button does not appear, so callers must assert the
        // result. The other labels' text is gathered before the click, because the click may close
        // the dialog.
        DefaultDialog* d = dialogo(titulo);
        if (!d) return false;
        if (texto) {
            texto->clear();
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->text() != titulo) *texto += l->text();
        }
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == botao) {
                QTest::mouseClick(b, Qt::LeftButton);
                settle();
                // Returns at once after the click: the list of buttons belongs to a dialog that
                // may be gone by now.
                return true;
            }
        return false;
    }
    qint64 pendentes() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM transacao_pendente")).toLongLong(); }
    QWidget host;
    std::vector<VendaFormaPagamentoDto> impressos;
    // Printing failures still to come; imprimir counts it down to zero.
    int falhasImpressao = 0;
    int tentativasImpressao = 0;
};

TEST_F(CobrancaNaTelaTest, ACreditPaymentInThreeInstalmentsIsApprovedOnThePairedTerminal)
{
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarPagamento")) return;
        f.enviarEvento(inv.userId, QStringLiteral("StatusPagamento"), R"({"mensagem":"Insira o cartão"})");
        QTimer::singleShot(100, &f, [&f, inv] { f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json)); });
    };
    // The payment has the same id as the one in the sale that the callback returns, which is how
    // the approval and the pending row are tied to it.
    VendaFormaPagamentoDto dto;
    dto.base.id = QStringLiteral("pagamento-1");
    dto.formaPagamento = EnumFormaPagamento::cartaoCredito;
    dto.valor = 30.1;
    FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(dto);
    auto c = cobranca();
    EXPECT_TRUE(c->temAplicativosVinculados());
    // The 1 and 2 are the payment's position and the number of payments, shown in the dialog as
    // "Forma de pagamento 1/2".
    auto o = startTask(c->cobrar(pagamento, 1, 2, [] { return vendaNoCartao(EnumFormaPagamento::cartaoCredito); }));

    DefaultDialog* parcelamento = dialogo(QStringLiteral("Parcelamento"));
    ASSERT_TRUE(parcelamento);
    EXPECT_TRUE(parcelamento->findChild<QLabel*>(QStringLiteral("subtituloParcelamento")));
    EXPECT_EQ(parcelamento->findChild<QLabel*>(QStringLiteral("subtituloParcelamento"))->text(), QStringLiteral("Forma de pagamento 1/2"));
    QWidget* alvo = parcelamento;
    // The key picks the third kind in the list and opens the number page at 2, the smallest number
    // accepted. The plus key then raises it to 3.
    QTest::keyClicks(alvo, QStringLiteral("3"));
    settle();
    EXPECT_EQ(parcelamento->findChild<QLabel*>(QStringLiteral("numeroParcelas"))->text(), QStringLiteral("2"));
    QTest::keyClicks(alvo, QStringLiteral("+"));
    settle();
    EXPECT_EQ(parcelamento->findChild<QLabel*>(QStringLiteral("numeroParcelas"))->text(), QStringLiteral("3"));
    // The window is resized with the dialog open. The choice must survive it, since Return below
    // still sends 3 instalments.
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        settle();
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) host.grab().save(dir + QStringLiteral("/parcelamento_%1.png").arg(tamanho.width()));
    }
    QTest::keyClick(alvo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 6000));
    ASSERT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
    // From here on the approval must have reached the payment itself: its transaction, the card
    // brand translated from the terminal's code, and the institution's CNPJ.
    ASSERT_TRUE(pagamento->transacao.peek());
    const VendaFormaPagamentoTransacaoDto t = pagamento->transacao.peek()->toDto();
    EXPECT_EQ(t.codigoAutorizacao, QStringLiteral("AUT123"));
    EXPECT_EQ(t.parcela, 3);
    EXPECT_EQ(t.tipoParcelamento, posquin::EnumTipoParcelamentoPos::parceladoEmissor);
    EXPECT_EQ(t.serialPagamentoIntegradoAplicativo, QStringLiteral("POS-77"));
    EXPECT_EQ(pagamento->bandeiraCartao.peek(), EnumBandeiraCartao::mastercard);
    EXPECT_EQ(pagamento->cnpjInstituicaoFinanceira.peek(), QStringLiteral("16501555000157"));
    ASSERT_EQ(impressos.size(), 1u);  // the terminal's receipt of the charged payment
    ASSERT_TRUE(impressos[0].transacao);
    EXPECT_EQ(impressos[0].transacao->codigoAutorizacao, QStringLiteral("AUT123"));
    ASSERT_EQ(invocacoes(QStringLiteral("SolicitarPagamento")), 1);
    // Looks for both fields side by side in the raw request, so the kind and the number chosen by
    // keys are proved to have reached the terminal together.
    EXPECT_NE(fake->invocacoes[0].json.indexOf(QStringLiteral("\"tipoParcelamento\":3,\"numeroParcelas\":3")), -1);
}

TEST_F(CobrancaNaTelaTest, AnApprovalOfAnotherAmountIsRefused)
{
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        // One centavo more than the 30.1 asked. All the other fields match, so the amount alone
        // causes the refusal.
        if (inv.target == QLatin1String("SolicitarPagamento"))
            f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json, QStringLiteral("A"), 30.11));
    };
    VendaFormaPagamentoDto dto;
    dto.base.id = QStringLiteral("pagamento-2");
    dto.formaPagamento = EnumFormaPagamento::cartaoDebito;
    dto.valor = 30.1;
    FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(dto);
    auto c = cobranca();
    // The callback's sale must contain the payment being charged, so its id is changed to match
    // the payment above.
    auto o = startTask(c->cobrar(pagamento, 1, 1, [] {
        VendaDto v = vendaNoCartao();
        v.pagamento.formasPagamento[0].base.id = QStringLiteral("pagamento-2");
        return v;
    }));
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 6000));
    EXPECT_EQ(mensagemCobranca(o->error), QStringLiteral("Transação recebida diferente da transação esperada."));
    // The refused approval is not attached to the payment and prints no receipt, yet money may
    // have moved at the terminal. That is why the row below keeps the authorization.
    EXPECT_FALSE(pagamento->transacao.peek());
    // Kept, approval and all, to be cancelled at the next opening.
    const auto kept = CobrancasPendentes::todas();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].autorizacao, QStringLiteral("A"));
    EXPECT_TRUE(impressos.empty());
    // A debit payment skips the instalment dialog and goes out with a null kind and 1 instalment.
    EXPECT_NE(fake->invocacoes[0].json.indexOf(QStringLiteral("\"tipoParcelamento\":null,\"numeroParcelas\":1")), -1);
}

TEST_F(CobrancaNaTelaTest, ACancelledPaymentIsReversedOnceOnItsTerminal)
{
    // The stored row supplies the id that links the transaction to its terminal; a reversal has to
    // go to the terminal that made the charge.
    const auto row = PagamentoIntegradoPOSService().getAll().front();
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarExclusaoPagamento")) return;
        QJsonObject o = QJsonDocument::fromJson(inv.json.toUtf8()).object();
        o.insert(QStringLiteral("dataHoraCancelada"), QStringLiteral("2026-12-17T12:00:00"));
        f.enviarEvento(inv.userId, QStringLiteral("PagamentoExcluido"), QJsonDocument(o).toJson());
    };
    VendaFormaPagamentoTransacaoDto t;
    t.idTransacao = QStringLiteral("tx-9");
    t.codigoAutorizacao = QStringLiteral("AUT9");
    t.nsuTransacao = QStringLiteral("N9");
    t.parcela = 2;
    t.tipoParcelamento = posquin::EnumTipoParcelamentoPos::parceladoLojista;
    t.modeloPos = posquin::EnumModeloPOS::stone;
    t.idConfigPagamentoIntegradoPos = row.base.id;
    VendaFormaPagamentoDto dto;
    dto.base.id = QStringLiteral("pagamento-3");
    dto.formaPagamento = EnumFormaPagamento::cartaoCredito;
    dto.bandeiraCartao = EnumBandeiraCartao::visa;
    dto.valor = 50;
    dto.transacao = t;
    FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(dto);
    auto c = cobranca();
    auto o = startTask(c->cancelarTransacao(&host, pagamento));
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 6000));
    ASSERT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
    // The transaction stays on the payment, marked as cancelled, and no longer counts as active.
    EXPECT_TRUE(pagamento->transacao.peek()->cancelada());
    EXPECT_FALSE(pagamento->transacaoAtiva());
    ASSERT_EQ(invocacoes(QStringLiteral("SolicitarExclusaoPagamento")), 1);
    const QJsonObject enviado = QJsonDocument::fromJson(fake->invocacoes[0].json.toUtf8()).object();
    // The request is rebuilt from the stored sale: the acquirer's name from the model, brand and
    // instalment kind as their codes, and the amount of 50 from the payment, since the transaction
    // set up here has none.
    EXPECT_EQ(enviado.value(QStringLiteral("nomeAdquirente")).toString(), QStringLiteral("Stone"));
    EXPECT_EQ(enviado.value(QStringLiteral("bandeiraCartao")).toInt(), 1);
    EXPECT_EQ(enviado.value(QStringLiteral("tipoParcelamento")).toInt(), 2);
    EXPECT_EQ(enviado.value(QStringLiteral("valor")).toDouble(), 50);

    // Its terminal unpaired since: refused before anything is sent.
    PagamentoIntegradoPOSService servico;
    auto r = row;
    servico.deleteRecord(r);
    // The local transaction was never marked as cancelled, so under a new id it is an active one
    // to reverse. What stops it is the missing terminal, and the count stays at the 1 request sent
    // before.
    t.base.id = QStringLiteral("outra-transacao");
    dto.transacao = t;
    FormaPagamentoPtr outro = VendaFormaPagamentoStoreFactory::fromDto(dto);
    auto semPos = startTask(c->cancelarTransacao(&host, outro));
    ASSERT_TRUE(waitUntil([semPos] { return semPos->done; }, 6000));
    EXPECT_EQ(mensagemCobranca(semPos->error),
              QStringLiteral("O aplicativo que realizou a transação \"AUT9\" não está mais vinculado com este dispositivo."));
    EXPECT_EQ(invocacoes(QStringLiteral("SolicitarExclusaoPagamento")), 1);
}

// The instalment dialog by keyboard in both frames: a small window gets the whole-window frame,
// whose back action only goes back to the list; digits and the keypad type, Backspace erases.
TEST_F(CobrancaNaTelaTest, TheInstalmentDialogByKeyboardInBothFrames)
{
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        host.resize(tamanho);
        settle();
        auto o = startTask(ParcelamentoDialog::show(&host, 2, 3));
        ModalRoute* d = nullptr;
        // The two frames are different types, so the search accepts either the object name of the
        // whole-window one or a DefaultDialog.
        ASSERT_TRUE(waitUntil([&] {
            for (ModalRoute* r : ModalRoute::openRoutes())
                if (r->objectName() == QLatin1String("parcelamentoDialog") || dynamic_cast<DefaultDialog*>(r)) d = r;
            return d != nullptr;
        }));
        // The two sizes fall on either side of this limit: 400 gives the whole-window frame and
        // 1280 the ordinary dialog.
        const bool cheia = tamanho.width() < 450;
        EXPECT_EQ(dynamic_cast<DefaultDialog*>(d) == nullptr, cheia);
        QLabel* numero = d->findChild<QLabel*>(QStringLiteral("numeroParcelas"));
        ASSERT_TRUE(numero);
        auto teclas = [&](const QString& t) {
            QTest::keyClicks(d, t);
            settle();
        };
        auto tecla = [&](Qt::Key k) {
            QTest::keyClick(d, k);
            settle();
        };
        // Picking the second kind moves from the list to the number page, where the same button
        // reads VOLTAR instead of CANCELAR.
        teclas(QStringLiteral("2"));
        EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("Btn Cancelar Voltar"))->text(), QStringLiteral("VOLTAR"));
        // The number page slid in over half a second, and stands.
        auto deslizando = [d] {
            for (auto* a : d->findChildren<QPropertyAnimation*>(QStringLiteral("animacaoPagina")))
                if (a->state() != QAbstractAnimation::Stopped) return true;
            return false;
        };
        ASSERT_TRUE(waitUntil([&] { return !deslizando(); }, 3000));
        {
            auto* a = d->findChild<QPropertyAnimation*>(QStringLiteral("animacaoPagina"));
            ASSERT_TRUE(a);
            EXPECT_EQ(a->duration(), 500);
            // A current time equal to the duration shows that the slide ran to its end and was not
            // cut short, and the position shows that the page landed at the origin.
            EXPECT_EQ(a->currentTime(), 500);
            EXPECT_EQ(a->easingCurve().type(), QEasingCurve::BezierSpline);
            EXPECT_EQ(qobject_cast<QWidget*>(a->parent())->pos(), QPoint(0, 0));
        }
        // The first digit typed replaces the number the page opened with, and the second is
        // appended, giving 12. Backspace then removes one digit at a time and leaves 0, not an
        // empty text.
        teclas(QStringLiteral("12"));
        EXPECT_EQ(numero->text(), QStringLiteral("12"));
        tecla(Qt::Key_Backspace);
        EXPECT_EQ(numero->text(), QStringLiteral("1"));
        tecla(Qt::Key_Backspace);
        EXPECT_EQ(numero->text(), QStringLiteral("0"));
        // The keypad types too.
        auto* keypad = d->findChild<NumericKeyboardWidget*>(QStringLiteral("tecladoParcelas"));
        ASSERT_TRUE(keypad);
        // Keys are found by their accessible name. Typed over 0, the 7 stands alone and is the
        // starting point for the minus keys below.
        for (NumericKeyboardKey* k : keypad->findChildren<NumericKeyboardKey*>())
            if (k->accessibleName() == QLatin1String("7")) QTest::mouseClick(k, Qt::LeftButton);
        settle();
        EXPECT_EQ(numero->text(), QStringLiteral("7"));
        if (!dir.isEmpty()) host.window()->grab().save(dir + QStringLiteral("/parcelamento_numero_%1.png").arg(tamanho.width()));
        if (cheia) {
            // Back goes to the list and never closes.
            tecla(Qt::Key_Escape);
            // The first Escape returns to the list; the second is pressed on the list itself and
            // must leave the dialog open.
            tecla(Qt::Key_Escape);
            EXPECT_FALSE(o->done);
            EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("Btn Cancelar Voltar"))->text(), QStringLiteral("CANCELAR"));
                waitUntil([&] { return !deslizando(); }, 3000);
            if (!dir.isEmpty()) host.window()->grab().save(dir + QStringLiteral("/parcelamento_lista_%1.png").arg(tamanho.width()));
            // Picks the third kind this time, which is why the whole-window round expects another
            // kind at the end. The number 7 typed before the trip to the list is kept.
            teclas(QStringLiteral("3"));
        }
        // Five steps down from 7 give 2. One more gives 1, which the keys allow but Return refuses
        // with the error dialog.
        teclas(QStringLiteral("-----"));  // the keys pass the buttons' limits; the save refuses
        EXPECT_EQ(numero->text(), QStringLiteral("2"));
        tecla(Qt::Key_Minus);
        tecla(Qt::Key_Return);
        ErrorDialog* erro = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (erro = dynamic_cast<ErrorDialog*>(ModalRoute::top())) != nullptr; }, 3000));
        QString texto;
        for (QLabel* l : erro->findChildren<QLabel*>()) texto += l->text();
        EXPECT_TRUE(texto.contains(QStringLiteral("Número mínimo de parcelas deve ser 2."))) << texto.toStdString();
        QTest::keyClick(erro, Qt::Key_Escape);
        // The refusal must leave the instalment dialog open with its number. Two steps up from 1
        // give 3, which is then accepted.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }, 3000));
        EXPECT_FALSE(o->done);
        teclas(QStringLiteral("++"));
        tecla(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([o] { return o->done; }, 3000));
        ASSERT_TRUE(o->value && *o->value);
        EXPECT_EQ((*o->value)->numeroParcelas, 3);
        EXPECT_EQ((*o->value)->tipoParcelamento, cheia ? EnumTipoParcelamentoPos::parceladoEmissor : EnumTipoParcelamentoPos::parceladoLojista);
    }
}

// The pending row: there when the request leaves, holding the approval, kept by an unanswered
// charge (whose next charge asks first), gone after a decline or the sale's save.
TEST_F(CobrancaNaTelaTest, EachChargeKeepsAPendingRowUntilItsSaleIsStored)
{
    // The sale is stored for real at the end of this test, so the tables and data that needs are
    // prepared first.
    prepararVendas(db());
    // The fake's script reads modo by reference, so changing it between charges changes the
    // terminal's behaviour. In "silencio" it sends no answer at all.
    QString modo = QStringLiteral("silencio");
    std::vector<qint64> linhasNoPedido;
    fake->aoInvocar = [&](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarPagamento")) return;
        // Counting at the moment the request arrives proves that the row was written before the
        // request left. If it came later, a crash in between would lose track of the charge.
        linhasNoPedido.push_back(pendentes());
        if (modo == QLatin1String("recusa")) f.enviarEvento(inv.userId, QStringLiteral("Erro"), R"({"mensagem":"Transação negada."})");
        if (modo == QLatin1String("aprova")) f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
    };
    const VendaDto venda = vendaNoCartao();
    FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(venda.pagamento.formasPagamento[0]);
    // Builds the sale from the payment's present state each time it is called. After the approval
    // it therefore includes the transaction, which the save below must store.
    auto atual = [&] {
        VendaDto v = venda;
        v.pagamento.formasPagamento[0] = pagamento->toDto();
        return v;
    };
    auto c = cobranca({300, 300});
    auto rodar = [&] {
        auto o = startTask(c->cobrar(pagamento, 1, 1, atual));
        return o;
    };

    auto silencio = rodar();
    ASSERT_TRUE(waitUntil([silencio] { return silencio->done; }, 8000));
    EXPECT_TRUE(mensagemCobranca(silencio->error).startsWith(QStringLiteral("A operação excedeu o tempo limite.")));
    EXPECT_EQ(linhasNoPedido, std::vector<qint64>{1});
    ASSERT_EQ(pendentes(), 1);
    // No authorization is stored, because nothing is known of the outcome. That is what makes the
    // next charge ask.
    EXPECT_FALSE(CobrancasPendentes::todas()[0].autorizacao);

    // The next charge asks first; declining the question sends nothing.
    modo = QStringLiteral("recusa");
    auto recusada = rodar();
    QString texto;
    ASSERT_TRUE(pressionar(QStringLiteral("Cobrança anterior"), QStringLiteral("CANCELAR"), &texto));
    EXPECT_EQ(texto, QStringLiteral("O POS pode ter aprovado a cobrança anterior. Confirme no POS antes de cobrar novamente."));
    ASSERT_TRUE(waitUntil([recusada] { return recusada->done; }, 5000));
    // Backing out of the question must surface as a cancellation, not as an error message for the
    // operator, so the exception's type is checked here and not its text.
    try {
        std::rethrow_exception(recusada->error);
    } catch (const OperationCanceledException&) {
    } catch (...) {
        ADD_FAILURE() << "not cancelled";
    }
    EXPECT_EQ(invocacoes(QStringLiteral("SolicitarPagamento")), 1);

    // Confirmed: charged again, declined, the row goes.
    auto negada = rodar();
    ASSERT_TRUE(pressionar(QStringLiteral("Cobrança anterior"), QStringLiteral("COBRAR NOVAMENTE")));
    ASSERT_TRUE(waitUntil([negada] { return negada->done; }, 8000));
    EXPECT_EQ(mensagemCobranca(negada->error), QStringLiteral("Transação negada."));
    EXPECT_EQ(pendentes(), 0);

    // No question now; approved: the row holds the transaction until the sale is stored.
    modo = QStringLiteral("aprova");
    auto aprovada = rodar();
    ASSERT_TRUE(waitUntil([aprovada] { return aprovada->done; }, 8000));
    ASSERT_FALSE(aprovada->error) << mensagemCobranca(aprovada->error).toStdString();
    // The three requests each saw exactly one row. The confirmed second charge did not add a row
    // beside the unanswered one.
    EXPECT_EQ(linhasNoPedido, (std::vector<qint64>{1, 1, 1}));
    const auto pendente = CobrancasPendentes::todas();
    ASSERT_EQ(pendente.size(), 1u);
    EXPECT_EQ(pendente[0].autorizacao, QStringLiteral("AUT123"));
    EXPECT_EQ(pendente[0].nomePos, QStringLiteral("Caixa 2"));
    // Saving the sale removes its pending row and stores the transaction, so the approval is
    // recorded in one place or the other.
    vendaService()->saveOrUpdate(atual());
    EXPECT_EQ(pendentes(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_forma_pagamento_transacao WHERE codigo_autorizacao = 'AUT123'")).toInt(), 1);
}

// A terminal receipt that does not print leaves the charge standing: the printing-failure dialog
// comes back after each failed reprint, and goes when a reprint prints or the operator continues.
TEST_F(CobrancaNaTelaTest, AReceiptThatDoesNotPrintIsOfferedAgainAndTheChargeStands)
{
    prepararVendas(db());
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target == QLatin1String("SolicitarPagamento"))
            f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
    };
    const QString falha = QStringLiteral("Não foi possível realizar a impressão");
    for (const bool continuar : {false, true}) {
        SCOPED_TRACE(continuar);
        // The counters are reset because a round that continues without printing leaves one of its
        // two failures unused.
        tentativasImpressao = 0;
        impressos.clear();
        falhasImpressao = 2;
        const VendaDto venda = vendaNoCartao();
        FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(venda.pagamento.formasPagamento[0]);
        auto o = startTask(cobranca()->cobrar(pagamento, 1, 1, [venda] { return venda; }));
        ASSERT_TRUE(pressionar(falha, continuar ? QStringLiteral("CONTINUAR") : QStringLiteral("TENTAR NOVAMENTE")));
        if (!continuar) {
            // The reprint fails too: the dialog again; the next one prints.
            ASSERT_TRUE(waitUntil([&] { return tentativasImpressao == 2; }, 5000));
            ASSERT_TRUE(pressionar(falha, QStringLiteral("TENTAR NOVAMENTE")));
        }
        ASSERT_TRUE(waitUntil([o] { return o->done; }, 8000)) << tentativasImpressao;
        EXPECT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
        // Trying again twice means 3 attempts, with failures on 1 and 2 and the print on 3.
        // Continuing stops after the first attempt with nothing printed.
        EXPECT_EQ(tentativasImpressao, continuar ? 1 : 3);
        EXPECT_EQ(impressos.size(), continuar ? 0u : 1u);
        ASSERT_TRUE(pagamento->transacaoAtiva());
        EXPECT_EQ(pagamento->transacao.peek()->codigoAutorizacao, QStringLiteral("AUT123"));
        settle();
        EXPECT_TRUE(ModalRoute::openRoutes().isEmpty());
        // The sale is not saved in this test, so the row remains. Left there, it would make the
        // next round open with the question about an earlier charge.
        CobrancasPendentes::remover(CobrancasPendentes::todas()[0].id);
    }
}

// With one terminal without Pix, a PIX payment is not sent to it.
TEST_F(CobrancaNaTelaTest, APixPaymentGoesOnlyToATerminalThatTakesPix)
{
    for (bool pix : {false, true}) {
        db().execute(QStringLiteral("UPDATE config_pagamento_integrado_pos SET possui_pix = ?"), {pix ? 1 : 0});
        // The fake is shared by both rounds, so its list is emptied to make the count below refer
        // to this one.
        fake->invocacoes.clear();
        fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
            if (inv.target == QLatin1String("SolicitarPagamento"))
                f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
        };
        VendaDto v = vendaNoCartao(EnumFormaPagamento::pix);
        FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(v.pagamento.formasPagamento[0]);
        auto o = startTask(cobranca()->cobrar(pagamento, 1, 1, [v] { return v; }));
        ASSERT_TRUE(waitUntil([o] { return o->done; }, 6000));
        // Having no suitable terminal is not an error: the charge ends normally, without a request
        // and without a transaction.
        EXPECT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
        EXPECT_EQ(invocacoes(QStringLiteral("SolicitarPagamento")), pix ? 1 : 0) << pix;
        EXPECT_EQ(bool(pagamento->transacao.peek()), pix) << pix;
        // The approved round is never saved as a sale, so its pending row is cleared by hand.
        db().execute(QStringLiteral("DELETE FROM transacao_pendente"));
    }
}

// "Cobrança não registrada" at the sale screen's opening: an approved charge cancelled at the
// terminal, an unanswered one recovered onto the screen, then discarded.
TEST_F(CobrancaNaTelaTest, ChargesLeftUnsavedAreOfferedBack)
{
    const auto pos = PagamentoIntegradoPOSService().getAll().front();
    fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarExclusaoPagamento")) return;
        QJsonObject o = QJsonDocument::fromJson(inv.json.toUtf8()).object();
        o.insert(QStringLiteral("dataHoraCancelada"), QStringLiteral("2026-12-17T12:00:00"));
        f.enviarEvento(inv.userId, QStringLiteral("PagamentoExcluido"), QJsonDocument(o).toJson());
    };
    VendaDto aprovada = vendaNoCartao(EnumFormaPagamento::cartaoCredito);
    // Recreates what a charge leaves behind when the program stops after the approval: the row is
    // registered, the transaction is put into the sale, and the row is updated with both.
    const qint64 id = CobrancasPendentes::registrar(aprovada, QStringLiteral("pagamento-1"), pos);
    QJsonObject pedido{{QStringLiteral("serialPOS"), pos.serial}, {QStringLiteral("serialCliente"), QStringLiteral("serial-do-caixa")},
                       {QStringLiteral("valor"), 30.1}, {QStringLiteral("tipo"), 1}, {QStringLiteral("codigoExterno"), QStringLiteral("pagamento-1")},
                       {QStringLiteral("tipoParcelamento"), 3}, {QStringLiteral("numeroParcelas"), 3}};
    const auto t = TransacaoHubDto::fromJson(aprovacao(QString::fromUtf8(QJsonDocument(pedido).toJson(QJsonDocument::Compact))));
    CobrancasPendentes::aplicarTransacao(aprovada, QStringLiteral("pagamento-1"), t, pos);
    CobrancasPendentes::aprovar(id, aprovada, pos);
    // The second sale is registered but never approved. Its own payment id keeps the two rows
    // apart.
    VendaDto interrompida = vendaNoCartao();
    interrompida.pagamento.formasPagamento[0].base.id = QStringLiteral("pagamento-2");
    CobrancasPendentes::registrar(interrompida, QStringLiteral("pagamento-2"), pos);

    std::vector<VendaDto> recuperadas;
    // Keeps the recovered sale without storing it, so its pending row has to remain and can be
    // offered again below.
    auto recuperar = [&](VendaDto v) -> QCoro::Task<void> {
        recuperadas.push_back(v);
        co_return;
    };
    auto c = cobranca();
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    // The first at 400 wide (its buttons stacked), the second at 1280.
    host.resize(400, 480);
    settle();
    auto o = startTask(c->recuperarPendentes(&host, recuperar));
    QString texto;
    ASSERT_TRUE(dialogo(QStringLiteral("Cobrança não registrada")));
    settle();
    if (!dir.isEmpty()) host.grab().save(dir + QStringLiteral("/cobranca_nao_registrada_400.png"));
    host.resize(1280, 720);
    settle();
    ASSERT_TRUE(pressionar(QStringLiteral("Cobrança não registrada"), QStringLiteral("CANCELAR TRANSAÇÃO"), &texto));
    EXPECT_EQ(texto, QStringLiteral("O POS \"Caixa 2\" aprovou %1 (autorização AUT123), mas a venda não foi salva.").arg(DoubleExtension::money(30.1)));
    // Both dialogs have the same title. Waiting until the reversal was sent and one row is left
    // ensures the next lookup refers to the second charge.
    ASSERT_TRUE(waitUntil([&] { return invocacoes(QStringLiteral("SolicitarExclusaoPagamento")) == 1 && pendentes() == 1; }, 6000));
    ASSERT_TRUE(dialogo(QStringLiteral("Cobrança não registrada")));
    settle();
    if (!dir.isEmpty()) host.grab().save(dir + QStringLiteral("/cobranca_nao_registrada_1280.png"));
    ASSERT_TRUE(pressionar(QStringLiteral("Cobrança não registrada"), QStringLiteral("RECUPERAR VENDA"), &texto));
    EXPECT_EQ(texto, QStringLiteral("A cobrança de %1 no POS \"Caixa 2\" foi interrompida. Confirme no POS se foi aprovada.").arg(DoubleExtension::money(30.1)));
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
    ASSERT_EQ(recuperadas.size(), 1u);
    EXPECT_EQ(recuperadas[0].pagamento.formasPagamento[0].base.id, QStringLiteral("pagamento-2"));
    EXPECT_DOUBLE_EQ(recuperadas[0].valorTotal, 30.1);
    EXPECT_EQ(pendentes(), 1);  // until the recovered sale is stored

    auto outra = startTask(c->recuperarPendentes(&host, recuperar));
    ASSERT_TRUE(pressionar(QStringLiteral("Cobrança não registrada"), QStringLiteral("DESCARTAR")));
    ASSERT_TRUE(waitUntil([outra] { return outra->done; }, 5000));
    EXPECT_EQ(pendentes(), 0);
    // Discarding removes the row without contacting the terminal, so the single reversal request
    // is still the one for the approved charge.
    EXPECT_EQ(invocacoes(QStringLiteral("SolicitarExclusaoPagamento")), 1);
}

// A charge's child killed (SIGKILL) after the hub took the request, after the approval and inside
// the sale's save. Restarted: an unanswered charge is not sent again unasked; an approved one is
// recovered into one stored sale, or cancelled with one request.
class CobrancaKillTest : public CobrancaNaTelaTest {
protected:
    // Starts a child that makes a charge against this process's fake, and kills it once it reaches
    // the given point.
    void rodarEMatar(const QString& ponto)
    {
        // The child works on the same database in workDir(), so this process lets go of it first.
        SQFLiteHelper::closeDb();
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(PAGAMENTO_KILL_CHILD), {fake->url(), QStringLiteral("cobranca"), ponto});
        ASSERT_TRUE(filho.waitForStarted(10000));
        QString saida;
        // For PEDIDO the sign is the request arriving at the fake; for the other points the child
        // prints the name. Output is accumulated because the word may arrive in pieces.
        const bool chegou = waitUntil([&] {
            saida += QString::fromUtf8(filho.readAllStandardOutput());
            if (ponto == QLatin1String("PEDIDO")) return invocacoes(QStringLiteral("SolicitarPagamento")) == 1;
            return saida.contains(ponto);
        }, 15000);
        // The kill gives the child no chance to clean up. Waiting for its end makes sure it no
        // longer holds the database when the test reads it, and reaching the point is checked
        // afterwards so that no child is left running on failure.
        filho.kill();
        filho.waitForFinished(10000);
        EXPECT_TRUE(chegou) << ponto.toStdString() << " / " << saida.toStdString();
    }
};

TEST_F(CobrancaKillTest, AKilledChargeIsAskedAboutRecoveredOrCancelled)
{
    prepararVendas(db());
    // COBRADO must come last: its recovery stores a sale, while each round expects to find the
    // venda table empty after the kill.
    for (const QString& ponto : {QStringLiteral("PEDIDO"), QStringLiteral("SALVANDO"), QStringLiteral("COBRADO")}) {
        SCOPED_TRACE(ponto.toStdString());
        db().execute(QStringLiteral("DELETE FROM transacao_pendente"));
        // A new fake for each round, so that the counts cover the child's requests and this
        // process's together, but not those of the round before.
        fake = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave);
        const bool aprovar = ponto != QLatin1String("PEDIDO");
        fake->aoInvocar = [aprovar](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
            if (inv.target == QLatin1String("SolicitarPagamento") && aprovar)
                f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
            if (inv.target == QLatin1String("SolicitarExclusaoPagamento")) {
                QJsonObject o = QJsonDocument::fromJson(inv.json.toUtf8()).object();
                o.insert(QStringLiteral("dataHoraCancelada"), QStringLiteral("2026-12-17T12:00:00"));
                f.enviarEvento(inv.userId, QStringLiteral("PagamentoExcluido"), QJsonDocument(o).toJson());
            }
        };
        rodarEMatar(ponto);
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const auto linhas = CobrancasPendentes::todas();
        ASSERT_EQ(linhas.size(), 1u);
        // No part of the sale may remain, even when the kill falls inside the save, while the
        // pending row must have survived.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), 0);
        auto c = cobranca({400, 400});
        if (!aprovar) {
            EXPECT_FALSE(linhas[0].autorizacao);
            VendaDto v = vendaNoCartao();
            FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(v.pagamento.formasPagamento[0]);
            auto o = startTask(c->cobrar(pagamento, 1, 1, [v] { return v; }));
            ASSERT_TRUE(pressionar(QStringLiteral("Cobrança anterior"), QStringLiteral("CANCELAR")));
            ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
            EXPECT_TRUE(o->error);
            // The one request is the killed child's. Declining the question must not add another.
            EXPECT_EQ(invocacoes(QStringLiteral("SolicitarPagamento")), 1);
            continue;
        }
        EXPECT_EQ(linhas[0].autorizacao, QStringLiteral("AUT123"));
        const bool recuperar = ponto == QLatin1String("COBRADO");
        auto o = startTask(c->recuperarPendentes(&host, [](VendaDto v) -> QCoro::Task<void> {
            // Recovery stores the sale, and that save is also what clears the pending row checked
            // below.
            vendaService()->saveOrUpdate(v);
            co_return;
        }));
        ASSERT_TRUE(pressionar(QStringLiteral("Cobrança não registrada"), recuperar ? QStringLiteral("RECUPERAR VENDA") : QStringLiteral("CANCELAR TRANSAÇÃO")));
        ASSERT_TRUE(waitUntil([o] { return o->done; }, 6000));
        EXPECT_FALSE(o->error) << mensagemCobranca(o->error).toStdString();
        EXPECT_EQ(pendentes(), 0);
        // The charge itself is never repeated. SALVANDO ends with one reversal and no sale,
        // COBRADO with no reversal and one sale holding one transaction.
        EXPECT_EQ(invocacoes(QStringLiteral("SolicitarPagamento")), 1);
        EXPECT_EQ(invocacoes(QStringLiteral("SolicitarExclusaoPagamento")), recuperar ? 0 : 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), recuperar ? 1 : 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_forma_pagamento_transacao WHERE codigo_autorizacao = 'AUT123'")).toInt(),
                  recuperar ? 1 : 0);
    }
}

}  // namespace
