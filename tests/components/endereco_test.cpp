/*
 * Drives an address block by key presses, mouse clicks and direct controller calls, against a fake
 * HTTP server and a city service seeded with three cities. SetUp stores a page factory in the
 * root; abrir sets the options and the controller and then calls start, so enderecoWidget is null
 * until abrir has run. A lookup goes from the CEP field through the controller to the server, and
 * its outcome is checked in the address store, in the fields and in the open modal routes. The
 * service address sits in an environment variable, which lets a test redirect lookups while the
 * page is open.
 */
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "fake_http_server.h"
#include "lookup_root_test.h"
#include "modules/cidade/cidade_service.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/utils/instalacao_settings.h"

using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// SetUp writes this to the settings and the first test expects it back in the request's "Chave"
// header, so both sides must use the same constant.
const QString kChaveCep = QStringLiteral("chave-cep-teste");

// Finds a port where a connection is refused: the kernel picks a free one, getsockname reads it
// back, and closing the socket leaves nobody listening there. Another process could take the port
// later, so ask for it just before use.
int portaFechada()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which is what makes bind choose a free port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Builds the JSON of a successful answer. The three arguments are pasted in without escaping, so
// they must not hold a double quote or a backslash; the apostrophe in "d'Oeste" is fine. An empty
// ibge still sends the key, with an empty string as its value.
std::string respostaCampinas(const std::string& ibge = "3509502", const std::string& cidade = "Campinas",
                             const std::string& uf = "SP")
{
    return R"({"data":{"cep":"13010111","logradouro":"Rua Barão de Jaguara","complemento":"lado par",)"
           R"("bairro":"Centro","cidade":")" + cidade + R"(","uf":")" + uf + R"(","codigoIbge":")" + ibge + R"("}})";
}

CidadeDto cidade(const QString& id, int codigo, const QString& nome, const QString& uf)
{
    CidadeDto c;
    c.base.id = id;
    c.codigoCidade = codigo;
    c.descricao = nome;
    c.siglaEstado = uf;
    return c;
}

