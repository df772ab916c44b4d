/*
 * Drives the product registration form through a real RootView and AppModule, checking barcodes,
 * fiscal options, sales platforms with the label scale, photos and the flavour picker. The fixture
 * starts the view on top of the catalogue fixture's database, and abrir() pushes the form's route
 * and waits until its controller has loaded. Tests then click and type on the widgets, using
 * waitUntil and settle to let coroutines and layout catch up before each check. Dialogs are found
 * through ModalRoute::top(), so helpers see just the uppermost one. Configuration rows are written
 * before the form is opened, and three of the tests save and then count what reached the tables.
 */
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app_module.h"
#include "catalogo_fixture.h"
#include "component_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_page.h"
#include "modules/produto/pages/cadastro/components/codigo_produto_balanca_etiquetadora_expanded.h"
#include "modules/produto/pages/cadastro/components/produto_codigos_barras_expanded.h"
#include "modules/produto/pages/cadastro/components/produto_fotos_cadastro_widget.h"
#include "modules/produto/pages/cadastro/components/produto_plataformas_venda_expanded.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "modules/produto/pages/produto_multissabor_widget.h"
#include "root_view.h"
#include "shared/components/camera/crop_image_controller.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"

namespace secoes_teste {

using catalogo_teste::CatalogoFixture;

// Stands in for the native file dialog: it returns at once with whatever the test put in paths and
// ignores parent, title, filters and the multiple flag. An empty list is the starting state.
class Picker : public IImagemFilePicker {
public:
    QStringList paths;
    QCoro::Task<QStringList> pick(QWidget*, QString, QStringList, bool) override { co_return paths; }
};

class ProdutoSecoesTest : public CatalogoFixture {
protected:
    void SetUp() override
    {
        CatalogoFixture::SetUp();
        // Refused input would otherwise sound the error beep during the run. The handler is static
        // state shared by the whole process, which is why TearDown resets it.
        UiSound::setBeepErrorHandler([] {});
        picker = std::make_shared<Picker>();
        // Bound before view.start(), so the fake is already in the injector when the module's
        // pages ask for a picker.
        view.injector.bindInstance<IImagemFilePicker>(picker);
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the view goes first, while the base fixture's resources that
        // its pages work on still exist.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        CatalogoFixture::TearDown();
    }
    // Opens the form for a new product, or for editing when a product is given, and returns the
    // page. The result is null if no registration page became current in time, so check it before
    // use. Any earlier form must be popped first, since the wait accepts whichever registration
    // page is on top.
    ProdutoCadastroPage* abrir(const std::optional<ProdutoDto>& produto = std::nullopt)
    {
        QVariantMap args;
        if (produto) args[QStringLiteral("produto")] = QVariant::fromValue(*produto);
        const QString rota = produto ? QStringLiteral("/produto/atualizar") : QStringLiteral("/produto/adicionar");
        // Router, path and arguments are passed as parameters and not captured: parameters are
        // copied into the coroutine frame, while captures would die with the temporary lambda as
        // soon as the push suspends.
        detach([](Router* r, QString p, QVariantMap a) -> QCoro::Task<void> { co_await r->push(p, a); }(&view.router(), rota, args));
        ProdutoCadastroPage* f = nullptr;
        // Each poll looks the page up again, because the push may not have replaced the current
        // page yet. isLoading has to be false too, or tests would touch fields before the data
        // fills them.
        waitUntil([&] {
            f = dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage());
            return f && !f->controller()->isLoading.peek();
        }, 5000);
        settle();
        return f;
    }
    ProdutoCadastroController& c(ProdutoCadastroPage* f) { return *f->controller(); }
    // Gives the message of the error dialog on top, or an empty string when something else or
    // nothing is on top. That makes it usable as a polling condition while the dialog is still to
    // come.
    QString textoOps()
    {
        auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top());
        if (!e) return {};
        auto* l = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        return l ? l->text() : QString();
    }
    // Presses the button with this caption on the top dialog, ignoring case. A failure here ends
    // the helper and marks the test failed, but the calling test still runs on.
    void responder(const QString& texto)
    {
        ASSERT_NE(ModalRoute::top(), nullptr);
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text().compare(texto, Qt::CaseInsensitive) == 0) {
                b->click();
                settle();
                // Leaves the loop straight after the click, as closing the dialog may destroy the
                // remaining buttons in the list.
                return;
            }
        FAIL() << "sem o botão " << texto.toStdString();
    }
    // Null also when another dialog covers the barcode one, so an error message must be answered
    // before the barcode dialog can be reached again.
    ModalRoute* dialogoCodigo()
    {
        ModalRoute* t = ModalRoute::top();
        return t && t->objectName() == QStringLiteral("AdicionarCodigoBarrasDialog") ? t : nullptr;
    }
    // Needs the barcode dialog on top; callers wait for dialogoCodigo() first. The same holds for
    // teclado().
    TextFormField* campoCodigo() { return dialogoCodigo()->findChild<TextFormField*>(); }
    // Keys as a scanner sends them, to whatever holds the focus.
    void escanear(QWidget* alvo, const QString& texto)
    {
        QTest::keyClicks(alvo, texto);
        QTest::keyClick(alvo, Qt::Key_Return);
        settle();
    }
    QWidget* teclado() { return dialogoCodigo()->findChild<QWidget*>(QStringLiteral("Teclado codigo barras")); }
    // The codes still live in the form, in list order. A code without a value appears as an empty
    // string instead of being skipped, so the count stays true.
    QStringList codigos(ProdutoCadastroPage* f)
    {
        QStringList out;
        for (const auto& cb : c(f).codigosBarrasVivos()) out << cb->codigoBarra.peek().value_or(QString());
        return out;
    }
    // Takes leaving the form as the sign that the save went through. If the save is refused the
    // wait just times out, so callers confirm the result by querying the tables.
    void salvar(ProdutoCadastroPage* f)
    {
        f->salvarButton()->click();
        waitUntil([&] { return dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage()) == nullptr; }, 5000);
        settle();
    }
    // Collects the current error texts of the form's fields and leaves out fields without one.
    // Callers test with contains, so errors of unrelated fields do not disturb them.
    QStringList erros(ProdutoCadastroPage* f)
    {
        QStringList out;
        for (FormField* campo : f->form().fields())
            if (auto e = campo->errorText()) out << *e;
        return out;
    }
    void shot(const QString& nome) { view.shot(nome, workDir()); }
    void shots(const QString& nome)
    {
        shot(nome + QStringLiteral("_1280"));
        view.window.resize(400, 480);
        settle();
        shot(nome + QStringLiteral("_400"));
        // Back to the size set in SetUp, so that steps after a screenshot run on the same layout
        // as those before it.
        view.window.resize(1280, 720);
        settle();
    }
    // Another live product carrying "ABC123".
    void comCodigoExistente()
    {
        const ProdutoDto p = produto(QStringLiteral("Queijo"), 10);
        // Inserted straight into the table, so the code is stored without passing through the
        // form's own checks.
        db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, id_produto, codigo_barra) "
                                    "VALUES ('cb-1', '2026-01-01T10:00:00.000', ?, 'ABC123')"),
                     {*p.base.id});
    }
    // Puts the company in the given state, which decides what the fiscal section offers. "SP"
    // yields a city with id "cidade-SP"; any state other than RS shares one codigo_cidade.
    void empresaEm(const QString& uf)
    {
        auto service = view.injector.get<IDadosEmpresaService>();
        // Starts from the stored company if there is one, so a second call within a test can move
        // it from SP to RS.
        DadosEmpresaDto e = service->getFirst().value_or(DadosEmpresaDto{});
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        e.nome = QStringLiteral("Padaria Teste");
        const QString id = QStringLiteral("cidade-") + uf;
        // The city is stored before the company refers to it, since the DTO below carries just its
        // id. OR IGNORE lets the same state be set twice.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES (?, ?, ?, ?)"),
                     {id, uf == QStringLiteral("RS") ? 4314902 : 3550308, QStringLiteral("Cidade ") + uf, uf});
        e.endereco.cidade = CidadeDto{.base = {.id = id}};
        service->saveOrUpdate(e);
    }

    RootView view;
    // The same object the injector holds, so a test can change paths between two clicks on the add
    // tile.
    std::shared_ptr<Picker> picker;
};

