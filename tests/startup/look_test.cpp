/*
 * Opens the application's pages and standard dialogs in a real window at several sizes and checks
 * by geometry that nothing is cut, while saving a picture of each for people to look at. Two
 * helpers do the judging: cortados() and iconesAlheios() walk the widget tree and return a line of
 * text for each offender, so a test compares with an empty list and a failure names the culprits.
 * The fixture supplies a started root view, a database and a logged-in administrator, and the
 * tests move through the router, waiting for each page to be in place before they measure. The
 * remaining tests need no root view: they check the icon font, the sources, the Portuguese
 * translations and the error texts.
 */
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/backup/backup_page.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "modules/operador/services/operador_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_module.h"
#include "modules/pdv/submodules/fechamento_caixa/stores/fechamento_caixa_store.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/prod_unidade_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "app_controller.h"
#include "root_view.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_locale.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/mensagem_erro.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

using namespace test_support;

// Sizes read as 400x480 in the failures.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

namespace {

// Class and object name as a failure shows them, for example QLineEdit "busca".
QString nomeDoWidget(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The widgets of `window` that are cut by it: outside the window, or, inside a scrolling area,
// wider than what the area shows (it scrolls only up and down). Also the text fields squeezed
// below a usable width.
QStringList cortados(QWidget* window)
{
    // One widget can add more than one line, for instance when it leaves the window and is also
    // too narrow for its text.
    QStringList out;
    const QRect janela = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Separate top-level windows are skipped, as their coordinates don't belong to this one.
        // isVisibleTo() asks whether the widget would show along with the window, so pages hidden
        // in a stack don't count.
        if (w->isWindow() || !w->isVisibleTo(window)) continue;
        // The scroll bars and corners of a scrolling area are its own business.
        bool interno = false;
        // Climbs from the widget itself to the window looking for Qt's internal scroll containers.
        // The viewport's name has the same prefix but must be let through, or the whole content of
        // each scrolling area would go unchecked.
        for (const QWidget* p = w; p && p != window; p = p->parentWidget())
            if (p->objectName().startsWith(QStringLiteral("qt_scrollarea")) && p->objectName() != QStringLiteral("qt_scrollarea_viewport")) interno = true;
        if (interno) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        const QAbstractScrollArea* area = nullptr;
        // Takes the nearest area whose viewport really holds the widget. One that sits in the area
        // but outside its viewport is measured against an outer area or the window instead.
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto* a = qobject_cast<QAbstractScrollArea*>(p); a && a->viewport()->isAncestorOf(w)) {
                area = a;
                break;
            }
        if (area) {
            const QRect vista(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
            // Only left and right are compared: a row below the visible part can be scrolled to,
            // while one past the side can't be reached.
            if (r.left() < vista.left() || r.right() > vista.right()) out << nomeDoWidget(w) + QStringLiteral(" sai pelo lado");
        } else if (!janela.contains(r)) {
            // The whole rectangle must fit. In a window 400 wide, a widget 30 wide placed at x =
            // 380 ends at 409 and is reported.
            out << nomeDoWidget(w) + QStringLiteral(" sai da janela");
        }
        if (auto* campo = qobject_cast<QLineEdit*>(w); campo && campo->width() < 160)
            out << nomeDoWidget(w) + QStringLiteral(" estreito demais");
        // A one-line text or a button narrower than what it says shows it cut.
        if (auto* rotulo = qobject_cast<QLabel*>(w); rotulo && !rotulo->wordWrap() && !rotulo->text().isEmpty() &&
                                                     rotulo->textFormat() != Qt::RichText && !Qt::mightBeRichText(rotulo->text())) {
            const QMargins m = rotulo->contentsMargins();
            const int precisa = rotulo->fontMetrics().horizontalAdvance(rotulo->text()) + m.left() + m.right();
            // One pixel of tolerance absorbs rounding in the font metrics. For a text 80 wide with
            // margins of 4 on each side, 88 are needed: a content width of 79 gives 79 + 8 + 1 =
            // 88 and passes, 78 gives 87 and is reported.
            if (rotulo->contentsRect().width() + m.left() + m.right() + 1 < precisa)
                out << nomeDoWidget(w) + QStringLiteral(" corta \"") + rotulo->text() + QLatin1Char('"');
        } else if (auto* botao = qobject_cast<QAbstractButton*>(w); botao && !botao->text().isEmpty() &&
                                                                   botao->width() + 1 < botao->minimumSizeHint().width()) {
            // For buttons the measure is minimumSizeHint(), which also counts the icon and the
            // style's padding, with the same pixel of tolerance.
            out << nomeDoWidget(w) + QStringLiteral(" corta \"") + botao->text() + QLatin1Char('"');
        }
    }
    return out;
}

// Buttons and field actions whose icon is not one of the application's own (a theme's or the
// style's bitmaps).
QStringList iconesAlheios(QWidget* window)
{
    QStringList out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->icon().isNull()) continue;
        // The name is what tells the icons apart: one built from plain bitmaps has an empty name,
        // matches neither prefix and is reported.
        const QString nome = b->icon().name();
        if (!nome.startsWith(QLatin1String(AppIcons::namePrefix)) && !nome.startsWith(QStringLiteral("svg:")))
            out << nomeDoWidget(b) + QStringLiteral(" ícone \"") + nome + QLatin1Char('"');
    }
    return out;
}

