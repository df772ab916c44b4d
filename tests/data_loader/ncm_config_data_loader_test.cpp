/*
 * Drives the loading of a state's tax rates from a semicolon-separated CSV into ncm_config, from
 * the parsing of single lines to the rows read back through the repository. The usual path is to
 * write a small table into the test's own assets folder, run the loader on it and check both the
 * rows and the source text kept in app_config, because a load has to change the two together.
 * loadRj and expectRjUntouched bracket the loads that must leave the database as it was. Other
 * tests cover the shipped São Paulo table, the lookup by code and the checks on a single record.
 */
#include <gtest/gtest.h>

#include "loader_test.h"
#include "modules/administrativo/ncm_config/ncm_config_data_loader.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "shared/exceptions/app_exception.h"

namespace {

const QByteArray kNcmHeader =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;chave;versao;fonte\n";

// Builds one row. taxas fills four columns at once and so carries its own three semicolons:
// "13.45;15.45;18.00;0.00" gives the national, imported, state and municipal rates, and a leading
// ";" leaves the national one blank.
QByteArray linha(const QByteArray& codigo, const QByteArray& ex, const QByteArray& taxas, const QByteArray& fonte = "IBPT/teste")
{
    // The description holds bytes that are not valid UTF-8, so the reader has to cope with such
    // text in the rows made here. A hex escape swallows the hex digits that follow it, so the next
    // character must not be 0-9 or a-f.
    return codigo + ";" + ex + ";0;\"Descri\x87\xe3o \x93teste\x94\";" + taxas + ";20/04/2025;31/05/2025;8AFAC7;25.1.E;" +
           fonte + "\n";
}

class NcmConfigDataLoaderTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // Has to follow the base SetUp, which restores the creation defaults.
        withoutCities();
        fonte = std::make_shared<FonteNcmNaTabela>();
    }
    void writeTable(const QString& uf, const QByteArray& body)
    {
        // The path comes from the loader itself, so the table lands where the loader will look,
        // whatever version the file name carries.
        writeAsset(NcmConfigDataLoader::assetPath(uf), kNcmHeader + body);
    }
    // A database that already holds Rio de Janeiro's table and its source.
    void loadRj()
    {
        writeTable(QStringLiteral("RJ"), linha("11111111", "", "1.00;2.00;3.00;4.00", "IBPT/rj") +
                                             linha("22222222", "", "1.00;2.00;3.00;4.00", "IBPT/rj"));
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without its two rows.
        ASSERT_EQ(NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral("RJ")), 2);
    }
    void expectRjUntouched()
    {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ncm_config WHERE sigla_estado = 'RJ'")), 2);
        // The total matches the RJ count, which rules out rows of another state left beside them.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ncm_config")), 2);
        EXPECT_EQ(fonteNcm(), QStringLiteral("IBPT/rj"));
    }
    std::shared_ptr<FonteNcmNaTabela> fonte;
};

}  // namespace

