// The cash commands of the sale screen over a real database, with a TCP sink as printer and
// drawer: opening the register, withdrawals and deposits, the drawer by hand, the side menu,
// leaving, abandoning and deleting a sale.
#include "pdv_test_support.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>

#include "escpos_decoder.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/components/pdv_caixa_tela.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/components/sangria_suprimento_dialog.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_module.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include <QStackedWidget>
#include "fake_http_server.h"
#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/delivery/dtos/enum_delivery.h"
#include "modules/pdv/pdv_module_caixa_servicos.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/api/ordem_pagamento_api.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/ui_sound.h"
#include "tcp_sink.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/double_extension.h"

using namespace pdv_test;
using test_support::TcpSink;

namespace {

// The screen's side of the cash commands, scripted; every call is recorded.
class CaixaUiFake : public IPdvCaixaUi {
public:
    // The journal of the screen calls. Everything asked of the screen leaves one entry here,
    // except errors, which go to erros, and destinations, which go to destinos. Tests compare it
    // as a whole or by its last entries, so a changed text or order shows up there.
    QStringList chamadas;
    // The texts of what mostrarErro() was given. A printer failure carries the prefix
    // "[impressora] ", so a test can tell which of the two error dialogs the real screen would
    // have to choose.
    QStringList erros;
    std::vector<PdvDestino> destinos;
    // The scripted answers start out as yes, so a test changes only the answer it wants refused
    // and puts it back before the next step.
    bool responderCancelar = true;
    bool responderDescartar = true;
    bool confirmarExclusao = true;
    bool responderConfirmar = true;
    // The cash handed to the withdrawal or deposit dialog. No real amount is used as the start
    // value: -1 means the dialog was not opened since the last reset, which the refusal checks
    // rely on.
    double disponivel = -1;
    // The labels of the last deleting stepper's steps, and what each ended with.
    QStringList passos;
    // It runs in parallel with passos up to the first failure: a step that worked adds its success
    // label, the failing one adds its error text and ends the list. A result list shorter than
    // passos therefore means that steps were left out.
    QStringList resultados;

    QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType tipo, double disp) override
    {
        chamadas << toString(tipo);
        disponivel = disp;
        co_return;
    }
    // The message is recorded before the operation starts, so it comes ahead of anything the
    // operation itself records. An exception of the operation is not caught here and reaches the
    // caller through the awaited task. operacao is taken by value and so lives in this coroutine's
    // frame, which keeps a capturing closure alive while its task is suspended.
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        chamadas << mensagem;
        auto t = operacao();
        co_await std::move(t);
    }
    // Two gates in a row: the scripted answer, then the authorisation the controller passes in. A
    // no at the first returns without calling autorizar, so no supervisor answer is used up; after
    // a yes the result is whatever autorizar returns.
    QCoro::Task<bool> confirmarCancelarOperacao(std::function<QCoro::Task<bool>()> autorizar) override
    {
        chamadas << QStringLiteral("Cancelar operação?");
        if (!responderCancelar) co_return false;
        auto t = autorizar();
        co_return co_await std::move(t);
    }
    // The same two gates as for cancelling, under another text. The leaving test counts this exact
    // text to prove that the question came up on both attempts.
    QCoro::Task<bool> confirmarDescarteSaida(std::function<QCoro::Task<bool>()> autorizar) override
    {
        chamadas << QStringLiteral("Descartar operação e sair do caixa?");
        if (!responderDescartar) co_return false;
        auto t = autorizar();
        co_return co_await std::move(t);
    }
    // The summary is left unread: the fake answers from confirmarExclusao alone, so the tests that
    // use it prove when the question is asked and not what it shows.
    QCoro::Task<bool> confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo&) override
    {
        chamadas << QStringLiteral("Excluir negociação?");
        co_return confirmarExclusao;
    }
    // Title, text and button label are joined with " | " into one entry, so a single comparison
    // covers the wording of all three.
    QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botao) override
    {
        chamadas << titulo + QStringLiteral(" | ") + texto + QStringLiteral(" | ") + botao;
        co_return responderConfirmar;
    }
    // Runs the steps for real, one after the other, with false as the second argument of the
    // action; the tests that check a repeated run call the action themselves with true. A failing
    // step does not make this task fail: its text is kept in resultados and the caller sees a
    // normal return, so the controller has to learn the outcome from the steps themselves.
    QCoro::Task<void> stepperExclusao(std::vector<std::shared_ptr<StepStore>> lista) override
    {
        passos.clear();
        resultados.clear();
        for (const auto& p : lista) passos << p->label;
        // As the stepper runs them: in order, stopping at the first failure.
        for (const auto& p : lista) {
            try {
                // The store owns the action and lista owns the store, so the closure behind the
                // task stays alive until the await is over.
                auto t = p->action(*p, false);
                co_await std::move(t);
                resultados << p->labelSuccess;
            } catch (...) {
                // The exception in flight is rethrown inside the callable because falha() takes
                // something to run and gives back the text of what it throws.
                resultados << falha([&] { std::rethrow_exception(std::current_exception()); });
                break;
            }
        }
        chamadas << QStringLiteral("stepper");
    }
    // What the page changes while it is open.
    std::function<void()> naNfeConfig;
    QCoro::Task<void> abrirBuscaVendas() override
    {
        chamadas << QStringLiteral("buscar");
        co_return;
    }
    // The order the customer's list hands back.
    std::shared_ptr<VendaStore> pedidoEscolhido;
    // pedidoEscolhido is null until a test sets it, and null stands for a list that was closed
    // without a choice. The customer's id goes into the entry, so the test sees whose orders were
    // asked for.
    QCoro::Task<std::shared_ptr<VendaStore>> abrirPedidosCliente(QString idCliente) override
    {
        chamadas << QStringLiteral("pedidos ") + idCliente;
        co_return pedidoEscolhido;
    }
    // The hook runs before the task ends, as a change made on the open page would. A controller
    // that read the settings before awaiting this call would miss the change.
    QCoro::Task<void> abrirNfeConfig() override
    {
        chamadas << QStringLiteral("nfe_config");
        if (naNfeConfig) naNfeConfig();
        co_return;
    }
    QCoro::Task<void> abrirTotaisCaixa(QString id) override
    {
        chamadas << QStringLiteral("totais ") + id;
        co_return;
    }
    // The exception is thrown twice: once so that falha() can turn it into text, once so that its
    // type can be caught. The empty catch keeps the other types from leaving the coroutine after
    // their text has been taken. erro must hold an exception, since rethrowing an empty pointer is
    // undefined.
    QCoro::Task<void> mostrarErro(std::exception_ptr erro) override
    {
        QString texto = falha([&] { std::rethrow_exception(erro); });
        try {
            std::rethrow_exception(erro);
        } catch (const PrinterException&) {
            texto = QStringLiteral("[impressora] ") + texto;
        } catch (...) {
        }
        erros << texto;
        co_return;
    }
    // Nothing is navigated, the destination is only noted. A test that checks several exits in a
    // row has to clear destinos between them.
    void voltarPara(PdvDestino d) override { destinos.push_back(d); }
};

// Records the authorisation questions and the drawer openings of the controller.
class PdvCaixaTest : public PdvFixture {
protected:
    // Builds the controller with a scripted screen and with services that work on the test
    // database. The lambdas capture the fixture and read its fields when they are called, so a
    // test can change admin or cancelarNoServico after this point and the controller follows. The
    // screen is set on the controller object itself: a test that calls novoController() again must
    // hand over caixaUi once more.
    void SetUp() override
    {
        PdvFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler takes the place of the error beep. It is set on the class and not on an
        // object, so TearDown has to take it off or it would stay for the tests that follow.
        UiSound::setBeepErrorHandler([] {});
        // The host is shown because achar() and the notice check accept visible widgets only, and
        // in Qt a child of a hidden parent is not visible.
        host = std::make_unique<QWidget>();
        host->resize(1100, 700);
        host->setProperty("page", true);
        host->setAttribute(Qt::WA_StyledBackground);
        host->show();
        catalogo();
        novoController();
        controller->setCaixaUi(&caixaUi);
        PdvCaixaServicos s;
        s.sangria = std::make_shared<SangriaService>();
        s.suprimento = std::make_shared<SuprimentoService>();
        s.impressoraConfig = impressoras;
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        // The fixture and the controller share one VendaService, so a sale stored by
        // atendimentoSalvo() has gone through the same object that later deletes it. d has been
        // moved from here and must not be used again.
        s.venda = vendas = std::make_shared<VendaService>(std::move(d));
        // Looks for a note that points at the given one and returns its status, or nothing when no
        // note does. The deletion test feeds it by inserting a row whose
        // id_nota_fiscal_referenciada is the sale's note.
        s.situacaoNotaReferenciando = [this](const QString& id) -> std::optional<int> {
            const auto r = db().query(QStringLiteral("SELECT situacao FROM nota_fiscal WHERE id_nota_fiscal_referenciada = ?"), {id});
            if (r.empty()) return std::nullopt;
            return static_cast<int>(r.front().integer(u"situacao"));
        };
        // The optional service call comes first and the record second. If the call throws, the id
        // is not recorded, so ordensCanceladas lists only orders whose cancellation got through.
        s.cancelarOrdemPagamento = [this](int id) {
            if (cancelarNoServico) cancelarNoServico(id);
            ordensCanceladas.push_back(id);
        };
        s.idOperador = [] { return std::optional<QString>(QStringLiteral("op-1")); };
        s.operadorAdmin = [this] { return admin; };
        controller->setCaixa(std::move(s));
        // The row for the id that idOperador returns above. The withdrawal test later finds the
        // same 'op-1' in the stored id_operador, so the two have to stay equal.
        db().execute(QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao) VALUES ('op-1', 'Ana', 'ana', 's', 0)"));
    }
    void TearDown() override
    {
        // Open dialogs go first, while the host and the controller still exist, and settle() gives
        // their waiting tasks a chance to end. Then the host takes its child widgets with it. The
        // base fixture is torn down last because the widgets may still refer to what it holds.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        host.reset();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        PdvFixture::TearDown();
    }

    // The printer on the sink, with its drawer.
    void impressora(EnumGavetaDinheiroImpressora modelo = EnumGavetaDinheiroImpressora::bematech,
                    std::optional<QString> comando = std::nullopt)
    {
        // The settings point at the port the sink listens on, so what the program sends to printer
        // or drawer arrives there as a connection. comando matters for the model personalizado,
        // which takes its bytes as decimal numbers separated by commas; without an argument there
        // is no custom command.
        ImpressoraConfigDto r;
        r.impressoraHabilitada = true;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        r.numeroColunas = 32;
        r.tamanhoBobinaImpressora = 58;
        r.configuracao = EnumPrinterMode::desabilitado;
        r.gavetaDinheiroHabilitado = true;
        r.gavetaModeloImpressora = modelo;
        r.gavetaComandoAbertura = comando;
        impressoras->saveOrUpdate(r);
    }
    qint64 contar(const QString& sql, const QVariantList& args = {}) { return db().scalar(sql, args).toLongLong(); }
    // Waits for the drawer jobs; each is its own connection.
    std::vector<std::string> gavetas(size_t esperadas)
    {
        // The sink lives as long as the fixture, so the count is a running total for the whole
        // test and not the number since the last check. With 0 there is nothing to wait for:
        // settle() gives a job that should not exist the time to show up, and the caller then
        // checks that the list is empty.
        if (esperadas) sink.waitForCloses(static_cast<int>(esperadas));
        settle();
        return sink.connections();
    }
    template <typename W = QWidget>
    W* achar(const QString& nome)
    {
        // Returns the first visible widget with this name that is also of the wanted type, or
        // null. Hidden widgets are passed over, so one left from a closed dialog is not taken for
        // the one now on screen. A visible widget of the right name but another type does not end
        // the search.
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == nome && w->isVisible())
                if (auto* x = dynamic_cast<W*>(w)) return x;
        return nullptr;
    }
    void shot(const QString& nome)
    {
        // The pictures go to the folder named by the environment variable, or to the test's work
        // folder when it is empty or not set. The result of save() is not checked, so a picture is
        // never what decides a test.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }
    // A saved attendance of this device with one cash payment.
    VendaDto atendimentoSalvo()
    {
        // In SQLite this setting belongs to the connection and lasts beyond this method, so a test
        // that calls it runs on without foreign key checks. Inside an open transaction the
        // statement would have no effect.
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::atendimento;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        VendaItemDto i;
        i.idProduto = cafe;
        i.descricao = QStringLiteral("Café Expresso");
        i.unidade = QStringLiteral("UN");
        // The amounts are written by hand and have to agree: 2 units at 3 make 6, there is no
        // discount, fee or extra, so the item, the sale and the one payment all say 6. A change to
        // price or quantity has to be carried through to each of them.
        i.valorUnitario = 3;
        i.qtd = 2;
        i.valorTotalBruto = 6;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 6;
        i.descontoReaisOperacao = 0;
        i.taxaEntregaReaisOperacao = 0;
        i.taxaServicoReaisOperacao = 0;
        i.valorTotalOperacao = 6;
        v.vendaItens = {i};
        v.valorTotalBrutoItens = 6;
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalLiquidoItens = 6;
        v.valorTotalLiquido = 6;
        v.valorTotal = 6;
        VendaFormaPagamentoDto p;
        p.formaPagamento = EnumFormaPagamento::dinheiro;
        p.valor = 6;
        p.valorVenda = 6;
        p.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.pagamento.formasPagamento.append(p);
        VendaAtendimentoDto a;
        a.identificador = QStringLiteral("Mesa 4");
        v.atendimento = a;
        // Callers go on with the returned object and not with v, because they need the id of the
        // stored sale; the deletion test asserts that it is there.
        return vendas->saveOrUpdate(v);
    }
    // Flattens the groups into one list of entry texts in screen order. The group titles are left
    // out. With soHabilitados the disabled entries are dropped too, so calling it both ways
    // separates what is shown from what can be used.
    QStringList textosDe(const std::vector<MenuLateralGrupo>& grupos, bool soHabilitados = false)
    {
        QStringList l;
        for (const auto& g : grupos)
            for (const auto& i : g.itens)
                if (!soHabilitados || i.habilitado) l << i.texto;
        return l;
    }

    TcpSink sink;
    // One service object is shared by impressora(), which saves settings into it, and by the
    // controller, which got it in SetUp. Settings saved in the middle of a test therefore need no
    // new controller.
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<VendaService> vendas;
    std::vector<int> ordensCanceladas;
    // Empty by default, so cancelling an order is merely recorded. The deletion test puts the
    // module's own function here to send a real request to a fake server.
    std::function<void(int)> cancelarNoServico;
    bool admin = true;
    CaixaUiFake caixaUi;
    std::unique_ptr<QWidget> host;
};

