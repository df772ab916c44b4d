#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"

#include <QUrl>

QString sinc::segmento(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "."));
}

#include "modules/administrativo/sincronizacao/submodules/base/i_sinc_service.h"
#include "shared/sqflite/sqflite_helper.h"

void sinc::gravarSemMudanca(const ISincService::NaTransacaoDaMudanca& junto)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    junto(txn);
    txn.commit();
}
