/*
 * Fills, writes and reads back the totals group of an NF-e. A single table pairs each XML tag with
 * a member pointer, and the constructor, build and parse of the inner group loop over it, so they
 * cannot disagree about the fields or their order. The outer group only wraps the inner one, which
 * may be absent.
 */
#include "fiskaro/src/nfe/total.h"

#include "fiskaro/src/campo/to_nfe.h"

namespace fiskaro {

namespace {

// Tag and member of each total, in the written order.
struct CampoTotal {
    QString tag;
    Texto ICMSTot::*campo;
};
// A member missing here would be neither zeroed, written nor read. A new total needs both its
// declaration and a row at its place in the XML order.
const CampoTotal kCamposTotal[] = {
    {QStringLiteral("vBC"), &ICMSTot::vBC},           {QStringLiteral("vICMS"), &ICMSTot::vICMS},         {QStringLiteral("vICMSDeson"), &ICMSTot::vICMSDeson},
    {QStringLiteral("vFCPUFDest"), &ICMSTot::vFCPUFDest}, {QStringLiteral("vICMSUFDest"), &ICMSTot::vICMSUFDest}, {QStringLiteral("vICMSUFRemet"), &ICMSTot::vICMSUFRemet},
    {QStringLiteral("vFCP"), &ICMSTot::vFCP},         {QStringLiteral("vBCST"), &ICMSTot::vBCST},         {QStringLiteral("vST"), &ICMSTot::vST},
    {QStringLiteral("vFCPST"), &ICMSTot::vFCPST},     {QStringLiteral("vFCPSTRet"), &ICMSTot::vFCPSTRet}, {QStringLiteral("vProd"), &ICMSTot::vProd},
    {QStringLiteral("vFrete"), &ICMSTot::vFrete},     {QStringLiteral("vSeg"), &ICMSTot::vSeg},           {QStringLiteral("vDesc"), &ICMSTot::vDesc},
    {QStringLiteral("vII"), &ICMSTot::vII},           {QStringLiteral("vIPI"), &ICMSTot::vIPI},           {QStringLiteral("vIPIDevol"), &ICMSTot::vIPIDevol},
    {QStringLiteral("vPIS"), &ICMSTot::vPIS},         {QStringLiteral("vCOFINS"), &ICMSTot::vCOFINS},     {QStringLiteral("vOutro"), &ICMSTot::vOutro},
    {QStringLiteral("vNF"), &ICMSTot::vNF},           {QStringLiteral("vTotTrib"), &ICMSTot::vTotTrib},
};

}  // namespace

// Amounts are taken as given: vNF is not worked out from the others.
ICMSTot::ICMSTot(const Args& a)
{
    const QString zero = formatarDecimal(0.0, 2);
    // Zeroing all 23 first lets the six assignments below overwrite only their own, leaving 17 at
    // zero.
    for (const CampoTotal& c : kCamposTotal) this->*c.campo = zero;
    vProd = formatarDecimal(a.vProd, 2);
    vFrete = formatarDecimal(a.vFrete, 2);
    vDesc = formatarDecimal(a.vDesc, 2);
    vOutro = formatarDecimal(a.vOutro, 2);
    vNF = formatarDecimal(a.vNF, 2);
    vTotTrib = formatarDecimal(a.vTotTrib, 2);
}

XmlElement ICMSTot::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("ICMSTot"));
    e.children().reserve(std::size(kCamposTotal));
    for (const CampoTotal& c : kCamposTotal) e.appendText(c.tag, this->*c.campo);
    return e;
}

void ICMSTot::parse(const XmlElement& e)
{
    for (const CampoTotal& c : kCamposTotal) this->*c.campo = e.childText(c.tag);
}

XmlElement Total::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("total"));
    if (ICMSTot) e.append(ICMSTot->build(&e));
    return e;
}

// Without the child element the old value is cleared, so a reused object keeps no stale totals.
void Total::parse(const XmlElement& e)
{
    const XmlElement* t = e.child(QStringLiteral("ICMSTot"));
    ICMSTot = t ? std::optional<fiskaro::ICMSTot>(parseRecord<fiskaro::ICMSTot>(*t)) : std::nullopt;
}

}  // namespace fiskaro
