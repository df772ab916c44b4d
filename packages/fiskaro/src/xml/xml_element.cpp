/*
 * Holds the element tree's editing and lookup operations and the writer that turns a tree into
 * text. Each element owns its children by value in a vector, so copying an element copies its
 * whole subtree, and pointers or references to children last only until that vector changes. The
 * writer walks the tree depth first through appendXml, adding to one shared output string, and
 * picks the escaping by place: attribute value, plain text or CDATA. Lookups compare the whole
 * stored name, prefix included.
 */
#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

void XmlElement::setAttribute(const QString& name, const QString& value)
{
    for (XmlAttribute& a : attributes_)
        if (a.name == name) {
            a.value = value;
            return;
        }
    attributes_.push_back({name, value});
}

// An absent value does nothing: it does not remove or clear an attribute already set under that
// name.
void XmlElement::setAttribute(const QString& name, const Texto& value)
{
    if (value) setAttribute(name, *value);
}

Texto XmlElement::attribute(const QString& name) const
{
    for (const XmlAttribute& a : attributes_)
        if (a.name == name) return a.value;
    return std::nullopt;
}

void XmlElement::removeAttribute(const QString& name)
{
    std::erase_if(attributes_, [&](const XmlAttribute& a) { return a.name == name; });
}

// The returned reference is valid until the next child is added to this element, since the vector
// may then move its children.
XmlElement& XmlElement::append(XmlElement child)
{
    children_.push_back(std::move(child));
    return children_.back();
}

XmlElement& XmlElement::appendText(const QString& name, const QString& text)
{
    children_.emplace_back(name, text);
    return children_.back();
}

void XmlElement::appendText(const QString& name, const Texto& text)
{
    if (text) children_.emplace_back(name, *text);
}

XmlElement& XmlElement::insert(std::size_t position, XmlElement child)
{
    // A position past the end appends instead of failing: with 2 children, position 5 becomes 2.
    if (position > children_.size()) position = children_.size();
    return *children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), std::move(child));
}

const XmlElement* XmlElement::child(const QString& name) const
{
    for (const XmlElement& c : children_)
        if (c.name_ == name) return &c;
    return nullptr;
}

XmlElement* XmlElement::child(const QString& name)
{
    for (XmlElement& c : children_)
        if (c.name_ == name) return &c;
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::childrenNamed(const QString& name) const
{
    std::vector<const XmlElement*> out;
    for (const XmlElement& c : children_)
        if (c.name_ == name) out.push_back(&c);
    return out;
}

Texto XmlElement::childText(const QString& name) const
{
    const XmlElement* c = child(name);
    if (!c) return std::nullopt;
    // A child that exists but is empty gives a present, empty text, so callers can tell it from a
    // missing child.
    return c->innerText();
}

void XmlElement::setText(QString text)
{
    text_ = std::move(text);
    // Plain text must clear the mark, or an element that once held CDATA would go on being written
    // as a section.
    cdata_ = false;
}

void XmlElement::setCData(QString text)
{
    text_ = std::move(text);
    cdata_ = true;
}

QString XmlElement::innerText() const
{
    // A leaf never returns a null QString: unset text becomes a non-null empty one.
    if (children_.empty()) return text_.isNull() ? QStringLiteral("") : text_;
    // One buffer is passed down the tree. An element with text "a" and children "b" and "c" gives
    // "abc".
    QString out = text_;
    for (const XmlElement& c : children_) c.appendInnerText(out);
    return out;
}

void XmlElement::appendInnerText(QString& out) const
{
    out += text_;
    for (const XmlElement& c : children_) c.appendInnerText(out);
}

// Attribute order counts, so the same attributes in another order compare unequal. The
// notSelfClosing mark is not compared, although it changes how an empty element is written.
// Children are compared recursively through this same operator.
bool XmlElement::operator==(const XmlElement& other) const
{
    if (name_ != other.name_ || text_ != other.text_ || cdata_ != other.cdata_
        || attributes_.size() != other.attributes_.size() || children_ != other.children_)
        return false;
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].name != other.attributes_[i].name || attributes_[i].value != other.attributes_[i].value)
            return false;
    return true;
}

