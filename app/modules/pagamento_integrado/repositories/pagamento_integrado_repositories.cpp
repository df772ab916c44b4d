/*
 * Converts this device's record and the paired terminals' records to and from column values, and
 * refuses blank names and serials with an AppException. toMap and fromMap mirror each other: the
 * base helpers handle the shared columns, then each adds its own under literal names that must
 * also match the schema's table definitions. The table that create adds to a batch comes from
 * those same definitions. Explicit template instantiations at the end back the extern declarations
 * in the header.
 */
#include "modules/pagamento_integrado/repositories/pagamento_integrado_repositories.h"

#include "modules/pagamento_integrado/repositories/pagamento_integrado_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/table_schema.h"

void PagamentoIntegradoConfigRepositoryLocal::create(Batch& batch) const { pagamentoIntegradoConfigTable().create(batch); }

ColumnValues PagamentoIntegradoConfigRepositoryLocal::toMap(const PagamentoIntegradoConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nome_dispositivo"), r.nomeDispositivo});
    m.push_back({QStringLiteral("serial_dispositivo"), r.serialDispositivo});
    return m;
}

PagamentoIntegradoConfigDto PagamentoIntegradoConfigRepositoryLocal::fromMap(const Row& row) const
{
    PagamentoIntegradoConfigDto r;
    r.base = baseFromMap(row);
    r.nomeDispositivo = row.text(u"nome_dispositivo");
    r.serialDispositivo = row.text(u"serial_dispositivo");
    return r;
}

// The unnamed flag is ignored: records are held to the same rules whether or not they come from
// synchronization.
void PagamentoIntegradoConfigRepositoryLocal::validate(const PagamentoIntegradoConfigDto& r, bool) const
{
    // Trimming serves the test only: "  " is refused, while " Caixa 1 " passes and keeps its
    // spaces.
    if (r.nomeDispositivo.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o nome do dispositivo."));
    if (r.serialDispositivo.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o serial do dispositivo."));
}

void PagamentoIntegradoPOSRepositoryLocal::create(Batch& batch) const { pagamentoIntegradoPosTable().create(batch); }

ColumnValues PagamentoIntegradoPOSRepositoryLocal::toMap(const PagamentoIntegradoPOSDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nome"), r.nome});
    m.push_back({QStringLiteral("serial"), r.serial});
    // SQLite has no boolean type, so the flag is stored as 1 or 0.
    m.push_back({QStringLiteral("possui_pix"), r.possuiPixPos ? 1 : 0});
    return m;
}

PagamentoIntegradoPOSDto PagamentoIntegradoPOSRepositoryLocal::fromMap(const Row& row) const
{
    PagamentoIntegradoPOSDto r;
    r.base = baseFromMap(row);
    r.nome = row.text(u"nome");
    r.serial = row.text(u"serial");
    bool ok = false;
    // The conversion runs first and sets ok, which && reads afterwards. A stored 1 gives true; 0,
    // 2 or text that is not a number gives false.
    r.possuiPixPos = row.value(u"possui_pix").toLongLong(&ok) == 1 && ok;
    return r;
}

void PagamentoIntegradoPOSRepositoryLocal::validate(const PagamentoIntegradoPOSDto& r, bool) const
{
    if (r.nome.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o nome do POS."));
    if (r.serial.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o serial do POS."));
}

PagamentoIntegradoConfigRepositoryLocal::PagamentoIntegradoConfigRepositoryLocal() = default;
PagamentoIntegradoConfigRepositoryLocal::~PagamentoIntegradoConfigRepositoryLocal() = default;

PagamentoIntegradoPOSRepositoryLocal::PagamentoIntegradoPOSRepositoryLocal() = default;
PagamentoIntegradoPOSRepositoryLocal::~PagamentoIntegradoPOSRepositoryLocal() = default;

// These are the definitions that the header's extern lines rely on; removing one can leave other
// sources with unresolved symbols at link time.
template class BaseRepositoryLocal<PagamentoIntegradoConfigDto>;
template class BaseRepositoryLocal<PagamentoIntegradoPOSDto>;
template class EntityRepositoryLocal<PagamentoIntegradoConfigDto>;
template class EntityRepositoryLocal<PagamentoIntegradoPOSDto>;
template class SingleTableRepositoryLocal<PagamentoIntegradoConfigDto>;
template class SingleTableRepositoryLocal<PagamentoIntegradoPOSDto>;
