/*
 * Sends keystrokes to the application's window and checks that, once a dialog closes, the keyboard
 * focus is back on the page beneath it. The fixture stores a company and a catalogue, starts the
 * application, opens the register and waits for the sale page to be loaded. Both tests then walk a
 * table of dialogs: open one, answer or dismiss it, and prove the focus with a scan or a shortcut.
 * Dialogs and navigation finish on the event loop, so the steps are paced by waiting on the top
 * layer and the current page. One sale runs through a whole test, and its lines pile up from case
 * to case.
 */
#include "pdv_test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app_module.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/utils/perform_action.h"

using namespace pdv_test;

namespace {

// The whole application on a real database, the register open: the keys come from the window
// (as the keyboard and the scanner send them), so they reach whatever widget has the focus.
class PdvTecladoTest : public PdvFixture {
protected:
    // The order matters: the data is written before the application starts, and the register is
    // opened before the sale page is pushed, so the page loads against an open register.
    void SetUp() override
    {
        PdvFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Error beeps go to a handler that does nothing. It is set through a static call and so
        // outlasts the fixture object, which is why TearDown takes it off again.
        UiSound::setBeepErrorHandler([] {});
        // The company saved below refers to this city by its id, so the row has to exist first.
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Padaria Central");
        e.cpfCnpj = QStringLiteral("52998224725");
        e.email = QStringLiteral("contato@padaria.com.br");
        e.endereco.logradouro = QStringLiteral("Rua das Flores");
        e.endereco.numero = QStringLiteral("10");
        e.endereco.cep = QStringLiteral("88000-000");
        e.endereco.bairro = QStringLiteral("Centro");
        e.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(e);
        catalogo();
        // Puts the mandatory group on the bread subgroup. Scanning 7891000100103 (Pão de Queijo)
        // therefore asks for an add-on, while 7890000000017 (Café Expresso, under Bebidas) goes
        // straight into the sale.
        complementoObrigatorio(paes);
        view.start(std::make_shared<AppModule>(), QSize(1100, 700));
        // The application's own first navigation has to end before another route is pushed on top
        // of it.
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 5000));
        abrirCaixa();
        aberta = startTask(view.router().push(QStringLiteral("/pdv/")));
        // The cast is repeated at each poll, so pdv stays null while another page is current.
        // Loading, filtering and start-up dialogs must be over too, or the first scan could reach
        // a page that is not ready.
        ASSERT_TRUE(waitUntil([&] {
            pdv = dynamic_cast<PdvPage*>(view.router().currentPage());
            return pdv && !pdv->controller()->isLoading.peek() && !pdv->controller()->produtos().empty() &&
                   !pdv->controller()->filtrando.peek() && ModalRoute::top() == nullptr;
        }, 5000));
        c = pdv->controller();
        settle();
    }
    // Undoes SetUp in reverse: the controller reference goes first, then the application, and the
    // fixture's own teardown comes last.
    void TearDown() override
    {
        c.reset();
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        PdvFixture::TearDown();
    }

    // windowHandle() is null while a widget has no native window, so this is for use after
    // view.start.
    QWindow* janela() { return view.window.windowHandle(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(janela(), k, m);
        settle();
    }
    // Digits and Return back to back, as a scanner sends them.
    void escanear(const QString& codigo)
    {
        // Qt numbers Key_0 to Key_9 in sequence, so '7' gives Key_0 + 7, which is Key_7. The sum
        // holds for digits alone; codes with letters cannot be sent this way.
        for (QChar ch : codigo) QTest::keyClick(janela(), static_cast<Qt::Key>(Qt::Key_0 + (ch.unicode() - u'0')));
        QTest::keyClick(janela(), Qt::Key_Return);
        settle();
    }
    std::size_t ativos() const { return c->venda.peek()->itensNaoCanceladosMaisRecebimentos().size(); }
    // The layer on top once it is the one named (its class or its object name).
    static ModalRoute* topo(const char* nome)
    {
        // inherits() also accepts base classes, so "ModalRoute" matches whatever visible layer is
        // on top, while a derived name asks for that dialog.
        auto e = [nome](ModalRoute* r) { return r && r->isVisible() && (r->inherits(nome) || r->objectName() == QLatin1String(nome)); };
        waitUntil([&] { return e(ModalRoute::top()); }, 5000);
        // Tested again after the wait: on a timeout the caller gets null and can fail with a
        // message, not a pointer to some other layer.
        return e(ModalRoute::top()) ? ModalRoute::top() : nullptr;
    }
    // The widget the window sends the keys to.
    QWidget* comFoco() { return view.window.focusWidget(); }
    // Text for failure messages: the class and object name of the widget that holds the focus, or
    // "ninguém" when there is none.
    QString focoAtual()
    {
        QWidget* f = comFoco();
        return f ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(f->metaObject()->className()), f->objectName())
                 : QStringLiteral("ninguém");
    }
    // The assertion leaves this helper and not the test that called it; the failure is recorded
    // and the caller goes on. A null root is reported in the same way as a missing widget.
    static void clicar(QWidget* raiz, const QString& nome)
    {
        QWidget* w = raiz ? findIn<QWidget>(raiz, nome) : nullptr;
        ASSERT_NE(w, nullptr) << nome.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // The tap guard of the screen opened last has passed, as it has for an operator.
    static void aposGuarda() { waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 50); }
    // Null until the payment page is current and its controller says it is ready, so it serves
    // both as the condition of a wait and as the way to get the page.
    PdvPagamentoPage* pagamento()
    {
        auto* p = dynamic_cast<PdvPagamentoPage*>(view.router().currentPage());
        return p && p->controller().pronto.peek() ? p : nullptr;
    }

    RootView view;
    // SetUp does not wait for the push to finish, so its outcome is kept here, beyond the end of
    // that method.
    std::shared_ptr<Outcome<QVariant>> aberta;
    // Not owned. The tests compare this pointer with the current page and with the focus widget,
    // to see that the same page came back.
    PdvPage* pdv = nullptr;
    std::shared_ptr<PdvController> c;
};

}  // namespace

