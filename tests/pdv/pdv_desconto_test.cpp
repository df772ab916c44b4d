// Discounts of an item and of the sale against the operator's limit (real permission row and
// operators in the database, a scripted supervisor), the discount dialog offscreen, and the
// sale's note.
#include "pdv_test_support.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "app_controller.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "modules/pdv/components/desconto_dialog.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "modules/pdv/pdv_complementos_tipos.h"
#include "modules/pdv/pdv_controller_desconto.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "utilvano/extensions/double_extension.h"

using namespace pdv_test;

namespace {

// Gives the message validar() refuses with, or an empty string when it accepts the record, so
// accepted and refused cases share one comparison.
QString recusaDe(const DescontoDto& d) { return falha([&] { d.validar(); }); }

// ---- the record ----

TEST(DescontoDtoTest, EachSetterKeepsReaisAndPercentTogether)
{
    // The enumerators share their names with the expected figures in the struct below. In the
    // table and in the loop's comparisons a bare name is the setter to call, while c.reais and the
    // like are the figures to expect.
    enum Campo { percentual, reais, liquido };
    const struct {
        const char* nome;
        double total;
        Campo campo;
        // The input for the setter that campo picks. The three fields after it are what the record
        // must show once that one call has recomputed the others: a net of 45 on 50 gives 5.00 and
        // 10%, and 10.00 on 33.33 gives 30.0030003...%, kept as 30.003.
        double valor;
        double reais, percentual, liquido;
    } casos[] = {
        {"new subtotal", 50, liquido, 45, 5, 10, 45},
        {"reais kept to 5 places of percent", 33.33, reais, 10, 10, 30.003, 23.33},
        {"percent rounds the reais to the cent", 3, percentual, 0.10, 0, 0.1, 3},
        {"percent of a base", 80, percentual, 12.5, 10, 12.5, 70},
        {"zero base has no percent", 0, reais, 5, 5, 0, -5},
        {"zero base, percent", 0, percentual, 10, 0, 10, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new record for each case, with both figures at zero, so no case inherits what the
        // previous setter computed.
        DescontoDto d(c.total, 0, 0);
        if (c.campo == percentual) d.setDescontoPercentual(c.valor);
        else if (c.campo == reais) d.setDescontoReais(c.valor);
        else d.setValorTotalLiquido(c.valor);
        EXPECT_DOUBLE_EQ(d.descontoReais(), c.reais);
        EXPECT_DOUBLE_EQ(d.descontoPercentual(), c.percentual);
        EXPECT_DOUBLE_EQ(d.valorTotalLiquido(), c.liquido);
        // With a base of zero the percentage would come from a division by zero. It must stay an
        // ordinary number, because it is shown, compared with the limit and stored. The net is not
        // clamped, hence the -5 expected for 5.00 off nothing.
        EXPECT_FALSE(std::isnan(d.descontoPercentual()));
    }
}

// The order matters when several rules fail at once, as only the first message is seen: the range
// of the reais, then the range of the percentage, then the one-cent minimum. So -1% with zero
// reais gets the percentage message, not the cent one.
TEST(DescontoDtoTest, ValidationRefusesInItsOrder)
{
    const QString reais50 = QStringLiteral("Desconto em reais deve ser maior ou igual a zero e menor que ") +
                            DoubleExtension::money(50) + QStringLiteral(".");
    const QString percentual = QStringLiteral("Desconto percentual deve ser maior ou igual a zero e menor que cem.");
    const QString centavo = QStringLiteral("Desconto em reais deve ser maior ou igual a um centavo.");
    const struct {
        const char* nome;
        // Handed straight to the constructor, which keeps both figures as given. That allows pairs
        // the setters would not produce, such as 10.00 of 50.00 with 100%, and so reaches each
        // rule separately.
        double total, reais, pct;
        QString esperado;
    } casos[] = {
        {"the whole amount (both figures wrong, reais first)", 50, 50, 100, reais50},
        {"negative reais", 50, -1, -2, reais50},
        {"percent at 100 with reais in range", 50, 10, 100, percentual},
        {"negative percent", 50, 0, -1, percentual},
        {"below a cent", 3, 0, 0.1, centavo},
        {"zero removes the discount", 50, 0, 0, QString()},
        {"just under the amount", 50, 49.99, 99.98, QString()},
        {"zero base skips the reais bound", 0, 5, 0, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(recusaDe(DescontoDto(c.total, c.reais, c.pct)), c.esperado);
    }

    // The callback must fire on a real change of kind only. Three calls follow, but the first
    // repeats the starting kind and the last repeats the second, so one entry is expected.
    DescontoDto d(10, 0, 0);
    QStringList mudancas;
    d.onTipoDescontoChanged = [&](TipoDesconto t) { mudancas << TipoDescontoTexto::nome(t); };
    d.setTipoDesconto(TipoDesconto::DescontoPercentual);  // already so: not a change
    d.setTipoDesconto(TipoDesconto::DescontoReais);
    d.setTipoDesconto(TipoDesconto::DescontoReais);
    EXPECT_EQ(mudancas, QStringList{QStringLiteral("TipoDesconto.DescontoReais")});
}

// ---- the checks ----

// The discount dialog and the supervisor, scripted; every call recorded.
class DescontoUiFake : public IPdvDescontoUi {
public:
    // What the operator types; absent, the dialog is cancelled.
    std::function<void(DescontoDto&)> digitar;
    // Answers are taken from the front, one for each request. When the queue is empty the
    // supervisor refuses, so a request the test did not plan for cannot let a discount through.
    std::deque<bool> supervisor;
    // In order of arrival: "dialogo" for each opening of the dialog, "details | message" for each
    // request to the supervisor. An empty list proves that a refusal came before anything was
    // shown.
    QStringList chamadas;
    // The record as the controller handed it over, copied before digitar edits it, so a test can
    // check what the dialog would start from.
    std::optional<DescontoDto> inicial;
    std::optional<EnumTipoAutenticacao> tipo;

    QCoro::Task<std::optional<DescontoDto>> informarDesconto(DescontoDto dto) override
    {
        chamadas << QStringLiteral("dialogo");
        inicial = dto;
        if (!digitar) co_return std::nullopt;
        digitar(dto);
        // Checked before it is returned, so a refused record leaves as an exception and never
        // reaches the controller as a result.
        dto.validar();
        co_return dto;
    }
    // The texts come in by value, so they belong to the coroutine and do not depend on the
    // caller's strings.
    QCoro::Task<bool> solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao t) override
    {
        chamadas << detalhes + QStringLiteral(" | ") + mensagem;
        tipo = t;
        bool ok = false;
        if (!supervisor.empty()) {
            ok = supervisor.front();
            supervisor.pop_front();
        }
        co_return ok;
    }
};

// Joins the controller to a real AppController that reads operators and permissions through the
// services, so the limit and the administrator rule are the program's own. Just the dialog and the
// supervisor are scripted.
class PdvDescontoTest : public PdvFixture {
protected:
    // The order counts: the AppController and its sources exist before the controller is given
    // functions that use them, and the sale is read last, from the controller novoController() has
    // just made.
    void SetUp() override
    {
        PdvFixture::SetUp();
        app = std::make_shared<AppController>(appConfig);
        // The lambdas hold their own references to the services and do not capture the fixture.
        app->fontes.semOperadores = [o = operadores] { return o->getAll().empty(); };
        app->fontes.permissoes = [p = permissoes] { return p->getFirst(); };
        admin = operador(QStringLiteral("ana"), EnumFuncaoOperador::admin);
        caixa = operador(QStringLiteral("joana"), EnumFuncaoOperador::caixa);
        novoController();
        // A weak reference, so the controller's functions do not keep the AppController alive
        // after TearDown lets it go. They use it without testing for null, so app must be set
        // whenever a check runs.
        std::weak_ptr<AppController> a = app;
        controller->setDesconto({[a] { return a.lock()->operadorAdmin(); },
                                 [a]() -> QCoro::Task<double> {
                                     // The strong reference sits in the coroutine's frame and
                                     // keeps the AppController alive while the limit is awaited.
                                     // The capture is read once, before the first suspension.
                                     auto c = a.lock();
                                     auto t = c->descontoMaximoPorOperadorCaixa();
                                     co_return co_await std::move(t);
                                 }});
        controller->setDescontoUi(&descontoUi);
        venda = controller->venda.peek();
    }
    // The fixture's references to the sale and the AppController are dropped first, so this class
    // no longer holds them while the base fixture tears itself down.
    void TearDown() override
    {
        venda.reset();
        app.reset();
        PdvFixture::TearDown();
    }
    // Returns the record as saveOrUpdate gives it back, and that is the one a test sets as the
    // logged-in operator. The login serves as the name too.
    OperadorDto operador(const QString& login, EnumFuncaoOperador funcao)
    {
        OperadorDto o;
        o.nome = login;
        o.login = login;
        o.senha = QStringLiteral("1234");
        o.funcao = funcao;
        return operadores->saveOrUpdate(o);
    }
    // The permission row as the company keeps it.
    void limite(bool validar, double maximo)
    {
        // Starts from the stored row and changes two fields, so the other permissions keep their
        // values. With no row yet it starts from the defaults.
        PermissoesDto p = permissoes->getFirst().value_or(PermissoesDto{});
        p.validarDesconto = validar;
        p.valorMaximoDesconto = maximo;
        permissoes->saveOrUpdate(p);
    }
    // Adds one line to the current sale and returns the same object, so what a test writes on it
    // counts in the sale's totals. A complement's price joins the line's gross: 90.00 with an
    // add-on of 10.00 makes 100.00.
    VendaItemPtr item(const QString& id, double preco, double qtd = 1, std::optional<double> complemento = std::nullopt)
    {
        ProdutoVenda p;
        p.id = id;
        p.descricao = QStringLiteral("Produto ") + id;
        p.unidadeDescricao = QStringLiteral("UN");
        p.unidadeNumeroCasasDecimais = 0;
        p.precoVenda = preco;
        std::vector<ComplementoItemPtr> adicionais;
        if (complemento)
            adicionais.push_back(std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
                .descricao = QStringLiteral("Bacon"), .descricaoComplemento = QStringLiteral("Adicionais"),
                .idComplemento = QStringLiteral("g1"), .limiteMaximo = 3, .preco = complemento, .selecionado = true}));
        auto i = VendaItemStoreFactory::novo(p, qtd, venda->base.peek().id.value_or(QString()), std::move(adicionais));
        venda->adicionarItem(i);
        return i;
    }
    // Two flavours of one line beside the sale's other items.
    ComposicaoPtr meioAMeio(double preco1, double preco2)
    {
        auto c = std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
            .descricao = QStringLiteral("Pizza"), .idProduto = QStringLiteral("pizza"), .qtd = 1});
        // Each flavour is an item of the sale in its own right, with half a unit, linked to the
        // composition in both directions. The product id comes from the price, so two equal prices
        // give two flavours with the same id.
        for (double preco : {preco1, preco2}) {
            auto i = item(QStringLiteral("sabor%1").arg(preco), preco, 0.5);
            i->composicao = c;
            c->itens.add(i);
        }
        return c;
    }
    // Asks for a percentage the way the dialog would: from the item's current figures, with the
    // percentage setter also fixing the reais. Nothing is applied. A task that yields no value
    // within 5 seconds counts as not allowed.
    bool verificaItem(const VendaItemPtr& i, double pct)
    {
        DescontoDto d = PdvController::descontoDoItem(*i);
        d.setDescontoPercentual(pct);
        auto out = startTask(controller->verificaDescontoItem(i, d));
        waitUntil([&] { return out->done; }, 5000);
        return out->value.value_or(false);
    }
    // The same for the sale, whose base already has the items' discounts taken off.
    bool verificaVenda(double pct)
    {
        DescontoDto d = controller->descontoDaVenda();
        d.setDescontoPercentual(pct);
        auto out = startTask(controller->verificaDescontoVenda(d));
        waitUntil([&] { return out->done; }, 5000);
        return out->value.value_or(false);
    }

    std::shared_ptr<AppController> app;
    std::shared_ptr<OperadorService> operadores = std::make_shared<OperadorService>();
    std::shared_ptr<PermissoesService> permissoes = std::make_shared<PermissoesService>();
    OperadorDto caixa, admin;
    DescontoUiFake descontoUi;
    // The sale the controller held at the end of SetUp. A test that makes the controller load or
    // replace its sale must read it again before calling item().
    VendaStorePtr venda;
};

