/*
 * Maps stock entries to their SQLite rows and rebuilds them as whole objects. getFull reads
 * entries and items with one joined query, folds the rows into one DTO per entry, and leaves to
 * carregarReferencias the replacement of the id-only supplier, invoice and product placeholders by
 * full records. getByIdNotaFiscal is a filtered getFull, so it pays for the same loading.
 * getEntradasSimple takes another path: SQL does the totals and the rows go straight into list
 * DTOs. fromMap, the two column lists and the "entrada_" and "entrada_item_" aliases depend on
 * each other and have to change together.
 */
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"

#include <QHash>
#include <QSet>

#include "modules/estoque/submodules/entrada/repositories/entrada_item_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_schema.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

// The joined query of getFull yields "entrada_data_hora", a plain SELECT yields "data_hora";
// trying both lets fromMap serve either row. A column present under neither name gives a null
// QVariant, which fromMap takes as no value.
QVariant colunaEntrada(const Row& row, const QString& nome)
{
    if (const QVariant* v = row.find(QStringLiteral("entrada_") + nome)) return *v;
    if (const QVariant* v = row.find(nome)) return *v;
    return {};
}

// Columns getFull selects from entrada. A column that fromMap reads but this list lacks would come
// back null from the joined query, and for data_hora that means an exception.
const QStringList& colunasEntrada()
{
    static const QStringList c = {QStringLiteral("id_entrada"),
                                  QStringLiteral("data_hora_criado"),
                                  QStringLiteral("data_hora_deletado"),
                                  QStringLiteral("data_hora_ultima_alteracao"),
                                  QStringLiteral("id_fornecedor"),
                                  QStringLiteral("id_nota_fiscal_compra"),
                                  QStringLiteral("tipo_entrada"),
                                  QStringLiteral("data_hora")};
    return c;
}

// Item columns getFull selects. Several names, such as id_entrada and data_hora_criado, also exist
// in entrada, hence the separate list and alias prefix.
const QStringList& colunasItem()
{
    static const QStringList c = {QStringLiteral("id_entrada_item"),
                                  QStringLiteral("data_hora_criado"),
                                  QStringLiteral("data_hora_deletado"),
                                  QStringLiteral("data_hora_ultima_alteracao"),
                                  QStringLiteral("quantidade"),
                                  QStringLiteral("preco_custo"),
                                  QStringLiteral("preco_custo_total"),
                                  QStringLiteral("numero_item_nota_fiscal"),
                                  QStringLiteral("id_produto"),
                                  QStringLiteral("id_entrada")};
    return c;
}

// Loads the records of `ids`, at most `EntradaRepositoryLocal::kIdsPorConsulta` bound per query.
template <typename T, typename Load>
QHash<QString, T> carregarPorIds(const QStringList& ids, const QString& coluna, Load&& load)
{
    QHash<QString, T> out;
    // 1200 ids make three queries, with 500, 500 and 200 marks. With no ids the loop does not run
    // and no query is sent.
    for (qsizetype from = 0; from < ids.size(); from += EntradaRepositoryLocal::kIdsPorConsulta) {
        const qsizetype n = std::min<qsizetype>(EntradaRepositoryLocal::kIdsPorConsulta, ids.size() - from);
        QueryOptions o;
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i) {
            marks << QStringLiteral("?");
            o.whereArgs << ids[from + i];
        }
        o.where = coluna + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        // Soft-deleted records count too: an id that is not found makes carregarReferencias drop
        // the reference, so an old entry would lose its supplier once that supplier was deleted.
        o.deleted = true;
        for (T& r : load(o))
            if (r.base.id) out.insert(*r.base.id, std::move(r));
    }
    return out;
}

// Keeps the first occurrence of each id, so a product used by forty items is bound once. The set
// answers the duplicate test, the list keeps the order for slicing into queries.
void adicionarId(const std::optional<QString>& id, QStringList& lista, QSet<QString>& vistos)
{
    if (!id || vistos.contains(*id)) return;
    vistos.insert(*id);
    lista << *id;
}

}  // namespace

EntradaRepositoryLocal::EntradaRepositoryLocal()
    : itens_(std::make_shared<EntradaItemRepositoryLocal>()),
      notas_(std::make_shared<NotaFiscalCompraRepositoryLocal>()),
      fornecedores_(std::make_shared<FornecedorRepositoryLocal>()),
      produtos_(std::make_shared<ProdutoRepositoryLocal>())
{
    // The same object serves as child table here and as the reader of item rows in getFull.
    children_.push_back(itens_);
}

EntradaRepositoryLocal::~EntradaRepositoryLocal() = default;