// The barcode dialog: keypad, scanner, whitespace, the product's own codes and the stored ones.
TEST_F(ProdutoSecoesTest, CodigosDeBarrasDoProduto)
{
    comCodigoExistente();
    auto* f = abrir();
    ASSERT_NE(f, nullptr);
    f->codigosBarras()->secao()->setExpanded(true);
    auto* adicionar = f->codigosBarras()->adicionarButton();

    // Keypad keys ("00" too), a backspace below two characters empties; Enter confirms once.
    adicionar->click();
    ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() != nullptr; }));
    ASSERT_NE(teclado(), nullptr);
    // The key goes to the keypad widget while the text is read from the field, which shows that
    // the keypad feeds it.
    QTest::keyClick(teclado(), Qt::Key_7);
    EXPECT_EQ(campoCodigo()->text(), QStringLiteral("7"));
    QTest::keyClick(teclado(), Qt::Key_Backspace);
    EXPECT_EQ(campoCodigo()->text(), QString());
    shots(QStringLiteral("codigo_barras_dialogo"));
    escanear(teclado(), QStringLiteral("7891"));
    ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() == nullptr; }));
    EXPECT_EQ(codigos(f), QStringList{QStringLiteral("7891")});
    EXPECT_TRUE(c(f).formChanged);

    // One row per refusal: the text entered, the message expected and where it appears. With ops
    // true it comes in an error dialog on top; otherwise it is the field's own error text.
    const struct {
        // " 78 91 " loses its spaces and becomes "7891", the code added above, so it counts as a
        // duplicate.
        QString digitado;
        QString mensagem;
        bool ops;
    } recusas[] = {
        {QStringLiteral(" 78 91 "), QStringLiteral("Código de barras já adicionado"), false},
        {QString(), QStringLiteral("Campo obrigatório"), false},
        // Stored with another product, compared exactly.
        {QStringLiteral("ABC123"), QStringLiteral("Código de barras já cadastrado."), true},
    };
    for (const auto& r : recusas) {
        adicionar->click();
        ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() != nullptr; }));
        campoCodigo()->edit()->setFocus();
        // insert() puts the text in as one piece, like a paste, so the blanks arrive together with
        // the digits. For the empty case nothing is entered and the required-field rule answers.
        campoCodigo()->edit()->insert(r.digitado);
        QTest::keyClick(campoCodigo()->edit(), Qt::Key_Return);
        if (r.ops) {
            ASSERT_TRUE(waitUntil([&] { return textoOps() == r.mensagem; })) << r.mensagem.toStdString();
            // The error dialog has to go before the next check, because dialogoCodigo() looks at
            // the top dialog alone.
            responder(QStringLiteral("OK"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return campoCodigo()->errorText() == r.mensagem; })) << r.mensagem.toStdString();
        }
        // A refusal keeps the barcode dialog open with the text still in it, minus any spaces.
        ASSERT_NE(dialogoCodigo(), nullptr);
        EXPECT_EQ(campoCodigo()->text(), QString(r.digitado).remove(QLatin1Char(' ')));
        responder(QStringLiteral("CANCELAR"));
    }
    // Letters too; another case of one of this product's codes is the same code.
    adicionar->click();
    ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() != nullptr; }));
    // Passes although "ABC123" is stored with the other product: the stored codes are compared
    // with case, and this one differs.
    escanear(campoCodigo()->edit(), QStringLiteral("abc123"));
    ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() == nullptr; }));
    EXPECT_EQ(codigos(f), (QStringList{QStringLiteral("7891"), QStringLiteral("abc123")}));

    // Replace: "Alterar", the field empty, its own value accepted.
    f->findChild<QPushButton*>(QStringLiteral("Codigo barras 7891"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() != nullptr; }));
    EXPECT_EQ(campoCodigo()->text(), QString());
    bool alterar = false;
    for (QPushButton* b : dialogoCodigo()->findChildren<QPushButton*>()) alterar = alterar || b->text() == QStringLiteral("ALTERAR");
    EXPECT_TRUE(alterar);
    // The same digits were refused as a duplicate in the loop above. Here they pass because the
    // code being replaced is not held against itself.
    escanear(teclado(), QStringLiteral("7891"));
    ASSERT_TRUE(waitUntil([&] { return dialogoCodigo() == nullptr; }));

    // Delete after the question.
    auto remover = f->findChild<QPushButton*>(QStringLiteral("Codigo barras abc123"))->parentWidget()->findChild<QToolButton*>(
        QStringLiteral("Remover"));
    remover->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    bool pergunta = false;
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>())
        pergunta = pergunta || l->text() == QStringLiteral("Deletar código de barras 'abc123'?");
    EXPECT_TRUE(pergunta);
    responder(QStringLiteral("DELETAR"));
    EXPECT_EQ(codigos(f), QStringList{QStringLiteral("7891")});

    QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("TextForm descricao")), QStringLiteral("Pao de queijo"));
    salvar(f);
    // Counts 1 for "7891". The removed "abc123" must leave no live row, and the other product's
    // "ABC123" is a different text and not part of the list.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_cod_barras WHERE data_hora_deletado IS NULL AND codigo_barra IN "
                                    "('7891', 'abc123')")),
              1);
}