// The application's root with the cash register screens mounted as the sale screen mounts them.
class RaizComCaixa : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        // The base routes are kept and one is added, so the tests can reach the cash register
        // pages by a path of their own, without going through the sale screen.
        auto r = AppModule::routes();
        r.push_back(ModuleRoute::nested(QStringLiteral("/fechamento_caixa"), [] { return std::make_shared<FechamentoCaixaModule>(); }));
        return r;
    }
};

// Brings up the whole application for each test. The order matters: log folder, database, font and
// the administrator's record come before view.start(), and the logged-in operator is set only
// after the first page has arrived.
class LookTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Logger::loadLogsPath();
        // An empty handler takes the place of the error beep during the tests; TearDown() puts
        // null back.
        UiSound::setBeepErrorHandler([] {});
        db();
        // The screenshots in the application's own font.
        AppLocale::install(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        OperadorDto admin;
        admin.nome = QStringLiteral("Administrador");
        admin.login = QStringLiteral("admin");
        admin.senha = QStringLiteral("a1");
        admin.funcao = EnumFuncaoOperador::admin;
        // Saved before the root starts, so the application finds an operator on record; a test
        // below also reads it back as the first of getAll().
        OperadorService().saveOrUpdate(admin);
        view.start(std::make_shared<RaizComCaixa>(), QSize(1100, 720));
        // The first page arrives through the event loop, not inside start(), so the path is polled
        // before the controller is touched.
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
        // Logged in as the administrator: the settings hub opens only for one.
        view.injector.get<AppController>()->operador = admin;
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the pages go first, then pending error reports are waited for,
        // and only then is the database taken down, so nothing started by a page outlives what it
        // uses.
        view.stop();
        ColetaErros::aguardarEnvios();
        UiSound::setBeepErrorHandler(nullptr);
        AppLocale::uninstall();
        DbTest::TearDown();
    }
    static QString pastaDasTelas()
    {
        // The environment variable chooses the folder; without it the pictures go to
        // quelvo_screens in the temporary directory. mkpath() creates missing parents and accepts
        // a folder that already exists.
        QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        if (dir.isEmpty()) dir = QDir(QDir::tempPath()).filePath(QStringLiteral("quelvo_screens"));
        QDir().mkpath(dir);
        return dir;
    }

    // GoogleTest builds a new fixture for each test, so no page or navigation stack carries over
    // from one test to the next.
    RootView view;
};

}  // namespace