// An operator under the check is refused if the percentage asked for is above the limit, or if all
// the sale's discounts in reais together exceed the limit's share of the gross. Lowering a
// discount already in force passes either way.
TEST_F(PdvDescontoTest, ItemCheckCountsEveryDiscountOfTheSaleAndThePercentItself)
{
    enum Quem { ninguem, oCaixa, oAdmin };
    const struct {
        const char* nome;
        bool validar;
        Quem logado;
        // All three are percentages: the item's discount in force, the sale's in force, and the
        // one asked for. For 6% on the sale and 9% asked: 9.00 on the item plus 6% of the
        // remaining 191.00, 11.46, is 20.46 and over 20.00. With 5% asked it is 5.00 + 11.70 =
        // 16.70 and passes.
        double atualItem, descontoVenda, novo;
        bool permitido;
    } casos[] = {
        {"check off", false, oCaixa, 0, 0, 50, true},
        {"administrator", true, oAdmin, 0, 0, 50, true},
        {"at the limit", true, oCaixa, 0, 0, 10, true},
        {"percent above the limit", true, oCaixa, 0, 0, 10.5, false},
        {"lowering a discount above the limit", true, oCaixa, 15, 0, 12, true},
        {"the sale's discount pushes the total over", true, oCaixa, 0, 6, 9, false},
        {"with the sale's discount, still within", true, oCaixa, 0, 6, 5, true},
        // Nobody logged in while operators exist is not an administrator here.
        {"nobody logged in", true, ninguem, 0, 0, 10.5, false},
    };
    // 200.00 of gross and add-ons: the limit of 10% is 20.00.
    const VendaItemPtr a = item(QStringLiteral("a"), 50, 2);
    item(QStringLiteral("b"), 90, 1, 10);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        limite(c.validar, 10);
        app->operador = c.logado == oCaixa ? std::optional(caixa) : c.logado == oAdmin ? std::optional(admin) : std::nullopt;
        // The items are shared by all the cases, so both percentages are written each time, zeros
        // included. Otherwise the 15% of one case would turn the next into a lowering.
        action([&] {
            a->descontoPercentual = c.atualItem;
            venda->descontoPercentual = c.descontoVenda;
        });
        EXPECT_EQ(verificaItem(a, c.novo), c.permitido);
        EXPECT_DOUBLE_EQ(a->descontoPercentual.peek(), c.atualItem);  // the check changes nothing
    }
}

