/*
 * Checks how the city CSV becomes records, insert statements and the seed rows of a new database.
 * The tests put the CSV in place, either by writing it or by switching to the shipped assets,
 * before the first db() call, because creating the database is what reads it. One test leaves the
 * file out on purpose, to see the creation fail and then succeed on a second open. The first two
 * tests call the loader directly and need no database.
 */
#include <QHash>

#include <gtest/gtest.h>

#include "loader_test.h"
#include "modules/cidade/cidade_data_loader.h"
#include "modules/cidade/cidade_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_utils.h"

namespace {

class CidadeDataLoaderTest : public LoaderTest {};

// Ends in a newline so that test rows can be appended straight to it.
const QByteArray kHeader = "id_cidade,sigla_estado,codigo_cidade,descricao\n";

}  // namespace

TEST_F(CidadeDataLoaderTest, LinesAreKeptOrSkippedByTheirIdCodeAndName)
{
    struct Case {
        QByteArray line;
        std::optional<CidadeDto> expected;  // nullopt: skipped
    };
    auto cidade = [](const char* id, const char* uf, int codigo, const QString& nome) {
        CidadeDto c;
        c.base.id = QString::fromLatin1(id);
        c.siglaEstado = QString::fromLatin1(uf);
        c.codigoCidade = codigo;
        c.descricao = nome;
        return c;
    };
    // A line counts only with an id, a whole-number code and a name. Carriage returns are dropped
    // wherever they stand, so "S\rP" reads as SP, while "35.5" is not cut down to 35.
    const Case cases[] = {
        {"a1,PA,1505437,Pau D'Arco", cidade("a1", "PA", 1505437, QStringLiteral("Pau D'Arco"))},
        {"a2,SP,3509502,Campinas\r", cidade("a2", "SP", 3509502, QStringLiteral("Campinas"))},
        {"a3,S\rP,3550308,S\xc3\xa3o\r Paulo", cidade("a3", "SP", 3550308, QStringLiteral("São Paulo"))},
        {"a4,SP,abc,Sem código", std::nullopt},
        {"a5,SP,35.5,Código com ponto", std::nullopt},
        {"a6,SP,,Sem código", std::nullopt},
        {",SP,3509502,Sem id", std::nullopt},
        {"a8,SP,3509502,", std::nullopt},
        {"a9,SP,3509502", std::nullopt},
        {"", std::nullopt},
    };
    QByteArray file = kHeader;
    // The newline is added here, so the case ending in \r becomes a CRLF line and the empty case a
    // blank line.
    for (const Case& c : cases) file += c.line + '\n';
    writeAsset(QStringLiteral("load_data/municipios.csv"), file);

    const std::vector<CidadeDto> read = CidadeDataLoader::openCsvFile();
    QHash<QString, CidadeDto> byId;
    for (const CidadeDto& c : read) byId.insert(*c.base.id, c);
    // This count is what proves the other lines were skipped, because the loop below passes over
    // cases that expect nothing.
    EXPECT_EQ(read.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        if (!c.expected) continue;
        // Must stop the test on a missing id: operator[] below would otherwise insert a default
        // city and compare against that.
        ASSERT_TRUE(byId.contains(*c.expected->base.id));
        const CidadeDto& got = byId[*c.expected->base.id];
        EXPECT_EQ(got.siglaEstado, c.expected->siglaEstado);
        EXPECT_EQ(got.codigoCidade, c.expected->codigoCidade);
        EXPECT_EQ(got.descricao, c.expected->descricao);
    }
}

TEST_F(CidadeDataLoaderTest, CityRowsAreOneBoundInsertWithoutLiterals)
{
    writeAsset(QStringLiteral("load_data/municipios.csv"),
               kHeader + "b1,PA,1505437,Pau D'Arco\nb2,TO,1716307,Pau D'Arco\nb3,SP,3509502,Campinas\n");
    const auto statements = CidadeDataLoader::getScriptsInsertCidadesFromCsvFile();
    // Fatal on a wrong count, since front() and statements[0] below need a row to exist.
    ASSERT_EQ(statements.size(), 3u);
    for (const auto& s : statements) {
        // One SQL text for all rows, with the values only in args. The apostrophe of Pau D'Arco
        // would show up in the text if a name were pasted in.
        EXPECT_EQ(s.sql, statements.front().sql);
        EXPECT_FALSE(s.sql.contains(QLatin1Char('\''))) << s.sql.toStdString();
        // One argument more than the four columns of the CSV.
        EXPECT_EQ(s.args.size(), 5);
    }
    // Index 3 is the name, carried with its single apostrophe and not doubled as in an SQL
    // literal.
    EXPECT_EQ(statements[0].args[3].toString(), QStringLiteral("Pau D'Arco"));
}

