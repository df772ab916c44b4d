/*
 * Tests the product search field that suggests matches while the user types and selects one with
 * Enter. The fixture supplies a catalogue of three products and a counting search function; make
 * puts them into the field's options unless the test brings its own. Keys sent to the line edit
 * lead to a search after a pause, or at once to a selection on Enter, and the result is read from
 * the suggestion box, from escolhidos or from the error dialog.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "component_test.h"
#include "modules/produto/components/busca/buscar_produto_text_form_field.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/components/dialogs/message_dialogs.h"

namespace {

// Builds a product with a fixed group, subgroup and unit, so that the expected lines in the tests
// differ only by barcode and stock.
ProdutoDto produtoDeBusca(const QString& descricao, QStringList codigos = {}, double estoque = 0, int casas = 0)
{
    ProdutoDto p;
    p.descricao = descricao;
    p.prodGrupo->descricao = QStringLiteral("Bebidas");
    p.prodSubgrupo->descricao = QStringLiteral("Refrigerantes");
    p.prodUnidade->descricao = QStringLiteral("UN");
    for (const QString& c : codigos) p.codigosBarras.items().emplace_back(c);
    p.qtdEstoque = estoque;
    p.numeroCasasDecimaisEstoque = casas;
    return p;
}

class BuscarProdutoTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // The names are chosen for their hits: "coca" matches two products, a full barcode one and
        // "pepsi" none.
        catalogo = {produtoDeBusca(QStringLiteral("Coca-Cola 2L"), {QStringLiteral("7894900011517")}),
                    produtoDeBusca(QStringLiteral("Coca-Cola Lata"), {QStringLiteral("7894900010015")}),
                    produtoDeBusca(QStringLiteral("Guaraná 2L"), {QStringLiteral("7891991000833")})};
    }

    BuscarProdutoTextFormField* make(BuscarProdutoTextFormField::Options o = {})
    {
        // Only the gaps are filled, so a test that sets onSelected or search keeps its own.
        if (!o.onSelected) o.onSelected = [this](const ProdutoDto& p) { escolhidos << p.descricao.value_or(QString()); };
        if (!o.search) o.search = [this](const QString& text) {
            ++buscas;
            std::vector<ProdutoDto> out;
            for (const ProdutoDto& p : catalogo) {
                // An empty text is contained in every description, so a blank search here would
                // return all three products. Tests with blanks thus show that the field itself
                // stops them.
                bool hit = p.descricao->contains(text.trimmed(), Qt::CaseInsensitive);
                for (const auto& c : p.codigosBarras) hit = hit || c.codigoBarra->contains(text.trimmed());
                if (hit) out.push_back(p);
            }
            return out;
        };
        auto* f = new BuscarProdutoTextFormField(std::move(o), &host);
        // Creates a new layout every time, so the host must not have one yet; a test that calls
        // make repeatedly has to clear the host first.
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(f);
        layout->addStretch();
        // The focus checks need an active window, since a widget in an inactive one does not
        // report focus.
        host.activateWindow();
        settle();
        return f;
    }

    // Returns the text of the error dialog and closes it, or an empty string if none appears in
    // time. The text is copied before OK is clicked, and the wait afterwards leaves no modal open
    // for the next step.
    QString errorShown()
    {
        if (!waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; })) return {};
        auto* d = qobject_cast<ErrorDialog*>(top());
        const QString text = qobject_cast<QLabel*>(d->content())->text();
        findIn<QPushButton>(d, QStringLiteral("BtnOkErrorDialog"))->click();
        waitUntil([] { return ModalRoute::top() == nullptr; });
        return text;
    }

    std::vector<ProdutoDto> catalogo;
    QStringList escolhidos;
    // Number of calls to the default search, used to show that keys are bundled.
    int buscas = 0;
};

// Needs no window because linhas is a static function of product, typed text and the stock flag.
TEST(BuscarProdutoLinhas, GroupBarcodeAndStockLines)
{
    struct Case {
        const char* name;
        ProdutoDto p;
        QString texto;
        bool estoque;
        QStringList expected;
    };
    const QString gs = QStringLiteral("Bebidas - Refrigerantes");
    // A barcode holding the typed text wins: "22" picks "7222" over "111". With no match the first
    // barcode that is not blank is taken. Stock uses the product's decimal places with Brazilian
    // separators, so 1234.5 with three places gives "1.234,500".
    const std::vector<Case> cases = {
        {"first barcode without a match", produtoDeBusca("A", {"111", "222"}), "x", false, {gs, "111"}},
        {"the barcode holding the digits", produtoDeBusca("A", {"111", "7222"}), "22", false, {gs, "7222"}},
        {"blank barcodes skipped", produtoDeBusca("A", {"  ", "333"}), "x", false, {gs, "333"}},
        {"no barcode", produtoDeBusca("A"), "x", false, {gs}},
        {"stock with three places", produtoDeBusca("A", {}, 1234.5, 3), "x", true, {gs, "Estoque: 1.234,500 UN"}},
        {"stock without places", produtoDeBusca("A", {}, 12, 0), "x", true, {gs, "Estoque: 12 UN"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuscarProdutoTextFormField::linhas(c.p, c.texto, c.estoque), c.expected) << c.name;
}

TEST_F(BuscarProdutoTest, SuggestionsFollowThePauseAndPickOne)
{
    auto* f = make();
    f->edit()->setFocus();
    QTest::keyClicks(f->edit(), QStringLiteral("   "));
    settle();
    // Gives a search time to start; the count must still be zero because the text is only spaces.
    QTest::qWait(350);
    EXPECT_EQ(buscas, 0);
    EXPECT_FALSE(f->suggestionBox()->isVisible());

    f->edit()->clear();
    QTest::keyClicks(f->edit(), QStringLiteral("coca"));
    EXPECT_EQ(buscas, 0) << "asked before the pause";
    ASSERT_TRUE(waitUntil([&] { return f->suggestionBox()->isVisible(); }));
    EXPECT_EQ(buscas, 1) << "one search for the whole burst of keys";
    ASSERT_EQ(f->suggestionBox()->count(), 2);
    EXPECT_EQ(f->suggestionBox()->item(1)->text(), QStringLiteral("Coca-Cola Lata"));
    shot(&host, QStringLiteral("buscar_produto_sugestoes"));

    // Down, Down, Enter picks the second; the text becomes its description.
    QTest::keyClick(f->edit(), Qt::Key_Down);
    QTest::keyClick(f->edit(), Qt::Key_Down);
    QTest::keyClick(f->edit(), Qt::Key_Return);
    EXPECT_EQ(escolhidos, QStringList{QStringLiteral("Coca-Cola Lata")});
    EXPECT_EQ(f->edit()->text(), QStringLiteral("Coca-Cola Lata"));
    EXPECT_FALSE(f->suggestionBox()->isVisible());

    f->edit()->clear();
    QTest::keyClicks(f->edit(), QStringLiteral("pepsi"));
    ASSERT_TRUE(waitUntil([&] { return f->suggestionBox()->isVisible(); }));
    // An empty result still opens the box, with one row that carries the message.
    ASSERT_EQ(f->suggestionBox()->count(), 1);
    EXPECT_EQ(f->suggestionBox()->item(0)->text(), QStringLiteral("Nenhum produto encontrado."));
}

// Enter follows the typing directly, so the field cannot rely on suggestions being open already.
TEST_F(BuscarProdutoTest, EnterSelectsOnlyAnUnambiguousText)
{
    struct Case {
        QString typed;
        QString chosen;
        QString error;
    };
    // The three spaces expect the "none found" message. Had the field passed them to the search,
    // three hits would have led to the "more than one" message.
    const std::vector<Case> cases = {
        {QStringLiteral("7891991000833"), QStringLiteral("Guaraná 2L"), QString()},
        {QStringLiteral("coca"), QString(), QStringLiteral("Mais de um produto encontrado.\nSelecione qual deseja inserir.")},
        {QStringLiteral("pepsi"), QString(), QStringLiteral("Nenhum produto encontrado.")},
        {QStringLiteral("   "), QString(), QStringLiteral("Nenhum produto encontrado.")},
    };
    auto* f = make();
    for (const Case& c : cases) {
        escolhidos.clear();
        f->edit()->clear();
        f->edit()->setFocus();
        QTest::keyClicks(f->edit(), c.typed);
        QTest::keyClick(f->edit(), Qt::Key_Return);
        if (c.error.isEmpty()) {
            settle();
            EXPECT_EQ(ModalRoute::top(), nullptr) << c.typed.toStdString();
        } else {
            EXPECT_EQ(errorShown(), c.error) << c.typed.toStdString();
        }
        EXPECT_EQ(escolhidos, c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen}) << c.typed.toStdString();
        // A selection replaces the typed text by the description; after an error the typed text
        // stays for correction.
        EXPECT_EQ(f->edit()->text(), c.chosen.isEmpty() ? c.typed : c.chosen);
        EXPECT_TRUE(waitUntil([&] { return f->edit()->hasFocus(); })) << "focus back after " << c.typed.toStdString();
    }
}

// This barcode would select a product by default, so the empty escolhidos shows that onSubmit took
// over completely.
TEST_F(BuscarProdutoTest, CallerSubmitReplacesTheDefault)
{
    QStringList submetidos;
    BuscarProdutoTextFormField::Options o;
    o.onSubmit = [&](const QString& t) { submetidos << t; };
    auto* f = make(std::move(o));
    f->edit()->setFocus();
    QTest::keyClicks(f->edit(), QStringLiteral("7891991000833"));
    QTest::keyClick(f->edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(submetidos, QStringList{QStringLiteral("7891991000833")});
    EXPECT_TRUE(escolhidos.isEmpty());
    EXPECT_EQ(ModalRoute::top(), nullptr);
}

TEST_F(BuscarProdutoTest, ButtonsFollowTheStateAndTheGivenActions)
{
    struct Case {
        bool enabled, cadastrar, limpar;
        bool cadastrarShown, removerShown;
    };
    // The register button needs an enabled field and its action, the remove button a disabled
    // field and its action, so the two never show together.
    const std::vector<Case> cases = {
        {true, true, true, true, false},
        {true, false, true, false, false},
        {false, true, true, false, true},
        {false, true, false, false, false},
    };
    int cadastros = 0, limpezas = 0;
    for (const Case& c : cases) {
        // The layout goes first because make installs a new one; then the field of the previous
        // case is deleted.
        delete host.layout();
        for (QWidget* w : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        BuscarProdutoTextFormField::Options o;
        o.enabled = c.enabled;
        if (c.cadastrar) o.onCadastrar = [&] { ++cadastros; };
        if (c.limpar) o.onClear = [&] { ++limpezas; };
        auto* f = make(std::move(o));
        EXPECT_EQ(f->cadastrarButton()->isVisible(), c.cadastrarShown);
        EXPECT_EQ(f->removerButton()->isVisible(), c.removerShown);
        // Without focus of its own, a click on the button leaves the cursor in the line edit.
        EXPECT_EQ(f->cadastrarButton()->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(f->edit()->isReadOnly(), !c.enabled);
        if (c.cadastrarShown) f->cadastrarButton()->click();
        if (c.removerShown) f->removerButton()->click();
    }
    // Only the first case clicks the register button and only the third the remove button.
    EXPECT_EQ(cadastros, 1);
    EXPECT_EQ(limpezas, 1);
}

TEST_F(BuscarProdutoTest, ValidationAndFailingSelection)
{
    BuscarProdutoTextFormField::Options o;
    o.validator = [](const QString& t) -> std::optional<QString> {
        // Accepts an empty text, so the "Campo obrigatório" message below comes from the field's
        // own check, which runs before this validator.
        if (t == QStringLiteral("x")) return QStringLiteral("Produto não informado.");
        return std::nullopt;
    };
    o.onSelected = [](const ProdutoDto&) { throw std::runtime_error("Produto inativo."); };
    auto* f = make(std::move(o));
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->errorText(), QStringLiteral("Campo obrigatório"));
    f->edit()->setText(QStringLiteral("x"));
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->errorText(), QStringLiteral("Produto não informado."));
    f->edit()->setText(QStringLiteral("Guaraná"));
    EXPECT_TRUE(f->validate());

    // Calls the field's handler directly, without typing; the exception thrown by the caller's
    // function has to end up as the text of the error dialog.
    f->onSelected(catalogo[2]);
    EXPECT_EQ(errorShown(), QStringLiteral("Produto inativo."));
}

}  // namespace
