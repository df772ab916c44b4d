/*
 * Exercises saving, deleting and looking up cities through the service and the repository, on a
 * database seeded with five known rows. Saves and deletions are judged by the message of the
 * AppException they raise, so the tests fix both the rule that refuses and which rule speaks
 * first. The fixture writes the CSV before a test opens the database, and any extra tables must
 * also be registered before that first open. Rows marked as deleted stay in the table, and much of
 * what follows checks who still sees them.
 */
#include <gtest/gtest.h>

#include "loader_test.h"
#include "modules/cidade/cidade_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_utils.h"

namespace {

// Builds a city without an id, so saving it adds a new row. Name and state stay optional because
// null and empty are separate cases in the tests.
CidadeDto cidade(std::optional<int> codigo, std::optional<QString> nome, std::optional<QString> uf)
{
    CidadeDto c;
    c.codigoCidade = codigo;
    c.descricao = std::move(nome);
    c.siglaEstado = std::move(uf);
    return c;
}

// The message of a save, or empty when it went through.
QString falhaAoSalvar(CidadeService& service, CidadeDto c)
{
    // The city is a copy, so whatever the save changes in it stays in here. Only AppException
    // becomes a message; anything else escapes and fails the test.
    try {
        service.saveOrUpdate(c);
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

const QString kNome = QStringLiteral("Já existe uma cidade cadastrada com esta descrição para este estado.");
const QString kCodigo = QStringLiteral("Já existe uma cidade cadastrada com este código IBGE.");

class CidadeRepositoryTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // The rows are chosen for the searches below. Santa Bárbara is written dOeste in SP and
        // d'Oeste in MG, and the code of mirim, 2413509, has 3509 inside it, as 3509502 has at its
        // start.
        writeAsset(QStringLiteral("load_data/municipios.csv"),
                   "id_cidade,sigla_estado,codigo_cidade,descricao\n"
                   "campinas,SP,3509502,Campinas\n"
                   "sbo,SP,3545803,Santa B\xc3\xa1rbara dOeste\n"
                   "sbo-mg,MG,3157203,Santa B\xc3\xa1rbara d'Oeste\n"
                   "pau-pa,PA,1505437,Pau D'Arco\n"
                   "mirim,RN,2413509,Cidade 2413509\n");
    }
    CidadeService service;
    CidadeRepositoryLocal repo;
};

// Keeps the order of the list, so comparisons also check sorting. A missing id turns into an empty
// entry instead of being dropped.
QStringList ids(const std::vector<CidadeDto>& cidades)
{
    QStringList out;
    for (const auto& c : cidades) out << c.base.id.value_or(QString());
    return out;
}

}  // namespace

TEST_F(CidadeRepositoryTest, ValidateRefusesBadCodeNameAndStateInThatOrder)
{
    struct Case {
        CidadeDto cidade;
        QString message;  // empty: saved
    };
    // Codes have seven digits: 999999 and 10000000 fall just outside, 1000000 and 9999999 are the
    // accepted ends. Rows that break several rules at once show the order: code, then name, then
    // state.
    const Case cases[] = {
        {cidade(999999, QStringLiteral("A"), QStringLiteral("SP")), QStringLiteral("Código IBGE inválido")},
        {cidade(10000000, QStringLiteral("B"), QStringLiteral("SP")), QStringLiteral("Código IBGE inválido")},
        {cidade(std::nullopt, QStringLiteral("C"), QStringLiteral("SP")), QStringLiteral("Código IBGE inválido")},
        {cidade(999999, QString(), QString()), QStringLiteral("Código IBGE inválido")},
        {cidade(1000000, std::nullopt, QStringLiteral("SP")), QStringLiteral("Descrição da cidade inválida")},
        {cidade(1000000, QString(), std::nullopt), QStringLiteral("Descrição da cidade inválida")},
        {cidade(1000000, QStringLiteral("D"), std::nullopt), QStringLiteral("UF inválida")},
        {cidade(1000000, QStringLiteral("E"), QString()), QStringLiteral("UF inválida")},
        {cidade(1000000, QStringLiteral("F"), QStringLiteral("SP")), QString()},
        {cidade(9999999, QStringLiteral(" "), QStringLiteral("SP")), QString()},  // blanks are a name
    };
    // Accepted cities stay in the database for the following cases, so the two that pass have
    // different names and codes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cidade.descricao.value_or(QStringLiteral("<null>")).toStdString());
        EXPECT_EQ(falhaAoSalvar(service, c.cidade), c.message);
    }
}

