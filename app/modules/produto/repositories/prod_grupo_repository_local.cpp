/*
 * Stores product groups and their subgroups, and reads whole groups with one query. getFull joins
 * both tables and has SQLite glue each subgroup column into one text per group, then splits those
 * texts at separador() and rebuilds the subgroups by position. A group whose texts split into
 * unequal counts gets its subgroups from a second query. ColunaSubgrupo, the list in selectGrupo
 * and kNomes share one order and must change together. The group repository holds the subgroup
 * repository as its child, and clearing the marketplace ids runs through both in one transaction.
 */
#include "modules/produto/repositories/prod_grupo_repository_local.h"

#include "modules/produto/repositories/prod_grupo_schema.h"
#include "modules/produto/repositories/prod_subgrupo_schema.h"

namespace {
QVariant grupoText(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }
bool grupoVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
}  // namespace

void ProdSubgrupoRepositoryLocal::create(Batch& batch) const { prodSubgrupoTable().create(batch); }

// A new subgroup column has to be added here, in fromMap and in the table, and also to the grouped
// read: ColunaSubgrupo, selectGrupo, kNomes and the loop in getFull that fills the DTO.
ColumnValues ProdSubgrupoRepositoryLocal::toMap(const ProdSubgrupoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_prod_grupo"), grupoText(r.idProdGrupo)});
    m.push_back({QStringLiteral("descricao"), grupoText(r.descricao)});
    m.push_back({QStringLiteral("id_prod_subgrupo_ifood"), grupoText(r.idSubgrupoIFood)});
    m.push_back({QStringLiteral("id_item_pizza_ifood"), grupoText(r.idItemPizzaIFood)});
    m.push_back({QStringLiteral("id_item_product_pizza_ifood"), grupoText(r.idItemProductPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_tamanhos_pizza_ifood"), grupoText(r.idGrupoOpcoesTamanhosPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_massas_pizza_ifood"), grupoText(r.idGrupoOpcoesMassasPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_bordas_pizza_ifood"), grupoText(r.idGrupoOpcoesBordasPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_sabores_pizza_ifood"), grupoText(r.idGrupoOpcoesSaboresPizzaIFood)});
    return m;
}

ProdSubgrupoDto ProdSubgrupoRepositoryLocal::fromMap(const Row& row) const
{
    ProdSubgrupoDto s;
    s.base = baseFromMap(row);
    s.idProdGrupo = row.optText(u"id_prod_grupo");
    s.descricao = row.optText(u"descricao");
    s.idSubgrupoIFood = row.optText(u"id_prod_subgrupo_ifood");
    s.idItemPizzaIFood = row.optText(u"id_item_pizza_ifood");
    s.idItemProductPizzaIFood = row.optText(u"id_item_product_pizza_ifood");
    s.idGrupoOpcoesTamanhosPizzaIFood = row.optText(u"id_grupo_opcoes_tamanhos_pizza_ifood");
    s.idGrupoOpcoesMassasPizzaIFood = row.optText(u"id_grupo_opcoes_massas_pizza_ifood");
    s.idGrupoOpcoesBordasPizzaIFood = row.optText(u"id_grupo_opcoes_bordas_pizza_ifood");
    s.idGrupoOpcoesSaboresPizzaIFood = row.optText(u"id_grupo_opcoes_sabores_pizza_ifood");
    return s;
}

void ProdSubgrupoRepositoryLocal::validate(const ProdSubgrupoDto& r, bool sincronizacao) const
{
    // This comes first because the next check dereferences descricao, which must hold a value by
    // then.
    if (grupoVazio(r.descricao)) throw AppException(QStringLiteral("Campo descrição é obrigatório"));
    // Typed here it is refused (the grouped read splits at it); one already accepted by the
    // centralised base is stored, and its group is read apart.
    if (!sincronizacao && r.descricao->contains(ProdGrupoRepositoryLocal::separador()))
        throw AppException(QStringLiteral("A descrição do subgrupo não pode conter a sequência \"") +
                           ProdGrupoRepositoryLocal::separador() + QStringLiteral("\"."));
}

