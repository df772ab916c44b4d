// Add-ons and multi-flavour items on the sale screen, over a real database and real dialogs.
#include "pdv_test_support.h"

#include <map>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_controller.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "modules/pdv/components/complementos_dialog.h"
#include "modules/pdv/components/item_complemento_dialog.h"
#include "modules/pdv/components/multissabor_dialog.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"

using namespace pdv_test;

namespace {

// The screen side of the add-on and flavour commands: the real dialogs over the test window.
class TelaComplementos : public IPdvComplementosUi {
public:
    // Not owned. The fixture sets it in SetUp, and it must stay alive as long as a dialog can be
    // open over it.
    QWidget* janela = nullptr;
    std::shared_ptr<PdvController> c;
    // One entry per request for a dialog. Tests check that it is empty to prove that a product was
    // added or refused without asking anything.
    QStringList chamadas;
    QCoro::Task<bool> informarComplementos(VendaItemPtr item, std::vector<ComplementoItemPtr> candidatos) override
    {
        chamadas << QStringLiteral("complementos");
        // Both arguments are moved into the dialog's task, so neither may be read after this line.
        // The task ends when the dialog is answered, and its bool goes straight back to the
        // controller.
        auto d = InformarComplementoDialog::show(janela, c, std::move(item), std::move(candidatos));
        co_return co_await std::move(d);
    }
    QCoro::Task<void> informarSabores(std::shared_ptr<const ProdutoDto> produto, std::vector<VendaItemPtr> candidatos) override
    {
        // The number of candidates has to be read here, because the next line moves the vector
        // away.
        chamadas << QStringLiteral("sabores %1").arg(candidatos.size());
        auto d = InformarProdutosMultissabor::show(janela, c, std::move(produto), std::move(candidatos));
        co_await std::move(d);
    }
};

// The weak pointer is taken by value so that it lives in the coroutine's own frame. A reference to
// the caller's copy could dangle once the coroutine suspends.
QCoro::Task<void> verificarPermissao(std::weak_ptr<AppController> app)
{
    // The strong pointer keeps the app alive across the suspension in the next line.
    auto a = app.lock();
    // The permissions are loaded again on each check, so a row that a test inserts after SetUp
    // still counts. Whatever the check below throws reaches the code that awaits this task.
    co_await a->loadPermissoes();
    a->verificaOperadorPodeCadastrarItemComplemento();
}

class ComplementosTest : public PdvFixture {
protected:
    // The order matters. The controller must exist before its services and its screen side are
    // attached, and the services must be filled in before they are handed over.
    void SetUp() override
    {
        PdvFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Error dialogs are opened on purpose in these tests, so the beep goes to an empty
        // handler. TearDown puts the null handler back, as the setting is static and would
        // otherwise outlive the test.
        UiSound::setBeepErrorHandler([] {});
        janela = std::make_unique<QWidget>();
        janela->setProperty("page", true);
        // A plain QWidget paints a style sheet background only with this attribute, and the
        // screenshots grab this widget.
        janela->setAttribute(Qt::WA_StyledBackground);
        // Wide enough for the flavour dialog to open as a normal panel. The test of the
        // full-screen form narrows the window to 420 by 600 itself.
        janela->resize(1024, 680);
        janela->show();
        catalogo();
        abrirCaixa();
        app = std::make_shared<AppController>(appConfig);
        // The service is held by the lambda's own capture, so it lives exactly as long as the
        // source that uses it. The same goes for the permissions source below.
        app->fontes.semOperadores = [o = std::make_shared<OperadorService>()] { return o->getAll().empty(); };
        app->fontes.permissoes = [p = std::make_shared<PermissoesService>()] { return p->getFirst(); };
        novoController();
        PdvComplementosServicos s;
        // One service instance serves both as the add-on service and as a dependency of the
        // composition service.
        auto complementos = std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>());
        s.complementos = complementos;
        s.composicao = std::make_shared<ProdComposicaoService>(complementos);
        s.composicaoItens = std::make_shared<ProdComposicaoItemService>(
            std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()));
        s.complementoItens = std::make_shared<ProdComplementoItemService>(std::make_shared<ProdComplementoItemRepositoryLocal>());
        // Looks up one product by id straight from the database, not from the controller's loaded
        // list. An unknown id gives nullopt instead of an error.
        s.produto = [](const QString& id) -> std::optional<ProdutoDto> {
            QueryOptions o;
            o.where = QStringLiteral("produto.id_produto = ?");
            o.whereArgs = {id};
            auto l = ProdutoRepositoryLocal().getFull(o);
            if (l.empty()) return std::nullopt;
            return l.front();
        };
        // The command stored in the controller holds the app weakly, so the controller does not
        // prolong the app's life.
        std::weak_ptr<AppController> fraco = app;
        s.verificaOperadorPodeCadastrarItemComplemento = [fraco] { return verificarPermissao(fraco); };
        // The flag is read at each call, so a test can switch the answer after SetUp.
        s.baseCentralizadaAtiva = [this] { return baseAtiva; };
        // No synchronisation runs here. Each request is only noted as the entity name, a blank and
        // the id, in the order of the calls.
        s.gerarSincronizacaoIFood = [this](const QString& e, const QString& id) { filaIFood << e + QStringLiteral(" ") + id; };
        controller->setComplementos(s);
        tela.janela = janela.get();
        tela.c = controller;
        // The controller gets the address of a fixture member, which therefore has to outlive its
        // use of the dialogs.
        controller->setComplementosUi(&tela);
        carregar();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave dialogs open. They are dismissed before
        // their parent window goes, so that the tasks waiting for them can end while the window
        // still exists.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        // Destroyed here and not with the fixture's other members, so that the window is gone
        // before the base class tears down what the tests ran on.
        janela.reset();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        PdvFixture::TearDown();
    }

    struct ItemGrupo {
        QString descricao;
        double preco = 0;
    };
    // An add-on group on the subgroup of a group made by `grupo`.
    void grupoComplemento(const QString& id, const QString& grupoId, const QString& nome, double minimo, double maximo,
                          const std::vector<ItemGrupo>& itens)
    {
        const QString agora = DbTime::nowText();
        // The subgroup's id is the group's id with its first two characters replaced by "s-", so
        // an id like "g-x" leads to "s-x". This relies on the naming used when the fixture creates
        // a group.
        db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, "
                                    "limite_maximo, id_prod_subgrupo) VALUES (?, ?, ?, ?, ?, ?)"),
                     {id, agora, nome, minimo, maximo, QStringLiteral("s-") + grupoId.mid(2)});
        int n = 0;
        // Item ids come from the group's id and a counter that starts at 1, as in "c-extra-1" and
        // "c-extra-2". The rows are stored in the order given, which lets tests show that the
        // dialog sorts them itself.
        for (const ItemGrupo& i : itens)
            db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                        "id_prod_complemento) VALUES (?, ?, ?, ?, ?)"),
                         {id + QStringLiteral("-%1").arg(++n), agora, i.descricao, i.preco, id});
    }
    // Flavours of the fixture's multi-flavour product, with its limit.
    void sabores(const QStringList& ids, int limite)
    {
        // A limit of 0 is used for a product without a limit, for which the dialog shows no limit
        // label.
        db().execute(QStringLiteral("UPDATE produto SET limite_sabores = ? WHERE id_produto = ?"), {limite, pizza});
        // The counter starts over at "pci-1" on every call, so a second call within one test would
        // repeat the ids.
        int n = 0;
        for (const QString& id : ids)
            db().execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, data_hora_criado, id_produto_composto, "
                                        "id_produto_item, qtd) VALUES (?, ?, ?, ?, 1)"),
                         {QStringLiteral("pci-%1").arg(++n), DbTime::nowText(), pizza, id});
    }
    // Searches only the products the controller has loaded. One inserted later is not found until
    // the list is reloaded. A miss marks the test as failed but does not stop it, and the caller
    // gets null.
    ProdutoPtr ptr(const QString& id)
    {
        for (const ProdutoPtr& p : controller->produtos())
            if (p->base.id == id) return p;
        ADD_FAILURE() << "no product " << id.toStdString();
        return nullptr;
    }
    template <typename D>
    D* aberto()
    {
        // Only the topmost dialog counts, so a D that lies under an error dialog is not found.
        // When the wait runs out the result is null, which is why callers assert it before use.
        waitUntil([] { return dynamic_cast<D*>(ModalRoute::top()) != nullptr; });
        return dynamic_cast<D*>(ModalRoute::top());
    }
    // The text of the error dialog on top, closed afterwards; empty without one.
    QString erroAberto()
    {
        waitUntil([] { return dynamic_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; });
        auto* e = dynamic_cast<ErrorDialog*>(ModalRoute::top());
        if (!e) return {};
        // The text is copied before the dialog is dismissed, as its label may no longer exist once
        // the events have been processed.
        const QString texto = qobject_cast<QLabel*>(e->content())->text();
        e->dismiss();
        settle();
        return texto;
    }
    void clicar(QWidget* dialogo, const QString& botao)
    {
        // The button is found by its name inside the given dialog. A failed ASSERT here leaves
        // only this helper, so the test goes on with its next line.
        auto* b = findIn<QAbstractButton>(dialogo, botao);
        ASSERT_TRUE(b) << botao.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        // Lets the click take effect, including any dialog it opens or closes, before the caller
        // looks at the result.
        settle();
    }
    void shot(const QString& nome)
    {
        settle();
        // The images go to the folder named by the environment variable, or to the test's work
        // folder if it is not set. They are only saved, not compared with anything.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        janela->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }
    void operadorCaixaComPermissaoExigida()
    {
        // This row makes registering an add-on item subject to a permission. Together with the
        // cashier below it brings up the supervisor prompt.
        db().execute(QStringLiteral("INSERT INTO permissoes_operadores (id_permissoes_operadores, data_hora_criado, validar_cadastro_item_complemento) VALUES "
                                    "('p1', ?, 1)"),
                     {DbTime::nowText()});
        // The operator is set only on the app object, and no row is written for it.
        OperadorDto caixa;
        caixa.base.id = QStringLiteral("op-caixa");
        caixa.nome = QStringLiteral("Caixa");
        caixa.login = QStringLiteral("caixa");
        caixa.funcao = EnumFuncaoOperador::caixa;
        app->operador = caixa;
    }

    std::unique_ptr<QWidget> janela;
    std::shared_ptr<AppController> app;
    TelaComplementos tela;
    // Tells the controller whether the centralised base is active. Off by default, so items are
    // saved locally unless a test turns it on.
    bool baseAtiva = false;
    QStringList filaIFood;
};

