#pragma once

#include <memory>
#include <optional>

#include "fiskaro/src/assinatura/signature.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

class XmlSigner;

// The request's "infInut": a range of numbers of one series that will never be issued. Checked in
// the order tpAmb, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, xJust.
class InfInut : public XmlObjectBuilder {
public:
    struct Args {
        Texto tpAmb, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, xJust;
    };
    InfInut() = default;
    explicit InfInut(const Args& args);

    // Composed by the first build when absent, then kept.
    mutable Texto Id;
    Texto tpAmb, xServ, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, xJust;

    // "ID" + cUF + ano + CNPJ + mod + serie (3 digits) + nNFIni (9) + nNFFin (9).
    QString composeId() const;

    // All ten children, always, empty when absent.
    XmlElement build(const XmlElement* parent = nullptr) const override;
    // Fails with FiskaroException when the element has no "Id".
    void parse(const XmlElement& element) override;
};

// The signed request "inutNFe". Built with a signer (for "infInut", Id required) it signs; a parsed
// request writes its stored signature.
class InutNFe : public XmlObjectBuilder {
public:
    Texto versao;
    std::optional<InfInut> infInut;
    mutable std::optional<Signature> signature;
    std::shared_ptr<const XmlSigner> signer;  // never written

    // Throws what the signer throws.
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

namespace ret {

// The answer's "infInut": the authority's values, unchecked.
class InfInut : public XmlObjectBuilder {
public:
    Texto Id, tpAmb, verAplic, cStat, xMotivo, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, xJust, dhRecbto, nProt;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace ret

class RetInutNFe : public XmlObjectBuilder {
public:
    Texto versao;
    std::optional<ret::InfInut> infInut;
    static RetInutNFe fromElement(const XmlElement& element) { return parseRecord<RetInutNFe>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The request with its answer, as distributed; "versao" is always "4.00".
class ProcInutNFe : public XmlObjectBuilder {
public:
    Texto versao;
    InutNFe inutNFe;
    RetInutNFe retInutNFe;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    // Building only: the export reads the two stored texts.
    void parse(const XmlElement&) override {}
};

}  // namespace fiskaro
