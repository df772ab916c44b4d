/*
 * Stores stock counts and their items in SQLite and reads them back as whole objects. Writes go
 * through toMap and validate, one pair for the count and one for its items. A full read runs one
 * joined query, gathers light item rows per count, loads each distinct product once in batches,
 * and only then builds the items around shared product records. The column lists fix both the
 * select list and the positions the cursor code reads, so the two must change together.
 */
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"

#include <QHash>

#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_schema.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

// Tries the prefixed alias first, then the bare name, so the same mapping serves a joined row and
// a plain table row. A prefixed column that is present but NULL is returned as it is, without
// trying the bare name. With neither name present the result is an invalid QVariant, which counts
// as null.
QVariant coluna(const Row& row, const QString& prefixo, const QString& nome)
{
    if (const QVariant* v = row.find(prefixo + nome)) return *v;
    if (const QVariant* v = row.find(nome)) return *v;
    return {};
}

const QString kPrefixoBalanco = QStringLiteral("balanco_estoque_");
const QString kPrefixoItem = QStringLiteral("balanco_estoque_item_");

// The order matters: these six columns take positions 0 to 5 of the select list, and balancoDe
// reads status at 4 and grupos at 5. A column added or moved here shifts the item columns too.
const QStringList& colunasBalanco()
{
    static const QStringList c = {QStringLiteral("id_balanco_estoque"), QStringLiteral("data_hora_criado"),
                                  QStringLiteral("data_hora_deletado"), QStringLiteral("data_hora_ultima_alteracao"),
                                  QStringLiteral("status"), QStringLiteral("grupos")};
    return c;
}

const QStringList& colunasItem()
{
    // These follow the count's six columns, so the id lands at 6, qtd_estoque at 10,
    // estoque_anterior at 11 and id_produto at 12, the numbers getFull uses.
    static const QStringList c = {QStringLiteral("id_balanco_estoque_item"), QStringLiteral("data_hora_criado"),
                                  QStringLiteral("data_hora_deletado"), QStringLiteral("data_hora_ultima_alteracao"),
                                  QStringLiteral("qtd_estoque"), QStringLiteral("estoque_anterior"),
                                  QStringLiteral("id_produto"), QStringLiteral("id_balanco_estoque")};
    return c;
}

// The select list and the join, built once: every read goes through it.
const QString& selecaoBalanco()
{
    static const QString s = [] {
        QStringList selecao;
        // Both tables have columns such as data_hora_criado, so each gets an alias with its
        // table's name in front; status becomes balanco_estoque_status. The same prefixes are the
        // ones coluna looks up.
        for (const QString& c : colunasBalanco()) selecao << QStringLiteral("balanco_estoque.%1 AS balanco_estoque_%1").arg(c);
        for (const QString& c : colunasItem()) selecao << QStringLiteral("balanco_estoque_item.%1 AS balanco_estoque_item_%1").arg(c);
        return QStringLiteral("SELECT ") + selecao.join(QStringLiteral(", "));
    }();
    return s;
}

BaseDtoFields baseDe(const Row& row, const QString& prefixo, const QString& colunaId)
{
    // A null id leaves b.id unset instead of turning it into an empty string, so a record without
    // an id can still be told from one with an id.
    BaseDtoFields b;
    const QVariant id = coluna(row, prefixo, colunaId);
    if (!id.isNull()) b.id = id.toString();
    b.dataHoraCriado = DbTime::fromVariant(coluna(row, prefixo, QStringLiteral("data_hora_criado")));
    b.dataHoraDeletado = DbTime::fromVariant(coluna(row, prefixo, QStringLiteral("data_hora_deletado")));
    b.dataHoraUltimaAlteracao = DbTime::fromVariant(coluna(row, prefixo, QStringLiteral("data_hora_ultima_alteracao")));
    return b;
}

// An item row of the count query, before its product is attached: kept small, as a list
// holds a hundred thousand of them.
struct ItemLido {
    BaseDtoFields base;
    double qtdEstoque = 0;
    double estoqueAnterior = 0;
    int produto = 0;  // in the list of the query's product ids
};

