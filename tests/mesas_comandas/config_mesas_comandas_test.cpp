/*
 * Checks how the tables-and-tabs configuration is read, converted between store and DTO, and
 * saved. The local repository works on the fixture's database, and the service adds two hand-overs
 * around it: the aoSalvar callback and, once ativarBase() has run, a synchronisation service. On a
 * centralised base the answer of that service is what gets stored, so a refusal there must leave
 * both the table and the callback untouched. A failure in the callback comes after the save and
 * must not undo it.
 */
#include "mesas_comandas_fixture.h"

#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/stores/config_mesas_comandas_store.h"

using namespace mesas_comandas_test;

namespace {

// Stands in for the central base. Both verbs go through one recorder, each under its own name, so
// a test can read back which was used and in what order, change the answer with marcar, or make
// the calls fail with falhar.
class SincConfig : public IConfigMesasComandasSincService {
public:
    Gravador<ConfigMesasComandasDto> g;
    ConfigMesasComandasDto post(const ConfigMesasComandasDto& c) override { return g.responder("post", c); }
    ConfigMesasComandasDto put(const ConfigMesasComandasDto& c) override { return g.responder("put", c); }
};

class ConfigMesasComandasTest : public MesasComandasTest {
protected:
    std::shared_ptr<ConfigMesasComandasRepositoryLocal> repo = std::make_shared<ConfigMesasComandasRepositoryLocal>();

    void inserir(const QVariant& habilitado, const QVariant& tipo)
    {
        // Writes the row with plain SQL, past the DTO and its enum, so that values such as kind 5
        // or -1 can be stored. The limit is fixed at enabled and 80.5, which the reading test
        // expects back.
        db().execute(QStringLiteral("INSERT INTO config_mesas_comandas (id_config_mesas_comandas, data_hora_criado, habilitado, "
                                    "tipo_atendimento, limite_consumo_habilitado, limite_consumo_valor) VALUES ('c1', "
                                    "'2026-01-01T10:00:00', ?, ?, 1, 80.5)"),
                     {habilitado, tipo});
    }
    // Builds the DTO through a store, as an edited form would: enabled, kind comandas, limit
    // enabled at 150. Tests then change single fields of the result to tell one save from the
    // next.
    static ConfigMesasComandasDto novo()
    {
        auto store = ConfigMesasComandasStoreFactory::novo();
        store->setHabilitado(true);
        store->tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
        store->limiteConsumo()->setLimiteConsumoHabilitado(true);
        store->limiteConsumo()->setValorLimiteConsumo(150);
        return ConfigMesasComandasStoreFactory::toDto(*store);
    }
};

// Reading is lenient: an unknown kind is tables, and only 1 is true.
TEST_F(ConfigMesasComandasTest, StoredValuesReadLeniently)
{
    struct Caso {
        int habilitado;
        int tipo;
        bool habilitadoLido;
        EnumTipoAtendimentoConfig tipoLido;
    };
    // The third case has both values out of range: 2 is not 1, so it reads as disabled, and kind 5
    // is unknown, so it reads as mesas. Kind -1 checks the same fallback below zero.
    for (const Caso& c : {Caso{1, 0, true, EnumTipoAtendimentoConfig::mesas}, Caso{1, 1, true, EnumTipoAtendimentoConfig::comandas},
                          Caso{2, 5, false, EnumTipoAtendimentoConfig::mesas}, Caso{0, -1, false, EnumTipoAtendimentoConfig::mesas}}) {
        // inserir uses the fixed id 'c1' and getFirst() returns a single row, so the previous case
        // has to go first.
        db().execute(QStringLiteral("DELETE FROM config_mesas_comandas"));
        inserir(c.habilitado, c.tipo);
        const auto lido = repo->getFirst();
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->habilitado, c.habilitadoLido) << c.habilitado;
        EXPECT_EQ(lido->tipoAtendimento, c.tipoLido) << c.tipo;
        EXPECT_TRUE(lido->limiteConsumo.limiteConsumoHabilitado);
        EXPECT_DOUBLE_EQ(lido->limiteConsumo.valorLimiteConsumo, 80.5);
    }
}