// ---- the merge of a confirmed choice into an item ----

struct Entrada {
    // Also serves as the key for finding an entry's original id, so a description may appear only
    // once among the existing entries of a case.
    QString descricao;
    // Stored means that the entry has a creation date. Without one it exists only in memory and
    // can vanish without a trace when it is dropped.
    bool gravada = false;
    bool deletada = false;
};
// One row of the table: the entries an item already has, the names ticked in the dialog, and what
// the merge must leave behind.
struct CasoMescla {
    const char* nome;
    std::vector<Entrada> existentes;
    // Names out of the three fixed candidates Bacon, Ovo and Queijo. Any other name would have no
    // effect.
    QStringList escolhidos;
    // Expected, in order: description, "=" when it kept the stored entry's id, "+" for a new
    // id, "x" for a stored entry marked deleted.
    QStringList esperado;
};

TEST(ComplementosMescla, ConfirmedChoiceKeepsStoredIdsMarksDroppedOnesAndNeverLosesPendingDeletions)
{
    // In the last case, Bacon is stored, Ovo was never stored and Queijo is already deleted. With
    // nothing chosen, Bacon becomes deleted, Ovo disappears because there is no row to delete, and
    // Queijo keeps its pending deletion.
    const std::vector<CasoMescla> casos = {
        {"stored and still chosen keeps its row", {{"Bacon", true}}, {"Bacon"}, {"Bacon =" }},
        {"stored and dropped is marked deleted", {{"Bacon", true}}, {"Ovo"}, {"Ovo +", "Bacon x"}},
        {"never stored and dropped disappears", {{"Bacon", false}}, {"Ovo"}, {"Ovo +"}},
        {"never stored and kept gets a new id", {{"Bacon", false}}, {"Bacon"}, {"Bacon +"}},
        {"only a deletion left: it stays beside the new choice", {{"Bacon", true, true}}, {"Ovo"}, {"Ovo +", "Bacon x"}},
        {"the deleted one chosen again is a new row", {{"Bacon", true, true}}, {"Bacon"}, {"Bacon +", "Bacon x"}},
        {"nothing chosen marks every stored one", {{"Bacon", true}, {"Ovo", false}, {"Queijo", true, true}}, {}, {"Bacon x", "Queijo x"}},
    };
    const QDateTime agora = QDateTime::currentDateTime();
    for (const CasoMescla& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ProdutoVenda p;
        p.id = QStringLiteral("prod");
        p.descricao = QStringLiteral("Lanche");
        p.unidadeDescricao = QStringLiteral("UN");
        VendaItemPtr item = VendaItemStoreFactory::novo(p, 1, QStringLiteral("venda"));
        std::vector<ComplementoItemPtr> existentes;
        std::map<QString, QString> idsGravados;
        for (const Entrada& e : caso.existentes) {
            // The id is left unset on purpose, as each entry receives its own when the store is
            // built.
            BaseStoreFields::Campos b;
            if (e.gravada) b.dataHoraCriado = agora.addDays(-1);
            if (e.deletada) b.dataHoraDeletado = agora.addSecs(-60);
            auto entrada = std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
                .descricao = e.descricao, .descricaoComplemento = QStringLiteral("Extras"), .selecionado = true,
                .base = std::make_shared<BaseStoreFields>(b)});
            // Entries that were never stored are recorded here too. That is how the fourth case
            // can tell that a kept but unstored Bacon got a new id and did not reuse the old one.
            idsGravados[e.descricao] = *entrada->base.peek()->id;
            existentes.push_back(entrada);
        }
        item->setComplementoItens(existentes);
        std::vector<ComplementoItemPtr> candidatos;
        for (const QString& d : QStringList{"Bacon", "Ovo", "Queijo"}) {
            // Candidates are separate objects with ids of their own, as they would come from the
            // catalogue, so a match with an existing entry can only come from the texts.
            auto c = std::make_shared<VendaItemComplementoItemStore>(
                VendaItemComplementoItemStore::Campos{.descricao = d, .descricaoComplemento = QStringLiteral("Extras")});
            c->setSelecionado(caso.escolhidos.contains(d));
            candidatos.push_back(c);
        }
        pdv_complementos::aplicarComplementosNoItem(*item, candidatos, agora);
        QStringList obtido;
        // The full list is read because it also holds the entries marked deleted, which have to
        // survive until the sale is saved.
        for (const ComplementoItemPtr& c : item->complementoItensAll.items()) {
            const QString d = c->descricao.peek().value_or(QString());
            // Deletion is tested first. When a deleted Bacon is chosen again, both rows have the
            // same description: the old one gives "x", and the new one has an id that differs from
            // the recorded one and gives "+".
            QString marca = c->deletado() ? QStringLiteral("x")
                            : (idsGravados.count(d) && idsGravados[d] == c->base.peek()->id) ? QStringLiteral("=")
                                                                                             : QStringLiteral("+");
            // Each entry that remains valid must point to the item it was merged into, including
            // those that came from candidates without an item.
            if (marca != QStringLiteral("x")) EXPECT_EQ(c->idVendaItem, item->base.peek().id);
            obtido << d + QStringLiteral(" ") + marca;
        }
        EXPECT_EQ(obtido, caso.esperado);
    }
}

