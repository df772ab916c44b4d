/*
 * Checks how the iFood configuration row is saved, read back, sent to the centralised base and
 * turned into a store, on the fixture's temporary database. Most tests save a DTO through a
 * ConfiguracaoIFoodService and then read config_ifood with plain SQL, so the stored form is seen
 * without the service's own conversion. BaseCentralizadaContext is state shared by the services:
 * installing Ativa switches the base on, installing nullptr switches it off. The fixture's own
 * service has no sync service bound, so tests that need the base to answer build a second service
 * around FakeSinc over the same table.
 */
#include "ifood_fixture.h"
#include "modules/integracoes/delivery/submodules/ifood/stores/configuracao_ifood_store.h"
#include "utilvano/utils/encrypt.h"

namespace {

class Ativa : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// The centralised base as the row's sync service sees it: it answers with what it stored.
class FakeSinc : public IConfiguracaoIFoodSincService {
public:
    // Calls in the order they came, each with its verb and the DTO as received, so a test can tell
    // a creation from an update and see what left the service.
    std::vector<std::pair<QString, ConfiguracaoIFoodDto>> enviados;
    ConfiguracaoIFoodDto post(const ConfiguracaoIFoodDto& r) override { return guardar(QStringLiteral("POST"), r); }
    ConfiguracaoIFoodDto put(const ConfiguracaoIFoodDto& r) override { return guardar(QStringLiteral("PUT"), r); }

private:
    // Records the request before the answer is changed, so enviados shows the service's values and
    // not the base's. The fixed time in the answer cannot come from the local clock, so finding it
    // in the row later proves that the answer was stored.
    ConfiguracaoIFoodDto guardar(const QString& verbo, const ConfiguracaoIFoodDto& r)
    {
        enviados.push_back({verbo, r});
        ConfiguracaoIFoodDto resposta = r;
        resposta.base.generateInitialFields();
        // Set after generateInitialFields, so the fixed time stays whatever that call fills in.
        resposta.base.dataHoraUltimaAlteracao = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        return resposta;
    }
};

// An enabled row with both tokens. The continuous sound, the notification and the polling device
// are left at their defaults, which the first test checks. Both tokens contain "secret", so a
// search for that one word finds either of them in the clear.
ConfiguracaoIFoodDto completa()
{
    ConfiguracaoIFoodDto d;
    d.iFoodHabilitado = true;
    d.aceitarPedidoAutomaticamente = true;
    d.avisoSonoro = true;
    d.accessToken = QStringLiteral("acesso-secreto");
    d.refreshToken = QStringLiteral("renovacao-secreta");
    d.merchantId = QStringLiteral("m-1");
    d.catalogId = QStringLiteral("c-1");
    return d;
}

using ConfiguracaoIFoodTest = IFoodFixture;

TEST_F(ConfiguracaoIFoodTest, TheRowKeepsItsTokensEncryptedAndReadsThemBackInTheClear)
{
    const ConfiguracaoIFoodDto salva = service->saveOrUpdate(completa());
    const auto linhas = db().query(QStringLiteral("SELECT * FROM config_ifood"));
    // An ASSERT, because front() on an empty result would be undefined behaviour.
    ASSERT_EQ(linhas.size(), 1u);
    const Row& l = linhas.front();
    EXPECT_NE(l.text(u"access_token"), QStringLiteral("acesso-secreto"));
    // Catches a token stored in the clear with something added around it, which the inequality
    // above would let through.
    EXPECT_FALSE(l.text(u"access_token").contains(QStringLiteral("secret")));
    EXPECT_EQ(Encrypt::decrypt(l.text(u"access_token")), QStringLiteral("acesso-secreto"));
    EXPECT_EQ(Encrypt::decrypt(l.text(u"refresh_token")), QStringLiteral("renovacao-secreta"));
    EXPECT_EQ(l.integer(u"ifood_habilitado"), 1);
    // completa() sets neither this flag nor the polling device, so these two lines check what a
    // default looks like in the row.
    EXPECT_EQ(l.integer(u"aviso_sonoro_continuo"), 0);
    EXPECT_EQ(l.text(u"id_dispositivo_polling"), kIdDispositivoPollingNenhum);

    const std::optional<ConfiguracaoIFoodDto> lida = service->getFirst();
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->accessToken, QStringLiteral("acesso-secreto"));
    EXPECT_EQ(lida->refreshToken, QStringLiteral("renovacao-secreta"));
    EXPECT_TRUE(lida->iFoodHabilitado && lida->aceitarPedidoAutomaticamente && lida->avisoSonoro);
    EXPECT_FALSE(lida->notificacaoHabilitada || lida->avisoSonoroContinuo);
    EXPECT_EQ(lida->base.id, salva.base.id);

