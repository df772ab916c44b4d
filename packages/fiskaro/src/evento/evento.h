#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>

#include "fiskaro/src/assinatura/signature.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

class XmlSigner;

// The details of an event, "detEvento". Checked in the order: description, nProt, xJust,
// cOrgaoAutor, tpAutor, verAplic, chNFeRef; every one but the description only when given.
class DetEvento : public XmlObjectBuilder {
public:
    struct Args {
        Texto cOrgaoAutor, chNFeRef, nProt, tpAutor, verAplic, xJust;
    };
    DetEvento() = default;
    DetEvento(const QString& descEvento, const Args& args);

    Texto versao, descEvento, cOrgaoAutor, tpAutor, verAplic, nProt, xJust, chNFeRef;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The request's "infEvento". The author check comes first: a CNPJ or a CPF is required.
class InfEvento : public XmlObjectBuilder {
public:
    struct Args {
        Texto CNPJ;
        Texto CPF;
        Texto cOrgao;
        Texto chNFe;
        DetEvento detEvento;
        std::optional<QDateTime> dhEvento;
        Texto Id;  // "ID" + tpEvento + chNFe + "01", composed by the sender
        Texto tpAmb;
        Texto tpEvento;
    };
    InfEvento() = default;
    explicit InfEvento(const Args& args);

    Texto Id, cOrgao, tpAmb, CNPJ, CPF, chNFe, dhEvento, tpEvento, nSeqEvento, verEvento;
    std::optional<DetEvento> detEvento;

    // "CNPJ" when present, otherwise "CPF".
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// One event, "evento". Given a signer (set for "infEvento" with the Id required) it is signed at
// construction; a signing error is thrown by `build`. The signed element is kept and built again
// as it was signed. A parsed event writes its stored signature.
class Evento : public XmlObjectBuilder {
public:
    struct Args {
        Texto versao;
        std::optional<fiskaro::InfEvento> infEvento;
        std::shared_ptr<const XmlSigner> signatureProcessor;
    };
    Evento() = default;
    explicit Evento(Args args);

    Texto versao;
    std::optional<fiskaro::InfEvento> infEvento;
    std::optional<Signature> signature;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;

private:
    XmlElement semAssinatura() const;

    std::optional<XmlElement> assinado_;
    std::exception_ptr erroAssinatura_;
};

// The request batch "envEvento".
class EnvEvento : public XmlObjectBuilder {
public:
    Texto versao = QStringLiteral("1.00");
    Texto idLote;
    std::vector<Evento> evento;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

namespace ret {

// The answer's "infEvento": the authority's values, unchecked.
class InfEvento : public XmlObjectBuilder {
public:
    Texto Id, tpAmb, verAplic, cOrgao, cStat, xMotivo, chNFe, tpEvento, xEvento, nSeqEvento, emailDest, dhRegEvento,
        nProt;
    static InfEvento fromElement(const XmlElement& element) { return parseRecord<InfEvento>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace ret

// One event's answer. Reading one without "infEvento" fails.
class RetEvento : public XmlObjectBuilder {
public:
    Texto versao;
    std::optional<ret::InfEvento> infEvento;  // always there once read
    static RetEvento fromElement(const XmlElement& element) { return parseRecord<RetEvento>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The answer to a batch, rebuilt without a namespace: the stored form.
class RetEnvEvento : public XmlObjectBuilder {
public:
    Texto versao, idLote, tpAmb, verAplic, cOrgao, cStat, xMotivo;
    std::vector<RetEvento> retEvento;
    static RetEnvEvento fromElement(const XmlElement& element) { return parseRecord<RetEnvEvento>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// A sent event with its answer, as distributed. Missing parts read as empty records.
class ProcEventoNFe : public XmlObjectBuilder {
public:
    QString versao;
    Evento evento;
    RetEvento retEvento;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
