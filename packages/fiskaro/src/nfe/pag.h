/*
 * Declares the payment records, nested as Pag, DetPag and Card, and the billing records, nested as
 * Cobr with Fat and Dup. The payment records are filled either from raw values through a
 * constructor or from XML through parse, and both ways end in the same text fields that build
 * writes.
 */
#pragma once

#include <optional>
#include <vector>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// Card or electronic-payment data of one payment.
class Card : public XmlObjectBuilder {
public:
    // Raw input, not yet converted; the constructor turns each member into the field of the same
    // name.
    struct Args {
        Texto CNPJ, tBand, cAut, CNPJReceb, idTermPag;
    };
    Card() = default;
    Card(const Texto& tpIntegra, const Args& args);

    Texto tpIntegra, CNPJ, tBand, cAut, CNPJReceb, idTermPag;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// One form of payment; "dPag" comes only from parse.
class DetPag : public XmlObjectBuilder {
public:
    struct Args {
        Texto indPag;
        Texto tPag;
        Texto xPag;
        // A number here but text in the record, since the constructor formats it.
        double vPag = 0;
        std::optional<fiskaro::Card> card;
    };
    DetPag() = default;
    explicit DetPag(const Args& args);

    // Public and written by build as they stand: a value assigned directly bypasses the
    // constructor's conversion.
    Texto indPag, tPag, xPag, vPag, dPag;
    std::optional<fiskaro::Card> card;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The payments of one document in the order they are written, with the optional vTroco after them.
class Pag : public XmlObjectBuilder {
public:
    Pag() = default;
    explicit Pag(std::vector<DetPag> detPag, std::optional<double> vTroco = std::nullopt);

    std::vector<fiskaro::DetPag> detPag;
    Texto vTroco;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The billing group, read back only.
class Fat : public XmlObjectBuilder {
public:
    Texto nFat, vOrig, vDesc, vLiq;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// One entry of the list in Cobr; it has no constructor that converts, so its fields must already
// hold the final text.
class Dup : public XmlObjectBuilder {
public:
    Texto nDup, dVenc, vDup;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Owns its parts by value; either may be missing.
class Cobr : public XmlObjectBuilder {
public:
    std::optional<Fat> fat;
    std::vector<Dup> dup;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
