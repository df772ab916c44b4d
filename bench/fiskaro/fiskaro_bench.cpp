// The fiscal model's writing and reading beside plain baselines in the same run:
// - build plus compact writing of a constructed 200-item note, against writing the same tree with
//   a QXmlStreamWriter loop;
// - parse plus rebuild of a stored 500-item authorisation batch, against libxml2 reading the same
//   bytes and dumping them again.
#include <benchmark/benchmark.h>

#include <QXmlStreamWriter>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "fiskaro/src/nfe/dest.h"
#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/nfe/emit.h"
#include "fiskaro/src/nfe/ide.h"
#include "fiskaro/src/nfe/inf_adic.h"
#include "fiskaro/src/nfe/pag.h"
#include "fiskaro/src/nfe/total.h"
#include "fiskaro/src/nfe/transp.h"
#include "fiskaro/src/xml/xml_reader.h"

using namespace fiskaro;

namespace {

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
        XmlElement& inf = nfe.append(XmlElement(QStringLiteral("infNFe")));
        inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe35240112345678000190650010000012341000000017"));
        inf.children().reserve(dets.size() + 8);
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

Nota notaCom(int itens)
{
    Nota n;
    n.ide = Ide({.cUF = QStringLiteral("35"), .cNF = QStringLiteral("12345678"), .natOp = QStringLiteral("Venda"), .mod = QStringLiteral("65"),
                 .serie = QStringLiteral("1"), .nNF = QStringLiteral("1234"), .dhEmi = QDateTime::currentDateTime(), .tpImp = QStringLiteral("4"),
                 .tpEmis = QStringLiteral("1"), .tpAmb = QStringLiteral("2"), .cMunFG = QStringLiteral("3550308"), .indPres = QStringLiteral("1"),
                 .indIntermed = QStringLiteral("0"), .verProc = QStringLiteral("17.1.1")});
    n.emitente = Emit({.CNPJ = QStringLiteral("12345678000190"), .xNome = QStringLiteral("Padaria Pão & Cia"),
                   .enderEmit = EnderEmit({.xLgr = QStringLiteral("Rua A"), .nro = QStringLiteral("1"), .xBairro = QStringLiteral("Centro"),
                                           .cMun = QStringLiteral("3550308"), .xMun = QStringLiteral("São Paulo"), .UF = QStringLiteral("SP"),
                                           .CEP = QStringLiteral("01001000")}),
                   .IE = QStringLiteral("110042490114"), .CRT = QStringLiteral("1")});
    n.dest = Dest({.CPF = QStringLiteral("12345678909"), .xNome = QStringLiteral("José da Silva"), .email = QStringLiteral("jose@exemplo.com")});
    for (int i = 1; i <= itens; ++i) {
        Imposto imposto;
        imposto.vTotTrib = 1.23;
        imposto.ICMS = Icms(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("102")));
        imposto.PIS = Pis(std::make_shared<PisNt>(QStringLiteral("07")));
        imposto.COFINS = Cofins(std::make_shared<CofinsNt>(QStringLiteral("07")));
        n.dets.push_back(Det({.imposto = imposto, .nItem = QString::number(i),
                              .prod = Prod({.cProd = QString::number(i), .cEAN = QStringLiteral("7891234567895"),
                                            .xProd = QStringLiteral("Produto de número %1 & cia").arg(i), .NCM = QStringLiteral("17019900"),
                                            .CFOP = QStringLiteral("5102"), .uCom = QStringLiteral("UN"), .qCom = 2, .vUnCom = 5.125,
                                            .vProd = 10.25, .uTrib = QStringLiteral("UN"), .qTrib = 2, .vUnTrib = 5.125})}));
    }
    n.total = Total(ICMSTot({.vNF = 10.25 * itens, .vProd = 10.25 * itens}));
    n.transp = Transp(QStringLiteral("9"));
    n.pag = Pag({DetPag({.tPag = QStringLiteral("01"), .vPag = 10.25 * itens})});
    n.infAdic = InfAdic(QStringLiteral("Tributos aproximados"), {});
    n.infRespTec = InfRespTec(std::nullopt, std::nullopt);
    return n;
}

