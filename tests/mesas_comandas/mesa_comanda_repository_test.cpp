/*
 * Runs the queries behind the grid of tables and tabs on a seeded database, then the service that
 * chooses between them from the settings. SetUp writes one fixed scene with raw SQL, which allows
 * states such as an open attendance on a removed table. The ids are chained: attendance a9 belongs
 * to sale va9 and its orders are attached through the same name. Most expectations are short
 * strings made by resumo(), so a change to the scene has to be carried into those strings.
 */
#include "mesas_comandas_fixture.h"

#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"

using namespace mesas_comandas_test;

namespace {

// Tables 1, 2 (blocked), 9, 10, 11 and deleted 3 and 4; tabs 5, deleted 6, 7 and 8; walk-ins
// #9, #10 and #B open, #X finished. Table 3 and tab 6 still have open attendances.
class MesaComandaRepositoryTest : public MesasComandasTest {
protected:
    MesaComandaRepository repo;

    void SetUp() override
    {
        // The inserts below go through db(), so the parent's set-up has to run before them.
        MesasComandasTest::SetUp();
        for (const auto& [id, numero, bloqueada, deletada] :
             std::vector<std::tuple<const char*, int, int, bool>>{{"m1", 1, 0, false}, {"m2", 2, 1, false}, {"m9", 9, 0, false},
                                                                 {"m10", 10, 0, false}, {"m11", 11, 0, false}, {"m3", 3, 0, true},
                                                                 {"m4", 4, 0, true}})
            db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, data_hora_deletado, numero, "
                                        "bloqueada, versao) VALUES (?, '2026-01-01T08:00:00', ?, ?, ?, 4)"),
                         {QString::fromLatin1(id), deletada ? QVariant(QStringLiteral("2026-01-02T08:00:00")) : QVariant(), numero,
                          bloqueada});
        // Tab 7 gets no attendance below and tab 8 gets one whose sale is deleted, so neither
        // gives a card.
        for (const auto& [id, numero, deletada] :
             std::vector<std::tuple<const char*, int, bool>>{{"c5", 5, false}, {"c6", 6, true}, {"c7", 7, false}, {"c8", 8, false}})
            db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, data_hora_criado, data_hora_deletado, numero) "
                                        "VALUES (?, '2026-01-01T08:00:00', ?, ?)"),
                         {QString::fromLatin1(id), deletada ? QVariant(QStringLiteral("2026-01-02T08:00:00")) : QVariant(), numero});

        // The one attendance with a payment, a note and the closing flag set; the others take the
        // defaults, which gives the mapping test both values of each.
        atendimento("a9", "9", "m9", {}, Estado::aberta, 12.5, QStringLiteral("sem sal"), 1);
        atendimento("a10", "10", "m10");
        atendimento("a3", "3", "m3");
        // The finished sale frees its table, so table 11 is listed as M11 with no attendance.
        atendimento("a11", "11", "m11", {}, Estado::finalizada);
        atendimento("a5", "5", {}, "c5");
        atendimento("a6", "6", {}, "c6");
        atendimento("a8", "8", {}, "c8", Estado::deletada);
        // Walk-ins have neither table nor tab, so they show up in both modes.
        atendimento("aw9", "#9");
        atendimento("aw10", "#10");
        atendimento("awB", "#B");
        atendimento("awX", "#X", {}, {}, Estado::finalizada);
        // Table 2's attendance row itself was removed while its sale stays open.
        atendimento("a2", "2", "m2");
        db().execute(QStringLiteral("UPDATE venda_atendimento SET data_hora_deletado = '2026-01-01T12:00:00' WHERE id_venda_atendimento = 'a2'"));

        // Table 10: two pending orders (the later wins), a finished one and a deleted pending one.
        ordem("o1", "a10", 101, 0, "2026-01-01T10:10:00");
        ordem("o2", "a10", 102, 0, "2026-01-01T10:20:00");
        ordem("o3", "a10", 103, 1, "2026-01-01T10:30:00");
        ordem("o4", "a10", 104, 0, "2026-01-01T10:40:00", true);
        // Status 2 is not pending, so the card of #B must come out without an order.
        ordem("o5", "awB", 105, 2, "2026-01-01T10:40:00");
    }

    // Chooses which date of the sale is filled in: none, the finish date or the removal date. The
    // attendance row is the same in all three cases.
    enum class Estado { aberta, finalizada, deletada };
    // The sale "v<id>" (another device's, so the cash-register guards stay out) and its attendance.
    void atendimento(const char* id, const char* identificador, const QVariant& idMesa = {}, const QVariant& idComanda = {},
                     Estado estado = Estado::aberta, double valorPago = 0, const QVariant& observacao = {}, int emFechamento = 0)
    {
        // This prefix is the link between the helpers: ordem() builds the same "v" name from the
        // attendance id it is given.
        const QString idVenda = QStringLiteral("v") + QString::fromLatin1(id);
        db().execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, data_hora_deletado, codigo_venda, "
                                    "codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, valor_total_complementos_itens, "
                                    "valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, desconto_reais, "
                                    "informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                                    "valor_total, valor_pago, valor_troco, tipo_venda, observacao, versao) VALUES (?, '2026-01-01T10:00:00', "
                                    "?, ?, ?, 9, 'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, 0, 3, ?, 7)"),
                     {idVenda, estado == Estado::finalizada ? QVariant(QStringLiteral("2026-01-01T11:00:00")) : QVariant(),
                      estado == Estado::deletada ? QVariant(QStringLiteral("2026-01-01T11:00:00")) : QVariant(), ++vendas_, valorPago,
                      observacao});
        // No removal date is written here, not even for a deleted sale, so a8 disappears from the
        // grid because of its sale and not because of its own row.
        db().execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                                    "id_comanda_config, identificador, em_fechamento, versao) VALUES (?, '2026-01-01T10:00:00', ?, ?, ?, "
                                    "?, ?, 3)"),
                     {QString::fromLatin1(id), idVenda, idMesa, idComanda, QString::fromLatin1(identificador), emFechamento});
    }
    void ordem(const char* id, const char* atendimento, int numero, int status, const char* criado, bool deletada = false)
    {
        // The third id is that of the attendance, not of the sale: "a10" puts the order on sale
        // va10, which therefore has to be inserted before it.
        db().execute(QStringLiteral("INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, data_hora_criado, data_hora_deletado, "
                                    "id_ordem_pagamento, id_venda, nome_pos, status) VALUES (?, ?, ?, ?, ?, 'Caixa 2', ?)"),
                     {QString::fromLatin1(id), QString::fromLatin1(criado),
                      deletada ? QVariant(QStringLiteral("2026-01-01T11:00:00")) : QVariant(), numero,
                      QStringLiteral("v") + QString::fromLatin1(atendimento), status});
    }

    // One word per card: M<table number>, V<attendance identifier>, O<order number>.
    static QString resumo(const std::vector<MesaComandaDto>& cards)
    {
        QStringList out;
        for (const MesaComandaDto& c : cards) {
            // A part is added only when the card has it: a free table gives M1, a walk-in V#9, and
            // table 10 with its order M10:V10:O102.
            QStringList partes;
            if (c.mesa) partes << QStringLiteral("M%1").arg(c.mesa->numero);
            if (c.venda) partes << QStringLiteral("V") + c.venda->atendimento.identificador;
            if (c.ordemPagamento) partes << QStringLiteral("O%1").arg(c.ordemPagamento->idOrdemPagamento);
            out << partes.join(QLatin1Char(':'));
        }
        return out.join(QStringLiteral(", "));
    }