// The commands the tests offer to the menu. Being listed is not enough to get an entry:
// cpfCnpjNota is here, yet none of the expected texts in the role test contains one for it.
const std::vector<MenuLateralComando> kComandosDeHoje{
    MenuLateralComando::excluirNegociacao, MenuLateralComando::cancelarOperacao, MenuLateralComando::cliente,
    MenuLateralComando::cpfCnpjNota, MenuLateralComando::sangria, MenuLateralComando::suprimento,
    MenuLateralComando::totaisEmCaixa, MenuLateralComando::abrirGaveta, MenuLateralComando::sair};

// ---- keypads ----

TEST(DigitosCentavosTest, CentsFromTheRightAndTheBoundItStates)
{
    // The digits move in from the right and the last two are cents. 1, 2, 3 gives 123 cents, so
    // 1.23; a backspace then leaves 12 cents, so 0.12. "00" counts as two digits in one key,
    // leading zeros leave the value at 0, and a backspace on an empty amount does nothing. Twelve
    // nines are the highest amount accepted.
    const struct {
        QStringList teclas;  // "<" is the backspace
        double valor;
    } casos[] = {
        {{"1", "2", "3"}, 1.23},
        {{"1", "2", "3", "<"}, 0.12},
        {{"5", "00"}, 5.00},
        {{"0", "0", "00"}, 0.0},
        {{"<", "<", "7"}, 0.07},
        {{"9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9"}, 9'999'999'999.99},
    };
    for (const auto& c : casos) {
        DigitosCentavos d;
        // No text means backspace. The dialogs' tecla() follows the same convention, which the
        // withdrawal test uses to correct its amount.
        for (const QString& t : c.teclas) d.tecla(t == QStringLiteral("<") ? std::nullopt : std::optional<QString>(t));
        EXPECT_DOUBLE_EQ(d.valor(), c.valor) << c.teclas.join(QLatin1Char(',')).toStdString();
    }
    // With twelve nines entered there is no room left: one more digit or a pair throws, and the
    // amount stays as it was. The value is checked after each throw because the dialog has to go
    // on working with it.
    DigitosCentavos cheio;
    for (int i = 0; i < 12; ++i) cheio.tecla(QStringLiteral("9"));
    for (const QString& t : {QStringLiteral("0"), QStringLiteral("00")}) {
        EXPECT_EQ(falha([&] { cheio.tecla(t); }), QStringLiteral("O valor máximo é 9.999.999.999,99"));
        EXPECT_DOUBLE_EQ(cheio.valor(), 9'999'999'999.99);
    }
    // R$ 10.000.000.000,00 is one cent too many.
    DigitosCentavos d;
    // 1 followed by five pairs of zeros is 10,000,000,000 cents, so 100,000,000.00. The next pair
    // would make 1,000,000,000,000 cents against a limit of 999,999,999,999. One zero alone would
    // still fit, so the check also proves that a refused "00" is not entered by half.
    for (const char* t : {"1", "00", "00", "00", "00", "00"}) d.tecla(QString::fromLatin1(t));
    EXPECT_EQ(falha([&] { d.tecla(QStringLiteral("00")); }), QStringLiteral("O valor máximo é 9.999.999.999,99"));
    EXPECT_DOUBLE_EQ(d.valor(), 100'000'000.0);
}

// ---- opening the register ----

TEST_F(PdvCaixaTest, OpeningDialogOpensTheRegisterStoresTheFloatAndOpensTheDrawer)
{
    // The last two columns are totals since the start of the test, not per case. The first case
    // stores one deposit and opens the drawer once. The second opens the register without a
    // deposit, so deposits stay at 1 while the drawer count goes to 2. The third is refused and
    // changes neither.
    impressora();
    const struct {
        QStringList teclas;
        bool jaAberto;
        QString resultado;
        qint64 suprimentos;
        size_t gavetas;
    } casos[] = {
        {{"1", "2", "3", "4"}, false, QStringLiteral("Suprimento confirmado"), 1, 1},
        {{}, false, QStringLiteral("Caixa aberto sem suprimento."), 1, 2},
        {{"5", "00"}, true, QStringLiteral("Já existe um caixa aberto."), 1, 2},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resultado.toStdString());
        // Closes the register the case before has opened, so the next opening starts from a closed
        // one. The third case skips this on purpose: the register still open from the second is
        // what brings its refusal.
        if (!c.jaAberto) db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = ? WHERE data_fechamento IS NULL"),
                                      {DbTime::nowText()});
        // The dialog's task ends when the dialog does, so it is started and left running while the
        // test presses keys and buttons. settle() lets it become the top route before it is looked
        // up.
        auto mostrado = startTask(AberturaCaixaDialog::show(host.get(), controller));
        settle();
        auto* dialogo = dynamic_cast<AberturaCaixaDialog*>(ModalRoute::top());
        ASSERT_NE(dialogo, nullptr);
        for (const QString& t : c.teclas) dialogo->tecla(t);
        if (n == 0) {
            // 1, 2, 3, 4 is 1234 cents, so the label must read 12.34. The expected text comes from
            // the program's own money formatter, which keeps the check independent of the currency
            // format.
            EXPECT_EQ(dialogo->valorLabel()->text(), DoubleExtension::money(12.34));
            shot(QStringLiteral("abertura_caixa"));
        }
        auto* abrir = achar<QPushButton>(QStringLiteral("Btn abrir caixa"));
        ASSERT_NE(abrir, nullptr);
        abrir->click();
        // Enter while the confirmation runs does nothing more.
        detach(dialogo->confirmar());
        // A step that worked shows its text in one label and a failed one in another. Waiting for
        // either lets the refused case share the loop with the two that succeed. The error is
        // searched for the text and not compared whole, since the label may hold more.
        ASSERT_TRUE(waitUntil([&] {
            auto* l = achar<QLabel>(QStringLiteral("stepLabel"));
            auto* e = achar<QLabel>(QStringLiteral("stepError"));
            return (l && l->text() == c.resultado) || (e && e->text().contains(c.resultado));
        }, 5000));
        if (n == 0) shot(QStringLiteral("abertura_caixa_stepper"));
        // The result stays on screen until it is closed by hand, and only then can the task of
        // show() end. Without this click the wait below would run out.
        auto* ok = achar<QPushButton>(QStringLiteral("btn fechar step"));
        ASSERT_NE(ok, nullptr);
        ok->click();
        ASSERT_TRUE(waitUntil([&] { return mostrado->done; }));
        // One open register in each case, the refused one included: a second opening neither adds
        // a row nor closes the one that is there.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE data_fechamento IS NULL")), 1);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM suprimento WHERE valor > 0")), c.suprimentos);
        EXPECT_EQ(gavetas(c.gavetas).size(), c.gavetas);
        EXPECT_TRUE(controller->temCaixaAberto.peek());
        ++n;
    }
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT valor FROM suprimento WHERE valor > 0")).toDouble(), 12.34);
    // The drawer's job carries its command alone.
    EXPECT_EQ(gavetas(2).front(), std::string("\x1b\x76\x8c", 3));
}

// This request goes to the fixture's own fake, ui, and not to caixaUi. The first call finds the
// register closed and asks for the dialog. After abrirCaixa() the second call ends without an
// error and adds no entry, so the size stays 1. rodar() returns the error text of a task, and an
// empty string means that it ended well.
TEST_F(PdvCaixaTest, TheSalePageOffersTheOpeningForACounterSaleWithTheRegisterClosed)
{
    ui.chamadas.clear();
    carregar();
    ASSERT_EQ(rodar(controller->abrirCaixaDialog()), QString());
    EXPECT_EQ(ui.chamadas, QStringList{QStringLiteral("abrirCaixa")});
    abrirCaixa();
    ASSERT_EQ(rodar(controller->abrirCaixaDialog()), QString());
    EXPECT_EQ(ui.chamadas.size(), 1);
    EXPECT_TRUE(controller->temCaixaAberto.peek());
}

// ---- withdrawals and deposits ----

TEST_F(PdvCaixaTest, WithdrawalEntryLoadsTheCashAndRefusesWhatTheMenuHides)
{
    impressora();
    carregar();
    // Closed register: refused before any dialog.
    ASSERT_EQ(rodar(controller->sangriaOptionMenu()), QString());
    EXPECT_EQ(caixaUi.erros, QStringList{QStringLiteral("Não é possível realizar esta operação com o caixa fechado.")});
    EXPECT_FALSE(caixaUi.chamadas.contains(toString(SangriaSuprimentoType::Sangria)));

    // The register opens with a float of 50 and an opening time one minute back, which puts the
    // withdrawal on the next line clearly after it. A withdrawal is passed as a negative amount,
    // so the cash left is 50 - 12.5 = 37.5.
    fechamento->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 50, QDateTime::currentDateTime().addSecs(-60));
    ASSERT_TRUE(rodar(controller->realizarSangria(-12.5, QStringLiteral("troco"))).isEmpty());
    caixaUi.erros.clear();
    ASSERT_EQ(rodar(controller->sangriaOptionMenu()), QString());
    EXPECT_TRUE(caixaUi.erros.isEmpty()) << caixaUi.erros.join(QLatin1Char('|')).toStdString();
    // Only the last two entries are compared, because the calls before may have left their own.
    // Their order matters: the total is loaded first, since the dialog gets it as an argument.
    EXPECT_EQ(caixaUi.chamadas.mid(caixaUi.chamadas.size() - 2),
              (QStringList{QStringLiteral("Carregando totais em caixa..."), toString(SangriaSuprimentoType::Sangria)}));
    EXPECT_DOUBLE_EQ(caixaUi.disponivel, 37.5);

    // What the menu disables or hides is refused by the action itself.
    const struct {
        // Each entry brings the controller into a state in which a deposit must be refused. The
        // attendant comes first because the loop can take that back, while the product added by
        // the second stays in the sale. The other way round, the attendant case would have two
        // reasons to be refused and its message would depend on which one is checked first.
        std::function<void()> preparar;
        QString erro;
    } recusas[] = {
        {[&] { ambiente->atendente = true; }, QStringLiteral("Operação não permitida para o operador atendente.")},
        {[&] {
             // A reference hash that differs from the sale's own makes the sale count as changed.
             // Writing it by hand saves waiting for the reference the program takes by itself.
             controller->venda.peek()->hashVenda = QByteArray("antes");
             EXPECT_EQ(rodar(controller->adicionarProduto(controller->produtos().front())), QString());
         },
         QStringLiteral("Conclua ou cancele a operação em andamento antes de fazer um suprimento.")},
    };
    for (const auto& r : recusas) {
        caixaUi.erros.clear();
        // Back to the start value, so that finding -1 again after the call proves the dialog was
        // not opened in this pass.
        caixaUi.disponivel = -1;
        r.preparar();
        ASSERT_EQ(rodar(controller->suprimentoOptionMenu()), QString());
        EXPECT_EQ(caixaUi.erros, QStringList{r.erro});
        EXPECT_EQ(caixaUi.disponivel, -1);
        ambiente->atendente = false;
    }
    // An attendant's withdrawal through the store call itself fails and stores nothing.
    ambiente->atendente = true;
    // Started with startTask() and not rodar() because the returned bool is needed: the refusal
    // comes back as false. The one row still in the table is the 12.5 withdrawn earlier.
    auto feito = startTask(controller->realizarSangria(-1, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return feito->done; }));
    EXPECT_FALSE(*feito->value);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sangria")), 1);
}