// The count's own columns (0 to 5 of selecaoBalanco) by position.
BalancoEstoqueDto balancoDe(const RowCursor& row)
{
    BalancoEstoqueDto b;
    b.base = CursorReader(row).base();
    // A NULL status is passed on as nullopt rather than as 0, leaving getByValue to decide what a
    // missing value means.
    b.status = StatusBalancoEstoque::getByValue(row.isNull(4) ? std::nullopt : std::optional<qint64>(row.integer(4)));
    b.grupos = GruposBalancoEstoqueJson::decode(row.text(5));
    return b;
}

// The product of an item whose product row is gone (or not read): a blank record holding only the id.
std::shared_ptr<const ProdutoDto> produtoSemRegistro(const std::optional<QString>& id)
{
    ProdutoDto p = ProdutoDto::novo();
    // Replaces whatever base novo() set, so that no generated id or date passes for data read from
    // the database.
    p.base = BaseDtoFields{};
    p.base.id = id;
    return std::make_shared<const ProdutoDto>(std::move(p));
}

}  // namespace

// ---- items ----

void BalancoEstoqueItemRepositoryLocal::create(Batch& batch) const { balancoEstoqueItemTable().create(batch); }

ColumnValues BalancoEstoqueItemRepositoryLocal::toMap(const BalancoEstoqueItemDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("qtd_estoque"), r.qtdEstoque});
    m.push_back({QStringLiteral("estoque_anterior"), r.estoqueAnterior});
    // The product is stored by id alone. Without an id a NULL is bound, which the NOT NULL rule on
    // id_produto refuses, so such an item cannot be written.
    const std::optional<QString>& idProduto = r.produto().base.id;
    m.push_back({QStringLiteral("id_produto"), idProduto ? QVariant(*idProduto) : QVariant()});
    m.push_back({QStringLiteral("id_balanco_estoque"), r.idBalancoEstoque});
    return m;
}

BalancoEstoqueItemDto BalancoEstoqueItemRepositoryLocal::fromMap(const Row& row) const
{
    BalancoEstoqueItemDto i;
    i.base = baseDe(row, kPrefixoItem, QStringLiteral("id_balanco_estoque_item"));
    i.qtdEstoque = coluna(row, kPrefixoItem, QStringLiteral("qtd_estoque")).toDouble();
    i.estoqueAnterior = coluna(row, kPrefixoItem, QStringLiteral("estoque_anterior")).toDouble();
    i.idBalancoEstoque = coluna(row, kPrefixoItem, QStringLiteral("id_balanco_estoque")).toString();
    const QVariant idProduto = coluna(row, kPrefixoItem, QStringLiteral("id_produto"));
    // A single row has no product data beyond the id, so the item gets a blank product carrying
    // just that. getFull is the path that attaches loaded products.
    i.setProduto(produtoSemRegistro(idProduto.isNull() ? std::nullopt : std::optional<QString>(idProduto.toString())));
    return i;
}

void BalancoEstoqueItemRepositoryLocal::validate(const BalancoEstoqueItemDto& r, bool) const
{
    // Zero passes, since a product may be counted as out of stock, while -0.5 is refused. The
    // message takes the product's description, or an empty text when it has none.
    if (r.qtdEstoque < 0)
        throw AppException(QStringLiteral("A quantidade de estoque do produto \"%1\" deve ser maior ou igual a zero.")
                               .arg(r.produto().descricao.value_or(QString())));
}

// ---- counts ----

BalancoEstoqueRepositoryLocal::BalancoEstoqueRepositoryLocal()
    : itens_(std::make_shared<BalancoEstoqueItemRepositoryLocal>()), produtos_(std::make_shared<ProdutoRepositoryLocal>())
{
    // The same object is kept in itens_ and listed among the base class's children, which is how
    // the parent code reaches the items table.
    children_.push_back(itens_);
}

BalancoEstoqueRepositoryLocal::~BalancoEstoqueRepositoryLocal() = default;

void BalancoEstoqueRepositoryLocal::create(Batch& batch) const { balancoEstoqueTable().create(batch); }

void BalancoEstoqueRepositoryLocal::createTrigger(Batch& batch) { createBalancoEstoqueTriggers(batch); }

