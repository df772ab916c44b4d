/*
 * Builds and checks the https addresses of the online catalogue and the digital menu, and converts
 * ARGB colours to and from the text of the dialog fields. An address is built from a normalised
 * subdomain that has passed ValidatorSubdominio, and confiavel() has the last word on the result,
 * so building and checking depend on the same configured host. The colour functions keep no state
 * and replace unreadable input with a default instead of failing.
 */
#include "modules/administrativo/catalogo_online/utils/endereco_catalogo.h"

#include "modules/administrativo/catalogo_online/utils/validator_subdominio.h"
#include "shared/api/service_urls.h"

namespace EnderecoCatalogo {

QString host(bool catalogo)
{
    return (catalogo ? ServiceUrls::catalogoOnlineHost() : ServiceUrls::menuDigitalHost()).trimmed().toLower();
}

bool confiavel(const QUrl& url, bool catalogo)
{
    const QString h = host(catalogo);
    if (h.isEmpty() || !url.isValid() || url.scheme() != QStringLiteral("https")) return false;
    const QString dono = url.host().toLower();
    // The leading dot ties the match to a whole label: for the host "x.y", "a.x.y" passes but
    // "ax.y" does not. The size test refuses a bare ".x.y" with nothing before the dot.
    return dono.endsWith(QLatin1Char('.') + h) && dono.size() > h.size() + 1;
}

std::optional<QUrl> url(const QString& subdominio, bool catalogo)
{
    const QString sub = subdominio.trimmed().toLower();
    // validate() returns a message when a rule is broken, so a value here means refusal.
    if (sub.isEmpty() || ValidatorSubdominio::validate(sub)) return std::nullopt;
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(sub + QLatin1Char('.') + host(catalogo), QUrl::StrictMode);
    if (!confiavel(u, catalogo)) return std::nullopt;
    return u;
}

}  // namespace EnderecoCatalogo

namespace CorCatalogo {

QString hexDeCor(quint32 argb)
{
    QString t = QString::number(argb, 16).toUpper();
    // Only a full alpha byte goes: "FF" read as the start of a shorter text (0x000000FF) would
    // leave it empty, which reads back as white.
    if (t.size() == 8 && t.startsWith(QStringLiteral("FF"))) t.remove(0, 2);
    return t;
}

quint32 corDeHex(const QString& texto)
{
    const QString t = texto.trimmed();
    bool ok = !t.isEmpty();
    for (QChar c : t)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) ok = false;
    if (!ok) return 0xFFFFFFFFu;
    // The lowest 32 bits of "FF" followed by the text are its last eight digits.
    const QString todos = QStringLiteral("FF") + t;
    // "FF5252" becomes "FFFF5252", opaque, while "80FF5252" keeps its own alpha because the added
    // "FF" falls outside the last eight digits.
    return todos.right(8).toUInt(nullptr, 16);
}

CamposRgba camposDeCor(quint32 argb)
{
    CamposRgba c;
    c.r = QString::number((argb >> 16) & 0xFF);
    c.g = QString::number((argb >> 8) & 0xFF);
    c.b = QString::number(argb & 0xFF);
    // The field keeps one decimal, so a round trip can shift alpha: 128 shows as "0.5", which
    // corDeCampos() reads as 127.
    c.a = QString::number(((argb >> 24) & 0xFF) / 255.0, 'f', 1);
    return c;
}

quint32 corDeCampos(const CamposRgba& campos)
{
    auto canal = [](const QString& t) -> quint32 {
        bool ok = false;
        const qulonglong v = t.trimmed().toULongLong(&ok);
        // Larger numbers wrap instead of stopping at 255: "300" gives 44.
        return ok ? quint32(v & 0xFF) : 0u;
    };
    bool ok = false;
    double a = campos.a.trimmed().toDouble(&ok);
    // The self-comparison is false only for NaN, which would pass both limits below and reach the
    // integer conversion.
    if (!ok || !(a == a)) a = 1.0;
    if (a > 1.0) a = 1.0;
    if (a < 0.0) a = 0.0;
    const quint32 alfa = quint32(a * 255.0);
    return (alfa << 24) | (canal(campos.r) << 16) | (canal(campos.g) << 8) | canal(campos.b);
}

}  // namespace CorCatalogo
