#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// The public address of the shop's catalogue or digital menu: "https://<sub>.<host>".
namespace EnderecoCatalogo {
// The configured host of the catalogue (true) or of the digital menu (false).
QString host(bool catalogo);
// Built with the URL's own host setter from a subdomain that passes the rules; none otherwise,
// or when the result's host does not end with the configured one.
std::optional<QUrl> url(const QString& subdominio, bool catalogo);
// True only for an https address on a subdomain of the configured host.
bool confiavel(const QUrl& url, bool catalogo);
}  // namespace EnderecoCatalogo

// The colour fields of the colour dialog: the HEX text and the RGB and alpha fields.
namespace CorCatalogo {
// Upper-case ARGB hex without leading zeros; an opaque colour loses its alpha "FF".
QString hexDeCor(quint32 argb);
// Empty or not hex: white. Otherwise "FF" before the text, its lowest 32 bits.
quint32 corDeHex(const QString& texto);
struct CamposRgba {
    QString r, g, b, a;
};
CamposRgba camposDeCor(quint32 argb);
// R, G, B: whole numbers (unreadable 0), lowest 8 bits; A: decimal (unreadable 1), at most 1,
// times 255 with the fraction dropped.
quint32 corDeCampos(const CamposRgba& campos);
}  // namespace CorCatalogo