TEST_F(NcmConfigDataLoaderTest, LinesAreTakenOnlyWithAnEightCharacterCodeAndEveryRateAndSource)
{
    struct Case {
        QByteArray line;
        bool taken;
    };
    // The rows with seven, nine or four characters differ from a good one in the code alone, and
    // the ones with a blank rate or source have a good code, so each rule is tried separately.
    // "0101240" carries rates that are not numbers: if they were read before the code was checked,
    // the whole read would throw.
    const Case cases[] = {
        {linha("01012100", "", "13.45;15.45;18.00;0.00", "IBPT/primeira"), true},
        {linha("0101210", "", "13.45;15.45;18.00;0.00"), false},      // 7 characters
        {linha("010121000", "", "13.45;15.45;18.00;0.00"), false},    // 9: an NBS code
        {linha("0101", "", "13.45;15.45;18.00;0.00"), false},         // LC116 service
        {linha("01012200", "", "13.45;15.45;18.00;"), false},         // municipal rate empty
        {linha("01012300", "", ";15.45;18.00;0.00"), false},          // national rate empty
        {linha("01012400", "", "13.45;15.45;18.00;0.00", ""), false}, // no source
        {linha("0101240", "", "13,45;x;;0.00"), false},               // skipped before its rates are read
        {"01012500;01;0;x;1.5;2.5;3.5;4.5\n", false},                 // fields missing
        {linha("01012600", "02", "1.5;2.5;3.5;4.5", "IBPT/outra"), true},
        {"01012700;;0;x;1;2;3;4;a;b;c;d;IBPT/crlf\r\n", true},
    };
    QByteArray body;
    for (const Case& c : cases) body += c.line;
    const auto leitura = NcmConfigDataLoader::readNcmsConfigFromFile(kNcmHeader + body, QStringLiteral("SP"));

    QStringList taken;
    for (const auto& r : leitura.registros) taken << r.codigoNcm;
    QStringList expected;
    // A row that is taken has an eight-character code in its first column, so the first eight
    // bytes are that code. Comparing lists also checks that file order is kept.
    for (const Case& c : cases)
        if (c.taken) expected << QString::fromLatin1(c.line.left(8));
    EXPECT_EQ(taken, expected);
    // The second row taken names "IBPT/outra", so this shows that a later source does not replace
    // the first.
    EXPECT_EQ(leitura.fonte, QStringLiteral("IBPT/primeira"));

    ASSERT_EQ(leitura.registros.size(), 3u);
    const NcmConfigDto& ex = leitura.registros[1];
    EXPECT_EQ(ex.excecao, QStringLiteral("02"));
    EXPECT_EQ(ex.siglaEstado, QStringLiteral("SP"));
    // Four different rates, so that two swapped columns cannot go unnoticed.
    EXPECT_DOUBLE_EQ(ex.valorTributosNacionalFederal, 1.5);
    EXPECT_DOUBLE_EQ(ex.valorTributosImportadosFederal, 2.5);
    EXPECT_DOUBLE_EQ(ex.valorTributosEstadual, 3.5);
    EXPECT_DOUBLE_EQ(ex.valorTributosMunicipal, 4.5);
    EXPECT_NE(leitura.registros[0].base.id, leitura.registros[1].base.id);
}

TEST_F(NcmConfigDataLoaderTest, LoadReplacesEveryRowOfTheOtherStateAndRecordsTheFirstSource)
{
    loadRj();
    // The same code with and without an exception makes two rows, not a duplicate. Only the first
    // row says "IBPT/sp", which tells the first source from the last.
    writeTable(QStringLiteral("SP"), linha("01012100", "", "13.45;15.45;18.00;0.00", "IBPT/sp") +
                                         linha("01012100", "01", "13.45;15.45;18.00;0.00", "IBPT/sp-depois") +
                                         linha("02000000", "", "1;2;3;4", "IBPT/sp-depois"));
    // The state as the company record may hold it: lower case and padded.
    EXPECT_EQ(NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral(" sp ")), 3);

    // Two RJ rows were there before: 3 and not 5 means that they were removed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ncm_config")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ncm_config WHERE sigla_estado = 'SP' AND data_hora_criado IS NOT NULL")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT id_ncm_config) FROM ncm_config")), 3);
    EXPECT_EQ(fonteNcm(), QStringLiteral("IBPT/sp"));
    // typeof gives SQLite's storage class for the value, so a rate kept as text would show up as
    // 'text'.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT typeof(valor_tributos_nacional_federal) FROM ncm_config LIMIT 1")).toString(),
              QStringLiteral("real"));
}

