// The service-fee list and form.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "mesas_config_fixture.h"
#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_busca_controller.h"
#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_cadastro_controller.h"
#include "modules/administrativo/config_taxa_servico/pages/config_taxa_servico_busca_page.h"
#include "modules/administrativo/config_taxa_servico/pages/config_taxa_servico_cadastro_page.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"

using namespace mesas_config_test;

namespace {

// Fixture for the fee screens. The service and the list controller are members, so they exist
// before SetUp opens the database; the service gets null as its second argument. Forms built by
// cadastro() share both, which is how a save in a form can reach the listener set on the list. A
// test reads stored data back through the service or by SQL, not from the form.
class ConfigTaxaServicoTelaTest : public MesasConfigTest {
protected:
    // Saves through the service and returns what it gives back, because the tests need the id in
    // that result for later getById calls.
    TaxaServicoDto taxa(const QString& nome, EnumTipoTaxaServico tipo, double valor, bool obrigatoria = false, bool gorjeta = false)
    {
        TaxaServicoDto t;
        t.nome = nome;
        t.tipo = tipo;
        t.valor = valor;
        t.obrigatoria = obrigatoria;
        t.gorjeta = gorjeta;
        return service->saveOrUpdate(t);
    }
    // Builds a separate form controller on each call. The admin flag is captured by value, so one
    // test can hold an operator's form and an administrator's form over the same service, list and
    // closing counter.
    std::shared_ptr<ConfigTaxaServicoCadastroController> cadastro(bool admin)
    {
        ConfigTaxaServicoCadastroController::Dependencias d;
        d.service = service;
        d.lista = lista;
        d.operadorAdmin = [admin] { return admin; };
        d.fechar = [this] { ++fechou; };
        return std::make_shared<ConfigTaxaServicoCadastroController>(std::move(d));
    }
    template <typename P>
    P* mostrar(P* p)
    {
        // A widget holds a single layout, so it is created on the first call and reused
        // afterwards. Adding p to it makes host its parent, and host then deletes it.
        auto* layout = host.layout() ? host.layout() : new QVBoxLayout(&host);
        layout->addWidget(p);
        p->show();
        settle();
        return p;
    }
    // The text of the error dialog on top, which is then closed.
    QString erroMostrado()
    {
        // The dialog may open some event-loop turns after the action. If none comes, the empty
        // result makes the caller's text check fail instead of dereferencing a null dialog.
        if (!waitUntil([&] { return dynamic_cast<ErrorDialog*>(top()) != nullptr; })) return {};
        QStringList textos;
        // The labels are read before dismiss() and joined with '|', so a caller can look for the
        // message without knowing which label holds it.
        for (QLabel* l : top()->findChildren<QLabel*>()) textos << l->text();
        top()->dismiss();
        settle();
        return textos.join(QLatin1Char('|'));
    }