// The items' discounts use up part of the same allowance of 20.00. With 10.00 already on item a,
// 8% of the remaining 190.00 is 15.20 and the sum of 25.20 is refused, although 8% is below the
// limit. 5% gives 9.50, and 19.50 passes.
TEST_F(PdvDescontoTest, SaleCheckComparesOnlyTheReaisWithTheLimit)
{
    const struct {
        const char* nome;
        double itemA, atualVenda, novo;
        bool permitido;
    } casos[] = {
        {"within the limit", 0, 0, 10, true},
        {"above it", 0, 0, 10.5, false},
        {"items already carry 5% of the gross", 10, 0, 8, false},
        {"items' discounts leave room", 10, 0, 5, true},
        {"lowering", 0, 12, 11, true},
    };
    const VendaItemPtr a = item(QStringLiteral("a"), 50, 2);
    item(QStringLiteral("b"), 90, 1, 10);
    limite(true, 10);
    app->operador = caixa;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        action([&] {
            a->descontoPercentual = c.itemA;
            venda->descontoPercentual = c.atualVenda;
        });
        EXPECT_EQ(verificaVenda(c.novo), c.permitido);
    }
    // The limit is read anew at every check.
    limite(false, 10);
    EXPECT_TRUE(verificaVenda(50));
}

