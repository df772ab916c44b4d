/*
 * Gives the tests two outside judges of their XML: the xmlsec1 program for signatures, reached
 * through temporary files, and libxml2 for schemas, called in process. Each call sets up and
 * releases what it needs, so calls do not affect one another.
 */
#include "nfe_support.h"

#include <cstdarg>
#include <cstdio>

#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include "signer_support.h"

namespace nfe_test {

int xmlsecVerify(const QByteArray& xml, const QString& caPem, const QString& idElement, QByteArray* output)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("doc.xml"));
    const QString ca = dir.filePath(QStringLiteral("ac.pem"));
    for (const auto& [path, bytes] : {std::pair{doc, xml}, std::pair{ca, caPem.toLatin1()}}) {
        QFile f(path);
        // A short write counts as a failure too, since xmlsec1 would otherwise judge a truncated
        // document. The -1 cannot be confused with the 0 of a good signature.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return -1;
    }
    // Without a DTD nothing marks "Id" as an identifier. The --id-attr option does so for the
    // named element, and without it the "#..." reference would not resolve.
    return assinex_test::run(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca,
                                                         QStringLiteral("--id-attr:Id"), idElement, doc},
                             output);
}

namespace {

// Called by libxml2 with printf arguments, possibly several times for one problem, so the text is
// appended. A piece longer than 1023 bytes is cut.
void collectSchemaError(void* ctx, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *static_cast<QString*>(ctx) += QString::fromUtf8(text);
}

}  // namespace

QString schemaErrors(const QByteArray& xml, const QString& xsdPath)
{
    QString errors;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(xsdPath).constData());
    xmlSchemaSetParserErrors(parser, collectSchemaError, collectSchemaError, &errors);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    // The schema no longer needs its parser context, so it is released before the first early
    // return.
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) return errors.isEmpty() ? QStringLiteral("schema not read: ") + xsdPath : errors;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!doc) {
        xmlSchemaFree(schema);
        return QStringLiteral("document not read");
    }
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidErrors(valid, collectSchemaError, collectSchemaError, &errors);
    const int rc = xmlSchemaValidateDoc(valid, doc);
    xmlSchemaFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    // An empty result means valid, so a failure that produced no message still has to yield some
    // text.
    if (rc != 0 && errors.isEmpty()) errors = QStringLiteral("invalid (%1)").arg(rc);
    return errors;
}

}  // namespace nfe_test
