#include "modules/operador/services/permissoes_service.h"

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace operador_detail {
bool tabelaExiste(Database& db, const QString& tabela);
BaseDtoFields baseDe(const Row& row, const QString& tabela);
}  // namespace operador_detail

std::optional<PermissoesDto> PermissoesService::getFirst()
{
    const QString tabela = QStringLiteral("permissoes_operadores");
    auto db = SQFLiteHelper::getDb();
    if (!operador_detail::tabelaExiste(*db, tabela)) return std::nullopt;
    const std::vector<Row> rows =
        db->query(QStringLiteral("SELECT * FROM permissoes_operadores WHERE data_hora_deletado IS NULL LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    const Row& row = rows.front();
    auto flag = [&row](QStringView coluna) { return row.contains(coluna) && row.value(coluna).toInt() != 0; };
    PermissoesDto p;
    p.base = operador_detail::baseDe(row, tabela);
    p.validarCancelamentos = flag(u"validar_cancelamento");
    p.validarCadastroItemComplemento = flag(u"validar_cadastro_item_complemento");
    p.validarTransferenciaItensAtendimento = flag(u"validar_transferencia_itens_atendimento");
    p.validarReimpressaoTicket = flag(u"validar_reimpressao_ticket");
    p.validarDesconto = flag(u"validar_desconto");
    if (row.contains(u"valor_maximo_desconto")) p.valorMaximoDesconto = row.value(u"valor_maximo_desconto").toDouble();
    return p;
}