TEST_F(PdvDescontoTest, ACompositionIsCheckedWithAllItsFlavoursDiscounted)
{
    // 20.00 of gross: 2.00 allowed. 9% on the whole line (0.90) and 7% on the sale (1.34) is
    // 2.24; with one flavour alone it would seem 1.82 and pass unasked.
    const ComposicaoPtr c = meioAMeio(10, 10);
    item(QStringLiteral("c"), 10);
    limite(true, 10);
    app->operador = caixa;
    action([&] { venda->descontoPercentual = 7; });
    const VendaItemPtr sabor = c->itensVivos().front();
    EXPECT_FALSE(verificaItem(sabor, 9));
    // 4% on the whole line is 0.40 and 7% of the remaining 19.60 is 1.37. The 1.77 stays under the
    // 2.00 allowed.
    EXPECT_TRUE(verificaItem(sabor, 4));

    // Applying sets the percentage on every flavour, before the split looks the product up
    // (not listed here: the look-up fails and the caller shows it).
    DescontoDto d = PdvController::descontoDoItem(*sabor);
    // The record for one flavour is built on the whole line: two halves at 10.00 make 10.00, not
    // the flavour's 5.00.
    EXPECT_DOUBLE_EQ(d.valorTotal(), 10);
    d.setDescontoPercentual(9);
    EXPECT_EQ(falha([&] { controller->setDescontoItem(d, sabor); }),
              QStringLiteral("Produto multissabor não encontrado entre os produtos listados."));
    for (const auto& i : c->itensVivos()) EXPECT_DOUBLE_EQ(i->descontoPercentual.peek(), 9);
    EXPECT_DOUBLE_EQ(c->descontoPercentual(), 9);
    // 8% would still be over: 0.80 plus 7% of 19.20, 1.34, is 2.14 against 2.00. The next check
    // can pass only as a lowering of the 9% now in force.
    EXPECT_DOUBLE_EQ(c->descontoReais(), 0.9);
    // Lowering from there is compared with the line's figures, not one flavour's.
    EXPECT_TRUE(verificaItem(sabor, 8));
}

TEST_F(PdvDescontoTest, ApplyingToAMultiFlavourLineSplitsItAgain)
{
    catalogo();
    carregar();
    PdvComplementosServicos complementos;
    complementos.composicao = std::make_shared<ProdComposicaoService>(nullptr);
    controller->setComplementos(std::move(complementos));
    // Read again after the products are loaded, so that item() adds to the sale the controller
    // holds now.
    venda = controller->venda.peek();
    auto c = std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
        .descricao = QStringLiteral("Pizza meio a meio"), .idProduto = pizza, .qtd = 1});
    // Uneven parts on purpose: the rule divides in halves, so 0.3 and 0.7 turning into 0.5 each
    // proves that the split was done again.
    for (auto [preco, qtd] : {std::pair{40.0, 0.3}, std::pair{50.0, 0.7}}) {
        auto i = item(QStringLiteral("sabor%1").arg(preco), preco, qtd);
        i->composicao = c;
        c->itens.add(i);
    }
    DescontoDto d = PdvController::descontoDoItem(*c->itensVivos().front());
    d.setDescontoPercentual(10);
    // Only the first flavour is passed in. The controller reaches the others through its
    // composition.
    controller->setDescontoItem(d, c->itensVivos().front());
    // Split again by the product's rule (here in halves) with the new percentage on each.
    for (const auto& i : c->itensVivos()) {
        EXPECT_DOUBLE_EQ(i->descontoPercentual.peek(), 10);
        EXPECT_DOUBLE_EQ(i->qtd.peek(), 0.5);
    }
    // Halves of 40.00 and 50.00 make 45.00, less 10% is 40.50. With the old parts it would be
    // 12.00 + 35.00 = 47.00, or 42.30 net. Rounded first, as the flavours are added up as doubles.
    EXPECT_DOUBLE_EQ(DoubleExtension::toRound(c->valorTotalLiquido(), 2), 40.5);
}

