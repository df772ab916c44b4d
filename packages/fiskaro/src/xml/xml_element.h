#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace fiskaro {

// An absent text is std::nullopt; an empty one is written as an empty element.
using Texto = std::optional<QString>;

struct XmlAttribute {
    QString name;
    QString value;
};

// A small element tree for the fiscal documents. Names are kept whole ("ns:tag" when the source
// had a prefix); namespace declarations are ordinary attributes ("xmlns", "xmlns:ds"), so a record
// declares one only where it writes it. Attributes keep their order.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(QString name) : name_(std::move(name)) {}
    XmlElement(QString name, QString text) : name_(std::move(name)), text_(std::move(text)) {}

    const QString& name() const noexcept { return name_; }
    void setName(QString name) { name_ = std::move(name); }

    const std::vector<XmlAttribute>& attributes() const noexcept { return attributes_; }
    // Replaces the value of an attribute of that name, or appends it.
    void setAttribute(const QString& name, const QString& value);
    // Appends without looking for one of that name (a reader whose names are already unique).
    void appendAttribute(QString name, QString value) { attributes_.push_back({std::move(name), std::move(value)}); }
    // Only when the value is present.
    void setAttribute(const QString& name, const Texto& value);
    Texto attribute(const QString& name) const;
    void removeAttribute(const QString& name);

    const std::vector<XmlElement>& children() const noexcept { return children_; }
    std::vector<XmlElement>& children() noexcept { return children_; }
    XmlElement& append(XmlElement child);
    // A child element whose only content is the text.
    XmlElement& appendText(const QString& name, const QString& text);
    // Only when the text is present.
    void appendText(const QString& name, const Texto& text);
    XmlElement& insert(std::size_t position, XmlElement child);

    // The first direct child of exactly that name, or null.
    const XmlElement* child(const QString& name) const;
    XmlElement* child(const QString& name);
    // Every direct child of that name, in document order.
    std::vector<const XmlElement*> childrenNamed(const QString& name) const;
    // The first child element, whatever its name, or null.
    const XmlElement* firstChild() const { return children_.empty() ? nullptr : &children_.front(); }
    // The inner text of the first direct child of that name; absent when there is none.
    Texto childText(const QString& name) const;

    // The element's own text (written before its children).
    const QString& text() const noexcept { return text_; }
    void setText(QString text);
    // Written as one CDATA section instead of escaped text.
    bool isCData() const noexcept { return cdata_; }
    void setCData(QString text);
    // Own text and every descendant's text, joined in order.
    QString innerText() const;

    // An element without content is written "<a/>" unless marked, then "<a></a>".
    bool notSelfClosing() const noexcept { return notSelfClosing_; }
    void setNotSelfClosing(bool value) noexcept { notSelfClosing_ = value; }

    // The whole document a reader took this element from, when it kept it, so a signed part can
    // be copied as it came. Not part of the element's value (nor of ==).
    const QByteArray& fonte() const noexcept { return fonte_; }
    void setFonte(QByteArray bytes) { fonte_ = std::move(bytes); }

    bool operator==(const XmlElement& other) const;

private:
    void appendInnerText(QString& out) const;

    QString name_;
    std::vector<XmlAttribute> attributes_;
    std::vector<XmlElement> children_;
    QString text_;
    bool cdata_ = false;
    bool notSelfClosing_ = false;
    QByteArray fonte_;
};

// The stored and sent form: no declaration, no indentation, no blank between elements. In text
// "&", "<" and the ">" of "]]>" are escaped and control characters (besides tab, line feed and
// carriage return) become "&#x<HEX>;"; a ">" alone stays. In attribute values (double quotes)
// "\"", "&", "<" and every control character are escaped.
QString toXmlString(const XmlElement& element);
QByteArray toXmlBytes(const XmlElement& element);
void appendXml(QString& out, const XmlElement& element);

}  // namespace fiskaro