class EnderecoTest : public LookupRootTest {
protected:
    void SetUp() override
    {
        LookupRootTest::SetUp();
        InstalacaoSettings::setValue(QStringLiteral("consultaCepApiKey"), kChaveCep);
        apontarPara(server.baseUrl() + "/ceps/");
        root->buscas = {QStringLiteral("/configuracoes/cidade/buscar")};
        // Only stored here and run later, so it reads controller and options as they are at that
        // time. Both must therefore be set before start is called.
        root->tela = [this] {
            auto* page = new QWidget();
            auto* col = new QVBoxLayout(page);
            col->setContentsMargins(24, 24, 24, 24);
            auto* card = new QFrame(page);
            card->setObjectName(QStringLiteral("card"));
            card->setMaximumWidth(640);
            auto* inner = new QVBoxLayout(card);
            inner->setContentsMargins(20, 20, 20, 20);
            enderecoWidget = new EnderecoWidget(controller, options, card);
            enderecoWidget->addTo(form);
            inner->addWidget(enderecoWidget);
            col->addWidget(card);
            col->addStretch();
            return page;
        };
        // Two of the cities share a name and differ in state and code. A search that ignored the
        // state could not tell "sbo" from "sbo-mg".
        for (const CidadeDto& c : {cidade(QStringLiteral("campinas"), 3509502, QStringLiteral("Campinas"), QStringLiteral("SP")),
                                   cidade(QStringLiteral("sbo"), 3545803, QStringLiteral("Santa Bárbara d'Oeste"), QStringLiteral("SP")),
                                   cidade(QStringLiteral("sbo-mg"), 3157203, QStringLiteral("Santa Bárbara d'Oeste"), QStringLiteral("MG"))}) {
            // Elements of an initializer list are const, so saveOrUpdate gets a copy of its own to
            // work on.
            CidadeDto copia = c;
            cidades->saveOrUpdate(copia);
        }
    }
    void TearDown() override
    {
        // The widget is a child of the page, so the pointer is dropped before the base class takes
        // the screen down.
        enderecoWidget = nullptr;
        LookupRootTest::TearDown();
        // The environment belongs to the whole process; left set, the variable would send later
        // tests to a server that is gone.
        qunsetenv("CONSULTA_CEP_API_URL");
        InstalacaoSettings::reload();
    }
    // Works with the page already open too: the failure cases call it between two lookups of the
    // same widget.
    void apontarPara(const std::string& url) { qputenv("CONSULTA_CEP_API_URL", QByteArray::fromStdString(url)); }
    // The embedding screen: its address, its controller and its form.
    void abrir(EnderecoObrigatorios obrigatorios = {}, EnderecoWidget::Options o = {})
    {
        options = o;
        controller = std::make_shared<EnderecoController>(cidades, endereco, obrigatorios);
        start();
        // A fatal assertion in a helper returns from the helper alone. The calling test would
        // carry on, with its failure already recorded.
        ASSERT_NE(enderecoWidget, nullptr);
    }
    QLineEdit* cep() { return enderecoWidget->cep()->edit(); }
    // Sends real key events, so the field's mask and the lookup on the last digit run as they do
    // for a user. The digits add to the text already there: "1301011" followed by "1" completes a
    // CEP.
    void digitarCep(const QString& digitos)
    {
        cep()->setFocus();
        QTest::keyClicks(cep(), digitos);
    }
    // Returns true at once when no lookup is running, so call it after the digit that starts one.
    // False means the lookup was still running when the wait ran out.
    bool terminou()
    {
        return waitUntil([&] { return !enderecoWidget->procurando(); }, 5000);
    }
    // Gives the text of the error dialog on top, its content labels joined by line breaks. With no
    // route open, or another kind on top, the cast yields null and the result is an empty string,
    // which tests read as "no error shown".
    QString mensagemMostrada()
    {
        auto* dialog = dynamic_cast<ErrorDialog*>(ModalRoute::top());
        if (!dialog) return QString();
        QStringList texts;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->objectName() == QStringLiteral("dialogContent")) texts << l->text();
        return texts.join(QLatin1Char('\n'));
    }
    // Looks through the whole stack of routes, not just the top one, so an overlay covered by a
    // dialog is still found.
    bool overlayAberto()
    {
        for (ModalRoute* r : ModalRoute::openRoutes())
            if (r->objectName() == QStringLiteral("procurandoCep")) return true;
        return false;
    }

    FakeHttpServer server;
    std::shared_ptr<CidadeService> cidades = std::make_shared<CidadeService>();
    // Members are destroyed in reverse order, so the fixture lets go of the controller before the
    // store it was built with disappears. Keep the store declared above the controller.
    EnderecoStore endereco;
    std::shared_ptr<EnderecoController> controller;
    EnderecoWidget::Options options;
    FormGroup form;
    EnderecoWidget* enderecoWidget = nullptr;
};

}  // namespace

TEST_F(EnderecoTest, TheEighthDigitStartsOneLookupThatFillsTheBlock)
{
    // The delay keeps the lookup running long enough to inspect the overlay and the disabled
    // field; an immediate answer could be over before the checks.
    server.answer("GET", "/ceps/13010111",
                  ScriptedAnswer(200, respostaCampinas()).after(std::chrono::milliseconds(300)));
    abrir({}, {.showTitle = true, .showPontoReferencia = true, .cidadeClearable = false});

    digitarCep(QStringLiteral("1301011"));
    settle();
    // Seven digits are already masked but send nothing, which shows that the eighth is the
    // trigger.
    EXPECT_EQ(cep()->text(), QStringLiteral("13010-11"));
    EXPECT_EQ(server.requestCount(), 0u);

    digitarCep(QStringLiteral("1"));
    // Checked with no event processing in between: the lookup must count as running before the key
    // press returns, or a fast second key could start another. The overlay may come later, hence
    // the wait below.
    EXPECT_TRUE(enderecoWidget->procurando());
    EXPECT_FALSE(controller->enabledCep());
    EXPECT_FALSE(cep()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return overlayAberto(); }));
    auto* overlay = ModalRoute::top();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->findChild<LoadWidget*>(), nullptr);
    EXPECT_EQ(overlay->findChild<LoadWidget*>()->text(), QStringLiteral("Procurando CEP"));
    EXPECT_FALSE(overlay->barrierDismissible());
    settle();
    shot(QStringLiteral("endereco_procurando"));
    // Edits while it runs start nothing.
    QTest::keyClick(cep(), Qt::Key_Backspace);
    QTest::keyClicks(cep(), QStringLiteral("2"));
    ASSERT_TRUE(terminou());
    settle();

    ASSERT_EQ(server.requestCount(), 1u);
    // The request carries the bare digits, while the store further down keeps the masked form
    // "13010-111".
    EXPECT_EQ(server.lastRequest().path, "/ceps/13010111");
    EXPECT_EQ(server.lastRequest().header("Chave"), kChaveCep.toStdString());
    EXPECT_FALSE(overlayAberto());
    EXPECT_TRUE(cep()->isEnabled());
    EXPECT_EQ(endereco.cep(), QStringLiteral("13010-111"));
    EXPECT_EQ(endereco.logradouro(), QStringLiteral("Rua Barão de Jaguara"));
    EXPECT_EQ(endereco.complemento(), QStringLiteral("lado par"));
    EXPECT_EQ(endereco.bairro(), QStringLiteral("Centro"));
    ASSERT_NE(endereco.cidade(), nullptr);
    EXPECT_EQ(endereco.cidade()->base.id, QStringLiteral("campinas"));
    EXPECT_EQ(enderecoWidget->logradouro()->text(), QStringLiteral("Rua Barão de Jaguara"));
    EXPECT_EQ(enderecoWidget->complemento()->text(), QStringLiteral("lado par"));
    EXPECT_EQ(enderecoWidget->bairro()->text(), QStringLiteral("Centro"));
    EXPECT_EQ(enderecoWidget->cidade()->text(), QStringLiteral("Campinas-SP"));
    EXPECT_EQ(enderecoWidget->cidadeBusca().id(), QStringLiteral("campinas"));
    // After filling the block, focus lands on the street, in the success case as in the failure
    // cases of the next test.
    EXPECT_EQ(QApplication::focusWidget(), enderecoWidget->logradouro()->edit());
    EXPECT_EQ(mensagemMostrada(), QString());

    enderecoWidget->numero()->setText(QStringLiteral("1500"));
    shot(QStringLiteral("endereco_preenchido"));
}