// Works on the caller's transaction and does not commit, so that the groups' ids and these are
// cleared together. With no WHERE, deleted subgroups are cleared too.
void ProdSubgrupoRepositoryLocal::removerTodosIdIFood(Transaction& txn)
{
    try {
        txn.db().execute(QStringLiteral(
            "UPDATE prod_subgrupo SET id_prod_subgrupo_ifood = NULL, id_item_pizza_ifood = NULL, "
            "id_item_product_pizza_ifood = NULL, id_grupo_opcoes_tamanhos_pizza_ifood = NULL, "
            "id_grupo_opcoes_massas_pizza_ifood = NULL, id_grupo_opcoes_bordas_pizza_ifood = NULL, "
            "id_grupo_opcoes_sabores_pizza_ifood = NULL"));
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Delete);
    }
}

// The subgroup repository is kept only as a child; removerTodosIdIFood finds it again by its type.
ProdGrupoRepositoryLocal::ProdGrupoRepositoryLocal() { children_.push_back(std::make_shared<ProdSubgrupoRepositoryLocal>()); }

void ProdGrupoRepositoryLocal::create(Batch& batch) const { prodGrupoTable().create(batch); }

ColumnValues ProdGrupoRepositoryLocal::toMap(const ProdGrupoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("descricao"), grupoText(r.descricao)});
    m.push_back({QStringLiteral("id_prod_grupo_ifood"), grupoText(r.idProdGrupoIFood)});
    return m;
}

ProdGrupoDto ProdGrupoRepositoryLocal::fromMap(const Row& row) const
{
    ProdGrupoDto g;
    g.base = baseFromMap(row);
    g.descricao = row.optText(u"descricao");
    g.idProdGrupoIFood = row.optText(u"id_prod_grupo_ifood");
    return g;
}

void ProdGrupoRepositoryLocal::validate(const ProdGrupoDto& r, bool) const
{
    // A description made only of spaces is refused like an absent one.
    if (grupoVazio(r.descricao)) throw AppException(QStringLiteral("Campo descrição é obrigatório"));
    // Deleted subgroups count: a group is never left without any row below it.
    if (r.prodSubgrupos.empty() && !r.base.isDeleted())
        throw AppException(QStringLiteral("Adicione pelo menos um subgrupo."));
}

// The query, the split and the subgroup validation take the separator from here, so they cannot
// disagree. It is placed in the SQL between single quotes and so must not contain one.
const QString& ProdGrupoRepositoryLocal::separador()
{
    static const QString sep = QStringLiteral("~!@#%^&*()?");
    return sep;
}

