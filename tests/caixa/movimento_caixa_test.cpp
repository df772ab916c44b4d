/*
 * Checks cash withdrawals and deposits against a test database: how they are listed and when they
 * may be cancelled. The fixture opens a session for disp-1 at 08:00 before each test, and rows
 * then go through the repositories in a committed transaction. Cancelling meets two guards: the
 * tables compare the device and the session's opening time, and the services also refuse rows of a
 * session already closed. One test updates the tables by plain SQL to reach the first guard alone,
 * while another goes through cancelar.
 */
#include <gtest/gtest.h>

#include "caixa_fixture.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"

namespace {

class MovimentoCaixaTest : public CaixaDbTest {
protected:
    // The base set-up has to come first, since abertura already writes to the database.
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        abertura("s1", "2026-03-01T08:00:00.000");
    }
    // Leaves data_fechamento out of the insert, so the session counts as open until a test fills
    // that column.
    void abertura(const char* id, const char* quando, const char* dispositivo = "disp-1")
    {
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                                    "VALUES (?, ?, ?, ?)"),
                     {QString::fromLatin1(id), QString::fromLatin1(quando), QString::fromLatin1(quando), QString::fromLatin1(dispositivo)});
    }
    // Dto cannot be deduced from the arguments, so callers name it and it must match the service.
    // It writes through the repository, and the returned record carries the id that cancelar needs
    // later.
    template <typename Dto, typename Service>
    Dto grava(Service& service, double valor, const char* criado, const char* dispositivo = "disp-1", const char* operador = nullptr)
    {
        Dto d;
        d.valor = valor;
        d.idDispositivo = QString::fromLatin1(dispositivo);
        d.base.id = QStringLiteral("m-%1").arg(++seq_);
        d.base.dataHoraCriado = caixaHora(criado);
        if (operador) d.idOperador = QString::fromLatin1(operador);
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        service.repository->saveInTransaction(d, txn);
        txn.commit();
        return d;
    }
    // Gives the database's own error text, or an empty string when the statement succeeds. Going
    // around the services means a refusal can only come from the table.
    QString falhaUpdate(const QString& sql)
    {
        try {
            db().execute(sql);
        } catch (const SqliteException& e) {
            return e.message();
        }
        return {};
    }
    // Shared by both kinds of movement, so ids run m-1, m-2 and so on without repeating inside a
    // test.
    int seq_ = 0;
    SangriaService sangrias;
    SuprimentoService suprimentos;
};

TEST_F(MovimentoCaixaTest, WithdrawalCountsNegativeAndListingsFilter)
{
    grava<SangriaDto>(sangrias, -30, "2026-03-01T09:00:00.000", "disp-1", "op1");
    grava<SangriaDto>(sangrias, -5, "2026-03-01T11:00:00.000");
    auto cancelada = grava<SangriaDto>(sangrias, -7, "2026-03-01T10:00:00.000");
    grava<SangriaDto>(sangrias, -9, "2026-03-01T10:00:00.000", "disp-2");
    sangrias.cancelar(cancelada, QStringLiteral("engano"));

    auto repo = std::static_pointer_cast<SangriaRepositoryLocal>(sangrias.repository);
    // The end of the period comes first and the start second. Of the four rows only -30 remains:
    // -5 is later than 10:30, -7 is cancelled and -9 belongs to disp-2.
    const auto ops = repo->getOperacoesByPeriod(caixaHora("2026-03-01T10:30:00.000"), caixaHora("2026-03-01T08:00:00.000"),
                                                QStringLiteral("disp-1"));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].valor, -30);
    EXPECT_EQ(ops[0].tipoOperacao, TipoOperacaoFechamentoCaixaEnum::sangria);
    EXPECT_EQ(ops[0].formaPagamento, EnumFormaPagamento::dinheiro);
    // A withdrawal carries an empty sale identifier that is set, unlike the deposit below, where
    // the optional has no value.
    EXPECT_EQ(ops[0].identificadorVenda, QString());
    EXPECT_EQ(ops[0].getDescricao(), QStringLiteral("Sangria"));

    using S = EnumStatusOperacoesFiltradas;
    const auto fim = caixaHora("2026-03-01T10:00:00.000");
    // Without a status, cancelled rows are left out, so only -30 counts. With qualquer the -7 row
    // joins it; it was created at exactly 10:00, which shows that the end limit is inclusive.
    EXPECT_EQ(sangrias.getSangriasByDate(std::nullopt, fim, QStringLiteral("disp-1")).size(), 1u);
    EXPECT_EQ(sangrias.getSangriasByDate(std::nullopt, fim, QStringLiteral("disp-1"), std::nullopt, S::qualquer).size(), 2u);
    const auto canceladas = sangrias.getSangriasByDate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, S::canceladas);
    ASSERT_EQ(canceladas.size(), 1u);
    EXPECT_EQ(canceladas[0].motivoExclusao, QStringLiteral("engano"));
    EXPECT_EQ(sangrias.getSangriasByDate(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("op1")).size(), 1u);
    // The start limit is inclusive too: -9 at 10:00 and -5 at 11:00 match, from both devices
    // because none is given.
    EXPECT_EQ(sangrias.getSangriasByDate(caixaHora("2026-03-01T10:00:00.000"), std::nullopt, std::nullopt).size(), 2u);
    // A value in the filter stays a value.
    EXPECT_TRUE(sangrias.getSangriasByDate(std::nullopt, std::nullopt, QStringLiteral("x' OR 1=1 --")).empty());

    // Created at the very start of the period queried next, so it is found only if that limit is
    // inclusive.
    auto deposito = grava<SuprimentoDto>(suprimentos, 100, "2026-03-01T08:00:00.000");
    const auto dep = std::static_pointer_cast<SuprimentoRepositoryLocal>(suprimentos.repository)
                         ->getOperacoesByPeriod(fim, caixaHora("2026-03-01T08:00:00.000"), std::nullopt);
    ASSERT_EQ(dep.size(), 1u);
    EXPECT_FALSE(dep[0].identificadorVenda);
    EXPECT_EQ(dep[0].getDescricao(), QStringLiteral("Suprimento"));
    (void)deposito;
}

