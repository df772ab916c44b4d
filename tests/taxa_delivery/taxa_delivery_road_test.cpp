// The delivery fees through the real root view, by keyboard: the settings hub's entry, the list,
// the form, a change and a deletion, and the lookup the sale screen opens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_busca_page.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_cadastro_page.h"
#include "modules/integracoes/delivery/submodules/taxa/taxa_delivery_module.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/produto/pages/numero_form_field.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Runs the application's root view over the test database and drives it with key events. The input
// helpers settle the interface before they return, so a step finds the outcome of the one before;
// changes of page are waited for by polling pagina() and listaCom().
class TaxaDeliveryRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the rows and services below already use the database.
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        // The company's address refers to this city by id, so the city goes in first; OR IGNORE
        // leaves a row that is already there as it is.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Lanches da Praça");
        empresa.cpfCnpj = QStringLiteral("529.982.247-25");
        empresa.email = QStringLiteral("contato@lanches.com.br");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);
        // The cash session is opened before the view starts, so it is in place when the test
        // reaches the sale screen at its end.
        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());
    }
    void TearDown() override
    {
        // Reverse order of the set-up: the view stops before the base fixture is torn down under
        // it.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    Router& router() { return view.router(); }
    // Gives null while the current page is of another type, which lets a wait poll it until the
    // navigation has landed.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    // Both screen sizes, when a screenshot folder is set.
    void fotografar(const QString& nome)
    {
        if (qEnvironmentVariable("QUELVO_SCREENSHOT_DIR").isEmpty()) return;
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height()), QStringLiteral("/tmp"));
        }
        // Ends on one fixed size, so the keyboard steps after a photo do not run in the layout of
        // the last size taken.
        view.window.resize(1100, 700);
        settle();
    }
    static void tecla(QWidget* alvo, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(alvo, static_cast<Qt::Key>(k), m);
        settle();
    }
    // Tab until `chegou` holds for the focused widget (at most 60 presses).
    static QWidget* tabAte(const std::function<bool(QWidget*)>& chegou)
    {
        // Focus is checked before each press, so a widget that already has it is returned without
        // a Tab. With nothing focused the key goes to the active window, which gives the focus
        // chain a start.
        for (int i = 0; i < 60; ++i) {
            QWidget* f = QApplication::focusWidget();
            if (f && chegou(f)) return f;
            tecla(f ? f : QApplication::activeWindow(), Qt::Key_Tab);
        }
        // The loop ends on a press, so the widget reached by the 60th Tab is still to be checked.
        // Null tells the caller that the keyboard did not get there.
        QWidget* f = QApplication::focusWidget();
        return f && chegou(f) ? f : nullptr;
    }
    static void digitar(QWidget* alvo, const QString& texto)
    {
        QTest::keyClicks(alvo, texto);
        settle();
    }
    QStringList linhasDaLista(TaxaDeliveryBuscaPage* p)
    {
        QStringList out;
        auto* m = p->listView()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data(Qt::DisplayRole).toString();
        return out;
    }
    // Meant for polling: null unless the list is the current page, no dialog covers it and its
    // state fits the count. Zero asks for the "empty" state; another number asks for "rows" with
    // exactly that many.
    TaxaDeliveryBuscaPage* listaCom(int linhas)
    {
        auto* p = pagina<TaxaDeliveryBuscaPage>();
        if (!p || ModalRoute::top()) return nullptr;
        const int n = p->listView()->model()->rowCount();
        if (linhas == 0) return p->bodyState() == QLatin1String("empty") ? p : nullptr;
        return p->bodyState() == QLatin1String("rows") && n == linhas ? p : nullptr;
    }
    // A new fee through the form, typed, saved from the app bar by keyboard.
    void novaTaxa(TaxaDeliveryBuscaPage* lista, const QString& nome, const QString& valor)
    {
        // Needs the list as the current page. An ASSERT here leaves only this helper, so the
        // caller has to check HasFatalFailure() before it goes on.
        QWidget* fab = tabAte([&](QWidget* w) { return w == lista->fab(); });
        ASSERT_NE(fab, nullptr);
        tecla(fab, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return pagina<TaxaDeliveryCadastroPage>() != nullptr; }, 3000));
        auto* form = pagina<TaxaDeliveryCadastroPage>();
        settle();
        ASSERT_NE(tabAte([&](QWidget* w) { return w == form->nome->edit(); }), nullptr);
        digitar(form->nome->edit(), nome);
        tecla(form->nome->edit(), Qt::Key_Tab);
        // Fixes the tab order too: one Tab from the name must land on the value.
        ASSERT_EQ(QApplication::focusWidget(), form->valor->edit());
        // The digits fill the field from the cents up: "550" typed here is stored as 5.5.
        digitar(form->valor->edit(), valor);
        QWidget* salvar = tabAte([&](QWidget* w) { return w == form->salvarButton(); });
        ASSERT_NE(salvar, nullptr);
        // Returns without waiting for the save; the caller waits for the list to show one row
        // more.
        tecla(salvar, Qt::Key_Space);
    }

    RootView view;
};

}  // namespace