namespace {

// The joined subgroup texts, in the order fromMap splits them.
enum ColunaSubgrupo {
    sDescricao, sId, sIdIFood, sCriado, sAlterado, sDeletado, sPizza, sProductPizza, sTamanhos, sMassas, sBordas, sSabores,
    sTotal
};

// Builds the SELECT once and keeps it; getFull appends the WHERE, GROUP BY and LIMIT to a copy.
const QString& selectGrupo()
{
    static const QString sql = [] {
        const QString sep = QStringLiteral(", '") + ProdGrupoRepositoryLocal::separador() + QStringLiteral("') AS ");
        // group_concat skips NULLs, which would shift the later values to the wrong subgroup. With
        // ids a, b, c and marketplace ids x, NULL, z it would give two pieces for three subgroups;
        // with COALESCE it gives x, NULL, z, one for each.
        const auto nulo = [](const char* coluna) {
            return QStringLiteral("COALESCE(prod_subgrupo.") + QLatin1String(coluna) + QStringLiteral(", 'NULL')");
        };
        const QStringList partes{
            QStringLiteral("group_concat(prod_subgrupo.descricao") + sep + QStringLiteral("subgrupo_descricoes"),
            QStringLiteral("group_concat(prod_subgrupo.id_prod_subgrupo") + sep + QStringLiteral("subgrupo_ids"),
            QStringLiteral("group_concat(") + nulo("id_prod_subgrupo_ifood") + sep + QStringLiteral("subgrupo_ids_ifood"),
            QStringLiteral("group_concat(") + nulo("data_hora_criado") + sep + QStringLiteral("subgrupo_data_hora_criados"),
            QStringLiteral("group_concat(") + nulo("data_hora_ultima_alteracao") + sep + QStringLiteral("subgrupo_data_hora_alterados"),
            QStringLiteral("group_concat(") + nulo("data_hora_deletado") + sep + QStringLiteral("subgrupo_data_hora_deletados"),
            QStringLiteral("group_concat(") + nulo("id_item_pizza_ifood") + sep + QStringLiteral("subgrupo_id_item_pizza_ifood"),
            QStringLiteral("group_concat(") + nulo("id_item_product_pizza_ifood") + sep +
                QStringLiteral("subgrupo_id_item_product_pizza_ifood"),
            QStringLiteral("group_concat(") + nulo("id_grupo_opcoes_tamanhos_pizza_ifood") + sep +
                QStringLiteral("subgrupo_id_grupo_opcoes_tamanhos_pizza_ifood"),
            QStringLiteral("group_concat(") + nulo("id_grupo_opcoes_massas_pizza_ifood") + sep +
                QStringLiteral("subgrupo_id_grupo_opcoes_massas_pizza_ifood"),
            QStringLiteral("group_concat(") + nulo("id_grupo_opcoes_bordas_pizza_ifood") + sep +
                QStringLiteral("subgrupo_id_grupo_opcoes_bordas_pizza_ifood"),
            QStringLiteral("group_concat(") + nulo("id_grupo_opcoes_sabores_pizza_ifood") + sep +
                QStringLiteral("subgrupo_id_grupo_opcoes_sabores_pizza_ifood"),
        };
        // The LEFT JOIN keeps a group that has no subgroup row, with NULL aggregates. USING merges
        // the two id_prod_grupo columns, so the conditions can name that column without a table.
        return QStringLiteral("SELECT prod_grupo.*, ") + partes.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM prod_grupo LEFT JOIN prod_subgrupo USING (id_prod_grupo)");
    }();
    return sql;
}

// Times repeat across the subgroups of one read (a batch of saves shares its times): each text
// is parsed once.
class HorasGrupo {
public:
    std::optional<QDateTime> of(QStringView text)
    {
        // Empty text and the 'NULL' written by selectGrupo both mean no time.
        if (text.isEmpty() || text == u"NULL") return std::nullopt;
        const QString chave = text.toString();
        auto it = horas_.constFind(chave);
        if (it != horas_.constEnd()) return *it;
        // Bounds the memory of a large read: once more than 4096 texts are held, the next new one
        // empties the cache and it fills again. This costs repeated parsing, never a different
        // result.
        if (horas_.size() > 4096) horas_.clear();
        const std::optional<QDateTime> lida = DbTime::parse(chave);
        horas_.insert(chave, lida);
        return lida;
    }

private:
    QHash<QString, std::optional<QDateTime>> horas_;
};

// Undoes the COALESCE of selectGrupo. Unlike a time, an empty text stays present as an empty
// string.
std::optional<QString> textoOuNulo(QStringView v)
{
    if (v == u"NULL") return std::nullopt;
    return v.toString();
}

}  // namespace