    // A flag is on only for 1: NULL and other numbers read as off.
    db().execute(QStringLiteral("UPDATE config_ifood SET aceitar_pedido_automaticamente = NULL, aviso_sonoro = 2"));
    const auto relida = service->getFirst();
    EXPECT_FALSE(relida->aceitarPedidoAutomaticamente);
    EXPECT_FALSE(relida->avisoSonoro);
    // The UPDATE did not touch this column, so it still reads as on: each flag is judged by its
    // own value.
    EXPECT_TRUE(relida->iFoodHabilitado);
}

// Four bad token pairs are tried with the base off and then on, eight saves in all. Each must fail
// with the message of the token that is missing, and the counts at the end cover all eight.
TEST_F(ConfiguracaoIFoodTest, ARowWithoutBothTokensIsRefusedBeforeAnythingIsSent)
{
    const QString semToken = QStringLiteral("\"token\" deve ser informado para realizar a configuração com o iFood.");
    const QString semRefresh = QStringLiteral("\"refresh_token\" deve ser informado para realizar a configuração com o iFood.");
    struct Caso {
        const char* nome;
        // nullopt is a token that was not given and QString() one that was given empty. Both must
        // be refused, as must one made only of white space.
        std::optional<QString> access, refresh;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"no access token", std::nullopt, QStringLiteral("r"), semToken},
        {"blank access token", QStringLiteral(" \t"), QStringLiteral("r"), semToken},
        {"no refresh token", QStringLiteral("a"), std::nullopt, semRefresh},
        {"empty refresh token", QStringLiteral("a"), QString(), semRefresh},
    };
    auto sinc = std::make_shared<FakeSinc>();
    // Bound to FakeSinc so that, with the base on, the refusal comes from the token check and not
    // from an unbound sync service, which has a message of its own.
    auto comBase = std::make_shared<ConfiguracaoIFoodService>(std::make_shared<ConfiguracaoIFoodRepositoryLocal>(), sinc);
    for (bool ativa : {false, true}) {
        BaseCentralizadaContext::install(ativa ? std::make_shared<Ativa>() : nullptr);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (ativa ? " (base on)" : ""));
            ConfiguracaoIFoodDto d = completa();
            d.accessToken = c.access;
            d.refreshToken = c.refresh;
            try {
                comBase->saveOrUpdate(d);
                // Records the failure without leaving the loop, so the remaining cases still run.
                ADD_FAILURE() << "saved";
            } catch (const AppException& e) {
                EXPECT_EQ(e.message(), c.mensagem);
            }
        }
    }
    EXPECT_TRUE(sinc->enviados.empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_ifood")).toInt(), 0);
}

TEST_F(ConfiguracaoIFoodTest, SwitchingOffForgetsTheMerchantAndCatalogueButKeepsTheTokens)
{
    ConfiguracaoIFoodDto d = completa();
    d.iFoodHabilitado = false;
    // The DTO still holds "m-1" and "c-1" here; it is the save that clears them because the row is
    // switched off.
    service->saveOrUpdate(d);
    const Row l = db().query(QStringLiteral("SELECT * FROM config_ifood")).front();
    EXPECT_TRUE(l.isNull(u"merchant_id"));
    EXPECT_TRUE(l.isNull(u"catalog_id"));
    EXPECT_EQ(Encrypt::decrypt(l.text(u"access_token")), QStringLiteral("acesso-secreto"));
    EXPECT_EQ(l.integer(u"aceitar_pedido_automaticamente"), 1);

    // Blank ids stay as they are.
    ConfiguracaoIFoodDto branco = completa();
    branco.iFoodHabilitado = false;
    branco.merchantId = QStringLiteral(" ");
    branco.catalogId = QString();
    // Called directly, without a save, so no other step of saveOrUpdate can affect the ids.
    ConfiguracaoIFoodService::limparSeDesabilitado(branco);
    EXPECT_EQ(branco.merchantId, QStringLiteral(" "));
    EXPECT_EQ(branco.catalogId, QString());
}

