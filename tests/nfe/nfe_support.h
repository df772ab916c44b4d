#pragma once

#include <QByteArray>
#include <QString>

namespace nfe_test {

// xmlsec1's verdict on a signed document, trusting only the CA given: 0 when the signature holds.
// `idElement` names the element whose "Id" the reference points to.
int xmlsecVerify(const QByteArray& xml, const QString& caPem, const QString& idElement = QStringLiteral("infNFe"),
                 QByteArray* output = nullptr);

// The messages of libxml2's validation of `xml` against the schema file; empty when valid.
QString schemaErrors(const QByteArray& xml, const QString& xsdPath);

}  // namespace nfe_test