// Builds the conditions, runs the grouped query, rebuilds the subgroups of each row, rereads the
// groups that could not be split, and last applies test. Placeholders and args must grow in the
// same order: the caller's own first, then the id.
std::vector<ProdGrupoDto> ProdGrupoRepositoryLocal::getFull(const QueryOptions& options,
                                                            const std::function<bool(const ProdGrupoDto&)>& test) const
{
    QStringList condicoes;
    QVariantList args;
    if (!options.where.trimmed().isEmpty()) {
        // The parentheses keep a caller's OR together: without them, "a = 1 OR b = 2" joined by
        // AND to the deletion test would let deleted rows through its first half.
        condicoes << QStringLiteral("(") + options.where + QLatin1Char(')');
        args = options.whereArgs;
    }
    // Applied to the joined rows, before grouping. A group with one live and one deleted subgroup
    // comes back with the live one; a group whose subgroups are all deleted has no row left and is
    // left out; one with no subgroup row passes, since its joined columns are NULL.
    if (!options.deleted)
        condicoes << QStringLiteral("prod_grupo.data_hora_deletado IS NULL AND prod_subgrupo.data_hora_deletado IS NULL");
    if (options.id) {
        condicoes << QStringLiteral("id_prod_grupo = ?");
        args << *options.id;
    }
    QString sql = selectGrupo();
    if (!condicoes.isEmpty()) sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" GROUP BY id_prod_grupo");
    if (options.limit || options.offset) {
        // The limit counts groups, as it applies after GROUP BY. SQLite accepts OFFSET only after
        // a LIMIT, and -1 means unlimited: an offset of 20 alone gives "LIMIT -1 OFFSET 20".
        sql += QStringLiteral(" LIMIT ") + QString::number(options.limit.value_or(-1));
        if (options.offset) sql += QStringLiteral(" OFFSET ") + QString::number(*options.offset);
    }

    // Holds the connection for the whole method, because db is only a reference to it. Inside a
    // transaction its own database is used, so the read sees what that transaction has written.
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    static const char16_t* const kNomes[sTotal] = {
        u"subgrupo_descricoes", u"subgrupo_ids", u"subgrupo_ids_ifood", u"subgrupo_data_hora_criados",
        u"subgrupo_data_hora_alterados", u"subgrupo_data_hora_deletados", u"subgrupo_id_item_pizza_ifood",
        u"subgrupo_id_item_product_pizza_ifood", u"subgrupo_id_grupo_opcoes_tamanhos_pizza_ifood",
        u"subgrupo_id_grupo_opcoes_massas_pizza_ifood", u"subgrupo_id_grupo_opcoes_bordas_pizza_ifood",
        u"subgrupo_id_grupo_opcoes_sabores_pizza_ifood"};
    HorasGrupo horas;
    std::vector<ProdGrupoDto> out;
    std::vector<size_t> refazer;
    db.forEachRow(sql, args, [&](const Row& row) {
        ProdGrupoDto g = fromMap(row);
        // The aggregates follow the group's own columns, in their order.
        const int primeira = static_cast<int>(prodGrupoTable().columns.size());
        const QVariant* ids = row.find(kNomes[sId], primeira + sId);
        // NULL ids mean that the join found no subgroup, and the group keeps an empty list.
        if (ids && !ids->isNull()) {
            // The pieces in partes are views into these strings, so textos must stay alive and
            // unchanged until the subgroups are built.
            QString textos[sTotal];
            QList<QStringView> partes[sTotal];
            for (int c = 0; c < sTotal; ++c) {
                const QVariant* v = row.find(kNomes[c], primeira + c);
                textos[c] = v ? v->toString() : QString();
                partes[c] = QStringView(textos[c]).split(separador());
            }
            // The ids set the expected count. Two subgroups, one with the separator inside its
            // description, give 2 ids but 3 descriptions; matching by position would then mix up
            // the subgroups.
            const qsizetype n = partes[sId].size();
            for (int c = 0; c < sTotal; ++c)
                if (partes[c].size() != n) {
                    // A text holding the separator: this group's subgroups are read on their own.
                    refazer.push_back(out.size());
                    // The index noted just before is the place g takes here. Indexes are kept, not
                    // pointers, because out may move its elements as it grows.
                    out.push_back(std::move(g));
                    return;
                }
            std::vector<ProdSubgrupoDto>& subgrupos = g.prodSubgrupos.items();
            subgrupos.reserve(static_cast<size_t>(n));
            for (qsizetype i = 0; i < n; ++i) {
                ProdSubgrupoDto s;
                s.base.id = partes[sId][i].toString();
                s.base.dataHoraCriado = horas.of(partes[sCriado][i]);
                s.base.dataHoraUltimaAlteracao = horas.of(partes[sAlterado][i]);
                s.base.dataHoraDeletado = horas.of(partes[sDeletado][i]);
                // Not among the joined texts, since the join already makes it equal to the group's
                // id.
                s.idProdGrupo = g.base.id;
                s.descricao = partes[sDescricao][i].toString();
                s.idSubgrupoIFood = textoOuNulo(partes[sIdIFood][i]);
                s.idItemPizzaIFood = textoOuNulo(partes[sPizza][i]);
                s.idItemProductPizzaIFood = textoOuNulo(partes[sProductPizza][i]);
                s.idGrupoOpcoesTamanhosPizzaIFood = textoOuNulo(partes[sTamanhos][i]);
                s.idGrupoOpcoesMassasPizzaIFood = textoOuNulo(partes[sMassas][i]);
                s.idGrupoOpcoesBordasPizzaIFood = textoOuNulo(partes[sBordas][i]);
                s.idGrupoOpcoesSaboresPizzaIFood = textoOuNulo(partes[sSabores][i]);
                subgrupos.push_back(std::move(s));
            }
        }
        out.push_back(std::move(g));
    });
    // Runs after the main query has finished. Only groups with at least one subgroup get here, so
    // an INNER JOIN is enough.
    if (!refazer.empty()) {
        // The same conditions, for one group: the same subgroup rows, whole.
        condicoes << QStringLiteral("id_prod_grupo = ?");
        const QString porGrupo = QStringLiteral("SELECT prod_subgrupo.* FROM prod_grupo INNER JOIN prod_subgrupo USING "
                                                "(id_prod_grupo) WHERE ") +
                                 condicoes.join(QStringLiteral(" AND "));
        const ProdSubgrupoRepositoryLocal subgrupos;
        for (size_t k : refazer) {
            QVariantList a = args;
            // The group id goes last, matching the condition just appended. When options.id was
            // given, the same id is simply tested twice.
            a << out[k].base.id.value_or(QString());
            db.forEachRow(porGrupo, a, [&](const Row& row) { out[k].prodSubgrupos.append(subgrupos.fromMap(row)); });
        }
    }
    // Must follow the reread, whose indexes into out would shift if groups were removed earlier.
    // It also follows the LIMIT: if 20 groups were read and test rejects 3, the caller gets 17.
    if (test) std::erase_if(out, [&](const ProdGrupoDto& g) { return !test(g); });
    return out;
}

