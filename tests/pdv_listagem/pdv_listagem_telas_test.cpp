/*
 * Puts the listing pages for sales, cash movements and a customer's last orders into a real window
 * and operates them by keyboard, clicks and resizing. Each test builds a controller over the test
 * database or over lambdas, hands the page to mostrar, waits for the asynchronous search with
 * waitUntil and calls settle before reading widgets or geometry. Dialogs are found through the
 * ModalRoute stack. The page's clock is fixed where a default period matters, so that seeded rows
 * fall inside or outside "today" predictably. The fixture owns the window and the injector scope,
 * and must destroy the window before removing the scope.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget_controller.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "modules/cliente/components/cliente_busca_widget_controller.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/operador/components/operador_busca_widget_controller.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_page.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/module/injector.h"

namespace {

// The authorisation answered by the test.
class SupervisorFake : public ISolicitarPermissaoAdmin {
public:
    // Records the request and answers at once, without a dialog. The parts are joined as title,
    // message and details with " | " between them, so a test can compare the whole request as one
    // string.
    QCoro::Task<bool> solicitar(QWidget*, const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                std::optional<QString> titulo) override
    {
        pedidos << titulo.value_or(QString()) + QStringLiteral(" | ") + mensagem + QStringLiteral(" | ") + detalhes;
        tipos.push_back(tipo);
        co_return resposta;
    }
    QStringList pedidos;
    std::vector<EnumTipoAutenticacao> tipos;
    // Grants the authorisation unless a test sets it to false.
    bool resposta = true;
};

// The fixed present of the pages. With it, sales of 1 March 2026 belong to today and one of 28
// February does not.
QDateTime agora() { return caixaHora("2026-03-01T15:00:00.000"); }

// A device lookup with nothing to offer, enough for the filter to be built.
class DispositivosFake : public IDispositivoClienteService {
public:
    std::vector<DispositivoClienteDto> getAll() const override { return {}; }
};

// Answers as though no table or tab settings had been saved.
class MesasFake : public IConfigMesasComandasService {
public:
    std::optional<ConfigMesasComandasDto> getFirst() const override { return std::nullopt; }
};

// Owns the window in which the pages live. A page put into its layout becomes a child of the
// window, which is why tests create pages with new and do not delete them.
class TelasListagemTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler keeps error beeps silent during the tests; TearDown removes it again.
        UiSound::setBeepErrorHandler([] {});
        host = std::make_unique<QWidget>();
        host->setProperty("page", true);
        // Constructed with the window as parent, the layout installs itself there, so the pointer
        // need not be kept and host->layout() finds it later.
        new QVBoxLayout(host.get());
        host->layout()->setContentsMargins(0, 0, 0, 0);
        host->resize(1280, 720);
        host->show();
        // The tests send keys and check focus, and a window that is not active cannot be relied on
        // for either.
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // What the root module would give the lookups.
        escopo = &Injector::instance().pushScope("telas listagem");
        Injector::instance().bindInstance<BaseCentralizadaStore>(std::make_shared<BaseCentralizadaStore>());
        Injector::instance().bindInstance<IDispositivoClienteService>(std::make_shared<DispositivosFake>());
        Injector::instance().bindInstance<IConfigMesasComandasService>(std::make_shared<MesasFake>());
    }
    // The order matters. Open dialogs are dismissed and given time to finish, then the window is
    // destroyed along with its pages, and only after that are the bindings they may still use
    // removed.
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        host.reset();
        settle();
        // The pointer stays null if SetUp did not get as far as pushing the scope, and then there
        // is nothing to pop.
        if (escopo) Injector::instance().popScope(*escopo);
        UiSound::setBeepErrorHandler(nullptr);
        CaixaDbTest::TearDown();
    }
    // The layout takes the page as a child of the window; settle lets it be shown and laid out
    // before the test goes on.
    void mostrar(QWidget* page)
    {
        host->layout()->addWidget(page);
        settle();
    }
    void tamanho(int w, int h)
    {
        host->resize(w, h);
        settle();
    }
    // Saves a picture for a person to look at; nothing is compared with it. It goes to the
    // directory in the environment variable, or to the test's working directory if that is empty.
    // The width in the name is the caller's text, not measured.
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/listagem_") + nome + QStringLiteral(".png"));
    }
    // Collects the texts of visible labels and then of visible buttons at any depth below the
    // widget. The result follows that search and not the position on the screen, so it suits tests
    // of presence but not of order.
    static QStringList textos(QWidget* w)
    {
        QStringList t;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible()) t << l->text();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible()) t << b->text();
        return t;
    }
    // Finds a visible push button by its exact text and returns null if there is none, which
    // callers check before clicking.
    static QPushButton* botao(QWidget* w, const QString& texto)
    {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == texto) return b;
        return nullptr;
    }
    // A sales controller over the real service and local repository, given just the dependencies
    // that listing needs and a default environment.
    std::shared_ptr<PdvListagemController> listagem()
    {
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        return std::make_shared<PdvListagemController>(std::make_shared<VendaService>(std::move(d)), PdvListagemController::Ambiente{});
    }
    // Writes a sale through the base fixture, then sets its totals and makes it type 1. The
    // optional assignments are pasted into a second UPDATE that runs last, so they can override
    // those values, as sale b does with tipo_venda = 2.
    void vendaCom(const QString& id, int codigo, const char* criada, double total, const QString& sets = QString())
    {
        venda(id, codigo, 0, QStringLiteral("disp-1"), 1, criada);
        db().execute(QStringLiteral("UPDATE venda SET valor_total = ?, valor_total_liquido = ?, tipo_venda = 1 WHERE id_venda = ?"),
                     {total, total, id});
        if (!sets.isEmpty()) db().execute(QStringLiteral("UPDATE venda SET %1 WHERE id_venda = ?").arg(sets), {id});
    }

    std::unique_ptr<QWidget> host;
    BindingScope* escopo = nullptr;
};

// Goes from the list narrowed to the operator, to everybody's sales of the day, to the narrow
// layout, and finally to the search that follows a visit to a summary.
TEST_F(TelasListagemTest, SalesListOpensOnTodayAndSearchesAgainAfterASummary)
{
    vendaCom(QStringLiteral("a"), 57, "2026-03-01T09:00:00.000", 70, QStringLiteral("nome_cliente = 'Ana Souza', cpf_cliente = '12345678909', observacao = 'Entregar na portaria'"));
    pagamento(QStringLiteral("pa1"), QStringLiteral("a"), EnumFormaPagamento::dinheiro, 50, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("pa2"), QStringLiteral("a"), EnumFormaPagamento::cartaoDebito, 20, "2026-03-01T09:00:00.000");
    vendaCom(QStringLiteral("b"), 58, "2026-03-01T10:00:00.000", 20,
             QStringLiteral("tipo_venda = 2, delivery_ifood_id = '123', cancelada_pelo_usuario = 1, data_hora_deletado = '2026-03-01T10:05:00.000'"));
    pagamento(QStringLiteral("pb"), QStringLiteral("b"), EnumFormaPagamento::pix, 20, "2026-03-01T10:00:00.000");
    // From the day before the fixed clock. It stays out of the list until the period is widened at
    // the end.
    vendaCom(QStringLiteral("ontem"), 50, "2026-02-28T10:00:00.000", 5);

    PdvListagemPage::Ambiente amb;
    // This makes the page preset its operator filter to the operator given below and not to
    // everyone.
    amb.operadorAdmin = false;
    OperadorDto eu;
    eu.base.id = QStringLiteral("op-1");
    eu.nome = QStringLiteral("Maria");
    amb.operador = eu;
    amb.agora = agora;
    QStringList abertos;
    // Stands in for the summary page: it notes the sale's id and finishes immediately, which the
    // page takes as the user coming back.
    amb.abrirResumo = [&abertos](QString id) -> QCoro::Task<void> {
        abertos << id;
        co_return;
    };
    auto c = listagem();
    auto* page = new PdvListagemPage(c, amb);
    mostrar(page);
    // A non-administrator sees only his own sales: none are his.
    EXPECT_EQ(page->operador().operador.peek()->nome, QStringLiteral("Maria"));
    EXPECT_FALSE(page->operador().operadorAdmin.peek());
    // The page starts its first search by itself on being shown, so the test just waits for it.
    ASSERT_TRUE(waitUntil([&] { return !c->filtrando.peek(); }));
    settle();
    EXPECT_TRUE(page->vazio()->isVisible());
    EXPECT_EQ(page->vazio()->message(), QStringLiteral("Nenhum registro encontrado."));
    // With no rows there is nothing to export, and the button is hidden rather than disabled.
    EXPECT_FALSE(page->exportar()->isVisible());
    shot(QStringLiteral("vazio_1280"));

    // Everybody's sales of today.
    page->operador().setOperador(std::nullopt);
    auto busca = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return busca->done; }));
    settle();
    // Sales a and b. The cancelled one is listed too, while ontem falls outside the period.
    ASSERT_EQ(page->model()->rowCount(), 2);
    EXPECT_TRUE(page->exportar()->isVisible());
    EXPECT_FALSE(page->vazio()->isVisible());
    // Newest first, so row 0 is sale b from 10:00 and row 1 is sale a from 09:00.
    const QString ifood = page->model()->index(0, 0).data().toString();
    EXPECT_TRUE(ifood.startsWith(QStringLiteral("Nº 001.58, (iFood), Cancelada"))) << ifood.toStdString();
    const QString balcao = page->model()->index(1, 0).data().toString();
    EXPECT_TRUE(balcao.contains(QStringLiteral("Ana Souza (12345678909)"))) << balcao.toStdString();
    EXPECT_TRUE(balcao.contains(QStringLiteral("Entregar na portaria")));
    EXPECT_TRUE(balcao.contains(QStringLiteral("Recebimentos: ")));
    // 70 + 20 = 90: the cancelled sale is part of the total.
    EXPECT_EQ(page->total()->text(), DoubleExtension::money(90));
    EXPECT_TRUE(page->filtros()->sidePanel() != nullptr);
    shot(QStringLiteral("lista_1280"));

    tamanho(400, 480);
    // The narrow window has no room for the side panel, so the filters move behind an action that
    // opens them in a drawer.
    EXPECT_EQ(page->filtros()->sidePanel(), nullptr);
    EXPECT_TRUE(page->filtros()->filterAction()->isVisible());
    shot(QStringLiteral("lista_400"));
    page->filtros()->openDrawer();
    settle();
    shot(QStringLiteral("filtros_400"));
    // The drawer is a modal route and would stay over the list that receives the keys below.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // Enter on a row opens its summary; coming back searches with the period now in the field.
    page->periodo().setDataHoraInicial(caixaHora("2026-02-28T00:00:00.000"));
    page->lista()->setFocus();
    // Row 1 is sale a. It would remain so with ontem included, since that one is older and sorts
    // last.
    page->lista()->setCurrentIndex(page->model()->index(1, 0));
    QTest::keyClick(page->lista(), Qt::Key_Return);
    // The third row is ontem, which the original period left out. Its arrival shows both that a
    // search ran on return and that it used the date now in the field.
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowCount() == 3; }));
    EXPECT_EQ(abertos, QStringList{QStringLiteral("a")});
}

// Walks through the whole cancellation: details, reason, authorisation, the steps, and the list
// refreshed afterwards.
TEST_F(TelasListagemTest, CashMovementCancelledFromItsDetailsWithTheAuthorisation)
{
    // An open session from 08:00. Without one covering the 11:00 withdrawal, the controller's
    // check would refuse to cancel it.
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                                "VALUES ('s1', '2026-03-01T08:00:00.000', '2026-03-01T08:00:00.000', 'disp-1')"));
    auto sangrias = std::make_shared<SangriaService>();
    auto suprimentos = std::make_shared<SuprimentoService>();
    int seq = 0;
    // Stores a movement of either kind and, if asked, cancels it through the service. The DTO
    // arrives by value, so each call fills in a fresh one.
    auto grava = [&](auto servico, auto dto, double valor, const char* quando, const char* obs, bool cancelar) {
        dto.valor = valor;
        dto.idDispositivo = QStringLiteral("disp-1");
        dto.base.id = QStringLiteral("m-%1").arg(++seq);
        dto.base.dataHoraCriado = caixaHora(quando);
        if (obs) dto.observacao = QString::fromUtf8(obs);
        {
            auto conn = SQFLiteHelper::getDb();
            Transaction txn(*conn);
            servico->repository->saveInTransaction(dto, txn);
            txn.commit();
        }
        if (cancelar) servico->cancelar(dto, QStringLiteral("Valor digitado errado"));
    };
    grava(suprimentos, SuprimentoDto{}, 150, "2026-03-01T08:00:00.000", "Troco inicial", false);
    grava(sangrias, SangriaDto{}, -40, "2026-03-01T11:00:00.000", "Pagamento do gás", false);
    grava(sangrias, SangriaDto{}, -25, "2026-03-01T12:00:00.000", nullptr, true);

    // Receipt and printer services are left unset; the session service and the device id are what
    // the cancellation check needs.
    PdvListagemSangriaSuprimentoController::Servicos s;
    s.sangrias = sangrias;
    s.suprimentos = suprimentos;
    s.fechamentoCaixa = FechamentoCaixaService::criar();
    s.idDispositivo = [] { return QStringLiteral("disp-1"); };
    auto c = std::make_shared<PdvListagemSangriaSuprimentoController>(std::move(s));
    auto supervisor = std::make_shared<SupervisorFake>();
    PdvListagemSangriaSuprimentoPage::Ambiente amb;
    // An operator who is not an administrator has to obtain the supervisor's authorisation, which
    // the fake answers.
    amb.operadorAdmin = [] { return false; };
    amb.supervisor = supervisor;
    amb.agora = agora;
    auto* page = new PdvListagemSangriaSuprimentoPage(c, amb);
    mostrar(page);
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowCount() == 3; }));
    settle();
    // 150 - 40 - 25 = 85, with the cancelled withdrawal included.
    EXPECT_EQ(page->saldo()->text(), DoubleExtension::money(85));
    EXPECT_TRUE(page->exportar()->isEnabled());
    shot(QStringLiteral("sangrias_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("sangrias_400"));
    tamanho(1280, 720);

    // A cancelled one offers only "VOLTAR".
    auto cancelada = startTask(page->abrirMovimento(0));
    // The task lasts as long as the dialog is open, so the test waits for the dialog here and for
    // the task after Escape has closed it.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    settle();
    QStringList t = textos(ModalRoute::top());
    EXPECT_TRUE(t.contains(QStringLiteral("Informações da sangria")));
    EXPECT_TRUE(t.contains(QStringLiteral("VOLTAR")));
    EXPECT_FALSE(t.join(' ').contains(QStringLiteral("EXCLUIR")));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return cancelada->done; }));

    // The live withdrawal: reason, the administrator's authorisation, the stepper.
    auto aberta = startTask(page->abrirMovimento(1));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    settle();
    shot(QStringLiteral("detalhe_1280"));
    QPushButton* excluir = botao(ModalRoute::top(), QStringLiteral("EXCLUIR SANGRIA"));
    ASSERT_TRUE(excluir);
    // Remembered so that the wait below can tell the reason dialog from the details dialog already
    // on top.
    ModalRoute* detalhe = ModalRoute::top();
    excluir->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != detalhe && ModalRoute::top(); }));
    settle();
    auto* motivo = ModalRoute::top()->findChild<QPlainTextEdit*>(QStringLiteral("motivoCancelamento"));
    ASSERT_TRUE(motivo);
    // The field has the focus as the dialog opens, so the reason can be typed without a click.
    EXPECT_EQ(motivo->window()->focusWidget(), motivo);
    // The spaces at both ends are deliberate: the request and the stored reason are expected
    // without them.
    QTest::keyClicks(motivo, QStringLiteral("  Lancada em duplicidade  "));
    shot(QStringLiteral("motivo_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("motivo_400"));
    tamanho(1280, 720);
    // Return confirms the reason instead of adding a line to it.
    QTest::keyClick(motivo, Qt::Key_Return);
    // The stepper runs the cancellation; it stays open until closed.
    ASSERT_TRUE(waitUntil([&] { return sangrias->getSangriasByDate(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                                   EnumStatusOperacoesFiltradas::canceladas).size() == 2; }));
    // By now two withdrawals are cancelled, the seeded one and this one, and authorisation was
    // requested once.
    ASSERT_EQ(supervisor->pedidos.size(), 1);
    EXPECT_EQ(supervisor->pedidos[0], QStringLiteral("Autenticação necessária | Uma autenticação adicional é necessária para o cancelamento de "
                                                     "sangria.\nMotivo do cancelamento: Lancada em duplicidade | Permissão concedida para "
                                                     "cancelar uma sangria no valor de ") +
                                          DoubleExtension::money(-40) + QStringLiteral(", de 01/03/2026 11:00."));
    EXPECT_EQ(supervisor->tipos[0], EnumTipoAutenticacao::cancelamentoOperacaoSangria);
    settle();
    shot(QStringLiteral("stepper_1280"));
    // Closing one route may leave another open or bring one up, so the dismissal is repeated, but
    // at most three times so that a task that does not end fails the wait below instead of
    // looping.
    for (int i = 0; i < 3 && !aberta->done; ++i) {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
    }
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }));
    // Read back from the database, where the typed reason must have arrived.
    const auto canceladas = sangrias->getSangriasByDate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, EnumStatusOperacoesFiltradas::canceladas);
    EXPECT_TRUE(std::any_of(canceladas.begin(), canceladas.end(),
                            [](const SangriaDto& d) { return d.motivoExclusao == QStringLiteral("Lancada em duplicidade"); }));
    // The list was searched again: the withdrawal is now shown cancelled.
    ASSERT_TRUE(waitUntil([&] { return page->model()->index(1, 0).data().toString().contains(QStringLiteral("Cancelada")); }));
}

// A note takes the lines it lays out in, two at most, at the list's width of the moment; the rows
// are as tall as their notes make them.
TEST_F(TelasListagemTest, CashMovementRowsAreAsTallAsTheirNotesLaidOut)
{
    // Searching and laying out rows needs neither a session nor a device id.
    PdvListagemSangriaSuprimentoController::Servicos s;
    s.sangrias = std::make_shared<SangriaService>();
    s.suprimentos = std::make_shared<SuprimentoService>();
    auto c = std::make_shared<PdvListagemSangriaSuprimentoController>(std::move(s));
    PdvListagemSangriaSuprimentoPage::Ambiente amb;
    amb.agora = agora;
    auto* page = new PdvListagemSangriaSuprimentoPage(c, amb);
    // The case number becomes the minute, padded to two digits: case 3 is created at 10:03. Higher
    // cases are thus newer and appear further up.
    auto inserir = [&](int i, const QString& nota) {
        db().execute(QStringLiteral("INSERT INTO sangria (id_sangria, data_hora_criado, valor, id_dispositivo, observacao) "
                                    "VALUES (?, ?, -1, 'disp-1', ?)"),
                     {QStringLiteral("m%1").arg(i), QStringLiteral("2026-03-01T10:%1:00.000").arg(i, 2, 10, QChar(u'0')), nota});
    };
    // Waits for the row count as well as the task, and then for the layout, because heights are
    // read straight afterwards.
    auto buscar = [&](int linhas) {
        auto busca = startTask(page->aplicarFiltros());
        ASSERT_TRUE(waitUntil([&] { return busca->done && page->model()->rowCount() == linhas; }));
        settle();
    };
    // The list's width once it shows rows.
    inserir(0, QStringLiteral("Troco"));
    mostrar(page);
    buscar(1);
    QListView* lista = page->lista();
    // The notes' font, the list's own at 13 pixels. Measuring with another would move the points
    // where the sample texts wrap.
    QFont corpo = lista->font();
    corpo.setPixelSize(13);
    const QFontMetricsF medidas(corpo);
    // The text's width at the wide size: the viewport less 32 pixels that the note does not get.
    const int largura = lista->viewport()->width() - 32;
    // Words of one letter up to `fracao` of the line.
    auto palavras = [&](QChar letra, double fracao) {
        // Appends letters, with a space in each fourth place as in "WWW WWW", until another letter
        // would reach the wanted share of the line. The spaces give the layout places to wrap.
        QString t;
        while (medidas.horizontalAdvance(t + letra) < fracao * largura) t += (t.size() % 4 == 3) ? QChar(u' ') : letra;
        return t;
    };
    // Notes with the lines expected at each width. Letters i filling 0.9 of the wide line fit on
    // one there and need two at 400. The line separator U+2028 forces a second line at either
    // width, and the last cases mix in characters that the font may take from a fallback.
    const struct {
        QString nota;
        int linhas1280, linhas400;
    } casos[] = {
        {QStringLiteral("Troco"), 1, 1},
        {QStringLiteral("Pagamento do gás"), 1, 1},
        {palavras(u'W', 1.3), 2, 2},
        {palavras(u'i', 0.9), 1, 2},
        {QStringLiteral("WWW WWW"), 1, 1},
        {QStringLiteral("Troco\u2028conferido"), 2, 2},
        {QStringLiteral("Troco \U0001F600"), 1, 1},
        {palavras(u'W', 0.5) + QStringLiteral(" \u4E2D\u6587 ") + palavras(u'W', 0.6), 2, 2},
    };
    const int n = static_cast<int>(std::size(casos));
    // Starts at 1 because case 0 was stored earlier to obtain the list's width.
    for (int i = 1; i < n; ++i) inserir(i, casos[i].nota);
    buscar(n);
    // Newest first: case i is row n - 1 - i; "Troco" is the one-line reference.
    auto altura = [&](int i) { return lista->visualRect(page->model()->index(n - 1 - i, 0)).height(); };
    // Heights are compared with that of the one-line row, so padding and the other texts cancel
    // out. A two-line note must add exactly one line spacing, a one-line note nothing.
    const int linha = QFontMetrics(corpo).lineSpacing();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(casos[i].nota.toStdString());
        EXPECT_EQ(altura(i) - altura(0), (casos[i].linhas1280 - 1) * linha);
    }
    // No new search here: the resize alone must make the rows take their new heights.
    tamanho(400, 480);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(casos[i].nota.toStdString());
        EXPECT_EQ(altura(i) - altura(0), (casos[i].linhas400 - 1) * linha);
    }
}

// One old order covers the three outcomes of a copy: i1 unchanged at 12, i2 whose product no
// longer exists, and i3 whose price went from 5 to 6.5.
TEST_F(TelasListagemTest, LastOrdersAskBeforeCopyingAnIncompleteOrder)
{
    VendaDto v;
    v.base.id = QStringLiteral("v1");
    v.dataHoraFinalizada = caixaHora("2026-02-20T12:00:00.000");
    for (const auto& [id, produto, preco] : {std::tuple{"i1", "p1", 12.0}, std::tuple{"i2", "apagado", 8.0}, std::tuple{"i3", "p2", 5.0}}) {
        VendaItemDto i;
        i.base.id = QString::fromLatin1(id);
        i.idProduto = QString::fromLatin1(produto);
        i.descricao = QStringLiteral("Item %1").arg(QString::fromLatin1(id));
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = preco;
        i.qtd = 1;
        v.vendaItens.append(i);
    }
    auto produto = [](const char* id, double preco) {
        ProdutoDto p;
        p.base.id = QString::fromLatin1(id);
        p.descricao = QString::fromLatin1(id).toUpper();
        p.precoVenda = preco;
        p.qtdEstoque = 3;
        return p;
    };
    // Lambdas stand in for the database. The order is returned for whatever customer is asked for,
    // and apagado is missing from the products on purpose.
    PdvListagemPedidosClienteController::Servicos s;
    s.vendasPorCliente = [v](const QString&) { return std::vector<VendaDto>{v}; };
    s.produtos = [produto] { return std::vector<ProdutoDto>{produto("p1", 12), produto("p2", 6.5)}; };
    auto c = std::make_shared<PdvListagemPedidosClienteController>(std::move(s));
    // Stays null until the page hands an order back, which is what the last wait looks for.
    VendaStorePtr devolvida;
    PdvListagemPedidosClientePage::Ambiente amb;
    amb.devolver = [&devolvida](VendaStorePtr v) { devolvida = std::move(v); };
    auto* page = new PdvListagemPedidosClientePage(c, QStringLiteral("cli"), amb);
    mostrar(page);
    // Both conditions are needed: the list must have its order and loading must be over before the
    // warnings are counted.
    ASSERT_TRUE(waitUntil([&] { return !c->vendas.items().empty() && !c->loading.peek(); }));
    settle();
    const QStringList t = textos(page);
    EXPECT_TRUE(t.contains(QStringLiteral("20/02/2026")));
    EXPECT_TRUE(t.contains(QStringLiteral("COPIAR ITENS")));
    // One warning for the missing product and one for the changed price; i1 has none.
    EXPECT_EQ(page->findChildren<QToolButton*>(QStringLiteral("avisoItem")).size(), 2);
    shot(QStringLiteral("pedidos_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("pedidos_400"));

    // The price warning opens at the icon.
    for (QToolButton* b : page->findChildren<QToolButton*>(QStringLiteral("avisoItem")))
        if (b->accessibleName() == QStringLiteral("Alteração no preço")) b->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    settle();
    EXPECT_TRUE(ModalRoute::top()->findChild<QLabel*>(QStringLiteral("precoAlterado")));
    shot(QStringLiteral("aviso_preco_400"));
    // Closed before copying, because the next wait accepts whatever route is on top and would be
    // satisfied by this one.
    ModalRoute::top()->dismiss();
    settle();

    // Copying asks first; "CONTINUAR" hands back the two usable items.
    QPushButton* copiar = botao(page, QStringLiteral("COPIAR ITENS"));
    ASSERT_TRUE(copiar);
    // The button is operated from the keyboard, so it must have the focus before Space is sent.
    copiar->setFocus();
    QTest::keyClick(copiar, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    settle();
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Pedido incompleto")));
    shot(QStringLiteral("incompleto_400"));
    tamanho(1280, 720);
    shot(QStringLiteral("incompleto_1280"));
    QPushButton* continuar = botao(ModalRoute::top(), QStringLiteral("CONTINUAR"));
    ASSERT_TRUE(continuar);
    continuar->click();
    ASSERT_TRUE(waitUntil([&] { return devolvida != nullptr; }));
    ASSERT_EQ(devolvida->listaItens().size(), 2u);
    // Item i3 moves up to index 1 once i2 is left out, and it takes the current price of 6.5 and
    // not the 5 of the old order.
    EXPECT_DOUBLE_EQ(devolvida->listaItens()[1]->valorUnitario.peek(), 6.5);
}

}  // namespace