TEST_F(NcmConfigDataLoaderTest, RefusedLoadsChangeNothing)
{
    struct Case {
        const char* name;
        std::optional<QString> uf;
        QString messageStart;
    };
    const Case cases[] = {
        {"absent UF", std::nullopt, QStringLiteral("Não foi possível encontrar a UF.")},
        {"empty UF", QString(), QStringLiteral("Não foi possível encontrar a UF.")},
        {"one letter", QStringLiteral("S"), QStringLiteral("Não foi possível encontrar a UF.")},
        {"a path", QStringLiteral("../SP"), QStringLiteral("Não foi possível encontrar a UF.")},
        {"no table for the state", QStringLiteral("AM"), QStringLiteral("Arquivo da tabela IBPTax de AM não encontrado: ")},
        {"bad decimal", QStringLiteral("PR"),
         QStringLiteral("Valor inválido na linha 3 da tabela IBPTax de PR: \"13,45\" não é um número.")},
        {"not a number", QStringLiteral("SC"),
         QStringLiteral("Valor inválido na linha 2 da tabela IBPTax de SC: \"abc\" não é um número.")},
    };
    // One RJ load serves all the cases, since none of them may change it; a case that did would
    // also fail the ones after it.
    loadRj();
    writeTable(QStringLiteral("PR"), linha("01012100", "", "13.45;15.45;18.00;0.00") + linha("01012200", "", "13,45;1;2;3"));
    writeTable(QStringLiteral("SC"), linha("01012100", "", "13.45;abc;18.00;0.00"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(c.uf);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no error";
        } catch (const AppException& e) {
            EXPECT_TRUE(e.message().startsWith(c.messageStart)) << e.what();
        }
        expectRjUntouched();
    }
    // The counter goes up on entry to salvarFonteNcm, even for a call that then throws, so 1 means
    // that no refused load got as far as recording a source.
    EXPECT_EQ(fonte->chamadas, 1);  // only the RJ load
}

TEST_F(NcmConfigDataLoaderTest, MissingTableMessageNamesTheFileOfTheShippedVersion)
{
    // The version is part of the file name expected below, so a new table version changes both
    // texts.
    EXPECT_EQ(NcmConfigDataLoader::versaoTabela(), QStringLiteral("25.1.E"));
    try {
        NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral("AM"));
        FAIL();
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("load_data/ibptax/TabelaIBPTaxAM25.1.E.csv"))) << e.what();
    }
}

TEST_F(NcmConfigDataLoaderTest, FailedSourceWriteRollsTheRowsBack)
{
    loadRj();
    writeTable(QStringLiteral("SP"), linha("01012100", "", "13.45;15.45;18.00;0.00"));
    // Set only after loadRj, whose own load needs the source to be written. From here the write
    // throws inside the load's transaction, and the SP rows must go with it.
    fonte->falhar = true;
    EXPECT_THROW(NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral("SP")), AppException);
    expectRjUntouched();
}

TEST_F(NcmConfigDataLoaderTest, WithoutSettingsTheLoadIsRefusedExplicitly)
{
    loadRj();
    writeTable(QStringLiteral("SP"), linha("01012100", "", "13.45;15.45;18.00;0.00"));
    try {
        // With no registry there is nowhere to record the source, so the load must throw instead
        // of replacing the rows without it.
        NcmConfigDataLoader(nullptr).updateIbptaxFromCsvFile(QStringLiteral("SP"));
        FAIL();
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("As configurações do aplicativo não estão disponíveis"))) << e.what();
    }
    expectRjUntouched();
}

TEST_F(NcmConfigDataLoaderTest, TableWithoutUsableLinesKeepsTheRowsAndTheSource)
{
    loadRj();
    writeTable(QStringLiteral("SP"), linha("0101210", "", "13.45;15.45;18.00;0.00"));
    // Nothing usable is a result of 0, not an exception, and the old rows must not be deleted on
    // the way.
    EXPECT_EQ(NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral("SP")), 0);
    expectRjUntouched();
}