// Takes one dialog through its whole life: nothing entered, one cent too much, the note closed
// without confirming, and at last the save. The 30 given to show() is the limit the dialog
// displays and holds the amount against. The dialog stays open through the refusals, so each stage
// starts with the amount the one before has left.
TEST_F(PdvCaixaTest, WithdrawalDialogKeepsToTheCashAvailableAndStoresTheSignedAmount)
{
    impressora();
    abrirCaixa();
    carregar();
    auto mostrado = startTask(SangriaSuprimentoDialog::show(host.get(), controller, SangriaSuprimentoType::Sangria, 30));
    settle();
    auto* dialogo = dynamic_cast<SangriaSuprimentoDialog*>(ModalRoute::top());
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(achar<QLabel>(QStringLiteral("disponivelEmCaixa"))->text(), DoubleExtension::money(30));
    // Nothing to confirm at zero, neither by the button nor by Enter.
    EXPECT_FALSE(dialogo->botaoConfirmar()->isEnabled());
    // Calling confirmar() directly is the way of the Enter key, which a disabled button does not
    // stop. The method itself has to do nothing at zero, and it does so without an error.
    ASSERT_EQ(rodar(dialogo->confirmar()), QString());
    EXPECT_EQ(ModalRoute::top(), dialogo);

    // 3, 0, 0, 1 is 3001 cents, one cent over the 30.00 available. The amount is typed without a
    // sign and the label puts the minus in front, because the dialog was opened for a withdrawal.
    for (const char* t : {"3", "0", "0", "1"}) dialogo->tecla(QString::fromLatin1(t));
    EXPECT_EQ(achar<QLabel>(QStringLiteral("valorMovimento"))->text(), QStringLiteral("-") + DoubleExtension::money(30.01));
    dialogo->botaoConfirmar()->click();
    ASSERT_TRUE(waitUntil([&] { return achar<QLabel>(QStringLiteral("dialogContent")) || ModalRoute::top() != dialogo; }));
    shot(QStringLiteral("sangria_recusada"));
    // The pointer is kept because the message lies on top of the dialog: erro is the route to
    // dismiss, and dialogo has to be the top one again afterwards.
    ModalRoute* erro = ModalRoute::top();
    ASSERT_NE(erro, dialogo);
    EXPECT_TRUE(erro->findChildren<QLabel*>().size() > 0);
    bool achouTexto = false;
    for (QLabel* l : erro->findChildren<QLabel*>())
        achouTexto = achouTexto || l->text() == QStringLiteral("O valor da sangria não pode ultrapassar o valor disponível em caixa.");
    EXPECT_TRUE(achouTexto);
    erro->dismiss();
    settle();

    // Exactly the cash available: the note, then the save and the drawer.
    dialogo->tecla(std::nullopt);
    // The backspace above turned 30.01 into 3.00 and this zero makes it 30.00. An amount equal to
    // the cash available is accepted, so the limit is inclusive.
    dialogo->tecla(QStringLiteral("0"));
    dialogo->botaoConfirmar()->click();
    ASSERT_TRUE(waitUntil([&] { return achar<QWidget>(QStringLiteral("observacao")) != nullptr; }));
    bool textoNota = false;
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>())
        textoNota = textoNota || l->text() == QStringLiteral("Você está fazendo uma sangria de ") + DoubleExtension::money(30) + QStringLiteral(".");
    EXPECT_TRUE(textoNota);
    // Closing the note any other way keeps the dialog and its amount; nothing is stored.
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_EQ(ModalRoute::top(), dialogo);
    // The amount must outlive the closed note, since the next confirmation below goes on without
    // any key being pressed.
    EXPECT_DOUBLE_EQ(dialogo->valor(), 30.0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sangria")), 0);

    dialogo->botaoConfirmar()->click();
    ASSERT_TRUE(waitUntil([&] { return achar<QWidget>(QStringLiteral("observacao")) != nullptr; }));
    auto* nota = achar<QWidget>(QStringLiteral("observacao"));
    // The field is held as a plain QWidget, so the text is set through the slot's name and the
    // test need not know the class of the editor. The blanks at both ends are deliberate: the
    // stored note is expected without them.
    QMetaObject::invokeMethod(nota, "setPlainText", Q_ARG(QString, QStringLiteral("  troco do dia  ")));
    achar<QPushButton>(QStringLiteral("btn confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* l = achar<QLabel>(QStringLiteral("stepLabel"));
        return l && l->text() == QStringLiteral("Sangria confirmada");
    }, 5000));
    achar<QPushButton>(QStringLiteral("btn fechar step"))->click();
    ASSERT_TRUE(waitUntil([&] { return mostrado->done; }));
    const auto linhas = db().query(QStringLiteral("SELECT valor, observacao, id_dispositivo, id_operador FROM sangria"));
    ASSERT_EQ(linhas.size(), 1u);
    // The sign is added on the way to the table: 30 was typed and -30 is stored. Adding up signed
    // rows is what gives the cash in the register, as in 50 - 12.5 of the test before.
    EXPECT_DOUBLE_EQ(linhas[0].real(u"valor"), -30.0);
    EXPECT_EQ(linhas[0].text(u"observacao"), QStringLiteral("troco do dia"));
    EXPECT_EQ(linhas[0].text(u"id_dispositivo"), BaseCentralizadaContext::idDispositivo());
    EXPECT_EQ(linhas[0].text(u"id_operador"), QStringLiteral("op-1"));
    EXPECT_EQ(gavetas(1).size(), 1u);
}

// A trigger makes SQLite refuse the insert, so the save fails in the database and not in a check
// before it. The user sees a fixed sentence and not the trigger's own text. The drawer must stay
// shut because it is opened only for money that has been recorded.
TEST_F(PdvCaixaTest, AFailedSaveFailsTheStepAndOpensNoDrawer)
{
    impressora();
    abrirCaixa();
    carregar();
    // The deposit table refuses the row: its cause goes to the log, the step fails.
    db().execute(QStringLiteral("CREATE TRIGGER recusa_suprimento BEFORE INSERT ON suprimento BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    auto mostrado = startTask(SangriaSuprimentoDialog::show(host.get(), controller, SangriaSuprimentoType::Suprimento, 0));
    settle();
    auto* dialogo = dynamic_cast<SangriaSuprimentoDialog*>(ModalRoute::top());
    ASSERT_NE(dialogo, nullptr);
    // 5 is five cents, shown without a sign since this is a deposit. The 0 given to show() as
    // available cash does not hold the amount back: the limit belongs to withdrawals.
    dialogo->tecla(QStringLiteral("5"));
    EXPECT_EQ(achar<QLabel>(QStringLiteral("valorMovimento"))->text(), DoubleExtension::money(0.05));
    dialogo->botaoConfirmar()->click();
    ASSERT_TRUE(waitUntil([&] { return achar<QWidget>(QStringLiteral("observacao")) != nullptr; }));
    // The note is confirmed with nothing written in it, so the text is optional and the save still
    // goes ahead.
    achar<QPushButton>(QStringLiteral("btn confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* e = achar<QLabel>(QStringLiteral("stepError"));
        return e && e->text().contains(QStringLiteral("Não foi possível salvar o suprimento."));
    }, 5000));
    EXPECT_EQ(gavetas(0).size(), 0u);
    // After a failure the step's dialog is still open, and the task of show() cannot end below it.
    // Dismissing what is open lets the wait on the next line succeed.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    ASSERT_TRUE(waitUntil([&] { return mostrado->done; }));
}

// ---- the drawer by hand ----

TEST_F(PdvCaixaTest, DrawerByHandNeedsTheSupervisorBelowAdministrator)
{
    // The first call runs without any printer settings, so it fails with the printer's own
    // exception type. The prefix that mostrarErro() adds is what shows this in the expected text.
    abrirCaixa();
    carregar();
    ASSERT_EQ(rodar(controller->abrirGavetaOptionMenu()), QString());
    EXPECT_EQ(caixaUi.erros, QStringList{QStringLiteral("[impressora] Impressora não configurada.")});

    // The command is given in decimal and sent as raw bytes: 27, 112, 0, 25, 250 has to arrive as
    // 1b 70 00 19 fa. The zero is a real byte of the command, which is why the expected string
    // below is built with its length of 5.
    impressora(EnumGavetaDinheiroImpressora::personalizado, QStringLiteral("27,112,0,25,250"));
    caixaUi.erros.clear();
    // gavetas is again a running total. An administrator opens the drawer without a question, so
    // the count is 1. A supervisor's refusal leaves it at 1, and a supervisor's consent takes it
    // to 2.
    const struct {
        bool admin;
        std::optional<bool> supervisor;  // none: not asked
        size_t gavetas;
    } casos[] = {{true, std::nullopt, 1}, {false, false, 1}, {false, true, 2}};
    for (const auto& c : casos) {
        admin = c.admin;
        ui.chamadas.clear();
        // An answer is queued only where a question is expected, and the check after the call
        // proves both directions: asked when an answer was given, not asked when there was none.
        if (c.supervisor) ui.supervisor.push_back(*c.supervisor);
        ASSERT_EQ(rodar(controller->abrirGavetaOptionMenu()), QString());
        EXPECT_EQ(ui.chamadas.contains(QStringLiteral("supervisor")), c.supervisor.has_value());
        EXPECT_EQ(gavetas(c.gavetas).size(), c.gavetas);
    }
    EXPECT_EQ(ui.ultimaPermissao,
              QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro | Usuário sem permissão para abrir a gaveta."));
    EXPECT_TRUE(caixaUi.erros.isEmpty());
    // The custom model sends its own command.
    EXPECT_EQ(sink.connections().front(), std::string("\x1b\x70\x00\x19\xfa", 5));
    // An attendant is refused by the action, as the menu hides it.
    ambiente->atendente = true;
    ASSERT_EQ(rodar(controller->abrirGavetaOptionMenu()), QString());
    EXPECT_EQ(caixaUi.erros, QStringList{QStringLiteral("Operação não permitida para o operador atendente.")});
}

// Uses the real screen object in place of the fake. Creating a PdvCaixaTela with the controller
// makes it the controller's screen, and deleting it takes it out again, so no pointer to a dead
// widget is left behind. In both halves the command's task is still waiting while the dialog is up
// and ends after the dismissal.
TEST_F(PdvCaixaTest, MenuFailuresGoToThePrinterDialogOrTheErrorDialog)
{
    abrirCaixa();
    carregar();
    auto* tela = new PdvCaixaTela(host.get(), controller, {});
    ASSERT_EQ(controller->caixaUi(), tela);
    // No printer settings: the printer dialog, which leads to the settings.
    auto drawer = startTask(controller->abrirGavetaOptionMenu());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    settle();
    QStringList textos;
    // Labels and buttons go into one list, so the message and the button that leads to the
    // settings can be looked up in the same way, and a failing check prints everything the dialog
    // shows.
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) textos << l->text();
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>()) textos << b->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("Impressora não configurada."))) << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("CONFIGURAR"))) << textos.join(QLatin1Char('|')).toStdString();
    shot(QStringLiteral("gaveta_sem_impressora"));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return drawer->done; }));
    // Any other failure: the error dialog.
    ambiente->atendente = true;
    // The refusal of an attendant is not a printer failure, so it has to arrive in the general
    // dialog, which is recognised by its heading.
    auto recusa = startTask(controller->sangriaOptionMenu());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    bool ops = false;
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) ops = ops || l->text() == QStringLiteral("Ops!");
    EXPECT_TRUE(ops);
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return recusa->done; }));
    delete tela;
    EXPECT_EQ(controller->caixaUi(), nullptr);
}

// ---- the side menu ----

