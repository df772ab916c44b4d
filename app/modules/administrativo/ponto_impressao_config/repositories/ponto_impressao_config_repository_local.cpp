/*
 * Reads print points from the local SQLite table and answers the small questions the service asks
 * about them. Lists go through one positional reader, whose column list and read order must stay
 * in step. The yes/no questions run as EXISTS queries without building records, and unlinking the
 * kitchen display is a direct UPDATE. The template instantiations at the end supply the code that
 * the header declares as extern.
 */
#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_repository_local.h"

#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/db_time.h"

std::vector<PontoImpressaoConfigDto> PontoImpressaoConfigRepositoryLocal::getFull(
    const QueryOptions& options, const std::function<bool(const PontoImpressaoConfigDto&)>& test) const
{
    // The order here is the contract with the reader below: base columns first, then descricao,
    // servidor, porta and so on. A column added or moved in one place but not the other shifts
    // every later value into the wrong field. The text is built once and reused.
    static const QString colunas = baseColumns(QStringLiteral("config_ponto_impressao")) +
                                   QStringLiteral(", descricao, servidor, porta, tamanho_bobina_impressora, aumentar_fonte_impressao, "
                                                  "numero_colunas, impressao_habilitada, monitor_kds_habilitado, "
                                                  "monitor_kds_id_vinculacao");
    return lerPorPosicao<PontoImpressaoConfigDto>(getTableName(), getIdColumnName(), colunas, options, test, [](CursorReader& r) {
        PontoImpressaoConfigDto p;
        p.base = r.base();
        // The width is stored as a number; it is read raw first, so that NULL reaches the
        // conversion as nullopt.
        std::optional<qint64> bobina;
        r >> p.descricao >> p.servidor >> p.porta >> bobina >> p.aumentarFonteImpressao;
        p.tamanhoBobinaImpressora = PontoImpressaoConfigDto::bobinaDoNumero(bobina);
        // NULL (written by the sync) reads as 0, as the bound column does.
        const int colunasImpressao = r.next();
        // The position was taken with next(), so the reads after this line carry on at
        // impressao_habilitada.
        p.numeroColunas = r.row().isNull(colunasImpressao) ? 0 : r.row().value(colunasImpressao).toInt();
        r >> p.impressaoHabilitada >> p.monitorKdsHabilitado >> p.monitorKdsIdVinculacao;
        return p;
    });
}

std::vector<PontoImpressaoConfigDto> PontoImpressaoConfigRepositoryLocal::getAllPontosImpressaoComImpressaoHabilitada() const
{
    QueryOptions o;
    o.where = QStringLiteral("impressao_habilitada = ?");
    o.whereArgs = {1};
    return getFull(o);
}

bool PontoImpressaoConfigRepositoryLocal::temPontoImpressaoConfigurado() const
{
    // EXISTS stops at the first match and yields one row holding 0 or 1, so the answer doesn't
    // cost a full count.
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM config_ponto_impressao WHERE data_hora_deletado IS NULL AND "
                       "impressao_habilitada = 1) AS existe"));
    return !rows.empty() && rows.front().value(QStringLiteral("existe")).toLongLong() == 1;
}

bool PontoImpressaoConfigRepositoryLocal::temProdutoVinculado(const QString& idPontoImpressao) const
{
    // The service asks this before it sends a deletion to the centralised base, ahead of the local
    // trigger.
    return SQFLiteHelper::getDb()
               ->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM produto WHERE produto.data_hora_deletado IS NULL AND "
                                       "produto.id_config_ponto_impressao = ?)"),
                        {idPontoImpressao})
               .toLongLong() == 1;
}

void PontoImpressaoConfigRepositoryLocal::desvincularMonitorKds(const QString& idPontoImpressao) const
{
    // Also stamps the change time, and leaves monitor_kds_habilitado as it was. An unknown id
    // updates no row and raises nothing. The table's update trigger still runs on this statement.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE config_ponto_impressao SET monitor_kds_id_vinculacao = NULL, "
                                                   "data_hora_ultima_alteracao = ? WHERE id_config_ponto_impressao = ?"),
                                    {DbTime::nowText(), idPontoImpressao});
}

PontoImpressaoConfigRepositoryLocal::PontoImpressaoConfigRepositoryLocal() = default;
PontoImpressaoConfigRepositoryLocal::~PontoImpressaoConfigRepositoryLocal() = default;

// These match the extern template lines in the header: other units don't instantiate the classes
// themselves, so removing one here breaks the link.
template class BaseRepositoryLocal<PontoImpressaoConfigDto>;
template class EntityRepositoryLocal<PontoImpressaoConfigDto>;
template class SingleTableRepositoryLocal<PontoImpressaoConfigDto>;
