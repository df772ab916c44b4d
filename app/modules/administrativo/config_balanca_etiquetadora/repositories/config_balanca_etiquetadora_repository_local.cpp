#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_repository_local.h"

#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_schema.h"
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
    d.habilitadoBalancaEtiquetadora = row.integer(u"habilitado_balanca_etiquetadora") == 1;
    d.modoUtilizacao = ModoUtilizacaoBalancaEtiquetadora::getByValue(row.integer(u"modo_utilizacao"))
                           .value_or(EnumModoUtilizacaoBalancaEtiquetadora::Peso);
    const qint64 modelo = row.integer(u"modelo_balanca_etiquetadora");
    d.modeloBalancaEtiquetadora = modelo >= 0 && modelo <= 4 ? static_cast<EnumModeloBalancaEtiquetadora>(modelo)
                                                             : EnumModeloBalancaEtiquetadora::toledo;
    return d;
}
