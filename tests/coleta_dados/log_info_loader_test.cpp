/*
 * Checks the JSON status report that LogInfoLoader builds from three sources: a map of app
 * details, optional NF-e settings and rows in the test database. The fixture holds the first two
 * as members, inserts sales through a helper, and builds a new loader for each fetch. One test
 * pins the whole output for an installation without data, the other follows how sales and table
 * settings change it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db_test.h"
#include "log_info_loader.h"
#include "shared/sqflite/sqlite_database.h"

using Json = nlohmann::ordered_json;

namespace {

class LogInfoLoaderTest : public DbTest {
protected:
    // Every amount is zero, because only the type, the creation time and the deletion mark matter
    // here. A deleted sale reuses its creation time as deletion time, and the counter gives each
    // row its own codigo_venda: 1, 2, 3.
    void venda(const QString& id, int tipo, const QString& criado, bool deletada = false)
    {
        db().execute(QStringLiteral(
                         "INSERT INTO venda (id_venda, data_hora_criado, data_hora_deletado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                         "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                         "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                         "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) "
                         "VALUES (?, ?, ?, ?, 1, 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?)"),
                     {id, criado, deletada ? QVariant(criado) : QVariant(), ++codigo_, tipo});
    }
    // A new loader per call means that changes made to info, nfe or the tables between calls show
    // up in the next result.
    Json fetch() { return LogInfoLoader(db(), info, QStringLiteral("11222333000181"), nfe).fetch(); }

    QVariantMap info{{QStringLiteral("appVersion"), QStringLiteral("3.2.1")},
                     {QStringLiteral("operationalSystem"), QStringLiteral("Linux 6.1")},
                     {QStringLiteral("serial"), QStringLiteral("inst-77")}};
    std::optional<LogInfoLoader::Nfe> nfe;
    int codigo_ = 0;
};

}  // namespace

TEST_F(LogInfoLoaderTest, AFreshInstallationGivesEveryDefaultInOrder)
{
    // Comparing the dumped text also fixes the key order, which is why Json is the ordered
    // variant. Absent times come out as empty strings, absent counts as null.
    EXPECT_EQ(fetch().dump(),
              R"({"appVersion":"3.2.1","operationalSystem":"Linux 6.1","serialDispositivo":"inst-77","cnpj":"11222333000181",)"
              R"("nfceHabilitado":false,"nfeConfigurado":false,"ifoodHabilitado":false,"qrCodePixHabilitado":false,"impressoraHabilitado":false,)"
              R"("deliveryUltimo":"","pixUltimo":"","atendimentoUltimaVenda":"","mesasComandasHabilitado":false,)"
              R"("qtdMesasCadastradas":null,"qtdComandasCadastradas":null})");
    info.clear();
    EXPECT_EQ(fetch()["appVersion"], "");

    // NFC-e on without an NF-e issued yet; then with one.
    nfe = LogInfoLoader::Nfe{true, 0};
    // The flag alone enables NFC-e; NF-e counts as configured once its last number is above zero,
    // as with 3 below.
    EXPECT_EQ(fetch()["nfceHabilitado"], true);
    EXPECT_EQ(fetch()["nfeConfigurado"], false);
    nfe->ultimoNumeroNfe = 3;
    EXPECT_EQ(fetch()["nfeConfigurado"], true);
}

TEST_F(LogInfoLoaderTest, LatestTimesCountDeletedRowsAndTheKindPicksTheCount)
{
    // Type 2 feeds deliveryUltimo and type 3 atendimentoUltimaVenda. The type 1 sale is the newest
    // of all, yet must appear in neither.
    venda(QStringLiteral("a"), 2, QStringLiteral("2026-01-10T09:00:00.000"));
    venda(QStringLiteral("b"), 2, QStringLiteral("2026-02-11T10:30:00.000"), true);  // deleted, and the latest
    venda(QStringLiteral("c"), 3, QStringLiteral("2026-01-05T20:00:00.000"));
    venda(QStringLiteral("d"), 1, QStringLiteral("2026-03-01T08:00:00.000"));
    db().execute(QStringLiteral("INSERT INTO config_mesas_comandas (id_config_mesas_comandas, habilitado, tipo_atendimento) VALUES ('m', 1, 0)"));
    db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero) VALUES ('m1', 1), ('m2', 2)"));
    // A deleted table is left out of the count, so three rows give 2.
    db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero, data_hora_deletado) VALUES ('m3', 3, '2026-01-01T00:00:00.000')"));
    db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES ('c1', 1)"));

    Json s = fetch();
    // The T between date and time becomes a space in the report.
    EXPECT_EQ(s["deliveryUltimo"], "2026-02-11 10:30:00.000");
    EXPECT_EQ(s["atendimentoUltimaVenda"], "2026-01-05 20:00:00.000");
    EXPECT_EQ(s["pixUltimo"], "");
    EXPECT_EQ(s["mesasComandasHabilitado"], true);
    EXPECT_EQ(s["qtdMesasCadastradas"], 2);
    EXPECT_TRUE(s["qtdComandasCadastradas"].is_null());

    // With type 1 the comanda count is filled and the table count turns null, although the table
    // rows are still there.
    db().execute(QStringLiteral("UPDATE config_mesas_comandas SET tipo_atendimento = 1"));
    s = fetch();
    EXPECT_TRUE(s["qtdMesasCadastradas"].is_null());
    EXPECT_EQ(s["qtdComandasCadastradas"], 1);
}
