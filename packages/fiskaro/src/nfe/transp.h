#pragma once

#include <optional>
#include <vector>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The carrier; "CPF" comes only from parse and is written instead of "CNPJ".
class Transporta : public XmlObjectBuilder {
public:
    Transporta() = default;
    Transporta(const Texto& CNPJ, const Texto& xNome, const Texto& IE, const Texto& xEnder, const Texto& xMun, const Texto& UF);

    Texto CPF, CNPJ, xNome, IE, xEnder, xMun, UF;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// A seal of a volume (read back only).
class Lacres : public XmlObjectBuilder {
public:
    Texto nLacre;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// A volume (read back only).
class Vol : public XmlObjectBuilder {
public:
    Texto qVol, esp, marca, nVol, pesoL, pesoB;
    std::vector<Lacres> lacres;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class Transp : public XmlObjectBuilder {
public:
    Transp() = default;
    explicit Transp(const Texto& modFrete, std::optional<fiskaro::Transporta> transporta = std::nullopt);

    Texto modFrete;
    std::optional<fiskaro::Transporta> transporta;
    std::vector<Vol> vol;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
