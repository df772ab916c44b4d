#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"

#include "shared/sqflite/sqflite_helper.h"

std::optional<ConfiguracaoCatalogoDto> ConfiguracaoCatalogoRepositoryLocal::getFirst() const
{
    auto db = SQFLiteHelper::getDb();
    const auto rows = db->query(QStringLiteral("SELECT id_config_catalogo, catalogo_habilitado, menu_digital_habilitado, subdominio "
                                               "FROM config_catalogo WHERE data_hora_deletado IS NULL LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    const Row& r = rows.front();
    ConfiguracaoCatalogoDto dto;
    dto.base.id = r.optText(u"id_config_catalogo");
    dto.habilitado = r.value(u"catalogo_habilitado").toLongLong() == 1;
    dto.menuDigitalHabilitado = r.value(u"menu_digital_habilitado").toLongLong() == 1;
    dto.subdominio = r.optText(u"subdominio");
    return dto;
}