TEST_F(EnderecoTest, AFailedLookupReportsByKindAndLeavesTheBlockUsable)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString message;
    };
    // Ends the messages for service failures. An unknown CEP, answered with status 204, gets its
    // short message without this hint.
    const QString aMao = QStringLiteral("\nPreencha o endereço e escolha a cidade.");
    const QString semConexao = QStringLiteral("Não foi possível consultar o CEP: sem conexão com o serviço de CEP.") + aMao;
    // The order matters: the last two cases redirect the address and nothing points it back, so
    // cases that need the fake server must stand before them.
    const Case cases[] = {
        {"unknown CEP", [&] { server.setDefault(ScriptedAnswer(204, "")); }, QStringLiteral("CEP não encontrado.")},
        {"server failure", [&] { server.setDefault(ScriptedAnswer(500, "{}")); },
         QStringLiteral("Não foi possível consultar o CEP.\nErro interno no servidor.") + aMao},
        {"refused answer", [&] { server.setDefault(ScriptedAnswer(400, R"({"message":"Chave inválida"})")); },
         QStringLiteral("Não foi possível consultar o CEP.\nChave inválida") + aMao},
        {"nothing listens", [&] { apontarPara("http://127.0.0.1:" + std::to_string(portaFechada()) + "/ceps/"); },
         semConexao},
        {"host not found", [&] { apontarPara("http://nonexistent.invalid/ceps/"); }, semConexao},
    };
    // A known street in the store makes it visible if a failed lookup clears or overwrites
    // anything.
    endereco.setLogradouro(QStringLiteral("Rua Antiga"));
    abrir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Without this the field would still hold the previous eight digits, and the typing would
        // not complete a new CEP.
        cep()->clear();
        digitarCep(QStringLiteral("99999999"));
        ASSERT_TRUE(waitUntil([&] { return !overlayAberto(); }, 5000));
        // The overlay's absence proves little alone, since it is also true before the overlay
        // appears. Waiting for the dialog itself settles that the lookup has failed.
        ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
        EXPECT_EQ(mensagemMostrada(), c.message);
        // The dialog goes first and the end of the lookup is awaited after it, so a lookup that
        // lasts until its dialog is closed passes as well.
        ModalRoute::top()->dismiss();
        ASSERT_TRUE(terminou());
        settle();
        EXPECT_EQ(ModalRoute::top(), nullptr);
        EXPECT_TRUE(controller->enabledCep());
        EXPECT_TRUE(cep()->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), enderecoWidget->logradouro()->edit());
        EXPECT_EQ(endereco.logradouro(), QStringLiteral("Rua Antiga"));
        // The typed CEP is not written to the store by a failed lookup, so the store still has
        // none.
        EXPECT_EQ(endereco.cep(), std::nullopt);
        EXPECT_EQ(enderecoWidget->logradouro()->text(), QStringLiteral("Rua Antiga"));
    }
}