// ---- the add-on dialog ----

TEST_F(ComplementosTest, EntryAsksTheMandatoryGroupsAndTheDialogEnforcesEachGroupsLimits)
{
    // Limits of 1 and 1 make this a mandatory group with a single choice, so it is shown with
    // radio buttons.
    grupoComplemento(QStringLiteral("c-molho"), paes, QStringLiteral("Molho"), 1, 1,
                     {{QStringLiteral("Tomate"), 0}, {QStringLiteral("Alho"), 1.5}});
    // At least 2 and at most 3 of four items, so both limits can be broken. The lower-case
    // "queijo" would sort differently if case mattered.
    grupoComplemento(QStringLiteral("c-extra"), paes, QStringLiteral("Extras"), 2, 3,
                     {{QStringLiteral("queijo"), 2}, {QStringLiteral("Bacon"), 3}, {QStringLiteral("Ovo"), 1}, {QStringLiteral("Milho"), 0.5}});
    // Started without waiting, because the task cannot finish until the dialog is answered further
    // down.
    auto entrada = startTask(controller->adicionarProduto(ptr(paoDeQueijo)));
    auto* d = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(d);
    // Groups by name, the subtitle of their limits, radios only where the maximum is 1.
    ASSERT_EQ(d->grupos().size(), 2u);
    EXPECT_EQ(d->grupos()[0].first, QStringLiteral("Extras"));
    EXPECT_EQ(findIn<QLabel>(d, QStringLiteral("subtitulo Extras"))->text(), QStringLiteral("Escolha os complementos"));
    EXPECT_EQ(findIn<QLabel>(d, QStringLiteral("subtitulo Molho"))->text(), QStringLiteral("Escolha 1 complemento"));
    // Finds a candidate by its description across all groups, which works because no description
    // is repeated in this test. A miss gives null.
    auto candidato = [&](const QString& desc) {
        for (const auto& c : d->candidatos())
            if (c->descricao.peek() == desc) return c;
        return ComplementoItemPtr();
    };
    EXPECT_TRUE(qobject_cast<QRadioButton*>(d->controle(candidato(QStringLiteral("Tomate")))));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(d->controle(candidato(QStringLiteral("Bacon")))));
    // The rows of a group in case-insensitive order.
    QStringList linhas;
    // Only direct children count as rows. The prefix "linha " has six characters, and cutting them
    // off leaves the description.
    for (QWidget* w : findIn<QWidget>(d, QStringLiteral("grupo Extras"))->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->objectName().startsWith(QStringLiteral("linha "))) linhas << w->objectName().mid(6);
    EXPECT_EQ(linhas, (QStringList{"Bacon", "Milho", "Ovo", "queijo"}));

    // The first failing group in name order is the one reported; nothing is written.
    clicar(d, QStringLiteral("Btn confirmar complementos"));
    EXPECT_EQ(erroAberto(), QStringLiteral("Número de complementos selecionados em 'Extras' é menor que o mínimo obrigatório."));
    // Ticks all four items, one above the maximum of 3. The clicks land on the rows and not on the
    // boxes, so this also shows that the whole row reacts.
    for (const char* x : {"Bacon", "Ovo", "Milho", "queijo"}) QTest::mouseClick(findIn<QWidget>(d, QStringLiteral("linha ") + x), Qt::LeftButton);
    clicar(d, QStringLiteral("Btn confirmar complementos"));
    EXPECT_EQ(erroAberto(), QStringLiteral("Número de complementos selecionados em 'Extras' é maior que o máximo permitido."));
    // Unticking one leaves three, which Extras accepts, so the check moves on to Molho, where
    // nothing is chosen yet.
    QTest::mouseClick(d->controle(candidato(QStringLiteral("queijo"))), Qt::LeftButton);
    clicar(d, QStringLiteral("Btn confirmar complementos"));
    EXPECT_EQ(erroAberto(), QStringLiteral("Número de complementos selecionados em 'Molho' é menor que o mínimo obrigatório."));
    // A radio choice moves the single selection; a tap on the row's text counts.
    QTest::mouseClick(findIn<QWidget>(d, QStringLiteral("linha Tomate"))->findChildren<QLabel*>().front(), Qt::LeftButton);
    EXPECT_TRUE(candidato(QStringLiteral("Tomate"))->selecionado.peek());
    QTest::mouseClick(d->controle(candidato(QStringLiteral("Alho"))), Qt::LeftButton);
    EXPECT_FALSE(candidato(QStringLiteral("Tomate"))->selecionado.peek());
    EXPECT_TRUE(d->controle(candidato(QStringLiteral("Alho")))->isChecked());
    EXPECT_FALSE(d->controle(candidato(QStringLiteral("Tomate")))->isChecked());
    // Three refused confirmations have left the sale untouched. The item is added only when all
    // groups pass.
    EXPECT_TRUE(itens().empty());
    shot(QStringLiteral("complementos_dialog"));
    clicar(d, QStringLiteral("Btn confirmar complementos"));
    ASSERT_TRUE(waitUntil([&] { return entrada->done; }));
    ASSERT_EQ(itens().size(), 1u);
    QStringList escolhidos;
    for (const auto& c : itens()[0]->complementoItens()) escolhidos << c->descricao.peek().value_or(QString());
    // Sorted because the order in which the item keeps its add-ons is not what is being tested.
    escolhidos.sort();
    EXPECT_EQ(escolhidos, (QStringList{"Alho", "Bacon", "Milho", "Ovo"}));
    // The bread costs 4.50, and Alho 1.50, Bacon 3.00, Milho 0.50 and Ovo 1.00 are added to it,
    // which makes 10.50.
    EXPECT_DOUBLE_EQ(itens()[0]->valorTotalLiquido(), 4.5 + 1.5 + 3 + 0.5 + 1);

    // CANCELAR adds nothing.
    auto outra = startTask(controller->adicionarProduto(ptr(paoDeQueijo)));
    d = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(d);
    clicar(d, QStringLiteral("Btn cancelar complementos"));
    ASSERT_TRUE(waitUntil([&] { return outra->done; }));
    EXPECT_EQ(itens().size(), 1u);
}