TEST_F(PdvDescontoTest, AboveTheLimitTheSupervisorDecides)
{
    const VendaItemPtr a = item(QStringLiteral("a"), 50, 2);
    limite(true, 10);
    app->operador = caixa;
    descontoUi.digitar = [](DescontoDto& d) { d.setDescontoPercentual(20); };
    const QString pedido = QStringLiteral("Desconto máximo excedido. | Desconto máximo excedido.");

    // Refused: nothing applied. Authorised: applied, the reais following the percentage.
    descontoUi.supervisor = {false, true};
    // An empty string from rodar() means no error was raised. A supervisor's refusal is not an
    // error: the discount is simply not applied.
    EXPECT_EQ(rodar(controller->descontoItem(a)), QString());
    EXPECT_DOUBLE_EQ(a->descontoPercentual.peek(), 0);
    EXPECT_EQ(rodar(controller->descontoItem(a)), QString());
    EXPECT_DOUBLE_EQ(a->descontoPercentual.peek(), 20);
    EXPECT_DOUBLE_EQ(a->descontoReais(), 20);
    EXPECT_EQ(descontoUi.chamadas.count(pedido), 2);
    EXPECT_EQ(descontoUi.tipo, EnumTipoAutenticacao::descontoItem);
    EXPECT_DOUBLE_EQ(descontoUi.inicial->valorTotal(), 100);
    // This is the record of the second opening. It still starts from zero because the first
    // attempt was refused.
    EXPECT_DOUBLE_EQ(descontoUi.inicial->descontoPercentual(), 0);
    EXPECT_EQ(descontoUi.inicial->tipoDesconto(), TipoDesconto::DescontoPercentual);

    // The sale's discount, typed in reais: stored as a percentage of 5 places.
    descontoUi.chamadas.clear();
    // 7.77 of 80.00 is below 10% on its own, but together with the item's 20.00 it is far above
    // the 10.00 allowed on a gross of 100.00, so the supervisor is asked.
    descontoUi.supervisor = {true};
    descontoUi.digitar = [](DescontoDto& d) { d.setDescontoReais(7.77); };
    // Started by hand rather than with rodar(), because the boolean result is needed here: true
    // says the discount was applied.
    auto out = startTask(controller->alterarDescontoVenda(descontoUi));
    waitUntil([&] { return out->done; }, 5000);
    EXPECT_TRUE(out->value.value_or(false));
    EXPECT_EQ(descontoUi.chamadas, (QStringList{QStringLiteral("dialogo"), pedido}));
    EXPECT_EQ(descontoUi.tipo, EnumTipoAutenticacao::descontoVenda);
    EXPECT_DOUBLE_EQ(venda->descontoPercentual.peek(), 9.7125);  // 7.77 of the base of 80.00
    // The sale's own discount alone, without the item's 20.00. It comes back from the stored
    // percentage as exactly the 7.77 typed.
    EXPECT_DOUBLE_EQ(venda->preco.descontoReaisTotal(), 7.77);

    // Within the limit nobody is asked; a cancelled dialog changes nothing.
    descontoUi.chamadas.clear();
    // 2% passes as a lowering of the 9.7125% in force: with the item's 20.00 the total would be
    // 21.60, still above 10.00. The supervisor's queue is empty by now, so a request would be
    // refused and the 2% not stored.
    descontoUi.digitar = [](DescontoDto& d) { d.setDescontoPercentual(2); };
    EXPECT_EQ(rodar(controller->alterarDescontoVenda(descontoUi)), QString());
    EXPECT_DOUBLE_EQ(venda->descontoPercentual.peek(), 2);
    descontoUi.digitar = nullptr;
    EXPECT_EQ(rodar(controller->alterarDescontoVenda(descontoUi)), QString());
    EXPECT_DOUBLE_EQ(venda->descontoPercentual.peek(), 2);
    EXPECT_EQ(descontoUi.chamadas, (QStringList{QStringLiteral("dialogo"), QStringLiteral("dialogo")}));
}

TEST_F(PdvDescontoTest, RefusalsBeforeTheDialogOpens)
{
    const VendaItemPtr a = item(QStringLiteral("a"), 10);
    descontoUi.digitar = [](DescontoDto& d) { d.setDescontoPercentual(5); };

    // A pending payment order blocks the sale's discount only.
    venda->ordensPagamento()->add(
        std::make_shared<VendaOrdemPagamentoStore>(BaseStoreFields(), 1, std::nullopt, EnumStatusOrdemPagamento::pendente, QStringLiteral("POS")));
    // The refusal reaches the caller as an error text, unlike a cancelled dialog or a supervisor's
    // no, which end without one.
    EXPECT_EQ(rodar(controller->alterarDescontoVenda(descontoUi)),
              QStringLiteral("Não é permitido alterar o desconto com ordem de pagamento pendente."));
    EXPECT_TRUE(descontoUi.chamadas.isEmpty());
    EXPECT_EQ(rodar(controller->descontoItem(a)), QString());
    EXPECT_DOUBLE_EQ(a->descontoPercentual.peek(), 5);

    // An attendance being closed refuses both, as it refuses the other changes.
    venda->ordensPagamento()->set({});
    // The payment orders were cleared just before, so the attendance alone can cause the refusals
    // below. The final true marks it as being closed.
    venda->atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), std::nullopt, QStringLiteral("Mesa 4"), 1,
                                                                 std::nullopt, std::nullopt, true);
    const QString fechamento = QStringLiteral("Operação não permitida enquanto o atendimento estiver em fechamento.");
    descontoUi.chamadas.clear();
    EXPECT_EQ(rodar(controller->descontoItem(a)), fechamento);
    EXPECT_EQ(rodar(controller->alterarDescontoVenda(descontoUi)), fechamento);
    // Called directly, the check shared with the other changes gives the same text as the two
    // discount paths.
    EXPECT_EQ(falha([&] { controller->validarAlteracaoVenda(); }), fechamento);
    EXPECT_TRUE(descontoUi.chamadas.isEmpty());
}