// The fiscal options, the codes' lengths and the production texts.
TEST_F(ProdutoSecoesTest, OpcoesFiscaisEProducao)
{
    empresaEm(QStringLiteral("SP"));
    auto* f = abrir();
    ASSERT_NE(f, nullptr);
    // Captures f by reference, so after f is reassigned the same lambda opens the section of the
    // second form.
    auto fiscal = [&] {
        auto* t = static_cast<ExpansionTileDefault*>(f->fiscal());
        t->setExpanded(true);
        settle();
    };
    fiscal();
    auto* financeiro = f->findChild<QCheckBox*>(QStringLiteral("Produto financeiro"));
    auto* propria = f->findChild<QCheckBox*>(QStringLiteral("Produção própria"));
    ASSERT_TRUE(propria->isVisibleTo(f));
    EXPECT_FALSE(financeiro->isVisibleTo(f));
    // The first form must be gone before the next abrir(), whose wait would otherwise be met by
    // the old page.
    view.router().pop();
    settle();

    empresaEm(QStringLiteral("RS"));
    f = abrir();
    fiscal();
    // Looked up again, since the earlier pointers belong to the page that was popped.
    financeiro = f->findChild<QCheckBox*>(QStringLiteral("Produto financeiro"));
    propria = f->findChild<QCheckBox*>(QStringLiteral("Produção própria"));
    auto* ncm = f->findChild<QLineEdit*>(QStringLiteral("TextForm ncm"));
    EXPECT_TRUE(financeiro->isVisibleTo(f));
    financeiro->click();
    EXPECT_FALSE(propria->isEnabled());
    EXPECT_FALSE(ncm->isEnabled());
    // Unticked first because the two options exclude each other: while one is ticked the other is
    // disabled, and click() on a disabled box does nothing. Own production, unlike the financial
    // option, leaves the NCM enabled.
    financeiro->click();
    propria->click();
    EXPECT_FALSE(financeiro->isEnabled());
    EXPECT_TRUE(ncm->isEnabled());

    // The letter is dropped, leaving 7 digits, one short of the 8 the NCM needs. The EX TIPI gets
    // 1 digit where 2 or 3 are asked, and the CEST 6 where 7 are, so one save attempt raises all
    // three errors.
    QTest::keyClicks(ncm, QStringLiteral("12a34567"));
    EXPECT_EQ(ncm->text(), QStringLiteral("1234567"));
    QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("TextForm ex tipi")), QStringLiteral("1"));
    QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("TextForm cest")), QStringLiteral("123456"));
    f->producaoSecao()->setExpanded(true);
    auto* ingredientes = f->findChild<QPlainTextEdit*>(QStringLiteral("Ingredientes"));
    ingredientes->setFocus();
    QTest::keyClicks(ingredientes, QStringLiteral("Polvilho"));
    // The text reaches the product while it is typed, before any save.
    EXPECT_EQ(c(f).produto.peek()->ingredientes.peek(), QStringLiteral("Polvilho"));
    f->salvarButton()->click();
    settle();
    const QStringList e = erros(f);
    for (const QString& m : {QStringLiteral("NCM deve conter 8 dígitos."), QStringLiteral("EX TIPI deve conter 2 ou 3 dígitos"),
                            QStringLiteral("CEST deve conter 7 dígitos.")})
        EXPECT_TRUE(e.contains(m)) << m.toStdString();
    shot(QStringLiteral("produto_fiscal_producao"));
}

