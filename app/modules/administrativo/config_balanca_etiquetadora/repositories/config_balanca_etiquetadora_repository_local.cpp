/*
 * Translates the label scale's settings between the record and its table row, and creates the
 * table from its schema. toMap and fromMap mirror each other: a column added to one has to be
 * added to the other and to the schema. Writing stores enums as their numbers, while reading
 * checks those numbers and throws on an unknown one.
 */
#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_repository_local.h"

#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/table_schema.h"

void ConfigBalancaEtiquetadoraRepositoryLocal::create(Batch& batch) const { configBalancaEtiquetadoraTable().create(batch); }

ColumnValues ConfigBalancaEtiquetadoraRepositoryLocal::toMap(const ConfigBalancaEtiquetadoraDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("casas_decimais"), r.casasDecimais});
    m.push_back({QStringLiteral("habilitado_balanca_etiquetadora"), r.habilitadoBalancaEtiquetadora ? 1 : 0});
    m.push_back({QStringLiteral("modo_utilizacao"), static_cast<qint64>(r.modoUtilizacao)});
    m.push_back({QStringLiteral("modelo_balanca_etiquetadora"), static_cast<qint64>(r.modeloBalancaEtiquetadora)});
    return m;
}

ConfigBalancaEtiquetadoraDto ConfigBalancaEtiquetadoraRepositoryLocal::fromMap(const Row& row) const
{
    ConfigBalancaEtiquetadoraDto d;
    d.base = baseFromMap(row);
    d.casasDecimais = int(row.integer(u"casas_decimais"));
    // Only 1 counts as on; any other number reads as off.
    d.habilitadoBalancaEtiquetadora = row.integer(u"habilitado_balanca_etiquetadora") == 1;
    // A value this version does not know is refused rather than read as another setting.
    const auto modo = ModoUtilizacaoBalancaEtiquetadora::getByValue(row.integer(u"modo_utilizacao", -1));
    // The fallback of -1 belongs to neither enum, so it is refused here, whereas a fallback of 0
    // would pass for Peso or Toledo.
    if (!modo) throw AppException(QStringLiteral("Modo de utilização desconhecido nas configurações da balança etiquetadora."));
    const auto modelo = ModeloBalancaEtiquetadora::getByValue(row.integer(u"modelo_balanca_etiquetadora", -1));
    if (!modelo) throw AppException(QStringLiteral("Modelo de balança desconhecido nas configurações da balança etiquetadora."));
    // Both optionals are known to be filled by now, so they can be dereferenced.
    d.modoUtilizacao = *modo;
    d.modeloBalancaEtiquetadora = *modelo;
    return d;
}

ConfigBalancaEtiquetadoraRepositoryLocal::ConfigBalancaEtiquetadoraRepositoryLocal() = default;
ConfigBalancaEtiquetadoraRepositoryLocal::~ConfigBalancaEtiquetadoraRepositoryLocal() = default;

// These definitions supply the code that the header's extern declarations tell other sources not
// to generate; the two lists have to match.
template class BaseRepositoryLocal<ConfigBalancaEtiquetadoraDto>;
template class EntityRepositoryLocal<ConfigBalancaEtiquetadoraDto>;
template class SingleTableRepositoryLocal<ConfigBalancaEtiquetadoraDto>;