// Groups and subgroups are cleared in one transaction, and the commit comes only after both. A
// statement that throws skips the commit, so one table is not saved without the other.
void ProdGrupoRepositoryLocal::removerTodosIdIFood()
{
    auto db = SQFLiteHelper::getDb();
    try {
        Transaction txn(*db);
        txn.db().execute(QStringLiteral("UPDATE prod_grupo SET id_prod_grupo_ifood = NULL"));
        // Children are held by a common base type that need not have this method, hence the cast;
        // a child of another type is passed over.
        for (const auto& child : children_)
            if (auto* subgrupos = dynamic_cast<ProdSubgrupoRepositoryLocal*>(child.get())) subgrupos->removerTodosIdIFood(txn);
        txn.commit();
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Delete);
    }
}

// Writes just the marketplace id and the change time, without touching the subgroups or running
// validate.
void ProdGrupoRepositoryLocal::updateIdIFood(const ProdGrupoDto& record)
{
    int n = 0;
    try {
        n = SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE prod_grupo SET id_prod_grupo_ifood = ?, data_hora_ultima_alteracao = ? WHERE id_prod_grupo = ?"),
            {repo_detail::idVariant(record.idProdGrupoIFood), DbTime::nowText(), repo_detail::idVariant(record.base.id)});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
    }
    // No row changed means that no group has this id, which is reported as an error instead of
    // passing as a success. The count is declared outside the try so that it can be tested here.
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

ProdSubgrupoRepositoryLocal::ProdSubgrupoRepositoryLocal() = default;
ProdSubgrupoRepositoryLocal::~ProdSubgrupoRepositoryLocal() = default;

ProdGrupoRepositoryLocal::~ProdGrupoRepositoryLocal() = default;

// These match the templates of both repositories, the subgroup one being instantiated as a child
// of ProdGrupoDto.
template class BaseRepositoryLocal<ProdGrupoDto>;
template class BaseRepositoryLocal<ProdSubgrupoDto>;
template class EntityRepositoryLocal<ProdGrupoDto>;
template class ParentTableRepositoryLocal<ProdGrupoDto>;
template class ChildTableRepositoryLocal<ProdSubgrupoDto, ProdGrupoDto>;