// Platforms in use come from their settings; ticking a different price shows the row's price.
TEST_F(ProdutoSecoesTest, PlataformasDeVendaEPrecoDiferente)
{
    auto* f = abrir();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->plataformas()->isVisibleTo(f));
    EXPECT_FALSE(f->balanca()->isVisibleTo(f));
    view.router().pop();
    settle();

    ativarBase();
    // The catalogue is enabled and the digital menu is not, so just the first of the two blocks
    // may show. iFood gets no settings here and stays hidden as well.
    db().execute(QStringLiteral("INSERT INTO config_catalogo (id_config_catalogo, catalogo_habilitado, menu_digital_habilitado, "
                                "cor_primaria, cor_secundaria) VALUES ('c1', 1, 0, '#000', '#fff')"));
    db().execute(QStringLiteral("INSERT INTO config_balanca_etiquetadora (id_config_balanca_etiquetadora, casas_decimais, "
                                "habilitado_balanca_etiquetadora, modo_utilizacao, modelo_balanca_etiquetadora) VALUES ('b1', 3, 1, 0, 0)"));
    f = abrir();
    ASSERT_TRUE(f->plataformas()->isVisibleTo(f));
    f->plataformas()->secao()->setExpanded(true);
    settle();
    auto* cat = f->plataformas()->bloco(EnumPlataformaVenda::catalogoOnline);
    EXPECT_TRUE(cat->widget->isVisibleTo(f));
    EXPECT_FALSE(f->plataformas()->bloco(EnumPlataformaVenda::iFood)->widget->isVisibleTo(f));
    EXPECT_FALSE(f->plataformas()->bloco(EnumPlataformaVenda::menuDigital)->widget->isVisibleTo(f));
    QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("TextForm descricao")), QStringLiteral("Coxinha"));
    QLineEdit* preco = f->findChild<QLineEdit*>(QStringLiteral("TextForm preco venda"));
    preco->setFocus();
    preco->selectAll();
    // Digits fill in from the cents, so 550 reads as 5,50. Ticking the platform's own price
    // further down starts it from this value.
    QTest::keyClicks(preco, QStringLiteral("550"));
    // Marking the product as sold on the platform is what reveals the price row; its own price can
    // be chosen after that.
    cat->vendido->click();
    settle();
    EXPECT_TRUE(cat->linhaPreco->isVisibleTo(f));
    cat->usarPreco->click();
    settle();
    EXPECT_EQ(cat->preco->text(), QStringLiteral("5,50"));
    // An emptied price stops the save.
    cat->preco->edit()->selectAll();
    QTest::keyClick(cat->preco->edit(), Qt::Key_Delete);
    f->salvarButton()->click();
    settle();
    EXPECT_TRUE(erros(f).contains(QStringLiteral("Formato inválido")));
    // The refused save left the form open, so typing goes on in the same field: 123456 becomes
    // 1.234,56 and is read back as 1234.56 at the end.
    QTest::keyClicks(cat->preco->edit(), QStringLiteral("123456"));
    EXPECT_EQ(cat->preco->text(), QStringLiteral("1.234,56"));

    // The label-scale code: zeros refused, leading zeros dropped.
    ASSERT_TRUE(f->balanca()->isVisibleTo(f));
    f->balanca()->secao()->setExpanded(true);
    f->balanca()->habilitar()->click();
    // Seven characters are typed and six stay, "000123", so the field cuts off the last one and
    // keeps the zeros while editing.
    QTest::keyClicks(f->balanca()->codigo()->edit(), QStringLiteral("0001234"));
    EXPECT_EQ(f->balanca()->codigo()->text(), QStringLiteral("000123"));
    f->balanca()->codigo()->edit()->setText(QStringLiteral("000"));
    f->salvarButton()->click();
    settle();
    EXPECT_TRUE(erros(f).contains(QStringLiteral("O código do produto da balança etiquetadora não pode ser zero.")));
    // Valid because it is not all zeros. It is stored as the number 7, which the last query
    // expects.
    f->balanca()->codigo()->edit()->setText(QStringLiteral("007"));
    settle();
    for (ExpansionTileDefault* t : f->findChildren<ExpansionTileDefault*>()) t->setExpanded(true);
    settle();
    shots(QStringLiteral("produto_secoes"));
    // The whole form, every section open, as it scrolls.
    if (const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR"); !dir.isEmpty())
        for (QScrollArea* a : f->findChildren<QScrollArea*>())
            if (a->widget() && a->widget()->height() > 1000) a->widget()->grab().save(dir + QStringLiteral("/produto_secoes_inteiro.png"));
    // Stored here only: the centralised base goes before the save.
    baseNaTabela(false);
    BaseCentralizadaContext::install(nullptr);
    salvar(f);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_preco_plataforma WHERE preco_venda = 1234.56 AND data_hora_deletado IS NULL")),
              1);
    // Reads the code itself and not a count: contar() hands back the number the query selects.
    EXPECT_EQ(contar(QStringLiteral("SELECT codigo_produto_balanca_etiquetadora FROM produto WHERE descricao = 'Coxinha'")), 7);
}