TEST_F(TaxaDeliveryRoadTest, TheSettingsEntryOpensTheFeesWhichAreAddedChangedDeletedAndPickedByKeyboard)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The dashboard's own checks reach no server here; their dialogs are not this test's.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    // The result of the wait above is not used: if no dialog came within two seconds, the loop
    // simply has nothing to dismiss. A dialog left open would keep listaCom() at null and take the
    // keys meant for the page.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // The settings hub: typing filters it, Tab reaches the entry, Enter opens it.
    detach([](Router* r) -> QCoro::Task<void> {
        // The task is detached because the test goes on working in the page it pushes. The router
        // comes in as a parameter and not as a capture: parameters are kept in the coroutine's
        // frame, while captures would die with the temporary lambda at the first suspension.
        auto aberta = r->push(QStringLiteral("/configuracoes/"));
        co_await std::move(aberta);
    }(&router()));
    ASSERT_TRUE(waitUntil([&] { return pagina<ConfiguracoesPage>() != nullptr; }, 3000));
    auto* hub = pagina<ConfiguracoesPage>();
    settle();
    // The focus goes to the page itself and not to a search field, so the typing below also shows
    // that the hub takes text directly.
    hub->setFocus();
    digitar(hub, QStringLiteral("entrega"));
    QWidget* entrada = hub->entrada(QStringLiteral("Taxas de entrega"));
    ASSERT_NE(entrada, nullptr) << "the entry is shown once its module is mounted";
    fotografar(QStringLiteral("taxas_entrega_hub"));
    ASSERT_NE(tabAte([&](QWidget* w) { return w == entrada; }), nullptr);
    tecla(entrada, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return listaCom(0) != nullptr; }, 3000)) << router().currentPath().toStdString();
    EXPECT_EQ(router().currentPath(), QStringLiteral("/configuracoes/taxa_delivery"));

    // Two fees: the list keeps them by name, accents and case ignored.
    novaTaxa(listaCom(0), QStringLiteral("Zona Sul"), QStringLiteral("800"));
    // Stops the test when the helper failed; otherwise the next wait would run out and report a
    // second, misleading error.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return listaCom(1) != nullptr; }, 3000));
    novaTaxa(listaCom(1), QStringLiteral("Área Norte"), QStringLiteral("550"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return listaCom(2) != nullptr; }, 3000));
    TaxaDeliveryBuscaPage* lista = listaCom(2);
    const QStringList linhas = linhasDaLista(lista);
    ASSERT_EQ(linhas.size(), 2);
    // Added second and yet first: neither insertion order nor plain code points give this, since Á
    // (U+00C1) comes after Z (U+005A).
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("Área Norte"))) << linhas.join('|').toStdString();
    EXPECT_TRUE(linhas[1].contains(QStringLiteral("Zona Sul"))) << linhas.join('|').toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT valor FROM taxa_delivery WHERE nome = 'Área Norte'")).toDouble(), 5.5);
    fotografar(QStringLiteral("taxas_entrega_lista_road"));

    // Searching "sul", Down and Enter open Zona Sul; its new value is saved.
    lista->searchBar()->field()->setFocus();
    digitar(lista->searchBar()->field(), QStringLiteral("sul"));
    // The filter has to be applied before Down is pressed; in the full list the first row is Área
    // Norte, and Return would open the wrong fee.
    ASSERT_TRUE(waitUntil([&] { return lista->listView()->model()->rowCount() == 1; }));
    tecla(lista->searchBar()->field(), Qt::Key_Down);
    tecla(lista->listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pagina<TaxaDeliveryCadastroPage>() != nullptr; }, 3000));
    auto* form = pagina<TaxaDeliveryCadastroPage>();
    settle();
    EXPECT_EQ(form->nome->text(), QStringLiteral("Zona Sul"));
    fotografar(QStringLiteral("taxa_entrega_form_road"));
    ASSERT_NE(tabAte([&](QWidget* w) { return w == form->valor->edit(); }), nullptr);
    // The field already holds the stored value, so it is emptied first; the new digits would
    // otherwise mix with the old ones. "950" then becomes 9.5.
    form->valor->edit()->selectAll();
    tecla(form->valor->edit(), Qt::Key_Delete);
    digitar(form->valor->edit(), QStringLiteral("950"));
    QWidget* salvar = tabAte([&](QWidget* w) { return w == form->salvarButton(); });
    ASSERT_NE(salvar, nullptr);
    tecla(salvar, Qt::Key_Space);
    // Waiting for no dialog as well as for the list means that a save which ended in an error
    // message does not pass for a finished one.
    ASSERT_TRUE(waitUntil([&] { return pagina<TaxaDeliveryBuscaPage>() != nullptr && !ModalRoute::top(); }, 3000));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT valor FROM taxa_delivery WHERE nome = 'Zona Sul'")).toDouble(), 9.5);

    // Zona Sul again, deleted: the confirmation is answered by keyboard too.
    lista = pagina<TaxaDeliveryBuscaPage>();
    lista->listView()->setFocus();
    // Row 0 is Zona Sul as long as the search for "sul" still narrows the list; unfiltered, Área
    // Norte would be there and be deleted instead.
    lista->listView()->setCurrentIndex(lista->listView()->model()->index(0, 0));
    tecla(lista->listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pagina<TaxaDeliveryCadastroPage>() != nullptr; }, 3000));
    form = pagina<TaxaDeliveryCadastroPage>();
    settle();
    // Checked on its own, because a null button can match no focused widget and would only show up
    // after 60 useless Tabs.
    ASSERT_NE(form->excluirButton(), nullptr);
    QWidget* excluir = tabAte([&](QWidget* w) { return w == form->excluirButton(); });
    ASSERT_NE(excluir, nullptr);
    tecla(excluir, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }, 3000));
    settle();
    fotografar(QStringLiteral("taxa_entrega_excluir_road"));
    QAbstractButton* deletar = nullptr;
    // The button is picked by its label, so the test depends on the dialog's wording and not on
    // the order of its buttons.
    for (QAbstractButton* b : ModalRoute::top()->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Deletar")) deletar = b;
    ASSERT_NE(deletar, nullptr);
    ASSERT_NE(tabAte([&](QWidget* w) { return w == deletar; }), nullptr);
    tecla(deletar, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return pagina<TaxaDeliveryBuscaPage>() != nullptr && !ModalRoute::top(); }, 3000));
    // Deleting keeps the row and sets its deletion time; a count of 1 shows that the other fee was
    // left alone.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM taxa_delivery WHERE data_hora_deletado IS NOT NULL")).toInt(), 1);

    // The lookup the sale screen opens: typing and Enter give the fee back.
    auto escolha = startTask(TaxaDeliveryModule::selecionar());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/configuracoes/taxa_delivery/buscar"); }, 3000));
    auto* busca = pagina<TaxaDeliveryBuscaPage>();
    ASSERT_TRUE(waitUntil([&] { return busca->bodyState() == QLatin1String("rows"); }, 3000));
    ASSERT_EQ(busca->listView()->model()->rowCount(), 1);  // the deleted fee is gone
    fotografar(QStringLiteral("taxas_entrega_buscar_road"));
    // Typed into whatever has the focus, as a user would on arriving. With a single row left there
    // is no need to wait for the filter before Down.
    digitar(QApplication::focusWidget(), QStringLiteral("norte"));
    tecla(busca->searchBar()->field(), Qt::Key_Down);
    tecla(busca->listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return escolha->done; }, 3000));
    ASSERT_FALSE(escolha->error);
    // Two levels: the task's value, and inside it a choice that may be empty. Both must be there
    // before the fee's fields are read.
    ASSERT_TRUE(*escolha->value);
    EXPECT_EQ((*escolha->value)->nome, QStringLiteral("Área Norte"));
    EXPECT_DOUBLE_EQ((*escolha->value)->valor, 5.5);

    // The sale screen of a delivery order picks through the same lookup.
    detach([](Router* r) -> QCoro::Task<void> {
        // A `tipoVenda` of 2 makes the sale a delivery order, which isDelivery() confirms below.
        const QVariantMap args{{QStringLiteral("tipoVenda"), 2}};
        auto aberta = r->push(QStringLiteral("/pdv/"), args);
        co_await std::move(aberta);
    }(&router()));
    // Null until the page is current, its controller has finished loading and no dialog is on top,
    // so the pick is not started on a half-loaded sale.
    auto pdvPronto = [&]() -> PdvPage* {
        auto* p = pagina<PdvPage>();
        return p && !p->controller()->isLoading.peek() && !ModalRoute::top() ? p : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr; }, 8000)) << router().currentPath().toStdString();
    auto pdv = pdvPronto()->controller();
    ASSERT_TRUE(pdv->isDelivery());
    auto pelaTela = startTask(pdv->selecionarTaxaDelivery());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/configuracoes/taxa_delivery/buscar"); }, 3000));
    // Fetched again, because the pointer from the first lookup belongs to a page that has been
    // closed since.
    busca = pagina<TaxaDeliveryBuscaPage>();
    ASSERT_TRUE(waitUntil([&] { return busca->bodyState() == QLatin1String("rows"); }, 3000));
    digitar(QApplication::focusWidget(), QStringLiteral("area"));
    tecla(busca->searchBar()->field(), Qt::Key_Down);
    tecla(busca->listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pelaTela->done; }, 3000));
    ASSERT_FALSE(pelaTela->error);
    const auto& entrega = pdv->venda.peek()->delivery();
    // The fee must have reached the sale itself, not just the task's result; the order and its fee
    // are both optional, so they are checked before use.
    ASSERT_TRUE(entrega && entrega->taxaEntrega());
    EXPECT_EQ(entrega->taxaEntrega()->nome(), QStringLiteral("Área Norte"));
    EXPECT_DOUBLE_EQ(entrega->taxaEntrega()->valor(), 5.5);
}