TEST_F(EnderecoTest, TheCityIsFoundByItsCodeElseByNameAndState)
{
    struct Case {
        const char* what;
        std::string answer;
        std::optional<QString> city;
    };
    // The first case pairs the code of Campinas with a wrong name and state, so only the code can
    // find it. The next two have an unknown or empty code and share a city name, so "MG" must lead
    // to "sbo-mg" and "SP" to "sbo".
    const Case cases[] = {
        {"by IBGE code", respostaCampinas("3509502", "Outro nome", "RJ"), QStringLiteral("campinas")},
        {"code unknown: name and state", respostaCampinas("9999999", "Santa Bárbara d'Oeste", "MG"), QStringLiteral("sbo-mg")},
        {"no code: name and state", respostaCampinas("", "Santa Bárbara d'Oeste", "SP"), QStringLiteral("sbo")},
        {"neither matches", respostaCampinas("9999999", "Atlântida", "SP"), std::nullopt},
        {"nothing to search by", R"({"logradouro":"Rua Sem Cidade"})", std::nullopt},
    };
    abrir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case filled in; otherwise an old city could pass for the new
        // result.
        endereco.setCidade(nullptr);
        endereco.setLogradouro(std::nullopt);
        server.setDefault(ScriptedAnswer(200, c.answer));
        // Calls the controller directly, without the field, so the coroutine's end and its error
        // can be observed.
        auto t = startTask(controller->procurarCEP(QStringLiteral("13010-111")));
        ASSERT_TRUE(waitUntil([&] { return t->done; }, 5000));
        ASSERT_FALSE(t->error);
        if (!c.city) {
            // Nothing is filled, not even the street.
            EXPECT_EQ(endereco.cidade(), nullptr);
            EXPECT_EQ(endereco.logradouro(), std::nullopt);
            continue;
        }
        ASSERT_NE(endereco.cidade(), nullptr);
        EXPECT_EQ(endereco.cidade()->base.id, c.city);
    }
}

TEST_F(EnderecoTest, ASuccessfulLookupReplacesUnsavedTextsByTheStoredOnes)
{
    endereco.setNumero(QStringLiteral("10"));
    server.setDefault(ScriptedAnswer(200, respostaCampinas()));
    abrir({}, {.showTitle = false, .showPontoReferencia = true, .cidadeClearable = false});
    EXPECT_EQ(enderecoWidget->numero()->text(), QStringLiteral("10"));
    // Typed but not saved, so the store still says "10". A successful lookup refreshes the fields
    // from the store, and this text must give way to "10" again.
    enderecoWidget->numero()->setText(QStringLiteral("999"));
    enderecoWidget->pontoReferencia()->setText(QStringLiteral("perto da praça"));
    digitarCep(QStringLiteral("13010111"));
    ASSERT_TRUE(terminou());
    EXPECT_EQ(enderecoWidget->numero()->text(), QStringLiteral("10"));
    EXPECT_EQ(enderecoWidget->pontoReferencia()->text(), QString());
    EXPECT_EQ(enderecoWidget->findChild<QLabel*>(QStringLiteral("enderecoTitulo")), nullptr);

    // Saving the form writes what the fields hold.
    enderecoWidget->numero()->setText(QStringLiteral("1500"));
    ASSERT_TRUE(form.validate());
    form.save();
    EXPECT_EQ(endereco.numero(), QStringLiteral("1500"));
    EXPECT_EQ(endereco.cep(), QStringLiteral("13010-111"));
    EXPECT_EQ(endereco.pontoReferencia(), QString());
}

