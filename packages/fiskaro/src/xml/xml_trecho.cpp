/*
 * Checks a document once, walks its bytes to record where the root and its direct children lie,
 * and hands out views of those ranges instead of rebuilt text. The constructor runs verificarXml
 * before localizar because the walker tests only what it needs to find boundaries and relies on
 * the check for the rest. localizar fills raiz_ and filhos_; filho answers from that list, while
 * filhoDoPrimeiro walks the root again to reach deeper elements. The returned views point into
 * bytes_, so they must not outlive that buffer.
 */
#include "fiskaro/src/xml/xml_trecho.h"

#include <cstring>

#include "fiskaro/src/xml/xml_reader.h"

namespace fiskaro {

namespace {

// The bytes were proved well formed before they are walked, so a plain tag walk finds every
// boundary: text holds no "<", attribute values hold no "<", and comments, processing
// instructions and CDATA sections end at their own closing marks.
class Leitor {
public:
    explicit Leitor(QByteArrayView b) : b_(b) {}

    [[noreturn]] static void falhar() { throw XmlInvalidoException(QStringLiteral("XML inválido: estrutura não reconhecida.")); }

    qsizetype tamanho() const { return b_.size(); }
    bool em(qsizetype i, const char* marca) const
    {
        // The length test comes first, so a mark cut short by the end of the buffer is no match
        // and memcmp stays inside it.
        const auto n = qsizetype(std::strlen(marca));
        return i + n <= b_.size() && std::memcmp(b_.data() + i, marca, std::size_t(n)) == 0;
    }
    // The position just after the first `marca` at or after `i`.
    qsizetype depoisDe(qsizetype i, const char* marca) const
    {
        const qsizetype achado = b_.indexOf(QByteArrayView(marca), i);
        if (achado < 0) falhar();
        return achado + qsizetype(std::strlen(marca));
    }
    // Returns -1 when no "<" is left; i may equal the size, as it does right after the last tag.
    qsizetype proximoMenor(qsizetype i) const
    {
        if (i >= b_.size()) return -1;
        const void* p = std::memchr(b_.data() + i, '<', std::size_t(b_.size() - i));
        return p ? static_cast<const char*>(p) - b_.data() : -1;
    }
    static bool branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    char at(qsizetype i) const
    {
        // Throwing at the end of the buffer is what stops the loops in tag that advance on at(j)
        // without a length test.
        if (i < 0 || i >= b_.size()) falhar();
        return b_[i];
    }

    // A start tag at `i` ("<" included): its name, its attributes when asked, where it ends and
    // whether it closes itself.
    struct Tag {
        QByteArrayView nome;
        qsizetype fim = 0;
        bool vazio = false;
    };
    // For `<a b='1'/>` at i = 0 the name is "a", b gets the value "1", fim is 10 (one past the
    // ">") and vazio is true. A null atributos still steps over the attributes but skips decoding
    // them.
    Tag tag(qsizetype i, std::vector<XmlAttribute>* atributos) const
    {
        Tag t;
        qsizetype j = i + 1;
        while (j < b_.size() && !branco(b_[j]) && b_[j] != '/' && b_[j] != '>') ++j;
        t.nome = b_.sliced(i + 1, j - i - 1);
        if (t.nome.isEmpty()) falhar();
        for (;;) {
            while (branco(at(j))) ++j;
            const char c = at(j);
            if (c == '>') {
                t.fim = j + 1;
                return t;
            }
            if (c == '/') {
                if (at(j + 1) != '>') falhar();
                t.fim = j + 2;
                t.vazio = true;
                return t;
            }
            const qsizetype inicioNome = j;
            while (!branco(at(j)) && at(j) != '=') ++j;
            const QByteArrayView nome = b_.sliced(inicioNome, j - inicioNome);
            while (branco(at(j))) ++j;
            if (at(j) != '=') falhar();
            ++j;
            while (branco(at(j))) ++j;
            const char aspas = at(j);
            if (aspas != '"' && aspas != '\'') falhar();
            // Only the quote that opened the value ends it, so the other quote and ">" may stand
            // inside.
            const qsizetype fimValor = b_.indexOf(aspas, j + 1);
            if (fimValor < 0) falhar();
            if (atributos)
                atributos->push_back({QString::fromUtf8(nome), decodificar(b_.sliced(j + 1, fimValor - j - 1))});
            j = fimValor + 1;
        }
    }

