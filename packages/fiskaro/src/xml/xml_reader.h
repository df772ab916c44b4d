#pragma once

#include <QByteArray>
#include <QString>

#include "fiskaro/src/xml/xml_element.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

// Documents larger than this are refused before they are parsed.
inline constexpr qsizetype kXmlTamanhoMaximo = 20 * 1024 * 1024;
// No fiscal element has more attributes (namespace declarations included) than this.
inline constexpr int kXmlAtributosMaximo = 64;

// Reads a fiscal XML document into the element tree with libxml2. Refuses a document type
// declaration, never loads or substitutes external entities and never uses the network.
// Element names keep their prefix ("ds:Signature"); namespace declarations come first among the
// attributes. Blank text between elements is dropped; CDATA content is kept as such.
// Throws XmlInvalidoException with a Portuguese message.
XmlElement parseXml(const QByteArray& bytes);
XmlElement parseXml(const QString& text);

// The same checks without building anything: the bytes are one well-formed UTF-8 document
// (whatever encoding it declares) with well-formed namespaces. Throws XmlInvalidoException.
void verificarXml(const QByteArray& bytes);

}  // namespace fiskaro