// Every landed page at the minimum window, the default one and a full-HD one: nothing is cut,
// no field is a sliver, every button's icon is the application's own, and every page opened
// over another has the app bar's way back.
TEST_F(LookTest, EveryPageHoldsAtTheThreeSizes)
{
    // raiz: the first page of the stack; erro: the start-up error screen, as the first page or
    // under the page opened over it.
    enum class Abertura { raiz, erro, empilhada, sobreErro };
    // nome labels the failure trace and the picture's file; args stays empty for routes that need
    // none.
    struct Pagina {
        QString nome;
        QString rota;
        Abertura abertura;
        QVariantMap args = {};
    };
    // These records live only in memory and are handed to the edit pages as route arguments. Some
    // have long descriptions, which put more strain on the narrow window.
    ProdUnidadeDto unidade;
    unidade.base.id = QStringLiteral("un");
    unidade.descricao = QStringLiteral("Unidade");
    unidade.numeroCasasDecimais = 0;
    ProdSubgrupoDto subgrupo;
    subgrupo.base.id = QStringLiteral("sg");
    subgrupo.descricao = QStringLiteral("Refrigerantes");
    ProdGrupoDto grupo;
    grupo.base.id = QStringLiteral("gr");
    grupo.descricao = QStringLiteral("Bebidas geladas e quentes da casa");
    grupo.prodSubgrupos.push_back(subgrupo);
    ProdutoDto produto;
    produto.base.id = QStringLiteral("pr");
    produto.descricao = QStringLiteral("Refrigerante de cola lata 350 ml");
    produto.precoVenda = 6.5;
    const auto caixa = std::make_shared<FechamentoCaixaStore>();
    // Depends on the operator saved in SetUp(): front() on an empty list would be undefined.
    const OperadorDto operador = OperadorService().getAll().front();
    // A new page is covered by adding a row here. Its abertura decides what lies beneath it and
    // whether the way back is checked.
    const std::vector<Pagina> paginas = {
        {"apresentacao", "/apresentacao_aplicativo/", Abertura::raiz},
        {"restaurar_backup", "/restaurar_backup/", Abertura::empilhada},
        {"erro_inicializacao", "/erro_inicializacao_app/", Abertura::erro},
        {"backup", "/erro_inicializacao_app/backup/", Abertura::sobreErro},
        {"erro_restaurar_backup", "/erro_inicializacao_app/restaurar_backup/", Abertura::sobreErro},
        {"configuracoes", "/configuracoes/", Abertura::empilhada},
        {"cidade_buscar", "/configuracoes/cidade/buscar", Abertura::empilhada},
        {"release_notes", "/configuracoes/release_notes/", Abertura::empilhada},
        {"financeiro_config", "/configuracoes/financeiro_config/", Abertura::empilhada},
        {"impressora_config", "/configuracoes/impressora_config/", Abertura::empilhada},
        {"config_dispositivo", "/configuracoes/configuracao_dispositivo/", Abertura::empilhada},
        {"taxas_entrega", "/configuracoes/taxa_delivery/", Abertura::empilhada},
        {"taxa_entrega_adicionar", "/configuracoes/taxa_delivery/adicionar", Abertura::empilhada},
        {"configuracao_dispositivo", "/configuracao_dispositivo/", Abertura::empilhada},
        {"dados_empresa_primeiros_passos", "/dados_empresa/", Abertura::empilhada, {{QStringLiteral("primeirosPassos"), true}}},
        {"dados_empresa", "/dados_empresa/", Abertura::empilhada},
        {"dashboard", "/dashboard/", Abertura::raiz},
        {"login", "/operador/login/", Abertura::raiz},
        {"operadores", "/operador/", Abertura::empilhada},
        {"operador_buscar", "/operador/buscar", Abertura::empilhada},
        {"operador_adicionar", "/operador/adicionar", Abertura::empilhada,
         {{QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), true}}},
        {"operador_atualizar", "/operador/atualizar", Abertura::empilhada,
         {{QStringLiteral("operador"), QVariant::fromValue(operador)}, {QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), true}}},
        {"operador_primeiros_passos", "/operador/primeiros_passos", Abertura::empilhada,
         {{QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), false}}},
        {"recuperar_senha", "/operador/recuperar_senha", Abertura::empilhada, {{QStringLiteral("operador"), QVariant::fromValue(operador)}}},
        {"log_autenticacao", "/log_autenticacao/", Abertura::empilhada},
        {"permissoes", "/permissoes/", Abertura::empilhada},
        {"operador_permissoes", "/operador/permissoes/", Abertura::empilhada},
        {"produtos", "/produto/", Abertura::empilhada},
        {"produto_buscar", "/produto/buscar", Abertura::empilhada},
        {"produto_adicionar", "/produto/adicionar", Abertura::empilhada},
        {"produto_atualizar", "/produto/atualizar", Abertura::empilhada, {{QStringLiteral("produto"), QVariant::fromValue(produto)}}},
        {"produto_subgrupos", "/produto/buscar_subgrupo", Abertura::empilhada,
         {{QStringLiteral("arguments"), QVariantList{QVariant::fromValue(grupo)}}}},
        {"grupos", "/prod_grupo/", Abertura::empilhada},
        {"grupo_buscar", "/prod_grupo/buscar", Abertura::empilhada},
        {"grupo_adicionar", "/prod_grupo/adicionar", Abertura::empilhada},
        {"grupo_atualizar", "/prod_grupo/atualizar", Abertura::empilhada, {{QStringLiteral("dto"), QVariant::fromValue(grupo)}}},
        {"unidades", "/prod_unidade/", Abertura::empilhada},
        {"unidade_buscar", "/prod_unidade/buscar", Abertura::empilhada},
        {"unidade_adicionar", "/prod_unidade/adicionar", Abertura::empilhada},
        {"unidade_atualizar", "/prod_unidade/atualizar", Abertura::empilhada, {{QStringLiteral("dto"), QVariant::fromValue(unidade)}}},
        {"estoque", "/estoque/", Abertura::empilhada},
        {"entrada_manual", "/estoque/entrada/entrada_manual/", Abertura::empilhada},
        {"entrada_manual_adicionar", "/estoque/entrada/entrada_manual/adicionar", Abertura::empilhada},
        {"totais_caixa", "/fechamento_caixa/totais_caixa", Abertura::empilhada},
        {"totais_caixa_dispositivos", "/fechamento_caixa/totais_caixa_dispositivos", Abertura::empilhada,
         {{QStringLiteral("id_dispositivo"), QStringLiteral("outro")}, {QStringLiteral("nome_dispositivo"), QStringLiteral("Caixa 2")}}},
        {"conferencia_fechamento_caixa", "/fechamento_caixa/conferencia_fechamento_caixa", Abertura::empilhada,
         {{QStringLiteral("fechamento_caixa"), QVariant::fromValue(caixa)},
          {QStringLiteral("forma_pagamento"), QVariant::fromValue(EnumFormaPagamento::dinheiro)},
          {QStringLiteral("nome_dispositivo"), QStringLiteral("Caixa 1")}}},
    };
    const QSize tamanhos[] = {{400, 480}, {1280, 720}, {1920, 1080}};
    Router& router = view.router();
    for (const Pagina& p : paginas) {
        SCOPED_TRACE(p.nome.toStdString());
        // A dialog left by the previous page would lie over the next one and be measured with it.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        const bool sobre = p.abertura == Abertura::empilhada || p.abertura == Abertura::sobreErro;
        // Each round starts again from a known first page. The error page takes a live exception
        // and a stack trace as arguments, so it is drawn with a real message.
        if (p.abertura == Abertura::erro || p.abertura == Abertura::sobreErro) {
            router.navigate(QStringLiteral("/erro_inicializacao_app/"),
                            {{QStringLiteral("erro"), QVariant::fromValue(std::make_exception_ptr(
                                                          AppException(QStringLiteral("Configurações do aplicativo não encontradas."))))},
                             {QStringLiteral("stackTrace"), QStringLiteral("#0 main")}});
        } else {
            router.navigate(QStringLiteral("/apresentacao_aplicativo/"));
        }
        // navigate() replaces the stack, so a single entry shows that the previous round's pages
        // are gone.
        ASSERT_TRUE(waitUntil([&] { return router.stackPaths().size() == 1; }));
        QWidget* base = router.currentPage();
        // Tells whether there is still something to open. For "apresentacao" and
        // "erro_inicializacao" the starting page is already the one wanted, so nothing more is
        // done; "dashboard" and "login" replace it through navigate(), and stacked pages go on top
        // through push().
        const bool abrir = sobre || router.currentPath() != p.rota;
        if (sobre) startTask(router.push(p.rota, p.args));
        else if (abrir) router.navigate(p.rota, p.args);
        // The arrival is recognised by the page object changing, not by the path; base is the page
        // that was there before.
        if (abrir)
            ASSERT_TRUE(waitUntil([&] { return router.currentPage() && router.currentPage() != base; })) << router.currentPath().toStdString();
        QWidget* pagina = router.currentPage();
        ASSERT_NE(pagina, nullptr);
        // Pages that read their records in the background draw them before the check.
        waitUntil([] { return false; }, 150);
        // The page stays open through the three sizes, so it must both shrink and grow in place
        // instead of being built for each size.
        for (const QSize& tamanho : tamanhos) {
            SCOPED_TRACE(tamanho.width());
            view.window.resize(tamanho);
            settle();
            settle();
            // The window takes the size asked for: no page holds it open wider or taller.
            EXPECT_EQ(view.window.size(), tamanho);
            // Comparing with an empty list, rather than testing isEmpty(), makes the failure print
            // each offending widget.
            EXPECT_EQ(cortados(&view.window), QStringList());
            EXPECT_EQ(iconesAlheios(&view.window), QStringList());
            view.shot(QStringLiteral("%1_%2x%3").arg(p.nome).arg(tamanho.width()).arg(tamanho.height()), pastaDasTelas());
        }
        // First pages have nothing beneath them, so the back arrow is asked only of the stacked
        // ones.
        if (sobre) {
            EXPECT_GE(router.stackPaths().size(), 2) << "aberta sobre outra página";
            // A page may hold several app bars; the first one whose back button shows counts, and
            // null means that none does.
            auto setaVisivel = [&]() -> QToolButton* {
                for (AppBarWidget* barra : pagina->findChildren<AppBarWidget*>())
                    if (barra->backButton()->isVisibleTo(&view.window)) return barra->backButton();
                return nullptr;
            };
            QToolButton* voltar = setaVisivel();
            // A page opened with its search field active: "Limpar" gives the title bar back, arrow included.
            for (SearchBarWidget* busca : pagina->findChildren<SearchBarWidget*>())
                if (!voltar && busca->isVisibleTo(&view.window) && busca->searchOpen()) {
                    busca->clearButton()->click();
                    settle();
                    voltar = setaVisivel();
                }
            EXPECT_NE(voltar, nullptr) << "sem a seta de voltar";
            // EXPECT_NE doesn't stop the test, so the pointer is checked again before the click.
            if (voltar) {
                // Counted before the click, because the arrow has to close exactly one page: from
                // 2 entries to 1, never back past the page beneath.
                const int antes = router.stackPaths().size();
                voltar->click();
                EXPECT_TRUE(waitUntil([&] { return router.stackPaths().size() == antes - 1; }));
            }
        }
    }
}

