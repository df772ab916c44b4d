/*
 * Turns service fees into table rows and back, checks them, and lists them by name. toMap and
 * fromMap use the same column names and have to change together with taxaServicoTable(). Lookup by
 * name builds a filter and runs it through the getFull override.
 */
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_schema.h"
#include "shared/sqflite/table_schema.h"

void TaxaServicoRepositoryLocal::create(Batch& batch) const { taxaServicoTable().create(batch); }

ColumnValues TaxaServicoRepositoryLocal::toMap(const TaxaServicoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nome"), r.nome ? QVariant(*r.nome) : QVariant()});
    m.push_back({QStringLiteral("tipo"), static_cast<int>(r.tipo)});
    m.push_back({QStringLiteral("valor"), r.valor});
    m.push_back({QStringLiteral("obrigatoria"), r.obrigatoria ? 1 : 0});
    m.push_back({QStringLiteral("gorjeta"), r.gorjeta ? 1 : 0});
    return m;
}

TaxaServicoDto TaxaServicoRepositoryLocal::fromMap(const Row& row) const
{
    // toLongLong() gives 0 for a null variant, so null is passed on as nullopt to keep a missing
    // kind apart from a stored 0.
    const QVariant tipoLido = row.value(u"tipo");
    const auto tipo = EnumTipoTaxaServicoUtil::getByValue(tipoLido.isNull() ? std::nullopt : std::optional<qint64>(tipoLido.toLongLong()));
    if (!tipo) throw AppException(QStringLiteral("Tipo de taxa de serviço inválida"));
    TaxaServicoDto r;
    r.base = baseFromMap(row);
    r.nome = row.optText(u"nome");
    r.tipo = *tipo;
    r.valor = row.real(u"valor");
    // Only a stored 1 reads as true; a 2 would read as false.
    r.obrigatoria = row.integer(u"obrigatoria") == 1;
    r.gorjeta = row.integer(u"gorjeta") == 1;
    return r;
}

void TaxaServicoRepositoryLocal::validate(const TaxaServicoDto& r, bool) const
{
    if (!r.nome || r.nome->trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o nome para a taxa."));
    // Written as a negated comparison so that NaN, which is not greater than 0, is refused along
    // with zero and negative values.
    if (!(r.valor > 0)) throw AppException(QStringLiteral("O valor da taxa deve ser maior que zero."));
}

std::vector<TaxaServicoDto> TaxaServicoRepositoryLocal::getFull(const QueryOptions& options,
                                                                const std::function<bool(const TaxaServicoDto&)>& test) const
{
    QueryOptions o = options;
    // Replaces whatever order the caller put in the options.
    o.orderBy = QStringLiteral("nome ASC");
    return SingleTableRepositoryLocal<TaxaServicoDto>::getFull(o, test);
}

std::optional<TaxaServicoDto> TaxaServicoRepositoryLocal::getByDescription(const QString& nome, bool deleted) const
{
    QueryOptions o;
    o.where = QStringLiteral("nome = ?");
    o.whereArgs = {nome};
    o.deleted = deleted;
    auto rows = getFull(o);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

TaxaServicoRepositoryLocal::TaxaServicoRepositoryLocal() = default;
TaxaServicoRepositoryLocal::~TaxaServicoRepositoryLocal() = default;

// These match the extern template declarations in the header; without them the base class members
// would have no definition to link against.
template class BaseRepositoryLocal<TaxaServicoDto>;
template class EntityRepositoryLocal<TaxaServicoDto>;
template class SingleTableRepositoryLocal<TaxaServicoDto>;
