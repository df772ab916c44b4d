#include "fiskaro/src/xml/xml_reader.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QDebug>

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace fiskaro {

namespace {

QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// The parser keeps element and attribute names in its dictionary, so one name is one pointer
// within a document: each distinct name is converted once and then shared by every element.
class Nomes {
public:
    const QString& nome(const xmlChar* name, const xmlChar* prefixo)
    {
        auto [it, novo] = nomes_.try_emplace(Chave{name, prefixo});
        if (novo) {
            QString n = fromXml(name);
            it->second = prefixo ? fromXml(prefixo) + u':' + n : std::move(n);
        }
        return it->second;
    }

private:
    struct Chave {
        const xmlChar* name;
        const xmlChar* prefixo;
        bool operator==(const Chave&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Chave& c) const noexcept
        {
            return std::hash<const void*>()(c.name) * 31 + std::hash<const void*>()(c.prefixo);
        }
    };
    std::unordered_map<Chave, QString, Hash> nomes_;
};

bool soBrancos(const std::string& s)
{
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// The parser hands attribute values already decoded, except "&", which it leaves as "&#38;" (no
// other "&" can remain: entity declarations are refused).
QString valorAtributo(const char* valor, qsizetype tamanho)
{
    if (tamanho <= 0) return QStringLiteral("");
    if (!std::memchr(valor, '&', std::size_t(tamanho))) return QString::fromUtf8(valor, tamanho);
    QByteArray bytes(valor, tamanho);
    bytes.replace("&#38;", "&");
    return QString::fromUtf8(bytes);
}

// Builds the element tree straight from the parser's events: no intermediate libxml2 tree is
// made and freed again.
class Construtor {
public:
    static void inicio(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int nbNamespaces,
                       const xmlChar** namespaces, int nbAttributes, int, const xmlChar** attributes)
    {
        auto* self = eu(ctx);
        XmlElement* e = self->abrir(self->nomes_.nome(localname, prefix));
        for (int i = 0; i < nbNamespaces; ++i) {
            const xmlChar* p = namespaces[2 * i];
            e->appendAttribute(p ? QStringLiteral("xmlns:") + fromXml(p) : QStringLiteral("xmlns"), fromXml(namespaces[2 * i + 1]));
        }
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i;
            const auto* valor = reinterpret_cast<const char*>(a[3]);
            const auto tamanho = qsizetype(reinterpret_cast<const char*>(a[4]) - valor);
            // The parser refuses a repeated attribute: no search is needed.
            e->appendAttribute(self->nomes_.nome(a[0], a[1]), valorAtributo(valor, tamanho));
        }
    }

    static void fim(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { eu(ctx)->fechar(); }

    static void texto(void* ctx, const xmlChar* ch, int len) { eu(ctx)->acrescentar(ch, len, false); }
    static void cdata(void* ctx, const xmlChar* ch, int len) { eu(ctx)->acrescentar(ch, len, true); }

    static void declaracaoDeTipo(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(ctx);
        eu(ctx)->doctype_ = true;
        xmlStopParser(parser);
    }

    bool doctype() const { return doctype_; }
    std::optional<XmlElement>& raiz() { return raiz_; }

private:
    struct Aberto {
        XmlElement* elemento;
        std::string texto;  // UTF-8, converted once when the element closes
        bool temTexto = false;
        bool cdata = false;
    };

    static Construtor* eu(void* ctx) { return static_cast<Construtor*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

    XmlElement* abrir(const QString& nome)
    {
        XmlElement* e;
        if (profundidade_ == 0) {
            raiz_.emplace(nome);
            e = &*raiz_;
        } else {
            // Only the open path is held: a sibling added later may move the earlier ones, never these.
            auto& filhos = abertos_[profundidade_ - 1].elemento->children();
            filhos.emplace_back(nome);
            e = &filhos.back();
        }
        if (abertos_.size() == profundidade_) abertos_.emplace_back();
        Aberto& a = abertos_[profundidade_++];
        a.elemento = e;
        a.texto.clear();  // the buffer of this depth is reused
        a.temTexto = false;
        a.cdata = false;
        return e;
    }

    void fechar()
    {
        if (profundidade_ == 0) return;
        Aberto& a = abertos_[--profundidade_];
        if (a.temTexto && !(!a.elemento->children().empty() && soBrancos(a.texto))) {
            QString t = QString::fromUtf8(a.texto.data(), qsizetype(a.texto.size()));
            if (a.cdata) a.elemento->setCData(std::move(t));
            else a.elemento->setText(std::move(t));
        }
    }

    void acrescentar(const xmlChar* ch, int len, bool cdata)
    {
        if (profundidade_ == 0) return;
        Aberto& a = abertos_[profundidade_ - 1];
        a.texto.append(reinterpret_cast<const char*>(ch), std::size_t(len));
        a.temTexto = true;
        a.cdata = a.cdata || cdata;
    }

    Nomes nomes_;
    std::optional<XmlElement> raiz_;
    std::vector<Aberto> abertos_;
    std::size_t profundidade_ = 0;
    bool doctype_ = false;
};

void iniciarLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The parser's own (English) text goes to the log only.
QString mensagemDeErro(xmlParserCtxtPtr ctxt)
{
    const xmlError* erro = xmlCtxtGetLastError(ctxt);
    const QString detalhe = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
    const int linha = erro ? erro->line : 0;
    if (!detalhe.isEmpty()) qWarning().noquote() << QStringLiteral("XML inválido (linha %1): %2").arg(linha).arg(detalhe);
    QString msg = QStringLiteral("XML inválido: documento mal formado");
    if (linha > 0) msg += QStringLiteral(" (linha %1)").arg(linha);
    return msg + u'.';
}

// A start tag with more attributes than any fiscal element has: refused before the parser, whose
// duplicate check grows with the square of their number. One pass over the bytes.
bool atributosDemais(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* const fim = p + bytes.size();
    while (p < fim) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(fim - p)));
        if (!p) return false;
        ++p;
        if (p >= fim) return false;
        if (*p == '!') {
            // A comment or CDATA section may hold anything: skipped whole.
            const char* fecho = nullptr;
            if (fim - p >= 3 && p[1] == '-' && p[2] == '-') {
                for (const char* q = p + 3; q + 2 < fim; ++q)
                    if (q[0] == '-' && q[1] == '-' && q[2] == '>') {
                        fecho = q + 3;
                        break;
                    }
            } else if (fim - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0) {
                for (const char* q = p + 8; q + 2 < fim; ++q)
                    if (q[0] == ']' && q[1] == ']' && q[2] == '>') {
                        fecho = q + 3;
                        break;
                    }
            }
            if (!fecho) fecho = p;
            p = fecho;
            continue;
        }
        if (*p == '/' || *p == '?') continue;
        int iguais = 0;
        char aspas = 0;
        for (; p < fim; ++p) {
            const char c = *p;
            if (aspas) {
                if (c == aspas) aspas = 0;
            } else if (c == '"' || c == '\'') {
                aspas = c;
            } else if (c == '=') {
                if (++iguais > kXmlAtributosMaximo) return true;
            } else if (c == '>') {
                break;
            }
        }
    }
    return false;
}

}  // namespace

