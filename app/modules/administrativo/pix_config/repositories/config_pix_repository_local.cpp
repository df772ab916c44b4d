#include "modules/administrativo/pix_config/repositories/config_pix_repository_local.h"

#include "modules/administrativo/pix_config/repositories/config_pix_schema.h"
#include "shared/sqflite/table_schema.h"

namespace {
QVariant texto(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

void PixConfigRepositoryLocal::create(Batch& batch) const { configPixTable().create(batch); }

ColumnValues PixConfigRepositoryLocal::toMap(const PixConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("chave_pix"), texto(r.chavePix)});
    m.push_back({QStringLiteral("cidade"), texto(r.cidade)});
    m.push_back({QStringLiteral("titular_conta"), texto(r.titularConta)});
    m.push_back({QStringLiteral("descricao"), texto(r.descricao)});
    m.push_back({QStringLiteral("caixa_habilitado"), r.caixaHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("catalogo_habilitado"), r.catalogoHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("tipo_chave"), static_cast<qint64>(r.tipoChave)});
    return m;
}

PixConfigDto PixConfigRepositoryLocal::fromMap(const Row& row) const
{
    PixConfigDto d;
    d.base = baseFromMap(row);
    d.chavePix = row.optText(u"chave_pix");
    d.cidade = row.optText(u"cidade");
    d.titularConta = row.optText(u"titular_conta");
    d.descricao = row.optText(u"descricao");
    d.caixaHabilitado = row.integer(u"caixa_habilitado") == 1;
    d.catalogoHabilitado = row.integer(u"catalogo_habilitado") == 1;
    d.tipoChave = TipoChave::getByValue(row.integer(u"tipo_chave")).value_or(EnumTipoChave::cpfOuCnpj);
    return d;
}