std::vector<GrupoBalancoEstoqueDto> BalancoEstoqueRepositoryLocal::gruposGravados(const std::vector<GrupoBalancoEstoqueDto>& grupos)
{
    std::vector<GrupoBalancoEstoqueDto> out;
    for (const GrupoBalancoEstoqueDto& g : grupos)
        if (!(g.id == QLatin1String(kIdGrupoTodos) && g.descricao.toLower() == QStringLiteral("todos"))) out.push_back(g);
    return out;
}

ColumnValues BalancoEstoqueRepositoryLocal::toMap(const BalancoEstoqueDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("status"), StatusBalancoEstoque::value(r.status)});
    m.push_back({QStringLiteral("grupos"), GruposBalancoEstoqueJson::encode(gruposGravados(r.grupos))});
    return m;
}

BalancoEstoqueDto BalancoEstoqueRepositoryLocal::fromMap(const Row& row) const
{
    BalancoEstoqueDto b;
    b.base = baseDe(row, kPrefixoBalanco, QStringLiteral("id_balanco_estoque"));
    const QVariant status = coluna(row, kPrefixoBalanco, QStringLiteral("status"));
    b.status = StatusBalancoEstoque::getByValue(status.isNull() ? std::nullopt : std::optional<qint64>(status.toLongLong()));
    b.grupos = GruposBalancoEstoqueJson::decode(coluna(row, kPrefixoBalanco, QStringLiteral("grupos")).toString());
    return b;
}

// Only live items count: a count whose items are all marked deleted would be stored and then
// never read back (getFull leaves out counts without a live item row).
void BalancoEstoqueRepositoryLocal::validate(const BalancoEstoqueDto& r, bool) const
{
    // A count being deleted needs no live item; without this return, one whose items are already
    // marked deleted could not be deleted itself.
    if (r.base.isDeleted()) return;
    const bool temItem = std::any_of(r.itens.begin(), r.itens.end(), [](const BalancoEstoqueItemDto& i) { return !i.base.isDeleted(); });
    if (!temItem) throw AppException(QStringLiteral("O balanço de estoque deve conter pelo menos um item."));
}