// The cases run in order on one sale: the cancelled one expects the note left by the first, and
// the last needs a note to clear.
TEST_F(PdvDescontoTest, TheSaleNoteIsTrimmedOrClearedAndNeedsAnOpenRegister)
{
    const struct {
        const char* nome;
        std::optional<QString> digitado;
        std::optional<QString> esperado;
    } casos[] = {
        {"trimmed", QStringLiteral("  sem cebola \n"), QStringLiteral("sem cebola")},
        {"cancelled keeps it", std::nullopt, QStringLiteral("sem cebola")},
        {"only spaces clears it", QStringLiteral("   "), std::nullopt},
    };
    // Closed register: the dialog does not open.
    ui.observacao = QStringLiteral("antes");
    // The scripted note "antes" would end up on the sale if the dialog opened, so its absence
    // shows that the closed register stopped the action.
    EXPECT_EQ(rodar(controller->observacaoVendaOptionMenu()), QString());
    EXPECT_FALSE(ui.chamadas.contains(QStringLiteral("observacao")));
    EXPECT_FALSE(venda->observacao.peek().has_value());

    abrirCaixa();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui.observacao = c.digitado;
        EXPECT_EQ(rodar(controller->observacaoVendaOptionMenu()), QString());
        // A cleared note is no value at all, not an empty string.
        EXPECT_EQ(venda->observacao.peek(), c.esperado);
    }
    // One opening for each case with the register open. The attempt with it closed adds none.
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("observacao")), 3);
}

// ---- on the sale page ----

class SupervisorFake : public ISolicitarPermissaoAdmin {
public:
    bool autorizar = true;
    QStringList pedidos;
    QCoro::Task<bool> solicitar(QWidget*, const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                std::optional<QString>) override
    {
        // The last part is 1 for an item's discount and 0 for another kind, so the compared text
        // also shows which authorisation was asked for.
        pedidos << detalhes + QStringLiteral(" | ") + mensagem + QStringLiteral(" | ") +
                       QString::number(static_cast<int>(tipo == EnumTipoAutenticacao::descontoItem));
        co_return autorizar;
    }
};

TEST_F(PdvDescontoTest, TheItemMenuOpensTheDialogAndTheSupervisorAboveTheLimit)
{
    catalogo();
    abrirCaixa();
    limite(true, 5);
    app->operador = caixa;
    auto supervisor = std::make_shared<SupervisorFake>();
    QWidget host;
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    // The fixture's scripted interface is detached before the page is built, so it does not answer
    // in the page's place.
    controller->setUi(nullptr);
    auto* page = new PdvPage(controller, PdvPageArgs{}, PdvPageAmbiente{});
    // No pointer is kept: it is built on the page and its dialogs leave the controller when the
    // page is deleted, as the end of the test checks.
    new PdvDescontoTela(page, controller, supervisor, {});
    l->addWidget(page);
    host.resize(1100, 700);
    host.show();
    ASSERT_EQ(rodar(page->init()), QString());
    waitUntil([&] { return !controller->filtrando.peek(); });
    // The code and Return typed on the page add the product, as a barcode reader working as a
    // keyboard would.
    QTest::keyClicks(page, QStringLiteral("7890000000017"));
    QTest::keyClick(page, Qt::Key_Return);
    settle();
    ASSERT_EQ(page->resumo()->linhas().size(), 1);
    const VendaItemPtr cafeItem = controller->venda.peek()->listaItens().front();

    // Started without waiting, since the task ends only after the menu, the discount dialog and
    // the supervisor are through. The clicks and keys below carry it forward.
    auto menu = startTask(page->abrirMenuItem(cafeItem, page->mapToGlobal(QPoint(200, 200))));
    settle();
    auto* entrada = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Desconto"));
    ASSERT_NE(entrada, nullptr);
    QTest::mouseClick(entrada, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return dynamic_cast<DescontoDialog*>(ModalRoute::top()) != nullptr; }));
    auto* teclado = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("tecladoDesconto"));
    // Digits fill in from the right with two decimal places, and the dialog starts on the
    // percentage: 1000 is 10.00%, above the limit of 5%.
    QTest::keyClicks(teclado, QStringLiteral("1000"));
    QTest::keyClick(teclado, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return menu->done; }, 5000));
    EXPECT_EQ(supervisor->pedidos, QStringList{QStringLiteral("Desconto máximo excedido. | Desconto máximo excedido. | 1")});
    EXPECT_DOUBLE_EQ(cafeItem->descontoPercentual.peek(), 10);
    // 10% of a line of 3.00.
    EXPECT_DOUBLE_EQ(cafeItem->descontoReais(), 0.3);
    settle();
    // Screenshots are saved only when the variable names a folder. Otherwise the test writes no
    // image.
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) host.grab().save(dir + QStringLiteral("/pdv_item_com_desconto.png"));

    // The page takes its dialogs away from the controller when it goes.
    delete page;
    // The controller holds a plain pointer to these dialogs, so it has to be null once the page
    // that brought them is gone.
    EXPECT_EQ(controller->descontoUi(), nullptr);
}