// The sale screen, the pages it opens (payment, card brand, cash totals and checking) at the
// smallest and the default window, and after each resize from one to the other: nothing is cut,
// and what a page shows at one size is still there when the window comes back to it.
TEST_F(LookTest, TheSaleScreensHoldAtBothSizesAndThroughAResize)
{
    // The company's address refers to this city by its id, so the row is stored before the company
    // is saved.
    db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                "('floripa', 4205407, 'Florianópolis', 'SC')"));
    DadosEmpresaDto empresa;
    empresa.nome = QStringLiteral("Padaria Central");
    empresa.cpfCnpj = QStringLiteral("52998224725");
    empresa.email = QStringLiteral("contato@padaria.com.br");
    empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
    empresa.endereco.numero = QStringLiteral("10");
    empresa.endereco.cep = QStringLiteral("88000-000");
    empresa.endereco.bairro = QStringLiteral("Centro");
    empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
    DadosEmpresaService().saveOrUpdate(empresa);
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = QStringLiteral("Refrigerante de cola lata 350 ml");
        // Unit and group come from rows the database already has. They have to exist: front()
        // needs at least one result.
        const auto un = db().query(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'"));
        p.prodUnidade->base.id = un.front().text(u"id_prod_unidade");
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // Looked up by the chosen group, so that the product's group and subgroup belong together.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.precoVenda = 6.5;
        p.codigosBarras.append(ProdCodBarrasDto(QStringLiteral("7890000000017")));
        ProdutoRepositoryLocal().save(p);
    }
    // The register is opened before the sale screen is pushed, as the wait below accepts the
    // screen only with no dialog over it.
    FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 50, QDateTime::currentDateTime());

    Router& router = view.router();
    router.navigate(QStringLiteral("/apresentacao_aplicativo/"));
    ASSERT_TRUE(waitUntil([&] { return router.stackPaths().size() == 1; }));
    startTask(router.push(QStringLiteral("/pdv/")));
    PdvPage* pdv = nullptr;
    // Typing has to wait until the screen can take it: the right page, loading finished, products
    // listed, no filter running and no dialog on top. The cast gives null while another page is
    // showing, so the later conditions aren't evaluated then.
    ASSERT_TRUE(waitUntil([&] {
        pdv = dynamic_cast<PdvPage*>(router.currentPage());
        return pdv && !pdv->controller()->isLoading.peek() && !pdv->controller()->produtos().empty() &&
               !pdv->controller()->filtrando.peek() && ModalRoute::top() == nullptr;
    }, 5000));
    auto c = pdv->controller();
    // Enters the code as a keyboard-style barcode reader would, digits and then Return. It is the
    // barcode given to the product above, so exactly one item has to appear in the sale.
    QTest::keyClicks(pdv, QStringLiteral("7890000000017"));
    QTest::keyClick(pdv, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c->venda.peek()->listaItens().size() == 1; }));

    // What a page shows: the texts of its visible labels and buttons.
    auto mostrado = [&] {
        QStringList out;
        for (QWidget* w : view.window.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&view.window)) continue;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) out << l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) out << b->text();
        }
        // Sorting and dropping duplicates make the result independent of the order of the widgets;
        // two lists differ only when some text appeared or vanished.
        out.sort();
        out.removeDuplicates();
        return out;
    };
    const auto caixa = std::make_shared<FechamentoCaixaStore>();
    // The empty route in the first row stands for the sale screen itself, which is already open
    // and is neither pushed nor popped.
    const struct {
        const char* nome;
        QString rota;
        QVariantMap args;
    } paginas[] = {
        {"pdv", QString(), {}},
        {"pdv_pagamento", QStringLiteral("/pdv/pdv_pagamento"), {}},
        {"pdv_bandeira_cartao", QStringLiteral("/pdv/bandeira_cartao"), {}},
        {"pdv_totais_caixa", QStringLiteral("/pdv/fechamento_caixa/totais_caixa"), {}},
        {"pdv_totais_caixa_dispositivos", QStringLiteral("/pdv/fechamento_caixa/totais_caixa_dispositivos"),
         {{QStringLiteral("id_dispositivo"), QStringLiteral("outro")}, {QStringLiteral("nome_dispositivo"), QStringLiteral("Caixa 2")}}},
        {"pdv_conferencia_fechamento_caixa", QStringLiteral("/pdv/fechamento_caixa/conferencia_fechamento_caixa"),
         {{QStringLiteral("fechamento_caixa"), QVariant::fromValue(caixa)},
          {QStringLiteral("forma_pagamento"), QVariant::fromValue(EnumFormaPagamento::dinheiro)},
          {QStringLiteral("nome_dispositivo"), QStringLiteral("Caixa 1")}}},
    };
    const QSize grande(1280, 720), pequena(400, 480);
    for (const auto& p : paginas) {
        SCOPED_TRACE(p.nome);
        view.window.resize(grande);
        settle();
        if (!p.rota.isEmpty()) {
            startTask(router.push(p.rota, p.args));
            // Any page other than the sale screen counts as the arrival, since pdv stays alive
            // beneath it.
            ASSERT_TRUE(waitUntil([&] { return router.currentPage() != pdv; })) << p.rota.toStdString();
        }
        // Pages that read their records in the background draw them before the check.
        waitUntil([] { return false; }, 450);
        // Each size first as the page opened at the other one, then back.
        QStringList naGrande, naPequena;
        // The first two rounds record what each size shows, the last two compare: the third with
        // the first, the fourth with the second. A text hidden at the small size and not brought
        // back at the large one fails in the third round.
        for (const QSize& tamanho : {grande, pequena, grande, pequena}) {
            SCOPED_TRACE(tamanho.width());
            view.window.resize(tamanho);
            settle();
            settle();
            EXPECT_EQ(view.window.size(), tamanho);
            EXPECT_EQ(cortados(&view.window), QStringList());
            // A reference, so that storing the texts below fills the list of the current size; an
            // empty list marks the first visit, which also takes the picture.
            QStringList& antes = tamanho == grande ? naGrande : naPequena;
            const QStringList agora = mostrado();
            if (antes.isEmpty()) {
                antes = agora;
                view.shot(QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(p.nome)).arg(tamanho.width()).arg(tamanho.height()),
                          pastaDasTelas());
            } else {
                EXPECT_EQ(agora, antes) << "depois de passar pelo outro tamanho";
            }
        }
        if (!p.rota.isEmpty()) {
            router.pop();
            // The same page object has to come back, not a new one, because the loop goes on
            // comparing with pdv and the sale with its item lives there.
            ASSERT_TRUE(waitUntil([&] { return router.currentPage() == pdv; }));
        }
    }
}

