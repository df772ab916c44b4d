/*
 * Reads and writes the settings row and the per-state defaults. Whole records pass through the
 * bound tables of the schema, with toMap and fromMap adjusting the creation time and the theme.
 * Two single-column updates bypass the record: one uses the shared database, the other the
 * caller's transaction.
 */
#include "modules/app_config/app_config_repository_local.h"

ColumnValues AppConfigRepositoryLocal::toMap(const AppConfigDto& r) const
{
    ColumnValues m = AppConfigSchema::table().toMap(r);
    // Only the outgoing map is changed; the record passed in still has no creation time
    // afterwards.
    if (!r.base.dataHoraCriado)
        for (auto& [column, value] : m)
            if (column == u"data_hora_criado") value = DbTime::nowText();
    return m;
}

AppConfigDto AppConfigRepositoryLocal::fromMap(const Row& row) const
{
    AppConfigDto r = AppConfigSchema::table().fromMap(row);
    const char16_t* colours[] = {u"primary_color", u"secondary_color", u"font_color", u"font_in_primary_color",
                                 u"font_in_secondary_color"};
    // One null among the six columns makes the theme incomplete, for example a name and four
    // colours without the fifth. The record then keeps the theme it already had, because the bound
    // columns have no reader for it.
    bool complete = !row.isNull(u"app_name");
    for (const char16_t* c : colours) complete = complete && !row.isNull(QStringView(c));
    if (complete) {
        auto colour = [&](const char16_t* c) { return static_cast<QRgb>(row.integer(QStringView(c))); };
        // Filled by position: the name, then the colours in the order of the array above.
        // Reordering that array would swap colours without a compile error.
        r.customizacaoApp = {row.text(u"app_name"), colour(colours[0]), colour(colours[1]), colour(colours[2]),
                             colour(colours[3]), colour(colours[4])};
    }
    return r;
}

void AppConfigRepositoryLocal::saveExibirProdutosPDVEmGrid(bool value)
{
    try {
        // Writes this column and the change time alone, so the other settings are not overwritten
        // with values from a record loaded earlier.
        SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE app_config SET exibir_produtos_pdv_em_grid = ?, data_hora_ultima_alteracao = ?"),
            {value ? 1 : 0, DbTime::nowText()});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), value ? QStringLiteral("true") : QStringLiteral("false"),
                                 Operacao::Update);
    }
}

void AppConfigFonteNcm::salvarFonteNcm(const QString& fonteNcm, Transaction& txn)
{
    try {
        // Runs on the transaction's own connection, so the source text is committed or rolled back
        // together with the caller's other work.
        const int n = txn.db().execute(
            QStringLiteral("UPDATE app_config SET fonte_ncm = ?, data_hora_ultima_alteracao = ? WHERE data_hora_deletado IS NULL"),
            {fonteNcm, DbTime::nowText()});
        // An UPDATE that matches no row is not an SQL error, so the count is checked to report a
        // missing or deleted settings row.
        if (n == 0) throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("app_config"), std::nullopt, Operacao::Update);
    }
}

AppConfigRepositoryLocal::AppConfigRepositoryLocal() = default;
AppConfigRepositoryLocal::~AppConfigRepositoryLocal() = default;

AppConfigDefaultUfRepositoryLocal::AppConfigDefaultUfRepositoryLocal() = default;
AppConfigDefaultUfRepositoryLocal::~AppConfigDefaultUfRepositoryLocal() = default;

// The header declares the templates for these two records as extern, which stops other units from
// instantiating them. These definitions supply the code; without them the program would not link.
template class BaseRepositoryLocal<AppConfigDefaultUfDto>;
template class BaseRepositoryLocal<AppConfigDto>;
template class EntityRepositoryLocal<AppConfigDefaultUfDto>;
template class EntityRepositoryLocal<AppConfigDto>;
template class SingleTableRepositoryLocal<AppConfigDefaultUfDto>;
template class SingleTableRepositoryLocal<AppConfigDto>;
