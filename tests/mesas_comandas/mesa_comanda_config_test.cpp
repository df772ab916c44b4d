/*
 * Checks the configuration of tables and tabs against a real database: lookup by number, version
 * counting on save, what goes out to the centralised base, and conversion between DTOs and stores.
 * Rows come either from raw SQL, which lets a test pick removal dates and odd flag values, or from
 * the services themselves. The two fake synchronisers record the calls they get, and the tests
 * read verb, order and version from that record. The base is off until a test calls ativarBase(),
 * so saves expected to stay local have to come before it.
 */
#include "mesas_comandas_fixture.h"

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/stores/comanda_config_store.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"

using namespace mesas_comandas_test;

namespace {

class SincMesa : public IMesaConfigSincService {
public:
    // Both verbs share this recorder, so chamadas keeps posts and puts in call order. Tests also
    // set falhar to make a call fail and marcar to change the answer.
    Gravador<MesaConfigDto> g;
    MesaConfigDto post(const MesaConfigDto& m) override { return g.responder("post", m); }
    MesaConfigDto put(const MesaConfigDto& m) override { return g.responder("put", m); }
};
class SincComanda : public IComandaConfigSincService {
public:
    Gravador<ComandaConfigDto> g;
    ComandaConfigDto post(const ComandaConfigDto& c) override { return g.responder("post", c); }
    ComandaConfigDto put(const ComandaConfigDto& c) override { return g.responder("put", c); }
};

class MesaComandaConfigTest : public MesasComandasTest {
protected:
    std::shared_ptr<MesaConfigRepositoryLocal> mesas = std::make_shared<MesaConfigRepositoryLocal>();
    std::shared_ptr<ComandaConfigRepositoryLocal> comandas = std::make_shared<ComandaConfigRepositoryLocal>();

    // Both flags are QVariant so that a test can write raw values, such as 2 for bloqueada; the
    // default deletado is an empty variant, stored as NULL, which means a live row.
    void mesa(const QString& id, int numero, const QVariant& bloqueada = 0, const QVariant& deletado = {})
    {
        db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, data_hora_deletado, numero, bloqueada) "
                                    "VALUES (?, '2026-01-01T10:00:00', ?, ?, ?)"),
                     {id, deletado, numero, bloqueada});
    }
    void comanda(const QString& id, int numero, const QVariant& deletado = {})
    {
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, data_hora_criado, data_hora_deletado, numero) "
                                    "VALUES (?, '2026-01-01T10:00:00', ?, ?)"),
                     {id, deletado, numero});
    }
};

// Always by number, whatever the caller asks; by number only the live rows, the first of twins.
TEST_F(MesaComandaConfigTest, ListsByNumberAndFindsLiveRows)
{
    // Inserted out of number order, so a listing in insertion order would fail; table 7 is removed
    // and must stay out.
    mesa(QStringLiteral("m5"), 5);
    mesa(QStringLiteral("m1"), 1, 1);
    mesa(QStringLiteral("m3"), 3, 2);
    mesa(QStringLiteral("m7"), 7, 0, QStringLiteral("2026-01-02T10:00:00"));
    QueryOptions desc;
    desc.orderBy = QStringLiteral("numero DESC");
    std::vector<qint64> numeros;
    for (const MesaConfigDto& m : mesas->getAll(desc)) numeros.push_back(m.numero);
    EXPECT_EQ(numeros, (std::vector<qint64>{1, 3, 5}));
    EXPECT_TRUE(mesas->getByNumero(1)->bloqueada);
    EXPECT_FALSE(mesas->getByNumero(3)->bloqueada);  // only 1 blocks
    EXPECT_FALSE(mesas->getByNumero(7));
    EXPECT_TRUE(mesas->getAll().empty() == false);

    // Twins with number 4: c2 is inserted first and wins, although c1 would come first by id.
    comanda(QStringLiteral("c2"), 4);
    comanda(QStringLiteral("c1"), 4);
    comanda(QStringLiteral("c3"), 9, QStringLiteral("2026-01-02T10:00:00"));
    ComandaConfigService service(comandas, nullptr);
    ASSERT_TRUE(service.getByNumero(4));
    EXPECT_EQ(service.getByNumero(4)->base.id, QStringLiteral("c2"));
    EXPECT_FALSE(service.getByNumero(9));
}

