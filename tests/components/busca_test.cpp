/*
 * Drives the read-only lookup fields of the filter forms: tapping one opens a search route, and
 * the record that route closes with becomes the field's choice. BuscaWidgetTest puts a bare field
 * on the host window, while BuscaTest starts a root view with search routes and three in-memory
 * services. The tests there share one path: place a widget, tap it, check with aberta that the
 * expected route is open, then close it through fechar with a record, a wrong record or nothing.
 * The services are shared pointers held by the fixture, so a test fills them before it builds the
 * controller that reads them.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app_controller.h"
#include "lookup_root_test.h"
#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/administrativo/config_mesas_comandas/components/buscar_mesas_comandas_widget.h"
#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget.h"
#include "modules/cidade/components/cidade_busca_controller.h"
#include "modules/cliente/components/cliente_busca_widget.h"
#include "modules/fornecedor/components/fornecedor_busca_widget.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/produto/components/busca/produto_busca_widget.h"
#include "modules/produto/components/busca/produto_select_widget.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/busca/busca_widgets.h"
#include "shared/components/dialogs/message_dialogs.h"

namespace {

// Builds any of the DTOs used here from an id and a name. The requires test is resolved per type
// at compile time, so a DTO with nomeFantasia gets its name there and the others in nome; the
// branch not taken is discarded and need not compile for that type.
template <typename T>
T comId(const QString& id, const QString& nome)
{
    T t;
    t.base.id = id;
    if constexpr (requires { t.nomeFantasia; }) t.nomeFantasia = nome;
    else t.nome = nome;
    return t;
}

class Dispositivos : public IDispositivoClienteService {
public:
    std::vector<DispositivoClienteDto> todos;
    std::vector<DispositivoClienteDto> getAll() const override { return todos; }
};

// Holds at most one settings row. An empty row stands for a database without settings, which is
// the state each test starts in.
class ConfigMesas : public IConfigMesasComandasService {
public:
    std::optional<ConfigMesasComandasDto> row;
    std::optional<ConfigMesasComandasDto> getFirst() const override { return row; }
};

class Grupos : public IProdGrupoService {
public:
    std::vector<ProdGrupoDto> grupos;
    // Linear search by id, answering at once without suspending. An id outside the list gives
    // nullopt, which the step with group "gone" needs; the bool argument is ignored.
    std::optional<ProdGrupoDto> getById(const std::optional<QString>& id, bool) const override
    {
        for (const auto& g : grupos)
            if (g.base.id == id) return g;
        return std::nullopt;
    }
};

ProdGrupoDto grupoDto(const QString& id, const QString& descricao)
{
    ProdGrupoDto g;
    g.base.id = id;
    g.descricao = descricao;
    return g;
}

ProdSubgrupoDto subgrupoDto(const QString& id, const QString& descricao, const QString& grupo)
{
    ProdSubgrupoDto s;
    s.base.id = id;
    s.descricao = descricao;
    s.idProdGrupo = grupo;
    return s;
}

// Clicks the middle of the inner line edit, not the outer widget, because the event goes straight
// to the widget named in the call.
void tap(BuscaWidget* field)
{
    QTest::mouseClick(field->edit(), Qt::LeftButton, Qt::NoModifier, field->edit()->rect().center());
}

// The field alone, without a root view.
class BuscaWidgetTest : public ComponentTest {
protected:
    BuscaWidget* make(BuscaWidget::Options o)
    {
        // The host is the parent, so the field is freed with it and tests never delete what make
        // returns.
        auto* w = new BuscaWidget(std::move(o), &host);
        // A widget can hold only one layout, so later calls reuse the first. The clear-button test
        // stacks five fields in the same host this way.
        auto* layout = host.layout() ? host.layout() : new QVBoxLayout(&host);
        layout->addWidget(w);
        settle();
        return w;
    }
};

// Fixture with a running root view, the search routes and a page the widgets are placed on.
class BuscaTest : public LookupRootTest {
protected:
    void SetUp() override
    {
        // The order matters: the base set-up comes first, then root receives its routes, binds and
        // page, and start() comes last because it works from what was given to root before it.
        LookupRootTest::SetUp();
        root->buscas = {QStringLiteral("/cliente/buscar"), QStringLiteral("/configuracoes/fornecedor/buscar"),
                        QStringLiteral("/operador/buscar"), QStringLiteral("/dispositivo/buscar"),
                        QStringLiteral("/configuracoes/mesas_comandas_config/taxa_servico/buscar"),
                        QStringLiteral("/configuracoes/cidade/buscar"), QStringLiteral("/prod_grupo/buscar"),
                        QStringLiteral("/produto/buscar_subgrupo"), QStringLiteral("/produto/buscar")};
        root->extraBinds = [this](Injector& i) {
            i.bindInstance<IDispositivoClienteService>(dispositivos);
            i.bindInstance<IConfigMesasComandasService>(mesas);
            i.bindInstance<IProdGrupoService>(grupos);
        };
        // The page builder also records pageLayout, so place can only be used once the page has
        // been built. The stretch added here stays the last item and keeps the widgets at the top.
        root->tela = [this] {
            auto* page = new QWidget();
            pageLayout = new QVBoxLayout(page);
            pageLayout->setContentsMargins(24, 24, 24, 24);
            pageLayout->addStretch();
            return page;
        };
        start();
    }
    template <typename W>
    W* place(W* w)
    {
        // Inserts just before the trailing stretch: with only the stretch, count is 1 and the
        // widget goes to index 0, the next one to index 1, so widgets appear in the order they
        // were placed.
        pageLayout->insertWidget(pageLayout->count() - 1, w);
        settle();
        return w;
    }
    AppController& app() { return *injector.get<AppController>(); }

    std::shared_ptr<Dispositivos> dispositivos = std::make_shared<Dispositivos>();
    std::shared_ptr<ConfigMesas> mesas = std::make_shared<ConfigMesas>();
    std::shared_ptr<Grupos> grupos = std::make_shared<Grupos>();
    // Null until the page builder runs; the page owns the layout.
    QVBoxLayout* pageLayout = nullptr;
};

}  // namespace

// One field runs through all the cases, so each case also shows that the message left by the one
// before does not linger.
TEST_F(BuscaWidgetTest, RequiredBlankFailsOnlyWhileEnabledAndAValidatorReplacesTheCheck)
{
    BuscaWidget::Options o;
    o.label = QStringLiteral("Cidade");
    o.required = true;
    BuscaWidget* field = make(o);
    EXPECT_EQ(field->labelText(), QStringLiteral("* Cidade"));
    struct Case {
        QString text;
        bool enabled;
        // nullopt means valid, so the same value gives both the expected result of validate() and
        // the expected message.
        std::optional<QString> error;
    };
    // Three spaces count as blank just like an empty text, and the last row shows that a disabled
    // field passes even when it is required and empty.
    const Case cases[] = {
        {QString(), true, QStringLiteral("Campo obrigatório")},
        {QStringLiteral("   "), true, QStringLiteral("Campo obrigatório")},
        {QStringLiteral("Campinas-SP"), true, std::nullopt},
        {QString(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        field->setFieldEnabled(c.enabled);
        field->setText(c.text);
        EXPECT_EQ(field->validate(), !c.error) << c.text.toStdString() << c.enabled;
        EXPECT_EQ(field->errorText(), c.error) << c.text.toStdString() << c.enabled;
    }
    // Disabling a field that showed a message takes the message away.
    field->setFieldEnabled(true);
    field->setText(QString());
    field->validate();
    // No validate() follows here: the message has to go with the change of state alone.
    field->setFieldEnabled(false);
    EXPECT_EQ(field->errorText(), std::nullopt);

    // make takes the options by value, so o can be changed and used again. It still has required
    // set, which makes the second field both required and validated by the caller.
    o.label = QStringLiteral("Produto");
    o.validator = [](const QString& t) -> std::optional<QString> {
        // Only a text starting with X fails. An empty text passes this validator, so a true result
        // for it proves that the required check did not run.
        return t.startsWith(QLatin1Char('X')) ? std::optional<QString>(QStringLiteral("Produto inativo")) : std::nullopt;
    };
    BuscaWidget* own = make(o);
    own->setText(QString());
    EXPECT_TRUE(own->validate());  // the validator replaces the required check
    own->setText(QStringLiteral("Xarope"));
    EXPECT_EQ(own->validate(), false);
    EXPECT_EQ(own->errorText(), QStringLiteral("Produto inativo"));
}

// The field is filled by code alone; keys, Backspace and Ctrl+V must leave the text as it was. The
// changes counter starts before setText, so it also shows that setText does not report a change.
TEST_F(BuscaWidgetTest, TypingAndPastingChangeNothingAndATapRunsOnTap)
{
    int taps = 0;
    int changes = 0;
    BuscaWidget::Options o;
    o.label = QStringLiteral("Cliente");
    o.onTap = [&] { ++taps; };
    o.onChanged = [&](const QString&) { ++changes; };
    BuscaWidget* field = make(o);
    field->setText(QStringLiteral("Maria"));
    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("abc"));
    QTest::keyClick(field->edit(), Qt::Key_Backspace);
    // The clipboard needs a text of its own, otherwise the paste would change nothing in any field
    // and the check would mean little.
    QApplication::clipboard()->setText(QStringLiteral("colado"));
    QTest::keyClick(field->edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Maria"));
    EXPECT_EQ(changes, 0);

    tap(field);
    EXPECT_EQ(taps, 1);
    field->setFieldEnabled(false);
    // The same counter is read again: it stays at 1 because a disabled field must swallow the tap.
    tap(field);
    EXPECT_EQ(taps, 1);
}

// With showClear unset the button follows the text; a set value wins over it in both directions,
// so true shows the button on an empty field and false hides it beside "Maria".
TEST_F(BuscaWidgetTest, TheClearButtonFollowsShowClearOrTheText)
{
    struct Case {
        std::optional<bool> showClear;
        QString text;
        bool shown;
    };
    const Case cases[] = {
        {std::nullopt, QString(), false}, {std::nullopt, QStringLiteral("Maria"), true},
        {true, QString(), true},          {false, QStringLiteral("Maria"), false},
    };
    int clears = 0;
    for (const Case& c : cases) {
        BuscaWidget::Options o;
        o.label = QStringLiteral("Cliente");
        o.onClear = [&] { ++clears; };
        o.showClear = c.showClear;
        BuscaWidget* field = make(o);
        field->setText(c.text);
        // With onClear given the button exists even in the cases where it is hidden, so its
        // tooltip can be read in all four.
        ASSERT_NE(field->clearButton(), nullptr);
        EXPECT_EQ(field->clearShown(), c.shown) << c.text.toStdString();
        EXPECT_EQ(field->clearButton()->toolTip(), QStringLiteral("Limpar"));
        if (c.shown) field->clearButton()->click();
    }
    // Only the two shown cases are clicked: the unset one with "Maria" and the forced one with no
    // text.
    EXPECT_EQ(clears, 2);

    // Without onClear no button is created at all, whatever the text is.
    BuscaWidget::Options none;
    none.label = QStringLiteral("Cliente");
    BuscaWidget* plain = make(none);
    plain->setText(QStringLiteral("Maria"));
    EXPECT_EQ(plain->clearButton(), nullptr);
    EXPECT_FALSE(plain->clearShown());
}

// Runs the same four visits over each lookup: left empty, closed with a record, left with the back
// button, and cleared. Each visit starts from the state the previous one left, so their order
// inside the loop matters.
TEST_F(BuscaTest, EachLookupOpensItsSearchAndTakesTheRecordItClosesWith)
{
    // The controllers are kept outside the table because the chosen callbacks read them, which
    // checks the stored choice apart from the text on screen.
    auto cliente = std::make_shared<ClienteBuscaWidgetController>();
    auto fornecedor = std::make_shared<FornecedorBuscaWidgetController>();
    auto operador = std::make_shared<OperadorBuscaWidgetController>();
    auto taxa = std::make_shared<TaxaServicoBuscaWidgetController>();
    struct Case {
        EntidadeBuscaWidget* widget;
        QString caption;
        QString path;
        QVariant record;
        QString shown;
        std::function<bool()> chosen;
    };
    // place runs while the table is built, so all four widgets are already on the page when the
    // loop starts. The operator entry passes its own caption, and the check on caption() expects
    // that text back.
    const std::vector<Case> cases = {
        {place(new ClienteBuscaWidget(cliente)), QStringLiteral("Cliente"), QStringLiteral("/cliente/buscar"),
         QVariant::fromValue(comId<ClienteDto>(QStringLiteral("c1"), QStringLiteral("Maria Souza"))),
         QStringLiteral("Maria Souza"), [&] { return cliente->cliente().has_value(); }},
        {place(new FornecedorBuscaWidget(fornecedor)), QStringLiteral("Fornecedor"),
         QStringLiteral("/configuracoes/fornecedor/buscar"),
         QVariant::fromValue(comId<FornecedorDto>(QStringLiteral("f1"), QStringLiteral("Distribuidora Sul"))),
         QStringLiteral("Distribuidora Sul"), [&] { return fornecedor->fornecedor().has_value(); }},
        {place(new OperadorBuscaWidget(operador, QStringLiteral("Usuário"))), QStringLiteral("Usuário"),
         QStringLiteral("/operador/buscar"),
         QVariant::fromValue(comId<OperadorDto>(QStringLiteral("o1"), QStringLiteral("João Caixa"))),
         QStringLiteral("João Caixa"), [&] { return operador->idOperador() == QStringLiteral("o1"); }},
        {place(new TaxaServicoBuscaWidget(taxa)), QStringLiteral("Taxa de serviço"),
         QStringLiteral("/configuracoes/mesas_comandas_config/taxa_servico/buscar"),
         QVariant::fromValue(comId<TaxaServicoDto>(QStringLiteral("t1"), QStringLiteral("Garçom 10%"))),
         QStringLiteral("Garçom 10%"), [&] { return taxa->taxaServico().has_value(); }},
    };
    EXPECT_EQ(operador->idOperador(), std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(c.widget->caption()->text(), c.caption);
        EXPECT_EQ(c.widget->busca()->labelText(), c.caption);
        EXPECT_FALSE(c.widget->busca()->clearShown());

        // Leaving the search without a choice keeps the field empty.
        tap(c.widget->busca());
        ASSERT_TRUE(aberta(c.path));
        // Closing without an argument is a search that ends with no record.
        fechar();
        EXPECT_FALSE(c.chosen());
        EXPECT_EQ(c.widget->busca()->text(), QString());

        tap(c.widget->busca());
        ASSERT_TRUE(aberta(c.path));
        // The variant has to hold the exact DTO type the controller expects; another type is
        // treated as an error, as the next test shows.
        fechar(c.record);
        EXPECT_TRUE(c.chosen());
        EXPECT_EQ(c.widget->busca()->text(), c.shown);
        EXPECT_TRUE(c.widget->busca()->clearShown());

        // A second visit left with the back button keeps the first choice.
        tap(c.widget->busca());
        ASSERT_TRUE(aberta(c.path));
        // Pops through the router rather than through fechar, so this visit ends with no result
        // although a choice already exists. The true result confirms that there was a route to
        // pop.
        EXPECT_TRUE(router().maybePop());
        settle();
        EXPECT_EQ(c.widget->busca()->text(), c.shown);

        // Clearing must reach both sides: the controller loses its record and the field its text.
        c.widget->busca()->clearButton()->click();
        settle();
        EXPECT_FALSE(c.chosen());
        EXPECT_EQ(c.widget->busca()->text(), QString());
    }

    // A choice preset by code shows at once.
    cliente->setCliente(comId<ClienteDto>(QStringLiteral("c2"), QStringLiteral("Ana Lima")));
    // cases[0] is the client field. There is no settle() in between, so the text has to follow the
    // setter at once.
    EXPECT_EQ(cases[0].widget->busca()->text(), QStringLiteral("Ana Lima"));
    // indexOf gives -1 when the text is missing, so this only asks that the entry occurs somewhere
    // in the description, whatever stands around it.
    EXPECT_NE(cliente->toString().indexOf(QStringLiteral("_ClienteBuscaWidgetControllerBase.cliente: Ana Lima")), -1);
}

// The first half calls the selection directly and examines the error kept by the task; the second
// half taps a field, where the user sees that error as a dialog.
TEST_F(BuscaTest, ASearchClosedWithAnotherKindOfRecordIsAnError)
{
    auto cliente = std::make_shared<ClienteBuscaWidgetController>();
    cliente->setCliente(comId<ClienteDto>(QStringLiteral("c1"), QStringLiteral("Maria")));
    auto selecao = startTask(cliente->selecionarCliente());
    ASSERT_TRUE(aberta(QStringLiteral("/cliente/buscar")));
    fechar(QVariant::fromValue(comId<OperadorDto>(QStringLiteral("o1"), QStringLiteral("João"))));
    // The task stays pending while the search is open and finishes only after the route has
    // closed, so its error cannot be read earlier.
    ASSERT_TRUE(waitUntil([&] { return selecao->done; }));
    ASSERT_TRUE(selecao->error);
    // Rethrowing the stored exception is the way to check its type, since an exception_ptr cannot
    // be inspected directly.
    EXPECT_THROW(std::rethrow_exception(selecao->error), ResultadoBuscaInvalidoException);
    // The failed selection must not touch the choice that was there before.
    EXPECT_EQ(cliente->cliente()->nome, QStringLiteral("Maria"));

    // The service-fee field shows the error in its dialog.
    auto taxa = std::make_shared<TaxaServicoBuscaWidgetController>();
    auto* w = place(new TaxaServicoBuscaWidget(taxa));
    tap(w->busca());
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/mesas_comandas_config/taxa_servico/buscar")));
    // A plain string is as wrong here as a foreign DTO would be.
    fechar(QStringLiteral("texto"));
    // A tap hands back no task, so the dialog on top of the modal stack is what there is to wait
    // for. With no modal open, the cast of a null pointer gives null and the wait goes on.
    ASSERT_TRUE(waitUntil([] { return dynamic_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    EXPECT_FALSE(taxa->taxaServico().has_value());
}

// Operator and lock are both set before the widget exists, so it has to take its text and its
// disabled state from the controller when it is built.
TEST_F(BuscaTest, ALockedOperatorFieldShowsTheOperatorWithoutTapOrClear)
{
    auto operador = std::make_shared<OperadorBuscaWidgetController>();
    operador->setOperador(comId<OperadorDto>(QStringLiteral("o7"), QStringLiteral("Carla")));
    operador->setOperadorAdmin(false);
    auto* w = place(new OperadorBuscaWidget(operador, QStringLiteral("Atendente")));
    EXPECT_EQ(w->busca()->text(), QStringLiteral("Carla"));
    EXPECT_FALSE(w->busca()->isFieldEnabled());
    EXPECT_FALSE(w->busca()->clearShown());
    tap(w->busca());
    settle();
    // Still on the page: the tap on the locked field opened no search.
    EXPECT_EQ(router().currentPath(), QStringLiteral("/tela"));
    // A call by code respects the lock as well.
    auto direto = startTask(operador->selecionarOperador());
    // The task has to finish by itself, since no search route is opened that could end it.
    EXPECT_TRUE(waitUntil([&] { return direto->done; }));
    EXPECT_EQ(router().currentPath(), QStringLiteral("/tela"));
    EXPECT_EQ(operador->idOperador(), QStringLiteral("o7"));

    // Lifting the lock changes the widget already on screen. The clear button appears because an
    // operator is still chosen.
    operador->setOperadorAdmin(true);
    EXPECT_TRUE(w->busca()->isFieldEnabled());
    EXPECT_TRUE(w->busca()->clearShown());
    EXPECT_NE(operador->toString().indexOf(QStringLiteral("_OperadorBuscaWidgetControllerBase.operadorAdmin: true")), -1);
}

// Each case sets the app state and the device list first and then builds a new controller, which
// reads them afterwards.
TEST_F(BuscaTest, TheDeviceLookupShowsOnlyWithTheCentralisedBaseAndTwoDevices)
{
    struct Case {
        bool ativada;
        int devices;
        bool shown;
    };
    // Both conditions are needed: three devices without the centralised base stay hidden, and with
    // it the limit lies between one device and two.
    const Case cases[] = {{false, 3, false}, {true, 0, false}, {true, 1, false}, {true, 2, true}, {true, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.devices) + (c.ativada ? " ativada" : ""));
        app().baseCentralizada.ativada = c.ativada;
        dispositivos->todos.clear();
        for (int i = 0; i < c.devices; ++i)
            dispositivos->todos.push_back(comId<DispositivoClienteDto>(QString::number(i), QStringLiteral("Caixa %1").arg(i)));
        auto controller = std::make_shared<DispositivoBuscaWidgetController>(injector);
        // Hidden to begin with, even in the cases that end up shown; the answer arrives later,
        // hence the wait below.
        EXPECT_FALSE(controller->visibility());
        EXPECT_EQ(controller->idDispositivo(), std::nullopt);
        auto* w = place(new DispositivoBuscaWidget(controller));
        EXPECT_TRUE(waitUntil([&] { return controller->visibility() == c.shown; }));
        EXPECT_EQ(w->contentShown(), c.shown);
        // A hidden lookup must ask for no height, or it would leave a gap in the filter column.
        EXPECT_EQ(w->sizeHint().height() > 0, c.shown);
        // Deleting the widget also takes it out of the page layout, so the next case starts on an
        // empty page.
        delete w;
    }

    // Continues with what the last case left behind: centralised base on and five devices, so the
    // field becomes visible. Reordering the table would change this part.
    auto controller = std::make_shared<DispositivoBuscaWidgetController>(injector);
    auto* w = place(new DispositivoBuscaWidget(controller));
    ASSERT_TRUE(waitUntil([&] { return w->contentShown(); }));
    tap(w->busca());
    ASSERT_TRUE(aberta(QStringLiteral("/dispositivo/buscar")));
    // The sales hold the device's centralised-base id, not its row key.
    DispositivoClienteDto escolhido = dispositivos->todos[1];
    // The copied record has row key "1" and now a different centralised id, so the check below can
    // tell which of the two the controller returns.
    escolhido.idDispositivo = QStringLiteral("central-b");
    fechar(QVariant::fromValue(escolhido));
    EXPECT_EQ(controller->idDispositivo(), QStringLiteral("central-b"));
    EXPECT_EQ(w->busca()->text(), QStringLiteral("Caixa 1"));
}

// Uses two controllers: the first is built while there is no settings row, the second after one
// has been stored.
TEST_F(BuscaTest, TheTableOrTabFieldFollowsTheSettingsAndTyping)
{
    auto off = std::make_shared<BuscarMesasComandasWidgetController>(injector);
    auto* hidden = place(new BuscarMesasComandasWidget(off));
    settle();
    EXPECT_FALSE(hidden->contentShown());  // no settings row: tables and tabs are off
    EXPECT_EQ(hidden->caption()->text(), QStringLiteral("Mesa"));

    ConfigMesasComandasDto row;
    row.habilitado = true;
    row.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    // Stored before the second controller is built. This is a copy, so later changes to the local
    // row do not reach the service.
    mesas->row = row;
    auto controller = std::make_shared<BuscarMesasComandasWidgetController>(injector);
    auto* w = place(new BuscarMesasComandasWidget(controller));
    ASSERT_TRUE(waitUntil([&] { return w->contentShown(); }));
    EXPECT_TRUE(controller->isComandaOrMesa());
    EXPECT_EQ(w->caption()->text(), QStringLiteral("Comanda"));

    // The keys are meant for the line edit, so it takes the focus first, as it would when a user
    // types.
    w->edit()->setFocus();
    QTest::keyClicks(w->edit(), QStringLiteral("42"));
    EXPECT_EQ(controller->identificador(), QStringLiteral("42"));
    QTest::keyClick(w->edit(), Qt::Key_Backspace);
    QTest::keyClick(w->edit(), Qt::Key_Backspace);
    // Two Backspaces take "42" to "4" and then to empty; an empty text has to become nullopt, not
    // an empty string.
    EXPECT_EQ(controller->identificador(), std::nullopt);

    // A change of the settings store re-captions and hides the field.
    row.habilitado = false;
    row.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
    // Only the controller's store is replaced; the service still holds the enabled row with tabs.
    // The new caption and the hiding therefore come from this assignment alone.
    controller->config = ConfigMesasComandasStoreFactory::fromDto(row);
    settle();
    EXPECT_FALSE(w->contentShown());
    EXPECT_EQ(w->caption()->text(), QStringLiteral("Mesa"));
}

// Tests the controller without a widget. It lives on the stack, so each task is awaited to its end
// before the test goes on.
TEST_F(BuscaTest, TheCityLookupMakesANewCityStoreFromTheChosenRecord)
{
    components::CidadeBuscaController controller;
    EXPECT_EQ(controller.id(), std::nullopt);
    auto selecao = startTask(controller.select());
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/cidade/buscar")));
    fechar();
    ASSERT_TRUE(waitUntil([&] { return selecao->done; }));
    // Leaving the search with no record on a fresh controller keeps the store null, and id()
    // answers nullopt for that.
    EXPECT_EQ(controller.cidade(), nullptr);

    CidadeDto campinas;
    campinas.base.id = QStringLiteral("campinas");
    campinas.codigoCidade = 3509502;
    campinas.descricao = QStringLiteral("Campinas");
    campinas.siglaEstado = QStringLiteral("SP");
    // The handle can be reused because the first task is known to be done.
    selecao = startTask(controller.select());
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/cidade/buscar")));
    fechar(QVariant::fromValue(campinas));
    ASSERT_TRUE(waitUntil([&] { return selecao->done; }));
    ASSERT_NE(controller.cidade(), nullptr);
    // The display text joins description and state: "Campinas" and "SP" give "Campinas-SP".
    EXPECT_EQ(controller.cidade()->display(), QStringLiteral("Campinas-SP"));
    EXPECT_EQ(controller.id(), QStringLiteral("campinas"));
    controller.set(nullptr);
    EXPECT_EQ(controller.id(), std::nullopt);
}

// The steps run in order on one controller, and each expects the state the previous one left, so a
// step cannot be moved or removed without checking those after it.
TEST_F(BuscaTest, GroupAndSubgroupStayLinked)
{
    grupos->grupos = {grupoDto(QStringLiteral("A"), QStringLiteral("Bebidas")), grupoDto(QStringLiteral("B"), QStringLiteral("Lanches"))};
    // Calls the factory anew on each use. Setting group A a second time is therefore meant to be
    // recognised by its id, not by the store object.
    auto storeA = [&] { return ProdGrupoStoreFactory::fromDto(grupos->grupos[0]); };
    auto storeB = [&] { return ProdGrupoStoreFactory::fromDto(grupos->grupos[1]); };
    auto sub = [](const QString& id, const QString& grupo) {
        return ProdSubgrupoStoreFactory::fromDto(subgrupoDto(id, QStringLiteral("Sub ") + id, grupo));
    };
    struct Step {
        // Each step returns the controller's own coroutine, so the loop can start it and look at
        // its outcome.
        std::function<QCoro::Task<void>(ProdutoBuscaWidgetController&)> run;
        std::optional<QString> grupo;
        std::optional<QString> subgrupo;
        const char* what;
    };
    // Trace of the links: with S of A chosen, group B drops S; then T, which belongs to A, moves
    // the group from B back to A. For U the group lookup finds nothing, so the subgroup stays
    // while the group is empty.
    const Step steps[] = {
        {[&](auto& c) { return c.setGrupo(storeA()); }, QStringLiteral("A"), std::nullopt, "group A"},
        {[&](auto& c) { return c.setSubgrupo(sub(QStringLiteral("S"), QStringLiteral("A"))); }, QStringLiteral("A"),
         QStringLiteral("S"), "subgroup S of A"},
        {[&](auto& c) { return c.setGrupo(storeA()); }, QStringLiteral("A"), QStringLiteral("S"), "group A again keeps S"},
        {[&](auto& c) { return c.setGrupo(storeB()); }, QStringLiteral("B"), std::nullopt, "group B drops S"},
        {[&](auto& c) { return c.setSubgrupo(sub(QStringLiteral("T"), QStringLiteral("A"))); }, QStringLiteral("A"),
         QStringLiteral("T"), "subgroup of A brings A"},
        {[&](auto& c) { return c.setGrupo(nullptr); }, std::nullopt, std::nullopt, "clearing the group clears S"},
        {[&](auto& c) { return c.setSubgrupo(sub(QStringLiteral("U"), QStringLiteral("gone"))); }, std::nullopt,
         QStringLiteral("U"), "a group that no longer exists"},
        {[&](auto& c) { return c.setSubgrupo(nullptr); }, std::nullopt, std::nullopt, "clearing the subgroup"},
    };
    ProdutoBuscaWidgetController controller(injector);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        auto t = startTask(s.run(controller));
        // No wait is needed: the group service here answers directly, so the task is expected to
        // have ended when startTask returns.
        ASSERT_TRUE(t->done);
        ASSERT_FALSE(t->error);
        // A missing store and a missing id both compare as nullopt, which lets one expression
        // cover the cleared steps too.
        EXPECT_EQ(controller.grupo() ? controller.grupo()->base.id : std::nullopt, s.grupo);
        EXPECT_EQ(controller.subgrupo() ? controller.subgrupo()->base.id : std::nullopt, s.subgrupo);
    }
}

// The subgroup field depends on the group: it is disabled until a group is chosen and again after
// the group is cleared.
TEST_F(BuscaTest, TheProductLookupFieldsFollowTheControllerAndOpenTheirSearches)
{
    grupos->grupos = {grupoDto(QStringLiteral("A"), QStringLiteral("Bebidas"))};
    auto controller = std::make_shared<ProdutoBuscaWidgetController>(injector);
    auto* w = place(new ProdutoBuscaWidget(controller));
    EXPECT_FALSE(w->subgrupo()->isFieldEnabled());
    EXPECT_FALSE(w->subgrupo()->clearShown());
    EXPECT_FALSE(w->grupo()->clearShown());

    tap(w->grupo());
    ASSERT_TRUE(aberta(QStringLiteral("/prod_grupo/buscar")));
    fechar(QVariant::fromValue(grupos->grupos[0]));
    EXPECT_EQ(w->grupo()->text(), QStringLiteral("Bebidas"));
    EXPECT_TRUE(w->grupo()->clearShown());
    EXPECT_TRUE(w->subgrupo()->isFieldEnabled());

    tap(w->subgrupo());
    ASSERT_TRUE(aberta(QStringLiteral("/produto/buscar_subgrupo")));
    // The subgroup search receives two positional arguments, first the chosen group and then the
    // group service.
    const QVariantList args = busca()->args.value(QStringLiteral("arguments")).toList();
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0].value<ProdGrupoDto>().base.id, QStringLiteral("A"));
    // Compares the pointers, so the search must receive the very service bound in SetUp, not
    // another instance.
    EXPECT_EQ(args[1].value<std::shared_ptr<IProdGrupoService>>(), grupos);
    fechar(QVariant::fromValue(subgrupoDto(QStringLiteral("S"), QStringLiteral("Refrigerantes"), QStringLiteral("A"))));
    EXPECT_EQ(w->subgrupo()->text(), QStringLiteral("Refrigerantes"));
    shot(QStringLiteral("busca_filtros_produto"));

    // A change by code reaches both fields; clearing the group empties the subgroup field too.
    w->grupo()->clearButton()->click();
    settle();
    EXPECT_EQ(w->grupo()->text(), QString());
    // Only the group's button was clicked; the subgroup text empties because the controller drops
    // a subgroup together with its group.
    EXPECT_EQ(w->subgrupo()->text(), QString());
    EXPECT_FALSE(w->subgrupo()->isFieldEnabled());

    // A wrong record from the search is shown in the error dialog.
    tap(w->grupo());
    ASSERT_TRUE(aberta(QStringLiteral("/prod_grupo/buscar")));
    fechar(QVariant::fromValue(subgrupoDto(QStringLiteral("S"), QStringLiteral("x"), QStringLiteral("A"))));
    ASSERT_TRUE(waitUntil([] { return dynamic_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    // The group was cleared just before, so null shows that the wrong record was not stored.
    EXPECT_EQ(controller->grupo(), nullptr);
}

// Mainly makes a picture of the lookups together in a narrow white panel; the one assertion makes
// sure the late fields are in it.
TEST_F(BuscaTest, AFilterPanelWithTheLookups)
{
    app().baseCentralizada.ativada = true;
    // Two devices are the least with which the device lookup shows.
    dispositivos->todos = {comId<DispositivoClienteDto>(QStringLiteral("d1"), QStringLiteral("Caixa 1")),
                           comId<DispositivoClienteDto>(QStringLiteral("d2"), QStringLiteral("Caixa 2"))};
    ConfigMesasComandasDto row;
    row.habilitado = true;
    mesas->row = row;
    auto panel = new QWidget();
    panel->setFixedWidth(360);
    panel->setStyleSheet(QStringLiteral("background: white;"));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 16, 16, 16);
    auto cliente = std::make_shared<ClienteBuscaWidgetController>();
    cliente->setCliente(comId<ClienteDto>(QStringLiteral("c1"), QStringLiteral("Maria Souza")));
    auto operador = std::make_shared<OperadorBuscaWidgetController>();
    operador->setOperador(comId<OperadorDto>(QStringLiteral("o1"), QStringLiteral("Carla")));
    operador->setOperadorAdmin(false);
    auto dispositivo = std::make_shared<DispositivoBuscaWidgetController>(injector);
    auto mesa = std::make_shared<BuscarMesasComandasWidgetController>(injector);
    col->addWidget(new ClienteBuscaWidget(cliente));
    col->addWidget(new OperadorBuscaWidget(operador, QStringLiteral("Usuário")));
    auto* disp = new DispositivoBuscaWidget(dispositivo);
    col->addWidget(disp);
    auto* mesaWidget = new BuscarMesasComandasWidget(mesa);
    col->addWidget(mesaWidget);
    grupos->grupos = {grupoDto(QStringLiteral("A"), QStringLiteral("Bebidas"))};
    auto produto = std::make_shared<ProdutoBuscaWidgetController>(injector);
    startTask(produto->setGrupo(ProdGrupoStoreFactory::fromDto(grupos->grupos[0])));
    col->addWidget(new ProdutoBuscaWidget(produto));
    col->addStretch();
    // Index 0 puts the panel above the page's own stretch; the stretch factor gives it height and
    // the alignment keeps its fixed width at the right.
    pageLayout->insertWidget(0, panel, 1, Qt::AlignRight);
    // The device and table fields appear only once their controllers have read the services.
    // Without this wait they could be absent from the picture.
    ASSERT_TRUE(waitUntil([&] { return disp->contentShown() && mesaWidget->contentShown(); }));
    settle();
    shot(QStringLiteral("busca_filtros"));
}

// Here the controller and the text change at different moments, so the stored product and the
// field are waited for separately.
TEST_F(BuscaTest, TheProductFieldShowsTheChoiceAMomentLaterAndKeepsItWhenLeftWithout)
{
    auto produto = std::make_shared<ProdutoSelectWidgetController>();
    auto* w = place(new ProdutoSelectWidget(produto));
    EXPECT_EQ(w->caption()->text(), QStringLiteral("Produto"));
    EXPECT_FALSE(w->busca()->clearShown());
    ProdutoDto farinha;
    farinha.base.id = QStringLiteral("p1");
    farinha.descricao = QStringLiteral("Farinha de trigo");

    tap(w->busca());
    ASSERT_TRUE(aberta(QStringLiteral("/produto/buscar")));
    fechar(QVariant::fromValue(farinha));
    // Waits for the controller only. The next check needs the moment at which the product is
    // stored but the text is not yet written.
    ASSERT_TRUE(waitUntil([&] { return produto->produto().has_value(); }));
    // Written after the redraw, not at once.
    EXPECT_EQ(w->busca()->text(), QString());
    ASSERT_TRUE(waitUntil([&] { return w->busca()->text() == QStringLiteral("Farinha de trigo"); }));
    EXPECT_TRUE(w->busca()->clearShown());
    EXPECT_EQ(produto->toString(), QStringLiteral("produto: Farinha de trigo"));

    tap(w->busca());
    ASSERT_TRUE(aberta(QStringLiteral("/produto/buscar")));
    EXPECT_TRUE(router().maybePop());
    settle();
    // Leaving with the back button gives no record, and the earlier product must survive that.
    EXPECT_EQ(produto->produto()->base.id, QStringLiteral("p1"));

    // Another kind of record: the error dialog, the product kept.
    tap(w->busca());
    ASSERT_TRUE(aberta(QStringLiteral("/produto/buscar")));
    fechar(QStringLiteral("texto"));
    ASSERT_TRUE(waitUntil([] { return dynamic_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    // The dialog has to go before the field below it is used again.
    ModalRoute::top()->dismiss();
    EXPECT_EQ(produto->produto()->base.id, QStringLiteral("p1"));

    w->busca()->clearButton()->click();
    EXPECT_FALSE(produto->produto().has_value());
    // The controller is empty right after the click, but the text again follows later, so it is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return w->busca()->text().isEmpty(); }));
}