    // After the markup at `i` that is not an element's start: a comment, a processing
    // instruction, a CDATA section or an end tag. `fechou` tells an end tag.
    qsizetype pular(qsizetype i, bool& fechou) const
    {
        fechou = false;
        // Each search starts after the opening mark, so that mark's own characters cannot serve as
        // part of the closing one. Comments and CDATA must be tested before the bare "<!", which
        // is a prefix of both.
        if (em(i, "<!--")) return depoisDe(i + 4, "-->");
        if (em(i, "<![CDATA[")) return depoisDe(i + 9, "]]>");
        if (em(i, "<?")) return depoisDe(i + 2, "?>");
        if (em(i, "</")) {
            fechou = true;
            return depoisDe(i + 2, ">");
        }
        if (em(i, "<!")) falhar();  // a declaration: refused by the check already
        // Here -1 is not an error: it tells the caller that a start tag stands at i, to be read
        // with tag.
        return -1;
    }

private:
    // The predefined entities and character references of an attribute value.
    static QString decodificar(QByteArrayView v)
    {
        if (!v.contains('&')) return QString::fromUtf8(v);
        QString out;
        qsizetype i = 0;
        while (i < v.size()) {
            const qsizetype amp = v.indexOf('&', i);
            if (amp < 0) {
                out += QString::fromUtf8(v.sliced(i));
                break;
            }
            out += QString::fromUtf8(v.sliced(i, amp - i));
            const qsizetype pv = v.indexOf(';', amp);
            if (pv < 0) falhar();
            const QByteArrayView ref = v.sliced(amp + 1, pv - amp - 1);
            if (ref == "amp") out += u'&';
            else if (ref == "lt") out += u'<';
            else if (ref == "gt") out += u'>';
            else if (ref == "quot") out += u'"';
            else if (ref == "apos") out += u'\'';
            else if (ref.startsWith('#')) {
                bool ok = false;
                // "&#x41;" and "&#65;" both give 65, the letter A. A number that is malformed or
                // too large for uint clears ok and is refused.
                const uint cp = ref.startsWith("#x") ? ref.sliced(2).toByteArray().toUInt(&ok, 16) : ref.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok) falhar();
                const char32_t c = cp;
                // Going through UCS-4 lets a code point above U+FFFF become the surrogate pair
                // that QString needs.
                out += QString::fromUcs4(&c, 1);
            } else {
                falhar();
            }
            // Resuming after the ";" keeps decoded text from being decoded twice: "&amp;lt;"
            // becomes "&lt;", not "<".
            i = pv + 1;
        }
        return out;
    }

    QByteArrayView b_;
};

}  // namespace

XmlTrecho::XmlTrecho(QByteArray bytes) : bytes_(std::move(bytes))
{
    verificarXml(bytes_);
    localizar();
}

