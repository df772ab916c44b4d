/*
 * Builds the request for documents after a given NSU and turns the answer into records. An answer
 * runs from RetDistDFeInt::parse through LoteDistDFeInt::parse to DocZip::parse, which decodes
 * base64, inflates gzip, reads the XML and hands its root to the record picked by the schema name.
 * The batch passes each document the bytes it may still inflate to and then subtracts what it
 * used. These three parsers fill a local first and move it into place at the end, so a throw
 * leaves the previous content untouched.
 */
#include "fiskaro/src/distribuicao/dist_dfe_int.h"

#include <algorithm>

#include <QDebug>

#include "fiskaro/src/distribuicao/gzip_utils.h"
#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/xml/fiskaro_exception.h"
#include "fiskaro/src/xml/xml_reader.h"

namespace fiskaro {

XmlElement DistNsu::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("distNSU"));
    // An absent ultNSU is handed over as an empty text, not as an absent one.
    e.appendText(QStringLiteral("ultNSU"), ultNSU.value_or(QString()));
    return e;
}

void DistNsu::parse(const XmlElement& e) { ultNSU = e.childText(QStringLiteral("ultNSU")); }

XmlElement DistDFeInt::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("distDFeInt"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("cUFAutor"), cUFAutor);
    if (CNPJ) e.appendText(QStringLiteral("CNPJ"), CNPJ);
    else e.appendText(QStringLiteral("CPF"), CPF);
    // The request holds ultNSU flat; here it is wrapped in the nested distNSU element, which parse
    // unwraps again.
    DistNsu nsu;
    nsu.ultNSU = ultNSU;
    e.append(nsu.build(&e));
    return e;
}