TEST_F(PdvCaixaTest, SideMenuEntriesByRoleAndKindOfSale)
{
    abrirCaixa();
    carregar();
    // Puts a fresh sale of the given kind into the controller. With salva it also gets an id and a
    // creation time, as a stored sale has. That difference decides whether the delete entry of an
    // attendance can be used.
    auto novaVenda = [&](EnumTipoVenda tipo, bool salva) {
        VendaStore::Campos campos;
        campos.tipoVenda = tipo;
        auto v = std::make_shared<VendaStore>(false, 0, std::move(campos));
        if (salva) {
            BaseStoreFields::Campos b;
            b.id = QStringLiteral("v-1");
            b.dataHoraCriado = QDateTime::currentDateTime();
            v->base = BaseStoreFields(b);
        }
        controller->venda = v;
    };
    const QString todos = QStringLiteral("Cancelar operação|Cliente|Sangria|Suprimento|Totais em caixa|Abrir gaveta|Sair");
    // Read the table as rules. No role behaves like the administrator. An attendant does not see
    // the cash entries, the drawer or the deletion. Only attendances have the delete entry, and it
    // is enabled once the sale is saved. An attendance disables withdrawal, deposit and totals but
    // leaves the drawer. "Cancelar operação" is visible in all rows and enabled in none, because
    // none of these sales has been changed.
    const struct {
        std::optional<EnumFuncaoOperador> funcao;
        EnumTipoVenda tipo;
        bool salva;
        QString visiveis;
        QString habilitados;
    } casos[] = {
        {std::nullopt, EnumTipoVenda::negociacao, false, todos, QStringLiteral("Cliente|Sangria|Suprimento|Totais em caixa|Abrir gaveta|Sair")},
        {EnumFuncaoOperador::admin, EnumTipoVenda::negociacao, false, todos,
         QStringLiteral("Cliente|Sangria|Suprimento|Totais em caixa|Abrir gaveta|Sair")},
        {EnumFuncaoOperador::caixa, EnumTipoVenda::delivery, false, todos,
         QStringLiteral("Cliente|Sangria|Suprimento|Totais em caixa|Abrir gaveta|Sair")},
        {EnumFuncaoOperador::atendente, EnumTipoVenda::negociacao, false, QStringLiteral("Cancelar operação|Cliente|Sair"), QStringLiteral("Cliente|Sair")},
        {EnumFuncaoOperador::caixa, EnumTipoVenda::atendimento, false,
         QStringLiteral("Excluir negociação|") + todos, QStringLiteral("Cliente|Abrir gaveta|Sair")},
        {EnumFuncaoOperador::admin, EnumTipoVenda::atendimento, true,
         QStringLiteral("Excluir negociação|") + todos, QStringLiteral("Excluir negociação|Cliente|Abrir gaveta|Sair")},
        {EnumFuncaoOperador::atendente, EnumTipoVenda::atendimento, true, QStringLiteral("Cancelar operação|Cliente|Sair"), QStringLiteral("Cliente|Sair")},
    };
    for (const auto& c : casos) {
        // Several rows expect the same entries, so the kind of sale is added to the trace to help
        // tell them apart.
        SCOPED_TRACE(c.visiveis.toStdString() + " / " + std::to_string(int(c.tipo)));
        novaVenda(c.tipo, c.salva);
        MenuLateralContexto ctx;
        ctx.funcao = c.funcao;
        // The menu is computed from the controller's present sale, the role and the commands
        // offered, with no widget involved. It has to be built again after novaVenda(), since the
        // groups are a result and not a live view.
        const auto grupos = montarMenuLateral(*controller, ctx, kComandosDeHoje);
        EXPECT_EQ(textosDe(grupos).join(QLatin1Char('|')), c.visiveis);
        EXPECT_EQ(textosDe(grupos, true).join(QLatin1Char('|')), c.habilitados);
    }
    // One item: the cash entries turn disabled and "Cancelar operação" enabled.
    novaVenda(EnumTipoVenda::negociacao, false);
    // The same hand-written reference hash as in the withdrawal test: the sale now differs from it
    // and so counts as changed. The totals entry goes out together with withdrawal and deposit,
    // while the drawer stays usable.
    controller->venda.peek()->hashVenda = QByteArray("antes");
    ASSERT_EQ(rodar(controller->adicionarProduto(controller->produtos().front())), QString());
    const auto grupos = montarMenuLateral(*controller, MenuLateralContexto{}, kComandosDeHoje);
    EXPECT_EQ(textosDe(grupos, true).join(QLatin1Char('|')), QStringLiteral("Cancelar operação|Cliente|Abrir gaveta|Sair"));
    // Entries of commands the screen lacks are not shown, and no group is left empty.
    const auto soSair = montarMenuLateral(*controller, MenuLateralContexto{}, {MenuLateralComando::sair});
    ASSERT_EQ(soSair.size(), 1u);
    EXPECT_EQ(soSair[0].titulo, QStringLiteral("Opções"));
}

// Checks on the real widget what the role test checks on the computed groups: a click runs the
// action, and an open menu follows the sale without being built again. The loop leaves an empty,
// unchanged sale behind for the next role, and the last part swaps in a saved attendance.
TEST_F(PdvCaixaTest, SideMenuOnScreenForAdministratorAndCashier)
{
    abrirCaixa();
    carregar();
    for (EnumFuncaoOperador f : {EnumFuncaoOperador::admin, EnumFuncaoOperador::caixa}) {
        MenuLateralContexto ctx;
        ctx.funcao = f;
        MenuLateralWidget::Acoes acoes;
        int sangrias = 0;
        // Each command gets an action that does nothing, and the one for withdrawals is then
        // replaced by a counter. The counter lives in this pass of the loop, so the menu that
        // refers to it has to be closed before the pass ends.
        for (MenuLateralComando k : kComandosDeHoje) acoes[k] = []() -> QCoro::Task<void> { co_return; };
        acoes[MenuLateralComando::sangria] = [&sangrias]() -> QCoro::Task<void> {
            ++sangrias;
            co_return;
        };
        auto* menu = new MenuLateralWidget(host.get(), controller, ctx, std::move(acoes));
        auto espera = startTask(menu->showAndWait());
        settle();
        EXPECT_EQ(menu->panel()->width(), 350);
        ASSERT_NE(menu->entrada(MenuLateralComando::sangria), nullptr);
        QTest::mouseClick(menu->entrada(MenuLateralComando::sangria), Qt::LeftButton);
        EXPECT_EQ(sangrias, 1);
        // QTest clicks the centre of a widget when no position is given, so the position the menu
        // remembers has to be the centre of the entry in screen coordinates.
        EXPECT_EQ(menu->tapPosition(), menu->entrada(MenuLateralComando::sangria)->mapToGlobal(menu->entrada(MenuLateralComando::sangria)->rect().center()));
        // The entries follow the sale at once.
        ASSERT_EQ(rodar(controller->adicionarProduto(controller->produtos().front())), QString());
        // The reference hash is set between two additions. The sale no longer matches it, and the
        // second addition changes the sale while the menu is open, which is what has to switch the
        // entries.
        controller->venda.peek()->hashVenda = QByteArray("antes");
        ASSERT_EQ(rodar(controller->adicionarProduto(controller->produtos().front())), QString());
        settle();
        EXPECT_FALSE(menu->entrada(MenuLateralComando::sangria)->isEnabled());
        EXPECT_TRUE(menu->entrada(MenuLateralComando::cancelarOperacao)->isEnabled());
        shot(f == EnumFuncaoOperador::admin ? QStringLiteral("menu_lateral_admin") : QStringLiteral("menu_lateral_caixa"));
        findIn<QToolButton>(menu, QStringLiteral("Btn fechar"))->click();
        ASSERT_TRUE(waitUntil([&] { return espera->done; }));
        // The sale still holds two products. Without a fresh one the next role would start on a
        // changed sale, where the withdrawal entry is disabled and the click would not be counted.
        controller->limparOperacao();
    }
    // A saved attendance: the delete entry in red, the cash entries disabled.
    controller->venda = VendaStoreFactory::fromDto(atendimentoSalvo());
    MenuLateralWidget::Acoes acoes;
    for (MenuLateralComando k : kComandosDeHoje) acoes[k] = []() -> QCoro::Task<void> { co_return; };
    auto* menu = new MenuLateralWidget(host.get(), controller, MenuLateralContexto{EnumFuncaoOperador::caixa}, std::move(acoes));
    auto espera = startTask(menu->showAndWait());
    settle();
    ASSERT_NE(menu->entrada(MenuLateralComando::excluirNegociacao), nullptr);
    EXPECT_TRUE(menu->entrada(MenuLateralComando::excluirNegociacao)->isEnabled());
    EXPECT_FALSE(menu->entrada(MenuLateralComando::sangria)->isEnabled());
    shot(QStringLiteral("menu_lateral_atendimento"));
    // Dismissing the route must end showAndWait() just as the close button does, otherwise the
    // code waiting for the menu would hang.
    menu->dismiss();
    ASSERT_TRUE(waitUntil([&] { return espera->done; }));
}

// Besides today's commands it offers three more, so the menu is also seen with entries the other
// widget test does not have. The actions write down the number of their command, which makes the
// order of the runs comparable in one go.
TEST_F(PdvCaixaTest, SideMenuEntriesRunFromTheKeyboard)
{
    abrirCaixa();
    carregar();
    std::vector<MenuLateralComando> comandos = kComandosDeHoje;
    comandos.insert(comandos.end(), {MenuLateralComando::buscarVendas, MenuLateralComando::ultimasNegociacoes,
                                     MenuLateralComando::configuracoesNfce});
    QStringList rodadas;
    MenuLateralWidget::Acoes acoes;
    // k is captured by value because the loop variable is gone by the time an entry is used;
    // rodadas is captured by reference and outlives the menu, which is closed before the test
    // ends.
    for (MenuLateralComando k : comandos)
        acoes[k] = [&rodadas, k]() -> QCoro::Task<void> {
            rodadas << QString::number(static_cast<int>(k));
            co_return;
        };
    auto* menu = new MenuLateralWidget(host.get(), controller, MenuLateralContexto{EnumFuncaoOperador::caixa}, std::move(acoes));
    auto espera = startTask(menu->showAndWait());
    settle();
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host->resize(tamanho);
        settle();
        shot(QStringLiteral("menu_lateral_negociacao_%1").arg(tamanho.width()));
    }
    // Return and Space run an entry that has the focus; a disabled one takes no focus.
    QWidget* buscar = menu->entrada(MenuLateralComando::buscarVendas);
    // nfe is the entry of ultimasNegociacoes. It is the second target, so that Return and Space
    // are tried on different entries.
    QWidget* nfe = menu->entrada(MenuLateralComando::ultimasNegociacoes);
    ASSERT_NE(buscar, nullptr);
    ASSERT_NE(nfe, nullptr);
    EXPECT_EQ(buscar->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(menu->entrada(MenuLateralComando::cancelarOperacao)->focusPolicy(), Qt::NoFocus);
    // QTest delivers a key straight to the widget it is given, so the second entry receives Space
    // without having been focused. The letter A sent to the same entry must run nothing, which is
    // why exactly two commands are expected.
    buscar->setFocus();
    QTest::keyClick(buscar, Qt::Key_Return);
    QTest::keyClick(nfe, Qt::Key_Space);
    QTest::keyClick(nfe, Qt::Key_A);
    EXPECT_EQ(rodadas, (QStringList{QString::number(static_cast<int>(MenuLateralComando::buscarVendas)),
                                    QString::number(static_cast<int>(MenuLateralComando::ultimasNegociacoes))}));
    menu->dismiss();
    ASSERT_TRUE(waitUntil([&] { return espera->done; }));
    host->resize(1100, 700);
}