namespace {

const char16_t kHex[] = u"0123456789ABCDEF";

// Writes the code in hexadecimal without leading zeros, testing four bits at a time from the top.
// For 0x1F the first two digits are 0 and skipped, then 1 and F give "&#x1F;". The shift == 0 test
// ensures at least one digit.
void appendReference(QString& out, char16_t c)
{
    out += u"&#x";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const int digit = (c >> shift) & 0xF;
        if (digit || started || shift == 0) {
            out += QChar(kHex[digit]);
            started = true;
        }
    }
    out += u';';
}

// C0 controls and the C1 range, as the writer escapes them; NEL (0x85) is left as it is.
inline bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F && c != 0x85); }

// Copies unescaped stretches in one go: plain marks where the current stretch begins, and it is
// flushed just before each replacement.
void appendEscapedText(QString& out, const QString& text)
{
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    qsizetype plain = 0;  // start of the run not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        const bool special = c == u'&' || c == u'<' || c == u'>' || (isControl(c) && c != u'\t' && c != u'\n' && c != u'\r');
        if (!special) continue;
        // A lone ">" stays in the current stretch, so plain must not move here. In "a]]>b" the ">"
        // at index 3 follows two brackets, giving "a]]&gt;b".
        if (c == u'>' && !(i >= 2 && d[i - 1] == u']' && d[i - 2] == u']')) continue;
        out.append(d + plain, i - plain);
        plain = i + 1;
        if (c == u'&') out += u"&amp;";
        else if (c == u'<') out += u"&lt;";
        else if (c == u'>') out += u"&gt;";
        else appendReference(out, c);
    }
    out.append(d + plain, n - plain);
}

// Tab, line feed and carriage return are escaped here, unlike in text, because an XML parser turns
// them into spaces when they stand literally in an attribute value. A line feed becomes "&#xA;".
void appendEscapedAttribute(QString& out, const QString& text)
{
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    qsizetype plain = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c != u'"' && c != u'&' && c != u'<' && !isControl(c)) continue;
        out.append(d + plain, i - plain);
        plain = i + 1;
        if (c == u'"') out += u"&quot;";
        else if (c == u'&') out += u"&amp;";
        else if (c == u'<') out += u"&lt;";
        else appendReference(out, c);
    }
    out.append(d + plain, n - plain);
}

void appendCData(QString& out, const QString& text)
{
    // "]]>" cannot stand inside one section: it is split over two.
    out += u"<![CDATA[";
    QString body = text;
    // The cut falls between "]]" and ">", so "a]]>b" is written as "<![CDATA[a]]]]><![CDATA[>b]]>"
    // and reads back as the same text.
    body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    out += body;
    out += u"]]>";
}

}  // namespace

void appendXml(QString& out, const XmlElement& e)
{
    out += u'<';
    out += e.name();
    for (const XmlAttribute& a : e.attributes()) {
        out += u' ';
        out += a.name;
        out += u"=\"";
        appendEscapedAttribute(out, a.value);
        out += u'"';
    }
    const bool empty = e.text().isEmpty() && e.children().empty();
    // An empty CDATA element keeps both tags and its empty section; the short form would lose the
    // CDATA mark.
    if (empty && !e.notSelfClosing() && !e.isCData()) {
        out += u"/>";
        return;
    }
    out += u'>';
    if (e.isCData()) appendCData(out, e.text());
    else appendEscapedText(out, e.text());
    // Children follow the element's own text, so text that stood between or after children has no
    // place of its own in this form.
    for (const XmlElement& c : e.children()) appendXml(out, c);
    out += u"</";
    out += e.name();
    out += u'>';
}

QString toXmlString(const XmlElement& element)
{
    QString out;
    out.reserve(256);
    appendXml(out, element);
    return out;
}

QByteArray toXmlBytes(const XmlElement& element) { return toXmlString(element).toUtf8(); }

}  // namespace fiskaro