void EntradaRepositoryLocal::create(Batch& batch) const { entradaTable().create(batch); }

// Of the supplier and the invoice only the id is written, or null when there is none. The items
// have no column here; they live in entrada_item.
ColumnValues EntradaRepositoryLocal::toMap(const EntradaDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_fornecedor"),
                 r.fornecedor && r.fornecedor->base.id ? QVariant(*r.fornecedor->base.id) : QVariant()});
    m.push_back({QStringLiteral("id_nota_fiscal_compra"),
                 r.notaFiscalCompra && r.notaFiscalCompra->base.id ? QVariant(*r.notaFiscalCompra->base.id) : QVariant()});
    m.push_back({QStringLiteral("tipo_entrada"), static_cast<int>(r.tipoEntrada)});
    m.push_back({QStringLiteral("data_hora"), DbTime::toText(r.dataHora)});
    return m;
}

// Supplier and invoice come out as placeholders carrying just their id, since the row holds no
// more. A missing date or an unknown type throws instead of getting a default, which also aborts
// the getFull that was reading the row.
EntradaDto EntradaRepositoryLocal::fromMap(const Row& row) const
{
    EntradaDto e;
    const QVariant id = colunaEntrada(row, QStringLiteral("id_entrada"));
    e.base.id = id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
    e.base.dataHoraCriado = DbTime::fromVariant(colunaEntrada(row, QStringLiteral("data_hora_criado")));
    e.base.dataHoraDeletado = DbTime::fromVariant(colunaEntrada(row, QStringLiteral("data_hora_deletado")));
    e.base.dataHoraUltimaAlteracao = DbTime::fromVariant(colunaEntrada(row, QStringLiteral("data_hora_ultima_alteracao")));
    const std::optional<QDateTime> dataHora = DbTime::fromVariant(colunaEntrada(row, QStringLiteral("data_hora")));
    if (!dataHora) throw AppException(QStringLiteral("Data e hora da entrada não informada."));
    e.dataHora = *dataHora;
    const QVariant idFornecedor = colunaEntrada(row, QStringLiteral("id_fornecedor"));
    if (!idFornecedor.isNull()) {
        FornecedorDto f;
        f.base.id = idFornecedor.toString();
        e.fornecedor = std::move(f);
    }
    const QVariant idNota = colunaEntrada(row, QStringLiteral("id_nota_fiscal_compra"));
    if (!idNota.isNull()) e.notaFiscalCompra = NotaFiscalCompraDto::novo(idNota.toString());
    const QVariant tipo = colunaEntrada(row, QStringLiteral("tipo_entrada"));
    const auto t = tipoEntradaByValue(tipo.isNull() ? std::nullopt : std::optional<qint64>(tipo.toLongLong()));
    if (!t) throw AppException(QStringLiteral("Tipo de entrada desconhecido: %1").arg(tipo.toString()));
    e.tipoEntrada = *t;
    return e;
}

// A deleted entry skips the checks, so an incomplete one can still be deleted. A manual entry
// needs a supplier and at least one item that is not deleted; one of type notaFiscalCompra passes
// without either. The second parameter has no influence.
void EntradaRepositoryLocal::validate(const EntradaDto& r, bool) const
{
    if (r.base.isDeleted()) return;
    if (r.tipoEntrada == EnumTipoEntrada::manual && !r.fornecedor)
        throw AppException(QStringLiteral("Informe um fornecedor para a entrada manual."));
    if (r.tipoEntrada == EnumTipoEntrada::notaFiscalCompra) return;
    const bool temItem = std::any_of(r.itens.begin(), r.itens.end(), [](const EntradaItemDto& i) { return !i.base.isDeleted(); });
    if (!temItem) throw AppException(QStringLiteral("Informe pelo menos um item na entrada manual."));
}

