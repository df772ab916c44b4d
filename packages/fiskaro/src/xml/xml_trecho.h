#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// A stored document read for its elements' own bytes: a distributed document holds the signed
// elements exactly as they were sent and answered, so they are copied, never rebuilt (a rebuilt
// element may differ in a byte the signature covers). The document is first checked by libxml2
// with the rules of parseXml (size limit, no document type declaration, no entities, no
// network, namespaces well formed); then its element boundaries are found in the bytes.
class XmlTrecho {
public:
    // Throws XmlInvalidoException with a Portuguese message.
    explicit XmlTrecho(QByteArray bytes);

    // The root's name as written (with its prefix, if any).
    const QString& nomeRaiz() const noexcept { return raiz_.nome; }
    // The root's attributes in document order, namespace declarations included.
    const std::vector<XmlAttribute>& atributosRaiz() const noexcept { return raiz_.atributos; }
    // The whole root element, from its "<" to the end of its closing tag.
    QByteArrayView raiz() const;
    // The first direct child of the root of exactly that name (prefix included); none without one.
    std::optional<QByteArrayView> filho(QByteArrayView nome) const;
    // The first direct child named `nome` of the first element named `pai`, at any depth (names
    // as written, prefix included); none without one.
    std::optional<QByteArrayView> filhoDoPrimeiro(QByteArrayView pai, QByteArrayView nome) const;

private:
    struct Marca {
        qsizetype inicio = 0;
        qsizetype fim = 0;  // one past the end tag
        QByteArrayView nome;
    };
    struct Raiz {
        QString nome;
        std::vector<XmlAttribute> atributos;
        qsizetype inicio = 0;
        qsizetype fim = 0;
    };

    void localizar();

    QByteArray bytes_;
    Raiz raiz_;
    std::vector<Marca> filhos_;
};

}  // namespace fiskaro