// Every save raises the version: a new table is stored as 2, then 3; a refused one gives it back.
TEST_F(MesaComandaConfigTest, TableVersionRisesOnEverySave)
{
    auto sinc = std::make_shared<SincMesa>();
    MesaConfigService service(mesas, sinc);
    MesaConfigDto m;
    m.numero = 12;
    // A new DTO already has version 1 and an id before it is saved, which is why its first stored
    // version is 2.
    EXPECT_EQ(m.versao, 1);
    EXPECT_TRUE(m.base.id);
    // The save also raises the version in the caller's object, so the same m can be saved again.
    service.saveOrUpdate(m);
    EXPECT_EQ(m.versao, 2);
    EXPECT_EQ(mesas->getByNumero(12)->versao, 2);
    m.bloqueada = true;
    service.saveOrUpdate(m);
    EXPECT_EQ(mesas->getByNumero(12)->versao, 3);
    EXPECT_TRUE(mesas->getByNumero(12)->bloqueada);
    // Two saves with the base off must not have reached the synchroniser.
    EXPECT_TRUE(sinc->g.chamadas.empty());

    ativarBase();
    sinc->g.falhar = true;
    EXPECT_FALSE(erro([&] { service.saveOrUpdate(m); }).isEmpty());
    // The raise from 3 to 4 is undone in the object as well as kept out of the row.
    EXPECT_EQ(m.versao, 3);
    EXPECT_EQ(mesas->getByNumero(12)->versao, 3);
    ASSERT_EQ(sinc->g.chamadas.size(), 1u);
    EXPECT_EQ(sinc->g.chamadas[0].second.versao, 4);  // the raised version is what the base hears
}

TEST_F(MesaComandaConfigTest, CentralisedBasePostPutAndDeleteAsPut)
{
    auto sincMesa = std::make_shared<SincMesa>();
    auto sincComanda = std::make_shared<SincComanda>();
    // Each answer differs from what was sent by 100, so the stored number shows whether the base's
    // answer was kept.
    sincComanda->g.marcar = [](ComandaConfigDto& c) { c.numero += 100; };
    MesaConfigService servicoMesas(mesas, sincMesa);
    ComandaConfigService servicoComandas(comandas, sincComanda);
    ativarBase();

    ComandaConfigDto c;
    c.numero = 3;
    // The same object is saved twice: the first time it is new and goes as a post, the second time
    // it exists and goes as a put.
    servicoComandas.saveOrUpdate(c);
    servicoComandas.saveOrUpdate(c);
    servicoComandas.deleteRecord(c);
    ASSERT_EQ(sincComanda->g.chamadas.size(), 3u);
    EXPECT_EQ(sincComanda->g.chamadas[0].first, QStringLiteral("post"));
    EXPECT_EQ(sincComanda->g.chamadas[1].first, QStringLiteral("put"));
    EXPECT_EQ(sincComanda->g.chamadas[2].first, QStringLiteral("put"));
    EXPECT_TRUE(sincComanda->g.chamadas[2].second.base.dataHoraDeletado);
    // 3 becomes 103 with the post's answer and 203 with the put's; the delete marks the row and
    // leaves the number there instead of moving it to 303.
    EXPECT_EQ(contar(QStringLiteral("comanda_config"), QStringLiteral("numero = 203 AND data_hora_deletado IS NOT NULL")), 1);

    MesaConfigDto m;
    m.numero = 1;
    servicoMesas.saveOrUpdate(m);
    servicoMesas.deleteRecord(m);
    EXPECT_EQ(sincMesa->g.chamadas.back().first, QStringLiteral("put"));
    EXPECT_TRUE(mesas->getAll().empty());

    // With the base on, a service without a synchroniser has to refuse the save, with one message
    // for tables and another for tabs.
    MesaConfigService semSinc(mesas, nullptr);
    ComandaConfigService comandaSemSinc(comandas, nullptr);
    MesaConfigDto outra;
    ComandaConfigDto outraComanda;
    EXPECT_EQ(erro([&] { semSinc.saveOrUpdate(outra); }),
              QStringLiteral("A sincronização das mesas com a base centralizada não está disponível."));
    EXPECT_EQ(erro([&] { comandaSemSinc.saveOrUpdate(outraComanda); }),
              QStringLiteral("A sincronização das comandas com a base centralizada não está disponível."));
}

// Factories never carry a removal mark: it is the screen's, never stored.
TEST_F(MesaComandaConfigTest, StoresFromRowsStartNotRemoved)
{
    mesa(QStringLiteral("m1"), 8, 1, QStringLiteral("2026-01-02T10:00:00"));
    QueryOptions todas;
    // The one row of this test is removed, so without this flag the list would be empty and
    // front() would have nothing to read.
    todas.deleted = true;
    const MesaConfigDto lida = mesas->getAll(todas).front();
    auto store = MesaConfigStoreFactory::fromDto(lida);
    EXPECT_FALSE(store->excluida());
    EXPECT_TRUE(store->bloqueada());
    EXPECT_EQ(store->numero(), 8);
    // The round trip through the store must lose nothing, the removal date included, even though
    // excluida() started false.
    EXPECT_EQ(store->toDto(), lida);
    store->setExcluida(true);
    store->setBloqueada(false);
    EXPECT_FALSE(store->toDto().bloqueada);

    ComandaConfigDto c;
    c.numero = 4;
    auto comandaStore = ComandaConfigStoreFactory::fromDto(c);
    EXPECT_FALSE(comandaStore->excluida());
    EXPECT_EQ(comandaStore->toDto(), c);
}

}  // namespace
