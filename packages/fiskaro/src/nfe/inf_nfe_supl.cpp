/*
 * Produces the supplement of a consumer document, chiefly the text of its QR code, and reads a
 * stored one back. build keeps a qrCode already present; otherwise conteudoQrCode searches the
 * signed document for the values it needs and joins them with "|" after "?p=". The document must
 * therefore be signed before build runs, as version 2 offline takes the DigestValue from it. The
 * version and the offline state decide which values are added and whether a hash or a signature
 * closes the text.
 */
#include "fiskaro/src/nfe/inf_nfe_supl.h"

#include <QCryptographicHash>
#include <QStringList>

#include "fiskaro/src/assinatura/xml_signer.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// The first element of that name anywhere below `root`, in document order.
const XmlElement* firstBelow(const XmlElement& root, const QString& name)
{
    // Depth first: a child is tested, then its whole subtree, before the next sibling. The root
    // itself is not tested, and the result points into the root's tree.
    for (const XmlElement& child : root.children()) {
        if (child.name() == name) return &child;
        if (const XmlElement* found = firstBelow(child, name)) return found;
    }
    return nullptr;
}

QString textBelow(const XmlElement& root, const QString& name)
{
    const XmlElement* e = firstBelow(root, name);
    return e ? e->innerText() : QString();
}

QString chaveDoDocumento(const XmlElement& document)
{
    const XmlElement* inf = firstBelow(document, QStringLiteral("infNFe"));
    const Texto id = inf ? inf->attribute(QStringLiteral("Id")) : std::nullopt;
    // Drops the three letters "NFe" in front of the key, leaving 44 digits of a 47-character Id.
    return id ? id->mid(3) : QString();
}

bool emContingenciaOffline(const XmlElement& document)
{
    return textBelow(document, QStringLiteral("tpEmis")) == QStringLiteral("9");
}

// An ISO timestamp starts with "YYYY-MM-", eight characters, so the two from index 8 are the day.
// Text that is too short gives an empty string.
QString diaDeEmissao(const XmlElement& document) { return textBelow(document, QStringLiteral("dhEmi")).mid(8, 2); }

}  // namespace

InfNFeSupl::InfNFeSupl(Texto urlQrCode, Texto urlChave, QString versaoQrCode, QString idCsc, QString csc,
                       std::shared_ptr<const XmlSigner> signer)
    : urlQrCode(std::move(urlQrCode)), urlChave(std::move(urlChave)), versaoQrCode(std::move(versaoQrCode)),
      idCsc(std::move(idCsc)), csc(std::move(csc)), signer(std::move(signer))
{
}

// Two hexadecimal digits per UTF-8 byte, for example "Az" becomes "417A".
QString InfNFeSupl::toHex(const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }

QString InfNFeSupl::toSha1Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

QString InfNFeSupl::assinar(const QString& text) const
{
    if (!signer) throw FiskaroException(QStringLiteral("Não foi possível assinar o QR Code."));
    return signer->signText(text);
}

Texto InfNFeSupl::conteudoQrCode(const XmlElement& document) const
{
    const QString base = urlQrCode.value_or(QString()) + QStringLiteral("?p=");
    // Key, version and environment open the list in both versions; the order is positional, so
    // nothing may be inserted between them.
    QStringList p{chaveDoDocumento(document), versaoQrCode, textBelow(document, QStringLiteral("tpAmb"))};
    const bool offline = emContingenciaOffline(document);
    if (versaoQrCode == QStringLiteral("2")) {
        if (offline)
            p << diaDeEmissao(document) << textBelow(document, QStringLiteral("vNF"))
              << toHex(textBelow(document, QStringLiteral("DigestValue")));
        p << idCsc;
        const QString parametros = p.join(QLatin1Char('|'));
        // The CSC is appended to the hashed text without a separator and is not itself written
        // into the URL; only its identifier idCsc appears there.
        return base + parametros + QLatin1Char('|') + toSha1Hex(parametros + csc);
    }
    if (versaoQrCode == QStringLiteral("3")) {
        if (offline) {
            p << diaDeEmissao(document) << textBelow(document, QStringLiteral("vNF"));
            const XmlElement* dest = firstBelow(document, QStringLiteral("dest"));
            const QString cnpj = dest ? dest->childText(QStringLiteral("CNPJ")).value_or(QString()) : QString();
            const QString cpf = dest ? dest->childText(QStringLiteral("CPF")).value_or(QString()) : QString();
            if (!cnpj.isEmpty())
                p << QStringLiteral("1") << cnpj;
            else if (!cpf.isEmpty())
                p << QStringLiteral("2") << cpf;
            else
                p << QString() << QString();
            // The signature covers the parameters joined so far, so it has to be added last.
            // Online, version 3 ends after the three opening values.
            p << assinar(p.join(QLatin1Char('|')));
        }
        return base + p.join(QLatin1Char('|'));
    }
    return std::nullopt;
}

XmlElement InfNFeSupl::build(const XmlElement* document) const
{
    Texto qr = qrCode;
    // Without a document an empty "NFe" stands in, so the values looked up in it come out empty.
    if (!qr) qr = conteudoQrCode(document ? *document : XmlElement(QStringLiteral("NFe")));
    XmlElement e(QStringLiteral("infNFeSupl"));
    if (qr) {
        XmlElement q(QStringLiteral("qrCode"));
        q.setCData(*qr);
        e.append(std::move(q));
    }
    e.appendText(QStringLiteral("urlChave"), urlChave);
    return e;
}

void InfNFeSupl::parse(const XmlElement& element)
{
    qrCode = element.childText(QStringLiteral("qrCode"));
    if (qrCode && !qrCode->isEmpty()) {
        // The address is what precedes the first "?", which undoes the "?p=" added when the text
        // was computed. An absent or empty qrCode leaves urlQrCode as it was.
        const qsizetype q = qrCode->indexOf(QLatin1Char('?'));
        urlQrCode = q < 0 ? *qrCode : qrCode->left(q);
    }
    urlChave = element.childText(QStringLiteral("urlChave"));
}

}  // namespace fiskaro