TEST_F(PdvDescontoTest, ThePaymentPagesDiscountUsesTheSameDialogAndChecks)
{
    item(QStringLiteral("a"), 50, 2);
    limite(true, 10);
    app->operador = caixa;
    auto supervisor = std::make_shared<SupervisorFake>();
    // Refuses from the start, so the second discount below can be applied only if the supervisor
    // is not consulted.
    supervisor->autorizar = false;
    PdvPagamentoHost::Ambiente amb;
    amb.supervisor = supervisor;
    PdvPagamentoHost pagamento(controller, amb);
    QWidget janela;
    janela.resize(1024, 680);
    janela.show();
    // Waits for the dialog to be on top before looking for the keypad, because the task that opens
    // it has only just been started.
    auto digitar = [](const QString& teclas) {
        EXPECT_TRUE(waitUntil([] { return dynamic_cast<DescontoDialog*>(ModalRoute::top()) != nullptr; }));
        auto* teclado = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("tecladoDesconto"));
        QTest::keyClicks(teclado, teclas);
        QTest::keyClick(teclado, Qt::Key_Return);
    };

    // 20% is above the limit and the supervisor refuses: nothing applied.
    auto recusado = startTask(pagamento.alterarDescontoVenda(&janela));
    digitar(QStringLiteral("2000"));
    ASSERT_TRUE(waitUntil([&] { return recusado->done; }, 5000));
    // The fallback is the opposite of what is expected, so a task without a result fails the test
    // instead of passing for a refusal.
    EXPECT_FALSE(recusado->value.value_or(true));
    EXPECT_EQ(supervisor->pedidos, QStringList{QStringLiteral("Desconto máximo excedido. | Desconto máximo excedido. | 0")});
    EXPECT_DOUBLE_EQ(venda->descontoPercentual.peek(), 0);

    auto aceito = startTask(pagamento.alterarDescontoVenda(&janela));
    digitar(QStringLiteral("500"));
    ASSERT_TRUE(waitUntil([&] { return aceito->done; }, 5000));
    EXPECT_TRUE(aceito->value.value_or(false));
    EXPECT_DOUBLE_EQ(venda->descontoPercentual.peek(), 5);
    // Still the one request from the refused attempt: 5% of 100.00 is within the allowance of
    // 10.00.
    EXPECT_EQ(supervisor->pedidos.size(), 1);
}

// ---- the dialog ----

class DescontoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(CustomizacaoApp::padrao());
        host.resize(1024, 680);
        host.show();
    }
    void TearDown() override
    {
        // Closes whatever a test left open, failed ones included. The helpers look at the topmost
        // route, so a leftover dialog would be taken for the next test's.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
    }
    // Returns null when the dialog does not come up in time, so callers assert on it first. The
    // result goes to out, which is not done until the dialog closes.
    DescontoDialog* abrir(DescontoDto dto)
    {
        out = startTask(DescontoDialog::show(&host, std::move(dto)));
        waitUntil([] { return dynamic_cast<DescontoDialog*>(ModalRoute::top()) != nullptr; });
        auto* d = dynamic_cast<DescontoDialog*>(ModalRoute::top());
        settle();
        return d;
    }
    // Keys of the physical keyboard, sent where the focus is while the dialog is open: the keypad.
    static QWidget* teclado() { return ModalRoute::top()->findChild<QWidget*>(QStringLiteral("tecladoDesconto")); }
    void teclas(const QString& texto)
    {
        for (QChar ch : texto) {
            // Looked up again for each key, because a key may put another route on top.
            QWidget* alvo = teclado();
            // Qt's codes for letters equal the upper-case character codes, so 'v' is sent as
            // Qt::Key_V. Digits are counted from Qt::Key_0.
            const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : ch.toUpper().unicode();
            QTest::keyClick(alvo, static_cast<Qt::Key>(key), Qt::NoModifier);
        }
        settle();
    }
    void enter()
    {
        QTest::keyClick(teclado(), Qt::Key_Return);
        settle();
    }
    QString texto(DescontoDialog* d, TipoDesconto t) { return d->valor(t)->text(); }

    QWidget host;
    // Two levels of optional: the outer one is empty while the task has given no value, the inner
    // one is empty when the dialog was cancelled.
    std::shared_ptr<Outcome<std::optional<DescontoDto>>> out;
};