std::vector<BalancoEstoqueDto> BalancoEstoqueRepositoryLocal::getFull(const QueryOptions& options,
                                                                      const std::function<bool(const BalancoEstoqueDto&)>& test) const
{
    // Conditions are split in two: internas filter counts inside the subquery, before LIMIT and
    // OFFSET, and externas filter the joined rows. Limiting the joined rows instead would cut a
    // count's items off halfway.
    QStringList internas;
    QStringList externas;
    QVariantList args = options.whereArgs;
    if (!options.deleted) internas << QStringLiteral("balanco_estoque.data_hora_deletado IS NULL");
    if (!options.where.trimmed().isEmpty()) externas << options.where;
    // For a count without items the LEFT JOIN yields one row of NULL item columns, which passes
    // this test, so the count stays. If its items are all deleted, each joined row fails and the
    // count drops out.
    if (!options.deleted) externas << QStringLiteral("balanco_estoque_item.data_hora_deletado IS NULL");
    if (options.id) {
        externas << QStringLiteral("balanco_estoque.id_balanco_estoque = ?");
        // Bound after the caller's arguments because its placeholder comes after the caller's
        // condition in the SQL. The inner conditions have no placeholders, so they don't disturb
        // this order.
        args << *options.id;
    }
    QString sub = QStringLiteral("SELECT * FROM balanco_estoque");
    if (!internas.isEmpty()) sub += QStringLiteral(" WHERE ") + internas.join(QStringLiteral(" AND "));
    sub += QStringLiteral(" ORDER BY balanco_estoque.data_hora_criado DESC");
    // SQLite accepts OFFSET only after a LIMIT, and a negative limit means no limit: an offset of
    // 20 alone gives LIMIT -1 OFFSET 20.
    if (options.limit || options.offset) sub += QStringLiteral(" LIMIT %1").arg(options.limit.value_or(-1));
    if (options.offset) sub += QStringLiteral(" OFFSET %1").arg(*options.offset);

    QString sql = selecaoBalanco() + QStringLiteral(" FROM (") + sub +
                  QStringLiteral(") AS balanco_estoque LEFT JOIN balanco_estoque_item ON "
                                 "balanco_estoque_item.id_balanco_estoque = balanco_estoque.id_balanco_estoque");
    if (!externas.isEmpty()) sql += QStringLiteral(" WHERE ") + externas.join(QStringLiteral(" AND "));
    // Sorted again because SQL doesn't promise that a join keeps the order of its subquery.
    sql += QStringLiteral(" ORDER BY balanco_estoque.data_hora_criado DESC, balanco_estoque_item.data_hora_criado DESC");

    // Inside a transaction the read uses that transaction's connection and so sees its uncommitted
    // writes. Otherwise shared keeps the database object alive for as long as db refers to it.
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    std::vector<BalancoEstoqueDto> balancos;
    // Per count, its item rows as read; they become items once their products are known.
    std::vector<std::vector<ItemLido>> lidos;
    // Maps a count's id to its index in both balancos and lidos. Rows of one count need not be
    // adjacent: two counts created at the same instant are then ordered by item date, so their
    // rows can alternate.
    QHash<QString, size_t> posicao;
    // The products' ids in the order first met ("" for an item without one), and where each is.
    QStringList ids;
    std::vector<std::optional<QString>> idsLidos;
    QHash<QString, int> indiceProduto;
    HorasDaBase horasItem;
    // By position, in the order of selecaoBalanco: thousands of item rows per read.
    db.forEachCursor(sql, args, [&](const RowCursor& row) {
        const QString id = row.text(0);
        auto it = posicao.find(id);
        if (it == posicao.end()) {
            // The size before the push is the new count's index, and balancos and lidos grow
            // together so that one index fits both.
            it = posicao.insert(id, balancos.size());
            balancos.push_back(balancoDe(row));
            lidos.emplace_back();
        }
        // A null item id marks the row of a count without items: the count is already registered
        // above and ends up with an empty item list.
        if (row.isNull(6)) return;
        ItemLido i;
        // The item's base columns start at position 6, right after the count's own six.
        i.base = CursorReader(row, 6, &horasItem).base();
        i.qtdEstoque = row.real(10);
        i.estoqueAnterior = row.real(11);
        std::optional<QString> idProduto = row.optText(12);
        const QString chave = idProduto.value_or(QString());
        auto p = indiceProduto.find(chave);
        if (p == indiceProduto.end()) {
            p = indiceProduto.insert(chave, int(ids.size()));
            ids << chave;
            idsLidos.push_back(std::move(idProduto));
        }
        // Holds an index instead of the product, which isn't loaded yet. Items of products A, B
        // and A get 0, 1 and 0, and ids holds A and B once each.
        i.produto = *p;
        lidos[*it].push_back(std::move(i));
    });
    // One record per product, shared by its items across the counts.
    const QHash<QString, std::shared_ptr<const ProdutoDto>> carregados = carregarProdutos(ids, options.txn);
    // Filled in the order of ids, so the index saved in each ItemLido points straight at its
    // product.
    std::vector<std::shared_ptr<const ProdutoDto>> produtos;
    produtos.reserve(ids.size());
    for (qsizetype k = 0; k < ids.size(); ++k) {
        const auto p = carregados.constFind(ids[k]);
        // The blank record is built from idsLidos, not ids, so that an item without a product
        // keeps an unset id rather than an empty text.
        produtos.push_back(p == carregados.constEnd() ? produtoSemRegistro(idsLidos[size_t(k)]) : *p);
    }
    for (size_t k = 0; k < balancos.size(); ++k) {
        BalancoEstoqueDto& b = balancos[k];
        // The join matched on the count's id: its text is every item's parent id, shared.
        const QString idBalanco = b.base.id.value_or(QString());
        b.itens.reserve(lidos[k].size());
        for (ItemLido& lido : lidos[k]) {
            // Takes the base out of the light row and shares the product pointer, so many items of
            // one product hold a single record.
            b.itens.emplace_back(std::move(lido.base), produtos[size_t(lido.produto)]);
            BalancoEstoqueItemDto& i = b.itens.back();
            i.idBalancoEstoque = idBalanco;
            i.qtdEstoque = lido.qtdEstoque;
            i.estoqueAnterior = lido.estoqueAnterior;
        }
        // Swapping with an empty vector gives the memory back count by count, which clear() would
        // not, as it keeps the capacity. This limits how long light rows and finished items exist
        // side by side.
        std::vector<ItemLido>().swap(lidos[k]);
    }
    // Runs last so that test sees counts with their items and products. As LIMIT was applied
    // earlier, a limited read can return fewer counts than its limit.
    if (test) std::erase_if(balancos, [&](const BalancoEstoqueDto& b) { return !test(b); });
    return balancos;
}