XmlElement parseXml(const QByteArray& bytes)
{
    if (bytes.size() > kXmlTamanhoMaximo)
        throw XmlInvalidoException(QStringLiteral("Arquivo XML muito grande: o tamanho máximo é de 20 MB."));
    const QString semDoctype = QStringLiteral("XML inválido: declaração de tipo de documento (DOCTYPE) não é permitida.");
    if (atributosDemais(bytes))
        throw XmlInvalidoException(QStringLiteral("XML inválido: um elemento tem mais de %1 atributos.").arg(kXmlAtributosMaximo));
    iniciarLibxml();
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
    if (!ctxt) {
        if (bytes.isEmpty()) throw XmlInvalidoException(QStringLiteral("XML inválido: documento vazio."));
        throw XmlInvalidoException(QStringLiteral("Não foi possível ler o XML."));
    }
    // Only the events that carry the document; no entity substitution, no DTD loading, no network.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &Construtor::inicio;
    sax.endElementNs = &Construtor::fim;
    sax.characters = &Construtor::texto;
    sax.ignorableWhitespace = &Construtor::texto;
    sax.cdataBlock = &Construtor::cdata;
    // None of the fiscal documents has a document type declaration: the parser stops at its name,
    // before any declaration inside it is read or an external subset is loaded.
    sax.internalSubset = &Construtor::declaracaoDeTipo;
    sax.getEntity = xmlSAX2GetEntity;  // the predefined entities only: no declaration can exist
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    Construtor construtor;
    ctxt->_private = &construtor;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const int rc = xmlParseDocument(ctxt);
    const bool bemFormado = rc == 0 && ctxt->wellFormed;
    QString erro;
    if (!construtor.doctype() && !bemFormado) erro = mensagemDeErro(ctxt);
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (construtor.doctype()) throw XmlInvalidoException(semDoctype);
    if (!bemFormado) throw XmlInvalidoException(erro);
    if (!construtor.raiz()) throw XmlInvalidoException(QStringLiteral("XML inválido: documento vazio."));
    return std::move(*construtor.raiz());
}

XmlElement parseXml(const QString& text) { return parseXml(text.toUtf8()); }

namespace {

struct Verificacao {
    bool doctype = false;
};

void verificacaoDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<Verificacao*>(parser->_private)->doctype = true;
    xmlStopParser(parser);
}

}  // namespace

void verificarXml(const QByteArray& bytes)
{
    if (bytes.size() > kXmlTamanhoMaximo)
        throw XmlInvalidoException(QStringLiteral("Arquivo XML muito grande: o tamanho máximo é de 20 MB."));
    if (bytes.isEmpty()) throw XmlInvalidoException(QStringLiteral("XML inválido: documento vazio."));
    if (atributosDemais(bytes))
        throw XmlInvalidoException(QStringLiteral("XML inválido: um elemento tem mais de %1 atributos.").arg(kXmlAtributosMaximo));
    iniciarLibxml();
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
    if (!ctxt) throw XmlInvalidoException(QStringLiteral("Não foi possível ler o XML."));
    // No callback builds anything: the parser checks the structure and the namespaces on its own.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = &verificacaoDoctype;
    sax.getEntity = xmlSAX2GetEntity;
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    Verificacao v;
    ctxt->_private = &v;
    // The stored bytes are UTF-8 whatever the declaration says: they are copied as they are.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
    const int rc = xmlParseDocument(ctxt);
    const bool bemFormado = rc == 0 && ctxt->wellFormed && ctxt->nsWellFormed;
    QString erro;
    if (!v.doctype && !bemFormado) erro = mensagemDeErro(ctxt);
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (v.doctype) throw XmlInvalidoException(QStringLiteral("XML inválido: declaração de tipo de documento (DOCTYPE) não é permitida."));
    if (!bemFormado) throw XmlInvalidoException(erro);
}

}  // namespace fiskaro
