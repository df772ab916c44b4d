// Reading a distribution answer of 50 compressed authorised notes (20 items each) into the records,
// beside decoding and inflating the same documents with zlib and reading each with libxml2.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nota_amostra.h"

using namespace fiskaro;

namespace {

// The answer's ultNSU and maxNSU are written out as 50 in resposta(), so a change here has to be
// made there too.
constexpr int kDocumentos = 50;

// Compresses in a single call. That works because deflateBound, asked after the stream is set up,
// gives a size the whole output is sure to fit.
QByteArray gzip(const QByteArray& data)
{
    z_stream z{};
    // Adding 16 to the window bits selects the gzip wrapper instead of the zlib one; inflar() must
    // use the same value.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes actually written.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Inflates through a 64 KiB buffer, as the final size is not known beforehand. A text of 150,000
// bytes comes out as 65,536, 65,536 and 18,928.
QByteArray inflar(const QByteArray& data)
{
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    // Z_STREAM_END ends the loop normally. Input that is cut short or damaged gives another code
    // and ends it too, with whatever came out before.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // Appended before rc is tested, so the last, partly filled buffer is not lost.
        out.append(buffer, qsizetype(sizeof buffer) - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// Builds one authorised note: the 20-item invoice followed by its protocol, under a single root.
QByteArray procNFe()
{
    XmlElement proc(QStringLiteral("nfeProc"));
    proc.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    proc.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    proc.append(bench_fiskaro::notaCom(20).build());
    // append returns a reference to the element inside the tree, so what is set afterwards lands
    // in the document and not in a copy.
    XmlElement& prot = proc.append(XmlElement(QStringLiteral("protNFe")));
    prot.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    XmlElement& inf = prot.append(XmlElement(QStringLiteral("infProt")));
    inf.appendText(QStringLiteral("tpAmb"), QStringLiteral("1"));
    inf.appendText(QStringLiteral("chNFe"), QStringLiteral("35240112345678000190650010000012341000000017"));
    inf.appendText(QStringLiteral("nProt"), QStringLiteral("135240000000001"));
    inf.appendText(QStringLiteral("cStat"), QStringLiteral("100"));
    return toXmlBytes(proc);
}

// The same documents in two forms, whole answer and separate pieces, so both benchmarks read
// identical data.
struct Resposta {
    QByteArray xml;
    std::vector<QByteArray> compactados;  // base64 of gzip, as in the answer
};

// Built on the first call and shared afterwards. Both benchmarks call it before their loops, which
// keeps the compression out of the timing.
const Resposta& resposta()
{
    static const Resposta r = [] {
        Resposta out;
        const QByteArray doc = procNFe();
        QByteArray lote;
        for (int i = 0; i < kDocumentos; ++i) {
            out.compactados.push_back(gzip(doc).toBase64());
            // The sequence number is padded to 15 digits: i = 0 gives 000000000000001, and the
            // last one equals ultNSU.
            lote += "<docZip NSU=\"" + QByteArray::number(i + 1).rightJustified(15, '0') + "\" schema=\"procNFe_v4.00.xsd\">" +
                    out.compactados.back() + "</docZip>";
        }
        out.xml = "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>1</tpAmb><verAplic>1</verAplic>"
                  "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><dhResp>2026-01-01T00:00:00-03:00</dhResp>"
                  "<ultNSU>000000000000050</ultNSU><maxNSU>000000000000050</maxNSU><loteDistDFeInt>" +
                  lote + "</loteDistDFeInt></retDistDFeInt>";
        return out;
    }();
    return r;
}

void BM_FiskaroRetDistDFeInt50(benchmark::State& state)
{
    const QByteArray& xml = resposta().xml;
    for (auto _ : state) {
        // Covers parsing the outer answer, reading its documents into the record and destroying
        // that record at the end of the iteration.
        RetDistDFeInt r = RetDistDFeInt::fromElement(parseXml(xml));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FiskaroRetDistDFeInt50);

// Starts from the separate pieces, so it neither parses the outer answer nor fills any records.
void BM_BaselineInflateAndXmlReadMemory50(benchmark::State& state)
{
    const std::vector<QByteArray>& docs = resposta().compactados;
    for (auto _ : state) {
        for (const QByteArray& d : docs) {
            const QByteArray texto = inflar(QByteArray::fromBase64(d));
            // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it
            // parses.
            xmlDocPtr doc = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET);
            benchmark::DoNotOptimize(doc);
            // The tree belongs to the caller. Freeing it here keeps memory level and counts the
            // release, as the other benchmark does for its record.
            xmlFreeDoc(doc);
        }
    }
}
BENCHMARK(BM_BaselineInflateAndXmlReadMemory50);

}  // namespace

BENCHMARK_MAIN();
