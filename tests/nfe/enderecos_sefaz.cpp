/*
 * Builds the web-service table in a throwaway in-memory database and reads one state's two model
 * 65 addresses from it, so callers get the seeded values without keeping copies.
 */
#include "enderecos_sefaz.h"

#include <stdexcept>

#include "modules/nfe_web_service_configuration/nfe_web_service_schema.h"
#include "shared/sqflite/sqlite_database.h"

namespace amostras {

EnderecosNfce enderecosNfce(const QString& uf, int ambiente)
{
    Database db(QStringLiteral(":memory:"));
    Batch batch;
    nfeWebServiceTable().create(batch);
    batch.commit(db);
    const QVariantList args{uf, ambiente};
    const QString where = QStringLiteral(" FROM nfe_web_service WHERE modelo = '65' AND uf = ? AND ambiente = ?");
    const QVariant qr = db.scalar(QStringLiteral("SELECT endereco_qrcode") + where, args);
    const QVariant consulta = db.scalar(QStringLiteral("SELECT endereco_danfe") + where, args);
    // An invalid result from either query throws, so a half-filled pair is never returned.
    if (!qr.isValid() || !consulta.isValid()) throw std::runtime_error("state without NFC-e addresses");
    return {qr.toString(), consulta.toString()};
}

}  // namespace amostras