std::vector<EntradaDto> EntradaRepositoryLocal::getFull(const QueryOptions& options,
                                                        const std::function<bool(const EntradaDto&)>& test) const
{
    // Paging sits in a subquery over entrada alone. On the joined rows, LIMIT 10 would count
    // items, and an entry with three items would use up three of the ten.
    QString subconsulta = QStringLiteral("SELECT * FROM entrada");
    if (!options.deleted) subconsulta += QStringLiteral(" WHERE entrada.data_hora_deletado IS NULL");
    subconsulta += QStringLiteral(" ORDER BY entrada.data_hora DESC");
    // SQLite accepts OFFSET only after LIMIT, and a negative limit means none: offset 20 alone
    // becomes "LIMIT -1 OFFSET 20".
    if (options.limit || options.offset) subconsulta += QStringLiteral(" LIMIT %1").arg(options.limit.value_or(-1));
    if (options.offset) subconsulta += QStringLiteral(" OFFSET %1").arg(*options.offset);

    QStringList condicoes;
    QVariantList args = options.whereArgs;
    if (!options.where.trimmed().isEmpty()) condicoes << options.where;
    // An entry without item rows passes this test, because the LEFT JOIN fills its item columns
    // with NULL.
    if (!options.deleted) condicoes << QStringLiteral("entrada_item.data_hora_deletado IS NULL");
    if (options.id) {
        // The caller's arguments are already in args and its condition comes first in the SQL, so
        // the id must be appended after them to match its question mark.
        condicoes << QStringLiteral("entrada.id_entrada = ?");
        args << *options.id;
    }

    QStringList selecao;
    for (const QString& c : colunasEntrada()) selecao << QStringLiteral("entrada.%1 AS entrada_%1").arg(c);
    for (const QString& c : colunasItem()) selecao << QStringLiteral("entrada_item.%1 AS entrada_item_%1").arg(c);
    QString sql = QStringLiteral("SELECT ") + selecao.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + subconsulta +
                  QStringLiteral(") AS entrada LEFT JOIN entrada_item ON entrada_item.id_entrada = entrada.id_entrada");
    if (!condicoes.isEmpty()) sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    // The order is stated again because SQL does not promise that a subquery's order survives the
    // join. Items follow by creation time.
    sql += QStringLiteral(" ORDER BY entrada.data_hora DESC, entrada_item.data_hora_criado ASC");

    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    // Inside a transaction the query runs on that transaction's database, and getDb is not called.
    Database& db = options.txn ? options.txn->db() : *shared;
    std::vector<EntradaDto> entradas;
    // Maps an entry id to its index in entradas. An index stays valid when push_back reallocates
    // the vector, where a pointer would not. Rows A/item1, A/item2, B/NULL give two entries, A
    // with two items and B with none, in query order.
    QHash<QString, size_t> posicao;
    db.forEachRow(sql, args, [&](const Row& row) {
        const QString id = row.value(u"entrada_id_entrada").toString();
        auto it = posicao.find(id);
        if (it == posicao.end()) {
            it = posicao.insert(id, entradas.size());
            entradas.push_back(fromMap(row));
        }
        // A null item id marks an entry for which the join found no item; reading it would add an
        // empty item.
        if (!row.isNull(u"entrada_item_id_entrada_item")) entradas[*it].itens.push_back(itens_->fromMap(row));
    });
    carregarReferencias(entradas, options.txn);
    // Runs after the references are loaded, so the test can look at supplier, invoice and product
    // data. It also runs after paging, so a page may hold fewer entries than the limit.
    if (test) std::erase_if(entradas, [&](const EntradaDto& e) { return !test(e); });
    return entradas;
}

// Works in three passes: collect the distinct ids of all entries, load each kind in batches, then
// copy the records over the placeholders. This keeps the number of queries tied to distinct ids,
// not to entries or items. A reference whose record is not found is reset, so callers must expect
// an entry without supplier or an item without product.
void EntradaRepositoryLocal::carregarReferencias(std::vector<EntradaDto>& entradas, Transaction* txn) const
{
    QStringList idsNotas, idsFornecedores, idsProdutos;
    QSet<QString> vistosNotas, vistosFornecedores, vistosProdutos;
    for (const EntradaDto& e : entradas) {
        if (e.notaFiscalCompra) adicionarId(e.notaFiscalCompra->base.id, idsNotas, vistosNotas);
        if (e.fornecedor) adicionarId(e.fornecedor->base.id, idsFornecedores, vistosFornecedores);
        for (const EntradaItemDto& i : e.itens)
            if (i.produto) adicionarId(i.produto->base.id, idsProdutos, vistosProdutos);
    }
    // Takes the options by value, so the transaction is set on a copy; the references are then
    // read in the same transaction as the entries.
    const auto comTxn = [txn](QueryOptions o) {
        o.txn = txn;
        return o;
    };
    const auto notas = carregarPorIds<NotaFiscalCompraDto>(idsNotas, QStringLiteral("id_nota_fiscal_compra"), [&](const QueryOptions& o) {
        return notas_->getAll(comTxn(o));
    });
    const auto fornecedores = carregarPorIds<FornecedorDto>(
        idsFornecedores, QStringLiteral("fornecedor.id_fornecedor"), [&](const QueryOptions& o) { return fornecedores_->getAll(comTxn(o)); });
    const auto produtos = carregarPorIds<ProdutoDto>(idsProdutos, QStringLiteral("produto.id_produto"),
                                                     [&](const QueryOptions& o) { return produtos_->getFull(comTxn(o)); });
    for (EntradaDto& e : entradas) {
        if (e.notaFiscalCompra) {
            auto it = notas.find(e.notaFiscalCompra->base.id.value_or(QString()));
            if (it == notas.end()) e.notaFiscalCompra.reset();
            else e.notaFiscalCompra = *it;
        }
        if (e.fornecedor) {
            auto it = fornecedores.find(e.fornecedor->base.id.value_or(QString()));
            if (it == fornecedores.end()) e.fornecedor.reset();
            else e.fornecedor = *it;
        }
        for (EntradaItemDto& i : e.itens) {
            if (!i.produto) continue;
            auto it = produtos.find(i.produto->base.id.value_or(QString()));
            if (it == produtos.end()) i.produto.reset();
            else i.produto = *it;
        }
    }
}

