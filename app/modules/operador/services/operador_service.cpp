#include "modules/operador/services/operador_service.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace operador_detail {
// True when the shared database has the table.
bool tabelaExiste(Database& db, const QString& tabela)
{
    return !db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {tabela}).empty();
}

std::optional<QDateTime> dataHora(const Row& row, QStringView coluna)
{
    return row.contains(coluna) ? DbTime::fromVariant(row.value(coluna)) : std::nullopt;
}

BaseDtoFields baseDe(const Row& row, const QString& tabela)
{
    BaseDtoFields base;
    const QVariant id = row.value(QStringLiteral("id_") + tabela);
    if (id.isValid() && !id.isNull()) base.id = id.toString();
    base.dataHoraCriado = dataHora(row, u"data_hora_criado");
    base.dataHoraUltimaAlteracao = dataHora(row, u"data_hora_ultima_alteracao");
    base.dataHoraDeletado = dataHora(row, u"data_hora_deletado");
    return base;
}
}  // namespace operador_detail

std::vector<OperadorDto> OperadorService::getAll()
{
    auto db = SQFLiteHelper::getDb();
    std::vector<OperadorDto> out;
    if (!operador_detail::tabelaExiste(*db, QStringLiteral("operador"))) return out;
    for (const Row& row : db->query(QStringLiteral("SELECT * FROM operador WHERE data_hora_deletado IS NULL ORDER BY nome"))) {
        OperadorDto o;
        o.base = operador_detail::baseDe(row, QStringLiteral("operador"));
        const QVariant nome = row.value(u"nome");
        if (nome.isValid() && !nome.isNull()) o.nome = nome.toString();
        o.login = row.value(u"login").toString();
        switch (row.value(u"funcao").toInt()) {
        case 0: o.funcao = EnumFuncaoOperador::admin; break;
        case 1: o.funcao = EnumFuncaoOperador::caixa; break;
        default: o.funcao = EnumFuncaoOperador::atendente; break;  // an unknown role gets the fewest rights
        }
        out.push_back(std::move(o));
    }
    return out;
}
