// The delivery-fee list and form.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "mesas_config_fixture.h"
#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_busca_controller.h"
#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_cadastro_controller.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_busca_page.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_cadastro_page.h"
#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "utilvano/extensions/double_extension.h"

using namespace mesas_config_test;

namespace {

// Works on a real service over the local repository. The form controllers made here share `lista`,
// so what one of them saves or deletes is reported to the list the test listens to.
class TaxaDeliveryTelaTest : public MesasConfigTest {
protected:
    TaxaDeliveryDto taxa(const QString& nome, double valor)
    {
        TaxaDeliveryDto t;
        t.nome = nome;
        t.valor = valor;
        // Callers need the returned copy and not the one filled in here, since they look the fee
        // up again by its `base.id`.
        return service->saveOrUpdate(t);
    }
    std::shared_ptr<TaxaDeliveryCadastroController> cadastro(bool admin)
    {
        TaxaDeliveryCadastroController::Dependencias d;
        d.service = service;
        d.lista = lista;
        // Captured by value, because the controller asks after this function has returned.
        d.operadorAdmin = [admin] { return admin; };
        // Counts the requests to close instead of leaving a page, so a test can tell a finished
        // action from a refused one.
        d.fechar = [this] { ++fechou; };
        return std::make_shared<TaxaDeliveryCadastroController>(std::move(d));
    }
    template <typename P>
    P* mostrar(P* p)
    {
        // A layout built with the host as parent installs itself there, so it is created once and
        // later pages join it. The host becomes the parent of the page and owns it.
        auto* layout = host.layout() ? host.layout() : new QVBoxLayout(&host);
        layout->addWidget(p);
        p->show();
        settle();
        return p;
    }
    QString erroMostrado()
    {
        // Gives an empty string when no error dialog appears in time. Otherwise it joins the
        // dialog's labels with "|" and dismisses it, so that a save waiting on the dialog can
        // finish.
        if (!waitUntil([&] { return dynamic_cast<ErrorDialog*>(top()) != nullptr; })) return {};
        QStringList textos;
        for (QLabel* l : top()->findChildren<QLabel*>()) textos << l->text();
        top()->dismiss();
        settle();
        return textos.join(QLatin1Char('|'));
    }
    QStringList nomes(const std::vector<TaxaDeliveryDto>& l)
    {
        QStringList out;
        for (const TaxaDeliveryDto& t : l) out << t.nome;
        return out;
    }

