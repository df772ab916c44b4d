/*
 * Turns one named element of an XML document into its canonical bytes and picks up its Id. The
 * input is parsed into a libxml2 tree, the element is found by local name, and the canonicaliser
 * then asks a filter about the nodes it visits, keeping those within that element. The tree lives
 * only for the call, so both results are copied out of it.
 */
#include "assinex/src/c14n.h"

#include <memory>
#include <mutex>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "assinex/src/assinatura_exception.h"

namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct BufferFree {
    void operator()(xmlChar* b) const { xmlFree(b); }
};

// Depth first, each node before its children and then its siblings; the null children of an empty
// element simply end the loop.
xmlNode* findElement(xmlNode* node, const QByteArray& name)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (name == reinterpret_cast<const char*>(node->name)) return node;
        if (xmlNode* found = findElement(node->children, name)) return found;
    }
    return nullptr;
}

bool inside(const xmlNode* node, const xmlNode* root)
{
    for (; node; node = node->parent)
        if (node == root) return true;
    return false;
}

// The node set of the subtree: its elements, attributes and text, and the namespace nodes of
// its elements (libxml2 passes a namespace with the element it is in scope for).
int visible(void* root, xmlNode* node, xmlNode* parent)
{
    const auto* top = static_cast<const xmlNode*>(root);
    // A namespace node is really an xmlNs, which has no parent link to climb, so the element
    // passed beside it decides.
    if (node && node->type == XML_NAMESPACE_DECL) return inside(parent, top) ? 1 : 0;
    return inside(node, top) ? 1 : 0;
}

}  // namespace

CanonicalElement C14N::canonalize(const QByteArray& xml, const QString& tag)
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    // With parser messages silenced and network access off, a failed parse shows only as a null
    // document.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) throw AssinaturaException(QStringLiteral("Não foi possível gerar a assinatura."));
    xmlNode* element = findElement(xmlDocGetRootElement(doc.get()), tag.toUtf8());
    if (!element)
        throw AssinaturaException(QStringLiteral("Elemento raiz \"%1\" não foi encontrado").arg(tag));

    CanonicalElement out;
    xmlOutputBuffer* buffer = xmlAllocOutputBuffer(nullptr);
    if (!buffer || xmlC14NExecute(doc.get(), visible, element, XML_C14N_1_0, nullptr, 0, buffer) < 0) {
        // The buffer is a raw pointer, so it must be closed by hand before the throw.
        if (buffer) xmlOutputBufferClose(buffer);
        throw AssinaturaException(QStringLiteral("Não foi possível gerar a assinatura."));
    }
    out.canonical = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                               int(xmlOutputBufferGetSize(buffer)));
    xmlOutputBufferClose(buffer);
    for (xmlAttr* a = element->properties; a; a = a->next) {
        // The match is case-sensitive. Without the attribute the id stays unset, while Id="" gives
        // an empty string, so callers can tell the two apart.
        if (QByteArray(reinterpret_cast<const char*>(a->name)) != "Id") continue;
        std::unique_ptr<xmlChar, BufferFree> value(xmlNodeListGetString(doc.get(), a->children, 1));
        out.id = QString::fromUtf8(value ? reinterpret_cast<const char*>(value.get()) : "");
        break;
    }
    return out;
}
