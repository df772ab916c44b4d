/*
 * Exercises the log of permission requests over a test database: how a stored number becomes a
 * kind, how a filter picks rows, and how a row is written and then updated. The fixture writes two
 * operators, one device and four log rows with plain SQL, so a row can hold ids that match
 * nothing. Tests read through getRegistros, or write through saveOrUpdate and look at the table
 * afterwards. The ids expected in the filter cases rest on those four rows, l1 to l4, so changing
 * one of them changes the results there.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/services/operador_service.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

TEST(TipoAutenticacaoTest, StoredNumberIsThePositionAndAnUnknownOneFails)
{
    EXPECT_EQ(TipoAutenticacao::getByValue(0), EnumTipoAutenticacao::descontoItem);
    EXPECT_EQ(TipoAutenticacao::getByValue(7), EnumTipoAutenticacao::abrirGaveta);
    EXPECT_EQ(TipoAutenticacao::getByValue(14), EnumTipoAutenticacao::proximaAutenticacao);
    EXPECT_EQ(TipoAutenticacao::descricao(EnumTipoAutenticacao::abrirGaveta),
              QStringLiteral("Permissão para abrir a gaveta de dinheiro."));
    EXPECT_EQ(TipoAutenticacao::descricao(EnumTipoAutenticacao::proximaAutenticacao), QString());
    EXPECT_EQ(TipoAutenticacao::toString(EnumTipoAutenticacao::reimpressaoTicket),
              QStringLiteral("EnumTipoAutenticacao.reimpressaoTicket"));
    // 15 is one past the last number accepted above and -1 one before the first, so both edges of
    // the range are tried.
    for (qint64 v : {15LL, -1LL}) {
        try {
            TipoAutenticacao::getByValue(v);
            // Reached only if getByValue returns; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << v;
        } catch (const ErroEnumException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter valores."));
            EXPECT_EQ(e.detail(), QStringLiteral("Enum: \"EnumTipoAutenticacao\", Value: \"%1\".").arg(v));
        }
    }
}

class LogAutenticacaoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The name is the login in upper case, so "admin" is stored with the name "ADMIN" and a
        // test can tell the two columns apart.
        auto op = [&](const char* id, const char* login, int funcao) {
            db().execute(QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao) VALUES (?, ?, ?, 'segredo', ?)"),
                         {QString::fromLatin1(id), QString::fromLatin1(login).toUpper(), QString::fromLatin1(login), funcao});
        };
        op("adm", "admin", 0);
        op("cx", "caixa", 1);
        db().execute(QStringLiteral("INSERT INTO dispositivo_cliente (id_dispositivo_cliente, nome, id_dispositivo) "
                                    "VALUES ('d1', 'Caixa 1', 'disp-1')"));
        // id, created, logged, authoriser, granted, kind, device
        linha("l1", "2026-03-01T08:00:00.000", "cx", "adm", 1, 2, "disp-1");
        // Two blanks as the authoriser mean that nobody authorised; l3 names a device without a
        // row and l4 an operator without one.
        linha("l2", "2026-03-01T12:00:00.000", "cx", "  ", 0, 3, "disp-1");
        linha("l3", "2026-03-02T09:00:00.000", "cx", "adm", 1, 7, "disp-x");
        linha("l4", "2026-03-03T09:00:00.000", "nobody", "adm", 1, 7, "disp-1");
    }
    void linha(const char* id, const char* criado, const char* logado, const char* autorizador, int autorizada, int tipo,
               const char* disp)
    {
        // Must come before the insert: "nobody", "fantasma" and the blank id match no operator,
        // and an enforced foreign key would refuse such rows.
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        db().execute(QStringLiteral("INSERT INTO log_autenticacao (id_log_autenticacao, data_hora_criado, id_operador_logado, "
                                    "id_operador_autorizador, autorizada, tipo_autenticacao, id_dispositivo, detalhes) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'det')"),
                     {QString::fromLatin1(id), QString::fromLatin1(criado), QString::fromLatin1(logado),
                      QString::fromLatin1(autorizador), autorizada, tipo, QString::fromLatin1(disp)});
    }
    // Sorted, so the filter cases compare which rows come back and not their order.
    QStringList ids(const FiltroRegistrosAutenticacao& f)
    {
        QStringList out;
        for (const auto& r : service.getRegistros(f)) out << r.base.id.value_or(QString());
        out.sort();
        return out;
    }
    static QDateTime t(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
    LogAutenticacaoService service;
};

TEST_F(LogAutenticacaoTest, FiltersBindEveryValue)
{
    struct Caso {
        const char* nome;
        FiltroRegistrosAutenticacao f;
        QStringList esperado;
    };
    FiltroRegistrosAutenticacao negadas;
    negadas.mostrarTentativasNegadas = true;
    // Starts from a filter that also lets denied rows through, so that l2 is missing only when the
    // condition under test removes it.
    auto com = [](auto mudar) {
        FiltroRegistrosAutenticacao f;
        f.mostrarTentativasNegadas = true;
        mudar(f);
        return f;
    };
    // l4 is in no list, as its logged operator does not exist. The start and end cases use the
    // exact time of l2, 12:00 on 1 March, so a strict comparison would lose it. In the last case
    // the whole text, quote included, is compared with the operator ids and equals none; pasted
    // into the SQL it would become a condition that is true for every row.
    const std::vector<Caso> casos = {
        {"granted only; a missing logged operator drops the row", {}, {"l1", "l3"}},
        {"denied too", negadas, {"l1", "l2", "l3"}},
        {"start only, limit included", com([&](auto& f) { f.dataHoraInicial = t("2026-03-01T12:00:00"); }), {"l2", "l3"}},
        {"end only, limit included", com([&](auto& f) { f.dataHoraFinal = t("2026-03-01T12:00:00"); }), {"l1", "l2"}},
        {"both", com([&](auto& f) {
             f.dataHoraInicial = t("2026-03-01T08:00:00");
             f.dataHoraFinal = t("2026-03-01T08:00:00");
         }),
         {"l1"}},
        {"device", com([](auto& f) { f.idDispositivo = QStringLiteral("disp-x"); }), {"l3"}},
        {"authoriser", com([](auto& f) { f.idOperadorAutorizador = QStringLiteral("adm"); }), {"l1", "l3"}},
        {"a quote in a value is only a value", com([](auto& f) { f.idOperadorLogado = QStringLiteral("cx' OR '1'='1"); }), {}},
    };
    for (const Caso& c : casos) EXPECT_EQ(ids(c.f), c.esperado) << c.nome;
}

TEST_F(LogAutenticacaoTest, RowsCarryNamesNotPasswords)
{
    FiltroRegistrosAutenticacao f;
    f.mostrarTentativasNegadas = true;
    std::map<QString, RegistroAutenticacaoDto> por;
    for (auto& r : service.getRegistros(f)) por[*r.base.id] = r;
    ASSERT_EQ(por.size(), 3u);
    const RegistroAutenticacaoDto& l1 = por.at(QStringLiteral("l1"));
    EXPECT_EQ(l1.operadorLogado.login, QStringLiteral("caixa"));
    EXPECT_EQ(l1.operadorLogado.funcao, EnumFuncaoOperador::caixa);
    ASSERT_TRUE(l1.operadorAutorizador);
    EXPECT_EQ(l1.operadorAutorizador->nome, QStringLiteral("ADMIN"));
    // Both operators are stored with the password "segredo", so an empty field means that the read
    // left it out.
    EXPECT_TRUE(l1.operadorLogado.senha.isEmpty());
    EXPECT_TRUE(l1.operadorAutorizador->senha.isEmpty());
    EXPECT_EQ(l1.nomeDispositivo, QStringLiteral("Caixa 1"));
    EXPECT_EQ(l1.tipoAutenticacao, EnumTipoAutenticacao::cancelamentoItem);
    EXPECT_TRUE(l1.autorizada);
    EXPECT_FALSE(por.at(QStringLiteral("l2")).operadorAutorizador);  // blank authoriser id
    EXPECT_EQ(por.at(QStringLiteral("l3")).nomeDispositivo, QString());
}

// The device's name comes as a left join gives it: a device id of two rows lists the line under
// each name, in the table's order.
TEST_F(LogAutenticacaoTest, ADeviceIdOfTwoRowsListsTheLineUnderEachName)
{
    // d3 is inserted before d2, so a result ordered by id_dispositivo_cliente would put "Caixa 2"
    // first and fail.
    db().execute(QStringLiteral("INSERT INTO dispositivo_cliente (id_dispositivo_cliente, nome, id_dispositivo) "
                                "VALUES ('d3', 'Balcão', 'disp-2'), ('d2', 'Caixa 2', 'disp-2')"));
    linha("l6", "2026-03-05T09:00:00.000", "cx", "adm", 1, 7, "disp-2");
    FiltroRegistrosAutenticacao f;
    // The latest row of the fixture is from 3 March, so this start leaves only l6.
    f.dataHoraInicial = t("2026-03-05T00:00:00");
    QStringList nomes;
    for (const auto& r : service.getRegistros(f)) nomes << *r.base.id + QLatin1Char(' ') + r.nomeDispositivo;
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("l6 Balcão"), QStringLiteral("l6 Caixa 2")}));
}

TEST_F(LogAutenticacaoTest, AnAuthoriserNoLongerStoredReadsAsAnEmptyAdministrator)
{
    linha("l5", "2026-03-04T09:00:00.000", "cx", "fantasma", 1, 7, "disp-1");
    FiltroRegistrosAutenticacao f;
    f.dataHoraInicial = t("2026-03-04T00:00:00");
    const auto linhas = service.getRegistros(f);
    ASSERT_EQ(linhas.size(), 1u);
    // An id that finds no operator still gives an authoriser, only without data, whereas the blank
    // id of l2 gives none at all.
    ASSERT_TRUE(linhas.front().operadorAutorizador);
    const OperadorDto& o = *linhas.front().operadorAutorizador;
    EXPECT_FALSE(o.base.id);
    EXPECT_FALSE(o.nome);
    EXPECT_TRUE(o.login.isEmpty());
    EXPECT_EQ(o.funcao, EnumFuncaoOperador::admin);
    EXPECT_EQ(linhas.front().operadorLogado.login, QStringLiteral("caixa"));
}

TEST_F(LogAutenticacaoTest, AFailureReachesTheCallerInsteadOfAnEmptyLog)
{
    // l3 is a granted row, so the default filter reads it and meets the number 15, which has no
    // kind.
    db().execute(QStringLiteral("UPDATE log_autenticacao SET tipo_autenticacao = 15 WHERE id_log_autenticacao = 'l3'"));
    EXPECT_THROW(service.getRegistros({}), ErroEnumException);
    db().execute(QStringLiteral("DROP TABLE dispositivo_cliente"));
    EXPECT_ANY_THROW(service.getRegistros({}));
}

TEST_F(LogAutenticacaoTest, SaveInsertsThenUpdatesTheSameRow)
{
    LogAutenticacaoDto d = LogAutenticacaoDto::novo(QStringLiteral("Permissão não concedida."), QStringLiteral("cx"),
                                                    EnumTipoAutenticacao::abrirGaveta);
    // The returned object carries the new id, and that id makes the second save update this row
    // instead of adding one.
    d = service.saveOrUpdate(d);
    ASSERT_TRUE(d.base.id);
    d.autorizada = true;
    d.idOperadorAutorizador = QStringLiteral("adm");
    d.detalhes = QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro");
    service.saveOrUpdate(d);
    // The fixture's l3 has the same operator and kind but the details "det", so the LIKE leaves it
    // out. The pattern matches both the denied and the granted text, so a second row would show in
    // the count.
    const auto rows = db().query(QStringLiteral("SELECT autorizada, detalhes, tipo_autenticacao FROM log_autenticacao "
                                                "WHERE id_operador_logado = 'cx' AND tipo_autenticacao = 7 AND detalhes LIKE 'Permissão%'"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"autorizada"), 1);
}

}  // namespace
