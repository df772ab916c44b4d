#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// One element of a document in Canonical XML 1.0 (inclusive, without comments), as a verifier
// computes it: the namespace declarations in scope come along, attributes are sorted, empty
// elements become start-end pairs and ">" and CR in text are escaped.
struct CanonicalElement {
    QByteArray canonical;
    std::optional<QString> id;  // the element's attribute of local name "Id"
};

class C14N {
public:
    // `xml` is a whole document; the element is its root when that is named `tag`, else its
    // first descendant of that local name in document order, in any namespace.
    // Throws AssinaturaException "Elemento raiz "<tag>" não foi encontrado" (or, for bytes that
    // do not parse, "Não foi possível gerar a assinatura.").
    static CanonicalElement canonalize(const QByteArray& xml, const QString& tag);
};