TEST_F(ComplementosTest, ItemMenuListsChosenAddOnsFirstAndAProductWithoutGroupsIsRefused)
{
    // A minimum of 0 makes the group optional. A maximum of 0 does not forbid a choice, as Queijo
    // is accepted below.
    grupoComplemento(QStringLiteral("c-extra"), paes, QStringLiteral("Extras"), 0, 0,
                     {{QStringLiteral("Ovo"), 1}, {QStringLiteral("Bacon"), 3}, {QStringLiteral("Queijo"), 2}});
    ASSERT_EQ(rodar(controller->adicionarProduto(ptr(paoDeQueijo))), QString());
    ASSERT_EQ(rodar(controller->adicionarProduto(ptr(cafe))), QString());
    EXPECT_TRUE(tela.chamadas.isEmpty());  // no mandatory group: added without asking
    const VendaItemPtr pao = itens()[0];

    auto menu = startTask(controller->complementosItem(pao));
    auto* d = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(d);
    QTest::mouseClick(findIn<QWidget>(d, QStringLiteral("linha Queijo")), Qt::LeftButton);
    clicar(d, QStringLiteral("Btn confirmar complementos"));
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
    ASSERT_EQ(pao->complementoItens().size(), 1u);
    // Once stored, the entry keeps its row; the list shows it chosen once, then the others.
    BaseStoreFields gravada = *pao->complementoItens()[0]->base.peek();
    // The creation date is what makes an entry count as stored, so setting it imitates a saved
    // sale without saving one. The fields are copied and replaced as a whole, not changed in
    // place.
    gravada.dataHoraCriado = QDateTime::currentDateTime();
    pao->complementoItens()[0]->base = std::make_shared<BaseStoreFields>(gravada);
    auto carga = startTask(controller->carregarComplementos(pao));
    ASSERT_TRUE(waitUntil([&] { return carga->done; }));
    QStringList l;
    // A star marks the entries that are selected in the loaded list.
    for (const auto& c : *carga->value) l << c->descricao.peek().value_or(QString()) + (c->selecionado.peek() ? QStringLiteral("*") : QString());
    // Three entries and not four: the Queijo already on the item takes the place of the one in the
    // catalogue.
    EXPECT_EQ(l, (QStringList{"Bacon", "Ovo", "Queijo*"}));
    // The last entry is Queijo. It must be a different object from the one on the item, or ticking
    // boxes in the dialog would change the sale before it is confirmed.
    EXPECT_NE(carga->value->back().get(), pao->complementoItens()[0].get());  // copies for the dialog

    EXPECT_EQ(rodar(controller->complementosItem(itens()[1])), QStringLiteral("Este produto não possui complementos."));
}

