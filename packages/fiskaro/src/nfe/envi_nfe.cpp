/*
 * Writes a batch as "enviNFe", with its attributes, lot texts and then the notes in vector order,
 * and reads the same fields back.
 */
#include "fiskaro/src/nfe/envi_nfe.h"

namespace fiskaro {

XmlElement EnviNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("enviNFe"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), versao);
    e.appendText(QStringLiteral("idLote"), idLote);
    e.appendText(QStringLiteral("indSinc"), indSinc);
    for (const NFe& n : nfe) e.append(n.build(&e));
    return e;
}

void EnviNFe::parse(const XmlElement& element)
{
    versao = element.attribute(QStringLiteral("versao"));
    idLote = element.childText(QStringLiteral("idLote"));
    indSinc = element.childText(QStringLiteral("indSinc"));
    // The loop appends, so without this a second parse would keep the notes of the first.
    nfe.clear();
    for (const XmlElement* n : element.childrenNamed(QStringLiteral("NFe"))) nfe.push_back(parseRecord<NFe>(*n));
}

}  // namespace fiskaro
