/*
 * Runs libxml2 in three steps, schema, document, validation, with both structured-error callbacks
 * appending to one QStringList that becomes the result. Each step needs the one before, and every
 * return past a successful step frees what that step allocated.
 */
#include "schema_validation.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace test_support {

namespace {

void juntarErro(void* destino, const xmlError* erro)
{
    auto* erros = static_cast<QStringList*>(destino);
    // libxml2 ends its messages with a newline, which the trim removes so each entry stays on one
    // line.
    const QString texto = QString::fromUtf8(erro->message ? erro->message : "").trimmed();
    erros->append(QStringLiteral("linha %1: %2").arg(erro->line).arg(texto));
}

void guardarErro(void* destino, xmlErrorPtr erro) { juntarErro(destino, erro); }

}  // namespace

QStringList validarXmlContraXsd(const QByteArray& xml, const QString& caminhoXsd)
{
    QStringList erros;
    xmlSchemaParserCtxtPtr parserCtxt = xmlSchemaNewParserCtxt(caminhoXsd.toUtf8().constData());
    if (!parserCtxt) return {QStringLiteral("esquema não encontrado: ") + caminhoXsd};
    xmlSchemaSetParserStructuredErrors(parserCtxt, guardarErro, &erros);
    xmlSchemaPtr schema = xmlSchemaParse(parserCtxt);
    xmlSchemaFreeParserCtxt(parserCtxt);
    if (!schema) {
        // The summary goes ahead of the parser's details already collected in the list.
        erros.prepend(QStringLiteral("esquema inválido: ") + caminhoXsd);
        return erros;
    }
    // NONET forbids network fetches; the other two flags keep parse errors off stderr, so
    // malformed input yields just the one entry below.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "documento.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        xmlSchemaFree(schema);
        return {QStringLiteral("XML mal formado")};
    }
    xmlSchemaValidCtxtPtr validCtxt = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(validCtxt, guardarErro, &erros);
    const int resultado = xmlSchemaValidateDoc(validCtxt, doc);
    // An empty list means valid, so a non-zero result without any reported error still has to add
    // an entry.
    if (resultado != 0 && erros.isEmpty()) erros << QStringLiteral("inválido (código %1)").arg(resultado);
    xmlSchemaFreeValidCtxt(validCtxt);
    xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    return erros;
}

QString esquemaNfe(const QString& arquivo)
{
    return QStringLiteral(QUELVO_TEST_FIXTURES_DIR "/nfe-schemas/PL_009_V4/") + arquivo;
}

}  // namespace test_support
