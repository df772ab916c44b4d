#pragma once

#include <QString>

#include "fiskaro/src/xml/xml_object_builder.h"
#include "fiskaro/src/xml/xml_reader.h"

// The stored text of a record, and the text a record of type T gives back after reading one.
inline QString xmlDe(const fiskaro::XmlObjectBuilder& registro) { return fiskaro::toXmlString(registro.build()); }

template <class T>
T lerRegistro(const QString& xml)
{
    return fiskaro::parseRecord<T>(fiskaro::parseXml(xml));
}

template <class T>
QString relido(const QString& xml)
{
    return xmlDe(lerRegistro<T>(xml));
}

// The names of the direct children, in order.
inline QStringList filhos(const fiskaro::XmlElement& e)
{
    QStringList nomes;
    for (const fiskaro::XmlElement& c : e.children()) nomes << c.name();
    return nomes;
}

// Runs `f` and answers the message of the exception of type E it throws ("" when none).
template <class E, class F>
QString mensagemDe(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QString();
}
