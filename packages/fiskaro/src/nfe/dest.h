#pragma once

#include <optional>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The recipient's address; the country is held ("1058", "Brasil").
class EnderDest : public XmlObjectBuilder {
public:
    struct Args {
        Texto xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, fone;
    };
    EnderDest() = default;
    explicit EnderDest(const Args& args);

    Texto xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The recipient: a CPF or a CNPJ is required; "idEstrangeiro", "ISUF" and "IM" come only from parse.
class Dest : public XmlObjectBuilder {
public:
    struct Args {
        Texto CNPJ;
        Texto CPF;
        Texto indIEDest;
        Texto xNome;
        std::optional<fiskaro::EnderDest> enderDest;
        Texto IE;
        Texto email;
    };
    Dest() = default;
    explicit Dest(const Args& args);

    Texto CPF, CNPJ, idEstrangeiro, xNome;
    std::optional<fiskaro::EnderDest> enderDest;
    Texto indIEDest, IE, ISUF, IM, email;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// A person allowed to download the document's XML; exactly one of CPF and CNPJ is written.
class AutXML : public XmlObjectBuilder {
public:
    struct Args {
        Texto CNPJ;
        Texto CPF;
    };
    AutXML() = default;
    explicit AutXML(const Args& args);

    Texto CPF, CNPJ;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