TEST_F(CidadeRepositoryTest, InsertAndUpdateTriggersRefuseNameAndCodeTakenByAnotherLiveCity)
{
    // A city update cascades into the sales, whose triggers read the settlements table.
    if (!SQFliteUtils::tableExists(db(), QStringLiteral("recebimento_pagamento")))
        GTEST_SKIP() << "settlements table not in this build";
    struct Case {
        const char* what;
        CidadeDto cidade;
        QString message;
    };
    // The seed already holds Campinas, SP, 3509502. With name and code both taken the name is
    // reported, so the code message can only be seen where the name is free, as in MG. Blanks
    // around a name are ignored in the comparison, but its case is not.
    const Case cases[] = {
        {"same name and state", cidade(3500001, QStringLiteral("Campinas"), QStringLiteral("SP")), kNome},
        {"blanks around the name", cidade(3500002, QStringLiteral("  Campinas "), QStringLiteral("SP")), kNome},
        {"name and code both taken", cidade(3509502, QStringLiteral("Campinas"), QStringLiteral("SP")), kNome},
        {"code taken in another state", cidade(3509502, QStringLiteral("Campinas"), QStringLiteral("MG")), kCodigo},
        {"lower case is another name", cidade(3500003, QStringLiteral("campinas"), QStringLiteral("SP")), QString()},
        {"same name in another state", cidade(3500004, QStringLiteral("Campinas"), QStringLiteral("GO")), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(falhaAoSalvar(service, c.cidade), c.message);
    }

    // Read back with its id, so saving updates the row. It must not clash with its own name and
    // code.
    auto sbo = *service.getById(QStringLiteral("sbo"));
    EXPECT_EQ(falhaAoSalvar(service, sbo), QString()) << "its own name and code";
    sbo.descricao = QStringLiteral("Campinas");
    EXPECT_EQ(falhaAoSalvar(service, sbo), kNome);
    // Read again because the copy still carries the refused name, whose message would hide the one
    // about the code.
    sbo = *service.getById(QStringLiteral("sbo"));
    sbo.codigoCidade = 3509502;
    EXPECT_EQ(falhaAoSalvar(service, sbo), kCodigo);
    // A refused update leaves the stored code as it was.
    EXPECT_EQ(service.getById(QStringLiteral("sbo"))->codigoCidade, 3545803);
}

TEST_F(CidadeRepositoryTest, DeletedCityFreesItsNameAndCode)
{
    auto campinas = *service.getById(QStringLiteral("campinas"));
    service.deleteRecord(campinas);
    // Same name, state and code as the deleted row, but without its id, so this is a second row
    // and not a revival of the first.
    EXPECT_EQ(falhaAoSalvar(service, cidade(3509502, QStringLiteral("Campinas"), QStringLiteral("SP"))), QString());
}

TEST_F(CidadeRepositoryTest, DeletionIsRefusedWhileACustomerAddressOrTheCompanyUsesTheCity)
{
    // Steps are set before db() below, since they run while the database is created. Each adds a
    // small table with a key, a deletion time and the city id.
    CreationBatch::setTableStep(5, [](Batch& b) {
        b.add(QStringLiteral("CREATE TABLE dados_empresa (id_dados_empresa TEXT PRIMARY KEY NOT NULL, "
                             "data_hora_deletado TEXT, id_cidade TEXT)"));
    });
    CreationBatch::setTableStep(78, [](Batch& b) {
        b.add(QStringLiteral("CREATE TABLE cliente_endereco (id_cliente_endereco TEXT PRIMARY KEY NOT NULL, "
                             "data_hora_deletado TEXT, id_cidade TEXT)"));
    });
    Database& d = db();
    // sbo is used by a live address and, in the next insert, by the live company. pau-pa and mirim
    // are used only by rows already marked as deleted, which must not hold a city back.
    d.execute(QStringLiteral("INSERT INTO cliente_endereco VALUES ('e1', NULL, 'campinas'), ('e2', '2025-01-01', 'pau-pa'), "
                             "('e3', NULL, 'sbo')"));
    d.execute(QStringLiteral("INSERT INTO dados_empresa VALUES ('emp', NULL, 'sbo'), ('antiga', '2025-01-01', 'mirim')"));
    struct Case {
        const char* id;
        QString message;
    };
    const Case cases[] = {
        {"campinas", QStringLiteral("Há cliente(s) utilizando esta cidade.")},
        {"sbo", QStringLiteral("Há cliente(s) utilizando esta cidade.")},  // customer test comes first
        {"pau-pa", QString()},                                             // address deleted
        {"mirim", QString()},                                              // company row deleted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto city = *service.getById(QString::fromLatin1(c.id));
        QString message;
        try {
            service.deleteRecord(city);
        } catch (const AppException& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
        // A city is still found exactly when its deletion was refused.
        EXPECT_EQ(service.getById(QString::fromLatin1(c.id)).has_value(), !c.message.isEmpty());
    }
    // Removes the last live address of sbo, so only the company is left to refuse the deletion
    // with its own message.
    d.execute(QStringLiteral("UPDATE cliente_endereco SET data_hora_deletado = '2025-01-01' WHERE id_cliente_endereco = 'e3'"));
    auto sbo = *service.getById(QStringLiteral("sbo"));
    // The inner catch checks the text and throws again, because EXPECT_THROW sees only the type
    // and needs the exception to reach it.
    EXPECT_THROW(
        {
            try {
                service.deleteRecord(sbo);
            } catch (const AppException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("A empresa está utilizando esta cidade."));
                throw;
            }
        },
        AppException);
}

TEST_F(CidadeRepositoryTest, WithoutAddressTablesInTheBuildACityCanBeDeleted)
{
    // No address or company table is set up in this test; the check for users of the city must not
    // make the deletion fail.
    auto campinas = *service.getById(QStringLiteral("campinas"));
    EXPECT_NO_THROW(service.deleteRecord(campinas));
    EXPECT_FALSE(service.getById(QStringLiteral("campinas")));
}

TEST_F(CidadeRepositoryTest, LookupsSkipDeletedCities)
{
    // Marked directly in SQL, so the row is still there and only the lookups' own filter can hide
    // it.
    db().execute(QStringLiteral("UPDATE cidade SET data_hora_deletado = '2025-01-01' WHERE id_cidade = 'mirim'"));

    EXPECT_EQ(repo.getByCodigoCidade(3509502)->base.id, QStringLiteral("campinas"));
    EXPECT_FALSE(repo.getByCodigoCidade(2413509));

    struct Busca {
        QString nome;
        std::optional<QString> uf;
        std::optional<QString> id;
    };
    // The search ignores accents, case and apostrophes: "SANTA BÁRBARA DOESTE" finds the d'Oeste
    // of MG. That is looser than the duplicate check on saving, where lower case makes another
    // name. An empty state and a null one both mean all states, and then sbo wins over sbo-mg.
    const Busca buscas[] = {
        {QStringLiteral("Santa Barbara d'Oeste"), QStringLiteral("SP"), QStringLiteral("sbo")},
        {QStringLiteral("SANTA BÁRBARA DOESTE"), QStringLiteral("MG"), QStringLiteral("sbo-mg")},
        {QStringLiteral("Santa Barbara d'Oeste"), QString(), QStringLiteral("sbo")},  // all states, first match
        {QStringLiteral("Santa Barbara d'Oeste"), std::nullopt, QStringLiteral("sbo")},
        {QStringLiteral("Santa Barbara d'Oeste"), QStringLiteral("PA"), std::nullopt},
        {QStringLiteral(" Campinas"), QStringLiteral("SP"), std::nullopt},  // blanks are not trimmed
        {QStringLiteral("Cidade 2413509"), QString(), std::nullopt},         // deleted
    };
    for (const Busca& b : buscas) {
        SCOPED_TRACE(b.nome.toStdString());
        const auto found = repo.getByDescription(b.nome, b.uf);
        // No match and an expected nullopt compare equal, so found and not-found cases share this
        // line.
        EXPECT_EQ(found ? found->base.id : std::nullopt, b.id);
    }

    // With neither name nor state given, the live cities come back in the order of the seed file,
    // without mirim.
    EXPECT_EQ(ids(service.getByFilters(std::nullopt, QString())),
              (QStringList{QStringLiteral("campinas"), QStringLiteral("sbo"), QStringLiteral("sbo-mg"), QStringLiteral("pau-pa")}));
    EXPECT_EQ(ids(service.getByFilters(QStringLiteral("Pau D'Arco"), std::nullopt)), QStringList{QStringLiteral("pau-pa")});
    EXPECT_EQ(ids(service.getByFilters(QStringLiteral("Campinas"), QStringLiteral("MG"))), QStringList{});
    EXPECT_EQ(ids(service.getByFilters(QStringLiteral("Campinas"), QStringLiteral("SP"))), QStringList{QStringLiteral("campinas")});

    // 3509 at the start (Campinas) and inside (the deleted city is left out); never a wildcard.
    EXPECT_EQ(ids(service.getContainsCodigoCidade(3509)), QStringList{QStringLiteral("campinas")});
    // 5803 is the tail of 3545803, so a match may also end the code.
    EXPECT_EQ(ids(service.getContainsCodigoCidade(5803)), QStringList{QStringLiteral("sbo")});
    EXPECT_TRUE(service.getContainsCodigoCidade(99).empty());
}

TEST_F(CidadeRepositoryTest, GetByIdInTransactionSeesDeletedRowsAndTheTransactionsOwnWrites)
{
    auto db_ = SQFLiteHelper::getDb();
    Transaction txn(*db_);
    // Written through the transaction and not yet committed when the read below runs, so that read
    // has to use the same transaction.
    txn.db().execute(QStringLiteral("UPDATE cidade SET data_hora_deletado = '2025-01-01T00:00:00.000' WHERE id_cidade = 'pau-pa'"));
    CidadeDto procurada;
    // Only the id is filled in; it is all the lookup gets to find the row.
    procurada.base.id = QStringLiteral("pau-pa");
    // Unlike getById, this returns a row marked as deleted, and the caller has to look at
    // isDeleted itself.
    const CidadeDto achada = repo.getByIdInTransaction(procurada, txn);
    EXPECT_EQ(achada.descricao, QStringLiteral("Pau D'Arco"));
    EXPECT_TRUE(achada.base.isDeleted());
    // An unknown id raises an exception here, where getById gives an empty optional.
    procurada.base.id = QStringLiteral("nenhuma");
    try {
        repo.getByIdInTransaction(procurada, txn);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cidade não encontrada"));
    }
}

TEST_F(CidadeRepositoryTest, TheListReadsEveryRowsOwnTimesWhetherRowsShareTheirStampsOrNot)
{
    // The list parses a stamp once while consecutive rows repeat it: each row must still get
    // its own times, NULL and unreadable ones included.
    const QString a = QStringLiteral("2025-03-01T10:00:00.000");
    const QString b = QStringLiteral("2025-03-02T11:30:15.250");
    const QString c = QStringLiteral("2025-04-05T08:00:00.001");
    struct Caso {
        QString id;
        QVariant criado;
        QVariant alteracao;
    };
    // Listed in seed order, so neighbours here are neighbours in the list. campinas and sbo share
    // only the creation time, sbo and sbo-mg share both. pau-pa has a NULL right after b, and
    // mirim an unreadable text right after c, so a time carried over from the row before would
    // show.
    const Caso casos[] = {
        {QStringLiteral("campinas"), a, QVariant()},
        {QStringLiteral("sbo"), a, b},
        {QStringLiteral("sbo-mg"), a, b},
        {QStringLiteral("pau-pa"), c, QVariant()},
        {QStringLiteral("mirim"), QStringLiteral("ilegível"), b},
    };
    for (const Caso& k : casos)
        db().execute(QStringLiteral("UPDATE cidade SET data_hora_criado = ?, data_hora_ultima_alteracao = ? WHERE id_cidade = ?"),
                     {k.criado, k.alteracao, k.id});

    const std::vector<CidadeDto> lidas = service.getAll();
    // Fatal, because the loop pairs lidas[i] with casos[i] by position and needs the same length
    // and order.
    ASSERT_EQ(ids(lidas), (QStringList{QStringLiteral("campinas"), QStringLiteral("sbo"), QStringLiteral("sbo-mg"),
                                       QStringLiteral("pau-pa"), QStringLiteral("mirim")}));
    // Times are compared as text down to the millisecond, with one word for a missing time so that
    // it can be compared as well.
    auto texto = [](const std::optional<QDateTime>& t) { return t ? DbTime::toText(*t) : QStringLiteral("nenhuma"); };
    // Text that DbTime cannot parse is expected as a missing time, just like NULL, and not as an
    // error.
    auto esperado = [](const QVariant& v) { return v.isNull() || !DbTime::parse(v.toString()) ? QStringLiteral("nenhuma") : v.toString(); };
    for (size_t i = 0; i < lidas.size(); ++i) {
        SCOPED_TRACE(casos[i].id.toStdString());
        EXPECT_EQ(texto(lidas[i].base.dataHoraCriado), esperado(casos[i].criado));
        EXPECT_EQ(texto(lidas[i].base.dataHoraUltimaAlteracao), esperado(casos[i].alteracao));
        EXPECT_FALSE(lidas[i].base.dataHoraDeletado);
        // The same times as a read of that row alone.
        EXPECT_EQ(lidas[i].base, repo.getById(casos[i].id)->base);
    }
}