TEST_F(PdvCaixaTest, SalesListAndNoteSettingsEntriesRefuseAttendantsAndReloadTheSettings)
{
    // The service is set on the fixture before novoController(), so that the new controller is
    // built with it. That controller knows nothing of the scripted screen yet, hence the second
    // setCaixaUi().
    nfeConfig = std::make_shared<NfeConfigService>();
    novoController();
    controller->setCaixaUi(&caixaUi);
    abrirCaixa();
    carregar();
    // Shown to the cashier, hidden from the attendant; the note settings once a configuration exists.
    const std::vector<MenuLateralComando> comandos{MenuLateralComando::buscarVendas, MenuLateralComando::configuracoesNfce};
    // Builds the cashier's menu anew on each call, so the same line gives another result once the
    // controller's note settings have changed.
    const auto textos = [&] {
        return textosDe(montarMenuLateral(*controller, MenuLateralContexto{EnumFuncaoOperador::caixa}, comandos), true).join(QLatin1Char('|'));
    };
    EXPECT_EQ(textos(), QStringLiteral("Buscar negociações"));
    EXPECT_TRUE(montarMenuLateral(*controller, MenuLateralContexto{EnumFuncaoOperador::atendente}, comandos).empty());
    // The actions refuse the attendant too, opening nothing.
    ambiente->atendente = true;
    ASSERT_EQ(rodar(controller->buscarVendasOptionMenu()), QString());
    ASSERT_EQ(rodar(controller->configuracoesNfceOptionMenu()), QString());
    // Two equal entries, one for each of the two refused actions. The empty journal that follows
    // proves that neither opened its page before checking the role.
    EXPECT_EQ(caixaUi.erros, QStringList(2, QStringLiteral("Operação não permitida para o operador atendente.")));
    EXPECT_TRUE(caixaUi.chamadas.isEmpty());
    ambiente->atendente = false;
    caixaUi.erros.clear();
    ASSERT_EQ(rodar(controller->buscarVendasOptionMenu()), QString());
    EXPECT_EQ(caixaUi.chamadas, QStringList{QStringLiteral("buscar")});
    // What the settings page stored is what the sale uses afterwards, its removal included.
    EXPECT_FALSE(controller->nfeConfig.peek().has_value());
    // Stands for what a user would save on the settings page. Of the stored values the checks
    // below look at the series, 7, which shows that the controller has read this very row.
    const auto gravar = [&] {
        db().execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, data_hora_criado, senha, certificado_digital_arquivo, id_csc, csc, motivo_cancelamento_nfce, "
                                    "tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, ultimo_numero_nfce, nfc_habilitada, "
                                    "serie_nfe, ultimo_numero_nfe) VALUES ('n1', '2026-01-01T10:00:00.000', 's', X'0102', 1, 'CSC', 'x', 1, '', 7, 0, 1, 1, 0)"));
    };
    // The row is written while the fake page is open and not before the call. The controller
    // starts with no settings, so a value afterwards proves that it reads them again once the page
    // has closed.
    caixaUi.naNfeConfig = gravar;
    ASSERT_EQ(rodar(controller->configuracoesNfceOptionMenu()), QString());
    ASSERT_TRUE(controller->nfeConfig.peek().has_value());
    EXPECT_EQ(controller->nfeConfig.peek()->serieNfce.value_or(0), 7);
    EXPECT_EQ(textos(), QStringLiteral("Buscar negociações|Configurações de nota fiscal"));
    // The same way back: the row disappears while the page is open, and the controller must end up
    // without settings instead of keeping the ones it had loaded.
    caixaUi.naNfeConfig = [&] { db().execute(QStringLiteral("DELETE FROM config_nfe")); };
    ASSERT_EQ(rodar(controller->configuracoesNfceOptionMenu()), QString());
    EXPECT_FALSE(controller->nfeConfig.peek().has_value());
    EXPECT_EQ(caixaUi.chamadas, (QStringList{QStringLiteral("buscar"), QStringLiteral("nfe_config"), QStringLiteral("nfe_config")}));
    EXPECT_TRUE(caixaUi.erros.isEmpty()) << caixaUi.erros.join(QLatin1Char('|')).toStdString();
}

TEST_F(PdvCaixaTest, LastOrdersCopyTheChosenOrderIntoTheOpenSale)
{
    carregar();
    // Closed register: refused before anything opens.
    ASSERT_EQ(rodar(controller->ultimasNegociacoesOptionMenu()), QString());
    EXPECT_EQ(caixaUi.erros, QStringList{QStringLiteral("Não é possível realizar esta operação com o caixa fechado.")});
    abrirCaixa();
    caixaUi.erros.clear();
    // No customer and none chosen: it stops without a word.
    ASSERT_EQ(rodar(controller->ultimasNegociacoesOptionMenu()), QString());
    EXPECT_TRUE(caixaUi.chamadas.isEmpty());
    EXPECT_TRUE(caixaUi.erros.isEmpty());
    ClienteDto cliente;
    cliente.base.id = QStringLiteral("cli-1");
    cliente.nome = QStringLiteral("Bruna");
    // The open sale is kept at hand because the copy has to go into this very object; the later
    // checks read aberta and not the controller's current sale.
    const VendaStorePtr aberta = controller->venda.peek();
    aberta->setCliente(VendaClienteStoreFactory::fromClienteDto(cliente, std::nullopt));
    // One item is there before the copy. It shows later that the copied item is appended at
    // position 1 and replaces nothing.
    ASSERT_EQ(rodar(controller->adicionarProduto(controller->produtos().front())), QString());
    // Nothing chosen: the sale stays as it was.
    ASSERT_EQ(rodar(controller->ultimasNegociacoesOptionMenu()), QString());
    EXPECT_EQ(caixaUi.chamadas, QStringList{QStringLiteral("pedidos cli-1")});
    EXPECT_EQ(aberta->listaItens().size(), 1u);
    EXPECT_TRUE(caixaUi.destinos.empty());
    // The chosen order: new ids tied to the open sale, its items after the ones there.
    const VendaDto antiga = atendimentoSalvo();
    // From here on the fake list hands back a stored attendance with one item, so a copy that
    // works takes the open sale from one item to two.
    caixaUi.pedidoEscolhido = VendaStoreFactory::fromDto(antiga);
    ASSERT_EQ(rodar(controller->ultimasNegociacoesOptionMenu()), QString());
    EXPECT_TRUE(caixaUi.erros.isEmpty()) << caixaUi.erros.join(QLatin1Char('|')).toStdString();
    const auto itens = aberta->listaItens();
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[1]->descricao.peek(), QStringLiteral("Café Expresso"));
    // The two fallbacks differ on purpose: if both ids were missing, an empty text would be
    // compared with "?" and the check would fail. On the next line the fallbacks are equal for the
    // same reason, because there the ids must differ.
    EXPECT_EQ(itens[1]->idVenda.value_or(QString()), aberta->base.peek().id.value_or(QStringLiteral("?")));
    EXPECT_NE(itens[1]->base.peek().id.value_or(QString()), antiga.vendaItens.front().base.id.value_or(QString()));
    EXPECT_EQ(caixaUi.destinos, std::vector<PdvDestino>{PdvDestino::pdv});
    // An attendance being closed refuses the copy.
    controller->venda = VendaStoreFactory::fromDto(atendimentoSalvo());
    // The new sale needs a customer of its own. Without one the command would stop without a word,
    // as shown above, and never reach the refusal this part is about.
    controller->venda.peek()->setCliente(VendaClienteStoreFactory::fromClienteDto(cliente, std::nullopt));
    controller->venda.peek()->atendimento.peek()->setEmFechamento(true);
    caixaUi.pedidoEscolhido = VendaStoreFactory::fromDto(antiga);
    // The count is taken before the attempt, so the last check proves that nothing was copied and
    // does not depend on how many items the attendance has.
    const size_t antes = controller->venda.peek()->listaItens().size();
    ASSERT_EQ(rodar(controller->ultimasNegociacoesOptionMenu()), QString());
    EXPECT_EQ(caixaUi.erros, QStringList{QStringLiteral("Operação não permitida enquanto o atendimento estiver em fechamento.")});
    EXPECT_EQ(controller->venda.peek()->listaItens().size(), antes);
}

// ---- the last-sale panel ----

TEST_F(PdvCaixaTest, LastSaleShareSendsTheSaleFilesAndOffersToOpenAFileSavedHere)
{
    carregar();
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The one receivable stored for the sale 'v-ult'. The share without a note finds it in this
    // table and reports contas=1, while the share of a note takes the two kept with the last sale
    // and reports contas=2. The different numbers show which source was used.
    db().execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda, "
                                "positiva_negativa, valor, vencimento, documento) VALUES ('c-1', '2026-02-01T10:00:00.000', 0, 'v-ult', 1, 40, "
                                "'2026-03-10T00:00:00.000', '001-1/1')"));
    // The shares record what they were given and whether the loader was on meanwhile.
    QStringList chamadas;
    // resposta and falha are the script of the current case: the lambdas hold references to them,
    // and the loop sets them before each click. Within this test falha is the text to throw and
    // hides the helper function of that name.
    std::optional<SharePluginResponse> resposta;
    QString falha;
    PdvCaixaServicos s;
    s.contas = std::make_shared<ContaPagarReceberService>();
    // Writes down which share was called, with the company, the sale, the number of receivables
    // and the state of the loader at that moment. loader=1 in the expected texts proves that the
    // loader was on during the share. The entry is written before the throw, so a failing share is
    // recorded too.
    auto registrar = [&](const QString& qual, const DadosEmpresaDto& e, size_t contas, const VendaDto& v) {
        chamadas << QStringLiteral("%1 %2 %3 contas=%4 loader=%5")
                        .arg(qual, e.nome.value_or(QString()), v.base.id.value_or(QString()))
                        .arg(contas)
                        .arg(controller->ultimaVendaStore.loader.peek());
        if (!falha.isEmpty()) throw AppException(falha);
    };
    s.compartilharVendaNaoFiscal = [&](DadosEmpresaDto e, std::vector<ContaPagarReceberDto> c,
                                       VendaDto v) -> QCoro::Task<std::optional<SharePluginResponse>> {
        registrar(QStringLiteral("nao fiscal"), e, c.size(), v);
        co_return resposta;
    };
    s.compartilharNFCeOuRecebimento = [&](VendaDto v, DadosEmpresaDto e,
                                          std::vector<ContaPagarReceberDto> c) -> QCoro::Task<std::optional<SharePluginResponse>> {
        registrar(QStringLiteral("nfce"), e, c.size(), v);
        co_return resposta;
    };
    // The reprint's own failure (reading the sale's data) reaches the banner too.
    s.reimprimir = [](QWidget*, VendaDto, std::vector<ContaPagarReceberDto>) -> QCoro::Task<void> {
        // Because of the co_return below, this lambda is a coroutine: the exception is kept in the
        // task and comes out where the controller awaits it, not at the call itself.
        const bool falhar = true;
        if (falhar) throw AppException(QStringLiteral("Nota fiscal não encontrada."));
        co_return;
    };
    controller->setCaixa(std::move(s));
    // The receivables kept with the last sale are the ones the note's share gets.
    controller->ultimaVendaStore.contasPagarReceber = std::vector<ContaPagarReceberDto>(2);
    const QString aviso = QStringLiteral("Arquivo salvo com sucesso.");
    const QString semEmpresa = QStringLiteral("Não foi possível carregar os dados da empresa.");
    // The table holds two rules. A note id picks the note's share, and one that is missing or
    // blank picks the plain receipt. The notice appears only for a file saved on this machine with
    // a path that is not blank: a link, a blank path, a cancelled share or a failure gives none.
    // Without company data nothing is shared and the error is shown instead.
    const struct {
        const char* nome;
        std::optional<QString> nota;
        std::optional<SharePluginResponse> resposta;
        QString falha;
        bool comEmpresa;
        QString chamada;
        bool aviso;
        QString erro;
    } casos[] = {
        {"receipt saved here", std::nullopt, SharePluginResponse{QStringLiteral("/tmp/venda.pdf"), EnumSharingMode::SO}, {}, true,
         QStringLiteral("nao fiscal Padaria Teste v-ult contas=1 loader=1"), true, {}},
        {"note saved here", QStringLiteral("nf-1"), SharePluginResponse{QStringLiteral("/tmp/nfce.zip"), EnumSharingMode::SO}, {}, true,
         QStringLiteral("nfce Padaria Teste v-ult contas=2 loader=1"), true, {}},
        {"note by link", QStringLiteral("nf-1"), SharePluginResponse{QStringLiteral("https://l/x"), EnumSharingMode::AWS}, {}, true,
         QStringLiteral("nfce Padaria Teste v-ult contas=2 loader=1"), false, {}},
        {"blank path", std::nullopt, SharePluginResponse{QStringLiteral("  "), EnumSharingMode::SO}, {}, true,
         QStringLiteral("nao fiscal Padaria Teste v-ult contas=1 loader=1"), false, {}},
        {"cancelled", QStringLiteral(" "), std::nullopt, {}, true, QStringLiteral("nao fiscal Padaria Teste v-ult contas=1 loader=1"), false, {}},
        {"share fails", std::nullopt, std::nullopt, QStringLiteral("Falha ao gerar o comprovante."), true,
         QStringLiteral("nao fiscal Padaria Teste v-ult contas=1 loader=1"), false, QStringLiteral("Falha ao gerar o comprovante.")},
        {"no company", QStringLiteral("nf-1"), std::nullopt, {}, false, {}, false, semEmpresa},
    };
    // Kept aside because the case without a company takes the data away, and each case decides
    // afresh whether it is there.
    const std::optional<DadosEmpresaDto> empresaPadrao = empresa->empresa;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        chamadas.clear();
        resposta = c.resposta;
        falha = c.falha;
        empresa->empresa = c.comEmpresa ? empresaPadrao : std::nullopt;
        VendaDto v;
        v.base.id = QStringLiteral("v-ult");
        v.idNotaFiscal = c.nota;
        // The sale is stored before the panel is created, so the panel starts out with the sale of
        // its own case.
        controller->ultimaVendaStore.setVenda(VendaStoreFactory::fromDto(v));
        auto* painel = new UltimaVendaWidget(controller, false, host.get());
        painel->show();
        QToolButton* compartilhar = nullptr;
        // The button has no name to look for here, so it is found by its tooltip.
        for (QToolButton* b : painel->findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("Compartilhar")) compartilhar = b;
        ASSERT_NE(compartilhar, nullptr);
        compartilhar->click();
        // Both conditions are needed. The loader is also off before the share has begun, so
        // waiting for that alone could end too early; the recorded call proves that the share took
        // place.
        if (c.erro.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !chamadas.isEmpty() && !controller->ultimaVendaStore.loader.peek(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
            QStringList textos;
            for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) textos << l->text();
            EXPECT_TRUE(textos.contains(c.erro)) << textos.join(QLatin1Char('|')).toStdString();
            // The loader is off while the error is shown.
            EXPECT_FALSE(controller->ultimaVendaStore.loader.peek());
            ModalRoute::top()->dismiss();
        }
        settle();
        EXPECT_EQ(chamadas, c.chamada.isEmpty() ? QStringList() : QStringList{c.chamada});
        EXPECT_FALSE(controller->ultimaVendaStore.loader.peek());
        // The notice is found by the text of its label, and the label's parent is the whole
        // banner. That is what is moved for the pictures and deleted at the end of the case.
        QWidget* notice = nullptr;
        for (QLabel* l : host->findChildren<QLabel*>())
            if (l->text() == aviso && l->isVisible()) notice = l->parentWidget();
        EXPECT_EQ(notice != nullptr, c.aviso);
        if (notice && std::string(c.nome) == "note saved here") {
            for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
                host->resize(tamanho);
                // Panel and banner are placed by hand for each picture. In the small window of 400
                // x 480 the panel starts at 480 - 140 = 340 from the top and is 360 wide; the
                // banner keeps 16 pixels from the right and lower edges.
                painel->setGeometry(QRect(QPoint(0, tamanho.height() - 140), QSize(std::min(360, tamanho.width()), 130)));
                notice->move(host->width() - notice->width() - 16, host->height() - notice->height() - 16);
                settle();
                shot(QStringLiteral("ultima_venda_aviso_%1").arg(tamanho.width()));
            }
            host->resize(1100, 700);
        }
        // A banner left on the host would be found again by the next case and break those that
        // expect none. Where there was none the pointer is null, and deleting null does nothing.
        delete notice;
        delete painel;
    }
    // The last-sale store still holds the sale of the final case, which is enough here: the
    // reprint service set above fails whatever it is given, and its text has to reach the dialog.
    auto* painel = new UltimaVendaWidget(controller, false, host.get());
    painel->show();
    for (QToolButton* b : painel->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Imprimir")) b->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    QStringList textos;
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("Nota fiscal não encontrada."))) << textos.join(QLatin1Char('|')).toStdString();
    ModalRoute::top()->dismiss();
    settle();
    delete painel;
}

