#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

QString NotaFiscalDto::numeroSerieDisplay() const
{
    return Modelo::descricao(modelo) + QStringLiteral(" Nro. ") + QString::number(numero).rightJustified(9, QLatin1Char('0')) +
           QStringLiteral(" Série ") + QString::number(serie);
}

std::optional<NotaFiscalDto> NotaFiscalLeitura::getById(const QString& id)
{
    const auto linhas = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT id_nota_fiscal, data_hora_criado, modelo, numero, serie, situacao, data_hora_emissao, "
                       "xml_enviado_autorizacao, xml_retornado_autorizacao, protocolo_autorizacao, x_msg "
                       "FROM nota_fiscal WHERE id_nota_fiscal = ? AND data_hora_deletado IS NULL"),
        {id});
    if (linhas.empty()) return std::nullopt;
    const Row& r = linhas.front();
    NotaFiscalDto n;
    n.base.id = r.text(u"id_nota_fiscal");
    n.base.dataHoraCriado = DbTime::fromVariant(r.value(u"data_hora_criado"));
    n.modelo = r.text(u"modelo") == QStringLiteral("55") ? EnumModelo::NFe : EnumModelo::NFCe;
    n.numero = static_cast<int>(r.integer(u"numero"));
    n.serie = static_cast<int>(r.integer(u"serie"));
    if (!r.value(u"situacao").isNull()) n.situacao = static_cast<int>(r.integer(u"situacao"));
    n.dataHoraEmissao = DbTime::fromVariant(r.value(u"data_hora_emissao"));
    if (!r.value(u"xml_enviado_autorizacao").isNull()) n.xmlEnviadoAutorizacao = r.value(u"xml_enviado_autorizacao").toByteArray();
    if (!r.value(u"xml_retornado_autorizacao").isNull())
        n.xmlRetornadoAutorizacao = r.value(u"xml_retornado_autorizacao").toByteArray();
    if (!r.value(u"protocolo_autorizacao").isNull()) n.protocoloAutorizacao = r.integer(u"protocolo_autorizacao");
    if (!r.value(u"x_msg").isNull()) n.xMsg = r.text(u"x_msg");
    return n;
}
