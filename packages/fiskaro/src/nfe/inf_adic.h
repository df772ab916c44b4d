#pragma once

#include <vector>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// A named observation of the taxpayer: "xCampo" attribute, "xTexto" child. Set directly by its
// user, who checks the values first.
class ObsCont : public XmlObjectBuilder {
public:
    Texto xCampo, xTexto;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;

protected:
    virtual QString tag() const { return QStringLiteral("obsCont"); }
};

// The same for the tax authority; read back only.
class ObsFisco : public ObsCont {
protected:
    QString tag() const override { return QStringLiteral("obsFisco"); }
};

// Read back only.
class ProcRef : public XmlObjectBuilder {
public:
    Texto nProc, indProc;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Additional information; written even when empty.
class InfAdic : public XmlObjectBuilder {
public:
    InfAdic() = default;
    InfAdic(const Texto& infCpl, std::vector<ObsCont> obsCont);

    Texto infAdFisco, infCpl;
    std::vector<fiskaro::ObsCont> obsCont;
    std::vector<fiskaro::ObsFisco> obsFisco;
    std::vector<fiskaro::ProcRef> procRef;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The marketplace intermediary of the sale (its CNPJ is fixed).
class InfIntermed : public XmlObjectBuilder {
public:
    InfIntermed() = default;
    explicit InfIntermed(const Texto& idCadIntTran);

    Texto CNPJ, idCadIntTran;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The technical responsible of the issuing software: the maker's identity, a build constant.
class InfRespTec : public XmlObjectBuilder {
public:
    InfRespTec() = default;
    // Both absent when no CSRT code is held for the state and environment.
    InfRespTec(const Texto& hashCSRT, const Texto& idCSRT);

    Texto CNPJ, xContato, email, fone, idCSRT, hashCSRT;

    // base64(SHA-1(CSRT code + 44-digit access key)).
    static QString hashCSRTDe(const QString& csrt, const QString& chaveAcesso);

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