// ---- leaving and abandoning ----

TEST_F(PdvCaixaTest, LeavingAsksWithChangesAndGoesWhereTheSaleBelongs)
{
    abrirCaixa();
    carregar();
    // An unchanged sale is left without a question, and its kind picks the destination. An
    // attendance has two: the tables normally, and the closing screen when finalizacaoAtendimentos
    // is set.
    const struct {
        EnumTipoVenda tipo;
        bool finalizacao;
        PdvDestino destino;
    } casos[] = {{EnumTipoVenda::negociacao, false, PdvDestino::dashboard},
                 {EnumTipoVenda::delivery, false, PdvDestino::delivery},
                 {EnumTipoVenda::atendimento, false, PdvDestino::mesasComandas},
                 {EnumTipoVenda::atendimento, true, PdvDestino::finalizarComandas}};
    for (const auto& c : casos) {
        // The order counts. The kind is set before limparOperacao() so that the sale it starts is
        // of that kind, and the flag is set after it, on the sale that is then left.
        controller->venda.peek()->setTipoVenda(c.tipo);
        controller->limparOperacao();
        controller->venda.peek()->finalizacaoAtendimentos = c.finalizacao;
        caixaUi.destinos.clear();
        caixaUi.chamadas.clear();
        ASSERT_EQ(rodar(controller->sairCaixaMenu()), QString());
        EXPECT_TRUE(caixaUi.chamadas.isEmpty());
        ASSERT_EQ(caixaUi.destinos.size(), 1u);
        EXPECT_EQ(caixaUi.destinos[0], c.destino);
    }
    // With changes: the question, the cancel right or the supervisor; a refusal stays.
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::negociacao);
    controller->limparOperacao();
    // From here the sale counts as changed, so leaving has to ask. podeCancelar is off on the next
    // line, which makes the supervisor's answer decide.
    controller->venda.peek()->hashVenda = QByteArray("antes");
    ambiente->podeCancelar = false;
    caixaUi.destinos.clear();
    // Two answers for two attempts. The first is a refusal, so there is no destination; the second
    // lets the same sale go to the dashboard. The question to the operator comes up both times,
    // hence the count of 2.
    ui.supervisor = {false, true};
    ASSERT_EQ(rodar(controller->sairCaixaMenu()), QString());
    EXPECT_TRUE(caixaUi.destinos.empty());
    EXPECT_EQ(ui.ultimaPermissao, QStringLiteral("Permissão concedida para cancelar a venda. | ") + OperadorNaoPodeCancelarException().message());
    ASSERT_EQ(rodar(controller->sairCaixaMenu()), QString());
    EXPECT_EQ(caixaUi.destinos, std::vector<PdvDestino>{PdvDestino::dashboard});
    EXPECT_EQ(caixaUi.chamadas.count(QStringLiteral("Descartar operação e sair do caixa?")), 2);
}

// Follows one cancellation through its gates: the operator's no, the supervisor's no, then a yes
// that replaces the sale. After that it goes through the kinds: the new sale keeps the kind of the
// old one, and only an attendance leaves the screen.
TEST_F(PdvCaixaTest, CancellingTheOperationStartsANewSaleOfTheSameKind)
{
    abrirCaixa();
    carregar();
    // A sale with changes since it was loaded (the reference is taken 500 ms after creation).
    auto alterar = [&] { controller->venda.peek()->hashVenda = QByteArray("antes"); };
    ASSERT_EQ(rodar(controller->adicionarProduto(controller->produtos().front())), QString());
    alterar();
    // Holding the pointer also keeps the old sale alive, so a new sale cannot get the same address
    // and the comparison of pointers is reliable.
    const VendaStorePtr antes = controller->venda.peek();
    caixaUi.responderCancelar = false;
    ASSERT_EQ(rodar(controller->cancelarOperacaoOptionMenu()), QString());
    EXPECT_EQ(controller->venda.peek(), antes);

    caixaUi.responderCancelar = true;
    ambiente->podeCancelar = false;
    // The operator says yes this time but lacks the right to cancel, and the supervisor refuses.
    // The sale must still be the same object.
    ui.supervisor = {false};
    ASSERT_EQ(rodar(controller->cancelarOperacaoOptionMenu()), QString());
    EXPECT_EQ(controller->venda.peek(), antes);

    ambiente->podeCancelar = true;
    // A quantity set for the next product belongs to the abandoned operation. It is 3 here and has
    // to be back at 1 afterwards, or the first product of the new sale would go in three times.
    controller->setQuantidadeItemAInserir(3);
    ASSERT_EQ(rodar(controller->cancelarOperacaoOptionMenu()), QString());
    EXPECT_NE(controller->venda.peek(), antes);
    EXPECT_TRUE(controller->venda.peek()->listaItens().empty());
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);
    EXPECT_TRUE(caixaUi.destinos.empty());  // a counter sale stays on the empty screen

    // Unchanged: nothing to cancel, no question.
    caixaUi.chamadas.clear();
    ASSERT_EQ(rodar(controller->cancelarOperacaoOptionMenu()), QString());
    EXPECT_TRUE(caixaUi.chamadas.isEmpty());

    // The kind is changed on the present sale, which is then cancelled. That the new one is a
    // delivery again shows in its delivery part, which exists and has the status aberto.
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::delivery);
    alterar();
    ASSERT_EQ(rodar(controller->cancelarOperacaoOptionMenu()), QString());
    ASSERT_TRUE(controller->venda.peek()->delivery.peek());
    EXPECT_EQ(controller->venda.peek()->delivery.peek()->status.peek(), EnumDeliveryPedidoStatus::aberto);
    EXPECT_TRUE(caixaUi.destinos.empty());

    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    alterar();
    ASSERT_EQ(rodar(controller->cancelarOperacaoOptionMenu()), QString());
    EXPECT_EQ(caixaUi.destinos, std::vector<PdvDestino>{PdvDestino::mesasComandas});

    // Back to the register after a finish: the payment page closes, the flag comes back.
    caixaUi.destinos.clear();
    // Set back to a counter sale because the cancellation before has left an attendance. The
    // destination is the page before, whatever was sold, and isLoading must be off so that the
    // screen can be used again.
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::negociacao);
    ASSERT_EQ(rodar(controller->voltarAoCaixa()), QString());
    EXPECT_EQ(caixaUi.destinos, std::vector<PdvDestino>{PdvDestino::paginaAnterior});
    EXPECT_FALSE(controller->isLoading.peek());
}

// Uses the real question dialog. Its confirm button runs the authorisation, and the dialog closes
// only when that says yes, so a refused supervisor can be asked again without reopening anything.
TEST_F(PdvCaixaTest, LeaveQuestionOnScreenStaysOpenOnARefusal)
{
    abrirCaixa();
    carregar();
    int pedidos = 0;
    // Refuses once and then agrees: the counter is raised before the comparison, so the first
    // click gives 1 and false and the second gives 2 and true.
    auto autorizar = [&pedidos]() -> QCoro::Task<bool> { co_return ++pedidos >= 2; };
    auto pergunta = startTask(PdvCaixaTela::perguntaComAutorizacao(host.get(), QStringLiteral("Descartar operação e sair do caixa?"),
                                                                   QStringLiteral("Cancelar"), QStringLiteral("Descartar e sair"),
                                                                   autorizar, false));
    settle();
    shot(QStringLiteral("sair_descartar"));
    auto* descartar = achar<QPushButton>(QStringLiteral("Btn Descartar e sair"));
    ASSERT_NE(descartar, nullptr);
    descartar->click();
    settle();
    EXPECT_FALSE(pergunta->done);
    descartar->click();
    ASSERT_TRUE(waitUntil([&] { return pergunta->done; }));
    EXPECT_TRUE(*pergunta->value);
}

// ---- deleting a saved attendance ----

