/*
 * Runs the void repository against a test database, with a last test for the store that backs the
 * form. Helpers insert issued notes by SQL and voids through the repository, and the tests then
 * ask which numbers are still free, whether a range meets an earlier void, and what saving
 * accepts. Model, series, environment and deletion each change the answer, so the cases vary them
 * one at a time.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/stores/nota_fiscal_inutilizacao_store.h"

namespace {

class InutilizacaoRepositoryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }

    // A stored void; `tpAmb` 0 stores it without its request.
    void inutilizada(EnumModelo modelo, int serie, int ini, int fim, int tpAmb = 2, bool deletada = false)
    {
        NotaFiscalInutilizacaoDto d;
        d.modelo = modelo;
        d.serie = serie;
        d.numeracaoInicial = ini;
        d.numeracaoFinal = fim;
        d.justificativa = QStringLiteral("Falha no sistema de vendas");
        d.dataInutilizacao = QDateTime::currentDateTime();
        d.idDispositivo = QStringLiteral("disp-1");
        // The environment of a void is known only from the tpAmb inside its stored request: 1 is
        // production, 2 homologation. Without a request it cannot be told, and the void counts for
        // both.
        if (tpAmb) {
            d.autorizacao = DadosEnvioNotaFiscal{};
            d.autorizacao->xmlEnviado = QStringLiteral("<inutNFe><infInut><tpAmb>%1</tpAmb></infInut></inutNFe>").arg(tpAmb).toUtf8();
        }
        repo.save(d);
        // Saved first and then deleted through the repository, so the row is what a real deletion
        // leaves behind.
        if (deletada) repo.deleteRecord(d);
    }

    // Inserts an issued note straight into the table. `modelo` is the stored code, 55 for NF-e and
    // 65 for NFC-e. The access key is built from the number alone, so the callers here give each
    // note its own number. A deleted note is the same row with a deletion time; a live one has
    // null there.
    void nota(const QString& modelo, int serie, int numero, bool producao, int situacao = 1, bool deletada = false)
    {
        db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, modelo, is_ambiente_producao, chave_acesso, serie, numero, "
                                    "data_hora_emissao, cnf, valor_total, situacao, id_dispositivo, data_hora_deletado) "
                                    "VALUES (?, ?, ?, ?, ?, ?, '2026-01-01T10:00:00.000', '1', 1, ?, 'disp-1', ?)"),
                     {QStringLiteral("n-%1-%2-%3-%4").arg(modelo).arg(serie).arg(numero).arg(producao), modelo, producao ? 1 : 0,
                      QStringLiteral("k%1").arg(numero), serie, numero, situacao,
                      deletada ? QVariant(QStringLiteral("2026-01-02T10:00:00.000")) : QVariant()});
    }

    NotaFiscalInutilizacaoRepositoryLocal repo;
};

}  // namespace

// Notes and voids hide numbers only for their own model, environment and live state, except a
// deleted note whose batch was not in processing.
TEST_F(InutilizacaoRepositoryTest, NumeracoesNaoUtilizadasPorModeloAmbienteEVivas)
{
    // From here each number from 2 to 13 has one reason to be hidden or free, so a wrong answer
    // points to its rule. 1 and 14 have no row and are free in both environments.
    nota(QStringLiteral("65"), 1, 2, false);
    nota(QStringLiteral("65"), 1, 3, true);                     // production: does not hide in homologation
    nota(QStringLiteral("55"), 1, 4, false);                    // NF-e
    nota(QStringLiteral("65"), 2, 5, false);                    // other series
    nota(QStringLiteral("65"), 1, 6, false, 4, true);           // deleted while in processing: free again
    nota(QStringLiteral("65"), 1, 7, false, 3, true);           // deleted cancelled note: still used
    inutilizada(EnumModelo::NFCe, 1, 8, 9);
    inutilizada(EnumModelo::NFe, 1, 10, 10);                    // NF-e void
    inutilizada(EnumModelo::NFCe, 1, 11, 11, 1);                // production void
    inutilizada(EnumModelo::NFCe, 1, 12, 12, 2, true);          // deleted void
    inutilizada(EnumModelo::NFCe, 1, 13, 13, 0);                // no request stored: hides in both

    // Homologation hides 2 and 7 through notes, 8, 9 and 13 through voids. Both ends of the asked
    // range, 1 and 14, are included.
    EXPECT_EQ(repo.numeracoesNaoUtilizadas(EnumModelo::NFCe, 1, 1, 14, false), (std::vector<int>{1, 3, 4, 5, 6, 10, 11, 12, 14}));
    // Production hides 3 through its note, 11 through its void, and 13, whose void has no known
    // environment. The homologation rows 2, 7, 8 and 9 become free here.
    EXPECT_EQ(repo.numeracoesNaoUtilizadas(EnumModelo::NFCe, 1, 1, 14, true), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 14}));
    // A lower bound not below the upper one gives that bound alone; 0 is never offered.
    EXPECT_EQ(repo.numeracoesNaoUtilizadas(EnumModelo::NFCe, 1, 1, 0, false), (std::vector<int>{1}));
    EXPECT_EQ(repo.numeracoesNaoUtilizadas(EnumModelo::NFCe, 1, 0, 1, false), (std::vector<int>{1}));
}

// A range is refused when it shares at least one number with a void of the same model and series.
TEST_F(InutilizacaoRepositoryTest, JaInutilizadaPorFaixaModeloESerie)
{
    inutilizada(EnumModelo::NFCe, 1, 10, 20);
    // The deleted void covers only 30, away from the live range 10 to 20, so its effect shows on
    // its own.
    inutilizada(EnumModelo::NFCe, 1, 30, 30, 2, true);
    struct Caso {
        EnumModelo modelo;
        int serie, ini, fim;
        bool esperado;
    };
    // Against 10 to 20: 5 to 10 and 20 to 25 touch an end, 15 lies inside, and 1 to 99 encloses
    // it. 21 to 29 fits between the two voids, and 31 to 40 starts just after the deleted one.
    for (const Caso& c : std::vector<Caso>{{EnumModelo::NFCe, 1, 5, 10, true},
                                           {EnumModelo::NFCe, 1, 15, 15, true},
                                           {EnumModelo::NFCe, 1, 20, 25, true},
                                           {EnumModelo::NFCe, 1, 1, 99, true},
                                           {EnumModelo::NFCe, 1, 21, 29, false},
                                           {EnumModelo::NFe, 1, 10, 20, false},
                                           {EnumModelo::NFCe, 2, 10, 20, false},
                                           {EnumModelo::NFCe, 1, 31, 40, false},
                                           // a deleted void still holds its unique first and last numbers
                                           {EnumModelo::NFCe, 1, 30, 35, true}})
        EXPECT_EQ(repo.jaInutilizada(c.modelo, c.serie, c.ini, c.fim), c.esperado) << c.serie << " " << c.ini << "-" << c.fim;
}

TEST_F(InutilizacaoRepositoryTest, ValidacaoEGravacao)
{
    NotaFiscalInutilizacaoDto d;
    d.modelo = EnumModelo::NFe;
    d.serie = 3;
    d.numeracaoInicial = 7;
    d.numeracaoFinal = 7;
    d.dataInutilizacao = QDateTime::currentDateTime();
    d.idDispositivo = QStringLiteral("disp-1");
    // Saves a copy, so nothing that save writes into its argument reaches the next attempt. Gives
    // the message of the refusal, or an empty string when the record was stored.
    const auto falha = [&]() -> QString {
        try {
            NotaFiscalInutilizacaoDto c = d;
            repo.save(c);
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    };
    d.justificativa = QStringLiteral("12345678901234");
    EXPECT_EQ(falha(), QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."));
    d.justificativa = QStringLiteral("123456789012345");
    // The text now has the required 15 characters, so only the range, 8 to 7, can cause the next
    // refusal.
    d.numeracaoInicial = 8;
    EXPECT_EQ(falha(), QStringLiteral("A numeração inicial não deve ser maior que a numeração final."));
    d.numeracaoInicial = 7;
    // First and last number may be equal: 7 to 7 is a void of a single number.
    EXPECT_EQ(falha(), QString());

    const std::vector<NotaFiscalInutilizacaoDto> todas = repo.getAll();
    // One row after three attempts: the two refused ones left nothing behind.
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0].modelo, EnumModelo::NFe);
    // The column holds the fiscal model code, not the position of the value in the enum.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT modelo FROM nota_fiscal_inutilizacao")).toInt(), 55);
    // Read back without a request, the exchange data is there and empty.
    ASSERT_TRUE(todas[0].autorizacao);
    EXPECT_FALSE(todas[0].autorizacao->xmlEnviado);

    // Put in by SQL, since the enum offers no such model. One row with an unknown code makes the
    // whole read fail; it is not skipped.
    db().execute(QStringLiteral("UPDATE nota_fiscal_inutilizacao SET modelo = 59"));
    EXPECT_THROW(repo.getAll(), AppException);
}

TEST_F(InutilizacaoRepositoryTest, StoreSemModeloEDeIda)
{
    auto s = NotaFiscalInutilizacaoStoreFactory::novo();
    // A new store has its id before anything is saved.
    EXPECT_TRUE(s->base.id);
    try {
        (void)s->toDto();
        // Reached only when toDto does not throw, which would mean a void without a model got
        // through.
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Modelo não infomado."));
    }
    s->setModelo(EnumModelo::NFCe);
    s->setSerie(2);
    s->setNumeracaoInicial(57);
    const NotaFiscalInutilizacaoDto d = s->toDto();
    // The id passes from the store to the DTO unchanged, so both stand for the same record.
    EXPECT_EQ(d.base.id, s->base.id);
    EXPECT_EQ(NotaFiscalInutilizacaoStoreFactory::fromDto(d)->numeracaoInicial.peek(), 57);
}
