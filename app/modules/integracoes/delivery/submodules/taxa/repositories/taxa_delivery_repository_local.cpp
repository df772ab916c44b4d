#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

std::vector<TaxaDeliveryDto> TaxaDeliveryRepositoryLocal::getAll()
{
    auto db = SQFLiteHelper::getDb();
    const auto rows = db->query(QStringLiteral("SELECT id_taxa_delivery, nome, valor FROM taxa_delivery "
                                               "WHERE data_hora_deletado IS NULL ORDER BY rowid"));
    std::vector<TaxaDeliveryDto> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(TaxaDeliveryDto{r.text(u"id_taxa_delivery"), r.text(u"nome"), r.value(u"valor").toDouble()});
    return out;
}