void escrever(QXmlStreamWriter& w, const XmlElement& e)
{
    w.writeStartElement(e.name());
    for (const XmlAttribute& a : e.attributes()) w.writeAttribute(a.name, a.value);
    if (!e.text().isEmpty()) w.writeCharacters(e.text());
    for (const XmlElement& c : e.children()) escrever(w, c);
    w.writeEndElement();
}

void BM_FiskaroBuildAndWrite200(benchmark::State& state)
{
    const Nota nota = notaCom(200);
    for (auto _ : state) {
        QString xml = toXmlString(nota.build());
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_FiskaroBuildAndWrite200);

void BM_BaselineQXmlStreamWriter200(benchmark::State& state)
{
    const XmlElement arvore = notaCom(200).build();
    for (auto _ : state) {
        QString xml;
        QXmlStreamWriter w(&xml);
        escrever(w, arvore);
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_BaselineQXmlStreamWriter200);

QByteArray loteGuardado(int itens)
{
    XmlElement envi(QStringLiteral("enviNFe"));
    envi.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    envi.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    envi.appendText(QStringLiteral("idLote"), QStringLiteral("1"));
    envi.appendText(QStringLiteral("indSinc"), QStringLiteral("1"));
    envi.append(notaCom(itens).build());
    return toXmlBytes(envi);
}

// Reads the stored batch into the records and writes the batch again.
QByteArray relerLote(const QByteArray& bytes)
{
    const XmlElement envi = parseXml(bytes);
    const XmlElement& nfeLida = *envi.child(QStringLiteral("NFe"));
    const XmlElement& infLido = *nfeLida.child(QStringLiteral("infNFe"));
    XmlElement novoEnvi(envi.name());
    for (const XmlAttribute& a : envi.attributes()) novoEnvi.setAttribute(a.name, a.value);
    novoEnvi.appendText(QStringLiteral("idLote"), envi.childText(QStringLiteral("idLote")));
    novoEnvi.appendText(QStringLiteral("indSinc"), envi.childText(QStringLiteral("indSinc")));
    XmlElement& nfe = novoEnvi.append(XmlElement(QStringLiteral("NFe")));
    nfe.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    XmlElement& inf = nfe.append(XmlElement(QStringLiteral("infNFe")));
    for (const XmlAttribute& a : infLido.attributes()) inf.setAttribute(a.name, a.value);
    inf.children().reserve(infLido.children().size());
    inf.append(parseRecord<Ide>(*infLido.child(QStringLiteral("ide"))).build());
    inf.append(parseRecord<Emit>(*infLido.child(QStringLiteral("emit"))).build());
    inf.append(parseRecord<Dest>(*infLido.child(QStringLiteral("dest"))).build());
    for (const XmlElement* d : infLido.childrenNamed(QStringLiteral("det"))) inf.append(parseRecord<Det>(*d).build());
    inf.append(parseRecord<Total>(*infLido.child(QStringLiteral("total"))).build());
    inf.append(parseRecord<Transp>(*infLido.child(QStringLiteral("transp"))).build());
    inf.append(parseRecord<Pag>(*infLido.child(QStringLiteral("pag"))).build());
    inf.append(parseRecord<InfAdic>(*infLido.child(QStringLiteral("infAdic"))).build());
    inf.append(parseRecord<InfRespTec>(*infLido.child(QStringLiteral("infRespTec"))).build());
    return toXmlBytes(novoEnvi);
}

void BM_FiskaroParseAndRebuild500(benchmark::State& state)
{
    const QByteArray bytes = loteGuardado(500);
    if (relerLote(bytes) != bytes) state.SkipWithError("a releitura mudou os bytes");
    for (auto _ : state) {
        QByteArray xml = relerLote(bytes);
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_FiskaroParseAndRebuild500);

void BM_BaselineLibxml2ReadAndDump500(benchmark::State& state)
{
    const QByteArray bytes = loteGuardado(500);
    xmlInitParser();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlBufferPtr buf = xmlBufferCreate();
        xmlNodeDump(buf, doc, xmlDocGetRootElement(doc), 0, 0);
        benchmark::DoNotOptimize(xmlBufferContent(buf));
        xmlBufferFree(buf);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_BaselineLibxml2ReadAndDump500);

}  // namespace

BENCHMARK_MAIN();
