#include "fiskaro/src/xml/xml_reader.h"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace fiskaro {

namespace {

QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

QString nomeCompleto(const xmlChar* name, const xmlNs* ns)
{
    QString n = fromXml(name);
    if (ns && ns->prefix) return fromXml(ns->prefix) + u':' + n;
    return n;
}

bool soBrancos(const QString& s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
    return true;
}

XmlElement converter(const xmlNode* node)
{
    XmlElement e(nomeCompleto(node->name, node->ns));
    for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
        const QString nome = ns->prefix ? QStringLiteral("xmlns:") + fromXml(ns->prefix) : QStringLiteral("xmlns");
        e.setAttribute(nome, fromXml(ns->href));
    }
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
        e.setAttribute(nomeCompleto(a->name, a->ns), v ? fromXml(v) : QStringLiteral(""));
        xmlFree(v);
    }
    QString texto;
    bool cdata = false;
    bool temTexto = false;
    for (const xmlNode* c = node->children; c; c = c->next) {
        switch (c->type) {
        case XML_ELEMENT_NODE:
            e.append(converter(c));
            break;
        case XML_CDATA_SECTION_NODE:
            cdata = true;
            [[fallthrough]];
        case XML_TEXT_NODE:
            texto += fromXml(c->content);
            temTexto = true;
            break;
        default:  // comments and processing instructions carry nothing of the document
            break;
        }
    }
    if (temTexto && !(e.children().size() > 0 && soBrancos(texto))) {
        if (cdata) e.setCData(texto);
        else e.setText(texto);
    }
    return e;
}

void iniciarLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

XmlElement parseXml(const QByteArray& bytes)
{
    if (bytes.size() > kXmlTamanhoMaximo)
        throw XmlInvalidoException(QStringLiteral("Arquivo XML muito grande: o tamanho máximo é de 20 MB."));
    // A document type declaration may only stand in the prolog; none of the fiscal documents has one.
    if (bytes.contains("<!DOCTYPE"))
        throw XmlInvalidoException(QStringLiteral("XML inválido: declaração de tipo de documento (DOCTYPE) não é permitida."));
    iniciarLibxml();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw XmlInvalidoException(QStringLiteral("Não foi possível ler o XML."));
    // No entity substitution, no DTD loading, no network.
    const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, opcoes);
    if (!doc) {
        const xmlError* erro = xmlCtxtGetLastError(ctxt);
        QString detalhe = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
        const int linha = erro ? erro->line : 0;
        xmlFreeParserCtxt(ctxt);
        QString msg = QStringLiteral("XML inválido");
        if (!detalhe.isEmpty()) msg += QStringLiteral(": ") + detalhe;
        if (linha > 0) msg += QStringLiteral(" (linha %1)").arg(linha);
        throw XmlInvalidoException(msg + u'.');
    }
    xmlFreeParserCtxt(ctxt);
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    if (doc->intSubset || !raiz) {
        xmlFreeDoc(doc);
        throw XmlInvalidoException(raiz ? QStringLiteral("XML inválido: declaração de tipo de documento (DOCTYPE) não é permitida.")
                                        : QStringLiteral("XML inválido: documento vazio."));
    }
    XmlElement e = converter(raiz);
    xmlFreeDoc(doc);
    return e;
}

XmlElement parseXml(const QString& text) { return parseXml(text.toUtf8()); }

}  // namespace fiskaro
