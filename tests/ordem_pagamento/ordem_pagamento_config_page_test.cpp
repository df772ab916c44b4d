/*
 * Drives the terminal settings page through the application's real routes with keyboard input,
 * checking what the screen shows and what the database and the fake payment-order service end up
 * holding. abrir() brings up a loaded page in an active window; focar() then moves to a control,
 * and digitar() and tecla() act on whatever has the focus. Dialogs are found through dialogo() and
 * erro(), which wait for them. The fake service and the company record must be ready before the
 * view starts, and SetUp keeps that order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app_module.h"
#include "component_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/configuracoes/configuracoes_controller.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/ordem_pagamento/controllers/ordem_pagamento_config_controller.h"
#include "modules/ordem_pagamento/pages/ordem_pagamento_config_page.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "ordem_pagamento_test_support.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"

using namespace ordem_teste;

namespace {

// The page in the real composition, by keyboard; the company as the root reads it from the database.
class OrdemPagamentoPaginaTest : public OrdemPagamentoTest {
protected:
    void SetUp() override
    {
        OrdemPagamentoTest::SetUp();
        // Replaces the fake made by the base class with one that knows the company saved below.
        // The tax number must be the same in both places, since the client signs in with the
        // company's identifiers.
        fake = std::make_unique<test_support::FakeOrdemPagamento>(test_support::FakeOrdemPagamento::Empresa{"Loja Teste", "12345678000190", std::nullopt});
        // The new fake has its own address, so the variable has to be written again.
        qputenv("ORDEM_PAGAMENTO_URL", QByteArray::fromStdString(fake->baseUrl()));
        fake->terminal("AB12CD", {31, "Smart 31", "SER-31"});
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler keeps error beeps silent during the run; TearDown passes null to remove
        // it.
        UiSound::setBeepErrorHandler([] {});
        // The address saved below refers to this city by id, so the row goes in first; OR IGNORE
        // lets the insert pass if the row is there already.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Loja Teste");
        empresa.cpfCnpj = QStringLiteral("12345678000190");
        empresa.email = QStringLiteral("contato@loja.com.br");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // The view stops first, before the base class takes down what it works with.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        OrdemPagamentoTest::TearDown();
    }
    // Closes leftover dialogs, navigates and waits until the page has finished loading. Google
    // Test's ASSERT macros cannot be used in a function that returns a value, so failures are
    // recorded with EXPECT and a null result tells the caller to stop.
    OrdemPagamentoConfigPage* abrir()
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        startTask(view.router().push(QStringLiteral("/configuracoes/ordem_pagamento_config/")));
        EXPECT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 5000)) << view.router().currentPath().toStdString();
        OrdemPagamentoConfigPage* p = pagina();
        if (!p) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return !p->controller().isLoading.peek(); }, 5000));
        view.window.activateWindow();
        // Qt reports a focus widget just for an active window; without this wait, focar() and
        // digitar() could find none.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window));
        settle();
        return p;
    }
    OrdemPagamentoConfigPage* pagina() { return dynamic_cast<OrdemPagamentoConfigPage*>(view.router().currentPage()); }
    // Saves a picture at both sizes, for example ordem_pagamento_vazio_400 and
    // ordem_pagamento_vazio_1280, then returns to 1280 by 720 so the rest of the test goes on at
    // the size it began with.
    void shots(const QString& nome)
    {
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        view.window.resize(1280, 720);
        settle();
    }
    // Reaches the control with Tab alone, in at most 40 steps, so success also proves that a
    // keyboard user can get there. The focus is tested before each key, so a control that already
    // has it gets no key press. With nothing focused, the key goes to the window.
    bool focar(QWidget* alvo)
    {
        for (int i = 0; i < 40; ++i) {
            if (QApplication::focusWidget() == alvo) return true;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view.window, Qt::Key_Tab);
            settle();
        }
        return QApplication::focusWidget() == alvo;
    }
    // Needs a focused widget. The tests type right after a dialog opens, which also checks that
    // the dialog put its field in focus.
    void digitar(const QString& texto)
    {
        QTest::keyClicks(QApplication::focusWidget(), texto);
        settle();
    }
    void tecla(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        settle();
    }
    // Waits up to 5000 ms for a DefaultDialog with a label equal to the title. Dialogs already
    // closed but still listed as routes are skipped, so they are not taken for a new one. If
    // several match, the last one found wins; null means that time ran out.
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
    // Waits the same way for an error dialog, but does not look at isClosed(), so a test dismisses
    // one error and settles before it looks for the next.
    ErrorDialog* erro()
    {
        ErrorDialog* achado = nullptr;
        waitUntil([&] {
            for (ModalRoute* r : ModalRoute::openRoutes())
                if (auto* e = dynamic_cast<ErrorDialog*>(r)) achado = e;
            return achado != nullptr;
        }, 5000);
        return achado;
    }
    // Part of a label's text is enough here, unlike in dialogo(), which compares the whole title.
    static bool mostra(QWidget* w, const QString& texto)
    {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().contains(texto)) return true;
        return false;
    }
    RootView view;
};

TEST_F(OrdemPagamentoPaginaTest, TheSettingsEntryOpensThePageThatPairsNamesAndRemovesByKeyboard)
{
    OrdemPagamentoConfigPage* p = abrir();
    ASSERT_TRUE(p);
    auto* vazio = p->findChild<NenhumRegistroWidget*>(QStringLiteral("nenhumPosVinculado"));
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->message(), QStringLiteral("Nenhum POS vinculado."));
    EXPECT_TRUE(mostra(p, QStringLiteral("POS's vinculados:")));
    shots(QStringLiteral("ordem_pagamento_vazio"));

    // "Vincular POS" → the code typed in lower case shows in upper case → Enter.
    ASSERT_TRUE(focar(p->vincularPos));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(dialogo(QStringLiteral("Ordem de Pagamento")));
    digitar(QStringLiteral("ab12cd"));
    auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(campo);
    EXPECT_EQ(campo->text(), QStringLiteral("AB12CD"));
    shots(QStringLiteral("ordem_pagamento_codigo"));
    tecla(Qt::Key_Return);

    // Paired at the service; the naming dialog proposes the service's name; "Caixa 2" by Enter.
    ASSERT_TRUE(dialogo(QStringLiteral("Como você deseja chamá-lo?")));
    auto* nome = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->text(), QStringLiteral("Smart 31"));
    // The terminal is already paired at this point, before a name is accepted, so the naming step
    // decides what it is called here and not whether the service knows it.
    EXPECT_EQ(fake->pareados(), (std::vector<long long>{31}));
    shots(QStringLiteral("ordem_pagamento_nomear"));
    // Selecting first makes the typing replace the proposed name; otherwise the field would hold
    // both texts.
    nome->selectAll();
    digitar(QStringLiteral("Caixa 2"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return p->controller().possVinculados.peek().size() == 1; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    settle();
    // The SQL joins three columns with slashes, so one comparison covers the chosen name, the
    // service's id and the serial.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome || '/' || id_pos || '/' || serial FROM config_ordem_pagamento_pos")).toString(),
              QStringLiteral("Caixa 2/31/SER-31"));
    auto* badge = p->findChild<QLabel*>(QStringLiteral("badgePos"));
    ASSERT_TRUE(badge);
    // The badge takes the first letter of the chosen name: "C" from "Caixa 2", where "Smart 31"
    // would give "S".
    EXPECT_EQ(badge->text(), QStringLiteral("C"));
    shots(QStringLiteral("ordem_pagamento_lista"));

    // Remove: the question names the terminal, "REMOVER" by Enter.
    auto* remover = p->findChild<QToolButton*>(QStringLiteral("Btn Remover POS"));
    ASSERT_TRUE(remover);
    ASSERT_TRUE(focar(remover));
    tecla(Qt::Key_Space);
    DefaultDialog* pergunta = dialogo(QStringLiteral("Remover POS"));
    ASSERT_TRUE(pergunta);
    EXPECT_TRUE(mostra(pergunta, QStringLiteral("Você deseja remover o POS \"Caixa 2\"?")));
    shots(QStringLiteral("ordem_pagamento_remover"));
    tecla(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return p->controller().possVinculados.peek().empty(); }, 5000));
    EXPECT_EQ(fake->desvinculacoes(), (std::vector<long long>{31}));
    // Removal marks the row instead of erasing it, and terminais() leaves marked rows out of its
    // count.
    EXPECT_EQ(terminais(), 0);
}

// The settings hub lists the entry now that its route exists.
TEST_F(OrdemPagamentoPaginaTest, TheSettingsHubShowsTheEntry)
{
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    startTask(view.router().push(QStringLiteral("/configuracoes/")));
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/configuracoes/"); }, 5000));
    // Looks the entry up afresh on each poll, as the page may not be there yet. Both the group and
    // the item must be visible, and a missing entry counts as not visible.
    const auto visivel = [&] {
        auto* hub = dynamic_cast<ConfiguracoesPage*>(view.router().currentPage());
        if (!hub) return false;
        for (const MenuGrupo& g : hub->controller().menuGruposDisplay())
            for (const MenuItem& i : g.items)
                if (i.title == QStringLiteral("Ordem de Pagamento")) return g.visible && i.visible;
        return false;
    };
    EXPECT_TRUE(waitUntil(visivel, 5000));
}

TEST_F(OrdemPagamentoPaginaTest, ServiceRefusalsShowInTheErrorDialogAndAddNoRow)
{
    OrdemPagamentoConfigPage* p = abrir();
    ASSERT_TRUE(p);
    struct Caso {
        QString codigo;
        QString mensagem;
    };
    for (const Caso& c : {Caso{QStringLiteral("zz99zz"), QStringLiteral("Código de vinculação inválido ou expirado.")},
                          Caso{QStringLiteral("ab12cd"), QStringLiteral("Este POS já foi cadastrado.")}}) {
        // The duplicate case is recognised by its message and needs a stored row first. Pairing
        // through the service bypasses the page, so the row is in the table while the page's list
        // stays empty, as the check at the end of the pass expects.
        if (c.mensagem.startsWith(QStringLiteral("Este"))) {
            // Paired and stored once already (the naming dialog answered nothing then).
            OrdemPagamentoConfigPosService().vincular(QStringLiteral("AB12CD"));
        }
        ASSERT_TRUE(focar(p->vincularPos));
        tecla(Qt::Key_Space);
        ASSERT_TRUE(dialogo(QStringLiteral("Ordem de Pagamento")));
        digitar(c.codigo);
        tecla(Qt::Key_Return);
        ErrorDialog* e = erro();
        ASSERT_TRUE(e) << c.codigo.toStdString();
        EXPECT_TRUE(mostra(e, c.mensagem)) << c.codigo.toStdString();
        // The progress dialog closed before the error showed.
        for (ModalRoute* r : ModalRoute::openRoutes()) EXPECT_FALSE(mostra(r, QStringLiteral("Conectando POS...")));
        if (c.mensagem.startsWith(QStringLiteral("Este"))) shots(QStringLiteral("ordem_pagamento_duplicado"));
        e->dismiss();
        settle();
        EXPECT_TRUE(p->controller().possVinculados.peek().empty());
    }
    // With false the count includes deleted rows. The 1 is the row stored directly for the second
    // case, so neither refusal left a row behind.
    EXPECT_EQ(terminais(false), 1);
}

}  // namespace