QHash<QString, std::shared_ptr<const ProdutoDto>> BalancoEstoqueRepositoryLocal::carregarProdutos(const QStringList& ids,
                                                                                                   Transaction* txn) const
{
    QHash<QString, std::shared_ptr<const ProdutoDto>> produtos;
    // Splits the ids into groups of kIdsPorConsulta: 1200 ids give queries of 500, 500 and 200. An
    // empty list runs no query.
    for (qsizetype de = 0; de < ids.size(); de += kIdsPorConsulta) {
        const qsizetype n = std::min<qsizetype>(kIdsPorConsulta, ids.size() - de);
        QueryOptions o;
        QString marcas = QStringLiteral("?");
        for (qsizetype k = 1; k < n; ++k) marcas += QStringLiteral(",?");
        for (qsizetype k = 0; k < n; ++k) o.whereArgs << ids[de + k];
        o.where = QStringLiteral("produto.id_produto IN (") + marcas + QLatin1Char(')');
        // A count must still show a product deleted after it was made, so deleted records are
        // asked for as well.
        o.deleted = true;
        o.txn = txn;
        for (std::shared_ptr<const ProdutoDto>& p : produtos_->getFullCompartilhados(o))
            if (p->base.id) produtos.insert(*p->base.id, std::move(p));
    }
    return produtos;
}

std::vector<BalancoEstoqueDto> BalancoEstoqueRepositoryLocal::filtrar(const std::optional<QDateTime>& inicio,
                                                                      const std::optional<QDateTime>& fim,
                                                                      const std::optional<ProdutoDto>& produto,
                                                                      const std::vector<EnumStatusBalancoEstoque>& status) const
{
    // Equal dates are accepted, and both bounds below include their own instant. A missing bound
    // leaves that side of the period open.
    if (inicio && fim && *inicio > *fim) throw AppException(QStringLiteral("Data inicial deve ser menor ou igual a data final."));
    QStringList condicoes;
    // Each condition and its arguments are added in the same step, because the placeholders are
    // matched by position alone.
    QueryOptions o;
    if (inicio) {
        condicoes << QStringLiteral("balanco_estoque.data_hora_criado >= ?");
        o.whereArgs << DbTime::toText(*inicio);
    }
    if (fim) {
        condicoes << QStringLiteral("balanco_estoque.data_hora_criado <= ?");
        o.whereArgs << DbTime::toText(*fim);
    }
    if (!status.empty()) {
        QStringList marcas;
        // One placeholder per state: two states give IN (?, ?). An empty list skips the condition,
        // since it means no filter by state.
        for (EnumStatusBalancoEstoque s : status) {
            marcas << QStringLiteral("?");
            o.whereArgs << StatusBalancoEstoque::value(s);
        }
        condicoes << QStringLiteral("balanco_estoque.status IN (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (produto) {
        // This tests the joined item rows, so a count without the product disappears and a
        // matching one comes back with only that product's items. Such a partial count is unfit
        // for saving as the whole.
        condicoes << QStringLiteral("balanco_estoque_item.id_produto = ?");
        o.whereArgs << produto->base.id.value_or(QString());
    }
    o.where = condicoes.join(QStringLiteral(" AND "));
    return getFull(o);
}

BalancoEstoqueItemRepositoryLocal::BalancoEstoqueItemRepositoryLocal() = default;
BalancoEstoqueItemRepositoryLocal::~BalancoEstoqueItemRepositoryLocal() = default;

// These match the extern template declarations in the header, which stop other sources from
// instantiating the classes themselves. Removing one here would leave its users with unresolved
// symbols at link time.
template class BaseRepositoryLocal<BalancoEstoqueItemDto>;
template class BaseRepositoryLocal<BalancoEstoqueDto>;
template class EntityRepositoryLocal<BalancoEstoqueDto>;
template class ParentTableRepositoryLocal<BalancoEstoqueDto>;
template class ChildTableRepositoryLocal<BalancoEstoqueItemDto, BalancoEstoqueDto>;
