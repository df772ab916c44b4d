#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace test_support {

// Validates the XML bytes against an XSD file with libxml2. Returns the errors, one per line with
// its line number; empty when the document is valid. Imports resolve beside the schema file.
QStringList validarXmlContraXsd(const QByteArray& xml, const QString& caminhoXsd);

// The path of a schema of the NF-e 4.00 package copied into the fixtures, e.g. "nfe_v4.00.xsd".
QString esquemaNfe(const QString& arquivo);

}  // namespace test_support