TEST_F(ComplementosTest, AddingAnItemNeedsTheRightOrASupervisorAndRefusesADuplicateDescription)
{
    grupoComplemento(QStringLiteral("c-molho"), paes, QStringLiteral("Molho"), 0, 1, {{QStringLiteral("Tomate"), 0}});
    grupoComplemento(QStringLiteral("c-extra"), paes, QStringLiteral("Extras"), 0, 0, {{QStringLiteral("Bacon"), 3}});
    ASSERT_EQ(rodar(controller->adicionarProduto(ptr(paoDeQueijo))), QString());
    operadorCaixaComPermissaoExigida();
    auto menu = startTask(controller->complementosItem(itens()[0]));
    auto* d = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(d);
    // Chosen now so that the test can show later that adding an item to this radio group clears
    // the choice.
    QTest::mouseClick(findIn<QWidget>(d, QStringLiteral("linha Tomate")), Qt::LeftButton);

    // Refused by the supervisor: nothing opens.
    ui.supervisor = {false};
    clicar(d, QStringLiteral("Btn adicionar item Molho"));
    // The prompt receives two texts, joined here by " | ": the permission being granted, with the
    // group's name, and the reason why the operator needs it.
    EXPECT_EQ(ui.ultimaPermissao, QStringLiteral("Permissão concedida para cadastrar item do complemento Molho. | "
                                                 "Usuário sem permissão para adicionar um novo complemento."));
    EXPECT_EQ(ModalRoute::top(), d);

    // An answer is set before each attempt, since every click on an add button asks for permission
    // anew.
    ui.supervisor = {true};
    clicar(d, QStringLiteral("Btn adicionar item Molho"));
    auto* novo = aberto<AdicionarComplementoItemDialog>();
    ASSERT_TRUE(novo);
    // Required fields first.
    novo->preco()->edit()->clear();
    // With the description never typed and the price emptied, both fields must report their error
    // at the same confirmation.
    clicar(novo, QStringLiteral("Btn Confirmar item complemento"));
    EXPECT_EQ(novo->descricao()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(novo->preco()->errorText(), QStringLiteral("Campo obrigatório"));
    // Same group, other case and blanks: refused; the input stays.
    QTest::keyClicks(novo->descricao()->edit(), QStringLiteral("  tomate "));
    // Digits fill the price from the cents upwards, so 123450 becomes 1.234,50.
    QTest::keyClicks(novo->preco()->edit(), QStringLiteral("123450"));
    EXPECT_EQ(novo->preco()->edit()->text(), QStringLiteral("1.234,50"));
    // Return in the description field confirms just as the button does. The blanks and the case
    // are ignored in the comparison, so "  tomate " collides with Tomate.
    QTest::keyClick(novo->descricao()->edit(), Qt::Key_Return);
    EXPECT_EQ(erroAberto(), QStringLiteral("Já existe um item com essa descrição."));
    EXPECT_EQ(ModalRoute::top(), novo);
    novo->descricao()->edit()->setText(QStringLiteral("Pesto"));
    shot(QStringLiteral("item_complemento_dialog"));
    clicar(novo, QStringLiteral("Btn Confirmar item complemento"));
    // Only the small dialog closes. The add-on dialog below it stays open with its list extended.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    // Joins its group unselected; a radio group is left with no choice; only for this sale.
    ASSERT_EQ(d->grupos()[1].second.size(), 2u);
    // Groups are sorted by name, so index 1 is Molho. The new item is at the end, after Tomate, so
    // it was appended and not sorted in.
    const ComplementoItemPtr pesto = d->grupos()[1].second.back();
    EXPECT_EQ(pesto->descricao.peek(), QStringLiteral("Pesto"));
    EXPECT_DOUBLE_EQ(pesto->preco.peek().value_or(0), 1234.5);
    EXPECT_EQ(pesto->idComplemento, QStringLiteral("c-molho"));
    // Tomate was selected before the new item joined, and has now lost its selection.
    EXPECT_FALSE(d->grupos()[1].second.front()->selecionado.peek());
    // The option to save the item was not ticked, so the catalogue has no row for it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE descricao = 'Pesto'")).toInt(), 0);
    // The same text in another group is accepted.
    ui.supervisor = {true};
    clicar(d, QStringLiteral("Btn adicionar item Extras"));
    novo = aberto<AdicionarComplementoItemDialog>();
    ASSERT_TRUE(novo);
    novo->descricao()->edit()->setText(QStringLiteral("Pesto"));
    // The price is not typed this time and the confirmation still passes, so the field opens with
    // a value of its own. It was refused above only after being cleared.
    clicar(novo, QStringLiteral("Btn Confirmar item complemento"));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_EQ(d->grupos()[0].second.size(), 2u);
    clicar(d, QStringLiteral("Btn cancelar complementos"));
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
}

TEST_F(ComplementosTest, SavingTheNewItemInTheCatalogueQueuesIFoodAndAnActiveBaseWithoutItsServiceRefuses)
{
    grupoComplemento(QStringLiteral("c-extra"), paes, QStringLiteral("Extras"), 0, 0, {{QStringLiteral("Bacon"), 3}});
    // The subgroup gets an iFood id and the product is marked as sold there. These are the two
    // records expected in the queue at the end.
    db().execute(QStringLiteral("UPDATE prod_subgrupo SET id_prod_subgrupo_ifood = 'if-sub' WHERE id_prod_subgrupo = ?"),
                 {QStringLiteral("s-") + paes.mid(2)});
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1 WHERE id_produto = ?"), {paoDeQueijo});
    ASSERT_EQ(rodar(controller->adicionarProduto(ptr(paoDeQueijo))), QString());
    auto menu = startTask(controller->complementosItem(itens()[0]));
    auto* d = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(d);
    // Opens the dialog, types the description, ticks the option to save and confirms. It uses
    // EXPECT and a return because ASSERT works only in functions that return nothing.
    auto novoItem = [&](const QString& descricao) {
        clicar(d, QStringLiteral("Btn adicionar item Extras"));
        auto* novo = aberto<AdicionarComplementoItemDialog>();
        EXPECT_TRUE(novo);
        if (!novo) return novo;
        // The product is loaded after the dialog opens, so the helper waits for it before
        // confirming.
        waitUntil([&] { return novo->produtoCarregado(); });
        novo->descricao()->edit()->setText(descricao);
        QTest::mouseClick(novo->salvarNovo()->row(), Qt::LeftButton);
        clicar(novo, QStringLiteral("Btn Confirmar item complemento"));
        return novo;
    };
    // An active base without the add-on items' synchronisation: refused, nothing stored, still open.
    baseAtiva = true;
    auto* novo = novoItem(QStringLiteral("Cheddar"));
    EXPECT_EQ(erroAberto(), QStringLiteral("A sincronização de itens de complemento com a base centralizada não está disponível. "
                                           "O item não foi salvo."));
    EXPECT_EQ(ModalRoute::top(), novo);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE descricao = 'Cheddar'")).toInt(), 0);
    // The refused dialog stays open, so it has to be closed before the helper can click the add
    // button of the dialog below it.
    novo->dismiss();
    settle();

    baseAtiva = false;
    novoItem(QStringLiteral("Cheddar"));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    // Reading the group's id checks two things at once: the row exists, and it belongs to the
    // right group. Without a row the text would be empty.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_prod_complemento FROM prod_complemento_item WHERE descricao = 'Cheddar' "
                                         "AND data_hora_deletado IS NULL")).toString(),
              QStringLiteral("c-extra"));
    // Exactly one entry for the subgroup and then one for the product, which also shows that the
    // refused attempt queued nothing.
    EXPECT_EQ(filaIFood, (QStringList{QStringLiteral("prod_subgrupo s-") + paes.mid(2), QStringLiteral("produto ") + paoDeQueijo}));
    clicar(d, QStringLiteral("Btn cancelar complementos"));
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
}