TEST_F(ConfiguracaoIFoodTest, WithTheBaseOnTheRowGoesThereFirstAndIsRefusedWhileItsSyncIsUnbound)
{
    BaseCentralizadaContext::install(std::make_shared<Ativa>());
    try {
        service->saveOrUpdate(completa());
        ADD_FAILURE() << "saved without the sync service";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A sincronização das configurações do iFood com a base centralizada não está disponível."));
    }
    // The refusal must come before the local write, or the table would hold a row that the base
    // never received.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_ifood")).toInt(), 0);

    auto sinc = std::make_shared<FakeSinc>();
    ConfiguracaoIFoodService comSinc(std::make_shared<ConfiguracaoIFoodRepositoryLocal>(), sinc);
    // The table is still empty, so this save goes out as POST. The next one passes on the returned
    // DTO, with the base's answer in it, and goes out as PUT.
    ConfiguracaoIFoodDto salva = comSinc.saveOrUpdate(completa());
    salva.avisoSonoroContinuo = true;
    comSinc.saveOrUpdate(salva);
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(sinc->enviados.size(), 2u);
    EXPECT_EQ(sinc->enviados[0].first, QStringLiteral("POST"));
    EXPECT_EQ(sinc->enviados[1].first, QStringLiteral("PUT"));
    // The base receives the tokens as the marketplace gave them (its contract carries them).
    EXPECT_EQ(sinc->enviados[0].second.accessToken, QStringLiteral("acesso-secreto"));
    // What is stored is the base's answer.
    EXPECT_EQ(comSinc.getFirst()->base.dataHoraUltimaAlteracao, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(comSinc.getFirst()->avisoSonoroContinuo);
}

TEST_F(ConfiguracaoIFoodTest, RenewedTokensAreWrittenLocallyOnly)
{
    try {
        // Renewing needs an existing row: it reports the missing configuration and does not create
        // one.
        service->updateToken(QStringLiteral("a2"), QStringLiteral("r2"));
        ADD_FAILURE() << "no row";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Configuração do iFood não realizada."));
    }
    // Saved while the base is still off, since the fixture's service would refuse this save with
    // the base on.
    service->saveOrUpdate(completa());
    const QString antes = db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM config_ifood")).toString();

    // With the base on: nothing is sent and the change time stays (the base stamps it).
    auto sinc = std::make_shared<FakeSinc>();
    // A second service over the same table, so it finds the row saved above.
    ConfiguracaoIFoodService comSinc(std::make_shared<ConfiguracaoIFoodRepositoryLocal>(), sinc);
    BaseCentralizadaContext::install(std::make_shared<Ativa>());
    comSinc.updateToken(QStringLiteral("a2"), QStringLiteral("r2"));
    EXPECT_TRUE(sinc->enviados.empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM config_ifood")).toString(), antes);
    EXPECT_EQ(comSinc.getFirst()->accessToken, QStringLiteral("a2"));
    EXPECT_EQ(comSinc.getFirst()->refreshToken, QStringLiteral("r2"));

    BaseCentralizadaContext::install(nullptr);
    // Lets the clock move on: with the base off the renewal stamps the row itself, and two stamps
    // from the same instant would compare equal.
    QTest::qWait(5);
    service->updateToken(QStringLiteral("a3"), QStringLiteral("r3"));
    EXPECT_NE(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM config_ifood")).toString(), antes);

    // An empty access token is refused and the pair stays.
    EXPECT_THROW(service->updateToken(QString(), QStringLiteral("r4")), AppException);
    // The refresh token is still "r3" and not "r4", so the refused call did not write half of a
    // pair.
    EXPECT_EQ(service->getFirst()->refreshToken, QStringLiteral("r3"));
}

TEST_F(ConfiguracaoIFoodTest, TheStoreIsConfiguredOnlyWhenOnAndSignedInAndItsTextHasNoTokens)
{
    std::unique_ptr<ConfiguracaoIFoodStore> s = ConfiguracaoIFoodStoreFactory::novo();
    EXPECT_FALSE(s->habilitado.peek());
    EXPECT_FALSE(s->configurado.peek());
    EXPECT_FALSE(s->base.dataHoraCriado.has_value());
    EXPECT_EQ(s->idDispositivoPolling.peek(), kIdDispositivoPollingNenhum);
    s->setHabilitado(true);
    // Being switched on is not enough; configurado turns true below once the tokens are there too.
    EXPECT_FALSE(s->configurado.peek());
    s->setAccessToken(QStringLiteral("acesso-secreto"));
    s->setRefreshToken(QStringLiteral("renovacao-secreta"));
    EXPECT_TRUE(s->configurado.peek());
    s->setAvisoSonoro(true);
    // An absent value must switch the flag off and not leave the earlier true in place.
    s->setAvisoSonoro(std::nullopt);
    EXPECT_FALSE(s->avisoSonoro.peek());
    const QString texto = s->toString();
    EXPECT_TRUE(texto.contains(QStringLiteral("configurado: true")));
    EXPECT_FALSE(texto.contains(QStringLiteral("secret")));

    // Goes the whole way round: store to DTO, through the save, and from the returned DTO to a new
    // store, which must have the same id and a readable token.
    const ConfiguracaoIFoodDto salvo = service->saveOrUpdate(s->toDto());
    const auto volta = ConfiguracaoIFoodStoreFactory::fromDto(salvo);
    EXPECT_EQ(volta->base.id, salvo.base.id);
    EXPECT_EQ(volta->accessToken.peek(), QStringLiteral("acesso-secreto"));
    EXPECT_TRUE(volta->habilitado.peek());
}

}  // namespace