// Photos: the first is the main one, at most 7 through the editor's count check, removal moves the flag.
TEST_F(ProdutoSecoesTest, FotosDoProduto)
{
    auto* f = abrir();
    ASSERT_NE(f, nullptr);
    auto* fotos = f->fotos();
    // Refers to the controller's own product, so each check sees the current photos. It is valid
    // while the form lives and is not used after salvar().
    auto& p = *c(f).produto.peek();
    // A small PNG made in memory, used both as direct photo data and as the content of the file
    // the picker returns.
    QByteArray png;
    {
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    EXPECT_TRUE(fotos->placeholder()->isVisibleTo(f));
    fotos->adicionarFotos({png, png, png});
    settle();
    ASSERT_EQ(p.fotosVisiveis().size(), 3u);
    EXPECT_TRUE(p.fotosVisiveis()[0]->principal.peek());
    // Adding selects the last new photo, index 2 of three, while the first one holds the main
    // flag.
    EXPECT_EQ(p.indexFotoSelecionada.peek(), 2);
    EXPECT_EQ(fotos->thumbnails().size(), 3);
    ASSERT_NE(fotos->addTile(), nullptr);
    // The main one removed: the next visible one takes the flag and the first is shown.
    fotos->remover(p.fotosVisiveis()[0]);
    settle();
    ASSERT_EQ(p.fotosVisiveis().size(), 2u);
    EXPECT_TRUE(p.fotosVisiveis()[0]->principal.peek());
    EXPECT_EQ(p.indexFotoSelecionada.peek(), 0);
    // The removed photo was never saved, so it leaves the full list too and not just the visible
    // one.
    EXPECT_EQ(p.fotos.size(), 2u);
    fotos->selecionar(1);
    fotos->usarComoPrincipal(p.fotosVisiveis()[1]);
    settle();
    // Choosing photo 1 as main takes the flag from photo 0, so a single photo carries it. The chip
    // shows because the selected photo is now the main one.
    EXPECT_FALSE(p.fotosVisiveis()[0]->principal.peek());
    EXPECT_TRUE(fotos->chipPrincipal()->isVisibleTo(f));

    // Five more files than fit: refused by the editor, nothing added.
    const QString arquivo = workDir() + QStringLiteral("/f.png");
    QFile a(arquivo);
    a.open(QIODevice::WriteOnly);
    a.write(png);
    a.close();
    // Two photos remain, so 6 files would make 8, one over the limit of 7. Repeating one path is
    // enough, as each entry counts as a photo of its own.
    picker->paths = QStringList(6, arquivo);
    fotos->addTile()->click();
    ASSERT_TRUE(waitUntil([&] { return textoOps() == QStringLiteral("Não é possível salvar mais de 7 imagens."); }, 5000));
    responder(QStringLiteral("OK"));
    // After the message the editor hands back to the very same form page, not to a new one.
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage()) == f; }, 5000));
    EXPECT_EQ(p.fotosVisiveis().size(), 2u);
    // 2 + 5 = 7 meets the limit exactly, so this time the editor opens with the images.
    picker->paths = QStringList(5, arquivo);
    fotos->addTile()->click();
    CropImageWidget* crop = nullptr;
    // The editor becomes current before its images are decoded, so the save button is pressed once
    // loading has ended and the status is ready.
    ASSERT_TRUE(waitUntil([&] {
        crop = dynamic_cast<CropImageWidget*>(view.router().currentPage());
        return crop && !crop->controller().loading() && crop->controller().status.peek() == CropStatus::ready;
    }, 5000));
    crop->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.fotosVisiveis().size() == 7u; }, 5000));
    settle();
    // With 7 photos the tile for adding more is gone, whereas it was there with three.
    EXPECT_EQ(fotos->addTile(), nullptr);
    shots(QStringLiteral("produto_fotos"));
    QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("TextForm descricao")), QStringLiteral("Bolo"));
    salvar(f);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_foto WHERE data_hora_deletado IS NULL")), 7);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_foto WHERE principal = 1")), 1);
}

