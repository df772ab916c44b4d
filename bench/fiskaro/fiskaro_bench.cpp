// The fiscal model's writing and reading beside plain baselines in the same run:
// - build plus compact writing of a constructed 200-item note, against writing the same tree with
//   a QXmlStreamWriter loop;
// - parse plus rebuild of a stored 500-item authorisation batch, against libxml2 reading the same
//   bytes and dumping them again.
#include <benchmark/benchmark.h>

#include <QXmlStreamWriter>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "fiskaro/src/xml/xml_reader.h"
#include "nota_amostra.h"

using namespace fiskaro;
using bench_fiskaro::Nota;
using bench_fiskaro::notaCom;

namespace {

// Walks the tree depth first and recurses once per nested level. QXmlStreamWriter accepts
// attributes only while the start tag is still open, so they must go out before the text and the
// children. Text is written ahead of the child elements, so an element holding both comes out with
// its text first.
void escrever(QXmlStreamWriter& w, const XmlElement& e)
{
    w.writeStartElement(e.name());
    for (const XmlAttribute& a : e.attributes()) w.writeAttribute(a.name, a.value);
    // Even an empty writeCharacters would close the start tag, and the element would come out as
    // an open and close pair instead of the short empty form.
    if (!e.text().isEmpty()) w.writeCharacters(e.text());
    for (const XmlElement& c : e.children()) escrever(w, c);
    w.writeEndElement();
}

void BM_FiskaroBuildAndWrite200(benchmark::State& state)
{
    // The records are filled once, untimed. What the loop measures is build() making a new tree
    // and toXmlString turning it into text.
    const Nota nota = notaCom(200);
    for (auto _ : state) {
        QString xml = toXmlString(nota.build());
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_FiskaroBuildAndWrite200);

void BM_BaselineQXmlStreamWriter200(benchmark::State& state)
{
    // Here the tree is ready before the loop, so this baseline pays for writing alone and not for
    // building.
    const XmlElement arvore = notaCom(200).build();
    for (auto _ : state) {
        QString xml;
        // No writeStartDocument and no auto formatting: the output has no XML declaration and no
        // indentation.
        QXmlStreamWriter w(&xml);
        escrever(w, arvore);
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_BaselineQXmlStreamWriter200);

// The children go in as idLote, indSinc, NFe. relerLote writes them back in that same order, and
// its result is compared byte for byte, so a change here needs the same change there.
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
    // Both child lookups are dereferenced unchecked, so the bytes must hold an NFe with an infNFe
    // inside, as loteGuardado writes them.
    const XmlElement& nfeLida = *envi.child(QStringLiteral("NFe"));
    const XmlElement& infLido = *nfeLida.child(QStringLiteral("infNFe"));
    XmlElement novoEnvi(envi.name());
    for (const XmlAttribute& a : envi.attributes()) novoEnvi.setAttribute(a.name, a.value);
    novoEnvi.appendText(QStringLiteral("idLote"), envi.childText(QStringLiteral("idLote")));
    novoEnvi.appendText(QStringLiteral("indSinc"), envi.childText(QStringLiteral("indSinc")));
    // append returns the element now inside the tree, so later changes through nfe and inf land in
    // novoEnvi. Nothing more is appended to novoEnvi after this, which keeps its list of children
    // still while nfe is in use.
    XmlElement& nfe = novoEnvi.append(XmlElement(QStringLiteral("NFe")));
    // The namespace is written from a constant, not copied from the element read; it has to equal
    // the one Nota::build sets.
    nfe.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    XmlElement& inf = nfe.append(XmlElement(QStringLiteral("infNFe")));
    for (const XmlAttribute& a : infLido.attributes()) inf.setAttribute(a.name, a.value);
    // For the stored batch this is 508 places: 500 det and the eight other records.
    inf.children().reserve(infLido.children().size());
    // Each section goes from element to typed record and back to an element, so a field the record
    // failed to keep would show up as a difference in the bytes. The sequence repeats that of
    // Nota::build.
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
    // Checked once before timing: a round trip that loses or reorders anything ends the benchmark
    // with an error, and the loop then does not run.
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
    // The library's global setup is done here so that the first iteration does not pay for it.
    xmlInitParser();
    for (auto _ : state) {
        // With a null encoding the parser works it out from the bytes, and XML_PARSE_NONET forbids
        // network access while parsing.
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlBufferPtr buf = xmlBufferCreate();
        // Level 0 and format 0 give output without indentation. Dumping the root node rather than
        // the document leaves out the XML declaration.
        xmlNodeDump(buf, doc, xmlDocGetRootElement(doc), 0, 0);
        // The content still belongs to buf, so it has to be used before the buffer is freed below.
        benchmark::DoNotOptimize(xmlBufferContent(buf));
        xmlBufferFree(buf);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_BaselineLibxml2ReadAndDump500);

}  // namespace

BENCHMARK_MAIN();