TEST_F(ConfigMesasComandasTest, StoresFollowTheKindAndRoundTrip)
{
    auto store = ConfigMesasComandasStoreFactory::novo();
    EXPECT_FALSE(store->habilitado());
    EXPECT_TRUE(store->isMesa());
    EXPECT_FALSE(store->isComanda());
    EXPECT_FALSE(store->limiteConsumo()->habilitado());
    // isMesa and isComanda follow tipoAtendimento, so changing that one field must flip both.
    store->tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    EXPECT_FALSE(store->isMesa());
    EXPECT_TRUE(store->isComanda());

    const ConfigMesasComandasDto dto = novo();
    // DTO to store and back must lose nothing, or opening and saving the configuration unchanged
    // would alter it.
    const ConfigMesasComandasDto volta = ConfigMesasComandasStoreFactory::toDto(*ConfigMesasComandasStoreFactory::fromDto(dto));
    EXPECT_EQ(volta, dto);
}

// Every save reaches the global state; a failing hand-over keeps the save.
TEST_F(ConfigMesasComandasTest, SaveHandsTheRowOverAndSwallowsItsFailure)
{
    ConfigMesasComandasService service(repo, nullptr);
    std::vector<ConfigMesasComandasDto> recebidos;
    service.aoSalvar = [&](const ConfigMesasComandasDto& c) { recebidos.push_back(c); };
    ConfigMesasComandasDto config = novo();
    service.saveOrUpdate(config);
    config.habilitado = false;
    // Saving the same configuration again updates its row, so the count below stays at 1 although
    // the callback ran twice.
    service.saveOrUpdate(config);
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_TRUE(recebidos[0].habilitado);
    EXPECT_FALSE(recebidos[1].habilitado);
    EXPECT_EQ(contar(QStringLiteral("config_mesas_comandas")), 1);

    // The callback now throws. The exception must stop inside the service, and the kind read back
    // afterwards shows that the row was written all the same.
    service.aoSalvar = [](const ConfigMesasComandasDto&) { throw AppException(QStringLiteral("tela fechada")); };
    config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
    EXPECT_NO_THROW(service.saveOrUpdate(config));
    EXPECT_EQ(service.getFirst()->tipoAtendimento, EnumTipoAtendimentoConfig::mesas);
}

TEST_F(ConfigMesasComandasTest, CentralisedBasePostsThenPutsAndStoresTheAnswer)
{
    auto sinc = std::make_shared<SincConfig>();
    // Changes the answer, not what is sent. novo() never sets this flag, so finding it in the
    // local row shows that the answer was stored instead of the argument.
    sinc->g.marcar = [](ConfigMesasComandasDto& c) { c.pedirLocalizacaoComanda = true; };
    ConfigMesasComandasService service(repo, sinc);
    ativarBase();
    ConfigMesasComandasDto config = novo();
    service.saveOrUpdate(config);
    config.limiteConsumo.valorLimiteConsumo = 200;
    // The configuration has been saved once by now, so this save has to go out as a put.
    service.saveOrUpdate(config);
    ASSERT_EQ(sinc->g.chamadas.size(), 2u);
    EXPECT_EQ(sinc->g.chamadas[0].first, QStringLiteral("post"));
    EXPECT_EQ(sinc->g.chamadas[1].first, QStringLiteral("put"));
    const auto lido = repo->getFirst();
    EXPECT_TRUE(lido->pedirLocalizacaoComanda);  // the server's answer
    EXPECT_DOUBLE_EQ(lido->limiteConsumo.valorLimiteConsumo, 200);
}

// A refused save leaves the row and the global state as they were.
TEST_F(ConfigMesasComandasTest, RefusedOrUnavailableBaseWritesNothing)
{
    std::vector<ConfigMesasComandasDto> recebidos;
    ConfigMesasComandasService semSinc(repo, nullptr);
    semSinc.aoSalvar = [&](const ConfigMesasComandasDto& c) { recebidos.push_back(c); };
    ativarBase();
    ConfigMesasComandasDto config = novo();
    // Without a synchronisation service a centralised base refuses the save with a message of its
    // own instead of falling back to a local write.
    EXPECT_EQ(erro([&] { semSinc.saveOrUpdate(config); }),
              QStringLiteral("A sincronização das configurações de mesas e comandas com a base centralizada não está disponível."));

    auto sinc = std::make_shared<SincConfig>();
    sinc->g.falhar = true;
    ConfigMesasComandasService service(repo, sinc);
    // Both services report to the same list, so the empty check at the end covers the two refusals
    // together.
    service.aoSalvar = semSinc.aoSalvar;
    EXPECT_FALSE(erro([&] { service.saveOrUpdate(config); }).isEmpty());
    EXPECT_EQ(contar(QStringLiteral("config_mesas_comandas")), 0);
    EXPECT_TRUE(recebidos.empty());
}

}  // namespace