TEST_F(DescontoDialogTest, KindKeysAndDigitsEditTheRecord)
{
    DescontoDialog* d = abrir(DescontoDto(50, 0, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->opcao(TipoDesconto::ValorTotal)->text(), QStringLiteral("V - Subtotal"));
    EXPECT_EQ(d->opcao(TipoDesconto::DescontoReais)->text(), QStringLiteral("R - Desconto em Reais"));
    EXPECT_EQ(d->opcao(TipoDesconto::DescontoPercentual)->text(), QStringLiteral("P - Desconto percentual"));
    EXPECT_TRUE(d->opcao(TipoDesconto::DescontoPercentual)->isChecked());

    // V then 4,5,0,0: the new subtotal.
    teclas(QStringLiteral("v4500"));
    EXPECT_TRUE(d->opcao(TipoDesconto::ValorTotal)->isChecked());
    // 4500 reads as 45.00, the new net. The other two lines follow from it: 5.00 off 50.00 is 10%.
    EXPECT_EQ(texto(d, TipoDesconto::ValorTotal), DoubleExtension::money(45));
    EXPECT_EQ(texto(d, TipoDesconto::DescontoReais), DoubleExtension::money(5));
    EXPECT_EQ(texto(d, TipoDesconto::DescontoPercentual), QStringLiteral("10,00 %"));

    // R, 5, 0, then P: the digits go, the record keeps 0.50 until the next key.
    teclas(QStringLiteral("r50p"));
    // Changing the kind empties the typed digits without touching the record. The next digit
    // therefore starts a new number instead of extending the old one: 1 and 2 give 0.12%, which is
    // 0.06 of 50.00.
    EXPECT_TRUE(d->digitos().isEmpty());
    EXPECT_DOUBLE_EQ(d->dto().descontoReais(), 0.5);
    EXPECT_DOUBLE_EQ(d->dto().descontoPercentual(), 1);
    teclas(QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(d->dto().descontoPercentual(), 0.12);
    EXPECT_DOUBLE_EQ(d->dto().descontoReais(), 0.06);

    // The erase key on nothing typed sets the chosen kind to 0; the on-screen "00" doubles.
    teclas(QStringLiteral("r"));
    // No text stands for the erase key, and tecla() is the entry point of the on-screen keys.
    d->tecla(std::nullopt);
    EXPECT_DOUBLE_EQ(d->dto().descontoReais(), 0);
    d->tecla(QStringLiteral("7"));
    // 7 alone is 0.07. Two more zeros make the digits 700, which is 7.00.
    d->tecla(QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(d->dto().descontoReais(), 7);
    EXPECT_EQ(d->dto().tipoDesconto(), TipoDesconto::DescontoReais);
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) host.window()->grab().save(dir + QStringLiteral("/desconto_reais.png"));

    enter();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->value && *out->value);
    EXPECT_DOUBLE_EQ((*out->value)->descontoReais(), 7);
    EXPECT_DOUBLE_EQ((*out->value)->descontoPercentual(), 14);
    // The returned record must carry no callback, since one set for the dialog would outlive it in
    // the caller's hands.
    EXPECT_FALSE((*out->value)->onTipoDescontoChanged);
}

TEST_F(DescontoDialogTest, ARefusalKeepsTheDialogOpenAndItsKeysIgnored)
{
    DescontoDialog* d = abrir(DescontoDto(50, 0, 0));
    ASSERT_NE(d, nullptr);
    teclas(QStringLiteral("r5000"));
    // A discount equal to the whole amount can be typed and is shown as 100%. It is refused on
    // confirming, not while typing.
    EXPECT_EQ(texto(d, TipoDesconto::DescontoPercentual), QStringLiteral("100,00 %"));
    enter();
    auto* erro = dynamic_cast<DefaultDialog*>(ModalRoute::top());
    ASSERT_NE(erro, nullptr);
    // The topmost route must be the message, not the discount dialog, which stays open underneath.
    ASSERT_NE(erro, d);
    bool viu = false;
    for (QLabel* l : erro->findChildren<QLabel*>())
        viu = viu || l->text().contains(QStringLiteral("Desconto em reais deve ser maior ou igual a zero e menor que ") +
                                        DoubleExtension::money(50) + QStringLiteral("."));
    EXPECT_TRUE(viu);
    // Busy for as long as the message is up, with the options disabled.
    EXPECT_TRUE(d->ocupado());
    EXPECT_FALSE(d->opcao(TipoDesconto::ValorTotal)->isEnabled());
    // While the refusal shows, the kind cannot change.
    d->escolher(TipoDesconto::ValorTotal);
    // escolher() was called directly, as a disabled option takes no clicks. The dialog itself has
    // to ignore it, so the kind is still the one chosen with R.
    EXPECT_EQ(d->dto().tipoDesconto(), TipoDesconto::DescontoReais);
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) host.window()->grab().save(dir + QStringLiteral("/desconto_recusa.png"));

    erro->dismiss();
    settle();
    EXPECT_FALSE(d->ocupado());
    // Closing the message gives the dialog back to the operator. The caller's task goes on waiting
    // until the dialog itself closes.
    EXPECT_FALSE(out->done);
    EXPECT_DOUBLE_EQ(d->dto().descontoReais(), 50);  // the typed values stay

    // Cancelling gives nothing back, whatever was typed.
    d->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // Dismissing ends the task without a record, even though 50.00 is still in the dialog, so the
    // caller has nothing to apply.
    EXPECT_FALSE(out->value && *out->value);
}

}  // namespace