// Whatever dialog the sale screen opened, once it closes the next scan adds its item and the next
// F9 opens the payment: the keys are back at the page, not at the bare window.
TEST_F(PdvTecladoTest, AfterEveryDialogOfTheSaleScreenTheScannerAndF9ReachThePage)
{
    // A priced product with no add-on, so a single scan gives a single line without a dialog.
    escanear(QStringLiteral("7890000000017"));
    ASSERT_EQ(ativos(), 1u);
    auto primeiro = [&] { return c->venda.peek()->listaItens().front(); };
    // The menu's task is detached so that the test can go on and click inside the menu while it is
    // open.
    auto menuDoItem = [&](const char* entrada) {
        detach(pdv->abrirMenuItem(primeiro(), pdv->mapToGlobal(QPoint(40, 40))));
        ModalRoute* menu = topo("ModalRoute");
        ASSERT_NE(menu, nullptr);
        clicar(menu, QString::fromUtf8(entrada));
    };
    // The cast gives access to entrada(), which finds the button of a command; settle() lets the
    // opened menu process its events before the click.
    auto menuLateral = [&](MenuLateralComando comando) {
        detach(pdv->abrirMenuLateral());
        auto* menu = dynamic_cast<MenuLateralWidget*>(topo("MenuLateralWidget"));
        ASSERT_NE(menu, nullptr);
        settle();
        QTest::mouseClick(menu->entrada(comando), Qt::LeftButton);
    };
    // On a mismatch the message names the layer found in place of the expected one, by class and
    // object name.
    auto dispensar = [&](const char* classe) {
        ModalRoute* d = topo(classe);
        ASSERT_NE(d, nullptr) << classe << " em vez de "
                              << (ModalRoute::top() ? ModalRoute::top()->metaObject()->className() : "nada") << " "
                              << (ModalRoute::top() ? ModalRoute::top()->objectName().toStdString() : "");
        d->dismiss();
    };
    // A case pairs the action that opens a dialog with the one that ends it. The lambdas capture
    // by reference, so the helpers above must stay alive while the loop runs.
    const struct {
        const char* nome;
        std::function<void()> abrir;
        std::function<void()> responder;
    } casos[] = {
        {"erro do código desconhecido", [&] { escanear(QStringLiteral("7890000000999")); }, [&] { dispensar("ErrorDialog"); }},
        {"preço de um produto sem preço", [&] { escanear(QStringLiteral("111")); },
         [&] {
             // "111" is the code of Sacola avulsa, stored with price 0, which is why the scan asks
             // for a price. This dialog is answered from the keyboard, so its accepting path is
             // covered and not just a dismissal.
             ASSERT_NE(topo("InformarPrecoVendaDialog"), nullptr);
             for (Qt::Key k : {Qt::Key_1, Qt::Key_5, Qt::Key_0}) tecla(k);
             tecla(Qt::Key_Return);
         }},
        {"quantidade", [&] { menuDoItem("menu Quantidade"); },
         [&] {
             ASSERT_NE(topo("DefaultDialog"), nullptr);
             tecla(Qt::Key_3);
             tecla(Qt::Key_Return);
         }},
        {"desconto", [&] { menuDoItem("menu Desconto"); }, [&] { dispensar("DescontoDialog"); }},
        {"complementos", [&] { escanear(QStringLiteral("7891000100103")); }, [&] { dispensar("InformarComplementoDialog"); }},
        {"autorização",
         [&] {
             startTask(pdv->solicitarPermissaoAdmin(QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro"),
                                                    QStringLiteral("Usuário sem permissão para abrir a gaveta."),
                                                    EnumTipoAutenticacao::abrirGaveta));
         },
         [&] { dispensar("SolicitarPermissaoAdminDialog"); }},
        {"desconto na venda pelo menu", [&] { menuLateral(MenuLateralComando::descontoVenda); },
         [&] {
             // The discount opens over the side menu, which is still there when the discount
             // closes. Both must go before the loop's wait for an empty stack of layers can end.
             dispensar("DescontoDialog");
             clicar(topo("MenuLateralWidget"), QStringLiteral("Btn fechar"));
         }},
        {"impressora: CONFIGURAR e de volta", [&] { menuLateral(MenuLateralComando::abrirGaveta); },
         [&] {
             // This case leaves the sale page: the dialog's button navigates to the printer
             // settings, and the pop below brings the page back.
             clicar(topo("DefaultDialog"), QStringLiteral("Btn configurar"));
             ASSERT_TRUE(waitUntil([&] { return view.router().currentPath().startsWith(QStringLiteral("/configuracoes/impressora_config")); }))
                 << view.router().currentPath().toStdString();
             settle();
             // The side menu does not stay over the settings page.
             for (ModalRoute* r : ModalRoute::openRoutes()) EXPECT_FALSE(r->isVisible()) << r->metaObject()->className();
             view.router().pop();
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.abrir();
        caso.responder();
        // Both conditions are needed: with the settings page showing no layer is open either, yet
        // the sale page is not current.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && view.router().currentPage() == pdv; }, 5000))
            << (ModalRoute::top() ? ModalRoute::top()->metaObject()->className() : view.router().currentPath().toStdString());
        settle();
        EXPECT_EQ(comFoco(), pdv) << focoAtual().toStdString();
        // Counted after the dialog is over, since a case may add a line of its own.
        const std::size_t antes = ativos();
        escanear(QStringLiteral("7890000000017"));
        // Scanning the same code again makes a new line and does not raise the quantity of an
        // earlier one, so the count grows by exactly one.
        EXPECT_EQ(ativos(), antes + 1);
        aposGuarda();
        tecla(Qt::Key_F9);
        ASSERT_TRUE(waitUntil([&] { return pagamento() != nullptr; }, 5000)) << view.router().currentPath().toStdString();
        // Leaves the payment without paying, so the sale and its lines carry over to the next
        // case.
        view.router().pop();
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == pdv; }));
        settle();
        EXPECT_EQ(comFoco(), pdv) << "de volta do pagamento: " << focoAtual().toStdString();
    }
}