TEST_F(EnderecoTest, RequiredFieldsAndTheCepCheck)
{
    // Complemento is left out on purpose, as the one field that must show no asterisk and no
    // error.
    abrir({.logradouro = true, .numero = true, .cep = true, .bairro = true, .cidade = true});
    EXPECT_EQ(enderecoWidget->cep()->labelText(), QStringLiteral("* CEP"));
    EXPECT_EQ(enderecoWidget->logradouro()->labelText(), QStringLiteral("* Logradouro"));
    EXPECT_EQ(enderecoWidget->numero()->labelText(), QStringLiteral("* Número"));
    EXPECT_EQ(enderecoWidget->complemento()->labelText(), QStringLiteral("Complemento"));
    EXPECT_EQ(enderecoWidget->bairro()->labelText(), QStringLiteral("* Bairro"));
    EXPECT_EQ(enderecoWidget->cidade()->labelText(), QStringLiteral("* Cidade"));
    EXPECT_EQ(cep()->objectName(), QStringLiteral("Cep"));
    EXPECT_EQ(enderecoWidget->logradouro()->edit()->objectName(), QStringLiteral("Logradouro"));
    EXPECT_FALSE(controller->complementoRequired());
    EXPECT_FALSE(form.validate());
    for (FormField* f : enderecoWidget->fields())
        EXPECT_EQ(f->errorText(), f == enderecoWidget->complemento() ? std::nullopt
                                                                     : std::optional<QString>(QStringLiteral("Campo obrigatório")));
    // Seven digits are neither empty nor complete, so the message must be the one for an invalid
    // CEP and not the one for a missing value.
    digitarCep(QStringLiteral("1234567"));
    enderecoWidget->cep()->validate();
    EXPECT_EQ(enderecoWidget->cep()->errorText(), QStringLiteral("CEP inválido"));
    // Both lines are searched as one string, so they must also be neighbours and in this order.
    EXPECT_NE(controller->toString().indexOf(QStringLiteral("complementoRequired: false\nbairroRequired: true")), -1);
}

TEST_F(EnderecoTest, ACityChosenInTheSearchIsWrittenAtOnceAndCanBeCleared)
{
    auto campinas = std::make_unique<CidadeStore>();
    campinas->fromDto(cidade(QStringLiteral("campinas"), 3509502, QStringLiteral("Campinas"), QStringLiteral("SP")));
    // The store takes ownership, so campinas is null from here on. Setting the city before abrir
    // tests that the block opens with it already shown.
    endereco.setCidade(std::move(campinas));
    abrir({}, {.showTitle = true, .showPontoReferencia = false, .cidadeClearable = true});
    EXPECT_EQ(enderecoWidget->cidade()->text(), QStringLiteral("Campinas-SP"));
    EXPECT_TRUE(enderecoWidget->cidade()->clearShown());

    // Back without a choice keeps the city.
    QTest::mouseClick(enderecoWidget->cidade()->edit(), Qt::LeftButton);
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/cidade/buscar")));
    fechar();
    EXPECT_EQ(endereco.cidade()->base.id, QStringLiteral("campinas"));

    QTest::mouseClick(enderecoWidget->cidade()->edit(), Qt::LeftButton);
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/cidade/buscar")));
    fechar(QVariant::fromValue(cidade(QStringLiteral("sbo-mg"), 3157203, QStringLiteral("Santa Bárbara d'Oeste"), QStringLiteral("MG"))));
    ASSERT_NE(endereco.cidade(), nullptr);
    // No form.save has run: the choice reaches the store as soon as the search closes.
    EXPECT_EQ(endereco.cidade()->base.id, QStringLiteral("sbo-mg"));
    EXPECT_EQ(enderecoWidget->cidade()->text(), QStringLiteral("Santa Bárbara d'Oeste-MG"));

    enderecoWidget->cidade()->clearButton()->click();
    settle();
    EXPECT_EQ(enderecoWidget->cidade()->text(), QString());
    EXPECT_EQ(endereco.cidade(), nullptr);
    // Clearing must empty the shown text, the store and the search's own city; a leftover in one
    // of them could bring the old city back.
    EXPECT_EQ(enderecoWidget->cidadeBusca().cidade(), nullptr);
}

// Typing a city name into the read-only field opens the search with every key typed (a space no
// longer opens it halfway through "Sao Paulo").
TEST_F(EnderecoTest, TypingInTheCityFieldOpensTheSearchWithTheTypedText)
{
    abrir();
    QLineEdit* campo = enderecoWidget->cidade()->edit();
    campo->setFocus();
    // The key that opens the search must not be lost. Without Shift it types a lower-case "s",
    // which arrives as the argument "pesquisa".
    QTest::keyClick(campo, Qt::Key_S, Qt::NoModifier);
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/cidade/buscar")));
    EXPECT_EQ(busca()->args.value(QStringLiteral("pesquisa")).toString(), QStringLiteral("s"));
    fechar();
    // Enter and Space still open the search without a text.
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Space);
    ASSERT_TRUE(aberta(QStringLiteral("/configuracoes/cidade/buscar")));
    // Tests for the key's absence, which is stricter than an empty text.
    EXPECT_FALSE(busca()->args.contains(QStringLiteral("pesquisa")));
    fechar();
}
