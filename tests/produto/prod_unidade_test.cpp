/*
 * Runs the unit repository and its service against a database that starts with eight units. Rules
 * are checked by calling a save, update or delete through falha and comparing the message of the
 * exception, where an empty string means success. The last test switches the centralised base on,
 * so the service sends the unit to a fake server first and stores the copy that comes back. Row
 * counts build on the eight initial units, so a test that stores two more expects ten.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_unidade_service.h"

namespace {

class BaseAtiva : public IBaseCentralizadaContext {
public:
    // Fixed answers are enough here: the last test installs this context to make the service take
    // its centralised path.
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// The server's side of the unit write-through: it stamps its own id and times.
class UnidadeServidor : public IUnidadeSincService {
public:
    // Shared by post and put, so it counts each trip to the server whatever its kind, and post
    // also builds its ids from it: the first call gives "srv-1".
    int chamadas = 0;
    ProdUnidadeDto post(const ProdUnidadeDto& u) override
    {
        ++chamadas;
        ProdUnidadeDto copia = u;
        copia.base.id = QStringLiteral("srv-%1").arg(chamadas);
        copia.base.dataHoraCriado = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        return copia;
    }
    ProdUnidadeDto put(const ProdUnidadeDto& u) override
    {
        ++chamadas;
        ProdUnidadeDto copia = u;
        copia.base.dataHoraUltimaAlteracao = QDateTime(QDate(2026, 1, 3), QTime(0, 0));
        return copia;
    }
};

class ProdUnidadeTest : public DbTest {
protected:
    std::shared_ptr<ProdUnidadeRepositoryLocal> repo = std::make_shared<ProdUnidadeRepositoryLocal>();

    // Leaving out pesada gives false, while an explicit std::nullopt leaves the flag unset; the
    // validation cases below use both.
    static ProdUnidadeDto unidade(const QString& descricao, std::optional<int> casas, std::optional<bool> pesada = false)
    {
        ProdUnidadeDto u;
        u.descricao = descricao;
        u.numeroCasasDecimais = casas;
        u.pesadaNoCaixa = pesada;
        return u;
    }

    template <typename Fn>
    static QString falha(Fn&& fn)
    {
        // Only AppException becomes a message. Another exception type passes through and fails the
        // test instead of looking like a refusal.
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(ProdUnidadeTest, ANewDatabaseHoldsTheEightUnitsInOrderAndUnIsTheDefault)
{
    QStringList lidas;
    for (const auto& u : repo->getAll())
        lidas << QStringLiteral("%1 %2 %3").arg(*u.descricao).arg(*u.numeroCasasDecimais).arg(*u.pesadaNoCaixa ? 1 : 0);
    // Each entry reads description, decimal places, then 1 when the unit may be weighed at the
    // till: "KG 3 1" is KG with three decimals, weighable.
    EXPECT_EQ(lidas, (QStringList{QStringLiteral("UN 0 0"), QStringLiteral("KG 3 1"), QStringLiteral("LT 3 1"),
                                  QStringLiteral("MT 2 1"), QStringLiteral("MT\u00B2 2 1"), QStringLiteral("MT\u00B3 2 1"),
                                  QStringLiteral("PR 0 0"), QStringLiteral("PC 0 0")}));
    ProdUnidadeService service(repo);
    const auto padrao = service.getUnidadePadrao();
    ASSERT_TRUE(padrao);
    EXPECT_EQ(padrao->descricao, QStringLiteral("UN"));
    EXPECT_TRUE(padrao->base.id && padrao->base.dataHoraCriado);
}

TEST_F(ProdUnidadeTest, ValidationAndTheDescriptionRule)
{
    const QString casas =
        QStringLiteral("Informe um número de casas decimais maior ou igual a zero e menor ou igual a 4 para a unidade.");
    const QString duplicada = QStringLiteral("Já existe uma unidade cadastrada com esta descrição.");
    struct Case {
        ProdUnidadeDto u;
        QString esperado;
    };
    // The cases run in order on one table and accepted units stay in it. The duplicate rule
    // ignores outer spaces but not case: "KG " is refused as KG, while "kg" is stored beside it.
    // Decimals are accepted at both ends of the range, 0 and 4, and refused at -1 and 5.
    const Case cases[] = {
        {unidade(QString(), 0), QStringLiteral("Informe uma descrição para a unidade.")},
        {[] { ProdUnidadeDto u; u.numeroCasasDecimais = 0; return u; }(), QStringLiteral("Informe uma descrição para a unidade.")},
        {unidade(QStringLiteral("CX"), std::nullopt), casas},
        {unidade(QStringLiteral("CX"), -1), casas},
        {unidade(QStringLiteral("CX"), 5), casas},
        {unidade(QStringLiteral("CX"), 0, true), QStringLiteral("Apenas unidades fracionadas podem ser pesadas no caixa.")},
        {unidade(QStringLiteral("KG "), 3), duplicada},
        {unidade(QStringLiteral("kg"), 3, true), QString()},
        {unidade(QStringLiteral("CX"), 4, std::nullopt), QString()},
    };
    for (const auto& c : cases) {
        // A copy, because the cases are const and save is given a unit it may change.
        ProdUnidadeDto u = c.u;
        EXPECT_EQ(falha([&] { repo->save(u); }), c.esperado) << u.descricao.value_or(QStringLiteral("<none>")).toStdString();
    }
    // Eight initial units plus the two accepted cases, "kg" and "CX"; a refused case must leave no
    // row.
    EXPECT_EQ(repo->getAll().size(), 10u);

    ProdUnidadeService service(repo);
    // The lookup is looser than the duplicate rule: it ignores case as well as spaces, so both KG
    // and kg match and table order decides.
    const auto kg = service.getUnidadeFromDescricao(QStringLiteral(" kg "));
    ASSERT_TRUE(kg);
    EXPECT_EQ(kg->descricao, QStringLiteral("KG")) << "the first in table order";
    EXPECT_EQ(service.getUnidadeFromResponse(QStringLiteral("Kg"), 3).descricao, QStringLiteral("KG"));
    // With no match the service hands back a new, unsaved unit built from the text and decimals it
    // was given, with the weighing flag unset.
    const ProdUnidadeDto caixa = service.getUnidadeFromResponse(QStringLiteral("Caixa"), 0);
    EXPECT_FALSE(caixa.base.id);
    EXPECT_TRUE(caixa.base.isNew());
    EXPECT_EQ(caixa.descricao, QStringLiteral("Caixa"));
    EXPECT_EQ(caixa.numeroCasasDecimais, 0);
    EXPECT_FALSE(caixa.pesadaNoCaixa);

    ProdUnidadeDto mesma = *service.getUnidadePadrao();
    EXPECT_EQ(falha([&] { repo->update(mesma); }), QString()) << "renamed to its own name";
    // mesma is still the UN row, so PC belongs to another row and the rename is a duplicate,
    // unlike the update to its own name above.
    mesma.descricao = QStringLiteral("PC");
    EXPECT_EQ(falha([&] { repo->update(mesma); }), duplicada);
}

TEST_F(ProdUnidadeTest, AUnitInUseCannotBeDeleted)
{
    ProdutoRepositoryLocal produtos;
    ProdutoDto p = ProdutoDto::novo();
    p.descricao = QStringLiteral("Caixa de ovos");
    ProdUnidadeDto pc = *ProdUnidadeService(repo).getUnidadeFromDescricao(QStringLiteral("PC"));
    p.prodUnidade = pc;
    // The product needs a real group and subgroup, so their ids are read from the rows the new
    // database already has.
    p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo")).toString();
    p.prodSubgrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo")).toString();
    p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
    produtos.save(p);

    ProdUnidadeService service(repo);
    EXPECT_EQ(falha([&] { service.deleteRecord(pc); }), QStringLiteral("Há produto(s) utilizando esta unidade."));
    EXPECT_TRUE(repo->getById(pc.base.id));
    // Deleting a product means stamping this date and updating the row. After that it no longer
    // counts as using the unit, so the same delete succeeds.
    p.base.dataHoraDeletado = QDateTime::currentDateTime();
    produtos.update(p);
    EXPECT_EQ(falha([&] { service.deleteRecord(pc); }), QString());
    EXPECT_FALSE(repo->getById(pc.base.id));
}

TEST_F(ProdUnidadeTest, WithTheCentralisedBaseActiveTheServerCopyIsStoredAndWithoutAServiceNothing)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    // The base is switched on in both places, the installed context and the table row.
    db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));

    ProdUnidadeService semServico(repo);
    ProdUnidadeDto cx = unidade(QStringLiteral("CX"), 0);
    EXPECT_EQ(falha([&] { semServico.saveOrUpdate(cx); }),
              QStringLiteral("A sincronização de unidades com a base centralizada não está disponível. "
                             "A unidade não foi salva."));
    // Still the eight initial units: the refusal comes before any local write.
    EXPECT_EQ(repo->getAll().size(), 8u);

    auto servidor = std::make_shared<UnidadeServidor>();
    ProdUnidadeService service(repo, servidor);
    const ProdUnidadeDto salva = service.saveOrUpdate(cx);
    // The local row takes the id stamped by the server, which is why it is then read back as
    // "srv-1".
    EXPECT_EQ(salva.base.id, QStringLiteral("srv-1"));
    const auto lida = repo->getById(QStringLiteral("srv-1"));
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->base.dataHoraCriado, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));

    ProdUnidadeDto mudada = *lida;
    // lida already carries an id and a creation date, so this save must change the same row and
    // not add another.
    mudada.descricao = QStringLiteral("CXA");
    service.saveOrUpdate(mudada);
    EXPECT_EQ(repo->getById(QStringLiteral("srv-1"))->descricao, QStringLiteral("CXA"));
    EXPECT_EQ(servidor->chamadas, 2);
    ProdUnidadeDto apagar = *repo->getById(QStringLiteral("srv-1"));
    service.deleteRecord(apagar);
    // One call for the insert, one for the change, one for the delete: deletes go to the server
    // too.
    EXPECT_EQ(servidor->chamadas, 3);
    EXPECT_FALSE(repo->getById(QStringLiteral("srv-1")));
}

}  // namespace
