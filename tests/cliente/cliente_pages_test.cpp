/*
 * Tests the customer screens from the inside out: search and mail-link rules on the controllers,
 * then the address cards and their dialog, then the form page, and last whole routes through the
 * running application. The form and route tests use the database of ClienteFixture with real
 * customer services, while receivables, settings and link opening can be replaced by the small
 * doubles below. UI work is asynchronous, so a test starts a task, lets events run with settle()
 * or waitUntil(), and only then reads widgets or the outcome. Pages and modals must be gone before
 * the database is torn down.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUuid>

#include "app_module.h"
#include "cliente_fixture.h"
#include "component_test.h"
#include "modules/administrativo/financeiro_config/services/i_financeiro_config_service.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "modules/cliente/components/cliente_endereco_widget.h"
#include "modules/cliente/components/lista_cards_enderecos.h"
#include "modules/cliente/controllers/cliente_busca_controller.h"
#include "modules/cliente/controllers/cliente_cadastro_controller.h"
#include "modules/cliente/pages/cliente_cadastro_page.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "root_view.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/components/widgets/list_devices_widget.h"
#include "shared/plugins/share_services.h"
#include "utilvano/extensions/double_extension.h"

namespace {

ClienteSimplesDto simples(const char* id, const QString& nome, std::optional<QString> cpf = {}, std::optional<QString> cnpj = {},
                          std::optional<QString> fone = {})
{
    ClienteSimplesDto c;
    c.base.id = QString::fromLatin1(id);
    c.nome = nome;
    c.cpf = std::move(cpf);
    c.cnpj = std::move(cnpj);
    c.fone = std::move(fone);
    return c;
}

// A record without an id gives an empty string, so the result has as many entries as the list.
QStringList ids(const std::vector<ClienteSimplesDto>& list)
{
    QStringList out;
    for (const auto& c : list) out << c.base.id.value_or(QString());
    return out;
}

// Stands in for the system's link opener: keeps each URL in call order and replies with answer,
// which a test sets to false to play a failed launch.
class RecordingUrls : public IUrlOpener {
public:
    bool open(const QUrl& url) override
    {
        opened.push_back(url);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

// Receivables whose read throws, for the path where the form must open without them. The other
// operations do nothing or return empty lists.
class FalhaContas : public IContaPagarReceberService {
public:
    std::vector<ContaPagarReceberDto> get(const std::optional<QString>&, const std::optional<QString>&, Transaction*) override
    {
        throw AppException(QStringLiteral("Falha ao ler as contas."));
    }
    std::vector<ContaPagarReceberDto> gerarContasReceberVenda(const VendaDto&) override { return {}; }
    std::vector<ContaPagarReceberDto> prepararContasReceberVenda(const VendaDto&) override { return {}; }
    std::vector<ContaPagarReceberRemota> enviarContasReceberVenda(const std::vector<ContaPagarReceberDto>&) override { return {}; }
    void salvarContasReceberVenda(std::vector<ContaPagarReceberRemota>&, Transaction&) override {}
    void desfazerContasPagarReceberVenda(const QString&, Transaction&) override {}
    void validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>&) override {}
    // Not read by this class, whose get() throws; the subclass returns it.
    std::vector<ContaPagarReceberDto> contas;
};

// Returns the prepared list whatever the filters, so the receivables built by a test need no
// customer id.
class ContasFixas : public FalhaContas {
public:
    std::vector<ContaPagarReceberDto> get(const std::optional<QString>&, const std::optional<QString>&, Transaction*) override
    {
        return contas;
    }
};

// Default settings, so the form does not depend on a stored configuration.
class ConfigFixa : public IFinanceiroConfigService {
public:
    FinanceiroConfigDto get() const override { return {}; }
};

}  // namespace

// The search: every word narrows; names folded, document digits, phone text as stored.
TEST(ClienteBuscaControllerTest, BuscaPorPalavras)
{
    // where() receives the list to filter, so these tests run without services.
    ClienteBuscaController c(nullptr, nullptr);
    const std::vector<ClienteSimplesDto> todos = {
        simples("ana-cpf", QStringLiteral("Ána Souza"), QStringLiteral("123.456.789-09")),
        simples("ana-fone", QStringLiteral("Ana Lima"), {}, {}, QStringLiteral("(11) 98123-4567")),
        simples("bruno", QStringLiteral("Bruno 123"), {}, QStringLiteral("11.222.333/0001-81")),
        simples("carla", QStringLiteral("Carla"), {}, {}, QStringLiteral("(19) 3333-0000")),
    };
    const struct {
        const char* texto;
        QStringList esperado;
    } casos[] = {
        {"ana 123", {"ana-cpf", "ana-fone"}},
        {"ANA", {"ana-cpf", "ana-fone"}},
        {"123.456", {"ana-cpf"}},
        {"souza", {"ana-cpf"}},
        {"anasouza", {}},
        {"(19)", {"carla"}},
        {"3333", {"carla"}},
        {"193333", {}},
        {"22333", {"bruno"}},
        {"ana  lima", {"ana-fone"}},
        {"   ", {"ana-cpf", "ana-fone", "bruno", "carla"}},
        {"bru 0001", {"bruno"}},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(ids(c.where(todos, QString::fromUtf8(caso.texto))), caso.esperado) << caso.texto;
    // A word of letters never matches by a document: "a" is in no digit run.
    EXPECT_EQ(ids(c.where({simples("x", QStringLiteral("Zé"), QStringLiteral("111.111.111-11"))}, QStringLiteral("a"))),
              QStringList());
}

TEST(ClienteBuscaControllerTest, OrdenaPeloNomeSemAcentos)
{
    std::vector<ClienteSimplesDto> l = {simples("b", QStringLiteral("Bia")), simples("az", QStringLiteral("azul")),
                                        simples("ab", QStringLiteral("Ábaco")), simples("ac", QStringLiteral("acorn"))};
    // Sorts in place by the folded names abaco, acorn, azul, bia. Comparing raw characters would
    // put "Bia" before the lower-case names and "Ábaco" after them all.
    ClienteBuscaController::ordenar(l);
    EXPECT_EQ(ids(l), (QStringList{"ab", "ac", "az", "b"}));
}

// The search keys follow a record that changed under the same id.
TEST(ClienteBuscaControllerTest, ChavesAcompanhamORegistro)
{
    ClienteBuscaController c(nullptr, nullptr);
    EXPECT_EQ(c.where({simples("1", QStringLiteral("Ana"))}, QStringLiteral("ana")).size(), 1u);
    // Same id, new name: keys remembered by id alone would still hold "ana" and return one record
    // here.
    EXPECT_EQ(c.where({simples("1", QStringLiteral("Bruna"))}, QStringLiteral("ana")).size(), 0u);
    EXPECT_EQ(c.where({simples("1", QStringLiteral("Bruna"))}, QStringLiteral("bru")).size(), 1u);
}

TEST(ClienteCadastroControllerTest, EnderecoDeEmailMontadoPorPartes)
{
    // Blanks around the address are dropped before the link is built.
    EXPECT_EQ(ClienteCadastroController::enderecoEmail(QStringLiteral(" ana@loja.com.br "))->toString(),
              QStringLiteral("mailto:ana@loja.com.br"));
    // Besides blank text and text without "@", this refuses "?" and "&": in a mailto link they
    // introduce further fields such as cc and body, so the text would be more than an address.
    for (const char* ruim : {"", "   ", "ana", "ana@loja.com?cc=x@y.com", "a@b.com&body=x"})
        EXPECT_FALSE(ClienteCadastroController::enderecoEmail(QString::fromLatin1(ruim)).has_value()) << ruim;
}

// The address cards on the two screens that use them.
class ListaCardsEnderecosTest : public ComponentTest {
protected:
    // Builds an address that belongs to the test's customer, with a full city (id, description and
    // state), as the cards and the dialog show it.
    std::shared_ptr<ClienteEnderecoStore> novoEndereco(const QString& nome, bool principal = false)
    {
        EnderecoDto e;
        e.logradouro = QStringLiteral("Rua ") + nome;
        e.numero = QStringLiteral("1");
        CidadeDto cidade;
        cidade.base.id = QStringLiteral("campinas");
        cidade.descricao = QStringLiteral("Campinas");
        cidade.siglaEstado = QStringLiteral("SP");
        e.cidade = cidade;
        return ClienteEnderecoStoreFactory::fromDto(
            ClienteEnderecoDto(BaseStoreFields().toBaseDtoFields(), e, principal, cliente->base.id, nome));
    }
    // The two options tell the screens apart: the customer form allows deleting but not selecting,
    // the delivery screen the reverse.
    ListaCardsEnderecos* lista(bool selecionavel, bool permiteExcluir)
    {
        ListaCardsEnderecos::Options o;
        o.selecionavel = selecionavel;
        o.permiteExcluir = permiteExcluir;
        // Counts only the calls that pass true, so a call with false leaves avisos alone.
        o.onChanged = [this](bool v) { avisos += v ? 1 : 0; };
        // The list becomes a child of host, which then owns it; the tests never delete it.
        auto* l = new ListaCardsEnderecos(cliente, nullptr, o, &host);
        l->resize(600, 400);
        l->show();
        return l;
    }
    // Returns a list rather than one name so that a comparison also fails when two addresses are
    // principal, or none is.
    QStringList principais() const
    {
        QStringList out;
        for (const auto& e : cliente->enderecos())
            if (e->principal.peek()) out << e->nome.peek();
        return out;
    }
    // Events are run first because the labels are counted on the live widgets, which may still be
    // waiting to be redrawn.
    int tags(ListaCardsEnderecos* l)
    {
        settle();
        return int(l->findChildren<QLabel*>(QStringLiteral("tagPrincipal")).size());
    }
    std::shared_ptr<ClienteStore> cliente = std::make_shared<ClienteStore>();
    int avisos = 0;
};

TEST_F(ListaCardsEnderecosTest, CadastroSemSelecao)
{
    auto* l = lista(false, true);
    l->receber(novoEndereco(QStringLiteral("Casa")));
    l->receber(novoEndereco(QStringLiteral("Trabalho")));
    // Both addresses came in with principal false; the first one received takes the role, and the
    // second does not take it over.
    EXPECT_EQ(principais(), QStringList{QStringLiteral("Casa")});
    EXPECT_EQ(tags(l), 1);
    ASSERT_EQ(l->cards().size(), 2);

    // Editing under the same id updates the card in place and keeps its role.
    auto casa = cliente->enderecos()[0];
    EnderecoDto e = casa->endereco().toDto();
    e.numero = QStringLiteral("99");
    // The received record says principal false, yet the card stays principal below: the list keeps
    // the role of the address it replaces instead of taking it from the edit.
    l->receber(ClienteEnderecoStoreFactory::fromDto(
        ClienteEnderecoDto(casa->base.toBaseDtoFields(), e, false, cliente->base.id, QStringLiteral("Casa nova"))));
    ASSERT_EQ(cliente->enderecos().size(), 2u);
    EXPECT_EQ(cliente->enderecos()[0]->nome.peek(), QStringLiteral("Casa nova"));
    EXPECT_EQ(cliente->enderecos()[0]->numero(), QStringLiteral("99"));
    EXPECT_EQ(principais(), QStringList{QStringLiteral("Casa nova")});

    // A tap chooses nothing here.
    QTest::mouseClick(l->cards()[1], Qt::LeftButton);
    EXPECT_EQ(cliente->enderecoClienteSelecionado(), nullptr);

    // Moving the role takes it from "Casa nova" as well as giving it to "Trabalho". The count of 1
    // also shows that the earlier receber() calls raised no notice.
    l->usarComoPrincipal(cliente->enderecos()[1]);
    EXPECT_EQ(principais(), QStringList{QStringLiteral("Trabalho")});
    EXPECT_EQ(avisos, 1);
    // Already principal, so nothing changes and no second notice is sent.
    l->usarComoPrincipal(cliente->enderecos()[1]);
    EXPECT_EQ(avisos, 1);

    // The principal address is the one removed, so the role passes to the one left; a customer
    // with addresses is not left without a principal.
    l->excluir(cliente->enderecos()[1]);
    EXPECT_EQ(principais(), QStringList{QStringLiteral("Casa nova")});
    EXPECT_EQ(avisos, 2);
    EXPECT_EQ(tags(l), 1);
    EXPECT_EQ(l->cards().size(), 1);
    shot(&host, QStringLiteral("cards_cadastro"));
}

TEST_F(ListaCardsEnderecosTest, EntregaSelecionaSemExcluir)
{
    auto* l = lista(true, false);
    l->receber(novoEndereco(QStringLiteral("Casa")));
    l->receber(novoEndereco(QStringLiteral("Trabalho")));
    // In selection mode the first address received is selected at once, with no tap, and the
    // second leaves that choice alone.
    ASSERT_NE(cliente->enderecoClienteSelecionado(), nullptr);
    EXPECT_EQ(cliente->enderecoClienteSelecionado()->nome.peek(), QStringLiteral("Casa"));
    settle();
    EXPECT_EQ(l->findChildren<QLabel*>(QStringLiteral("checkSelecionado")).size(), 1);

    // By keyboard as by a tap.
    l->cards()[1]->setFocus();
    QTest::keyClick(l->cards()[1], Qt::Key_Return);
    EXPECT_EQ(cliente->enderecoClienteSelecionado()->nome.peek(), QStringLiteral("Trabalho"));
    // Choosing a delivery address is not an edit of the customer, so onChanged is not called with
    // true.
    EXPECT_EQ(avisos, 0);

    // With permiteExcluir false the call itself has no effect, so the rule does not rest on hiding
    // a button.
    l->excluir(cliente->enderecos()[0]);
    EXPECT_EQ(cliente->enderecos().size(), 2u);
}

// The dialog works on a copy and starts a new address in the company's city.
TEST_F(ListaCardsEnderecosTest, DialogoCancelaSemMudarOCard)
{
    CidadeDto campinas;
    campinas.base.id = QStringLiteral("campinas");
    campinas.descricao = QStringLiteral("Campinas");
    campinas.siglaEstado = QStringLiteral("SP");

    ClienteEnderecoWidget::Args novo;
    novo.idCliente = QStringLiteral("c1");
    novo.cidadeInicial = campinas;
    ClienteEnderecoWidget w(novo);
    // The preset city is part of the starting state, so a dialog just opened does not count as
    // changed.
    EXPECT_TRUE(w.inalterado());
    w.nome()->edit()->setText(QString());
    // salvar() returns null when a field fails validation, so the caller gets no half-filled
    // address.
    EXPECT_EQ(w.salvar(), nullptr);  // name required
    w.nome()->setText(QStringLiteral("Casa"));
    auto r = w.salvar();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->cidade(), nullptr);
    EXPECT_EQ(r->cidade()->descricao.peek(), QStringLiteral("Campinas"));
    EXPECT_EQ(r->idCliente.peek(), QStringLiteral("c1"));
    EXPECT_FALSE(r->principal.peek());
    // Without a creation date the address counts as not yet stored.
    EXPECT_FALSE(r->base.dataHoraCriado.has_value());

    auto existente = novoEndereco(QStringLiteral("Loja"), true);
    ClienteEnderecoWidget::Args editar;
    editar.endereco = existente;
    editar.idCliente = QStringLiteral("c1");
    // The dialog is shown by a task that finishes when it closes, so the task is started and left
    // pending while the test works inside the dialog.
    auto outcome = startTask(ClienteEnderecoWidget::show(&host, editar));
    settle();
    ASSERT_NE(top(), nullptr);
    auto* conteudo = top()->findChild<ClienteEnderecoWidget*>();
    ASSERT_NE(conteudo, nullptr);
    shot(&host, QStringLiteral("dialogo_endereco"));
    QLineEdit* numero = conteudo->enderecoWidget()->numero()->edit();
    numero->setFocus();
    // The field already holds "1" and the key goes after it, giving "17".
    QTest::keyClicks(numero, QStringLiteral("7"));
    EXPECT_FALSE(conteudo->inalterado());
    // Not saved: the card's address is as it was.
    EXPECT_EQ(existente->numero(), QStringLiteral("1"));
    // Confirms the dialog, which closes it and completes the pending task with the edited address.
    conteudo->adicionar();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->value.has_value());
    ASSERT_NE(*outcome->value, nullptr);
    EXPECT_EQ((*outcome->value)->numero(), QStringLiteral("17"));
    // The result keeps the id and the principal role, so the list can recognise it as the same
    // address and replace the card. The original store still holds "1": applying the result is
    // left to the caller.
    EXPECT_EQ((*outcome->value)->base.id, existente->base.id);
    EXPECT_TRUE((*outcome->value)->principal.peek());
    EXPECT_EQ(existente->numero(), QStringLiteral("1"));
    // Closes what is still open, so that no modal is carried into the next test.
    for (ModalRoute* m : ModalRoute::openRoutes()) m->dismiss();
    settle();
}

// The form's fields, with a database behind the services.
class ClienteCadastroPageTest : public ClienteFixture {
protected:
    void SetUp() override
    {
        ClienteFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Replaces the error beep with a function that does nothing, so refused input in these
        // tests makes no sound.
        UiSound::setBeepErrorHandler([] {});
    }
    // Order matters: modals are dismissed and events run while the page still exists, then the
    // page goes, and only then the database under its services.
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        page.reset();
        UiSound::setBeepErrorHandler(nullptr);
        ClienteFixture::TearDown();
    }
    // Real services for customers and cities. Receivables are real too unless a test passes a
    // double, and the settings are fixed.
    std::shared_ptr<ClienteCadastroController> controlador(std::shared_ptr<IContaPagarReceberService> contas = nullptr)
    {
        ClienteCadastroController::Servicos s;
        s.cliente = std::make_shared<ClienteService>();
        s.cidade = std::make_shared<CidadeService>();
        s.contas = contas ? contas : std::make_shared<ContaPagarReceberService>();
        s.financeiroConfig = std::make_shared<ConfigFixa>();
        auto c = std::make_shared<ClienteCadastroController>(s);
        // The controller keeps a plain pointer to the fixture's recorder, so the recorder must
        // outlive it.
        c->urls = &urls;
        return c;
    }
    // Returns only when loading has ended; before that, the fields would not yet show the
    // customer. The fixture owns the page, and the returned pointer is valid until page is reset
    // or replaced.
    ClienteCadastroPage* abrir(std::shared_ptr<ClienteCadastroController> c, std::optional<ClienteDto> cliente, QSize size = {400, 480})
    {
        controller = c;
        page = std::make_unique<ClienteCadastroPage>(c, cliente);
        page->resize(size);
        page->show();
        page->activateWindow();
        (void)QTest::qWaitForWindowActive(page.get());
        waitUntil([&] { return !c->isLoading.peek(); });
        settle();
        return page.get();
    }
    // Replaces the text with key events, as a user would, so that masks and change handling run on
    // every character.
    void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
    }
    void shot(const QString& name)
    {
        // Pictures go to the directory named by the variable, or to the test's work directory when
        // it is unset or empty.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        page->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Declared before controller and page: members are destroyed in reverse order, so both are
    // released while the recorder still exists.
    RecordingUrls urls;
    std::shared_ptr<ClienteCadastroController> controller;
    std::unique_ptr<ClienteCadastroPage> page;
};

TEST_F(ClienteCadastroPageTest, DocumentoRgIeTelefoneEEmail)
{
    auto* p = abrir(controlador(), std::nullopt);
    // A new customer has nothing to delete; the button may be missing or just hidden.
    EXPECT_EQ(p->excluirButton() ? p->excluirButton()->isVisible() : false, false);

    // Eleven digits are masked as a CPF, which leaves the RG field open to typing.
    digitar(p->cpfCnpj()->edit(), QStringLiteral("52998224725"));
    EXPECT_EQ(p->cpfCnpj()->text(), QStringLiteral("529.982.247-25"));
    EXPECT_TRUE(p->rg()->isEnabled());
    digitar(p->rg()->edit(), QStringLiteral("1234"));
    QTest::keyClicks(p->cpfCnpj()->edit(), QStringLiteral("0"));
    p->cpfCnpj()->edit()->end(false);
    // Fourteen digits make a CNPJ. The field is disabled and the "1234" typed before is dropped,
    // so a company is not saved with a person's RG.
    digitar(p->cpfCnpj()->edit(), QStringLiteral("11222333000181"));
    EXPECT_EQ(p->cpfCnpj()->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_FALSE(p->rg()->isEnabled());
    EXPECT_EQ(p->rg()->text(), QString());
    digitar(p->cpfCnpj()->edit(), QStringLiteral("52998224725"));
    EXPECT_TRUE(p->rg()->isEnabled());
    // Going back to a CPF opens the field again but does not bring the old RG back.
    EXPECT_EQ(p->rg()->text(), QString());

    digitar(p->rg()->edit(), QStringLiteral("9999999999999"));
    EXPECT_FALSE(p->rg()->validate());
    EXPECT_EQ(p->rg()->errorText(), QStringLiteral("O valor máximo é 999.999.999.999"));
    digitar(p->rg()->edit(), QStringLiteral("999999999999"));
    EXPECT_TRUE(p->rg()->validate());

    // Nine digits are too few for a phone; the ten below, area code and eight digits, are enough.
    // The WhatsApp button appears only in the second case.
    digitar(p->fone()->edit(), QStringLiteral("119812345"));
    EXPECT_FALSE(p->fone()->validate());
    EXPECT_FALSE(p->fone()->whatsappButton()->isVisible());
    digitar(p->fone()->edit(), QStringLiteral("1198123456"));
    EXPECT_TRUE(p->fone()->validate());
    EXPECT_TRUE(p->fone()->whatsappButton()->isVisible());

    // The e-mail is optional, so blanks are valid, but there is no address to write to and the
    // send button stays hidden. The suggestions show because the field has the focus.
    digitar(p->email()->edit(), QStringLiteral("   "));
    EXPECT_TRUE(p->email()->validate());
    EXPECT_FALSE(p->enviarEmail()->isVisible());
    EXPECT_TRUE(p->sugestoesEmail()->isVisible());
    digitar(p->email()->edit(), QStringLiteral("ana@"));
    EXPECT_FALSE(p->email()->validate());
    EXPECT_EQ(p->email()->errorText(), QStringLiteral("E-mail inválido"));
    digitar(p->email()->edit(), QStringLiteral("ana@loja.com"));
    EXPECT_TRUE(p->enviarEmail()->isVisible());
    p->enviarEmail()->click();
    settle();
    ASSERT_EQ(urls.opened.size(), 1u);
    EXPECT_EQ(urls.opened[0].toString(), QStringLiteral("mailto:ana@loja.com"));
    // Leaving the e-mail field hides its suggestions.
    p->nome()->edit()->setFocus();
    settle();
    EXPECT_FALSE(p->sugestoesEmail()->isVisible());
    EXPECT_TRUE(controller->formChanged);

    digitar(p->nome()->edit(), QStringLiteral("Ana Souza"));
    p->form().validate();
    // The typed values are read from the store after save(), which hands the fields over to it.
    p->form().save();
    const ClienteDto dto = controller->clienteStore->toDto();
    // A field that was never filled must come out as no value, not as an empty string.
    EXPECT_EQ(dto.inscricaoEstadual, std::nullopt);
    // The RG is kept as plain digits, while the CPF below keeps its mask.
    EXPECT_EQ(dto.rg, QStringLiteral("999999999999"));
    EXPECT_EQ(dto.cpf, QStringLiteral("529.982.247-25"));
}

TEST_F(ClienteCadastroPageTest, EmailQueNaoAbreMostraAMensagem)
{
    auto c = controlador();
    // The opener now reports failure, which the controller must turn into an error with a message
    // for the user.
    urls.answer = false;
    auto r = startTask(c->launcherUrlEmail(QStringLiteral("ana@loja.com")));
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    // The exception was caught inside the task and kept in the outcome, so it has to be thrown
    // again to read its message. One of another type would leave the try and fail the test.
    ASSERT_TRUE(r->error);
    try {
        std::rethrow_exception(r->error);
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível abrir a aplicação de email."));
    }
}

// A stored customer with receivables: the block, its total, and the refused delete. A read that
// fails still fills the fields.
TEST_F(ClienteCadastroPageTest, FinanceiroEExclusao)
{
    ClienteService service;
    ClienteDto ana = cliente(QStringLiteral("Ana Souza"), QStringLiteral("529.982.247-25"),
                             {endereco(QStringLiteral("Casa"), true), endereco(QStringLiteral("Loja"), false)});
    ana = service.saveOrUpdate(ana);
    // Read back so that the form opens on what the database holds, with the data that the builders
    // leave out.
    ana = *service.getById(ana.base.id);

    auto contas = std::make_shared<ContasFixas>();
    for (double valor : {30.0, 12.5}) {
        ContaPagarReceberDto conta;
        conta.base.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        conta.base.dataHoraCriado = QDateTime::currentDateTime().addDays(-40);
        conta.valor = valor;
        conta.documento = QStringLiteral("001.1-1/2");
        // 30.0 was due ten days ago and 12.5 is due in ten days: the total below is 42.5, and one
        // label marks an overdue entry.
        conta.vencimento = QDateTime::currentDateTime().addDays(valor > 20 ? -10 : 10);
        contas->contas.push_back(conta);
    }
    auto* p = abrir(controlador(contas), ana, {1280, 720});
    EXPECT_EQ(p->nome()->text(), QStringLiteral("Ana Souza"));
    ASSERT_NE(p->financeiro(), nullptr);
    EXPECT_TRUE(p->financeiro()->isExpanded());
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("totalFinanceiro"))->text(), DoubleExtension::money(42.5));
    EXPECT_EQ(p->findChildren<QLabel*>(QStringLiteral("vencido")).size(), 1);
    EXPECT_EQ(p->enderecos()->cards().size(), 2);
    // Filling the fields from a stored customer must not count as an edit.
    EXPECT_FALSE(controller->formChanged);
    shot(QStringLiteral("cliente_form_1280"));
    page->resize(400, 480);
    settle();
    shot(QStringLiteral("cliente_form_400"));

    auto r = startTask(controller->deleteRecord());
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->error);
    try {
        std::rethrow_exception(r->error);
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Existem contas a receber deste cliente."));
    }
    // The refusal left the row without a deletion date.
    EXPECT_EQ(contar(QStringLiteral("cliente WHERE data_hora_deletado IS NULL")), 1);
    // Releases the first page now; abrir() builds the new page before it replaces the old one, so
    // both would exist for a moment.
    page.reset();

    auto* q = abrir(controlador(std::make_shared<FalhaContas>()), ana);
    // Dismisses whatever the failed read has put on screen, so that the fields can be checked.
    for (ModalRoute* m : ModalRoute::openRoutes()) m->dismiss();
    settle();
    EXPECT_EQ(q->nome()->text(), QStringLiteral("Ana Souza"));
    EXPECT_EQ(q->cpfCnpj()->text(), QStringLiteral("529.982.247-25"));
    // With no receivables read there is no financial block at all, rather than one with a total of
    // zero.
    EXPECT_EQ(q->financeiro(), nullptr);
}

TEST_F(ClienteCadastroPageTest, CidadeSemDescricaoVaiSemCidade)
{
    ClienteDto c = cliente(QStringLiteral("Ana"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    // The city still has its id, but an empty description is enough to leave it out of what is
    // saved.
    c.clienteEnderecos[0].cidade->descricao = QString();
    const ClienteDto out = ClienteCadastroController::paraSalvar(c);
    EXPECT_FALSE(out.clienteEnderecos[0].cidade.has_value());
    // c still has its city here, because paraSalvar() worked on a copy.
    c.clienteEnderecos[0].cidade->descricao = QStringLiteral("Campinas");
    EXPECT_TRUE(ClienteCadastroController::paraSalvar(c).clienteEnderecos[0].cidade.has_value());
}

// The routes as the dashboard and the sale screen reach them.
class ClienteRotasTest : public ClienteFixture {
protected:
    void SetUp() override
    {
        ClienteFixture::SetUp();
        UiSound::setBeepErrorHandler([] {});
        // Starts after the database and the seed rows are in place, since the pages read from
        // them.
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // The application stops first, so no page is left using the database when the base tears
        // it down.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        ClienteFixture::TearDown();
    }
    // The window at the counter's two sizes.
    void shots(const QString& name)
    {
        view.window.resize(1280, 720);
        settle();
        view.shot(name + QStringLiteral("_1280"), workDir());
        view.window.resize(400, 480);
        settle();
        view.shot(name + QStringLiteral("_400"), workDir());
        // Back to the wide size, so the steps after a picture run in the same layout as those
        // before it.
        view.window.resize(1280, 720);
        settle();
    }
    // The outcome completes when the pushed route closes, with the value it returns, so a test can
    // act on the page in between.
    std::shared_ptr<Outcome<QVariant>> abrir(const QString& path, const QVariantMap& args = {})
    {
        auto r = startTask(view.router().push(path, args));
        settle();
        return r;
    }
    // Null when another kind of page is current; the waits below use this to see that a navigation
    // has happened.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(view.router().currentPage()); }
    RootView view;
};

TEST_F(ClienteRotasTest, PickerDevolveORegistroCompleto)
{
    ClienteService service;
    ClienteDto ana = cliente(QStringLiteral("Ana"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    ana = service.saveOrUpdate(ana);
    ClienteDto bia = cliente(QStringLiteral("Bia"));
    bia = service.saveOrUpdate(bia);

    auto r = abrir(QStringLiteral("/cliente/buscar"));
    auto* lista = pagina<DefaultList<ClienteSimplesDto>>();
    ASSERT_NE(lista, nullptr);
    // Rows arrive after the page does, and tapping before that would find none.
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("rows"); }));
    shots(QStringLiteral("clientes_lista"));
    // Ana comes first by name. The row is only a summary, so the full record, addresses included,
    // has to be read before it is returned.
    lista->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->value && r->value->canConvert<ClienteDto>());
    const ClienteDto escolhido = r->value->value<ClienteDto>();
    EXPECT_EQ(escolhido.nome, QStringLiteral("Ana"));
    ASSERT_EQ(escolhido.clienteEnderecos.size(), 1u);
    // The address was saved with just a city id, so the description must have come from the
    // database.
    EXPECT_EQ(escolhido.clienteEnderecos[0].cidade->descricao, QStringLiteral("Campinas"));

    // Deleted by another device after the list loaded: the caller gets none.
    r = abrir(QStringLiteral("/cliente/buscar"));
    lista = pagina<DefaultList<ClienteSimplesDto>>();
    ASSERT_TRUE(waitUntil([&] { return lista && lista->bodyState() == QStringLiteral("rows"); }));
    // Deletes through the service, behind the list's back: row 1 still shows Bia when it is
    // tapped.
    service.deleteRecord(bia);
    lista->tapRow(1);
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    // No customer may come back as no value, an invalid variant or a null one; each counts as
    // none.
    EXPECT_TRUE(!r->value || !r->value->isValid() || r->value->isNull());
}

TEST_F(ClienteRotasTest, CadastroAtualizaALista)
{
    abrir(QStringLiteral("/cliente/"));
    auto* lista = pagina<DefaultList<ClienteSimplesDto>>();
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }));
    lista->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<ClienteCadastroPage>() != nullptr; }));
    auto* form = pagina<ClienteCadastroPage>();
    settle();
    form->nome()->edit()->setFocus();
    QTest::keyClicks(form->nome()->edit(), QStringLiteral("Zeca"));
    shots(QStringLiteral("cliente_novo"));
    form->salvarButton()->click();
    // Waits for the list to be current and for the modals to close; saving takes longer, hence the
    // larger limit.
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ClienteSimplesDto>>() != nullptr && !ModalRoute::top(); }, 5000));
    lista = pagina<DefaultList<ClienteSimplesDto>>();
    ASSERT_EQ(lista->shown().size(), 1u);
    EXPECT_EQ(lista->shown()[0].nome, QStringLiteral("Zeca"));

    // Opened from the list, then deleted: the row goes.
    lista->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return pagina<ClienteCadastroPage>() != nullptr; }));
    form = pagina<ClienteCadastroPage>();
    ASSERT_TRUE(waitUntil([&] { return form->nome()->text() == QStringLiteral("Zeca"); }));
    // Deleting also closes the page, so form must not be used after this.
    auto r = startTask(form->controller().deleteRecord());
    ASSERT_TRUE(waitUntil([&] { return r->done && pagina<DefaultList<ClienteSimplesDto>>() != nullptr; }, 5000));
    EXPECT_FALSE(r->error);
    EXPECT_TRUE(pagina<DefaultList<ClienteSimplesDto>>()->shown().empty());
}

// The form by keyboard alone: the second address made principal and edited through its menu, then saved.
TEST_F(ClienteRotasTest, FormularioSoPeloTeclado)
{
    ClienteService service;
    ClienteDto ana = cliente(QStringLiteral("Ana"), std::nullopt,
                             {endereco(QStringLiteral("Casa"), true), endereco(QStringLiteral("Loja"), false)});
    // Saved and then read again, so the form gets the addresses as stored, with the ids that the
    // final save needs to match them.
    ana = *service.getById(service.saveOrUpdate(ana).base.id);
    abrir(QStringLiteral("/cliente/atualizar"), {{QStringLiteral("cliente"), QVariant::fromValue(ana)}});
    auto* form = pagina<ClienteCadastroPage>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->nome()->text() == QStringLiteral("Ana"); }));
    view.window.activateWindow();
    // Without an active window there is no focused widget, and every key below is sent to the
    // focused one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    // Sends keys to whatever has the focus rather than to a named widget, so a wrong focus makes
    // the test fail.
    auto teclar = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // Presses Tab until the target has the focus. The limit of 20 turns an unreachable target into
    // a false result instead of an endless loop.
    auto tabAte = [&](QWidget* alvo) {
        for (int i = 0; i < 20 && QApplication::focusWidget() != alvo; ++i) teclar(Qt::Key_Tab);
        return QApplication::focusWidget() == alvo;
    };
    // True once the top modal is active and holds the focus; keys sent earlier could still go to
    // the page beneath.
    auto ativo = [] {
        QWidget* m = ModalRoute::top();
        return m && QTest::qWaitForWindowActive(m) && m->isAncestorOf(QApplication::focusWidget());
    };

    // The caret is moved to the end, so the typed text extends "Ana" instead of landing before it
    // or replacing it.
    form->nome()->edit()->setFocus();
    form->nome()->edit()->end(false);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Souza"));
    ASSERT_TRUE(tabAte(form->enderecos()->menuButton(1)));
    teclar(Qt::Key_Space);
    ASSERT_TRUE(waitUntil(ativo));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Usar como principal"));
    teclar(Qt::Key_Return);
    // Also waits for a focused widget, because the next key would otherwise be sent to a null
    // pointer.
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::top() && QApplication::focusWidget(); }));

    // The cards were drawn again and the keys stayed on Loja's menu; Casa, no longer principal, gets a new number.
    EXPECT_EQ(QApplication::focusWidget(), form->enderecos()->menuButton(1));
    ASSERT_TRUE(tabAte(form->enderecos()->menuButton(0)));
    teclar(Qt::Key_Space);
    ASSERT_TRUE(waitUntil(ativo));
    // The menu opens on its first entry, and one step down reaches the edit entry.
    teclar(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Editar endereço"));
    teclar(Qt::Key_Return);
    // The menu is a modal too, so the name is checked to be sure that the dialog has taken its
    // place.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("Dados do endereço"); }));
    ASSERT_TRUE(waitUntil(ativo));
    auto* dialogo = ModalRoute::top()->findChild<ClienteEnderecoWidget*>();
    EXPECT_EQ(QApplication::focusWidget(), dialogo->nome()->edit());
    ASSERT_TRUE(tabAte(dialogo->enderecoWidget()->numero()->edit()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("105"));  // Tab selected the old text
    // Buttons are looked up by object name, which here is the caption.
    ASSERT_TRUE(tabAte(ModalRoute::top()->findChild<QWidget*>(QStringLiteral("ADICIONAR"))));
    teclar(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::top() && QApplication::focusWidget(); }));

    ASSERT_TRUE(tabAte(form->salvarButton()));
    teclar(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return pagina<ClienteCadastroPage>() == nullptr && !ModalRoute::top(); }, 5000));
    // Checked on a fresh read from the database, not on the form's own state.
    const ClienteDto salvo = *service.getById(ana.base.id);
    EXPECT_EQ(salvo.nome, QStringLiteral("Ana Souza"));
    ASSERT_EQ(salvo.clienteEnderecos.size(), 2u);
    for (const ClienteEnderecoDto& e : salvo.clienteEnderecos) {
        // Both changes must survive together: Loja alone is principal, and only Casa has the new
        // number 105, while Loja keeps 10.
        EXPECT_EQ(e.principal, e.nome == QStringLiteral("Loja")) << e.nome.toStdString();
        EXPECT_EQ(e.numero, e.nome == QStringLiteral("Casa") ? QStringLiteral("105") : QStringLiteral("10"));
    }
}
