#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"

#include <QUrl>

QString sinc::segmento(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "."));
}