// Each table gets one row just before the 08:00 opening, one just after it, and one from a device
// that has no session.
TEST_F(MovimentoCaixaTest, TriggersGuardDeviceAndEarlierSessions)
{
    struct Caso {
        const char* tabela;
        const char* outro;
        const char* fechado;
    };
    const Caso casos[] = {
        {"sangria", "Não é possível excluir uma sangria de outro dispositivo.",
         "Não é possível excluir uma sangria de um caixa já fechado."},
        {"suprimento", "Não é possível excluir um suprimento de outro dispositivo.",
         "Não é possível excluir um suprimento de um caixa já fechado."},
    };
    for (const Caso& c : casos) {
        const QString t = QString::fromLatin1(c.tabela);
        db().execute(QStringLiteral("INSERT INTO %1 (id_%1, data_hora_criado, valor, id_dispositivo) VALUES "
                                    "('antes', '2026-03-01T07:59:59.000', 1, 'disp-1'), ('depois', '2026-03-01T08:00:01.000', 1, 'disp-1'), "
                                    "('solto', '2026-03-01T07:00:00.000', 1, 'disp-8')")
                         .arg(t));
        // The update writes the acting device together with the deletion time, which lets the
        // trigger compare it with the device already stored in the row.
        const QString apaga = QStringLiteral("UPDATE %1 SET data_hora_deletado = '2026-03-01T12:00:00.000', id_dispositivo = '%2' "
                                             "WHERE id_%1 = '%3'");
        // The refused attempt must leave the row untouched, because the same row is cancelled
        // successfully two steps later.
        EXPECT_EQ(falhaUpdate(apaga.arg(t, QStringLiteral("disp-2"), QStringLiteral("depois"))), QString::fromUtf8(c.outro));
        EXPECT_EQ(falhaUpdate(apaga.arg(t, QStringLiteral("disp-1"), QStringLiteral("antes"))), QString::fromUtf8(c.fechado));
        EXPECT_EQ(falhaUpdate(apaga.arg(t, QStringLiteral("disp-1"), QStringLiteral("depois"))), QString());
        // A device without any session: only the device check applies.
        EXPECT_EQ(falhaUpdate(apaga.arg(t, QStringLiteral("disp-8"), QStringLiteral("solto"))), QString());
        // Only 'antes' is still live: 'depois' and 'solto' were cancelled.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE data_hora_deletado IS NULL").arg(t)).toInt(), 1);
    }
}

// All rows here are later than the opening, so the tables' time check would let them pass; the
// refusal for disp-1 has to come from the service seeing the closed session.
TEST_F(MovimentoCaixaTest, CancellingInAClosedLatestSessionIsRefusedLocally)
{
    auto s = grava<SangriaDto>(sangrias, -30, "2026-03-01T09:00:00.000");
    auto d = grava<SuprimentoDto>(suprimentos, 20, "2026-03-01T09:00:00.000");
    auto deOutro = grava<SangriaDto>(sangrias, -1, "2026-03-01T09:00:00.000", "disp-2");
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = '2026-03-01T18:00:00.000'"));
    // The return type is deduced, so both paths must return a QString; a bare {} would not compile
    // here.
    auto recusa = [](auto acao) {
        try {
            acao();
        } catch (const AppException& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(recusa([&] { sangrias.cancelar(s, QStringLiteral("x")); }),
              QStringLiteral("Não é possível excluir uma sangria de um caixa já fechado."));
    EXPECT_EQ(recusa([&] { suprimentos.cancelar(d); }), QStringLiteral("Não é possível excluir um suprimento de um caixa já fechado."));
    // Both withdrawals are still live, the refused one and the one from disp-2.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sangria WHERE data_hora_deletado IS NULL")).toInt(), 2);
    // Another device's row reaches the table's own guard.
    EXPECT_EQ(recusa([&] { sangrias.cancelar(deOutro); }), QStringLiteral("Não é possível excluir uma sangria de outro dispositivo."));

    // In the open session that follows, its own rows can be cancelled.
    abertura("s2", "2026-03-01T19:00:00.000");
    // Falls after the 19:00 opening of s2, which has no closing time, so neither guard applies.
    auto nova = grava<SangriaDto>(sangrias, -4, "2026-03-01T19:30:00.000");
    EXPECT_EQ(recusa([&] { sangrias.cancelar(nova, QStringLiteral("troca")); }), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT motivo_exclusao FROM sangria WHERE id_sangria = ?"), {*nova.base.id}).toString(),
              QStringLiteral("troca"));
}

}  // namespace