// On the payment page every dialog hands the keys back to the page: the shortcut letters, the
// typed amount and the finishing F9 act right after it, with no click in between.
TEST_F(PdvTecladoTest, AfterEveryDialogOfThePaymentPageItsShortcutsAct)
{
    // One coffee at 3 is the whole sale; the query at the end looks for that total.
    escanear(QStringLiteral("7890000000017"));
    ASSERT_EQ(ativos(), 1u);
    aposGuarda();
    tecla(Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return pagamento() != nullptr; }, 5000));
    PdvPagamentoPage* pagina = pagamento();
    // Read once, so that the remaining amount is later polled on this same sale.
    auto venda = c->venda.peek();
    const struct {
        const char* nome;
        Qt::Key atalho;
        const char* dialogo;
    } casos[] = {
        {"valor em dinheiro", Qt::Key_D, "InformarValorFormaPagamentoDialog"},
        {"tipo de cartão", Qt::Key_C, "SelecionarTipoCartaoDialog"},
        {"desconto na venda", Qt::Key_F6, "DescontoDialog"},
    };
    // Dismissing a dialog gives no answer, so no case pays anything and the full amount is still
    // owed after the loop.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        tecla(caso.atalho);
        ModalRoute* d = topo(caso.dialogo);
        ASSERT_NE(d, nullptr) << focoAtual().toStdString();
        d->dismiss();
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
        settle();
        EXPECT_EQ(comFoco(), pagina) << focoAtual().toStdString();
        // "D" right after: the cash amount asked again, this time with the digits and Enter.
        tecla(Qt::Key_D);
        ASSERT_NE(topo("InformarValorFormaPagamentoDialog"), nullptr) << focoAtual().toStdString();
        topo("InformarValorFormaPagamentoDialog")->dismiss();
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    }
    // The cash amount typed in its dialog, then Enter there, then F9 on the page finishes.
    tecla(Qt::Key_D);
    ASSERT_NE(topo("InformarValorFormaPagamentoDialog"), nullptr);
    // The digits give more than the 3 owed, and the remaining amount is still expected to be
    // exactly 0, not negative.
    for (Qt::Key k : {Qt::Key_5, Qt::Key_0, Qt::Key_0}) tecla(k);
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && venda->valorRestante() == 0; }));
    settle();
    EXPECT_EQ(comFoco(), pagina) << focoAtual().toStdString();
    tecla(Qt::Key_F9);
    // This condition also acts: at each poll it clicks a visible, enabled close or confirm button
    // of the top layer. The closing steps are thus answered one after another, without the test
    // fixing their number or order.
    ASSERT_TRUE(waitUntil([&] {
        if (ModalRoute* r = ModalRoute::top())
            for (const char* nome : {"btn fechar step", "btn confirmar"})
                if (auto* b = r->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) b->click();
        return view.router().currentPage() == pdv && ModalRoute::top() == nullptr;
    }, 10000)) << view.router().currentPath().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE valor_total = 3")).toInt(), 1);
    settle();
    EXPECT_EQ(comFoco(), pdv) << focoAtual().toStdString();
    escanear(QStringLiteral("7890000000017"));
    // The finished sale had one line as well, so a count of 1 here means the scan started a new
    // sale.
    EXPECT_EQ(ativos(), 1u);
}