// The standard dialogs over the smallest and the default window: the panel and all it holds
// stay inside the window, nothing is cut.
TEST_F(LookTest, StandardDialogsHoldInTheSmallestWindow)
{
    // Long enough to need several lines in the narrow window, where a dialog that doesn't wrap
    // would be cut.
    const QString longo = QStringLiteral("Não foi possível concluir a operação porque o arquivo escolhido não é um banco de dados "
                                         "válido. Escolha outro arquivo de backup e tente novamente.");
    // The three dialogs are started through one function type, so the table can be walked in a
    // single loop.
    const struct {
        const char* nome;
        std::function<QCoro::Task<void>(QWidget*)> abrir;
    } dialogos[] = {
        {"erro", [&](QWidget* w) { return ErrorDialog::show(w, longo); }},
        {"confirmacao",
         [&](QWidget* w) -> QCoro::Task<void> {
             // The answer is awaited and dropped, which turns the Task<bool> into the Task<void>
             // the table needs. This lambda is a coroutine and reads longo through its closure, so
             // dialogos must outlive the task; the wait for done at the end of each round ensures
             // that.
             QCoro::Task<bool> t = ConfirmDialog::confirm(w, QStringLiteral("Esquecer senha"), longo);
             co_await std::move(t);
         }},
        {"sucesso", [&](QWidget* w) { return SuccessDialog::ok(w, longo); }},
    };
    for (const auto& d : dialogos) {
        SCOPED_TRACE(d.nome);
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            SCOPED_TRACE(tamanho.width());
            view.window.resize(tamanho);
            settle();
            // Started but not awaited here: the task ends only once the dialog is closed, which
            // this same loop does further down.
            auto aberto = startTask(d.abrir(view.router().currentPage()));
            ModalRoute* dialogo = nullptr;
            // The assignment inside the condition keeps the route that was found for the checks
            // that follow.
            ASSERT_TRUE(waitUntil([&] { return (dialogo = ModalRoute::top()) != nullptr; }));
            settle();
            settle();
            // The panel's corner is mapped into the dialog and compared with a rectangle of the
            // window's size starting at 0,0, so a panel that is too large or off-centre fails
            // either way.
            EXPECT_TRUE(QRect(QPoint(), view.window.size()).contains(QRect(dialogo->panel()->mapTo(dialogo, QPoint()), dialogo->panel()->size())))
                << dialogo->panel()->geometry().width() << "x" << dialogo->panel()->geometry().height();
            // The dialog is passed as the window, so the page behind it isn't judged again.
            EXPECT_EQ(cortados(dialogo), QStringList());
            EXPECT_EQ(iconesAlheios(dialogo), QStringList());
            // The dialog's barrier is see-through: the picture shows it over the page.
            QPixmap tela = view.window.grab();
            QPainter pintor(&tela);
            pintor.drawPixmap(dialogo->mapTo(dialogo->window(), QPoint()), dialogo->grab());
            // The painter has to let go of the pixmap before it is saved.
            pintor.end();
            tela.save(QStringLiteral("%1/dialogo_%2_%3x%4.png")
                                     .arg(pastaDasTelas(), QString::fromLatin1(d.nome))
                                     .arg(tamanho.width())
                                     .arg(tamanho.height()));
            // Closing lets the task finish. Waiting for it keeps the next round's
            // ModalRoute::top() from finding this dialog still open.
            dialogo->dismiss();
            EXPECT_TRUE(waitUntil([&] { return aberto->done; }));
        }
    }
}

