/*
 * Reads from the local database whether the digital account and the catalogue's PIX are on; a flag
 * is true when the largest value among undeleted rows is 1, and an empty table counts as off.
 */
#include "modules/administrativo/catalogo_online/services/pagamento_antecipado_catalogo.h"

#include "shared/sqflite/sqflite_helper.h"

EstadoPagamentoAntecipado PagamentoAntecipadoCatalogoLocal::ler() const
{
    auto db = SQFLiteHelper::getDb();
    EstadoPagamentoAntecipado e;
    e.contaDigitalHabilitada =
        db->scalar(QStringLiteral("SELECT COALESCE(MAX(habilitado), 0) FROM config_conta_digital WHERE data_hora_deletado IS NULL")).toLongLong() == 1;
    e.pixCatalogoHabilitado =
        db->scalar(QStringLiteral("SELECT COALESCE(MAX(catalogo_habilitado), 0) FROM config_pix WHERE data_hora_deletado IS NULL")).toLongLong() == 1;
    return e;
}