private:
    // Raised before each use, so the sales of a test get the codes 1, 2, 3 and so on, without
    // repeats.
    int vendas_ = 0;
};

TEST_F(MesaComandaRepositoryTest, ListsTheCardsOfEachModeInGridOrder)
{
    // Tables go by numeric value, 9 before 10, and the walk-ins follow by text, which puts #10
    // before #9. Removed table 3 stays because its attendance is open, while removed table 4 has
    // none and is left out. Table 2 has no V because its attendance row is removed.
    const QString todasMesas = QStringLiteral("M1, M2, M3:V3, M9:V9, M10:V10:O102, M11, V#10, V#9, V#B");
    // Free tabs have no card here, unlike free tables. Tab 6 is removed but still has an open
    // attendance, so it stays until that ends.
    const QString todasComandas = QStringLiteral("V5, V6, V#10, V#9, V#B");
    struct Caso {
        bool mesas;
        QStringList ids;
        QString esperado;
    };
    // For the repository an empty id list means no filter. With ids, the result still follows the
    // grid order and not the order asked: aw9, a9 gives M9:V9, V#9. Unknown ids give nothing, and
    // the one with a quote in it must be compared as plain text.
    const std::vector<Caso> casos{
        {true, {}, todasMesas},
        {false, {}, todasComandas},
        {true, {QStringLiteral("a10")}, QStringLiteral("M10:V10:O102")},
        {true, {QStringLiteral("aw9"), QStringLiteral("a9")}, QStringLiteral("M9:V9, V#9")},
        {true, {QStringLiteral("a5")}, QString()},   // a tab is no card in tables mode
        {true, {QStringLiteral("a11")}, QString()},  // finished
        {true, {QStringLiteral("nada")}, QString()},
        {true, {QStringLiteral("a9') OR 1=1 --")}, QString()},
        {false, {QStringLiteral("awB"), QStringLiteral("a5")}, QStringLiteral("V5, V#B")},
        {false, {QStringLiteral("a8"), QStringLiteral("a9")}, QString()},
    };
    for (const Caso& c : casos) {
        const auto cards = c.mesas ? repo.getVendasAtendimentosMesasSimples(c.ids) : repo.getVendasAtendimentosComandasSimples(c.ids);
        EXPECT_EQ(resumo(cards), c.esperado) << (c.mesas ? "mesas " : "comandas ") << c.ids.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(MesaComandaRepositoryTest, MapsEveryPartOfACard)
{
    // Cards come in table order, so index 0 is table 9 and index 1 is table 10.
    const auto cards = repo.getVendasAtendimentosMesasSimples({QStringLiteral("a9"), QStringLiteral("a10")});
    ASSERT_EQ(cards.size(), 2u);
    const MesaComandaDto& nove = cards[0];
    ASSERT_TRUE(nove.venda && nove.mesa);
    EXPECT_EQ(nove.venda->idVenda, QStringLiteral("va9"));
    EXPECT_EQ(nove.venda->observacao, QStringLiteral("sem sal"));
    // Derived from valor_pago: 12.5 gives true here, and the 0 of table 10 gives false below.
    EXPECT_TRUE(nove.venda->temPagamento);
    // The scene gives sales version 7, attendances 3 and tables 4, so a version read from the
    // wrong joined table would show.
    EXPECT_EQ(nove.venda->versao, 7);
    const VendaAtendimentoDto& a = nove.venda->atendimento;
    EXPECT_EQ(a.base.id, QStringLiteral("a9"));
    EXPECT_EQ(a.base.dataHoraCriado, QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    EXPECT_FALSE(a.base.dataHoraDeletado);
    EXPECT_EQ(a.idVenda, QStringLiteral("va9"));
    EXPECT_EQ(a.idMesa, QStringLiteral("m9"));
    EXPECT_FALSE(a.idComanda);
    EXPECT_TRUE(a.emFechamento);
    EXPECT_EQ(a.versao, 3);
    EXPECT_EQ(nove.mesa->base.id, QStringLiteral("m9"));
    EXPECT_EQ(nove.mesa->versao, 4);
    EXPECT_FALSE(nove.mesa->bloqueada);
    EXPECT_FALSE(nove.ordemPagamento);

    const MesaComandaDto& dez = cards[1];
    EXPECT_FALSE(dez.venda->temPagamento);
    EXPECT_FALSE(dez.venda->observacao);
    EXPECT_FALSE(dez.venda->atendimento.emFechamento);
    ASSERT_TRUE(dez.ordemPagamento);
    // o2 is the later of the two live pending orders, at 10:20 against 10:10. o3 and o4 are newer
    // still, but one is finished and the other removed.
    EXPECT_EQ(dez.ordemPagamento->base.id, QStringLiteral("o2"));
    EXPECT_EQ(dez.ordemPagamento->idVenda, QStringLiteral("va10"));
    EXPECT_EQ(dez.ordemPagamento->status, EnumStatusOrdemPagamento::pendente);
    EXPECT_EQ(dez.ordemPagamento->nomePOS, QStringLiteral("Caixa 2"));

    const auto livres = repo.getVendasAtendimentosMesasSimples();
    // Without a filter the free tables are listed too, so index 1 is table 2, right after table 1.
    EXPECT_TRUE(livres[1].mesa->bloqueada);
    // With no attendance the identifier falls back on the table number, and with neither it is
    // empty.
    EXPECT_EQ(livres[1].identificador(), QStringLiteral("2"));
    EXPECT_EQ(MesaComandaDto{}.identificador(), QString());
    // A tab card carries no tab configuration; its number is the identifier.
    const auto comanda = repo.getVendasAtendimentosComandasSimples({QStringLiteral("a5")});
    ASSERT_EQ(comanda.size(), 1u);
    EXPECT_FALSE(comanda[0].mesa);
    EXPECT_EQ(comanda[0].venda->atendimento.idComanda, QStringLiteral("c5"));
}

TEST_F(MesaComandaRepositoryTest, ABadRequiredColumnFailsTheWholeCall)
{
    // Each case spoils one column of one row, which SQLite allows because it accepts text or a
    // blob in a column declared otherwise. The second value is the column's name in the joined
    // result; its table prefix tells venda_versao from mesa_config_versao in the message.
    const std::vector<std::pair<QString, QString>> casos{
        {QStringLiteral("UPDATE venda_atendimento SET identificador = NULL WHERE id_venda_atendimento = 'aw9'"),
         QStringLiteral("venda_atendimento_identificador")},
        {QStringLiteral("UPDATE venda_atendimento SET versao = 'x' WHERE id_venda_atendimento = 'a3'"),
         QStringLiteral("venda_atendimento_versao")},
        {QStringLiteral("UPDATE venda SET versao = 'x' WHERE id_venda = 'va10'"), QStringLiteral("venda_versao")},
        {QStringLiteral("UPDATE mesa_config SET versao = 'x' WHERE id_mesa_config = 'm11'"), QStringLiteral("mesa_config_versao")},
        {QStringLiteral("UPDATE venda_ordem_pagamento SET nome_pos = X'41' WHERE id_venda_ordem_pagamento = 'o2'"),
         QStringLiteral("venda_ordem_pagamento_nome_pos")},
        {QStringLiteral("UPDATE venda_ordem_pagamento SET id_ordem_pagamento = 'x' WHERE id_venda_ordem_pagamento = 'o2'"),
         QStringLiteral("venda_ordem_pagamento_id_ordem_pagamento")},
    };
    for (const auto& [sql, coluna] : casos) {
        // Never committed: the read below sees the spoiled row while the transaction is open, and
        // the next case starts from the clean scene.
        Transaction txn(db());
        txn.db().execute(sql);
        EXPECT_EQ(erro([&] { repo.getVendasAtendimentosMesasSimples(); }),
                  QStringLiteral("Valor nulo ou inválido na coluna %1.").arg(coluna))
            << sql.toStdString();
        // Rolled back at the end of the case.
    }
    // Nine cards again, six tables and three walk-ins, so no case left its damage behind.
    EXPECT_EQ(repo.getVendasAtendimentosMesasSimples().size(), 9u);
}

TEST_F(MesaComandaRepositoryTest, ServiceChecksTheSettingsAndFollowsTheirMode)
{
    // The service gets this variable through a lambda that captures it by reference, so each
    // change below takes effect on the next call without building the service again.
    std::optional<ConfigMesasComandasDto> config;
    MesaComandaService::Dependencias d;
    d.repository = std::make_shared<MesaComandaRepository>();
    d.configMesasComandas = [&] { return config; };
    MesaComandaService service(std::move(d));
    // Makes the four calls in turn and returns the first error message; an empty result means that
    // none of them threw.
    const auto tudo = [&] {
        for (const auto& fn : std::vector<std::function<void()>>{[&] { service.load(); }, [&] { service.getById(QStringLiteral("a9")); },
                                                                 [&] { service.getByIds({QStringLiteral("a9")}); },
                                                                 [&] { service.getByIds({}); }}) {
            const QString e = erro(fn);
            if (!e.isEmpty()) return e;
        }
        return QString();
    };
    EXPECT_EQ(tudo(), QStringLiteral("Não foi encontrada nenhuma configuração."));
    // Settings that exist but are not enabled give their own message, different from that of
    // missing settings.
    config = ConfigMesasComandasDto{};
    EXPECT_EQ(tudo(), QStringLiteral("Configuração de mesas e comandas não está habilitada."));
    config->habilitado = true;
    EXPECT_EQ(tudo(), QString());

    EXPECT_EQ(resumo(service.load()), QStringLiteral("M1, M2, M3:V3, M9:V9, M10:V10:O102, M11, V#10, V#9, V#B"));
    EXPECT_EQ(resumo({*service.getById(QStringLiteral("a10"))}), QStringLiteral("M10:V10:O102"));
    EXPECT_FALSE(service.getById(QStringLiteral("a11")));
    EXPECT_FALSE(service.getById(QString()));
    EXPECT_EQ(resumo(service.getByIds({QStringLiteral("awB"), QStringLiteral("a9")})), QStringLiteral("M9:V9, V#B"));
    // Here an empty list means no cards, whereas the repository reads it as no filter. The service
    // must not simply pass it on, or a caller asking for nothing would get the whole grid.
    EXPECT_TRUE(service.getByIds({}).empty());

    config->tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    EXPECT_EQ(resumo(service.load()), QStringLiteral("V5, V6, V#10, V#9, V#B"));
    EXPECT_EQ(resumo({*service.getById(QStringLiteral("a6"))}), QStringLiteral("V6"));
    // The mode also limits lookups by id: a9 is open, but it belongs to a table and tabs mode does
    // not show it.
    EXPECT_FALSE(service.getById(QStringLiteral("a9")));
}

}  // namespace