// The icon helper draws the glyphs of the icon font that the setup installs, at the pixel ratio
// asked for; the font has every glyph the helper names.
TEST(AppIconsTest, GlyphsOfTheIconFontAtAnyPixelRatio)
{
    const QString familia = AppIcons::fontFamily();
    ASSERT_FALSE(familia.isEmpty());
    QFont fonte(familia);
    fonte.setPixelSize(24);
    const QFontMetricsF m(fonte);
    // Walks the enum by number, so highlightOff has to stay the last kind and the values without
    // gaps; a kind placed after it would not be tested.
    for (int k = 0; k <= static_cast<int>(AppIcons::Kind::highlightOff); ++k) {
        const auto kind = static_cast<AppIcons::Kind>(k);
        const QString nome = AppIcons::name(kind);
        SCOPED_TRACE(nome.toStdString());
        // Zero is the answer for an unknown name, as the last check of this test confirms, so each
        // kind must give something else.
        const char32_t code = AppIcons::codepoint(nome);
        ASSERT_NE(code, 0u);
        EXPECT_TRUE(m.inFontUcs4(code));
        const QIcon icone = AppIcons::icon(kind, Qt::black);
        EXPECT_EQ(icone.name(), QLatin1String(AppIcons::namePrefix) + nome);
        // The logical size stays 24x24 while the pixels grow with the ratio: 36x36 at 1.5 and
        // 48x48 at 2.
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            const QPixmap pm = icone.pixmap(QSize(24, 24), dpr);
            EXPECT_EQ(pm.devicePixelRatio(), dpr);
            EXPECT_EQ(pm.deviceIndependentSize(), QSizeF(24, 24)) << dpr;
            const QImage img = pm.toImage();
            // Counts the pixels that are more than half opaque, so an empty picture of the right
            // size doesn't pass. At 24x24 the limit is 576 / 40 = 14, so at least 15 are needed;
            // at ratio 2 it is 2304 / 40 = 57.
            int tinta = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) tinta += qAlpha(img.pixel(x, y)) > 128;
            EXPECT_GT(tinta, img.width() * img.height() / 40) << dpr;
        }
    }
    EXPECT_EQ(AppIcons::codepoint(QStringLiteral("nao_existe")), 0u);
}

