/*
 * Supplies the benchmarks with an NFe element tree whose size depends on one number. notaCom fills
 * a Nota with fixed sample data and one Det per item, and build turns the filled records into XML
 * nodes under a single infNFe. The two steps are separate, so a caller can fill once and build
 * repeatedly: build is const and leaves the records as they were. The emission time is the one
 * value taken from the clock, so two notes of the same size can differ in their bytes.
 */
#pragma once

// A sale's note of any number of items, constructed through the fiscal records as the sale does.
#include <QDateTime>

#include "fiskaro/src/nfe/dest.h"
#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/nfe/emit.h"
#include "fiskaro/src/nfe/ide.h"
#include "fiskaro/src/nfe/inf_adic.h"
#include "fiskaro/src/nfe/pag.h"
#include "fiskaro/src/nfe/total.h"
#include "fiskaro/src/nfe/transp.h"

namespace bench_fiskaro {

using namespace fiskaro;

// The records of a sale's note, constructed once.
struct Nota {
    Ide ide;
    Emit emitente;
    Dest dest;
    std::vector<Det> dets;
    Total total;
    Transp transp;
    Pag pag;
    InfAdic infAdic;
    InfRespTec infRespTec;

    XmlElement build() const
    {
        XmlElement nfe(QStringLiteral("NFe"));
        nfe.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
        // inf refers to the child stored inside nfe, so what is appended to it below is part of
        // the returned tree.
        XmlElement& inf = nfe.append(XmlElement(QStringLiteral("infNFe")));
        inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        // A constant, not derived from ide: changing the number or the series in notaCom does not
        // change it.
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe35240112345678000190650010000012341000000017"));
        // Eight is the number of sections besides the items: ide, emit, dest, total, transp, pag,
        // infAdic and infRespTec. A 200-item note reserves 208.
        inf.children().reserve(dets.size() + 8);
        // Every record is built with a pointer to inf, which by then already holds the sections
        // before it. The sequence of these appends is the sequence in the document, and the
        // rereading benchmark relies on it.
        inf.append(ide.build(&inf));
        inf.append(emitente.build(&inf));
        inf.append(dest.build(&inf));
        for (const Det& d : dets) inf.append(d.build(&inf));
        inf.append(total.build(&inf));
        inf.append(transp.build(&inf));
        inf.append(pag.build(&inf));
        inf.append(infAdic.build(&inf));
        inf.append(infRespTec.build(&inf));
        return nfe;
    }
};

// Items are numbered from 1 to itens. With 0 the note has no det and its totals are 0.
inline Nota notaCom(int itens)
{
    Nota n;
    // Designated initialisers must follow the order in which the fields are declared, so a new
    // field goes in at its declared place. dhEmi is the current time: compare bytes only within
    // one built note.
    n.ide = Ide({.cUF = QStringLiteral("35"), .cNF = QStringLiteral("12345678"), .natOp = QStringLiteral("Venda"), .mod = QStringLiteral("65"),
                 .serie = QStringLiteral("1"), .nNF = QStringLiteral("1234"), .dhEmi = QDateTime::currentDateTime(), .tpImp = QStringLiteral("4"),
                 .tpEmis = QStringLiteral("1"), .tpAmb = QStringLiteral("2"), .cMunFG = QStringLiteral("3550308"), .indPres = QStringLiteral("1"),
                 .indIntermed = QStringLiteral("0"), .verProc = QStringLiteral("17.1.1")});
    // The ampersand and the accented letters here and in the product names make the writers do
    // real escaping and encoding.
    n.emitente = Emit({.CNPJ = QStringLiteral("12345678000190"), .xNome = QStringLiteral("Padaria Pão & Cia"),
                   .enderEmit = EnderEmit({.xLgr = QStringLiteral("Rua A"), .nro = QStringLiteral("1"), .xBairro = QStringLiteral("Centro"),
                                           .cMun = QStringLiteral("3550308"), .xMun = QStringLiteral("São Paulo"), .UF = QStringLiteral("SP"),
                                           .CEP = QStringLiteral("01001000")}),
                   .IE = QStringLiteral("110042490114"), .CRT = QStringLiteral("1")});
    n.dest = Dest({.CPF = QStringLiteral("12345678909"), .xNome = QStringLiteral("José da Silva"), .email = QStringLiteral("jose@exemplo.com")});
    for (int i = 1; i <= itens; ++i) {
        // Made anew for each item, with its own ICMS, PIS and COFINS objects, so no two items
        // share a tax object through the pointers.
        Imposto imposto;
        imposto.vTotTrib = 1.23;
        imposto.ICMS = Icms(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("102")));
        imposto.PIS = Pis(std::make_shared<PisNt>(QStringLiteral("07")));
        imposto.COFINS = Cofins(std::make_shared<CofinsNt>(QStringLiteral("07")));
        // The amounts agree with each other: 2 units at 5.125 make the vProd of 10.25. Both nItem
        // and cProd are the loop's number as text, so the third item has "3" in each.
        n.dets.push_back(Det({.imposto = imposto, .nItem = QString::number(i),
                              .prod = Prod({.cProd = QString::number(i), .cEAN = QStringLiteral("7891234567895"),
                                            .xProd = QStringLiteral("Produto de número %1 & cia").arg(i), .NCM = QStringLiteral("17019900"),
                                            .CFOP = QStringLiteral("5102"), .uCom = QStringLiteral("UN"), .qCom = 2, .vUnCom = 5.125,
                                            .vProd = 10.25, .uTrib = QStringLiteral("UN"), .qTrib = 2, .vUnTrib = 5.125})}));
    }
    // The sum of the items' vProd by multiplication: 200 items give 2050 and 500 give 5125. A new
    // unit price must be changed here and in the payment as well.
    n.total = Total(ICMSTot({.vNF = 10.25 * itens, .vProd = 10.25 * itens}));
    n.transp = Transp(QStringLiteral("9"));
    // A single payment covering the whole vNF.
    n.pag = Pag({DetPag({.tPag = QStringLiteral("01"), .vPag = 10.25 * itens})});
    n.infAdic = InfAdic(QStringLiteral("Tributos aproximados"), {});
    n.infRespTec = InfRespTec(std::nullopt, std::nullopt);
    return n;
}

}  // namespace bench_fiskaro