TEST_F(PdvCaixaTest, DeletingASavedAttendanceRefusalsAndTheStepper)
{
    impressora();
    abrirCaixa();
    carregar();
    VendaDto salva = atendimentoSalvo();
    ASSERT_TRUE(salva.base.id);

    // A payment already in a closed register.
    VendaDto fechada = salva;
    // Changed on a copy, so that salva keeps its open payment for the rest of the test, where the
    // deletion has to go through.
    fechada.pagamento.formasPagamento[0].fechadoEmCaixa = true;
    auto r = startTask(controller->excluirNegociacao(fechada));
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    // value(0) gives an empty text when nothing was recorded, so a missing refusal shows as a
    // failed comparison and not as an access beyond the end.
    EXPECT_EQ(caixaUi.erros.value(0),
              QStringLiteral("Não é possível excluir uma negociação que possua um pagamento já incluído em um fechamento de caixa."));
    EXPECT_FALSE(r->value->vendaCancelada.value_or(false));

    // An NF-e over the sale's note: refused while it stands, not once cancelled.
    salva.idNotaFiscal = QStringLiteral("nfce-1");
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The row is what situacaoNotaReferenciando looks for: its id_nota_fiscal_referenciada names
    // the sale's note. With the status 1 it stands in the way of the deletion.
    db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, modelo, chave_acesso, serie, numero, data_hora_emissao, cnf, "
                                "valor_total, situacao, id_dispositivo, id_nota_fiscal_referenciada) VALUES ('nfe-1', '55', 'x', 1, 1, ?, "
                                "'1', 6, 1, 'd', 'nfce-1')"),
                 {DbTime::nowText()});
    caixaUi.erros.clear();
    r = startTask(controller->excluirNegociacao(salva));
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    EXPECT_EQ(caixaUi.erros, QStringList{QStringLiteral("É necessário cancelar a NF-e antes de excluir a venda.")});
    // The refusal comes before the question: an operator is not asked to confirm something that
    // cannot be done.
    EXPECT_FALSE(caixaUi.chamadas.contains(QStringLiteral("Excluir negociação?")));
    db().execute(QStringLiteral("UPDATE nota_fiscal SET situacao = 3"));
    // The note is taken off the sale, so what follows depends on the payment order alone.
    salva.idNotaFiscal.reset();

    // Answering no to the confirmation, then to the pending payment order, changes nothing.
    VendaOrdemPagamentoDto ordem;
    ordem.idOrdemPagamento = 77;
    ordem.status = EnumStatusOrdemPagamento::pendente;
    salva.ordensPagamento = {ordem};
    // Two runs, two different refusals. In the first the operator says no to the deletion itself.
    // In the second the deletion is confirmed and the question about the pending order gets the
    // no. The order must stay pending and the sale undeleted after both.
    caixaUi.confirmarExclusao = false;
    r = startTask(controller->excluirNegociacao(salva));
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    caixaUi.confirmarExclusao = true;
    caixaUi.responderConfirmar = false;
    r = startTask(controller->excluirNegociacao(salva));
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    EXPECT_TRUE(ordensCanceladas.empty());
    EXPECT_EQ(r->value->ordensPagamento[0].status, EnumStatusOrdemPagamento::pendente);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NULL")), 1);
    EXPECT_TRUE(caixaUi.chamadas.contains(QStringLiteral(
        "Excluir ordem de pagamento | O atendimento possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento? | Excluir")));

    // Confirmed: the order is cancelled at the payment-order service, then the stepper holds
    // the deletion step alone.
    test_support::FakeHttpServer servico;
    servico.answer("DELETE", "/api/ordemPagamento/77", test_support::ScriptedAnswer(200, "{}"));
    // The address is read from the environment, so it must be set before the cancellation runs.
    // The base ends in /api, and together with the order's number this makes the path
    // /api/ordemPagamento/77 that the server was told to answer.
    qputenv("ORDEM_PAGAMENTO_URL", QByteArray::fromStdString(servico.baseUrl() + "/api"));
    OrdemPagamentoApi::setToken(QStringLiteral("ordem-T"));
    // Takes the cancelling function the module itself uses. The lambda from SetUp calls it first
    // and records the number afterwards, so the 77 below also proves that the request did not
    // fail.
    cancelarNoServico = criarPdvCaixaServicos(nullptr).cancelarOrdemPagamento;
    caixaUi.responderConfirmar = true;
    // The sale about to be deleted is also the last sale shown on the panel. The deletion has to
    // take it off there as well, which is checked further down.
    controller->ultimaVendaStore.setVenda(VendaStoreFactory::fromDto(salva));
    r = startTask(controller->excluirNegociacao(salva));
    ASSERT_TRUE(waitUntil([&] { return r->done; }, 5000));
    // The one error is the refusal over the NF-e from above, since the list was not cleared after
    // it. A second entry would belong to this deletion.
    EXPECT_TRUE(caixaUi.erros.size() == 1) << caixaUi.erros.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ordensCanceladas, std::vector<int>{77});
    ASSERT_EQ(servico.requests().size(), 1u);
    EXPECT_EQ(servico.requests()[0].method + " " + servico.requests()[0].path, "DELETE /api/ordemPagamento/77");
    // Environment and token belong to the whole process and not to the fixture, so they are put
    // back for the tests that follow.
    qunsetenv("ORDEM_PAGAMENTO_URL");
    OrdemPagamentoApi::setToken(QString());
    // The changed status comes back in the returned sale; salva itself was passed on as the
    // starting point for the run.
    EXPECT_EQ(r->value->ordensPagamento[0].status, EnumStatusOrdemPagamento::cancelada);
    EXPECT_EQ(caixaUi.passos, QStringList{QStringLiteral("Excluir negociação")});
    EXPECT_EQ(caixaUi.resultados, QStringList{QStringLiteral("Negociação excluída")});
    EXPECT_TRUE(r->value->vendaCancelada.value_or(false));
    // Deleted sales stay in the table with data_hora_deletado filled in, so the count looks for
    // rows where it is still empty. The same count was 1 after the two refusals.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NULL")), 0);
    EXPECT_FALSE(controller->ultimaVendaStore.temVenda());
    EXPECT_EQ(gavetas(1).size(), 1u);
}

// The list of steps is built from the sale and the services that are present. This test gives the
// controller a sale service with a catalogue and nothing else, so neither the printing nor the
// card step can get in between.
TEST_F(PdvCaixaTest, DeletingStepsOnlyWhereTheyApply)
{
    struct Catalogo : IPedidoCatalogoOnline {
        QStringList cancelados;
        void cancelarPedido(const QString& id) override { cancelados << id; }
    };
    auto catalogo = std::make_shared<Catalogo>();
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.catalogo = catalogo;
    PdvCaixaServicos s;
    s.venda = std::make_shared<VendaService>(std::move(d));
    controller->setCaixa(std::move(s));
    // Builds a sale of the given kind. The order id is used only for a delivery, because only
    // there does the sale get a delivery part to hold it.
    auto venda = [](EnumTipoVenda tipo, std::optional<QString> pedido) {
        auto v = std::make_shared<VendaDto>();
        v->tipoVenda = tipo;
        if (tipo == EnumTipoVenda::delivery) {
            v->delivery = VendaDelivery{};
            v->delivery->idCatalogoOnline = pedido;
        }
        return v;
    };
    const QString excluir = QStringLiteral("Excluir negociação");
    EXPECT_EQ(controller->passosExclusao(venda(EnumTipoVenda::atendimento, std::nullopt)).size(), 1u);
    // A blank order id counts as none: the delivery then has the deletion step alone and nothing
    // is sent to the catalogue.
    EXPECT_EQ(controller->passosExclusao(venda(EnumTipoVenda::delivery, QStringLiteral(" "))).size(), 1u);
    const auto comPedido = venda(EnumTipoVenda::delivery, QStringLiteral("pedido-9"));
    const auto passos = controller->passosExclusao(comPedido);
    ASSERT_EQ(passos.size(), 2u);
    EXPECT_EQ(passos[0]->label, excluir);
    EXPECT_EQ(passos[0]->labelLoading.peek(), QStringLiteral("Excluindo negociação..."));
    // The two steps differ in what follows a failure: the deletion offers no retry, while the
    // cancellation of the order does, since by then the sale is already gone and only the order is
    // left to settle.
    EXPECT_FALSE(passos[0]->tentarNovamenteVisible);
    EXPECT_EQ(passos[1]->label, QStringLiteral("Cancelar pedido"));
    EXPECT_EQ(passos[1]->labelSuccess, QStringLiteral("Pedido cancelado"));
    EXPECT_TRUE(passos[1]->tentarNovamenteVisible);
    ASSERT_EQ(rodar(passos[1]->action(*passos[1], false)), QString());
    EXPECT_EQ(catalogo->cancelados, QStringList{QStringLiteral("pedido-9")});
}

