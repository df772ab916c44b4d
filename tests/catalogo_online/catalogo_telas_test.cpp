/*
 * Tests the catalogue's configuration from the inside out: first the colour, address and
 * opening-hours rules on their own, then the controllers, then the pages driven by keyboard
 * through the real root view. The screen tests share a fixture that starts the application module
 * with recording doubles for links, clipboard and file picker. Each enters through the settings
 * hub, changes a page, and compares three places: what the page shows, what repo holds, and what
 * reached the fake servers. Pages edit a copy of the opener's store, so many checks come in pairs,
 * before and after saving. Steps run asynchronously, so a wait precedes the checks that depend on
 * them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTime>
#include <QToolButton>

#include "app_module.h"
#include "catalogo_fixture.h"
#include "component_test.h"
#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"
#include "modules/administrativo/catalogo_online/components/identificacao_componentes.h"
#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "modules/administrativo/catalogo_online/pages/canal_catalogo_page.h"
#include "modules/administrativo/catalogo_online/pages/horario_atendimento_page.h"
#include "modules/administrativo/catalogo_online/pages/identificacao_page.h"
#include "modules/administrativo/catalogo_online/pages/opcoes_catalogo_pages.h"
#include "modules/administrativo/catalogo_online/utils/endereco_catalogo.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_page.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/camera/crop_image_controller.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/components/widgets/list_devices_widget.h"
#include "shared/plugins/share_services.h"

namespace {

using catalogo_test::CatalogoFixture;

// --- the fields' own rules ---

TEST(CatalogoCores, TheColourFieldsReadAndWriteAsTheDialogShowsThem)
{
    // A colour is one number, 0xAARRGGBB. Full alpha is dropped from the text, so 0xFFFF0000 shows
    // as FF0000, while 0x7FFF0000 keeps its 7F. Blue with alpha zero, 0x000000FF, is left with the
    // two digits FF because leading zeros are not written.
    struct Caso {
        const char* nome;
        quint32 cor;
        const char* hex;
    };
    // HEX: an opaque colour shows six digits, another all of its own (no leading zeros).
    for (const Caso& c : {Caso{"opaque red", 0xFFFF0000u, "FF0000"}, Caso{"half red", 0x7FFF0000u, "7FFF0000"},
                          Caso{"opaque black", 0xFF000000u, "000000"}, Caso{"transparent blue", 0x000000FFu, "FF"}})
        EXPECT_EQ(CorCatalogo::hexDeCor(c.cor), QString::fromLatin1(c.hex)) << c.nome;
    // The expected values for short texts match putting FF before the typed digits: FF0000 becomes
    // FFFF0000, but 12 becomes FF12, which is a colour with alpha zero. Eight digits bring their
    // own alpha, ten keep the last eight, and an empty or non-hex text falls back to opaque white.
    struct Lido {
        const char* texto;
        quint32 cor;
    };
    for (const Lido& l : {Lido{"FF0000", 0xFFFF0000u}, Lido{"80ff0000", 0x80FF0000u}, Lido{"", 0xFFFFFFFFu},
                          Lido{"zz12", 0xFFFFFFFFu}, Lido{"12", 0x0000FF12u}, Lido{"0123456789", 0x23456789u}})
        EXPECT_EQ(CorCatalogo::corDeHex(QString::fromLatin1(l.texto)), l.cor) << l.texto;
    // Out-of-range channels wrap while alpha is limited: 300 keeps its low byte, 300 - 256 = 44 =
    // 0x2C, but alpha 7 counts as 1. Alpha 0.5 gives 127.5, cut to 127 = 0x7F. An empty or
    // unreadable channel counts as 0, and an empty alpha as opaque.
    struct Rgb {
        const char *r, *g, *b, *a;
        quint32 cor;
    };
    for (const Rgb& x : {Rgb{"300", "0", "0", "1", 0xFF2C0000u}, Rgb{"255", "0", "0", "0.5", 0x7FFF0000u},
                         Rgb{"", "x", "10", "", 0xFF00000Au}, Rgb{"1", "2", "3", "7", 0xFF010203u}, Rgb{"0", "0", "0", "0", 0x00000000u}})
        EXPECT_EQ(CorCatalogo::corDeCampos({x.r, x.g, x.b, x.a}), x.cor) << x.r << "/" << x.a;
    // Alpha goes back to text with one decimal: 0x7F is 127 / 255 = 0.498, shown as 0.5, which
    // reads back as 0x7F by the cut shown above. Opaque keeps its decimal too, as 1.0.
    const CorCatalogo::CamposRgba campos = CorCatalogo::camposDeCor(0x7FFF8000u);
    EXPECT_EQ(campos.r, QStringLiteral("255"));
    EXPECT_EQ(campos.g, QStringLiteral("128"));
    EXPECT_EQ(campos.b, QStringLiteral("0"));
    EXPECT_EQ(campos.a, QStringLiteral("0.5"));
    EXPECT_EQ(CorCatalogo::camposDeCor(0xFF000000u).a, QStringLiteral("1.0"));
}

TEST(CatalogoEndereco, TheAddressIsBuiltOnTheConfiguredHostOnlyFromAnAcceptedSubdomain)
{
    // The hosts come from the environment, which belongs to the whole process, so both variables
    // are removed again at the end of the test.
    qputenv("CATALOGO_ONLINE_HOST", "catalogo.exemplo.com.br");
    qputenv("MENU_DIGITAL_HOST", "menu.exemplo.com.br");
    // The second argument picks the host, true for the catalogue and false for the menu. Capitals
    // in the subdomain are lowered and not refused.
    EXPECT_EQ(EnderecoCatalogo::url(QStringLiteral("MinhaLoja"), true)->toString(), QStringLiteral("https://minhaloja.catalogo.exemplo.com.br"));
    EXPECT_EQ(EnderecoCatalogo::url(QStringLiteral("minhaloja"), false)->host(), QStringLiteral("minhaloja.menu.exemplo.com.br"));
    // Anything that would leave the host, or break the rules, builds nothing.
    for (const char* ruim : {"", "minha loja", "evil.com/", "a@b", "x#y", "../x", "a:80"})
        EXPECT_FALSE(EnderecoCatalogo::url(QString::fromLatin1(ruim), true)) << ruim;
    // Three ways to fail: a host that merely begins with the configured name, an address on the
    // right host but without https, and a catalogue address judged against the menu's host.
    EXPECT_FALSE(EnderecoCatalogo::confiavel(QUrl(QStringLiteral("https://catalogo.exemplo.com.br.evil.com")), true));
    EXPECT_FALSE(EnderecoCatalogo::confiavel(QUrl(QStringLiteral("http://loja.catalogo.exemplo.com.br")), true));
    EXPECT_FALSE(EnderecoCatalogo::confiavel(QUrl(QStringLiteral("https://loja.catalogo.exemplo.com.br")), false));
    qunsetenv("CATALOGO_ONLINE_HOST");
    qunsetenv("MENU_DIGITAL_HOST");
}

TEST(CatalogoProdutos, TheCountIsWordedForNoneOneAndMany)
{
    EXPECT_EQ(CanalCatalogoController::textoProdutos(0), QStringLiteral("Nenhum produto selecionado."));
    EXPECT_EQ(CanalCatalogoController::textoProdutos(1), QStringLiteral("1 produto selecionado."));
    EXPECT_EQ(CanalCatalogoController::textoProdutos(12), QStringLiteral("12 produtos selecionados."));
}

// --- opening hours, in the working copy of a dialog ---

QStringList textos(const std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>>& l)
{
    // Renders whatever it is given, including intervals marked as deleted, so callers that want
    // the visible ones pass vivos or filter first.
    QStringList out;
    for (const auto& h : l) out << HorarioAtendimentoController::texto(*h);
    return out;
}

TEST(CatalogoHorarios, IntervalsAreSortedWhenAddedKeptInPlaceWhenEditedAndMarkedWhenRemoved)
{
    auto store = ConfiguracaoCatalogoFactory::newStore();
    HorarioAtendimentoController c({});
    c.load(*store);
    // Never saved and without hours: every day open all day.
    for (const HorariosDoDia* d : std::as_const(*c.config).dias()) EXPECT_EQ(textos(d->items()), QStringList{QStringLiteral("00:00 às 23:59")});

    HorariosDoDia& sabado = *c.config->dias()[6];
    // Emptied first, since the loaded Saturday already holds the all-day interval, which would
    // otherwise appear in the lists below.
    sabado.set({});
    HorariosEdicao e(*c.config, EnumDiaAtendimento::sabado, sabado);
    // adicionar returns the error text, so an empty optional, read here as false, means the
    // interval was accepted. The later one is added first to show that adding sorts the list.
    EXPECT_FALSE(e.adicionar(QTime(18, 0), QTime(22, 0)));
    EXPECT_FALSE(e.adicionar(QTime(8, 0), QTime(12, 0)));
    EXPECT_EQ(textos(e.vivos()), (QStringList{QStringLiteral("08:00 às 12:00"), QStringLiteral("18:00 às 22:00")}));
    // Editing keeps the position: 08:00 becomes 23:00 and still stands before 18:00. Sorting here
    // would move the row away from under the user.
    EXPECT_EQ(e.editar(e.vivos()[0], QTime(23, 0), QTime(23, 30)), std::nullopt);
    EXPECT_EQ(textos(e.vivos()), (QStringList{QStringLiteral("23:00 às 23:30"), QStringLiteral("18:00 às 22:00")}));
    // Equal times are refused; one minute later is accepted.
    EXPECT_EQ(e.adicionar(QTime(8, 0), QTime(8, 0)), HorariosEdicao::kErroFechamento);
    // A closing time before the opening one gets the same message as equal times, so an interval
    // cannot run past midnight. The refused attempts leave the two rows as they were.
    EXPECT_EQ(e.adicionar(QTime(9, 30), QTime(9, 0)), HorariosEdicao::kErroFechamento);
    EXPECT_EQ(e.vivos().size(), 2u);
    EXPECT_FALSE(e.adicionar(QTime(8, 0), QTime(8, 1)));
    // Nothing outside the dialog moves before the confirmation.
    EXPECT_TRUE(sabado.items().empty());
    const auto removido = e.vivos()[0];
    e.remover(removido);
    EXPECT_TRUE(removido->base.isDeleted());
    e.confirmar();
    // Three and not two, because the removed interval is kept with its deletion mark beside the
    // two live ones. Dropping it here would leave no trace of the deletion for a later save.
    EXPECT_EQ(sabado.size(), 3u);
    EXPECT_EQ(textos(ConfiguracaoCatalogoStore(ConfiguracaoCatalogoStore::Campos{}).horarios()), QStringList{});
    EXPECT_EQ(c.config->horarioAtendimentoDisplay.peek().has_value(), true);
}

TEST(CatalogoHorarios, EveryDayMarksAllEarlierIntervalsAndCopiesTheNewOnesWithNewIds)
{
    auto store = ConfiguracaoCatalogoFactory::newStore();
    HorarioAtendimentoController c({});
    c.load(*store);
    // These are shared pointers to the intervals themselves, so the marks that confirmar sets can
    // be read from this list afterwards.
    const auto antes = c.config->horarios();
    HorariosDoDia rascunho;
    rascunho.add(c.horarioPadrao(std::nullopt));
    // No weekday is given, which makes this the all-days dialog: it works on a draft list, and
    // confirmar spreads the result over the seven days.
    HorariosEdicao e(*c.config, std::nullopt, rascunho);
    // In the all-days dialog a removed row leaves the list.
    e.remover(e.lista[0]);
    EXPECT_TRUE(e.lista.empty());
    EXPECT_FALSE(e.adicionar(QTime(8, 0), QTime(18, 0)));
    e.confirmar();
    for (const auto& h : antes) EXPECT_TRUE(h->base.isDeleted());
    // A set, so copies that shared an id would collapse into one entry. Seven ids for seven days
    // show that each day got its own record.
    std::set<QString> ids;
    for (const HorariosDoDia* d : std::as_const(*c.config).dias()) {
        QStringList vivos;
        // A day holds the old interval, marked, next to the new copy, so the marked ones are
        // skipped before comparing.
        for (const auto& h : d->items())
            if (!h->base.isDeleted()) {
                vivos << HorarioAtendimentoController::texto(*h);
                ids.insert(*h->base.id);
            }
        EXPECT_EQ(vivos, QStringList{QStringLiteral("08:00 às 18:00")});
    }
    EXPECT_EQ(ids.size(), 7u);

    // Confirmed empty: every weekday closed.
    HorariosDoDia vazio;
    HorariosEdicao e2(*c.config, std::nullopt, vazio);
    e2.confirmar();
    EXPECT_FALSE(c.config->horarioAtendimentoDisplay.peek().has_value());
}

// The controllers live as long as the module: opening a page again starts clean.
TEST(CatalogoControllers, OpeningAPageAgainForgetsTheEditsOfTheLastVisit)
{
    auto store = ConfiguracaoCatalogoFactory::newStore();
    IdentificacaoController id({});
    // The flag is raised by hand to stand for an edit left over from an earlier visit; load has to
    // lower it. If it did not, merely leaving the reopened page would ask about changes nobody
    // made. The controllers below are put through the same sequence.
    id.editado = true;
    id.load(*store);
    EXPECT_FALSE(id.editado);
    HorarioAtendimentoController h({});
    h.setChanged();
    h.load(*store);
    EXPECT_FALSE(h.changed.peek());
    OpcoesEntregaController oe({});
    oe.setChanged();
    oe.load(*store);
    EXPECT_FALSE(oe.changed.peek());
    FormasPagamentoController fp({}, nullptr);
    fp.marcar(EnumCatalogoFormaPagamento::pix, true);
    EXPECT_TRUE(fp.editado);
    fp.load(*store);
    EXPECT_FALSE(fp.editado);
    OpcoesPedidoController op({}, nullptr, true);
    op.setChanged();
    // This load is a coroutine, unlike the other four, so it is started as a task and the flag is
    // read only once the task is done. It receives a clone of the store.
    auto t = startTask(op.load(CatalogoStorePtr(store->clone())));
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_FALSE(op.changed.peek());
}

TEST(CatalogoControllers, ATickAppendsTheMethodAndAnUntickRemovesIt)
{
    auto store = ConfiguracaoCatalogoFactory::newStore();
    FormasPagamentoController fp({}, nullptr);
    fp.load(*store);
    using F = EnumCatalogoFormaPagamento;
    // Cash and card are what a new record offers before anything is saved.
    EXPECT_EQ(fp.configuracaoCatalogo.peek()->formasPagamentoEntregaRetirada.items(), (std::vector<F>{F::dinheiro, F::cartao}));
    fp.marcar(F::pix, true);
    fp.marcar(F::dinheiro, false);
    fp.marcar(F::dinheiro, true);
    // The order records the ticks: cash and card, then PIX is appended, then cash leaves and comes
    // back at the end. Ticking a method again therefore does not restore its former place.
    EXPECT_EQ(fp.configuracaoCatalogo.peek()->formasPagamentoEntregaRetirada.items(), (std::vector<F>{F::cartao, F::pix, F::dinheiro}));
    // The opener's store is untouched.
    EXPECT_EQ(store->formasPagamentoEntregaRetirada.items(), (std::vector<F>{F::dinheiro, F::cartao}));
}

// --- the screens, through the real root view ---

class UrlsGravadas : public IUrlOpener {
public:
    // Addresses are kept here and no browser is started; open still reports success, so the page
    // carries on as if the link had opened.
    std::vector<QUrl> abertas;
    bool open(const QUrl& url) override
    {
        abertas.push_back(url);
        return true;
    }
};

class ClipboardGravado : public IAreaTransferencia {
public:
    QStringList copiados;
    bool copiar(const QString& t) override
    {
        copiados << t;
        return true;
    }
};

// Stands in for the system's file dialog and completes at once with the paths a test has set, so a
// gallery choice needs no window.
class PickerTeste : public IImagemFilePicker {
public:
    QStringList paths;
    QCoro::Task<QStringList> pick(QWidget*, QString, QStringList, bool) override { co_return paths; }
};

// Adds the running application to the catalogue fixture. The helpers act as a user at the keyboard
// would: they focus a widget, press a key and wait for the page or dialog to change. The ones that
// look something up return null or an empty text when it is not there, so a test asserts on the
// result before using it.
class CatalogoTelasTest : public CatalogoFixture {
protected:
    void SetUp() override
    {
        CatalogoFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        qputenv("CATALOGO_ONLINE_HOST", "catalogo.quelvo.com.br");
        qputenv("MENU_DIGITAL_HOST", "menu.quelvo.com.br");
        // The doubles are put into the view's injector before start, so that the application
        // module finds them already in place.
        view.injector.bindInstance<IUrlOpener>(urls);
        view.injector.bindInstance<IAreaTransferencia>(clipboard);
        view.injector.bindInstance<IImagemFilePicker>(picker);
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        // The test's centralised base and REST context, in place of what the start-up read.
        ApiContext::install(contexto);
        sinc_test::instalarDispositivo(sinc_test::kEste, false);
        // The wait before an availability request and the time the copied mark stays are shortened
        // to 300 ms. Both values are static, so TearDown has to put 1000 and 3000 back or later
        // tests would run with these.
        SubdominioTextField::setEspera(300);
        SubdominioWidget::setDuracaoCopiado(300);
        settle();
    }
    void TearDown() override
    {
        // The view stops first, while the database and the fake server its pages work with still
        // exist; the base TearDown removes those at the end.
        view.stop();
        SubdominioTextField::setEspera(1000);
        SubdominioWidget::setDuracaoCopiado(3000);
        HorarioAtendimentoDialog::setEscolherHora(nullptr);
        UiSound::setBeepErrorHandler(nullptr);
        qunsetenv("CATALOGO_ONLINE_HOST");
        qunsetenv("MENU_DIGITAL_HOST");
        CatalogoFixture::TearDown();
    }
    template <typename P>
    P* pagina(int ms = 5000)
    {
        // Assigned inside the wait, so after a timeout it holds the result of the last failed
        // cast, which is null. Callers check it with ASSERT_NE before going on.
        P* p = nullptr;
        waitUntil([&] { return (p = dynamic_cast<P*>(view.router().currentPage())) != nullptr; }, ms);
        return p;
    }
    // From the settings hub, by keyboard, to one of its two entries.
    CanalCatalogoPage* peloHub(const QString& entrada)
    {
        // Returns null as soon as the hub, the entry or the page does not appear. The last wait
        // lets the page finish loading, because its rows and switch are read right after this
        // call.
        startTask(view.router().push(QStringLiteral("/configuracoes/")));
        auto* hub = pagina<ConfiguracoesPage>();
        if (!hub) return nullptr;
        QWidget* tile = nullptr;
        waitUntil([&] { return (tile = hub->entrada(entrada)) != nullptr; });
        if (!tile) return nullptr;
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Return);
        auto* p = pagina<CanalCatalogoPage>();
        if (p) waitUntil([&] { return !p->carregando(); });
        return p;
    }
    QString erroMostrado()
    {
        // Three outcomes are kept apart: empty when the top modal is not an error dialog, a fixed
        // text when the dialog has no content label, and otherwise the message. It is also
        // streamed into failed assertions, where it explains why a page did not close.
        auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top());
        if (!e) return {};
        auto* label = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        return label ? label->text() : QStringLiteral("(sem texto)");
    }
    bool esperarErro(const QString& texto, int ms = 5000)
    {
        return waitUntil([&] { return erroMostrado() == texto; }, ms);
    }
    void fecharModal()
    {
        ModalRoute* topo = ModalRoute::top();
        if (!topo) return;
        QTest::keyClick(topo, Qt::Key_Escape);
        // Waits for the top modal to change and not for none to be left, since another one may lie
        // underneath. With no modal open the method returns earlier without sending a key.
        waitUntil([&] { return ModalRoute::top() != topo; });
    }
    QString textoModal()
    {
        // Reads the text of whatever modal is on top, so it serves questions as well, while
        // erroMostrado accepts error dialogs only.
        auto* t = ModalRoute::top();
        auto* l = t ? t->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
        return l ? l->text() : QString();
    }
    void responder(const QString& texto)
    {
        // A failed ASSERT or FAIL in a helper leaves only the helper; the test goes on with the
        // failure recorded. Returning normally means the button was pressed, not that the modal
        // has closed, so callers wait for the effect they expect.
        ASSERT_NE(ModalRoute::top(), nullptr);
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text().compare(texto, Qt::CaseInsensitive) == 0 && b->isVisible()) {
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Space);
                settle();
                return;
            }
        FAIL() << "sem o botão " << texto.toStdString();
    }
    void shots(const QString& nome)
    {
        // The narrow size comes first so that the window ends at 1280 x 720, the size it was
        // started with, and the steps after a shot meet the same layout as before. The width is
        // added to the file name, as in nome_400 and nome_1280.
        for (QSize t : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(t);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(t.width()), workDir());
        }
    }
    void tecla(QWidget* w, Qt::Key k = Qt::Key_Return)
    {
        // Focus comes first because the key is meant for the focused widget. Rows take the default
        // Return; check boxes and buttons are given Space, the key Qt uses to press them.
        w->setFocus();
        QTest::keyClick(w, k);
    }
    // Counts from the start of the test, so a check in the middle compares against a value taken
    // just before.
    size_t disponibilidades() const { return catalogo->requests("GET", "domains/available").size(); }
    void empresaComTelefone()
    {
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Pizzaria Teste");
        e.cpfCnpj = catalogo_test::kCnpj;
        e.fone = QStringLiteral("48999990000");
        // Stored here only: the company's own sync is not what this test is about.
        const bool ativa = BaseCentralizadaContext::ativada();
        // The base is switched off around the save and then put back to the state read before it,
        // so the helper works the same whether a test has it on or off.
        sinc_test::instalarDispositivo(sinc_test::kEste, false);
        DadosEmpresaService().saveOrUpdate(e);
        sinc_test::instalarDispositivo(sinc_test::kEste, ativa);
    }

    RootView view;
    std::shared_ptr<PickerTeste> picker = std::make_shared<PickerTeste>();
    std::shared_ptr<UrlsGravadas> urls = std::make_shared<UrlsGravadas>();
    std::shared_ptr<ClipboardGravado> clipboard = std::make_shared<ClipboardGravado>();
};

TEST_F(CatalogoTelasTest, FromTheHubTheCatalogueGetsItsSubdomainCheckedAndSaved)
{
    // Registers the name under another company's document, which makes the service answer that it
    // is taken.
    catalogo->ocupar("ocupada", "99888777000166");
    CanalCatalogoPage* page = peloHub(QStringLiteral("Catálogo Online"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Catálogo Online"));
    // A record never saved has no subdomain, so there is no address to show yet.
    EXPECT_FALSE(page->subdominio()->isVisible());
    EXPECT_EQ(page->linha(QStringLiteral("Produtos"))->subtitulo(), QStringLiteral("Nenhum produto selecionado."));
    for (const char* t : {"Identificação", "Produtos", "Horário de atendimento", "Formas de pagamento", "Opções de entrega", "Opções de pedido"})
        EXPECT_NE(page->linha(QString::fromUtf8(t)), nullptr) << t;
    shots(QStringLiteral("catalogo_pagina_nova"));

    // Base off: only the question, the switch stays off, nothing saved.
    tecla(page->habilitar()->box(), Qt::Key_Space);
    // The dialog opens asynchronously, so it is awaited by object name before its text is read.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("HabilitarBaseDialog"); }));
    EXPECT_EQ(textoModal(), QStringLiteral("Para utilizar o Catálogo Online é necessário ativar a sincronização com a nuvem."));
    shots(QStringLiteral("catalogo_habilitar_base"));
    fecharModal();
    EXPECT_FALSE(page->habilitar()->box()->isChecked());
    // An empty repository shows that neither opening the page nor trying the switch creates a
    // record.
    EXPECT_FALSE(repo->getFirst());
    // HABILITAR opens the synchronisation page; coming back without turning it on changes nothing.
    tecla(page->habilitar()->box(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("HabilitarBaseDialog"); }));
    responder(QStringLiteral("HABILITAR"));
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() != page; }, 5000));
    auto* sincronizacao = view.router().currentPage();
    // Compared by the Qt class name as text, so renaming that page class would fail here at run
    // time and not at compile time.
    EXPECT_STREQ(sincronizacao->metaObject()->className(), "SincronizacaoBaseCentralizadaPage");
    shots(QStringLiteral("catalogo_habilitar_sincronizacao"));
    QTest::keyClick(sincronizacao, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000));
    settle();
    EXPECT_FALSE(page->habilitar()->box()->isChecked());
    EXPECT_FALSE(repo->getFirst());

    tecla(page->linha(QStringLiteral("Identificação")));
    auto* id = pagina<IdentificacaoPage>();
    ASSERT_NE(id, nullptr);
    settle();
    EXPECT_EQ(id->informacao()->text(),
              QStringLiteral("Estas configurações serão aplicadas tanto para o <b>Catálogo Online</b>, quanto para o <b>Menu Digital</b>."));
    QLineEdit* sub = id->subdominio()->edit();
    EXPECT_TRUE(sub->hasFocus());
    // A taken subdomain: its message under the field after the wait, and a save refused with it.
    QTest::keyClicks(sub, QStringLiteral("Ocupada"));
    EXPECT_EQ(sub->text(), QStringLiteral("ocupada"));
    ASSERT_TRUE(waitUntil([&] { return id->subdominio()->mensagem() == QStringLiteral("O subdomínio \"ocupada\" já está em uso."); }, 5000));
    // Seven letters led to one request, because each key restarts the wait. The count can be
    // compared with 1 directly since no request came before it in this test.
    EXPECT_EQ(disponibilidades(), 1u);
    tecla(id->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(esperarErro(QStringLiteral("O subdomínio \"ocupada\" já está em uso.")));
    fecharModal();
    EXPECT_FALSE(repo->getFirst());
    // A space breaks the rules; clearing says the field is required and saving refuses.
    sub->selectAll();
    QTest::keyClicks(sub, QStringLiteral("minha loja"));
    ASSERT_TRUE(waitUntil([&] { return id->subdominio()->mensagem() != QStringLiteral("Disponível") &&
                                       id->subdominio()->mensagem().contains(QStringLiteral("especia")); }, 5000))
        << id->subdominio()->mensagem().toStdString();
    sub->selectAll();
    QTest::keyClick(sub, Qt::Key_Backspace);
    // Checked without a wait: an empty field is judged at once, whereas the other messages appear
    // only after the delay.
    EXPECT_EQ(id->subdominio()->mensagem(), QStringLiteral("Campo obrigatório"));
    tecla(id->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(esperarErro(QStringLiteral("Informe um subdomínio.")));
    fecharModal();

    // Nine keys before the wait ends: one availability request for the whole word. (Typed in one
    // go, so no wait can end between two keys however slow the machine.)
    const size_t antes = disponibilidades();
    sub->setFocus();
    QTest::keyClicks(sub, QStringLiteral("minhaloja"));
    ASSERT_TRUE(waitUntil([&] { return id->subdominio()->mensagem() == QStringLiteral("Disponível") && disponibilidades() == antes + 1; }, 5000));
    settle();
    // Read a second time after settling, so a late extra request would be noticed too.
    EXPECT_EQ(disponibilidades(), antes + 1);
    EXPECT_TRUE(id->subdominio()->enderecoLabel()->text().contains(QStringLiteral("<b>minhaloja</b>.catalogo.quelvo.com.br")));
    id->areas()->setFocus();
    QTest::keyClicks(id->areas(), QStringLiteral("Centro e Trindade"));
    shots(QStringLiteral("catalogo_identificacao"));
    tecla(id->salvarButton(), Qt::Key_Space);
    // A successful save closes the page by itself. If it is refused, the wait runs out and the
    // text of the error dialog is printed.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    settle();
    // The opener's own store must have taken over the saved value, not just the database, because
    // the subtitle and the address shown on this page follow from it.
    EXPECT_EQ(page->controller().configuracaoCatalogo.peek()->subdominio.peek(), QStringLiteral("minhaloja"));
    const std::optional<ConfiguracaoCatalogoDto> salvo = repo->getFirst();
    ASSERT_TRUE(salvo);
    EXPECT_EQ(salvo->subdominio, QStringLiteral("minhaloja"));
    EXPECT_EQ(salvo->areasAtendidas, QStringLiteral("Centro e Trindade"));
    EXPECT_FALSE(salvo->habilitado);
    // Off: nothing registered.
    EXPECT_TRUE(catalogo->requests("POST", "domains").empty());
    EXPECT_EQ(page->linha(QStringLiteral("Identificação"))->subtitulo(), QStringLiteral("minhaloja"));
    ASSERT_TRUE(page->subdominio()->isVisible());
    shots(QStringLiteral("catalogo_pagina_com_subdominio"));

    // The address opens and copies on the catalogue's host only; the copy button rests meanwhile.
    tecla(page->subdominio()->abrirButton(), Qt::Key_Space);
    ASSERT_EQ(urls->abertas.size(), 1u);
    EXPECT_EQ(urls->abertas[0].toString(), QStringLiteral("https://minhaloja.catalogo.quelvo.com.br"));
    tecla(page->subdominio()->copiarButton(), Qt::Key_Space);
    EXPECT_EQ(clipboard->copiados, QStringList{QStringLiteral("https://minhaloja.catalogo.quelvo.com.br")});
    // The mark is shown for the 300 ms set in SetUp, and during that time the button is hidden.
    // The wait below ends when they change places again.
    EXPECT_TRUE(page->subdominio()->copiadoMarca()->isVisible());
    EXPECT_FALSE(page->subdominio()->copiarButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page->subdominio()->copiarButton()->isVisible(); }, 3000));

    // Opened again, untouched: leaving does not ask.
    tecla(page->linha(QStringLiteral("Identificação")));
    id = pagina<IdentificacaoPage>();
    ASSERT_NE(id, nullptr);
    // No wait and no typing: the subdomain already stored for this company counts as available as
    // soon as the page opens.
    EXPECT_EQ(id->subdominio()->mensagem(), QStringLiteral("Disponível"));
    QTest::keyClick(id, Qt::Key_Escape);
    // A question about unsaved changes would keep the page open and make this wait run out.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }));
}

TEST_F(CatalogoTelasTest, TheMenuNamesItselfFirstAndLeavingWithAColourChangeAsks)
{
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("minhaloja"));
    // Stored switched off, so the record has a subdomain and colours to show while nothing needs
    // to be registered at the service.
    d.habilitado = false;
    servico->saveOrUpdate(d);
    CanalCatalogoPage* page = peloHub(QStringLiteral("Menu Digital"));
    ASSERT_NE(page, nullptr);
    // linha gives null for a row the page does not have: opening hours belong to the catalogue,
    // while the order options exist on both pages.
    EXPECT_EQ(page->linha(QStringLiteral("Horário de atendimento")), nullptr);
    EXPECT_NE(page->linha(QStringLiteral("Opções de pedido")), nullptr);
    EXPECT_TRUE(page->subdominio()->enderecoLabel()->text().contains(QStringLiteral("menu.quelvo.com.br")));
    tecla(page->subdominio()->copiarButton(), Qt::Key_Space);
    EXPECT_EQ(clipboard->copiados, QStringList{QStringLiteral("https://minhaloja.menu.quelvo.com.br")});
    shots(QStringLiteral("menu_pagina"));

    tecla(page->linha(QStringLiteral("Identificação")));
    auto* id = pagina<IdentificacaoPage>();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->informacao()->text(),
              QStringLiteral("Estas configurações serão aplicadas tanto para o <b>Menu Digital</b>, quanto para o <b>Catálogo Online</b>."));
    // Typing the stored subdomain back asks nothing.
    QLineEdit* sub = id->subdominio()->edit();
    sub->setFocus();
    // Takes the last letter off minhaloja and types it again, so the field changes twice and ends
    // at the stored value.
    QTest::keyClick(sub, Qt::Key_Backspace);
    QTest::keyClick(sub, Qt::Key_A);
    settle();
    const size_t antes = disponibilidades();
    ASSERT_TRUE(waitUntil([&] { return id->subdominio()->mensagem() == QStringLiteral("Disponível"); }));
    // Longer than the 300 ms wait set in SetUp, so a request still pending would have gone out
    // before the count is compared.
    QTest::qWait(400);
    EXPECT_EQ(disponibilidades(), antes);

    // The colour dialog by keyboard: cancelled changes nothing, confirmed in RGB sets the colour.
    tecla(id->amostra(true), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ColorPickerDialog*>(ModalRoute::top()) != nullptr; }));
    auto* cor = qobject_cast<ColorPickerDialog*>(ModalRoute::top());
    EXPECT_EQ(cor->hexEdit()->text(), QStringLiteral("FF5252"));
    shots(QStringLiteral("cor_hex"));
    fecharModal();
    tecla(id->amostra(true), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ColorPickerDialog*>(ModalRoute::top()) != nullptr; }));
    cor = qobject_cast<ColorPickerDialog*>(ModalRoute::top());
    tecla(cor->modoRgbButton(), Qt::Key_Space);
    EXPECT_EQ(cor->campo('A')->text(), QStringLiteral("1.0"));
    cor->campo('R')->setFocus();
    // The text is selected so that the typed digits replace it; otherwise 300 would be added to
    // the value already there.
    cor->campo('R')->selectAll();
    QTest::keyClicks(cor->campo('R'), QStringLiteral("300"));
    cor->campo('A')->selectAll();
    QTest::keyClicks(cor->campo('A'), QStringLiteral("0.5"));
    // Red 300 wraps to 0x2C and alpha 0.5 becomes 0x7F, while green and blue keep the 0x52 of the
    // stored ffff5252, giving 0x7F2C5252.
    EXPECT_EQ(cor->cor(), 0x7F2C5252u);
    shots(QStringLiteral("cor_rgb"));
    responder(QStringLiteral("CONFIRMAR"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(id->amostra(true)->cor(), 0x7F2C5252u);

    // Leaving with the change asks; "Descartar" closes and the opener keeps its colour.
    QTest::keyClick(id, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("confirmationSheet"); }));
    shots(QStringLiteral("identificacao_sair"));
    responder(QStringLiteral("Descartar"));
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }));
    // Confirming the colour dialog changed only the page's copy; after discarding, the opener's
    // store and the database both still hold the old colour.
    EXPECT_EQ(page->controller().configuracaoCatalogo.peek()->corPrimaria.peek(), 0xFFFF5252u);
    EXPECT_EQ(repo->getFirst()->corPrimaria, QStringLiteral("ffff5252"));

    // Again, and "Salvar" on the sheet stores it and the page shows what was saved.
    tecla(page->linha(QStringLiteral("Identificação")));
    id = pagina<IdentificacaoPage>();
    ASSERT_NE(id, nullptr);
    tecla(id->amostra(false), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ColorPickerDialog*>(ModalRoute::top()) != nullptr; }));
    cor = qobject_cast<ColorPickerDialog*>(ModalRoute::top());
    cor->hexEdit()->setFocus();
    cor->hexEdit()->selectAll();
    QTest::keyClicks(cor->hexEdit(), QStringLiteral("123456"));
    responder(QStringLiteral("CONFIRMAR"));
    QTest::keyClick(id, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("confirmationSheet"); }));
    responder(QStringLiteral("Salvar"));
    // "Salvar" on the sheet both saves and closes, so the test does not press the page's own
    // button.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    EXPECT_EQ(repo->getFirst()->corSecundaria, QStringLiteral("ff123456"));
    // Six typed digits are taken as an opaque colour, so 123456 arrives as 0xFF123456 here and as
    // ff123456 in the database.
    EXPECT_EQ(page->controller().configuracaoCatalogo.peek()->corSecundaria.peek(), 0xFF123456u);
}

TEST_F(CatalogoTelasTest, WithTheBaseOnTheSwitchRegistersAfterTheRefusalsAreMended)
{
    sinc_test::instalarDispositivo(sinc_test::kEste, true);
    CanalCatalogoPage* page = peloHub(QStringLiteral("Catálogo Online"));
    ASSERT_NE(page, nullptr);
    tecla(page->habilitar()->box(), Qt::Key_Space);
    // With the base on, the question about synchronisation no longer appears and the next
    // condition is reached: a record without a subdomain cannot be switched on.
    ASSERT_TRUE(esperarErro(QStringLiteral("Preencha um subdomínio no menu \"Identificação\".")));
    fecharModal();
    EXPECT_FALSE(page->habilitar()->box()->isChecked());

    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("pizzaria"));
    d.habilitado = false;
    d.bloquearPedidosForaDoHorario = true;
    servico->saveOrUpdate(d);
    // The page loaded its store before this record existed, so the controller is given the saved
    // one by hand. Without this the switch would still meet the missing subdomain.
    page->controller().configuracaoCatalogo = CatalogoStorePtr(ConfiguracaoCatalogoFactory::fromDto(*repo->getFirst()));
    settle();
    // Blocking on and no hours: "Loja fechada" first; declining saves nothing.
    tecla(page->habilitar()->box(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return textoModal().contains(QStringLiteral("não há horários configurados")); }));
    shots(QStringLiteral("catalogo_loja_fechada"));
    responder(QStringLiteral("CANCELAR"));
    EXPECT_FALSE(repo->getFirst()->habilitado);
    // Confirmed, the service refuses for the missing company: the error dialog, the switch off.
    tecla(page->habilitar()->box(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return textoModal().contains(QStringLiteral("não há horários configurados")); }));
    responder(QStringLiteral("CONFIRMAR"));
    // Confirming the question does not switch anything on by itself: the service still checks the
    // company data, and its refusal must leave the switch off and no domain registered.
    ASSERT_TRUE(esperarErro(QStringLiteral("Não foi possível carregar os dados da empresa."))) << erroMostrado().toStdString();
    fecharModal();
    EXPECT_FALSE(page->habilitar()->box()->isChecked());
    EXPECT_TRUE(catalogo->requests("POST", "domains").empty());

    // The page reads the company from the database through the application module. The fixture's
    // empresa feeds only servico, so the company has to be stored for the page to find it.
    empresaComTelefone();
    tecla(page->habilitar()->box(), Qt::Key_Space);
    // The question comes up again, because the earlier confirmation ended in a refusal and was not
    // remembered.
    ASSERT_TRUE(waitUntil([&] { return textoModal().contains(QStringLiteral("não há horários configurados")); }));
    responder(QStringLiteral("CONFIRMAR"));
    ASSERT_TRUE(waitUntil([&] { return page->habilitar()->box()->isChecked(); }, 5000)) << erroMostrado().toStdString();
    EXPECT_TRUE(repo->getFirst()->habilitado);
    // The service now names this company's document as the owner, which proves that the
    // registration arrived and not only that the switch moved.
    EXPECT_EQ(catalogo->dono("pizzaria"), std::optional<std::string>(catalogo_test::kCnpj.toStdString()));
    shots(QStringLiteral("catalogo_habilitado"));

    // Order options: the closed-shop question only while blocking is being switched on.
    auto abrirOpcoes = [&]() -> OpcoesPedidoPage* {
        // Opens a new page each time, so pointers into the previous one must not be used
        // afterwards. The page loads asynchronously; the checks are looked up only once carregando
        // is false.
        tecla(page->linha(QStringLiteral("Opções de pedido")));
        auto* p = pagina<OpcoesPedidoPage>();
        if (p) waitUntil([&] { return !p->carregando(); });
        return p;
    };
    OpcoesPedidoPage* pedido = abrirOpcoes();
    ASSERT_NE(pedido, nullptr);
    CheckCatalogo* bloquear = pedido->check(QStringLiteral("Bloquear pedidos fora do horário"));
    ASSERT_TRUE(bloquear->box()->isChecked());
    tecla(bloquear->box(), Qt::Key_Space);
    tecla(pedido->salvarButton(), Qt::Key_Space);
    // Switching blocking off asks nothing. Should a question appear all the same, the wait would
    // run out and its text would be part of the failure message.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString() << textoModal().toStdString();
    settle();
    EXPECT_FALSE(repo->getFirst()->bloquearPedidosForaDoHorario);
    pedido = abrirOpcoes();
    ASSERT_NE(pedido, nullptr);
    tecla(pedido->check(QStringLiteral("Bloquear pedidos fora do horário"))->box(), Qt::Key_Space);
    tecla(pedido->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return textoModal().contains(QStringLiteral("não há horários configurados")); }));
    responder(QStringLiteral("CANCELAR"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // Declining keeps the page open with the tick still set, so pressing save again below is
    // enough to bring the question back.
    EXPECT_EQ(view.router().currentPage(), pedido);
    EXPECT_FALSE(repo->getFirst()->bloquearPedidosForaDoHorario);
    tecla(pedido->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return textoModal().contains(QStringLiteral("não há horários configurados")); }));
    responder(QStringLiteral("CONFIRMAR"));
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    EXPECT_TRUE(repo->getFirst()->bloquearPedidosForaDoHorario);
    // Already blocking: a later save does not ask.
    pedido = abrirOpcoes();
    ASSERT_NE(pedido, nullptr);
    // Another option is changed so that there is something to save while blocking stays on. What
    // triggers the question is the change from off to on, not the state itself.
    tecla(pedido->check(QStringLiteral("Notificação"))->box(), Qt::Key_Space);
    tecla(pedido->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << textoModal().toStdString();
    settle();
    EXPECT_TRUE(repo->getFirst()->notificacaoHabilitada);

    // Enabled, no PIX and no digital account: unticking every method is refused, the ticks stay.
    tecla(page->linha(QStringLiteral("Formas de pagamento")));
    auto* formas = pagina<FormasPagamentoPage>();
    ASSERT_NE(formas, nullptr);
    // The stored record offers cash alone.
    EXPECT_FALSE(formas->forma(EnumCatalogoFormaPagamento::cartao)->box()->isChecked());
    // Cash is the only method that habilitado sets, so taking it away leaves the list empty, which
    // an enabled catalogue may not have.
    tecla(formas->forma(EnumCatalogoFormaPagamento::dinheiro)->box(), Qt::Key_Space);
    tecla(formas->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(esperarErro(QStringLiteral("É necessário configurar no mínimo uma forma de pagamento para o Catálogo Online.")))
        << erroMostrado().toStdString() << " / " << view.router().currentPath().toStdString();
    fecharModal();
    EXPECT_EQ(view.router().currentPage(), formas);
    // The refused save does not undo the edit: the page keeps the empty selection while the
    // database still holds one method.
    EXPECT_FALSE(formas->forma(EnumCatalogoFormaPagamento::dinheiro)->box()->isChecked());
    EXPECT_EQ(repo->getFirst()->formasPagamentoEntregaRetirada.size(), 1u);
    // Leaving asks; "Cancelar" stays.
    QTest::keyClick(formas, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("confirmationSheet"); }));
    responder(QStringLiteral("Cancelar"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(view.router().currentPage(), formas);
    QTest::keyClick(formas, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("confirmationSheet"); }));
    responder(QStringLiteral("Descartar"));
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }));

    // Switched off: the subdomain is released.
    tecla(page->habilitar()->box(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !page->habilitar()->box()->isChecked(); }, 5000)) << erroMostrado().toStdString();
    EXPECT_FALSE(repo->getFirst()->habilitado);
    // An empty optional: the subdomain has no owner any more, so the name is free again.
    EXPECT_FALSE(catalogo->dono("pizzaria"));
}

TEST_F(CatalogoTelasTest, TheMenuSwitchesOnWithoutTheClosedShopQuestion)
{
    sinc_test::instalarDispositivo(sinc_test::kEste, true);
    empresaComTelefone();
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("cardapio"));
    d.habilitado = false;
    // The same state that raises the closed-shop question for the catalogue, blocking on and no
    // hours, so the test fails if the menu asks it too.
    d.bloquearPedidosForaDoHorario = true;
    servico->saveOrUpdate(d);
    CanalCatalogoPage* page = peloHub(QStringLiteral("Menu Digital"));
    ASSERT_NE(page, nullptr);
    tecla(page->habilitar()->box(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return page->habilitar()->box()->isChecked(); }, 5000)) << erroMostrado().toStdString() << textoModal().toStdString();
    // The two switches are separate fields of one record, but both use the same subdomain, so
    // switching on the menu alone is enough to register it.
    EXPECT_TRUE(repo->getFirst()->menuDigitalHabilitado);
    EXPECT_FALSE(repo->getFirst()->habilitado);
    EXPECT_EQ(catalogo->dono("cardapio"), std::optional<std::string>(catalogo_test::kCnpj.toStdString()));
}

// The detail pages, a CTest entry of their own.
class CatalogoDetalhesTelasTest : public CatalogoTelasTest {};

TEST_F(CatalogoDetalhesTelasTest, AStoredLogoIsShownAndRemovedByKeyboard)
{
    // A small picture is encoded to PNG in memory, since the record keeps the logo as the bytes of
    // an image file. The buffer has to be open for writing before the image is saved into it.
    QImage imagem(40, 20, QImage::Format_ARGB32);
    imagem.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    imagem.save(&buf, "PNG");
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("minhaloja"));
    d.habilitado = false;
    d.logo = png;
    servico->saveOrUpdate(d);
    CanalCatalogoPage* page = peloHub(QStringLiteral("Catálogo Online"));
    ASSERT_NE(page, nullptr);
    tecla(page->linha(QStringLiteral("Identificação")));
    auto* id = pagina<IdentificacaoPage>();
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->logo()->temLogo());
    shots(QStringLiteral("identificacao_com_logo"));
    tecla(id->logo(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("popupMenu"); }));
    // Menu entries are found by object name, which equals their text. This one exists only when
    // there is a logo to remove; the gallery test below checks that it is missing otherwise.
    QWidget* remover = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Remover Imagem"));
    ASSERT_NE(remover, nullptr);
    EXPECT_NE(ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Galeria")), nullptr);
    tecla(remover, Qt::Key_Return);
    // Removing the logo changes the page's copy and marks it as edited. The database loses the
    // logo only with the save further down.
    ASSERT_TRUE(waitUntil([&] { return !id->logo()->temLogo(); }));
    EXPECT_TRUE(id->controller().editado);
    tecla(id->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    EXPECT_FALSE(repo->getFirst()->logo);
}

TEST_F(CatalogoDetalhesTelasTest, ALogoFromTheGalleryPassesTheEditorAndIsSaved)
{
    QImage imagem(60, 40, QImage::Format_ARGB32);
    imagem.fill(Qt::blue);
    // Written into the test's working folder and handed to the picker double, which returns this
    // path when "Galeria" is chosen.
    const QString arquivo = workDir() + QStringLiteral("/logo.png");
    ASSERT_TRUE(imagem.save(arquivo, "PNG"));
    picker->paths = {arquivo};
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("minhaloja"));
    d.habilitado = false;
    servico->saveOrUpdate(d);
    CanalCatalogoPage* page = peloHub(QStringLiteral("Catálogo Online"));
    ASSERT_NE(page, nullptr);
    tecla(page->linha(QStringLiteral("Identificação")));
    auto* id = pagina<IdentificacaoPage>();
    ASSERT_NE(id, nullptr);
    EXPECT_FALSE(id->logo()->temLogo());
    tecla(id->logo(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("popupMenu"); }));
    EXPECT_EQ(ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Remover Imagem")), nullptr);
    QWidget* galeria = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Galeria"));
    ASSERT_NE(galeria, nullptr);
    tecla(galeria, Qt::Key_Return);
    CropImageWidget* crop = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The cast gives null until the editor is the current page, and the && below keeps its
        // controller from being touched before that. The picture is loaded asynchronously, so the
        // wait also asks for the ready status before saving.
        crop = dynamic_cast<CropImageWidget*>(view.router().currentPage());
        return crop && !crop->controller().loading() && crop->controller().status.peek() == CropStatus::ready;
    }, 5000)) << erroMostrado().toStdString();
    shots(QStringLiteral("identificacao_editor_logo"));
    tecla(crop->salvarButton(), Qt::Key_Space);
    // The editor returns to the same identification page, so id is still valid, and the logo must
    // already be in its copy.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == id && id->logo()->temLogo(); }, 5000)) << erroMostrado().toStdString();
    EXPECT_TRUE(id->controller().editado);
    tecla(id->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    auto gravado = repo->getFirst();
    ASSERT_TRUE(gravado && gravado->logo);
    QImage lida;
    // Only decoding is checked and not equality with the file, because the picture has passed
    // through the editor on its way.
    EXPECT_TRUE(lida.loadFromData(*gravado->logo));
    EXPECT_FALSE(lida.isNull());
}

TEST_F(CatalogoDetalhesTelasTest, HoursPaymentDeliveryAndOrderOptionsEachSaveTheirCopy)
{
    // Replaces the time picker, so no picker dialog opens. The opening and closing times are asked
    // for separately and told apart by the title: 08:00 for the opening, 12:00 otherwise. TearDown
    // removes the replacement, which is static.
    HorarioAtendimentoDialog::setEscolherHora([](QWidget*, QString ajuda, QTime) -> QCoro::Task<std::optional<QTime>> {
        co_return ajuda == QStringLiteral("HORÁRIO DE ABERTURA") ? QTime(8, 0) : QTime(12, 0);
    });
    CanalCatalogoPage* page = peloHub(QStringLiteral("Catálogo Online"));
    ASSERT_NE(page, nullptr);
    // The row stays empty for a record never saved, although the hours page itself starts with
    // every day open from 00:00 to 23:59.
    EXPECT_EQ(page->linha(QStringLiteral("Horário de atendimento"))->subtitulo(), QString());

    // Hours: every day from 00:00 for a record never saved; Saturday gets a morning.
    tecla(page->linha(QStringLiteral("Horário de atendimento")));
    auto* horas = pagina<HorarioAtendimentoPage>();
    ASSERT_NE(horas, nullptr);
    EXPECT_EQ(horas->dia(EnumDiaAtendimento::domingo)->subtitulo(), QStringLiteral("00:00 às 23:59"));
    tecla(horas->dia(EnumDiaAtendimento::sabado));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<HorarioAtendimentoDialog*>(ModalRoute::top()) != nullptr; }));
    auto* dlg = qobject_cast<HorarioAtendimentoDialog*>(ModalRoute::top());
    auto* add = dlg->findChild<QPushButton*>(QStringLiteral("Adicionar horário"));
    // Nine equal intervals on top of the all-day one give ten rows, so neither duplicates nor
    // overlaps are refused.
    for (int i = 0; i < 9; ++i) {
        tecla(add, Qt::Key_Space);
        settle();
    }
    EXPECT_EQ(dlg->linhas().size(), 10);
    // A picker closed without a time adds nothing.
    HorarioAtendimentoDialog::setEscolherHora([](QWidget*, QString ajuda, QTime) -> QCoro::Task<std::optional<QTime>> {
        // Here the opening time is chosen and only the closing one is cancelled: half an interval
        // must be dropped, not stored with a made-up end.
        if (ajuda == QStringLiteral("HORÁRIO DE FECHAMENTO")) co_return std::nullopt;
        co_return QTime(7, 0);
    });
    tecla(add, Qt::Key_Space);
    settle();
    EXPECT_EQ(dlg->linhas().size(), 10);
    shots(QStringLiteral("horarios_dialogo_dez"));
    responder(QStringLiteral("CONFIRMAR"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // The row lists the intervals one per line in order of opening, so the all-day one at 00:00
    // stays ahead of those added at 08:00.
    EXPECT_TRUE(horas->dia(EnumDiaAtendimento::sabado)->subtitulo().startsWith(QStringLiteral("00:00 às 23:59\n08:00 às 12:00")));
    shots(QStringLiteral("horarios_pagina"));
    tecla(horas->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    ASSERT_TRUE(repo->getFirst());
    // Saturday's ten intervals and one for each of the other six days make sixteen.
    EXPECT_EQ(repo->getFirst()->horarios.size(), 16u);
    EXPECT_FALSE(page->linha(QStringLiteral("Horário de atendimento"))->subtitulo().isEmpty());

    // Payment on delivery: ticks in order, saved.
    tecla(page->linha(QStringLiteral("Formas de pagamento")));
    auto* formas = pagina<FormasPagamentoPage>();
    ASSERT_NE(formas, nullptr);
    EXPECT_TRUE(formas->forma(EnumCatalogoFormaPagamento::dinheiro)->box()->isChecked());
    tecla(formas->forma(EnumCatalogoFormaPagamento::pix)->box(), Qt::Key_Space);
    shots(QStringLiteral("formas_pagamento"));
    // The error is expected only while the router has no page for this path. Once the route exists
    // the branch is skipped, and the test does not open that page.
    if (!view.router().resolves(QStringLiteral("/configuracoes/catalogo_online_menu_digital/conta_digital_config"))) {
        tecla(formas->contaDigital());
        ASSERT_TRUE(esperarErro(QStringLiteral("Esta configuração ainda não está disponível nesta versão.")));
        fecharModal();
        EXPECT_EQ(view.router().currentPage(), formas);
    }
    tecla(formas->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    using F = EnumCatalogoFormaPagamento;
    // PIX is appended after the two methods a new record starts with, so the stored order is the
    // order of ticking.
    EXPECT_EQ(repo->getFirst()->formasPagamentoEntregaRetirada, (std::vector<F>{F::dinheiro, F::cartao, F::pix}));

    // Delivery: take-away greys the fees and keeps their tick.
    tecla(page->linha(QStringLiteral("Opções de entrega")));
    auto* entrega = pagina<OpcoesEntregaPage>();
    ASSERT_NE(entrega, nullptr);
    EXPECT_TRUE(entrega->opcao(EnumOpcaoEntrega::ambas)->isChecked());
    // The fees are ticked before take-away is chosen, because choosing it disables them. The value
    // must survive being disabled and be saved as true.
    tecla(entrega->taxas()->box(), Qt::Key_Space);
    tecla(entrega->opcao(EnumOpcaoEntrega::retirada), Qt::Key_Space);
    EXPECT_FALSE(entrega->taxas()->isEnabled());
    EXPECT_TRUE(entrega->taxas()->box()->isChecked());
    shots(QStringLiteral("opcoes_entrega"));
    tecla(entrega->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    EXPECT_EQ(repo->getFirst()->opcaoEntrega, EnumOpcaoEntrega::retirada);
    EXPECT_TRUE(repo->getFirst()->mostrarTaxasDelivery);

    // Order options: the sound's continuous row follows the sound and keeps its value.
    tecla(page->linha(QStringLiteral("Opções de pedido")));
    auto* pedido = pagina<OpcoesPedidoPage>();
    ASSERT_NE(pedido, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !pedido->carregando(); }));
    CheckCatalogo* som = pedido->check(QStringLiteral("Aviso sonoro"));
    CheckCatalogo* continuo = pedido->check(QStringLiteral("Aviso sonoro contínuo"));
    EXPECT_FALSE(continuo->isEnabled());
    // The continuous row is enabled only while the sound is on, so the sound is switched on to
    // tick it and then off again. This leaves the pair that is saved below: sound off, continuous
    // on.
    tecla(som->box(), Qt::Key_Space);
    EXPECT_TRUE(continuo->isEnabled());
    tecla(continuo->box(), Qt::Key_Space);
    tecla(som->box(), Qt::Key_Space);
    EXPECT_FALSE(continuo->isEnabled());
    EXPECT_TRUE(continuo->box()->isChecked());
    EXPECT_EQ(pedido->informacao()->text(),
              QStringLiteral("O dispositivo selecionado receberá tanto os pedidos do <b>Catálogo Online</b>, quanto do <b>Menu Digital</b>."));
    // Without the base the drop-down has nothing and is drawn disabled.
    EXPECT_EQ(pedido->dispositivos()->dropDown()->combo()->count() > 0 && pedido->dispositivos()->ativo(), false);
    shots(QStringLiteral("opcoes_pedido_catalogo"));
    // "Editar número": the company data with the phone field; back here with the edits kept.
    tecla(pedido->editarNumero(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath().startsWith(QStringLiteral("/dados_empresa")); }, 5000))
        << view.router().currentPath().toStdString() << erroMostrado().toStdString();
    // Pops the company page and returns to the same options page, whose unsaved ticks must still
    // be there.
    view.router().pop();
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == pedido; }));
    EXPECT_TRUE(continuo->box()->isChecked());
    tecla(pedido->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    // The stored pair matches the last state on the page; saving did not clear the continuous flag
    // along with the sound.
    EXPECT_FALSE(repo->getFirst()->avisoSonoro);
    EXPECT_TRUE(repo->getFirst()->avisoSonoroContinuo);
}

TEST_F(CatalogoDetalhesTelasTest, TheDeviceChoiceListsTheCompanysDevicesWithTheBaseOn)
{
    sinc_test::instalarDispositivo(sinc_test::kEste, true);
    // This device has a name and the other one an empty name, which covers both labels checked
    // below: the name with the mark for one's own device, and the text used when there is no name.
    db->execute(QStringLiteral("INSERT INTO dispositivo_cliente (id_dispositivo_cliente, id_dispositivo, nome, codigo_dispositivo) "
                               "VALUES ('d1', ?, 'Caixa', 1), ('d2', ?, '', 2)"),
                {sinc_test::kEste, sinc_test::kOutro});
    CanalCatalogoPage* page = peloHub(QStringLiteral("Menu Digital"));
    ASSERT_NE(page, nullptr);
    tecla(page->linha(QStringLiteral("Opções de pedido")));
    auto* pedido = pagina<OpcoesPedidoPage>();
    ASSERT_NE(pedido, nullptr);
    // The devices arrive after the page has opened, so the wait asks for two entries as well as
    // for the end of loading.
    ASSERT_TRUE(waitUntil([&] { return !pedido->carregando() && pedido->dispositivos()->dropDown()->combo()->count() >= 2; }));
    QStringList entradas;
    QComboBox* combo = pedido->dispositivos()->dropDown()->combo();
    for (int i = 0; i < combo->count(); ++i) entradas << combo->itemText(i);
    // Looked up with contains, so the order of the list and further entries do not matter to this
    // test.
    EXPECT_TRUE(entradas.contains(QStringLiteral("Caixa (Meu dispositivo)"))) << entradas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(entradas.contains(QStringLiteral("Dispositivo sem nome")));
    EXPECT_TRUE(pedido->dispositivos()->ativo());
    EXPECT_EQ(pedido->informacao()->text(),
              QStringLiteral("O dispositivo selecionado receberá tanto os pedidos do <b>Menu Digital</b>, quanto do <b>Catálogo Online</b>."));
    EXPECT_NE(pedido->check(QStringLiteral("Aceitar pedidos")), nullptr);
    // The menu's version of the page has a check for accepting orders and none for the sound, the
    // difference the same page shows by the channel it was opened from.
    EXPECT_EQ(pedido->check(QStringLiteral("Aviso sonoro")), nullptr);
    shots(QStringLiteral("opcoes_pedido_menu"));
}

// The parameter says whether the centralised base is on; the name generator at the end turns it
// into Ligada or Desligada.
class CatalogoProdutosTelaTest : public CatalogoTelasTest, public ::testing::WithParamInterface<bool> {};

// Base off: the changed products written here; base on: one patch to the base for them all.
TEST_P(CatalogoProdutosTelaTest, ProductsAreChosenOnTheSelectionPageAndOnlyTheChangedOnesSaved)
{
    const bool comBase = GetParam();
    const QString unidade = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString subgrupo = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
    // The group is read from the chosen subgroup, so that the two references of a product belong
    // together.
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {subgrupo}).toString();
    for (const char* nome : {"Pizza", "Refrigerante", "Sorvete"}) {
        ProdutoDto p = ProdutoDto::novo();
        // The id is the name in lower case, which lets the checks below compare ids such as pizza
        // and sorvete as plain text.
        p.base.id = QString::fromUtf8(nome).toLower();
        p.descricao = QString::fromUtf8(nome);
        p.precoVenda = 10;
        p.prodUnidade->base.id = unidade;
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodSubgrupo->base.id = subgrupo;
        p.prodGrupo->base.id = grupo;
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.vendidoNoCatalogo = QString::fromUtf8(nome) == QStringLiteral("Pizza");
        ProdutoRepositoryLocal().save(p);
    }
    // Gives the three products one old change time, so afterwards a row with another time is one
    // that the save has written.
    db->execute(QStringLiteral("UPDATE produto SET data_hora_ultima_alteracao = '2020-01-01 00:00:00'"));
    if (comBase) {
        sinc_test::instalarDispositivo(sinc_test::kEste, true);
        // The base holds the same products, as after an initial load.
        for (const ProdutoDto& p : ProdutoRepositoryLocal().getFull()) injector.get<IProdutoSincService>()->post(p);
    }
    CanalCatalogoPage* page = peloHub(QStringLiteral("Catálogo Online"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->linha(QStringLiteral("Produtos"))->subtitulo(), QStringLiteral("1 produto selecionado."));
    // Counted after the initial posts and the opening of the page, so that only requests made from
    // here on are examined.
    const size_t patchesAntes = base->requests().size();
    tecla(page->linha(QStringLiteral("Produtos")));
    auto* sel = pagina<ProdutoSelecionarPage>();
    ASSERT_NE(sel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sel->bodyState() == QStringLiteral("rows"); }));
    // The selection is set on the rows directly and not through their widgets, so setOnChanged has
    // to be called afterwards to tell the controller that something changed.
    for (const auto& l : sel->controller().produtosDisplayed.items()) {
        if (l->produto.descricao == QStringLiteral("Pizza")) l->selecionado = false;
        if (l->produto.descricao == QStringLiteral("Sorvete")) l->selecionado = true;
    }
    sel->controller().setOnChanged();
    shots(QStringLiteral("catalogo_produtos"));
    tecla(sel->confirmarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000)) << erroMostrado().toStdString();
    settle();
    // One product left and one joined, so the text is the same as before. The number alone proves
    // nothing here, which is why the checks below look at which products were sent or written.
    EXPECT_EQ(page->linha(QStringLiteral("Produtos"))->subtitulo(), QStringLiteral("1 produto selecionado."));
    if (comBase) {
        std::vector<test_support::RecordedRequest> patches;
        const auto todas = base->requests();
        for (size_t i = patchesAntes; i < todas.size(); ++i)
            if (todas[i].method == "PATCH") patches.push_back(todas[i]);
        // Two changed products in a single request: the changes are sent together and not one by
        // one.
        ASSERT_EQ(patches.size(), 1u);
        // Only the two changed products travel, with their flag.
        EXPECT_NE(patches[0].body.find("pizza"), std::string::npos);
        EXPECT_NE(patches[0].body.find("sorvete"), std::string::npos);
        EXPECT_EQ(patches[0].body.find("refrigerante"), std::string::npos);
        // The rest examines what the save writes directly to the local table, which is the case
        // with the base off.
        return;
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(id_produto) FROM produto WHERE vendido_no_catalogo = 1")).toString(),
              QStringLiteral("sorvete"));
    // Only the flag and the change time of the two changed products were written.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(id_produto) FROM (SELECT id_produto FROM produto "
                                        "WHERE data_hora_ultima_alteracao <> '2020-01-01 00:00:00' ORDER BY id_produto)"))
                  .toString(),
              QStringLiteral("pizza,sorvete"));
    // All three rows keep their price and description, so the save touched single columns and did
    // not rewrite whole products with empty fields.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE preco_venda = 10 AND descricao IS NOT NULL")).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Base, CatalogoProdutosTelaTest, ::testing::Bool(), [](const auto& i) {
    return std::string(i.param ? "Ligada" : "Desligada");
});

}  // namespace