// ---- multi-flavour items ----

TEST_F(ComplementosTest, FlavourDialogLimitsPicksPricesLiveAndBuildsOneCompositionOrAPlainItem)
{
    // Without flavours the error is shown and no dialog opens.
    EXPECT_EQ(rodar(controller->adicionarProduto(ptr(pizza))), QString());
    // The screen side was not even called, so the refusal comes from the controller before any
    // dialog is requested.
    EXPECT_TRUE(tela.chamadas.isEmpty());
    EXPECT_TRUE(itens().empty());

    // The prices are chosen so that an average is easy to tell from a sum or a maximum, and the
    // free product serves to trigger the price check.
    const QString calabresa = produto({.descricao = QStringLiteral("Calabresa"), .preco = 40, .grupo = paes});
    const QString marguerita = produto({.descricao = QStringLiteral("Marguerita"), .preco = 50, .grupo = paes});
    const QString gratis = produto({.descricao = QStringLiteral("Cortesia"), .preco = 0, .grupo = paes});
    sabores({calabresa, marguerita, gratis}, 2);
    // The controller's list was loaded in SetUp, before the flavours and the limit were written.
    // Reloading it makes the new values visible to ptr.
    ASSERT_EQ(rodar(controller->filtrarProdutos(true)), QString());
    // A quantity other than 1 shows that a multi-flavour item ignores it: the composition below
    // has quantity 1, and the setting itself is back at 1.
    controller->setQuantidadeItemAInserir(3);
    auto entrada = startTask(controller->adicionarProduto(ptr(pizza)));
    auto* d = aberto<InformarProdutosMultissabor>();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->emTelaCheia());
    EXPECT_EQ(d->limite()->text(), QStringLiteral("Escolha até 2 sabores"));
    // Rows are looked up by description, so the test does not depend on how the list is ordered.
    const int cal = d->linhaDoSabor(QStringLiteral("Calabresa")), mar = d->linhaDoSabor(QStringLiteral("Marguerita")),
              cor = d->linhaDoSabor(QStringLiteral("Cortesia"));
    ASSERT_TRUE(cal >= 0 && mar >= 0 && cor >= 0);
    clicar(d, QStringLiteral("Btn confirmar sabores"));
    EXPECT_EQ(erroAberto(), QStringLiteral("Nenhum sabor informado."));
    QTest::mouseClick(d->botaoMais(cor), Qt::LeftButton);
    clicar(d, QStringLiteral("Btn confirmar sabores"));
    EXPECT_EQ(erroAberto(), QStringLiteral("Os sabores devem ter o preço maior que zero."));
    QTest::mouseClick(d->botaoMenos(cor), Qt::LeftButton);
    EXPECT_FALSE(d->botaoMenos(cor)->isEnabled());
    // The same flavour twice reaches the limit: every plus button goes off; a removal frees it.
    QTest::mouseClick(d->botaoMais(cal), Qt::LeftButton);
    EXPECT_EQ(d->valorTotal()->text(), DoubleExtension::money(40));
    QTest::mouseClick(d->botaoMais(cal), Qt::LeftButton);
    EXPECT_EQ(d->quantidade(cal)->text(), QStringLiteral("2"));
    // The limit counts picks and not different flavours: two of Calabresa fill it, so Marguerita
    // cannot be added.
    EXPECT_FALSE(d->botaoMais(mar)->isEnabled());
    QTest::mouseClick(d->botaoMenos(cal), Qt::LeftButton);
    EXPECT_TRUE(d->botaoMais(mar)->isEnabled());
    QTest::mouseClick(d->botaoMais(mar), Qt::LeftButton);
    // The price is the average of the picks: (40 + 50) / 2 = 45. Two picks of Calabresa would have
    // stayed at 40.
    EXPECT_EQ(d->valorTotal()->text(), DoubleExtension::money(45));
    shot(QStringLiteral("multissabor_dialog"));
    clicar(d, QStringLiteral("Btn confirmar sabores"));
    ASSERT_TRUE(waitUntil([&] { return entrada->done; }));
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);
    // The sale holds one item per flavour, tied together by the composition object they share.
    ASSERT_EQ(itens().size(), 2u);
    ASSERT_TRUE(itens()[0]->composicao);
    EXPECT_EQ(itens()[0]->composicao, itens()[1]->composicao);
    EXPECT_DOUBLE_EQ(itens()[0]->composicao->qtd.peek(), 1);
    // The flavours are fractions of one product, so their quantities have to add up to the
    // composition's quantity of 1.
    EXPECT_DOUBLE_EQ(itens()[0]->qtd.peek() + itens()[1]->qtd.peek(), 1);
    EXPECT_NEAR(itens()[0]->composicao->valorTotalLiquido(), 45, 0.001);

    // A fresh controller per opening; one pick is one plain item of its own price.
    auto outra = startTask(controller->adicionarProduto(ptr(pizza)));
    d = aberto<InformarProdutosMultissabor>();
    ASSERT_TRUE(d);
    // The picks of the previous opening must not carry over into the next one.
    EXPECT_TRUE(d->controller().itensMultissabor.items().empty());
    EXPECT_EQ(d->valorTotal()->text(), DoubleExtension::money(0));
    QTest::mouseClick(d->botaoMais(d->linhaDoSabor(QStringLiteral("Marguerita"))), Qt::LeftButton);
    clicar(d, QStringLiteral("Btn confirmar sabores"));
    ASSERT_TRUE(waitUntil([&] { return outra->done; }));
    ASSERT_EQ(itens().size(), 3u);
    // With a single pick there is nothing to split, so the item has no composition and keeps the
    // flavour's full price of 50.
    EXPECT_FALSE(itens()[2]->composicao);
    EXPECT_DOUBLE_EQ(itens()[2]->valorTotalLiquido(), 50);

    // More picks than the limit (the controller alone can get there) are refused.
    InformarProdutosMultissaborController solto(controller->complementos().composicao, controller);
    solto.prodMultissabor = ptr(pizza);
    // Three picks against a limit of 2. The dialog cannot reach this state because its plus
    // buttons switch off, so validate is called directly on a controller without a dialog.
    for (int k = 0; k < 3; ++k) solto.adicionarSabor(VendaItemStoreFactory::novo(pdv_complementos::produtoVenda(*ptr(calabresa)), 1, QStringLiteral("v")));
    EXPECT_EQ(falha([&] { solto.validate(); }), QStringLiteral("A quantidade de sabores excedeu o limite do multissabor."));
}