// The card reversals after the deletion: card payments with a live terminal transaction, in
// order, PIX, payment orders and cancelled ones skipped; a failure names the reason under the
// fixed text, and the retry skips the ones already reversed.
TEST_F(PdvCaixaTest, DeletingASaleReversesItsCardChargesOnTheirTerminals)
{
    QStringList revertidos;
    int falhar = 1;
    PdvCaixaServicos s;
    s.cancelarTransacaoPos = [&](VendaFormaPagamentoDto p) -> QCoro::Task<QDateTime> {
        // The countdown is reached only for code B, because the left side of the condition is
        // checked first. B fails once, falhar drops to 0, and the retry goes through; A never uses
        // the failure up.
        if (p.transacao->codigoAutorizacao == QLatin1String("B") && falhar-- > 0) throw AppException(QStringLiteral("Sem conexão."));
        revertidos << p.transacao->codigoAutorizacao;
        co_return QDateTime(QDate(2026, 12, 17), QTime(12, 0));
    };
    controller->setCaixa(std::move(s));
    auto venda = std::make_shared<VendaDto>();
    venda->tipoVenda = EnumTipoVenda::negociacao;
    // Appends a payment with a terminal transaction and returns a reference to the stored one, so
    // a case can adjust it in the same statement. The reference must not be kept: the next append
    // may move the elements.
    auto pagamento = [&](EnumFormaPagamento forma, const QString& aut, std::optional<EnumBandeiraCartao> bandeira) -> VendaFormaPagamentoDto& {
        VendaFormaPagamentoDto p;
        p.formaPagamento = forma;
        p.bandeiraCartao = bandeira;
        VendaFormaPagamentoTransacaoDto t;
        t.codigoAutorizacao = aut;
        t.modeloPos = posquin::EnumModeloPOS::stone;
        t.idConfigPagamentoIntegradoPos = QStringLiteral("pos-1");
        p.transacao = t;
        venda->pagamento.formasPagamento.append(p);
        return venda->pagamento.formasPagamento.last();
    };
    pagamento(EnumFormaPagamento::cartaoCredito, QStringLiteral("A"), EnumBandeiraCartao::visa);
    pagamento(EnumFormaPagamento::pix, QStringLiteral("PIX"), std::nullopt);
    // Three of the five payments must be left out for different reasons: PIX by its form of
    // payment, ORDEM because it carries the serial of a payment order, JA because its transaction
    // is already marked as cancelled. A and B remain, which explains the 2/2 in the status text
    // below.
    pagamento(EnumFormaPagamento::cartaoDebito, QStringLiteral("ORDEM"), std::nullopt).serialOrdemPagamentoAplicativo = QStringLiteral("S");
    pagamento(EnumFormaPagamento::cartaoDebito, QStringLiteral("JA"), std::nullopt).transacao->base.dataHoraDeletado = QDateTime::currentDateTime();
    pagamento(EnumFormaPagamento::cartaoDebito, QStringLiteral("B"), std::nullopt);
    const auto passos = controller->passosExclusao(venda);
    auto* reversao = dynamic_cast<StepCancelarTransacaoPosStore*>(passos.back().get());
    ASSERT_TRUE(reversao);
    EXPECT_EQ(reversao->label, QStringLiteral("Cancelar transação POS"));
    EXPECT_TRUE(reversao->tentarNovamenteVisible);
    // The first run reverses A and stops at B. The error has two lines: the fixed sentence, then
    // the reason the terminal service gave. The status text stays on the payment at which it
    // stopped.
    EXPECT_EQ(rodar(reversao->action(*reversao, false)), QStringLiteral("Não foi possível cancelar a transação.\nSem conexão."));
    EXPECT_EQ(revertidos, QStringList{QStringLiteral("A")});
    EXPECT_EQ(reversao->statusCancelamento->statusText.peek(), QStringLiteral("Parcela: 2/2 - Cartão de débito"));
    // On the retry A is already marked as cancelled, so only B is sent. The list ends as A, B; a
    // retry that started over would give A, A, B and refund the same card twice.
    EXPECT_EQ(rodar(reversao->action(*reversao, true)), QString());
    EXPECT_EQ(revertidos, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(venda->pagamento.formasPagamento[0].transacao->cancelada());
    // No terminal reference: nothing to send it to.
    venda->pagamento.formasPagamento[0].transacao->base.dataHoraDeletado.reset();
    // Clearing the cancellation mark above made A due again, but now without the terminal it
    // belongs to. The steps are built anew and count one payment, 1/1, since B is done. With no
    // reason to report, the fixed sentence stands on both lines.
    venda->pagamento.formasPagamento[0].transacao->idConfigPagamentoIntegradoPos.reset();
    const auto outra = controller->passosExclusao(venda);
    EXPECT_EQ(rodar(outra.back()->action(*outra.back(), false)),
              QStringLiteral("Não foi possível cancelar a transação.\nNão foi possível cancelar a transação."));
    EXPECT_EQ(dynamic_cast<StepCancelarTransacaoPosStore*>(outra.back().get())->statusCancelamento->statusText.peek(),
              QStringLiteral("Parcela: 1/1 - Cartão de crédito - Visa"));
}

TEST_F(PdvCaixaTest, DeletingASalePrintsItsCancellationWhenThePrinterAndTheSettingsAskForIt)
{
    struct Empresa : IDadosEmpresaService {
        std::optional<DadosEmpresaDto> getFirst() override
        {
            DadosEmpresaDto e;
            e.nome = QStringLiteral("Fulano Lanches");
            return e;
        }
    };
    // One settings object serves both the printing service and the controller, so what a case
    // saves is what both of them read.
    auto config = std::make_shared<ConfigComprovantesService>();
    PdvCaixaServicos s;
    s.comprovantes = std::make_shared<ComprovanteService>(std::make_shared<Empresa>(), impressoras, config);
    s.configComprovantes = config;
    controller->setCaixa(std::move(s));
    // The print step is there when a printer is set and either the cancellation setting is on or
    // the sale has a PIX payment and the PIX setting is on. passos is 1 for the deletion alone and
    // 2 with the print step.
    struct Caso {
        bool impressora;
        bool cancelamento;
        bool pix;
        bool pagaComPix;
        size_t passos;
    } casos[] = {
        {false, true, true, true, 1},   // no printer: nothing to print on
        {true, true, false, false, 2},  // the cancellation setting
        {true, false, true, true, 2},   // a PIX sale with the PIX setting
        {true, false, true, false, 1},  // neither applies
        {true, false, false, true, 1},
    };
    for (const Caso& c : casos) {
        // Each case starts without a stored printer and saves one only if it asks for it, so a
        // printer from the case before cannot count.
        db().execute(QStringLiteral("DELETE FROM impressora_config"));
        if (c.impressora) impressora();
        // The stored settings are loaded and two switches changed, so the other settings keep
        // their values through the cases.
        ConfigComprovantesDto cfg = config->getConfig();
        cfg.habilitadoCancelamento = c.cancelamento;
        cfg.habilitadoPix = c.pix;
        config->saveOrUpdate(cfg);
        auto v = std::make_shared<VendaDto>();
        v->codigoDispositivo = 1;
        v->codigoVenda = 8;
        v->valorTotal = 12;
        VendaFormaPagamentoDto p;
        p.formaPagamento = c.pagaComPix ? EnumFormaPagamento::pix : EnumFormaPagamento::dinheiro;
        p.valor = 12;
        v->pagamento.formasPagamento = {p};
        EXPECT_EQ(controller->passosExclusao(v).size(), c.passos) << c.impressora << c.cancelamento << c.pix << c.pagaComPix;
    }
    // The print step prints the cancellation, then the PIX receipt of the sale.
    ConfigComprovantesDto cfg = config->getConfig();
    // The last case left the printer in place and the cancellation setting off. The print step
    // below therefore exists because of the PIX setting and the PIX payment alone, and it still
    // sends two jobs.
    cfg.habilitadoPix = true;
    config->saveOrUpdate(cfg);
    auto v = std::make_shared<VendaDto>();
    v->codigoDispositivo = 1;
    v->codigoVenda = 8;
    VendaFormaPagamentoDto pix;
    pix.formaPagamento = EnumFormaPagamento::pix;
    pix.valor = 12;
    v->pagamento.formasPagamento = {pix};
    const auto passos = controller->passosExclusao(v);
    ASSERT_EQ(passos.size(), 2u);
    // The print step is run on its own, without the deletion before it, so the two jobs at the
    // sink can only come from printing. gavetas() counts connections of any kind, printouts as
    // well as drawer commands.
    ASSERT_EQ(rodar(passos[1]->action(*passos[1], false)), QString());
    const auto jobs = gavetas(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(EscPosDecoder::plainText(QByteArray::fromStdString(jobs[0])).contains(QStringLiteral("Codigo da venda: ")));
    EXPECT_TRUE(EscPosDecoder::plainText(QByteArray::fromStdString(jobs[1])).contains(QStringLiteral("CANCELAMENTO")));
}

// The trigger fires only when data_hora_deletado is written, so the sale can be stored and read as
// usual and just the deletion fails. The database's own text becomes the step's result, the sale
// is returned as not cancelled, and it stays on the last-sale panel.
TEST_F(PdvCaixaTest, AFailedDeletionOpensNoDrawer)
{
    impressora();
    abrirCaixa();
    carregar();
    VendaDto salva = atendimentoSalvo();
    // The table refuses the deletion: the step fails and the drawer stays shut.
    db().execute(QStringLiteral("CREATE TRIGGER recusa_exclusao BEFORE UPDATE OF data_hora_deletado ON venda "
                                "BEGIN SELECT RAISE(ABORT, 'Banco de dados ocupado.'); END"));
    controller->ultimaVendaStore.setVenda(VendaStoreFactory::fromDto(salva));
    auto r = startTask(controller->excluirNegociacao(salva));
    ASSERT_TRUE(waitUntil([&] { return r->done; }, 5000));
    ASSERT_EQ(caixaUi.resultados.size(), 1);
    EXPECT_EQ(caixaUi.resultados[0], QStringLiteral("Banco de dados ocupado."));
    EXPECT_FALSE(r->value->vendaCancelada.value_or(false));
    EXPECT_TRUE(controller->ultimaVendaStore.temVenda());
    EXPECT_EQ(gavetas(0).size(), 0u);
}

// ---- the sale page as the module builds it ----

TEST_F(PdvCaixaTest, TheSalePageOffersTheOpeningAndItsMenuLeadsOut)
{
    // The page gets its controller from the module here, so the test goes through p->controller(),
    // and the fixture's controller and scripted screen play no part. The three services are bound
    // in the root scope before the module starts, so that its own scope can find the fixture's
    // objects there.
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    inj.setBuilding(&raiz);
    inj.bindInstance<IDadosEmpresaService>(empresa);
    inj.bindInstance<IAppConfigService>(appConfig);
    inj.bindInstance<IConfigBalancaEtiquetadoraService>(balanca);
    inj.setBuilding(nullptr);
    PdvModule modulo;
    BindingScope& escopo = modulo.start(inj, "pdv");
    RouteArgs a;
    a.path = QStringLiteral("/pdv/");
    a.injector = &inj;
    // The page comes as a bare pointer. The layout below gives it to the host, and the test
    // deletes it itself before the scopes are taken down.
    auto* p = dynamic_cast<PdvPage*>(modulo.routes().front().page(a));
    ASSERT_NE(p, nullptr);
    auto* l = new QVBoxLayout(host.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(p);
    host->show();
    // A counter sale on a closed register: the opening dialog comes by itself.
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<AberturaCaixaDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    shot(QStringLiteral("pdv_abertura_caixa"));
    achar<QPushButton>(QStringLiteral("Btn abrir caixa"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* l = achar<QLabel>(QStringLiteral("stepLabel"));
        return l && l->text() == QStringLiteral("Caixa aberto sem suprimento.");
    }, 5000));
    achar<QPushButton>(QStringLiteral("btn fechar step"))->click();
    // Both are waited for: the dialog has to be gone and the controller has to know that the
    // register is open, because the withdrawal entry used below depends on it.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && p->controller()->temCaixaAberto.peek(); }, 5000));

    auto menu = startTask(p->abrirMenuLateral());
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<MenuLateralWidget*>(ModalRoute::top()) != nullptr; }));
    settle();
    shot(QStringLiteral("pdv_menu_lateral"));
    auto* m = dynamic_cast<MenuLateralWidget*>(ModalRoute::top());
    // The full menu of a new counter sale. The delete entry is missing because this is no
    // attendance, and the note settings are missing because no configuration is stored.
    EXPECT_EQ(textosDe(m->grupos()).join(QLatin1Char('|')),
              QStringLiteral("Buscar negociações|Últimas negociações|Cancelar operação|Cliente|Desconto na venda|Observação|Recebimentos|Sangria|"
                             "Suprimento|Buscar sangrias/suprimentos|Totais em caixa|Customização PDV|Número de atendimento|Abrir gaveta|Sair"));
    // "Sangria" over the menu: the cash of the register that was just opened.
    QTest::mouseClick(m->entrada(MenuLateralComando::sangria), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<SangriaSuprimentoDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    // The register was opened without a float and nothing has been sold, so the dialog has to
    // offer 0.
    EXPECT_EQ(achar<QLabel>(QStringLiteral("disponivelEmCaixa"))->text(), DoubleExtension::money(0));
    shot(QStringLiteral("pdv_sangria"));
    ModalRoute::top()->dismiss();
    // The dialog lay over the menu and did not replace it. After the dismissal the same menu
    // object is on top again, which is why m can still be used on the next line.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == m; }));
    QTest::mouseClick(m->entrada(MenuLateralComando::sair), Qt::LeftButton);
    // Nothing changed: out at once, the menu closed with it.
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
    // Taken down in the reverse order of building: the page first, then the module's scope that
    // supplied it, then the root scope. The settle() in between lets the remaining work of the
    // page end while its services are still there.
    delete p;
    settle();
    inj.popScope(escopo);
    inj.popScope(raiz);
}

// Runs the sale module under a real router with a small dashboard beside it, to prove the paths
// that the menu commands lead to. Each command is started as a task, the test waits for the path,
// pops the page and waits for the task, which shows that a command lasts as long as the page it
// has opened.
TEST_F(PdvCaixaTest, TotalsPageUnderTheSaleScreenAndLeavingForTheDashboard)
{
    struct Dashboard : Module {
        std::vector<ModuleRoute> routes() const override
        {
            return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) -> QWidget* { return new QLabel(QStringLiteral("dashboard")); })};
        }
    };
    struct Raiz : Module {
        std::vector<ModuleRoute> routes() const override
        {
            return {ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<Dashboard>(); }),
                    ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<PdvModule>(); })};
        }
    };
    // The register is opened before the page exists. On a closed one the opening dialog would come
    // up by itself and lie over the pages to be checked.
    abrirCaixa();
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    inj.setBuilding(&raiz);
    inj.bindInstance<IDadosEmpresaService>(empresa);
    inj.bindInstance<IAppConfigService>(appConfig);
    inj.bindInstance<IConfigBalancaEtiquetadoraService>(balanca);
    inj.setBuilding(nullptr);
    auto* pilha = new QStackedWidget;
    auto* l = new QVBoxLayout(host.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(pilha);
    {
        // The router has a block of its own so that it is gone before the root scope is removed;
        // it was built on the injector and on the stack widget.
        Router router(pilha, inj, std::make_shared<Raiz>());
        // The dashboard goes in first as the bottom of the stack. The sale is pushed on top of it,
        // and the task of that push ends when the sale page is closed, which the last wait uses.
        router.navigate(QStringLiteral("/dashboard/"));
        auto aberta = startTask(router.push(QStringLiteral("/pdv/")));
        auto* p = dynamic_cast<PdvPage*>(router.currentPage());
        ASSERT_NE(p, nullptr);
        // The products load in the background. Waiting for a filled list and for the filter to
        // finish keeps that work from running into the navigation that follows.
        ASSERT_TRUE(waitUntil([&] { return !p->controller()->produtos().empty() && !p->controller()->filtrando.peek(); }, 5000));
        auto c = p->controller();
        auto totais = startTask(c->totaisEmCaixaOptionMenu());
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/pdv/fechamento_caixa/totais_caixa_dispositivos"); }));
        settle();
        shot(QStringLiteral("pdv_totais_caixa"));
        router.pop();
        ASSERT_TRUE(waitUntil([&] { return totais->done; }));
        EXPECT_TRUE(c->temCaixaAberto.peek());
        // The withdrawals and deposits list is the sale module's "buscar" / "buscar_sangrias_suprimentos".
        auto movimentos = startTask(c->buscarSangriaSuprimentoOptionMenu());
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/pdv/buscar/buscar_sangrias_suprimentos"); }));
        EXPECT_NE(dynamic_cast<PdvListagemSangriaSuprimentoPage*>(router.currentPage()), nullptr);
        settle();
        router.pop();
        ASSERT_TRUE(waitUntil([&] { return movimentos->done; }));
        // The side menu's sales list and the customer's last orders are the same module's pages.
        auto lista = startTask(c->buscarVendasOptionMenu());
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/pdv/buscar/"); }));
        settle();
        shot(QStringLiteral("pdv_buscar_negociacoes"));
        router.pop();
        ASSERT_TRUE(waitUntil([&] { return lista->done; }));
        ClienteDto cliente;
        cliente.base.id = QStringLiteral("cli-1");
        cliente.nome = QStringLiteral("Bruna");
        // The last orders need a customer. Without one the command would go another way and the
        // path waited for below would not come up.
        c->venda.peek()->setCliente(VendaClienteStoreFactory::fromClienteDto(cliente, std::nullopt));
        auto pedidos = startTask(c->ultimasNegociacoesOptionMenu());
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/pdv/buscar/pedidos_cliente"); }));
        settle();
        shot(QStringLiteral("pdv_ultimas_negociacoes"));
        router.pop();
        ASSERT_TRUE(waitUntil([&] { return pedidos->done; }));
        // The list was closed without choosing an order, so nothing may have been copied into the
        // sale.
        EXPECT_TRUE(c->venda.peek()->listaItens().empty());
        // The sale still has the customer set above. A fresh one makes sure that leaving meets no
        // changes and goes out without a question, which nobody here would answer.
        c->limparOperacao();
        auto saindo = startTask(c->sairCaixaMenu());
        // Leaving has to end two tasks: the command itself and the push that opened the sale page
        // at the start. The stack then holds the dashboard alone, with no page of the sale left
        // over it.
        ASSERT_TRUE(waitUntil([&] { return saindo->done && aberta->done; }));
        EXPECT_EQ(router.stackPaths(), QStringList{QStringLiteral("/dashboard/")});
    }
    inj.popScope(raiz);
}

}  // namespace
