/*
 * Covers the static PIX settings: the rules for a valid record, how a stored row is read, the tie
 * with the catalogue's payment methods, and the form that edits it all. PixConfigTest joins the
 * real service and repositories on a test database, so a test can save through the service and
 * inspect the row by SQL. PixConfigPageTest reuses them behind a controller and a visible page,
 * where typing and clicks must lead to the same stored values. Refusals show up as exception text
 * below the page and as field errors or dialogs on it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "modules/administrativo/pix_config/pix_config_page.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/line_edit_form_field.h"
#include "shared/components/ui_sound.h"
#include "shared/exceptions/app_exception.h"

namespace {

// Passes validation as it stands, so a test that changes one field knows where the refusal comes
// from. One switch is on because the other fields are required only then.
PixConfigDto valido()
{
    PixConfigDto d;
    d.caixaHabilitado = true;
    d.tipoChave = EnumTipoChave::telefone;
    d.chavePix = QStringLiteral("(11) 987654321");
    d.titularConta = QStringLiteral("Fulano de Tal");
    d.cidade = QStringLiteral("São Paulo");
    return d;
}

// Catches only AppException: an empty text means the call was accepted, while any other exception
// escapes and fails the test.
QString mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

class PixConfigTest : public DbTest {
protected:
    std::shared_ptr<PixConfigRepositoryLocal> repo = std::make_shared<PixConfigRepositoryLocal>();
    std::shared_ptr<ConfiguracaoCatalogoRepositoryLocal> catalogo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
    // Built from the two members declared above it, which must stay first because members are
    // initialised in order of declaration. The tests read through the same repository the service
    // writes to.
    std::shared_ptr<PixConfigService> service =
        std::make_shared<PixConfigService>(repo, std::make_shared<ConfiguracaoCatalogoFormasPagamentoService>(catalogo));
};

}  // namespace

TEST_F(PixConfigTest, RecordRulesInOrder)
{
    struct Caso {
        const char* nome;
        std::function<void(PixConfigDto&)> mudar;
        QString erro;
    };
    // Missing text is tried both as null and as an empty string, and each must be refused. The
    // limits are tried at the edge: 25 characters pass for the name and 26 do not, and a
    // 16-character city is one over its 15. With both switches off, an empty record is valid.
    const std::vector<Caso> casos{
        {"valid", [](PixConfigDto&) {}, {}},
        {"both off, nothing filled",
         [](PixConfigDto& d) {
             d = PixConfigDto{};
             d.chavePix.reset();
         },
         {}},
        {"catalogue alone needs the key", [](PixConfigDto& d) { d.caixaHabilitado = false, d.catalogoHabilitado = true, d.chavePix = QString(); },
         QStringLiteral("Informe a chave pix.")},
        {"no key", [](PixConfigDto& d) { d.chavePix.reset(); }, QStringLiteral("Informe a chave pix.")},
        {"no name", [](PixConfigDto& d) { d.titularConta = QString(); }, QStringLiteral("Informe o titular da conta.")},
        {"26-character name", [](PixConfigDto& d) { d.titularConta = QString(26, QLatin1Char('a')); },
         QStringLiteral("O nome do titular da conta deve ter no máximo 25 caracteres.")},
        {"25-character name", [](PixConfigDto& d) { d.titularConta = QString(25, QLatin1Char('a')); }, {}},
        {"no city", [](PixConfigDto& d) { d.cidade.reset(); }, QStringLiteral("Informe a cidade do titular da conta.")},
        {"16-character city", [](PixConfigDto& d) { d.cidade = QString(16, QLatin1Char('c')); },
         QStringLiteral("O nome da cidade do titular da conta deve ter no máximo 15 caracteres.")},
    };
    for (const Caso& c : casos) {
        // A fresh copy for each case, so one case's change does not carry over into the next.
        PixConfigDto d = valido();
        c.mudar(d);
        EXPECT_EQ(mensagem([&] { repo->validate(d, false); }), c.erro) << c.nome;
    }
    // The service saves through the same rule: nothing stored on a refusal.
    PixConfigDto semNome = valido();
    semNome.titularConta.reset();
    EXPECT_EQ(mensagem([&] { service->saveOrUpdate(semNome); }), QStringLiteral("Informe o titular da conta."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pix")).toInt(), 0);
}

TEST_F(PixConfigTest, StoredRowReadsBackAndRefusesAnUnknownKeyType)
{
    PixConfigDto salvo = service->saveOrUpdate(valido());
    ASSERT_TRUE(salvo.base.id);
    auto lido = repo->getFirst();
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->tipoChave, EnumTipoChave::telefone);
    EXPECT_EQ(lido->chavePix, QStringLiteral("(11) 987654321"));
    EXPECT_TRUE(lido->caixaHabilitado);
    // Booleans are true for 1 only.
    db().execute(QStringLiteral("UPDATE config_pix SET caixa_habilitado = 2, catalogo_habilitado = 1"));
    lido = repo->getFirst();
    EXPECT_FALSE(lido->caixaHabilitado);
    EXPECT_TRUE(lido->catalogoHabilitado);
    // 3 and 0 are the outer codes still accepted, and 4 and -1 in the next loop are the first ones
    // beyond them.
    for (int tipo : {3, 0}) {
        db().execute(QStringLiteral("UPDATE config_pix SET tipo_chave = %1").arg(tipo));
        EXPECT_EQ(static_cast<int>(repo->getFirst()->tipoChave), tipo);
    }
    for (int tipo : {4, -1}) {
        db().execute(QStringLiteral("UPDATE config_pix SET tipo_chave = %1").arg(tipo));
        // An unknown code stops the read with an error instead of falling back to some key type,
        // which could give the stored key a wrong meaning.
        EXPECT_EQ(mensagem([&] { (void)repo->getFirst(); }), QStringLiteral("Erro ao converter valores.")) << tipo;
    }
}

TEST_F(PixConfigTest, CatalogueKeepsAPaymentMethod)
{
    // The catalogue is on and PIX is its only method: switching PIX off there is refused.
    db().execute(QStringLiteral("INSERT INTO config_catalogo (id_config_catalogo, catalogo_habilitado, cor_primaria, cor_secundaria, "
                                "formas_pagamento_entrega_retirada) VALUES ('cat', 1, '#000000', '#ffffff', '[]')"));
    PixConfigDto d = valido();
    d.catalogoHabilitado = true;
    // The result replaces d, so the second save carries the stored record's id and is an update,
    // not a second row.
    d = service->saveOrUpdate(d);
    d.catalogoHabilitado = false;
    EXPECT_EQ(mensagem([&] { service->saveOrUpdate(d); }),
              QStringLiteral("É necessário configurar no mínimo uma forma de pagamento para o Catálogo Online."));
    // Still 1: the refusal comes before anything is written, so the catalogue keeps its only
    // method.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT catalogo_habilitado FROM config_pix")).toInt(), 1);
}

TEST(PixConfigStore, ToDtoDefaultsTheTypeAndDropsTheAcuteSign)
{
    PixConfigStore s(true, false);
    // The acute signs stand alone before the letters, as separate characters. Only they are
    // removed, so the result has a plain e and a plain a.
    s.setDescricao(QStringLiteral("Caf´e d´a casa"));
    const PixConfigDto d = s.toDto();
    EXPECT_EQ(d.tipoChave, EnumTipoChave::cpfOuCnpj);
    EXPECT_EQ(d.descricao, QStringLiteral("Cafe da casa"));
    // The copy is its own.
    auto c = s.clone();
    // Changing the clone must not reach the original, which was built with this switch on.
    c->setCaixaHabilitado(false);
    EXPECT_TRUE(s.caixaHabilitado);
}

namespace {

class PixConfigPageTest : public PixConfigTest {
protected:
    void SetUp() override
    {
        PixConfigTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        host.resize(1024, 700);
        host.show();
    }
    void TearDown() override
    {
        // Closes dialogs a failed assertion may have left open, so they do not stay on top in the
        // next test.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        PixConfigTest::TearDown();
    }
    PixConfigPage* abrir(const std::function<void(PixConfigController&)>& antes = {})
    {
        db();
        controller = std::make_shared<PixConfigController>(service, nullptr);
        // Runs after the controller exists and before the page does, so the page is built on the
        // changed state from the start.
        if (antes) antes(*controller);
        auto* p = new PixConfigPage(controller, &host);
        p->resize(host.size());
        p->show();
        // Waits for loading to end, because values typed or checked earlier could be replaced by
        // the loaded record.
        EXPECT_TRUE(waitUntil([&] { return !controller->isLoading.peek(); }));
        settle();
        return p;
    }
    // Empties the field and types with real key events, so masks and length limits act as they
    // would for a user. Without the selection and Delete, the new text would be added to the old.
    static void digitar(QLineEdit* e, const QString& t)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, t);
    }
    std::shared_ptr<PixConfigController> controller;
    // Owns the page as its parent. Being the last member it is destroyed first, while the
    // controller the page uses still exists.
    QWidget host;
};

}  // namespace

TEST_F(PixConfigPageTest, FieldsFollowTheSwitchesAndTheKeyType)
{
    PixConfigPage* p = abrir();
    // Both off: greyed out, and saving an empty form is fine.
    EXPECT_FALSE(p->chave()->isEnabled());
    EXPECT_FALSE(p->tipoChave()->isEnabled());
    // One switch is enough to open the fields, and it also makes them required.
    p->caixa()->click();
    EXPECT_TRUE(p->chave()->isEnabled());
    // Saving is a coroutine, so it is started and left to run. Its refusal is seen in the field
    // errors and in the table that stays empty.
    detach(p->salvar());
    settle();
    EXPECT_EQ(p->chave()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(p->titular()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pix")).toInt(), 0);

    // A CPF typed, then the type changes: the key is emptied.
    digitar(p->chave()->edit(), QStringLiteral("52998224725"));
    EXPECT_EQ(p->chave()->edit()->text(), QStringLiteral("529.982.247-25"));
    // Finds the entry by its stored value, so the test does not depend on the order of the list.
    p->tipoChave()->setCurrentIndex(p->tipoChave()->findData(static_cast<int>(EnumTipoChave::telefone)));
    settle();
    EXPECT_TRUE(p->chave()->edit()->text().isEmpty());
    // The store has to be emptied along with the field, or the old CPF could be saved as a phone
    // number. Null and empty text both count as empty here.
    EXPECT_FALSE(controller->pixConfigStore->chavePix.value_or(QString()).size());
    // Nine digits: no area code.
    digitar(p->chave()->edit(), QStringLiteral("987654321"));
    EXPECT_FALSE(p->chave()->validate());
    EXPECT_EQ(p->chave()->errorText(), QStringLiteral("Telefone inválido"));
    // Eleven digits, the two of the area code and nine more, are shown as (11) 987654321 and
    // accepted.
    digitar(p->chave()->edit(), QStringLiteral("11987654321"));
    EXPECT_EQ(p->chave()->edit()->text(), QStringLiteral("(11) 987654321"));
    EXPECT_TRUE(p->chave()->validate());
    // The name is held to 25 characters while a switch is on.
    digitar(p->titular()->edit(), QString(30, QLatin1Char('n')));
    // Thirty letters are typed and the last five are not taken, so the form cannot reach the
    // length the repository refuses.
    EXPECT_EQ(p->titular()->edit()->text().size(), 25);
    digitar(p->titular()->edit(), QStringLiteral("Fulano"));
    digitar(p->cidade()->edit(), QStringLiteral("Santos"));
    detach(p->salvar());
    ASSERT_TRUE(waitUntil([&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pix")).toInt() == 1; }, 5000));
    const auto salvo = repo->getFirst();
    // The key is stored with the punctuation of its mask, exactly as the field shows it.
    EXPECT_EQ(salvo->chavePix, QStringLiteral("(11) 987654321"));
    EXPECT_EQ(salvo->tipoChave, EnumTipoChave::telefone);
    EXPECT_EQ(salvo->titularConta, QStringLiteral("Fulano"));
    EXPECT_EQ(salvo->cidade, QStringLiteral("Santos"));
}

TEST_F(PixConfigPageTest, CatalogueSwitchWaitsWhileTheDigitalAccountTakesPix)
{
    PixConfigPage* p = abrir([](PixConfigController& c) {
        c.contaDigitalConfigStore->token = QStringLiteral("tok");
        // Enabling with no method chosen selects them all, so this also makes the account take
        // PIX, the condition that blocks the switch below.
        c.contaDigitalConfigStore->setHabilitado(true);
    });
    EXPECT_TRUE(p->avisoContaDigital()->isVisible());
    EXPECT_EQ(p->avisoContaDigital()->text(), QStringLiteral("Habilitado na Conta Digital."));
    p->catalogo()->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("PixHabilitadoContaDigitalDialog"); }));
    // Checked while the dialog is still open: the switch must not appear on while the user is
    // being told it cannot be.
    EXPECT_FALSE(p->catalogo()->isChecked());
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    settle();
    // The account still takes PIX: the static one stays off the catalogue.
    EXPECT_FALSE(p->catalogo()->isChecked());
    // The store is checked next to the widget, since it is what a later save would write.
    EXPECT_FALSE(controller->pixConfigStore->catalogoHabilitado);
}