void DistDFeInt::parse(const XmlElement& e)
{
    tpAmb = e.childText(QStringLiteral("tpAmb"));
    cUFAutor = e.childText(QStringLiteral("cUFAutor"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    CPF = e.childText(QStringLiteral("CPF"));
    const XmlElement* nsu = e.child(QStringLiteral("distNSU"));
    ultNSU = nsu ? nsu->childText(QStringLiteral("ultNSU")) : std::nullopt;
}

void ResNfe::parse(const XmlElement& e)
{
    chNFe = e.childText(QStringLiteral("chNFe"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    CPF = e.childText(QStringLiteral("CPF"));
    xNome = e.childText(QStringLiteral("xNome"));
    xFant = e.childText(QStringLiteral("xFant"));
    dhEmi = e.childText(QStringLiteral("dhEmi"));
    tpNF = e.childText(QStringLiteral("tpNF"));
    vNF = e.childText(QStringLiteral("vNF"));
}

void ResEvento::parse(const XmlElement& e)
{
    chNFe = e.childText(QStringLiteral("chNFe"));
    tpEvento = e.childText(QStringLiteral("tpEvento"));
}

// "resNFe_v1.01.xsd" gives "resNFe"; a name without "_" comes back whole, and an absent schema
// stays absent.
Texto DocZip::schemaSemVersao() const
{
    if (!schema) return std::nullopt;
    const qsizetype i = schema->indexOf(QLatin1Char('_'));
    return i < 0 ? *schema : schema->left(i);
}

namespace {

QByteArray decodificar(const XmlElement& docZip, qsizetype limite)
{
    // Line breaks may fold the base64 text; anything else outside its alphabet fails below.
    const QString texto = docZip.children().empty() ? docZip.text() : docZip.innerText();
    QByteArray base64;
    base64.reserve(texto.size());
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\n' || u == u'\r' || u == u'\t') continue;
        // "?" is outside the base64 alphabet, so a non-ASCII character makes the decoding fail. A
        // plain cast would keep only the low byte and turn U+0141 into a valid "A".
        base64.append(u < 0x80 ? char(u) : '?');
    }
    // Without the abort option Qt skips invalid characters and returns damaged bytes as if they
    // had decoded.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw FiskaroException(QStringLiteral("Conteúdo do documento não está em base64."));
    return GZipUtils::unzipBytes(*decoded, limite);
}

// Inflated over the whole batch at most: 400 documents just under the per-document cap would
// otherwise take gigabytes.
constexpr qsizetype kLoteDescompactadoMaximo = 50 * 1024 * 1024;

// Expects the root of a procNFe document; a missing NFe or infNFe gives an absent Id instead of an
// error.
Texto idInfNFe(const XmlElement& nfeProc)
{
    const XmlElement* nfe = nfeProc.child(QStringLiteral("NFe"));
    const XmlElement* inf = nfe ? nfe->child(QStringLiteral("infNFe")) : nullptr;
    return inf ? inf->attribute(QStringLiteral("Id")) : std::nullopt;
}

}  // namespace

void DocZip::parse(const XmlElement& e) { parse(e, kDocumentoDescompactadoMaximo); }

// For a schema outside the four known names only NSU and schema are filled: the content is not
// decoded, xml stays empty and bad base64 there goes unnoticed.
void DocZip::parse(const XmlElement& e, qsizetype limite)
{
    DocZip lido;
    lido.NSU = e.attribute(QStringLiteral("NSU"));
    lido.schema = e.attribute(QStringLiteral("schema"));
    // An absent schema becomes an empty name, which matches none of the known ones.
    const QString tipo = lido.schemaSemVersao().value_or(QString());
    const bool conhecido = tipo == u"resNFe" || tipo == u"procNFe" || tipo == u"resEvento" || tipo == u"procEventoNFe";
    if (conhecido) {
        lido.xml = decodificar(e, limite);
        // The content is UTF-8: the reader is given its bytes as they are.
        const XmlElement conteudo = parseXml(lido.xml);
        if (tipo == u"resNFe") {
            lido.resNfe.emplace();
            lido.resNfe->parse(conteudo);
        } else if (tipo == u"procNFe") {
            lido.nfeProc = parseRecord<NFeProc>(conteudo);
            lido.infNFeId = idInfNFe(conteudo);
        } else if (tipo == u"resEvento") {
            lido.resEvento.emplace();
            lido.resEvento->parse(conteudo);
        } else {
            // Read so that a malformed event fails the answer; the purchase side has no use for it.
            (void)parseRecord<ProcEventoNFe>(conteudo);
        }
    }
    *this = std::move(lido);
}

void LoteDistDFeInt::parse(const XmlElement& e)
{
    std::vector<DocZip> lidos;
    qsizetype restante = kLoteDescompactadoMaximo;
    for (const XmlElement* d : e.childrenNamed(QStringLiteral("docZip"))) {
        // With 45 MB already used, the next document may inflate to 5 MB instead of 10, so the
        // kept documents together never pass 50 MB and restante never goes negative.
        const qsizetype limite = std::min(kDocumentoDescompactadoMaximo, restante);
        DocZip doc;
        try {
            doc.parse(*d, limite);
        } catch (const std::exception& x) {
            if (limite < kDocumentoDescompactadoMaximo)
                throw FiskaroException(QStringLiteral("Lote de documentos da SEFAZ maior que 50 MB descompactado."));
            // One document that cannot be read is left out (the log names it): the rest of the
            // batch is kept and the cursor moves on.
            const auto* f = dynamic_cast<const FiskaroException*>(&x);
            // NSU and schema come from the element because a failed parse leaves doc empty.
            qWarning().noquote() << QStringLiteral("Documento NSU %1 (%2) da distribuição ignorado: %3")
                                        .arg(d->attribute(QStringLiteral("NSU")).value_or(QString()),
                                             d->attribute(QStringLiteral("schema")).value_or(QString()),
                                             f ? f->message() : QString::fromUtf8(x.what()));
            continue;
        }
        // Only kept documents use up the budget, and one of an unknown schema costs nothing since
        // its xml is empty.
        restante -= doc.xml.size();
        lidos.push_back(std::move(doc));
    }
    docZip = std::move(lidos);
}

RetDistDFeInt RetDistDFeInt::fromElement(const XmlElement& element)
{
    RetDistDFeInt r;
    r.parse(element);
    return r;
}

void RetDistDFeInt::parse(const XmlElement& e)
{
    RetDistDFeInt lido;
    lido.cStat = e.childText(QStringLiteral("cStat"));
    lido.xMotivo = e.childText(QStringLiteral("xMotivo"));
    lido.ultNSU = e.childText(QStringLiteral("ultNSU"));
    lido.maxNSU = e.childText(QStringLiteral("maxNSU"));
    // An answer without loteDistDFeInt is valid here and gives an empty list.
    if (const XmlElement* lote = e.child(QStringLiteral("loteDistDFeInt"))) lido.loteDistDFeInt.parse(*lote);
    *this = std::move(lido);
}

}  // namespace fiskaro
