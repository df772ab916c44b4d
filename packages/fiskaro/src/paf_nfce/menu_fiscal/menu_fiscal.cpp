/*
 * Wraps the text of a fiscal-menu file in XML and has it signed. elemento() builds the unsigned
 * tree from the public fields, and build() passes that tree to the signer, so the fields and
 * signer must be set beforehand.
 */
#include "fiskaro/src/paf_nfce/menu_fiscal/menu_fiscal.h"

#include "fiskaro/src/assinatura/signature.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

QString MenuFiscal::dataAtributo(const QDate& data)
{
    // Only the year is padded, so the year 987 would give "0987".
    return QString::number(data.day()) + QString::number(data.month()) + QString::number(data.year()).rightJustified(4, QLatin1Char('0'));
}

XmlElement MenuFiscal::elemento() const
{
    XmlElement menu(QStringLiteral("menuFiscal"));
    menu.setAttribute(QStringLiteral("xmlns"), xmlns);
    XmlElement a(QStringLiteral("arquivo"));
    // Base64 has no "]", so the text cannot close the CDATA section early.
    a.setCData(QString::fromLatin1(arquivo.toUtf8().toBase64()));
    a.setAttribute(QStringLiteral("nroArquivo"), nroArquivo);
    a.setAttribute(QStringLiteral("data"), dataAtributo(dataHora.date()));
    a.setAttribute(QStringLiteral("hora"), dataHora.time().toString(QStringLiteral("HHmmss")));
    a.setAttribute(QStringLiteral("arqBD"), arqBD);
    a.setAttribute(QStringLiteral("arqSist"), arqSist);
    menu.append(std::move(a));
    return menu;
}

XmlElement MenuFiscal::build() const
{
    // The signer is a bare pointer that is not freed here; it must stay alive until build()
    // returns.
    if (!signer) throw FiskaroException(QStringLiteral("Assinatura não informada."));
    const XmlElement assinado = signer->sign(elemento());
    Signature assinatura;
    assinatura.parse(assinado);
    return assinado;
}

}  // namespace fiskaro
