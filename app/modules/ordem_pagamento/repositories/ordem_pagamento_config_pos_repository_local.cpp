#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_pos_repository_local.h"

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

std::vector<OrdemPagamentoConfigPosDto> OrdemPagamentoConfigPosRepositoryLocal::getAll()
{
    auto db = SQFLiteHelper::getDb();
    const auto rows = db->query(QStringLiteral("SELECT id_config_ordem_pagamento_pos, id_pos, nome, serial "
                                               "FROM config_ordem_pagamento_pos WHERE data_hora_deletado IS NULL ORDER BY rowid"));
    std::vector<OrdemPagamentoConfigPosDto> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.emplace_back(r.text(u"id_config_ordem_pagamento_pos"), r.integer(u"id_pos"), r.text(u"nome"), r.text(u"serial"));
    return out;
}
