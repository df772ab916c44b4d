/*
 * Saves settings and linked devices through the companion apps' services and compares two places
 * after the writes: the local tables and the record held by the fake base. The fixture gets the
 * sync services from the injector, so they must be bound before a config or device service is
 * built. Refusals are scripted with base->falhar just ahead of the call they should hit, and the
 * local row counts then show that the refused write changed nothing here. Linking takes two steps:
 * the code is exchanged for a binding id, then the device is saved under it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/busca_preco/busca_preco_encrypter_aes.h"
#include "modules/busca_preco/services/busca_preco_services.h"
#include "modules/pesavio/pesavio_encrypter_aes.h"
#include "modules/pesavio/services/pesavio_config_service.h"
#include "modules/pesavio/services/pesavio_vinculacao_service.h"
#include "shared/module/injector.h"
#include "sinc_motor_support.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

// The companion apps' settings and linked devices with the centralised base active, through the
// sync services the root module binds, against the fake base.
class SincPesavioTest : public SincMotorBaseTest {
protected:
    void SetUp() override
    {
        SincMotorBaseTest::SetUp();
        // The key has 32 characters and the IV 16, the AES block size. The tests build their own
        // encrypter and compare its output with what the base received, so both sides must read
        // these same settings.
        InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
        InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), QStringLiteral("iv-de-teste-1234"));
        // Has to run before the injector.get calls below, which ask for the services bound here.
        ServicosEntidades::ligar(injector, ServicosEntidades::criar(fila, nullptr));
        config = std::make_shared<PesavioConfigService>(std::make_shared<PesavioConfigRepositoryLocal>(),
                                                        injector.get<IPesavioConfigSincService>());
        // Copied into the first lambda below, because the service outlives SetUp and a reference
        // to this local would dangle.
        ContextoVinculacao ctx;
        ctx.baseCentralizadaAtiva = true;
        ctx.possuiEmpresa = true;
        ctx.nomeEmpresa = QStringLiteral("Padaria Teste");
        ctx.cpfCnpjEmpresa = kCpfCnpj;
        // The linking service answers each call with a new binding id.
        dispositivos = std::make_shared<PesavioVinculacaoService>(
            std::make_shared<PesavioVinculacaoRepositoryLocal>(), injector.get<IPesavioVinculacaoSincService>(),
            [ctx] { return ctx; }, [this](const nlohmann::ordered_json&) {
                // Raised before the id is built, so the first call answers pv-1 and the second
                // pv-2.
                ++vinculacoes;
                return nlohmann::ordered_json{{"idVinculacaoAplicativo", "pv-" + std::to_string(vinculacoes)}};
            });
        entrar();
    }
    int linhas(const QString& sql) { return db->scalar(sql).toInt(); }
    // Gives the record as the base holds it, or a null JSON value when there is none. Calling at()
    // on that null throws, so a missing record fails the test instead of passing unnoticed.
    nlohmann::json naBase(const std::string& entidade, const QString& id)
    {
        const auto r = base->registro(entidade, id.toStdString());
        return r ? nlohmann::json::parse(*r) : nlohmann::json();
    }

    Injector injector;
    std::shared_ptr<PesavioConfigService> config;
    std::shared_ptr<PesavioVinculacaoService> dispositivos;
    int vinculacoes = 0;
};

}  // namespace

TEST_F(SincPesavioTest, TheSettingsTravelWithTheirProductsAndTheRowStoredIsTheOneTheBaseAccepted)
{
    PesavioConfigDto c;
    c.base.id = QStringLiteral("cfg-1");
    c.senha = QStringLiteral("1234");
    PesavioProdutoDto p;
    p.base.id = QStringLiteral("pp-1");
    p.idProdutoVendido = QStringLiteral("p0");
    p.produtoPrincipal = true;
    // Must equal the id of the settings above: the product row is later looked up by it.
    p.idPesavioConfig = QStringLiteral("cfg-1");
    c.produtos = {p};

    // Refused by the base: nothing here.
    base->falhar({std::nullopt, "POST", "PesavioConfig", false, FalhaFake::status(500, R"({"message":"falhou"})")});
    // The failure serves one request only, which is why the same save passes further down with no
    // reset in between.
    EXPECT_FALSE(falha([&] { config->saveOrUpdate(c); }).isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM config_pesavio")), 0);
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_produto")), 0);

    config->saveOrUpdate(c);
    nlohmann::json enviado = naBase("config_pesavio", QStringLiteral("cfg-1"));
    ASSERT_FALSE(enviado.is_null());
    // The password leaves encrypted. Key and IV are fixed, so encrypting 1234 again gives the same
    // text and can be compared directly.
    EXPECT_EQ(enviado.at("senha"), PesavioEncrypterAes().encrypt(QStringLiteral("1234")).toStdString());
    ASSERT_EQ(enviado.at("produtos").size(), 1u);
    EXPECT_EQ(enviado["produtos"][0].at("idProdutoVendido"), "p0");
    EXPECT_EQ(enviado["produtos"][0].at("idPesavioConfig"), "cfg-1");
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_produto WHERE id_config_pesavio = 'cfg-1'")), 1);
    // Not through the queue: the hooks carried it.
    EXPECT_EQ(naFila(), 0u);

    // The product cleared: a put, and the row soft-deleted here too.
    PesavioConfigDto lido = *config->getFirst();
    // The product stays in the list with its deletion mark. The base therefore receives it with a
    // date in dataHoraDeletado, and the local row is kept as well.
    lido.produtos[0].setDeletado(true);
    config->saveOrUpdate(lido);
    EXPECT_EQ(pedidos("PUT", "PesavioConfig"), 1u);
    enviado = naBase("config_pesavio", QStringLiteral("cfg-1"));
    EXPECT_FALSE(enviado["produtos"][0].at("dataHoraDeletado").is_null());
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_produto WHERE data_hora_deletado IS NOT NULL")), 1);
    // The second save began with settings read back from storage. Getting 1234 here shows that
    // reading decrypts and that the round trip did not encrypt the password twice.
    EXPECT_EQ(config->getFirst()->senha, QStringLiteral("1234"));
}

TEST_F(SincPesavioTest, ABindingTheCloudRefusesStoresNothingAndARefusedUnlinkLeavesTheDevice)
{
    // The linking service accepted the code, the base refuses the record: no row here. The
    // binding stays with the linking service; linking again sends a new request.
    base->falhar({std::nullopt, "POST", "PesavioVinculacao", false, FalhaFake::status(500, R"({"message":"falhou"})")});
    // Linking alone writes no row. The returned record carries pv-1, and it is the save below that
    // the base refuses.
    PesavioVinculacaoDto d = dispositivos->vincularPesavio(QStringLiteral("ab12"));
    d.nomeDispositivo = QStringLiteral("Balança 1");
    EXPECT_FALSE(falha([&] { dispositivos->saveOrUpdate(d); }).isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_vinculacao")), 0);

    d = dispositivos->vincularPesavio(QStringLiteral("ab12"));
    d.nomeDispositivo = QStringLiteral("Balança 1");
    dispositivos->saveOrUpdate(d);
    // Two exchanges of the same code: pv-1 went with the refused save, pv-2 is the one stored.
    EXPECT_EQ(vinculacoes, 2);
    EXPECT_EQ(naBase("pesavio_vinculacao", *d.base.id).at("idVinculacao"), "pv-2");
    auto salvos = dispositivos->getAll();
    ASSERT_EQ(salvos.size(), 1u);

    // Unlinking updates the record with a deletion date, so the failure is set on PUT and not on
    // DELETE.
    base->falhar({std::nullopt, "PUT", "PesavioVinculacao", false, FalhaFake::status(500, R"({"message":"falhou"})")});
    EXPECT_FALSE(falha([&] { dispositivos->deleteRecord(salvos[0]); }).isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_vinculacao WHERE data_hora_deletado IS NULL")), 1);
    // The same object is used again after the refusal, so a failed unlink can simply be repeated.
    dispositivos->deleteRecord(salvos[0]);
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_vinculacao WHERE data_hora_deletado IS NULL")), 0);
    EXPECT_FALSE(naBase("pesavio_vinculacao", *d.base.id).at("dataHoraDeletado").is_null());
    EXPECT_EQ(vinculacoes, 2);  // unlinking never calls the linking service
}

TEST_F(SincPesavioTest, ThePriceCheckAppsSettingsAndDevicesTakeTheSameWay)
{
    BuscaPrecoConfigService precivo(std::make_shared<BuscaPrecoConfigRepositoryLocal>(), injector.get<IBuscaPrecoConfigSincService>());
    BuscaPrecoConfigDto c;
    c.base.id = QStringLiteral("bp-1");
    c.senha = QStringLiteral("4321");
    precivo.saveOrUpdate(c);
    EXPECT_EQ(naBase("busca_preco_config", QStringLiteral("bp-1")).at("senha"),
              BuscaPrecoEncrypterAes().encrypt(QStringLiteral("4321")).toStdString());
    EXPECT_EQ(precivo.getFirst()->senha, QStringLiteral("4321"));

    // One device is linked here, so a constant binding id is enough. The context gives no company
    // name or CPF/CNPJ, and linking still works.
    BuscaPrecoVinculacaoService dispositivosPrecivo(
        std::make_shared<BuscaPrecoVinculacaoRepositoryLocal>(), injector.get<IBuscaPrecoVinculacaoSincService>(),
        [] {
            ContextoVinculacao ctx;
            ctx.baseCentralizadaAtiva = true;
            ctx.possuiEmpresa = true;
            return ctx;
        },
        [](const nlohmann::ordered_json&) { return nlohmann::ordered_json{{"idVinculacaoAplicativo", "bv-1"}}; });
    BuscaPrecoVinculacaoDto d = dispositivosPrecivo.vincularBuscaPreco(QStringLiteral("x1"));
    d.nomeDispositivo = QStringLiteral("Adega");
    dispositivosPrecivo.saveOrUpdate(d);
    // Waits for a PUT, so the getAll that follows does not use it up.
    base->falhar({std::nullopt, "PUT", "BuscaPrecoVinculacao", false, FalhaFake::status(500, R"({"message":"falhou"})")});
    auto salvos = dispositivosPrecivo.getAll();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_FALSE(falha([&] { dispositivosPrecivo.deleteRecord(salvos[0]); }).isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM busca_preco_vinculacao WHERE data_hora_deletado IS NULL")), 1);
    // After the refused unlink the base still holds the device under its binding id.
    EXPECT_EQ(naBase("busca_preco_vinculacao", *d.base.id).at("idVinculacao"), "bv-1");
}
