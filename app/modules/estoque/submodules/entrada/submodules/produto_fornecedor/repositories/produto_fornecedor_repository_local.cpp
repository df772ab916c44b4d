/*
 * Maps supplier links between ProdutoFornecedorDto and the produto_fornecedor table, and looks
 * them up by supplier, or by supplier, product and unit. toMap and fromMap are a pair: a column
 * added to one has to be added to the other and to the table schema, or its value is lost or the
 * write fails. The table and its triggers are defined by the schema functions called here.
 */
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"

#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_schema.h"
#include "shared/sqflite/table_schema.h"
#include "shared/utils/uuid_generator.h"

// The id is set at once, so the link can be sent to the sync service before it is stored.
ProdutoFornecedorDto ProdutoFornecedorDto::novo(QString cpfCnpj, QString idProduto, QString unidadeNota, double quantidade,
                                                std::optional<QString> codigo)
{
    ProdutoFornecedorDto d;
    d.base.id = UuidGenerator::v1();
    d.cpfCnpjFornecedor = std::move(cpfCnpj);
    d.idProduto = std::move(idProduto);
    d.unidadeNota = std::move(unidadeNota);
    d.quantidadeProduto = quantidade;
    d.codigoProdutoFornecedor = std::move(codigo);
    return d;
}

void ProdutoFornecedorRepositoryLocal::create(Batch& batch) const { produtoFornecedorTable().create(batch); }

void ProdutoFornecedorRepositoryLocal::createTrigger(Batch& batch) { createProdutoFornecedorTriggers(batch); }

ColumnValues ProdutoFornecedorRepositoryLocal::toMap(const ProdutoFornecedorDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // Relies on baseToMap placing the creation time second; another order there would overwrite a
    // different column. The time goes only into the map, so the DTO passed in still has none
    // afterwards.
    if (!r.base.dataHoraCriado) m[1].second = DbTime::nowText();
    m.push_back({QStringLiteral("cpf_cnpj_fornecedor"), r.cpfCnpjFornecedor});
    m.push_back({QStringLiteral("id_produto"), r.idProduto});
    m.push_back({QStringLiteral("unidade_nota"), r.unidadeNota});
    m.push_back({QStringLiteral("quantidade_produto"), r.quantidadeProduto});
    // A missing supplier code is written as NULL, and fromMap reads it back as an empty optional.
    m.push_back({QStringLiteral("codigo_produto_fornecedor"),
                 r.codigoProdutoFornecedor ? QVariant(*r.codigoProdutoFornecedor) : QVariant()});
    return m;
}

ProdutoFornecedorDto ProdutoFornecedorRepositoryLocal::fromMap(const Row& row) const
{
    ProdutoFornecedorDto d;
    d.base = baseFromMap(row);
    d.cpfCnpjFornecedor = row.text(u"cpf_cnpj_fornecedor");
    d.idProduto = row.text(u"id_produto");
    d.unidadeNota = row.text(u"unidade_nota");
    d.quantidadeProduto = row.real(u"quantidade_produto");
    d.codigoProdutoFornecedor = row.optText(u"codigo_produto_fornecedor");
    return d;
}

// Among links that aren't deleted, the most recently created one wins. The unit is passed as
// given, with no change of letter case.
std::optional<ProdutoFornecedorDto> ProdutoFornecedorRepositoryLocal::getProdutoFornecedor(const QString& cpfCnpj,
                                                                                           const QString& idProduto,
                                                                                           const QString& unidadeNota) const
{
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT * FROM produto_fornecedor WHERE cpf_cnpj_fornecedor = ? AND id_produto = ? AND unidade_nota = ? "
                       "AND data_hora_deletado IS NULL ORDER BY data_hora_criado DESC LIMIT 1"),
        {cpfCnpj, idProduto, unidadeNota});
    if (rows.empty()) return std::nullopt;
    return fromMap(rows.front());
}

// No order is requested here, so a caller that takes the first match can't count on getting the
// newest link.
std::vector<ProdutoFornecedorDto> ProdutoFornecedorRepositoryLocal::getByCnpjFornecedor(const QString& cpfCnpj) const
{
    QueryOptions o;
    o.where = QStringLiteral("cpf_cnpj_fornecedor = ?");
    o.whereArgs = {cpfCnpj};
    return getAll(o);
}

ProdutoFornecedorRepositoryLocal::ProdutoFornecedorRepositoryLocal() = default;
ProdutoFornecedorRepositoryLocal::~ProdutoFornecedorRepositoryLocal() = default;

// These explicit instantiations generate the base templates' code for this DTO in this translation
// unit.
template class BaseRepositoryLocal<ProdutoFornecedorDto>;
template class EntityRepositoryLocal<ProdutoFornecedorDto>;
template class SingleTableRepositoryLocal<ProdutoFornecedorDto>;
