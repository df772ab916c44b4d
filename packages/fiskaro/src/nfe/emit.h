#pragma once

#include <optional>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The issuer's address; "cPais" 1058 and "xPais" Brasil are written by build, between "CEP" and "fone".
class EnderEmit : public XmlObjectBuilder {
public:
    struct Args {
        Texto xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, fone;
    };
    EnderEmit() = default;
    explicit EnderEmit(const Args& args);

    Texto xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, fone;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The issuer. Constructed always with a CNPJ; "CPF", "IEST", "IM" and "CNAE" come only from parse.
class Emit : public XmlObjectBuilder {
public:
    struct Args {
        Texto CNPJ;
        Texto xNome;
        Texto xFant;
        std::optional<fiskaro::EnderEmit> enderEmit;
        Texto IE;
        Texto CRT;
    };
    Emit() = default;
    explicit Emit(const Args& args);

    Texto CPF, CNPJ, xNome, xFant;
    std::optional<fiskaro::EnderEmit> enderEmit;
    Texto IE, IEST, IM, CNAE, CRT;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