// No limit is set on purpose of correctness: getFull pages before it applies `where`, so a limit
// of 1 would test just the newest entry of the table. If several entries match, the one with the
// latest data_hora is returned.
std::optional<EntradaDto> EntradaRepositoryLocal::getByIdNotaFiscal(const QString& idNotaFiscal, Transaction* txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_nota_fiscal_compra = ?");
    o.whereArgs = {idNotaFiscal};
    o.txn = txn;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<EntradaSimpleDto> EntradaRepositoryLocal::getEntradasSimple(const std::optional<QDateTime>& dataInicial,
                                                                        const std::optional<QDateTime>& dataFinal,
                                                                        const std::optional<QString>& idFornecedor,
                                                                        EnumTipoEntrada tipoEntrada) const
{
    // Equal bounds are accepted and select that single instant.
    if (dataInicial && dataFinal && *dataInicial > *dataFinal)
        throw AppException(QStringLiteral("Data inicial deve ser menor ou igual a data final."));
    QStringList condicoes;
    QVariantList args;
    if (dataInicial) {
        // The bounds pass through the same DbTime::toText that toMap uses for the column, so the
        // comparison is between texts written alike.
        condicoes << QStringLiteral("entrada.data_hora >= ?");
        args << DbTime::toText(*dataInicial);
    }
    if (dataFinal) {
        condicoes << QStringLiteral("entrada.data_hora <= ?");
        args << DbTime::toText(*dataFinal);
    }
    // A blank supplier id means no supplier filter.
    if (idFornecedor && !idFornecedor->trimmed().isEmpty()) {
        condicoes << QStringLiteral("fornecedor.id_fornecedor = ?");
        args << *idFornecedor;
    }
    condicoes << QStringLiteral("entrada.tipo_entrada = ?");
    args << static_cast<int>(tipoEntrada);
    condicoes << QStringLiteral("entrada.data_hora_deletado IS NULL") << QStringLiteral("entrada_item.data_hora_deletado IS NULL");
    // The INNER JOIN leaves out entries without a supplier, while the LEFT JOIN keeps those
    // without items. Grouping by the entry id gives one row per entry, with the total summed over
    // its live items and rounded once at the end.
    const QString sql =
        QStringLiteral("SELECT entrada.id_entrada, entrada.data_hora, fornecedor.nome_fantasia, "
                       "ROUND(SUM(entrada_item.preco_custo_total), 2) AS valor_total FROM entrada "
                       "INNER JOIN fornecedor USING (id_fornecedor) LEFT JOIN entrada_item USING (id_entrada) WHERE ") +
        condicoes.join(QStringLiteral(" AND ")) +
        QStringLiteral(" GROUP BY entrada.id_entrada, entrada.data_hora, fornecedor.nome_fantasia ORDER BY entrada.data_hora DESC");
    std::vector<EntradaSimpleDto> out;
    // By position, in the order of the SELECT: the whole list is read on every filter.
    SQFLiteHelper::getDb()->forEachCursor(sql, args, [&](const RowCursor& row) {
        // The numbers 0 to 3 are positions in the SELECT above; moving a column there means
        // changing them here. An unreadable date becomes an invalid QDateTime, where fromMap would
        // throw.
        EntradaSimpleDto s;
        s.idEntrada = row.text(0);
        s.dataHora = DbTime::fromCursor(row, 1).value_or(QDateTime());
        s.nomeFantasia = row.text(2);
        s.valorTotal = row.real(3);
        out.push_back(std::move(s));
    });
    return out;
}

// The header declares these instantiations extern, which stops other translation units from
// generating them; without the definitions here the program would not link.
template class BaseRepositoryLocal<EntradaDto>;
template class EntityRepositoryLocal<EntradaDto>;
template class ParentTableRepositoryLocal<EntradaDto>;
