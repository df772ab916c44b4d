#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// A referenced fiscal document: one of "refNFe", "refNF", "refECF".
class NfRefItem : public XmlObjectBuilder {
public:
    // The kind named by the element; any other name fails with
    // "Tipo de documento fiscal referenciado inválido. Tipo: <name>.".
    static std::shared_ptr<NfRefItem> parseItem(const XmlElement& element);
};

class RefNfe : public NfRefItem {
public:
    RefNfe() = default;
    explicit RefNfe(const QString& chave);
    Texto chave;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Read back only.
class RefNF : public NfRefItem {
public:
    Texto cUF, AAMM, CNPJ, mod, serie, nNF;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Read back only.
class RefECF : public NfRefItem {
public:
    Texto mod, nECF, nCOO;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class NFref : public XmlObjectBuilder {
public:
    NFref() = default;
    explicit NFref(std::shared_ptr<NfRefItem> item) : item(std::move(item)) {}
    std::shared_ptr<NfRefItem> item;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The identification group "ide" of "infNFe".
class Ide : public XmlObjectBuilder {
public:
    struct Args {
        Texto cUF;
        Texto cNF;
        Texto natOp;
        Texto mod;
        Texto serie;
        Texto nNF;
        std::optional<QDateTime> dhEmi;
        Texto tpImp;
        Texto tpEmis;
        Texto tpAmb;
        Texto cMunFG;
        Texto indPres;
        Texto indIntermed;
        Texto verProc;
        std::optional<QDateTime> dhCont;
        Texto xJust;
        std::vector<fiskaro::NFref> NFrefs;
    };

    Ide() = default;
    explicit Ide(const Args& args);

    Texto cUF, cNF, natOp, mod, serie, nNF, dhEmi, dhSaiEnt, tpNF, idDest, cMunFG, tpImp, tpEmis, cDV, tpAmb, finNFe,
        indFinal, indPres, indIntermed, procEmi, verProc;
    std::vector<fiskaro::NFref> NFrefs;
    Texto dhCont, xJust;

    // Re-formats the emission time of a stored "ide" before it is reused.
    void setDhEmi(const QDateTime& dataHora);

    // "dhCont" and "xJust" are written before the references, as the layout orders them.
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