TEST_F(ComplementosTest, FlavoursWithAMandatoryGroupAskTheAddOnsAndEachFlavourGetsItsOwnCopies)
{
    // The group hangs on the subgroup of the flavours and not on the multi-flavour product itself,
    // which is what makes the flavour dialog ask for add-ons.
    grupoComplemento(QStringLiteral("c-borda"), paes, QStringLiteral("Borda"), 1, 1,
                     {{QStringLiteral("Catupiry"), 8}, {QStringLiteral("Cheddar"), 9}});
    const QString calabresa = produto({.descricao = QStringLiteral("Calabresa"), .preco = 40, .grupo = paes});
    const QString atum = produto({.descricao = QStringLiteral("Atum"), .preco = 44, .grupo = paes});
    sabores({calabresa, atum}, 0);
    ASSERT_EQ(rodar(controller->filtrarProdutos(true)), QString());
    janela->resize(420, 600);  // a narrow window: the dialog takes all of it
    settle();
    auto entrada = startTask(controller->adicionarProduto(ptr(pizza)));
    auto* d = aberto<InformarProdutosMultissabor>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->emTelaCheia());
    EXPECT_FALSE(d->limite());
    // The panel may reach its final size only after some events have run. A wait that runs out is
    // caught by the size check that follows.
    waitUntil([&] { return d->panel()->width() == janela->width(); });
    EXPECT_EQ(d->panel()->size(), janela->size());
    QTest::mouseClick(d->botaoMais(d->linhaDoSabor(QStringLiteral("Calabresa"))), Qt::LeftButton);
    QTest::mouseClick(d->botaoMais(d->linhaDoSabor(QStringLiteral("Atum"))), Qt::LeftButton);
    shot(QStringLiteral("multissabor_tela_cheia"));
    clicar(d, QStringLiteral("Btn confirmar sabores"));
    // The add-on dialog opens on top of the flavour dialog, which stays underneath until the
    // add-ons are confirmed.
    auto* c = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(c);
    // Cancelling the add-ons keeps the flavours and their choice.
    clicar(c, QStringLiteral("Btn cancelar complementos"));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_EQ(d->controller().itensMultissabor.items().size(), 2u);
    EXPECT_TRUE(itens().empty());
    clicar(d, QStringLiteral("Btn confirmar sabores"));
    c = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(c);
    QTest::mouseClick(findIn<QWidget>(c, QStringLiteral("linha Cheddar")), Qt::LeftButton);
    clicar(c, QStringLiteral("Btn confirmar complementos"));
    ASSERT_TRUE(waitUntil([&] { return entrada->done; }));
    ASSERT_EQ(itens().size(), 2u);
    QSet<QString> ids;
    for (const VendaItemPtr& i : itens()) {
        ASSERT_EQ(i->complementoItens().size(), 1u);
        EXPECT_EQ(i->complementoItens()[0]->descricao.peek(), QStringLiteral("Cheddar"));
        EXPECT_EQ(i->complementoItens()[0]->idVendaItem, i->base.peek().id);
        // Collects the ids of the add-on entries. Two different ids prove that each flavour has an
        // entry of its own, so that both can be stored as separate rows.
        ids.insert(*i->complementoItens()[0]->base.peek()->id);
    }
    EXPECT_EQ(ids.size(), 2);
    // The add-ons count once for the whole item.
    EXPECT_NEAR(itens()[0]->composicao->valorTotalLiquido(), 42 + 9, 0.001);

    // Changing them from the item menu reads the flavours' groups and recomputes the split.
    janela->resize(1024, 680);
    // Opened from the second flavour only, yet the change has to reach both, because add-ons
    // belong to the composition as a whole.
    auto menu = startTask(controller->complementosItem(itens()[1]));
    c = aberto<InformarComplementoDialog>();
    ASSERT_TRUE(c);
    shot(QStringLiteral("complementos_radio_multissabor"));
    QTest::mouseClick(findIn<QWidget>(c, QStringLiteral("linha Catupiry")), Qt::LeftButton);
    clicar(c, QStringLiteral("Btn confirmar complementos"));
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
    // The flavours average (40 + 44) / 2 = 42, and Catupiry at 8 replaces Cheddar at 9, so the
    // total falls from 51 to 50.
    EXPECT_NEAR(itens()[0]->composicao->valorTotalLiquido(), 42 + 8, 0.001);
    for (const VendaItemPtr& i : itens()) EXPECT_EQ(i->complementoItens()[0]->descricao.peek(), QStringLiteral("Catupiry"));
}

}  // namespace