TEST_F(NcmConfigDataLoaderTest, StartUpLoadsOnlyAnEmptyTableAndLogsFailures)
{
    NcmConfigDataLoader loader(fonte);
    // At start-up a failure comes back as false and goes to the log instead of being thrown. The
    // table stays empty, so the same loader can still fill it further down.
    EXPECT_FALSE(loader.carregarNcmSeVazio(QStringLiteral("AM")));
    EXPECT_TRUE(errorLogs().contains(QStringLiteral("Falha ao carregar a tabela de NCM: Arquivo da tabela IBPTax de AM")))
        << errorLogs().toStdString();
    EXPECT_FALSE(loader.carregarNcmSeVazio(std::nullopt));
    EXPECT_TRUE(errorLogs().contains(QStringLiteral("Não foi possível encontrar a UF.")));

    writeTable(QStringLiteral("SP"), linha("01012100", "", "13.45;15.45;18.00;0.00", "IBPT/sp"));
    EXPECT_TRUE(loader.carregarNcmSeVazio(QStringLiteral("SP")));
    writeTable(QStringLiteral("RJ"), linha("11111111", "", "1;2;3;4", "IBPT/rj"));
    // False here means that nothing was needed: the RJ file is in place, but the table already
    // holds the SP row.
    EXPECT_FALSE(loader.carregarNcmSeVazio(QStringLiteral("RJ")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ncm_config WHERE sigla_estado = 'SP'")), 1);
    EXPECT_EQ(fonteNcm(), QStringLiteral("IBPT/sp"));
}

TEST_F(NcmConfigDataLoaderTest, ShippedSaoPauloTable)
{
    useShippedAssets();
    // This count belongs to the shipped file and changes with it. The query below repeats it from
    // the database, limited to eight-character codes.
    EXPECT_EQ(NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral("SP")), 11089);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ncm_config WHERE sigla_estado = 'SP' AND length(codigo_ncm) = 8")),
              11089);
    EXPECT_EQ(fonteNcm(), QStringLiteral("IBPT/empresometro.com.br"));
    const auto cavalos = NcmConfigRepositoryLocal().getByNcm(QStringLiteral("01012100"), std::nullopt);
    ASSERT_TRUE(cavalos);
    EXPECT_DOUBLE_EQ(cavalos->valorTributosNacionalFederal, 13.45);
    EXPECT_DOUBLE_EQ(cavalos->valorTributosImportadosFederal, 15.45);
    EXPECT_DOUBLE_EQ(cavalos->valorTributosEstadual, 18.00);
    EXPECT_DOUBLE_EQ(cavalos->valorTributosMunicipal, 0.00);
}

TEST_F(NcmConfigDataLoaderTest, GetByNcmTellsRowsWithAndWithoutException)
{
    NcmConfigRepositoryLocal repo;
    db();
    EXPECT_FALSE(repo.getByNcm(QStringLiteral("01012100"), std::nullopt));
    // The rates 1 and 2 show which of the two rows a lookup found.
    writeTable(QStringLiteral("SP"), linha("01012100", "", "1;1;1;1") + linha("01012100", "01", "2;2;2;2"));
    NcmConfigDataLoader(fonte).updateIbptaxFromCsvFile(QStringLiteral("SP"));
    struct Case {
        std::optional<QString> excecao;
        std::optional<double> taxa;  // nullopt: no row
    };
    // Null, empty and blank all ask for the row without an exception. "02" must find nothing:
    // there is no falling back to the general row.
    const Case cases[] = {
        {std::nullopt, 1}, {QString(), 1}, {QStringLiteral("  "), 1}, {QStringLiteral("01"), 2}, {QStringLiteral("02"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excecao.value_or(QStringLiteral("<null>")).toStdString());
        const auto found = repo.getByNcm(QStringLiteral("01012100"), c.excecao);
        // Besides checking the result, this guards the dereference of c.taxa below.
        ASSERT_EQ(found.has_value(), c.taxa.has_value());
        if (found) {
            EXPECT_DOUBLE_EQ(found->valorTributosEstadual, *c.taxa);
        }
    }
}

TEST_F(NcmConfigDataLoaderTest, RecordValidation)
{
    struct Case {
        QString uf;
        QString ncm;
        QString message;  // empty: accepted
    };
    // The first case has a wrong state and a short code as well, so it also fixes that the state
    // is checked first.
    const Case cases[] = {
        {QString(), QStringLiteral("0101"), QStringLiteral("UF inválida para a configuração do NCM.")},
        {QStringLiteral("SP"), QStringLiteral("0101210"), QStringLiteral("Código NCM inválido para a configuração do NCM.")},
        {QStringLiteral("SP"), QStringLiteral("01012100"), QString()},
    };
    NcmConfigRepositoryLocal repo;
    db();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ncm.toStdString());
        NcmConfigDto n;
        n.siglaEstado = c.uf;
        n.codigoNcm = c.ncm;
        try {
            repo.save(n);
            // Reached only if save did not throw, which is right just for the case with no
            // message. If that case throws, the comparison in the catch fails, as its expected
            // text is empty.
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}