    // The null second argument leaves the service without a way to the centralised base, which the
    // last test relies on to make a save fail.
    std::shared_ptr<TaxaDeliveryService> service =
        std::make_shared<TaxaDeliveryService>(std::make_shared<TaxaDeliveryRepositoryLocal>(), nullptr);
    // Has to stay below `service`: members are initialised in order of declaration, and this one
    // takes the service.
    std::shared_ptr<TaxaDeliveryBuscaController> lista =
        std::make_shared<TaxaDeliveryBuscaController>(service, nullptr, QStringLiteral("/configuracoes/taxa_delivery"));
    int fechou = 0;
};

// Sorted by name with accents and case ignored; every search word must be in the name.
TEST_F(TaxaDeliveryTelaTest, ListSortsAccentAndCaseBlindAndEverySearchWordMustMatch)
{
    taxa(QStringLiteral("Zona Sul"), 8);
    taxa(QStringLiteral("Área Norte"), 5);
    taxa(QStringLiteral("centro"), 0);
    taxa(QStringLiteral("Zona Norte"), 6);
    auto out = startTask(lista->fetch());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_FALSE(out->error);
    const std::vector<TaxaDeliveryDto> todas = *out->value;
    // Plain code points would give Zona Norte, Zona Sul, centro, Área Norte, with the lower-case c
    // after Z and Á last of all.
    EXPECT_EQ(nomes(todas), (QStringList{"Área Norte", "centro", "Zona Norte", "Zona Sul"}));
    // Words may be partial ("nor"), in another order and parted by two spaces ("norte  zona").
    // "norte sul" finds nothing, although each word occurs in some name, because no name holds
    // both.
    const struct {
        const char* busca;
        QStringList nomes;
    } casos[] = {
        {"", {"Área Norte", "centro", "Zona Norte", "Zona Sul"}},
        {"area nor", {"Área Norte"}},
        {"NORTE", {"Área Norte", "Zona Norte"}},
        {"norte  zona", {"Zona Norte"}},
        {"norte sul", {}},
        {"ÁREA", {"Área Norte"}},
    };
    for (const auto& c : casos) EXPECT_EQ(nomes(lista->where(todas, QString::fromUtf8(c.busca))), c.nomes) << c.busca;

    // A fee the form reports takes its place in the order.
    std::vector<TaxaDeliveryDto> copia = todas;
    copia.push_back(TaxaDeliveryDto{{QStringLiteral("x")}, QStringLiteral("Bairro Alto"), 4});
    lista->sort(copia);
    EXPECT_EQ(nomes(copia), (QStringList{"Área Norte", "Bairro Alto", "centro", "Zona Norte", "Zona Sul"}));

    const ListTile tile = TaxaDeliveryBuscaPage::tile(todas[0]);
    EXPECT_EQ(tile.title, QStringLiteral("Área Norte"));
    EXPECT_EQ(tile.trailing, DoubleExtension::money(5));
    // The check above compares the text with the same formatter, so the currency sign is tested
    // separately.
    EXPECT_TRUE(tile.trailing.startsWith(QStringLiteral("R$")));

    auto* pagina = mostrar(new TaxaDeliveryBuscaPage(lista, false, true));
    ASSERT_TRUE(waitUntil([&] { return pagina->bodyState() == QLatin1String("rows"); }));
    EXPECT_TRUE(pagina->fab() && pagina->fab()->isVisible());
    fotografar(pagina, QStringLiteral("taxas_entrega_lista"));
}

// Saving and deleting are for administrators; the list hears of each.
TEST_F(TaxaDeliveryTelaTest, OnlyAdministratorsSaveOrDeleteAndTheListIsTold)
{
    const TaxaDeliveryDto centro = taxa(QStringLiteral("Centro"), 5);
    std::vector<std::pair<TaxaDeliveryDto, bool>> avisos;
    lista->setOnDataChangedListener([&](const TaxaDeliveryDto& t, bool deleted) { avisos.emplace_back(t, deleted); });

    const QString recusa = QStringLiteral("Apenas administradores podem alterar taxas de entrega.");
    auto operador = cadastro(false);
    operador->setTaxaFromDto(centro);
    // Changes only the controller's copy; the stored 5 read back below shows that the refusal came
    // before any write.
    operador->taxa->setValor(9);
    EXPECT_EQ(mensagem(executar(operador->save())), recusa);
    EXPECT_EQ(mensagem(executar(operador->deleteRecord())), recusa);
    EXPECT_DOUBLE_EQ(service->getById(*centro.base.id)->valor, 5);
    EXPECT_TRUE(avisos.empty());
    EXPECT_EQ(fechou, 0);
    // Read-only for them: no save, no delete, the fields locked.
    auto* somenteLeitura = mostrar(new TaxaDeliveryCadastroPage(cadastro(false), centro));
    settle();
    // Holds whether the page leaves the button out or only hides it.
    EXPECT_FALSE(somenteLeitura->salvarButton() && somenteLeitura->salvarButton()->isVisible());
    EXPECT_FALSE(somenteLeitura->excluirButton() && somenteLeitura->excluirButton()->isVisible());
    EXPECT_TRUE(somenteLeitura->nome->edit()->isReadOnly());
    // Deleting the page also takes it out of the host's layout, which the list page shown below
    // uses again.
    delete somenteLeitura;

    auto admin = cadastro(true);
    EXPECT_FALSE(admin->canDelete());
    admin->setTaxaFromDto(centro);
    EXPECT_TRUE(admin->canDelete());
    admin->taxa->setValor(9);
    ASSERT_FALSE(executar(admin->save()));
    EXPECT_DOUBLE_EQ(service->getById(*centro.base.id)->valor, 9);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_FALSE(avisos[0].second);
    EXPECT_DOUBLE_EQ(avisos[0].first.valor, 9);

    auto exclui = cadastro(true);
    // A new controller with a fresh read, so the deletion starts from the stored fee and not from
    // the form already saved.
    exclui->setTaxaFromDto(*service->getById(*centro.base.id));
    ASSERT_FALSE(executar(exclui->deleteRecord()));
    EXPECT_FALSE(service->getById(*centro.base.id));
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_TRUE(avisos[1].second);
    // One closing for the save and one for the deletion; the refused attempts added none.
    EXPECT_EQ(fechou, 2);

    auto* semAdicionar = mostrar(new TaxaDeliveryBuscaPage(lista, false, false));
    EXPECT_FALSE(semAdicionar->fab() && semAdicionar->fab()->isVisible());
}

// The form's checks, then a new fee of 0 stored; the maximum is accepted, one cent above is not.
TEST_F(TaxaDeliveryTelaTest, FormChecksItsFieldsAndStoresANewFee)
{
    auto c = cadastro(true);
    auto* p = mostrar(new TaxaDeliveryCadastroPage(c, std::nullopt));
    EXPECT_FALSE(p->form().validate());
    EXPECT_EQ(p->nome->errorText().value_or(QString()), QStringLiteral("Campo obrigatório"));
    // Blanks alone count as a missing name.
    p->nome->setText(QStringLiteral("   "));
    p->valor->edit()->clear();
    EXPECT_FALSE(p->form().validate());
    EXPECT_EQ(p->nome->errorText().value_or(QString()), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(p->valor->errorText().value_or(QString()), QStringLiteral("Campo obrigatório"));

    p->nome->setText(QStringLiteral("Área Norte"));
    // An empty `erro` means the text is accepted. The last row has to be a valid one, because its
    // text stays in the field and is what the save below stores.
    const struct {
        const char* texto;
        QString erro;
    } valores[] = {
        {"1,2,3", QStringLiteral("Formato inválido")},
        {"1.000.000.000.000,00", QStringLiteral("O valor máximo é 999.999.999.999")},
        {"999.999.999.999,00", QString()},
        {"0,00", QString()},
    };
    for (const auto& v : valores) {
        p->valor->edit()->setText(QString::fromUtf8(v.texto));
        p->form().validate();
        EXPECT_EQ(p->valor->errorText().value_or(QString()), v.erro) << v.texto << " shown as " << p->valor->edit()->text().toStdString();
    }
    fotografar(p, QStringLiteral("taxa_entrega_form"));
    auto salvar = startTask(p->save());
    ASSERT_TRUE(waitUntil([&] { return salvar->done; }));
    EXPECT_EQ(fechou, 1);
    const auto todas = service->getAll();
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0].nome, QStringLiteral("Área Norte"));
    EXPECT_EQ(todas[0].valor, 0);
}

