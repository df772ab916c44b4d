#pragma once

#include <optional>
#include <vector>

#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// "distNSU": the last NSU already received.
class DistNsu : public XmlObjectBuilder {
public:
    Texto ultNSU;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The request of the documents issued to a company, from the last NSU received.
class DistDFeInt : public XmlObjectBuilder {
public:
    Texto tpAmb, cUFAutor, CNPJ, CPF, ultNSU;
    // "CNPJ" when present, otherwise "CPF".
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Summary of a note issued to the company.
class ResNfe {
public:
    Texto chNFe, CNPJ, CPF, xNome, xFant, dhEmi, tpNF, vNF;
    void parse(const XmlElement& element);
};

// Summary of an event on such a note.
class ResEvento {
public:
    Texto chNFe, tpEvento;
    void parse(const XmlElement& element);
};

// One document of the batch: base64 of gzip of its XML. Only the known schemas are decoded.
class DocZip {
public:
    Texto NSU, schema;
    // The decoded document of a known schema, byte for byte as distributed.
    QByteArray xml;
    // procNFe: the "Id" attribute of its infNFe, as written (the model does not keep it).
    Texto infNFeId;
    std::optional<ResNfe> resNfe;
    std::optional<NFeProc> nfeProc;
    std::optional<ResEvento> resEvento;

    // The schema up to its first "_".
    Texto schemaSemVersao() const;
    // Fails with FiskaroException (or the reader's error) for bad base64, gzip or XML.
    void parse(const XmlElement& element);
    // The same with the document inflating to at most `limite` bytes.
    void parse(const XmlElement& element, qsizetype limite);
};

class LoteDistDFeInt {
public:
    std::vector<DocZip> docZip;
    void parse(const XmlElement& element);
};

// The answer of the distribution service. A document that cannot be read is left out and logged;
// a batch inflating past 50 MB fails whole.
class RetDistDFeInt {
public:
    Texto cStat, xMotivo, ultNSU, maxNSU;
    LoteDistDFeInt loteDistDFeInt;
    static RetDistDFeInt fromElement(const XmlElement& element);
    void parse(const XmlElement& element);
};

}  // namespace fiskaro