// "Adicionar sabor": dropped flavours go, new ones come with quantity 1, kept ones stay as they were.
TEST_F(ProdutoSecoesTest, AdicionarSaborPelaSelecao)
{
    const ProdutoDto a = produto(QStringLiteral("Sabor A"), 30);
    const ProdutoDto b = produto(QStringLiteral("Sabor B"), 32);
    produto(QStringLiteral("Sabor C"), 34);
    // A multi-flavour product cannot itself be a flavour; it is created to show that the selection
    // list leaves it out.
    produto(QStringLiteral("Outra pizza"), 0, {}, EnumTipoProdutoComposicao::multissabor);
    auto* f = abrir();
    ASSERT_NE(f, nullptr);
    c(f).setMultissaborHabilitado(true);
    // Held across the whole selection: the page must change this object in place, because the
    // final checks read the lines through it.
    auto m = c(f).produto.peek()->multissabor.peek();
    for (const ProdutoDto& s : {a, b}) {
        ProdComposicaoItemDto l;
        // Gives each line base fields of its own, including the id that later tells a kept line
        // from a recreated one.
        l.base = BaseStoreFields().toBaseDtoFields();
        l.produtoItem = std::make_shared<ProdutoDto>(s);
        l.qtd = 1;
        m->produtosComposicao.append(l);
    }
    // Copied before the selection changes the list.
    const auto idB = m->produtosComposicao.items()[1].base.id;
    // The lines were appended straight to the model, so the widget has to be told to show them.
    f->multissabor()->atualizar();
    f->multissabor()->adicionarSaborButton()->click();
    ProdutoSelecionarPage* sel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sel = dynamic_cast<ProdutoSelecionarPage*>(view.router().currentPage());
        return sel && sel->bodyState() == QStringLiteral("rows");
    }, 5000));
    QStringList listados;
    for (const auto& l : sel->controller().produtosDisplayed.items()) listados << l->produto.descricao.value_or(QString());
    EXPECT_EQ(listados, (QStringList{QStringLiteral("Sabor A"), QStringLiteral("Sabor B"), QStringLiteral("Sabor C")}));
    EXPECT_NE(sel->fab(), nullptr);
    auto* lista = sel->listView();
    lista->setFocus();
    // The products start at row 1 of the view, so A, B and C sit at rows 1, 2 and 3. Space toggles
    // a row: A, already chosen, is dropped, C is added and B is left alone.
    for (int row : {1, 3}) {
        lista->setCurrentIndex(lista->model()->index(row, 0));
        QTest::keyClick(lista, Qt::Key_Space);
    }
    sel->confirmarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage()) == f; }, 5000));
    settle();
    const auto& linhas = m->produtosComposicao.items();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].produtoItem->descricao, QStringLiteral("Sabor B"));
    // The same id proves that the line of B was kept and not removed and built again. It moves to
    // index 0 because A is gone, and C follows it.
    EXPECT_EQ(linhas[0].base.id, idB);
    EXPECT_EQ(linhas[1].produtoItem->descricao, QStringLiteral("Sabor C"));
    EXPECT_EQ(linhas[1].qtd, 1.0);
    EXPECT_TRUE(c(f).formChanged);
}

}  // namespace secoes_teste
