/*
 * Drives the product picker page, the product photo control and the product list through the
 * router, the widgets and the database, and checks what comes back to the caller. The fixture
 * starts the application for its tests with a scripted image picker; a test stores its products,
 * pushes a route and then acts by clicks and keys. A selection returns on two paths, the onSave
 * handler and the route's result, and the second is kept in a shared Estado. Much of the work
 * finishes on the event loop, so actions are followed by settle() or waitUntil() before anything
 * is read.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include <semaphore>

#include "app_module.h"
#include "catalogo_fixture.h"
#include "component_test.h"
#include "modules/produto/components/foto_produto/foto_produto_controller.h"
#include "modules/produto/components/foto_produto/foto_produto_widget.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_page.h"
#include "modules/produto/services/prod_foto_service.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/camera/crop_image_controller.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/list/default_list.h"
#include "shared/components/ui_sound.h"

namespace selecionar_teste {

using catalogo_teste::CatalogoFixture;

// Answers with whatever the test put in `paths` and ignores its arguments, so no file dialog has
// to be operated. Until a test fills it, the answer is an empty list.
class PickerRoteirizado : public IImagemFilePicker {
public:
    QStringList paths;
    QCoro::Task<QStringList> pick(QWidget*, QString, QStringList, bool) override { co_return paths; }
};

// The real application; products stored by SQL, the page opened by its route.
class ProdutoSelecionarTest : public CatalogoFixture {
protected:
    void SetUp() override
    {
        // The picker is bound before the application starts, so nothing started by the module can
        // resolve another one first.
        CatalogoFixture::SetUp();
        // The handler is static and outlives this object, so TearDown must set it back to nullptr.
        UiSound::setBeepErrorHandler([] {});
        picker = std::make_shared<PickerRoteirizado>();
        view.injector.bindInstance<IImagemFilePicker>(picker);
        view.start(std::make_shared<AppModule>(), tamanho);
        settle();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the application stops while the base fixture is still standing,
        // so no page outlives what it works on.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        CatalogoFixture::TearDown();
    }
    ProdutoDto comCodigo(ProdutoDto p, const QString& codigo)
    {
        // The row id joins "cb-", the code and the product id, so two products may share a code,
        // but repeating the same pair would repeat the id. The product must already have its id,
        // which is dereferenced here.
        db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, id_produto, codigo_barra) "
                                    "VALUES (?, '2026-01-01T10:00:00.000', ?, ?)"),
                     {QStringLiteral("cb-") + codigo + *p.base.id, *p.base.id, codigo});
        return p;
    }
    // Opens "selecionar"; the result lands in `resultado` when the page closes.
    ProdutoSelecionarPage* abrir(ProdutoSelecionarDto dto, ProdutoSelecionarOnSave onSave = {})
    {
        QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(dto)}};
        if (onSave) args[QStringLiteral("onSave")] = QVariant::fromValue(onSave);
        // Each opening gets its own Estado, so a page opened earlier that closes late cannot mark
        // the new one as closed.
        estado = std::make_shared<Estado>();
        // The coroutine takes all it needs as parameters, which are copied into its frame.
        // Captures would live in the temporary lambda and be gone when the coroutine resumes after
        // the push.
        detach([](Router* router, std::shared_ptr<Estado> e, QVariantMap a) -> QCoro::Task<void> {
            const QVariant r = co_await router->push(QStringLiteral("/produto/selecionar"), a);
            // A page closed without a value gives an invalid QVariant, whose value<>() is an empty
            // list. `fechou` is set after it, so whoever sees true can read the result.
            e->resultado = r.value<ProdutoSelecionarLista>();
            e->fechou = true;
        }(&view.router(), estado, args));
        settle();
        // Gives null when the current page is of another type, hence the ASSERT_NE in the callers.
        auto* p = dynamic_cast<ProdutoSelecionarPage*>(view.router().currentPage());
        // Whatever state replaces "loading" ends the wait, so the caller may get an empty page or
        // one whose load failed.
        if (p) waitUntil([&] { return p->bodyState() != QStringLiteral("loading"); });
        return p;
    }
    // Reads the controller's displayed rows, not the painted ones, in their order. A product with
    // no description still counts, as an empty string.
    QStringList mostrados(ProdutoSelecionarPage* p)
    {
        QStringList out;
        for (const auto& l : p->controller().produtosDisplayed.items()) out << l->produto.descricao.value_or(QString());
        return out;
    }
    static QStringList nomes(const ProdutoSelecionarLista& l)
    {
        QStringList out;
        for (const auto& r : l) out << r->produto.descricao.value_or(QString());
        return out;
    }
    void buscar(ProdutoSelecionarPage* p, const QString& texto)
    {
        // The search is opened first and the old text cleared, so searches can follow one another
        // on the same page.
        p->searchBar()->searchButton()->click();
        settle();
        QLineEdit* f = p->searchBar()->field();
        f->clear();
        f->insert(texto);
        settle();
    }
    QString textoOps()
    {
        // Empty both when the top route is no error dialog and when its label is missing, which
        // lets waitUntil poll it before the dialog exists.
        auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top());
        if (!e) return {};
        auto* l = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        return l ? l->text() : QString();
    }
    void responder(const QString& texto)
    {
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(ModalRoute::top(), nullptr);
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text().compare(texto, Qt::CaseInsensitive) == 0) {
                b->click();
                settle();
                // The click may close the dialog and destroy the remaining buttons, so the loop
                // must not go on.
                return;
            }
        FAIL() << "sem o botão " << texto.toStdString();
    }
    void shot(const QString& nome) { view.shot(nome, workDir()); }
    // The same screen on a small window too.
    void shots(const QString& nome)
    {
        shot(nome + QStringLiteral("_1280"));
        view.window.resize(400, 480);
        settle();
        shot(nome + QStringLiteral("_400"));
        // Back to the starting size, so that the steps after the screenshots run on the large
        // window.
        view.window.resize(1280, 720);
        settle();
    }

    QSize tamanho{1280, 720};
    RootView view;
    std::shared_ptr<PickerRoteirizado> picker;
    // Held by the fixture and by the coroutine in abrir(), so it exists for as long as either
    // needs it. `fechou` tells an empty result from one that has not arrived.
    struct Estado {
        ProdutoSelecionarLista resultado;
        bool fechou = false;
    };
    // There is one before any page opens, so fechou() and resultado() never meet a null pointer.
    std::shared_ptr<Estado> estado = std::make_shared<Estado>();
    bool fechou() const { return estado->fechou; }
    const ProdutoSelecionarLista& resultado() const { return estado->resultado; }
};

// Listing, search and the confirmation's rows: what the callers act on.
TEST_F(ProdutoSelecionarTest, ListaBuscaEConfirmaTodasAsLinhasMarcadas)
{
    comCodigo(produto(QStringLiteral("Pão Francês"), 0.5), QStringLiteral("789100"));
    const ProdutoDto cafe = comCodigo(produto(QStringLiteral("Café coado"), 4), QStringLiteral("555"));
    produto(QStringLiteral("Banana prata"), 6);
    // Tests the folding of the order: by plain character codes the lower-case "á" would come after
    // "P", but the row is expected first.
    produto(QStringLiteral("água mineral"), 2);
    produto(QStringLiteral("Pizza grande"), 40, {}, EnumTipoProdutoComposicao::multissabor);
    const ProdutoDto fora = produto(QStringLiteral("Bolo de milho"), 8);

    ProdutoSelecionarDto dto;
    dto.titulo = QStringLiteral("Menu Digital");
    dto.instrucao = QStringLiteral("Selecione os produtos.");
    // Café is preselected from the start and must come back at the end without being touched
    // again.
    dto.selecionados = {std::make_shared<ProdutoSelecionarStore>(cafe, true, true)};
    dto.ignorados = {fora};
    std::optional<ProdutoSelecionarLista> recebidos;
    auto* page = abrir(dto, [&](ProdutoSelecionarLista l) -> QCoro::Task<std::optional<bool>> {
        recebidos = l;
        co_return true;
    });
    ASSERT_NE(page, nullptr);
    // Folded order, no multi-flavour product, no ignored one; the preselection ticked once.
    EXPECT_EQ(mostrados(page), (QStringList{QStringLiteral("água mineral"), QStringLiteral("Banana prata"),
                                            QStringLiteral("Café coado"), QStringLiteral("Pão Francês")}));
    EXPECT_EQ(nomes(page->controller().linhasConfirmadas()), QStringList{QStringLiteral("Café coado")});
    shots(QStringLiteral("selecionar"));

    const struct {
        QString texto;
        QStringList esperado;
    } casos[] = {
        {QStringLiteral("pao frances"), {QStringLiteral("Pão Francês")}},
        {QStringLiteral("francês PÃO"), {QStringLiteral("Pão Francês")}},
        // A code of one product shows it alone, whatever its name.
        {QStringLiteral("789100"), {QStringLiteral("Pão Francês")}},
        {QStringLiteral("555"), {QStringLiteral("Café coado")}},
        // Digits that are no code go to the words.
        {QStringLiteral("5551"), {}},
        {QStringLiteral("   "), {QStringLiteral("água mineral"), QStringLiteral("Banana prata"), QStringLiteral("Café coado"),
                                 QStringLiteral("Pão Francês")}},
        {QStringLiteral("pizza"), {}},
    };
    // The searches run in turn on one page, each replacing the last. "5551" begins with the code
    // "555" yet must find nothing, so a code has to match whole; blanks alone bring the full list
    // back.
    for (const auto& c : casos) {
        buscar(page, c.texto);
        EXPECT_EQ(mostrados(page), c.esperado) << c.texto.toStdString();
    }
    // Depends on "pizza" being the last case, since it leaves no row to show.
    EXPECT_EQ(page->bodyState(), QStringLiteral("empty"));

    // "Selecionar todos" over the shown rows only; the hidden, preselected one still goes back.
    buscar(page, QStringLiteral("ban"));
    page->listView()->setFocus();
    page->listView()->setCurrentIndex(page->listView()->model()->index(0, 0));
    QTest::keyClick(page->listView(), Qt::Key_Space);
    EXPECT_TRUE(page->controller().onChanged.peek());
    // Scanner: digits and Return tick the one product shown.
    buscar(page, QStringLiteral("789100"));
    QTest::keyClick(page->searchBar()->field(), Qt::Key_Return);
    settle();
    shot(QStringLiteral("selecionar_busca"));
    // Confirmed with the search still on, when Pão Francês is the one product shown.
    page->confirmarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fechou(); }, 3000));
    const QStringList esperado{QStringLiteral("Banana prata"), QStringLiteral("Café coado"), QStringLiteral("Pão Francês")};
    EXPECT_EQ(nomes(resultado()), esperado);
    ASSERT_TRUE(recebidos.has_value());
    EXPECT_EQ(nomes(*recebidos), esperado);
}

TEST_F(ProdutoSelecionarTest, RecusasDoChamadorEDaCargaDeixamAPaginaAberta)
{
    const ProdutoDto cafe = produto(QStringLiteral("Café"), 4);
    const ProdutoDto pizza = produto(QStringLiteral("Pizza"), 40, {}, EnumTipoProdutoComposicao::multissabor);

    // A preselected product the list leaves out fails the load.
    ProdutoSelecionarDto dto;
    dto.titulo = QStringLiteral("Produtos");
    dto.selecionados = {std::make_shared<ProdutoSelecionarStore>(pizza, true, true)};
    auto* page = abrir(dto);
    ASSERT_NE(page, nullptr);
    // The load error is shown by a dialog over the page, so abrir() has still returned a page.
    ASSERT_TRUE(waitUntil([&] { return !textoOps().isEmpty(); }));
    EXPECT_TRUE(textoOps().contains(QStringLiteral("Pizza")));
    responder(QStringLiteral("OK"));
    // The dialog must be answered before the page is popped. The result goes to the first Estado,
    // which the next abrir() replaces.
    view.router().pop();
    settle();

    // false keeps the page silently; a throw shows "Ops!".
    int chamadas = 0;
    // Captured by reference, so changing it later alters what the same page's handler does on the
    // second confirmation.
    bool lancar = false;
    dto.selecionados = {};
    page = abrir(dto, [&](ProdutoSelecionarLista) -> QCoro::Task<std::optional<bool>> {
        ++chamadas;
        if (lancar) throw AppException(QStringLiteral("Produto já está em outro ponto."));
        co_return false;
    });
    ASSERT_NE(page, nullptr);
    page->confirmarButton()->click();
    // With no dialog open at first, the null top route alone would hold before the handler had
    // run; the count shows that it did.
    ASSERT_TRUE(waitUntil([&] { return chamadas == 1 && ModalRoute::top() == nullptr; }));
    EXPECT_FALSE(fechou());
    lancar = true;
    page->confirmarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return textoOps() == QStringLiteral("Produto já está em outro ponto."); }));
    responder(QStringLiteral("OK"));
    EXPECT_FALSE(fechou());

    // Back with a tick asks first; "Descartar" leaves with nothing.
    page->listView()->setFocus();
    page->listView()->setCurrentIndex(page->listView()->model()->index(1, 0));
    QTest::keyClick(page->listView(), Qt::Key_Space);
    // false means that the page did not close at once: the tick is an unsaved change and brings up
    // the question.
    EXPECT_FALSE(view.router().maybePop());
    settle();
    ASSERT_NE(ModalRoute::top(), nullptr);
    EXPECT_FALSE(ModalRoute::top()->findChildren<QLabel*>().isEmpty());
    bool pergunta = false;
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Suas alterações não foram salvas.")) pergunta = true;
    EXPECT_TRUE(pergunta);
    responder(QStringLiteral("Descartar"));
    ASSERT_TRUE(waitUntil([&] { return fechou(); }));
    // The ticked Café must not reach the caller after a discard.
    EXPECT_TRUE(resultado().empty());
    EXPECT_EQ(cafe.descricao, QStringLiteral("Café"));
}

// "Novo produto" from a template: its unit, group and subgroup, a photo from the crop editor,
// and the new row ticked at the end of the list whatever the search.
TEST_F(ProdutoSelecionarTest, NovoProdutoRapidoEntraMarcadoNoFimDaLista)
{
    produto(QStringLiteral("Abacaxi"), 5);
    produto(QStringLiteral("Uva"), 7);
    const QString img = workDir() + QStringLiteral("/foto.png");
    QImage(64, 48, QImage::Format_RGB32).save(img);
    // Must be set before "Galeria" is clicked, as the picker hands out the list it holds at that
    // moment.
    picker->paths = {img};

    ProdutoSelecionarDto dto;
    dto.titulo = QStringLiteral("Produtos");
    dto.instrucao = QStringLiteral("Selecione os produtos para formar os sabores.");
    ProdutoDto base = produto(QStringLiteral("Pizza base"), 0);
    dto.produtoBase = base;
    // The template is an ordinary product, so it would be listed too if it were not ignored.
    dto.ignorados = {base};
    auto* page = abrir(dto);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->fab(), nullptr);
    // Leaves one row, Uva, so the two rows awaited later can only mean that the new product was
    // added.
    buscar(page, QStringLiteral("uva"));
    page->fab()->click();
    ModalRoute* dialogo = nullptr;
    // The dialog can be on top before its fields are filled. The first search field reading "UN"
    // shows that the template's unit has arrived, and `dialogo` keeps the route for the steps
    // below.
    ASSERT_TRUE(waitUntil([&] {
        dialogo = ModalRoute::top();
        return dialogo && dialogo->objectName() == QStringLiteral("ProdutoCadastroSimplificadoDialog") &&
               !dialogo->findChildren<BuscaWidget*>().isEmpty() &&
               dialogo->findChildren<BuscaWidget*>().front()->text() == QStringLiteral("UN");
    }));
    // The name is on the inner line edit, not on the BuscaWidget. An unknown name gives an empty
    // string, which fails the comparison.
    auto busca = [&](const QString& key) {
        for (BuscaWidget* b : dialogo->findChildren<BuscaWidget*>())
            if (b->edit()->objectName() == key) return b->text();
        return QString();
    };
    EXPECT_EQ(busca(QStringLiteral("Busca widget grupo")), QStringLiteral("Geral"));
    EXPECT_EQ(busca(QStringLiteral("Busca widget subgrupo")), QStringLiteral("Geral"));
    shots(QStringLiteral("novo_produto"));

    // The photo: "Galeria" opens the crop editor, which gives the picked picture back.
    auto* foto = dialogo->findChild<FotoProdutoWidget*>(QStringLiteral("Foto produto"));
    ASSERT_NE(foto, nullptr);
    EXPECT_EQ(foto->estado(), QStringLiteral("placeholder"));
    foto->setFocus();
    QTest::keyClick(foto, Qt::Key_Space);
    // The choice of source opens as another route over the dialog, so a change of top route is the
    // signal.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != dialogo; }));
    for (QWidget* w : ModalRoute::top()->findChildren<QWidget*>())
        if (w->objectName() == QStringLiteral("Galeria")) {
            QTest::mouseClick(w, Qt::LeftButton);
            // The click may close this route and destroy the widgets still in the list.
            break;
        }
    CropImageWidget* crop = nullptr;
    // The crop editor is a page and not a ModalRoute, so it is looked for in currentPage(). Saving
    // waits until the picture is loaded and the status is ready.
    ASSERT_TRUE(waitUntil([&] {
        crop = dynamic_cast<CropImageWidget*>(view.router().currentPage());
        return crop && !crop->controller().loading() && crop->controller().status.peek() == CropStatus::ready;
    }, 5000));
    crop->salvarButton()->click();
    // The picture returns to the dialog after the editor closes, so the control's own state is
    // awaited.
    ASSERT_TRUE(waitUntil([&] { return foto->estado() == QStringLiteral("foto"); }, 5000));

    QLineEdit* descricao = nullptr;
    QLineEdit* preco = nullptr;
    for (QLineEdit* e : dialogo->findChildren<QLineEdit*>()) {
        if (e->objectName() == QStringLiteral("TextForm descricao")) descricao = e;
        if (e->objectName() == QStringLiteral("TextForm preco venda")) preco = e;
    }
    ASSERT_TRUE(descricao && preco);
    EXPECT_EQ(preco->text(), QStringLiteral("0,00"));
    descricao->setFocus();
    QTest::keyClicks(descricao, QStringLiteral("Calabresa"));
    preco->setFocus();
    // The field already holds "0,00"; selecting it lets the typed digits replace it.
    preco->selectAll();
    // The digits are read as hundredths: 123456 becomes 1.234,56, the 1234.56 that the query below
    // looks for.
    QTest::keyClicks(preco, QStringLiteral("123456"));
    EXPECT_EQ(preco->text(), QStringLiteral("1.234,56"));
    QTest::keyClick(preco, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 5000));
    // The list is told on the event loop after the dialog closes.
    ASSERT_TRUE(waitUntil([&] { return mostrados(page).size() == 2; }, 5000));
    // Calabresa does not match "uva" and would sort before Uva, so this shows that a new row
    // passes by both the search and the order.
    EXPECT_EQ(mostrados(page), (QStringList{QStringLiteral("Uva"), QStringLiteral("Calabresa")}));
    const auto novo = page->controller().produtosDisplayed.items().back();
    EXPECT_TRUE(novo->selecionado.peek());
    // The new row's tick is no unsaved change, unlike one made with Space, and that is why
    // maybePop() returns true below.
    EXPECT_FALSE(page->controller().onChanged.peek());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE descricao = 'Calabresa' AND preco_venda = 1234.56 "
                                    "AND origem_mercadoria = 0")),
              1);
    // The photo was chosen before the product was saved, so this checks that it was stored under
    // the new product's id.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_foto WHERE principal = 1 AND id_produto = ?"), {*novo->produto.base.id}),
              1);
    // Leaving right away asks nothing.
    EXPECT_TRUE(view.router().maybePop());
    ASSERT_TRUE(waitUntil([&] { return fechou(); }));
}

// The photo control applies only the answer to the product it asks for last.
TEST(FotoProdutoControllerTest, RespostaAtrasadaNaoSobrepoeAAtual)
{
    // Answers with the id itself as the photo's bytes, so the test can tell whose answer was
    // applied. "A" blocks until it is released and "falha" throws.
    class Repositorio : public ProdFotoRepositoryLocal {
    public:
        // Starts at 0, so the read for "A" waits until the test calls release(); without that call
        // its thread would stay blocked.
        std::binary_semaphore liberarA{0};
        std::vector<ProdFotoDto> getAll(const QueryOptions& o, const std::function<bool(const ProdFotoDto&)>& = {}) const override
        {
            const QString id = o.whereArgs.value(0).toString();
            if (id == QStringLiteral("falha")) throw AppException(QStringLiteral("disco"));
            // acquire() changes the semaphore while getAll is const. The wait must happen off the
            // test's thread, which goes on to ask for "B".
            if (id == QStringLiteral("A")) const_cast<Repositorio*>(this)->liberarA.acquire();
            ProdFotoDto f;
            f.idProduto = id;
            f.principal = true;
            f.foto = id.toUtf8();
            return {f};
        }
    };
    auto repo = std::make_shared<Repositorio>();
    auto service = std::make_shared<ProdFotoService>(repo);
    FotoProdutoController c([service] { return service; });
    c.setIdProduto(QStringLiteral("A"));
    EXPECT_TRUE(c.loading.peek());
    c.setIdProduto(QStringLiteral("B"));
    // "B" finishes while "A" is still held, so the answers arrive in the opposite order to the
    // requests.
    ASSERT_TRUE(waitUntil([&] { return !c.loading.peek(); }));
    EXPECT_EQ(c.foto.peek(), QByteArray("B"));
    repo->liberarA.release();
    // `loading` is already false and gives nothing to wait for, so the event loop is run twice to
    // let the late answer for "A" arrive and be dropped.
    settle();
    settle();
    EXPECT_EQ(c.foto.peek(), QByteArray("B"));

    // A failed read ends on the placeholder; no id or no service too, at once.
    c.setIdProduto(QStringLiteral("falha"));
    ASSERT_TRUE(waitUntil([&] { return !c.loading.peek(); }));
    // The bytes of "B" must go as well, or the failed product would show another one's photo.
    EXPECT_FALSE(c.foto.peek().has_value());
    FotoProdutoController semServico;
    semServico.setIdProduto(QStringLiteral("B"));
    EXPECT_FALSE(semServico.loading.peek());
    // Puts a photo in place first, so that the null id has something to clear.
    c.setFoto(QByteArray("x"));
    c.setIdProduto(std::nullopt);
    EXPECT_FALSE(c.loading.peek());
    EXPECT_FALSE(c.foto.peek().has_value());

    // Bytes that are no picture draw the placeholder.
    auto bytes = std::make_shared<FotoProdutoController>();
    FotoProdutoWidget w(bytes);
    bytes->setFoto(QByteArray("not a picture"));
    settle();
    EXPECT_EQ(w.estado(), QStringLiteral("placeholder"));
}

}  // namespace selecionar_teste

namespace selecionar_teste {

// The product list draws each row's main photo, read once its row is painted.
TEST_F(ProdutoSelecionarTest, ListaDeProdutosMostraAFotoPrincipal)
{
    const ProdutoDto p = produto(QStringLiteral("Tomate"), 3);
    QByteArray png;
    {
        QImage img(40, 40, QImage::Format_RGB32);
        // One solid colour, so a single pixel is enough to tell the photo from the rest of the
        // row.
        img.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    db().execute(QStringLiteral("INSERT INTO prod_foto (id_prod_foto, data_hora_criado, id_produto, principal, foto) "
                                "VALUES ('f1', '2026-01-01T10:00:00.000', ?, 1, ?)"),
                 {*p.base.id, png});
    detach([](Router* r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/produto/")); }(&view.router()));
    DefaultList<ProdutoDto>* lista = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        lista = dynamic_cast<DefaultList<ProdutoDto>*>(view.router().currentPage());
        return lista && lista->bodyState() == QStringLiteral("rows");
    }));
    const QRect linha = lista->listView()->visualRect(lista->listView()->model()->index(0, 0));
    // A point 40 pixels in from the row's left edge and halfway down, which has to fall on the
    // photo.
    const QPoint centro(linha.left() + 40, linha.center().y());
    // Each grab paints the row, and painting is what starts the read, so the first grabs may come
    // without the photo and the check is repeated.
    EXPECT_TRUE(waitUntil([&] {
        const QImage img = lista->listView()->viewport()->grab().toImage();
        // The grabbed image is in device pixels and the point in logical ones: at a ratio of 2, x
        // = 40 is read at 80.
        const QColor c = img.pixelColor(centro * img.devicePixelRatio());
        return c.red() > 200 && c.green() < 60;
    }, 3000));
    shots(QStringLiteral("lista_produtos"));
}

}  // namespace selecionar_teste