TEST_F(CidadeDataLoaderTest, NewDatabaseStartsWithTheCitiesOfTheFileBeforeTheTriggers)
{
    // Two rows the triggers would refuse (same name and state): they pass because the
    // triggers come after the seed rows.
    writeAsset(QStringLiteral("load_data/municipios.csv"),
               kHeader + "c1,PA,1505437,Pau D'Arco\nc2,PA,1505438,Pau D'Arco\nc3,SP,3509502,Campinas\n");
    Database& d = db();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cidade")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cidade WHERE descricao = ? AND data_hora_criado IS NOT NULL"),
                    {QStringLiteral("Pau D'Arco")}),
              2);
    const QStringList triggers = SQFliteUtils::getAllTriggers(d);
    for (const char* t : {"cidade_insert_validate", "cidade_update_validate", "cidade_delete_validate"})
        EXPECT_TRUE(triggers.contains(QLatin1String(t))) << t;
}

TEST_F(CidadeDataLoaderTest, MissingCitiesFileFailsTheCreationNamingTheFileAndTheNextOpenTriesAgain)
{
    try {
        // Opened with no CSV written, so the creation has to throw.
        SQFLiteHelper::getDb();
        FAIL() << "the creation went on without the cities";
    } catch (const AppException& e) {
        // Only the start and end are compared, as the folder in between depends on where the test
        // runs.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Arquivo de cidades não encontrado: "))) << e.what();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("load_data/municipios.csv"))) << e.what();
    }
    {
        // Opens the file directly, without the creation, to see what the failure left behind:
        // version 0 and no tables. The block closes this connection before the next open.
        Database raw(SQFLiteHelper::getPath());
        EXPECT_EQ(raw.userVersion(), 0);
        EXPECT_TRUE(SQFliteUtils::getAllTables(raw).empty());
    }
    writeAsset(QStringLiteral("load_data/municipios.csv"), kHeader + "d1,SP,3509502,Campinas\n");
    EXPECT_EQ(db().userVersion(), 123);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cidade")), 1);
}

TEST_F(CidadeDataLoaderTest, ShippedFileGivesEveryMunicipalityUnderTheIdOfTheFile)
{
    useShippedAssets();
    // The expected rows are parsed here by hand, so the loader is not checked against itself.
    QFile f(test_support::assetsDir() + QStringLiteral("/load_data/municipios.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QHash<QString, QStringList> expected;  // id -> uf, code, name
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to pass over the header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].trimmed().split(QLatin1Char(','));
        expected.insert(fields[0], fields.mid(1));
    }
    // Being keyed by id, the hash reaches this size only if no id repeats; a duplicate would
    // overwrite its earlier row.
    ASSERT_EQ(expected.size(), 5571);

    Database& d = db();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cidade")), 5571);
    int matching = 0;
    d.forEachRow(QStringLiteral("SELECT id_cidade, sigla_estado, codigo_cidade, descricao FROM cidade"), {},
                 [&](const Row& row) {
                     // An id that is not in the file gives an empty list, which never equals the
                     // three fields, so it simply isn't counted.
                     const QStringList want = expected.value(row.text(u"id_cidade"));
                     if (want == QStringList{row.text(u"sigla_estado"), row.text(u"codigo_cidade"), row.text(u"descricao")})
                         ++matching;
                 });
    EXPECT_EQ(matching, 5571);
    // Inside the SQL literal '' stands for one apostrophe, so this counts the names that contain
    // one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cidade WHERE descricao LIKE '%''%'")), 47);

    const auto pauDarco = CidadeRepositoryLocal().getByFilters(QStringLiteral("Pau D'Arco"), QStringLiteral("TO"));
    ASSERT_EQ(pauDarco.size(), 1u);
    QString idNoArquivo;
    // Values hold state, code and name at 0, 1 and 2. The state is compared too because the name
    // alone may occur in more than one.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (it.value()[0] == QStringLiteral("TO") && it.value()[2] == QStringLiteral("Pau D'Arco")) idNoArquivo = it.key();
    EXPECT_EQ(pauDarco.front().base.id, idNoArquivo);
    EXPECT_EQ(SQFLiteHelper::getAutoVacuum(d), AutoVacuum::incremental);
}