// An existing fee opens with its value written as money; a failing save shows its message in
// the error dialog, writes nothing, and the page stays with what was typed.
TEST_F(TaxaDeliveryTelaTest, AnExistingFeeOpensWithItsValueAndAFailedSaveKeepsThePage)
{
    // Stored before the centralised base is switched on below; with it on, this same service would
    // refuse the save.
    const TaxaDeliveryDto centro = taxa(QStringLiteral("Centro"), 1234.5);
    auto c = cadastro(true);
    auto* p = mostrar(new TaxaDeliveryCadastroPage(c, centro));
    EXPECT_EQ(p->nome->text(), QStringLiteral("Centro"));
    EXPECT_EQ(p->valor->edit()->text(), QStringLiteral("1.234,50"));
    EXPECT_TRUE(p->excluirButton() && p->excluirButton()->isVisible());
    fotografar(p, QStringLiteral("taxa_entrega_form_existente"));

    // The centralised base is on, and this service has no way to it.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    p->nome->setText(QStringLiteral("Centro novo"));
    auto salvar = startTask(p->save());
    // The leading "|" makes the message match one whole label, the last in the dialog, and not
    // just the end of a longer text.
    EXPECT_TRUE(erroMostrado().endsWith(QStringLiteral("|A sincronização das taxas de entrega com a base centralizada não está disponível.")));
    // Can only be waited for now: the dialog was dismissed by erroMostrado(), which lets the save
    // run to its end.
    ASSERT_TRUE(waitUntil([&] { return salvar->done; }));
    EXPECT_EQ(fechou, 0);
    EXPECT_EQ(p->nome->text(), QStringLiteral("Centro novo"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM taxa_delivery")).toString(), QStringLiteral("Centro"));
}

}  // namespace