void XmlTrecho::localizar()
{
    const Leitor l{QByteArrayView(bytes_)};
    // Up to the root: the declaration, comments and processing instructions.
    qsizetype i = l.proximoMenor(0);
    for (;;) {
        if (i < 0) Leitor::falhar();
        bool fechou = false;
        const qsizetype depois = l.pular(i, fechou);
        // The first start tag met is the root, and i still points at its "<".
        if (depois < 0) break;
        if (fechou) Leitor::falhar();
        i = l.proximoMenor(depois);
    }
    raiz_.inicio = i;
    const Leitor::Tag t = l.tag(i, &raiz_.atributos);
    raiz_.nome = QString::fromUtf8(t.nome);
    if (t.vazio) {
        raiz_.fim = t.fim;
        // A self-closing root has no content, so filhos_ stays empty.
        return;
    }
    // The root's content: each child at depth 1 with its extent.
    int profundidade = 0;
    Marca aberto;
    i = t.fim;
    // profundidade counts the elements open inside the root. In `<r><a><b/></a><c/></r>`, a raises
    // it to 1, b leaves it there, a's end tag returns it to 0 and stores a, c is stored at once,
    // and the last end tag, met at 0, closes the root.
    for (;;) {
        i = l.proximoMenor(i);
        if (i < 0) Leitor::falhar();
        bool fechou = false;
        const qsizetype depois = l.pular(i, fechou);
        if (depois >= 0) {
            if (fechou) {
                if (profundidade == 0) {
                    raiz_.fim = depois;
                    return;
                }
                if (--profundidade == 0) {
                    aberto.fim = depois;
                    filhos_.push_back(aberto);
                }
            }
            i = depois;
            continue;
        }
        const Leitor::Tag filho = l.tag(i, nullptr);
        if (profundidade == 0) {
            // The end set here is that of the start tag, final only for a self-closing child;
            // otherwise the matching end tag replaces it before the child is stored.
            aberto = Marca{i, filho.fim, filho.nome};
            if (filho.vazio) filhos_.push_back(aberto);
        }
        if (!filho.vazio) ++profundidade;
        i = filho.fim;
    }
}

QByteArrayView XmlTrecho::raiz() const { return QByteArrayView(bytes_).sliced(raiz_.inicio, raiz_.fim - raiz_.inicio); }

std::optional<QByteArrayView> XmlTrecho::filho(QByteArrayView nome) const
{
    // filhos_ is in document order, so the first match is the earliest child of that name.
    for (const Marca& m : filhos_)
        if (m.nome == nome) return QByteArrayView(bytes_).sliced(m.inicio, m.fim - m.inicio);
    return std::nullopt;
}

std::optional<QByteArrayView> XmlTrecho::filhoDoPrimeiro(QByteArrayView pai, QByteArrayView nome) const
{
    const QByteArrayView b(bytes_);
    const Leitor l{b};
    int profundidade = 0;  // elements open before the markup at i
    int doPai = -1;        // the parent's depth once met
    qsizetype inicioFilho = -1;
    // The walk begins at the root's own tag, so the root itself can be `pai`, with depth 0.
    qsizetype i = raiz_.inicio;
    while ((i = l.proximoMenor(i)) >= 0 && i < raiz_.fim) {
        bool fechou = false;
        const qsizetype depois = l.pular(i, fechou);
        if (depois >= 0) {
            if (fechou) {
                // With `pai` at depth 1, its children start at depth 2. A child's end tag brings
                // the count back to 2 and completes the range; the end tag of `pai` brings it to 1
                // and ends the search without a result.
                --profundidade;
                if (inicioFilho >= 0 && profundidade == doPai + 1) return b.sliced(inicioFilho, depois - inicioFilho);
                if (doPai >= 0 && profundidade == doPai) return std::nullopt;
            }
            i = depois;
            continue;
        }
        const Leitor::Tag t = l.tag(i, nullptr);
        if (doPai >= 0 && inicioFilho < 0 && profundidade == doPai + 1 && t.nome == nome) {
            if (t.vazio) return b.sliced(i, t.fim - i);
            inicioFilho = i;
        } else if (doPai < 0 && t.nome == pai) {
            // The first `pai` alone decides: if it is empty, later elements of that name are not
            // tried.
            if (t.vazio) return std::nullopt;
            doPai = profundidade;
        }
        if (!t.vazio) ++profundidade;
        i = t.fim;
    }
    return std::nullopt;
}

}  // namespace fiskaro
