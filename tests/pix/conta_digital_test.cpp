/*
 * Follows the digital-account settings from the form's store to the database, the remote service
 * and the settings page. ContaDigitalTest provides a test database, a fake HTTP server and a way
 * to store company data; ContaDigitalPageTest adds a window, a controller and the page on top. The
 * main path is an activation code typed in a dialog, exchanged for a token at the server, held in
 * the store and saved encrypted. The company record must exist before registration, since its data
 * goes into the request. Refusals are checked through the text of the exception or the dialog
 * shown.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "component_test.h"
#include "db_test.h"
#include "fake_conta_digital.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/config_conta_digital/conta_digital_config_controller.h"
#include "modules/administrativo/config_conta_digital/conta_digital_config_page.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/config_conta_digital/stores/conta_digital_config_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/ativacao_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_services.h"

namespace {

using Formas = std::vector<EnumCatalogoFormaPagamento>;
constexpr auto cartao = EnumCatalogoFormaPagamento::cartao;
constexpr auto pix = EnumCatalogoFormaPagamento::pix;

// Accepts null because callers pass ModalRoute::top(), which is null when no dialog is open; the
// list is then empty, and a failure message can still be built.
QStringList textosVisiveis(QWidget* raiz)
{
    QStringList out;
    if (!raiz) return out;
    for (auto* l : raiz->findChildren<QLabel*>())
        if (l->isVisibleTo(raiz) && !l->text().isEmpty()) out << l->text();
    return out;
}

// Returns an empty text when nothing was thrown, which is how the tests state that a call is
// accepted. It catches every standard exception and decodes the text as UTF-8, so accented
// messages compare correctly.
QString mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class ContaDigitalTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        qputenv("CONTA_DIGITAL_URL", QByteArray::fromStdString(fake.url()));
    }
    void TearDown() override
    {
        qunsetenv("CONTA_DIGITAL_URL");
        DbTest::TearDown();
    }
    // Stores a company with a complete address. Without this call registration is refused, which
    // two tests use on purpose.
    void empresa(const QString& cpfCnpj = QStringLiteral("52998224725"))
    {
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Fulano Lanches");
        e.cpfCnpj = cpfCnpj;
        e.endereco.logradouro = QStringLiteral("Rua das Flores");
        e.endereco.numero = QStringLiteral("10");
        e.endereco.cep = QStringLiteral("88000000");
        e.endereco.bairro = QStringLiteral("Centro");
        // Puts the city in its table under the same id that the address below carries. OR IGNORE
        // lets the insert pass when the row is already there.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        e.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}, .codigoCidade = 4205407,
                                      .descricao = QStringLiteral("Florianópolis"), .siglaEstado = QStringLiteral("SC")};
        DadosEmpresaRepositoryLocal().save(e);
    }
    // Each call builds a new service over the same repository, so what one saved the next can
    // read. The time-out is a parameter so that the time-out case need not last the default 5
    // seconds.
    std::shared_ptr<ContaDigitalConfigService> novoService(int timeoutMs = 5000)
    {
        ContaDigitalConfigService::Dependencias d;
        d.repository = repo;
        d.formasPagamento = std::make_shared<ConfiguracaoCatalogoFormasPagamentoService>(std::make_shared<ConfiguracaoCatalogoRepositoryLocal>());
        d.api.timeoutMs = timeoutMs;
        return std::make_shared<ContaDigitalConfigService>(std::move(d));
    }
    test_support::FakeContaDigital fake;
    std::shared_ptr<ContaDigitalConfigRepositoryLocal> repo = std::make_shared<ContaDigitalConfigRepositoryLocal>();
};

}  // namespace

TEST(ContaDigitalConfigStore, MethodRules)
{
    auto s = ContaDigitalConfigStoreFactory::novo();
    EXPECT_FALSE(s->habilitado);
    s->setHabilitado(true);
    // Enabling with no method chosen selects both, so an enabled account does not start without a
    // way to be paid.
    EXPECT_EQ(s->catalogoFormasPagamento, (Formas{cartao, pix}));
    EXPECT_TRUE(s->pixHabilitado());
    s->removeCatalogoFormaPagamento(cartao);
    // One method is left, so the account stays on; removing the last one below switches it off.
    EXPECT_TRUE(s->habilitado);
    EXPECT_FALSE(s->cartaoHabilitado());
    s->removeCatalogoFormaPagamento(pix);
    EXPECT_FALSE(s->habilitado);
    // Enabling again with a method chosen keeps the choice.
    s->addCatalogoFormaPagamento(pix);
    s->setHabilitado(true);
    EXPECT_EQ(s->catalogoFormasPagamento, (Formas{pix}));
    s->token = QStringLiteral("segredo-123");
    // The text form may not reveal even part of the token.
    EXPECT_FALSE(s->toString().contains(QStringLiteral("segredo")));
}

TEST_F(ContaDigitalTest, TokenIsStoredEncryptedAndMethodsAsCodes)
{
    ContaDigitalConfigDto d;
    d.habilitado = true;
    d.token = QStringLiteral("tok-AB12C3-secreto");
    d.catalogoFormasPagamento = {pix, cartao};
    d = novoService()->saveOrUpdate(d);
    // Reads the column directly, because the repository hands the token back decrypted and would
    // hide what is really stored.
    const QString coluna = db().scalar(QStringLiteral("SELECT token FROM config_conta_digital")).toString();
    EXPECT_FALSE(coluna.isEmpty());
    // Looks for a fragment as well, so a token stored in clear with something added around it
    // would also be caught.
    EXPECT_FALSE(coluna.contains(QStringLiteral("secreto")));
    EXPECT_NE(coluna, d.token);
    // The codes keep the order in which the methods were given, unsorted: pix is 2 and cartao is
    // 0, so {pix, cartao} becomes [2,0].
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT catalogo_formas_pagamento FROM config_conta_digital")).toString(), QStringLiteral("[2,0]"));
    const auto lido = repo->getFirst();
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->token, d.token);
    EXPECT_EQ(lido->catalogoFormasPagamento, (Formas{pix, cartao}));
    // These static readers find the account without a service or repository from the test, and
    // must agree with what the repository returned, including the decrypted token.
    EXPECT_TRUE(ContaDigitalConfigLeitura::habilitada());
    EXPECT_EQ(ContaDigitalConfigLeitura::token(), d.token);

    // An unknown method code refuses the row; a blank token refuses an enabled record.
    db().execute(QStringLiteral("UPDATE config_conta_digital SET catalogo_formas_pagamento = '[0,7]'"));
    EXPECT_EQ(mensagem([&] { (void)repo->getFirst(); }), QStringLiteral("Forma de pagamento inválida."));
    ContaDigitalConfigDto semToken;
    semToken.habilitado = true;
    // Two spaces count as no token, so a check for an empty text alone would not be enough.
    semToken.token = QStringLiteral("  ");
    EXPECT_EQ(mensagem([&] { repo->validate(semToken, false); }), QStringLiteral("Código de autorização não informado"));
    // The same blank token passes once the account is off: the token is required only of an
    // enabled record.
    semToken.habilitado = false;
    EXPECT_EQ(mensagem([&] { repo->validate(semToken, false); }), QString());
}

TEST_F(ContaDigitalTest, RegistrationSendsTheCodeAndTakesTheToken)
{
    auto service = novoService();
    // No company has been stored yet, so this refusal concerns the company data and not the code.
    EXPECT_EQ(mensagem([&] { service->registrarAplicativo(QStringLiteral("AB12C3")); }),
              QStringLiteral("Os dados da empresa, nas configurações, estão incompletos."));
    empresa();
    fake.codigo("AB12C3", "token-1");
    EXPECT_EQ(service->registrarAplicativo(QStringLiteral("AB12C3")), QStringLiteral("token-1"));
    const auto req = fake.requests().back();
    // Registration is what obtains the token, so the header has nothing after its scheme; trimming
    // removes a space that may follow it.
    EXPECT_EQ(QString::fromStdString(req.header("Authorization")).trimmed(), QStringLiteral("Bearer"));
    const auto body = nlohmann::json::parse(req.body);
    // Compares the whole body, so a missing, renamed or additional key fails. The tax number goes
    // out as bare digits and the typed code travels as short_token.
    EXPECT_EQ(body, (nlohmann::json{{"nome", "Tarmelo"}, {"cpf_cnpj", "52998224725"}, {"short_token", "AB12C3"}}));
    // Inside "data" as well.
    fake.emData(true);
    fake.codigo("ZZ99ZZ", "token-2");
    EXPECT_EQ(service->registrarAplicativo(QStringLiteral("ZZ99ZZ")), QStringLiteral("token-2"));
    // An unknown code: the service's message; an answer without a text token: refused.
    EXPECT_EQ(mensagem([&] { service->registrarAplicativo(QStringLiteral("XXXXXX")); }), QStringLiteral("Código de ativação inválido."));
    // The status is 200, yet the number 42 must not be turned into the text "42" and kept as a
    // token.
    fake.proxima("POST", "/api/aplicativo/registrar", test_support::ScriptedAnswer(200, R"({"token": 42})"));
    EXPECT_EQ(mensagem([&] { service->registrarAplicativo(QStringLiteral("AB12C3")); }),
              QStringLiteral("A Conta Digital não devolveu o código de autorização."));
}

TEST_F(ContaDigitalTest, BalanceReadsNumbersOrNumericText)
{
    // The slow answer further down is held back for 1200 ms, well beyond this 300 ms limit, so the
    // time-out case is certain to expire and still runs quickly.
    auto service = novoService(300);
    fake.aceitarToken("tok");
    fake.saldo("12.5", "\"3.4\"");
    const ContaDigitalSaldoDto s = service->getSaldo(QStringLiteral("tok"));
    EXPECT_DOUBLE_EQ(s.saldoDisponivel, 12.5);
    EXPECT_DOUBLE_EQ(s.saldoAReceber, 3.4);
    const QString semValores = QStringLiteral("Não foi possível obter os valores da Conta Digital.");
    // The preparation is stored as a function and runs just before its own request, so each case
    // sets the server's answer for itself.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QString token;
        QString erro;
    };
    // All these cases use the accepted token, so the refusal comes from the answer's content. One
    // bad value is enough: "doze" fails the whole balance although the other value is 1. An answer
    // with no body has its own message.
    const std::vector<Caso> casos{
        {"a key missing", [&] { fake.saldo("1", std::nullopt); }, QStringLiteral("tok"), semValores},
        {"not numeric", [&] { fake.saldo("\"doze\"", "1"); }, QStringLiteral("tok"), semValores},
        {"null", [&] { fake.saldo("null", "1"); }, QStringLiteral("tok"), semValores},
        {"204", [&] { fake.proxima("GET", "/api/usuario/saldo", test_support::ScriptedAnswer(204, "")); }, QStringLiteral("tok"),
         QStringLiteral("Resposta vazia.")},
    };
    for (const Caso& c : casos) {
        c.preparar();
        EXPECT_EQ(mensagem([&] { service->getSaldo(c.token); }), c.erro) << c.nome;
    }
    // A wrong token, a server failure and a time-out each give an error of their own.
    for (const auto& [nome, preparar] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"401", [] {}},
             {"500", [&] { fake.proxima("GET", "/api/usuario/saldo", test_support::ScriptedAnswer(500, R"({"message":"falhou"})")); }},
             {"time-out", [&] { fake.proxima("GET", "/api/usuario/saldo", test_support::ScriptedAnswer(200, "{}").after(std::chrono::milliseconds(1200))); }}}) {
        preparar();
        // The 401 case scripts nothing; it sends a token the fake does not accept and lets the
        // server refuse it.
        const QString token = std::string(nome) == "401" ? QStringLiteral("outro") : QStringLiteral("tok");
        const QString erro = mensagem([&] { service->getSaldo(token); });
        EXPECT_FALSE(erro.isEmpty()) << nome;
        // The exact wording is left open. What matters is that these failures are not reported as
        // a balance with unreadable values.
        EXPECT_NE(erro, semValores) << nome;
    }
}

namespace {

// Records addresses instead of starting a browser, and reports success so that the page carries on
// as if one had opened.
class UrlsGravadas : public IUrlOpener {
public:
    QStringList abertas;
    bool open(const QUrl& url) override
    {
        abertas << url.toString();
        return true;
    }
};

class ContaDigitalPageTest : public ContaDigitalTest {
protected:
    void SetUp() override
    {
        ContaDigitalTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler takes the place of the error sound. It is set globally, so TearDown
        // clears it again for later tests.
        UiSound::setBeepErrorHandler([] {});
        host.resize(1024, 700);
        host.show();
    }
    void TearDown() override
    {
        // A test may end with a dialog open, as the incomplete-address one does. The dialogs are
        // closed and their events handled here, while the window and the database still exist.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        ContaDigitalTest::TearDown();
    }
    ContaDigitalConfigPage* abrir()
    {
        db();
        ContaDigitalConfigController::Dependencias d;
        d.contaDigital = novoService();
        d.pix = std::make_shared<PixConfigService>(std::make_shared<PixConfigRepositoryLocal>(), nullptr);
        d.dadosEmpresa = [] { return DadosEmpresaRepositoryLocal().getFirst(); };
        controller = std::make_shared<ContaDigitalConfigController>(std::move(d));
        // The static PIX starts with its catalogue switch on, which is what makes saving an
        // account that also takes PIX ask a question first.
        controller->load(ContaDigitalConfigStoreFactory::novo(), std::make_shared<PixConfigStore>(false, true));
        // The page is a child of host, which deletes it, so the returned pointer is valid until
        // the fixture goes and must not be deleted by the test.
        auto* p = new ContaDigitalConfigPage(controller, &urls, &host);
        p->resize(host.size());
        p->show();
        settle();
        return p;
    }
    std::shared_ptr<ContaDigitalConfigController> controller;
    UrlsGravadas urls;
    // Declared last and so destroyed first: it takes the page with it while the controller and the
    // URL recorder still exist.
    QWidget host;
};

}  // namespace

TEST_F(ContaDigitalPageTest, ActivationTakesAnUpperCaseCodeAndBothSavesRun)
{
    empresa();
    fake.codigo("AB12C3", "tok-novo");
    ContaDigitalConfigPage* p = abrir();
    p->habilitar()->click();
    AtivacaoDialog* d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = qobject_cast<AtivacaoDialog*>(ModalRoute::top())) != nullptr; }))
        << (ModalRoute::top() ? ModalRoute::top()->metaObject()->className() : "none") << " "
        << textosVisiveis(ModalRoute::top()).join('|').toStdString();
    EXPECT_TRUE(d->linkButton()->text().endsWith(QStringLiteral("admin/register"))) << d->linkButton()->text().toStdString();
    // The field drops the hyphen and turns letters to upper case while typing, so six keys leave
    // the five characters AB12C.
    QTest::keyClicks(d->edit(), QStringLiteral("ab-12c"));
    EXPECT_EQ(d->edit()->text(), QStringLiteral("AB12C"));
    // Five characters are one short, so a message opens above the activation dialog, which must
    // still be there with its text after the message is dismissed.
    d->concluirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != d; }));
    EXPECT_TRUE(textosVisiveis(ModalRoute::top()).join(' ').contains(QStringLiteral("Código de ativação deve conter 6 dígitos.")));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    // The 3 completes the six characters; the x would be a seventh and is not taken.
    QTest::keyClicks(d->edit(), QStringLiteral("3x"));
    EXPECT_EQ(d->edit()->text(), QStringLiteral("AB12C3"));
    d->concluirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 5000));
    // The server receives the cleaned upper-case code, not the keys as they were typed.
    EXPECT_EQ(nlohmann::json::parse(fake.requests().back().body)["short_token"], "AB12C3");
    EXPECT_TRUE(controller->config->habilitado);
    EXPECT_EQ(controller->config->token, QStringLiteral("tok-novo"));
    // Neither method was clicked: a successful activation enables the account, and the store then
    // selects both.
    EXPECT_TRUE(waitUntil([&] { return p->cartao()->isChecked() && p->pix()->isChecked() && p->habilitar()->isChecked(); }));

    // PIX in the account while the static PIX is offered in the catalogue: the question first.
    detach(p->salvar());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("ContaDigitalAtivacaoPixDialog"); }));
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar"))->click();
    // A row in config_pix shows that the second record was stored as well. The account row is read
    // right after this wait, so it must be in place by then.
    ASSERT_TRUE(waitUntil([&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pix")).toInt() == 1; }, 5000));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT habilitado FROM config_conta_digital")).toInt(), 1);
    // Confirming takes the static PIX off the catalogue, so the two do not both offer PIX there.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT catalogo_habilitado FROM config_pix")).toInt(), 0);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT token FROM config_conta_digital")).toString().contains(QStringLiteral("tok-novo")));
}

TEST_F(ContaDigitalPageTest, AnIncompleteAddressOffersTheCompanyData)
{
    // The empresa() call is left out on purpose, so there is no address for the activation to use.
    ContaDigitalConfigPage* p = abrir();
    p->habilitar()->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    const QString texto = textosVisiveis(ModalRoute::top()).join(' ');
    EXPECT_TRUE(texto.contains(QStringLiteral("endereço completo nos dados da empresa"))) << texto.toStdString();
    // A refused activation must leave both the stored state and the visible switch off, or the
    // page would show an account that was never registered.
    EXPECT_FALSE(controller->config->habilitado);
    EXPECT_FALSE(p->habilitar()->isChecked());
}
