#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_repository_local.h"

#include "shared/sqflite/db_time.h"

std::vector<PontoImpressaoConfigDto> PontoImpressaoConfigRepositoryLocal::getAllPontosImpressaoComImpressaoHabilitada() const
{
    QueryOptions o;
    o.where = QStringLiteral("impressao_habilitada = ?");
    o.whereArgs = {1};
    return getFull(o);
}

bool PontoImpressaoConfigRepositoryLocal::temPontoImpressaoConfigurado() const
{
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM config_ponto_impressao WHERE data_hora_deletado IS NULL AND "
                       "impressao_habilitada = 1) AS existe"));
    return !rows.empty() && rows.front().value(QStringLiteral("existe")).toLongLong() == 1;
}

bool PontoImpressaoConfigRepositoryLocal::temProdutoVinculado(const QString& idPontoImpressao) const
{
    return SQFLiteHelper::getDb()
               ->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM produto WHERE produto.data_hora_deletado IS NULL AND "
                                       "produto.id_config_ponto_impressao = ?)"),
                        {idPontoImpressao})
               .toLongLong() == 1;
}

void PontoImpressaoConfigRepositoryLocal::desvincularMonitorKds(const QString& idPontoImpressao) const
{
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE config_ponto_impressao SET monitor_kds_id_vinculacao = NULL, "
                                                   "data_hora_ultima_alteracao = ? WHERE id_config_ponto_impressao = ?"),
                                    {DbTime::nowText(), idPontoImpressao});
}
