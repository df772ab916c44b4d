/*
 * Translates the settings record to and from its SQLite row. Writes go through toMap and reads
 * through fromMap, and both depend on the column names in the table definition that create uses.
 * The columns shared with other entities are left to baseToMap and baseFromMap, so only the
 * settings' own five are spelled out here.
 */
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"

#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_schema.h"
#include "shared/sqflite/table_schema.h"

void ConfigMesasComandasRepositoryLocal::create(Batch& batch) const { configMesasComandasTable().create(batch); }

ColumnValues ConfigMesasComandasRepositoryLocal::toMap(const ConfigMesasComandasDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("habilitado"), r.habilitado ? 1 : 0});
    // The enum is stored as its number, so renumbering its members would change the meaning of
    // rows already saved.
    m.push_back({QStringLiteral("tipo_atendimento"), static_cast<int>(r.tipoAtendimento)});
    m.push_back({QStringLiteral("pedir_localizacao"), r.pedirLocalizacaoComanda ? 1 : 0});
    m.push_back({QStringLiteral("limite_consumo_habilitado"), r.limiteConsumo.limiteConsumoHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("limite_consumo_valor"), r.limiteConsumo.valorLimiteConsumo});
    return m;
}

ConfigMesasComandasDto ConfigMesasComandasRepositoryLocal::fromMap(const Row& row) const
{
    // Only a stored 1 reads as true; null, 0 or another integer such as 2 gives false.
    const auto flag = [&](QStringView coluna) { return !row.isNull(coluna) && row.integer(coluna) == 1; };
    ConfigMesasComandasDto r;
    r.base = baseFromMap(row);
    r.habilitado = flag(u"habilitado");
    const QVariant tipo = row.value(u"tipo_atendimento");
    // A null column is passed on as nullopt, and an empty result from the lookup ends as mesas, so
    // reading the kind always yields a usable value.
    r.tipoAtendimento = EnumTipoAtendimentoConfigUtil::getByValue(tipo.isNull() ? std::nullopt : std::optional<qint64>(tipo.toLongLong()))
                            .value_or(EnumTipoAtendimentoConfig::mesas);
    r.pedirLocalizacaoComanda = flag(u"pedir_localizacao");
    r.limiteConsumo.limiteConsumoHabilitado = flag(u"limite_consumo_habilitado");
    r.limiteConsumo.valorLimiteConsumo = row.isNull(u"limite_consumo_valor") ? 0.0 : row.real(u"limite_consumo_valor");
    return r;
}

ConfigMesasComandasRepositoryLocal::ConfigMesasComandasRepositoryLocal() = default;
ConfigMesasComandasRepositoryLocal::~ConfigMesasComandasRepositoryLocal() = default;

// These definitions pair with the extern declarations in the header; without them the linker would
// miss the base class members.
template class BaseRepositoryLocal<ConfigMesasComandasDto>;
template class EntityRepositoryLocal<ConfigMesasComandasDto>;
template class SingleTableRepositoryLocal<ConfigMesasComandasDto>;
