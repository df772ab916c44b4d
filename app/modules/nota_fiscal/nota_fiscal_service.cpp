#include "modules/nota_fiscal/nota_fiscal_service.h"

#include "modules/nota_fiscal/enum_situacao_nota_fiscal.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Notes whose life at the tax authority is over and that still hold any XML. Notes not sent,
// in processing or undefined keep theirs: they may still be sent or queried.
QString condicaoLimpavel()
{
    return QStringLiteral("situacao IN (%1, %2, %3) AND (xml_enviado_autorizacao IS NOT NULL OR "
                          "xml_retornado_autorizacao IS NOT NULL OR xml_enviado_cancelamento IS NOT NULL OR "
                          "xml_retornado_cancelamento IS NOT NULL)")
        .arg(static_cast<int>(EnumSituacaoNotaFiscal::autorizada))
        .arg(static_cast<int>(EnumSituacaoNotaFiscal::denegada))
        .arg(static_cast<int>(EnumSituacaoNotaFiscal::cancelada));
}

}  // namespace

int NotaFiscalService::limparXmls(const Progresso& progresso) { return limparXmls(*SQFLiteHelper::getDb(), progresso); }

int NotaFiscalService::limparXmls(Database& db, const Progresso& progresso, int lote)
{
    // Freed pages go back to the file system only in incremental mode.
    if (SQFLiteHelper::getAutoVacuum(db) != AutoVacuum::incremental) SQFLiteHelper::changeDbAutoVacuumToIncremental(db);

    const QString condicao = condicaoLimpavel();
    const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal WHERE %1;").arg(condicao)).toInt();
    if (total == 0) return 0;

    // Each batch is its own statement: an error keeps what was cleared before it.
    const QString update = QStringLiteral(
                               "UPDATE nota_fiscal SET xml_enviado_autorizacao = NULL, xml_retornado_autorizacao = NULL, "
                               "xml_enviado_cancelamento = NULL, xml_retornado_cancelamento = NULL "
                               "WHERE rowid IN (SELECT rowid FROM nota_fiscal WHERE %1 LIMIT %2);")
                               .arg(condicao)
                               .arg(lote);
    int limpas = 0;
    while (true) {
        if (progresso) progresso(QStringLiteral("Excluindo notas fiscais\n%1 de %2").arg(limpas).arg(total));
        const int alteradas = db.execute(update);
        if (alteradas <= 0) break;
        db.executeScript(QStringLiteral("PRAGMA incremental_vacuum(4000);"));
        limpas += alteradas;
    }
    return limpas;
}