// No screen of the application asks the desktop theme or the style for a picture.
TEST(AppIconsTest, NoSourceLooksUpThemeOrStyleIcons)
{
    // Works on the text of the sources, so a call inside a comment counts as well. Blanks before
    // the parenthesis are accepted.
    const QRegularExpression proibido(QStringLiteral(R"(standardIcon\s*\(|standardPixmap\s*\(|QIcon::fromTheme\s*\()"));
    QStringList achados;
    // QUELVO_SOURCE_DIR is a string set by the build and joined to "/app" at compile time;
    // subfolders are included.
    QDirIterator it(QStringLiteral(QUELVO_SOURCE_DIR "/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        // Collected and not asserted one by one, so that a single run lists all the files
        // concerned, by their path from the source folder.
        if (proibido.match(texto).hasMatch()) achados << QDir(QStringLiteral(QUELVO_SOURCE_DIR)).relativeFilePath(f.fileName());
    }
    EXPECT_EQ(achados, QStringList());
}

// With Qt's own translations loaded, the standard buttons and boxes read Portuguese.
TEST(AppLocaleTest, StandardDialogsSpeakPortuguese)
{
    // Changes the whole application's language and font, which is why the test undoes it at the
    // end and checks that the undoing worked.
    AppLocale::install(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_TRUE(AppLocale::qtTranslationsInstalled());
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
    QDialogButtonBox caixa(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                           QDialogButtonBox::No | QDialogButtonBox::Close);
    const struct {
        QDialogButtonBox::StandardButton botao;
        const char* texto;
    } casos[] = {
        {QDialogButtonBox::Open, "Abrir"},     {QDialogButtonBox::Save, "Salvar"},
        {QDialogButtonBox::Cancel, "Cancelar"}, {QDialogButtonBox::Yes, "Sim"},
        {QDialogButtonBox::No, "Não"},          {QDialogButtonBox::Close, "Fechar"},
    };
    // Button texts carry an ampersand for the keyboard shortcut, as in "&Salvar", which is removed
    // before comparing.
    for (const auto& c : casos)
        EXPECT_EQ(caixa.button(c.botao)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.texto)) << c.texto;
    QMessageBox pergunta(QMessageBox::Question, QStringLiteral("Sair"), QStringLiteral("Deseja sair?"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(pergunta.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(pergunta.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    // The file dialog's types, which Qt's catalogue lacks.
    QFileIconProvider icones;
    EXPECT_EQ(icones.type(QFileInfo(QDir::tempPath())), QStringLiteral("Pasta"));
    // The text font is one family for every machine: Roboto from the setup.
    EXPECT_EQ(AppLocale::fontFamily(), QStringLiteral("Roboto"));
    AppLocale::uninstall();
    // A new box is built after the uninstall, and its English text shows that the translation is
    // really gone.
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancel"));
}

// A library's English text never reaches the user: the shared translation gives the Portuguese
// sentence and the English detail goes to the log; our own messages pass unchanged.
TEST(MensagemErroTest, LibraryTextsBecomePortuguese)
{
    // Set before the translations run, because they write the English detail to the log.
    Logger::loadLogsPath();
    // Pairs of incoming text and what the user should see. Codes, hosts and ports around a known
    // phrase don't hinder the match, and a Portuguese sentence ending in an English cause is
    // replaced as a whole; the last two rows are the application's own and stay as they are.
    const struct {
        const char* original;
        const char* mostrado;
    } casos[] = {
        {"file is not a database", "O arquivo não é um banco de dados válido."},
        {"SqliteException(26): file is not a database", "O arquivo não é um banco de dados válido."},
        {"database disk image is malformed", "O banco de dados está corrompido."},
        {"Could not resolve host: api.exemplo.com.br", "Não foi possível encontrar o servidor. Verifique sua conexão com a internet."},
        {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
         "Não foi possível conectar ao servidor. Verifique sua conexão com a internet."},
        {"Não foi possível gravar \"/x\": Permission denied", "Sem permissão para acessar o arquivo ou a pasta."},
        {"O estoque do produto não pode ficar negativo.", "O estoque do produto não pode ficar negativo."},
        {"Campo obrigatório", "Campo obrigatório"},
    };
    // The same sentence has to come out of the three ways in: the translation itself, an exception
    // handed to the dialog and a plain text shown by it.
    for (const auto& c : casos) {
        const QString original = QString::fromUtf8(c.original);
        EXPECT_EQ(MensagemErro::paraUsuario(original), QString::fromUtf8(c.mostrado)) << c.original;
        // The exception carries the raw UTF-8 bytes, so textOf() has to read them as UTF-8 or the
        // accents of the unchanged messages would be lost.
        EXPECT_EQ(ErrorDialog::textOf(std::make_exception_ptr(std::runtime_error(c.original))), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(ErrorDialog::shownText(original), QString::fromUtf8(c.mostrado));
    }
}