    // Must stay declared before lista, whose initialiser takes this pointer; members are
    // initialised in declaration order.
    std::shared_ptr<TaxaServicoService> service =
        std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
    std::shared_ptr<ConfigTaxaServicoBuscaController> lista =
        std::make_shared<ConfigTaxaServicoBuscaController>(service, nullptr, QStringLiteral("/configuracoes/mesas_comandas_config/taxa_servico"));
    // Counts the calls to fechar by all forms of the test, so an expected value is a running
    // total.
    int fechou = 0;
};

// Every word must be in the name, accents and case ignored; rows show the flags and the value
// in the fee's own unit.
TEST_F(ConfigTaxaServicoTelaTest, ListSearchesEveryWordAndShowsValuesInTheirUnit)
{
    // The insertion order differs from the name order expected below, so a list returned in
    // insertion order would fail.
    taxa(QStringLiteral("Taxa de Serviço"), EnumTipoTaxaServico::percentual, 10, true);
    taxa(QStringLiteral("Couvert artístico"), EnumTipoTaxaServico::valor, 15, false, true);
    taxa(QStringLiteral("Serviço de entrega"), EnumTipoTaxaServico::valor, 5);
    auto out = startTask(lista->fetch());
    // The result is dereferenced below, so the task must have ended without an error first.
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_FALSE(out->error);
    const std::vector<TaxaServicoDto> todas = *out->value;
    struct Caso {
        const char* busca;
        QStringList nomes;
    };
    // "servico" matches two names, while "taxa servico" drops "Serviço de entrega" because "taxa"
    // is not in it. "artistico  couv" covers reversed order, a double space and a partial word.
    // "taxa entrega" finds nothing, as its words occur only in different names.
    const Caso casos[] = {
        {"", {"Couvert artístico", "Serviço de entrega", "Taxa de Serviço"}},
        {"taxa servico", {"Taxa de Serviço"}},
        {"SERVICO taxa", {"Taxa de Serviço"}},
        {"servico", {"Serviço de entrega", "Taxa de Serviço"}},
        {"artistico  couv", {"Couvert artístico"}},
        {"taxa entrega", {}},
    };
    for (const Caso& c : casos) {
        QStringList nomes;
        // The filter works on the rows already fetched, so no case needs another fetch.
        for (const TaxaServicoDto& t : lista->where(todas, QString::fromUtf8(c.busca))) nomes << *t.nome;
        EXPECT_EQ(nomes, c.nomes) << c.busca;
    }
    // In name order, index 2 is the 10 percent mandatory fee and index 0 is the couvert of 15,
    // which is a tip.
    const ListTile percentual = ConfigTaxaServicoBuscaPage::tile(todas[2]);
    EXPECT_EQ(percentual.subtitle, QStringLiteral("Taxa obrigatória"));
    EXPECT_TRUE(percentual.trailing.endsWith(QLatin1Char('%'))) << percentual.trailing.toStdString();
    EXPECT_TRUE(percentual.trailing.startsWith(QStringLiteral("10"))) << percentual.trailing.toStdString();
    const ListTile valor = ConfigTaxaServicoBuscaPage::tile(todas[0]);
    EXPECT_EQ(valor.subtitle, QStringLiteral("Gorjeta"));
    EXPECT_TRUE(valor.trailing.startsWith(QStringLiteral("R$"))) << valor.trailing.toStdString();
    // The start and the end are checked apart, so the kind of space between "R$" and "15,00" does
    // not matter.
    EXPECT_TRUE(valor.trailing.endsWith(QStringLiteral("15,00"))) << valor.trailing.toStdString();

    auto* pagina = mostrar(new ConfigTaxaServicoBuscaPage(lista, false, true));
    ASSERT_TRUE(waitUntil([&] { return pagina->bodyState() == QLatin1String("rows"); }));
    fotografar(pagina, QStringLiteral("taxas_servico_lista"));
}

// Saving and deleting are for administrators; the list hears of each without fetching; a tip
// keeps its flag through the form.
TEST_F(ConfigTaxaServicoTelaTest, OnlyAdministratorsSaveOrDeleteAndTheListIsTold)
{
    const TaxaServicoDto gorjeta = taxa(QStringLiteral("Gorjeta"), EnumTipoTaxaServico::percentual, 10, false, true);
    std::vector<std::pair<TaxaServicoDto, bool>> avisos;
    // The listener keeps a reference to avisos, so the vector must outlive every later save and
    // delete. The flag is false for a save and true for a deletion.
    lista->setOnDataChangedListener([&](const TaxaServicoDto& t, bool deleted) { avisos.emplace_back(t, deleted); });

    const QString recusa = QStringLiteral("Apenas administradores podem alterar taxas de serviço.");
    auto operador = cadastro(false);
    operador->setTaxaFromDto(gorjeta);
    // This changes only the form's copy. After the refusals the stored value must still be 10,
    // with no notice sent and no form closed.
    operador->taxa->setValor(12);
    EXPECT_EQ(mensagem(executar(operador->save())), recusa);
    EXPECT_EQ(mensagem(executar(operador->deleteRecord())), recusa);
    EXPECT_DOUBLE_EQ(service->getById(gorjeta.base.id)->valor, 10);
    EXPECT_TRUE(avisos.empty());
    EXPECT_EQ(fechou, 0);

    auto admin = cadastro(true);
    // Without a loaded fee there is nothing to delete; loading an existing one turns the option
    // on.
    EXPECT_FALSE(admin->canDelete());
    admin->setTaxaFromDto(gorjeta);
    EXPECT_TRUE(admin->canDelete());
    admin->taxa->setValor(12);
    ASSERT_FALSE(executar(admin->save()));
    const auto salva = service->getById(gorjeta.base.id);
    EXPECT_DOUBLE_EQ(salva->valor, 12);
    // The test never sets the flag on the form, so it can only survive by being carried over from
    // the loaded fee.
    EXPECT_TRUE(salva->gorjeta);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_FALSE(avisos[0].second);
    EXPECT_DOUBLE_EQ(avisos[0].first.valor, 12);

    // A new form starts from the saved row, so the deletion works on the value 12 and not on the
    // older copy.
    auto exclui = cadastro(true);
    exclui->setTaxaFromDto(*salva);
    ASSERT_FALSE(executar(exclui->deleteRecord()));
    EXPECT_FALSE(service->getById(gorjeta.base.id));
    // Deleting marks the row instead of removing it: the plain lookup finds nothing, while passing
    // true still returns it.
    EXPECT_TRUE(service->getById(gorjeta.base.id, true));
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_TRUE(avisos[1].second);
    // One accepted save and one accepted deletion make 2; the two refused attempts added nothing.
    EXPECT_EQ(fechou, 2);

    auto* semAdicionar = mostrar(new ConfigTaxaServicoBuscaPage(lista, false, false));
    // Either a missing button or a hidden one is accepted.
    EXPECT_FALSE(semAdicionar->fab() && semAdicionar->fab()->isVisible());
}

// The form: the value's prefix follows the kind; "0,00" passes the form and is refused by the
// repository; a name and a value store a new fee that is not a tip.
TEST_F(ConfigTaxaServicoTelaTest, FormChecksAndStoresANewFee)
{
    auto c = cadastro(true);
    auto* p = mostrar(new ConfigTaxaServicoCadastroPage(c, std::nullopt));
    // Looks the label up again on each call, since the prefix changes with the kind. The first
    // label with text wins, and an empty result means there is no prefix.
    const auto prefixo = [&] {
        for (QLabel* l : p->valor->edit()->findChildren<QLabel*>())
            if (!l->text().isEmpty()) return l->text();
        return QString();
    };
    EXPECT_TRUE(p->percentual->isChecked());
    EXPECT_EQ(prefixo(), QStringLiteral("%"));
    // A new form starts as a percentage with both fields empty, so validation must mark name and
    // value alike.
    EXPECT_FALSE(p->form().validate());
    EXPECT_EQ(p->nome->errorText().value_or(QString()), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(p->valor->errorText().value_or(QString()), QStringLiteral("Campo obrigatório"));

    p->valorMonetario->click();
    EXPECT_EQ(prefixo(), QStringLiteral("R$"));
    // Choosing another kind is a change in itself, before any text is typed.
    EXPECT_TRUE(c->formChanged);
    p->nome->setText(QStringLiteral("Couvert"));
    p->valor->edit()->setText(QStringLiteral("0,00"));
    EXPECT_TRUE(p->form().validate());
    fotografar(p, QStringLiteral("taxa_servico_form"));
    // Started without waiting for its end, so that the error dialog can be read and closed before
    // the test waits for the task.
    auto salvar = startTask(p->save());
    EXPECT_THAT(erroMostrado().toStdString(), ::testing::HasSubstr("O valor da taxa deve ser maior que zero."));
    ASSERT_TRUE(waitUntil([&] { return salvar->done; }));
    // Counts all rows, deleted ones included, so the refused save must have left no trace.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM taxa_servico")).toInt(), 0);

    // The same page is used again after the refusal. The decimal comma must be understood: "7,50"
    // is stored as 7.5.
    p->valor->edit()->setText(QStringLiteral("7,50"));
    p->obrigatoria->click();
    auto deNovo = startTask(p->save());
    ASSERT_TRUE(waitUntil([&] { return deNovo->done; }));
    // Exactly 1, because the refused save must not have closed the form.
    EXPECT_EQ(fechou, 1);
    const auto todas = service->getAll();
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0].nome, QStringLiteral("Couvert"));
    EXPECT_EQ(todas[0].tipo, EnumTipoTaxaServico::valor);
    EXPECT_DOUBLE_EQ(todas[0].valor, 7.5);
    EXPECT_TRUE(todas[0].obrigatoria);
    EXPECT_FALSE(todas[0].gorjeta);
}

}  // namespace
