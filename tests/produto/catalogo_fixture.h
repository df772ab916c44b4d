/*
 * Builds the test data shared by catalogue tests: complements and items in memory, subgroups and
 * products in a database. Subgroups are inserted by SQL, while products are saved through the
 * repository and read back. Helpers that take an optional group or subgroup id fall back to the
 * seeded one when it is empty. Tests that need the centralised base switch it on in both the table
 * and the installed context.
 */
#pragma once

#include <functional>
#include <memory>

#include "db_test.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"

namespace catalogo_teste {

// A context that reports the base as active with a constant device id; ativarBase installs it.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// Returns the message of the AppException that fn throws, or a null string when it finishes
// normally. Other exception types pass through to the test.
template <typename Fn>
QString falha(Fn&& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

inline ProdComplementoItemDto item(const QString& descricao, double preco = 1, bool deletado = false)
{
    ProdComplementoItemDto i;
    i.descricao = descricao;
    i.preco = preco;
    // A deletion time is what marks a record as deleted; there is no separate flag to set.
    if (deletado) i.base.dataHoraDeletado = QDateTime::currentDateTime();
    return i;
}

// The items come in by value and are moved into the shared list, so a caller can write them
// inline. Both limits are 0 unless given.
inline ProdComplementoDto complemento(const QString& nome, const QString& idSubgrupo, std::vector<ProdComplementoItemDto> itens,
                                      double minimo = 0, double maximo = 0,
                                      EnumTipoComplemento tipo = EnumTipoComplemento::outro)
{
    ProdComplementoDto c;
    c.nome = nome;
    c.idProdSubgrupo = idSubgrupo;
    c.itens = SharedList<ProdComplementoItemDto>(std::move(itens));
    c.limiteMinimo = minimo;
    c.limiteMaximo = maximo;
    c.tipoComplemento = tipo;
    return c;
}

// A database of the real schema with the seed group "Geral" and its subgroup "Geral", and
// helpers to add groups, subgroups and products by plain SQL.
class CatalogoFixture : public DbTest {
protected:
    std::shared_ptr<ProdutoRepositoryLocal> produtos = std::make_shared<ProdutoRepositoryLocal>();

    QString idGrupoGeral() { return db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString(); }
    QString idSubgrupoGeral()
    {
        return db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
    }

    QString novoSubgrupo(const QString& descricao, const QString& idGrupo = {})
    {
        // The id follows from the description, "Sucos" giving "sub-Sucos", so a test needs a
        // different description for each subgroup, even across groups.
        const QString id = QStringLiteral("sub-") + descricao;
        db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) "
                                    "VALUES (?, '2026-01-01T10:00:00.000', ?, ?)"),
                     {id, idGrupo.isEmpty() ? idGrupoGeral() : idGrupo, descricao});
        return id;
    }

    // A live product of the subgroup (the seed subgroup when none is given).
    ProdutoDto produto(const QString& descricao, double precoVenda = 10, const QString& idSubgrupo = {},
                       EnumTipoProdutoComposicao tipo = EnumTipoProdutoComposicao::normal)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.precoVenda = precoVenda;
        p.prodUnidade->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodUnidade->numeroCasasDecimais = 0;
        const QString sub = idSubgrupo.isEmpty() ? idSubgrupoGeral() : idSubgrupo;
        p.prodSubgrupo->base.id = sub;
        // The group is read from the subgroup's own row, so the two ids on the product agree
        // whichever subgroup was passed.
        p.prodGrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.tipoProdutoComposicao = tipo;
        // Only this type carries the extra record, which holds how the price of several flavours
        // is worked out.
        if (tipo == EnumTipoProdutoComposicao::multissabor) {
            p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
            p.prodMultissabor->formaCalculoMultissabor = EnumFormaCalculoMultissabor::proporcional;
        }
        produtos->save(p);
        // Read back so that the caller gets the product as stored, including whatever the database
        // filled in.
        return *produtos->getById(p.base.id);
    }

    // There is no WHERE clause, so every row of the table is set.
    void baseNaTabela(bool ativa) { db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = ?"), {ativa ? 1 : 0}); }
    // The services' and the triggers' view of the centralised base, both.
    void ativarBase()
    {
        // The triggers read the table and the services ask the context. Setting just one would
        // leave the two disagreeing.
        baseNaTabela(true);
        BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    }

    // A null result converts to 0.
    int contar(const QString& sql, const QVariantList& args = {}) { return db().scalar(sql, args).toInt(); }
};

}  // namespace catalogo_teste
