#pragma once

#include <optional>
#include <vector>

#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The receipt of an asynchronous batch.
class InfRec : public XmlObjectBuilder {
public:
    Texto nRec, tMed;
    static InfRec fromElement(const XmlElement& element) { return parseRecord<InfRec>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The protocol of one note. The layout's "Id" is not kept.
class InfProt : public XmlObjectBuilder {
public:
    Texto tpAmb, verAplic, chNFe, dhRecbto, nProt, digVal, cStat, xMotivo, cMsg, xMsg;
    static InfProt fromElement(const XmlElement& element) { return parseRecord<InfProt>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class ProtNFe : public XmlObjectBuilder {
public:
    Texto versao;
    InfProt infProt;
    // Fails with FiskaroException when there is no "infProt".
    static ProtNFe fromElement(const XmlElement& element) { return parseRecord<ProtNFe>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The answer to a batch ("retEnviNFe") or to a receipt query ("retConsReciNFe", same children).
// Always rebuilt as "retEnviNFe" without a namespace: the stored form of every return.
class RetEnviNFe : public XmlObjectBuilder {
public:
    struct Args {
        Texto versao, tpAmb, verAplic, cStat, xMotivo, cUF, dhRecbto;
        std::optional<ProtNFe> protNFe;
        std::optional<InfRec> infRec;
    };
    RetEnviNFe() = default;
    explicit RetEnviNFe(Args args);

    Texto versao, tpAmb, verAplic, cStat, xMotivo, cUF, dhRecbto;
    std::optional<ProtNFe> protNFe;
    std::optional<InfRec> infRec;

    static RetEnviNFe fromElement(const XmlElement& element) { return parseRecord<RetEnviNFe>(element); }
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The receipt query. "versao" is always written "4.00".
class ConsReciNFe : public XmlObjectBuilder {
public:
    Texto versao, tpAmb, nRec;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The status query of a note by its key. "versao" is always "4.00" and "xServ" "CONSULTAR".
class ConsSitNFe : public XmlObjectBuilder {
public:
    Texto versao, tpAmb, xServ, chNFe;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The answer to a status query. Besides the note's protocol it keeps the events the authority
// lists (a cancellation carries its own protocol there).
class RetConsSitNFe {
public:
    Texto versao, tpAmb, verAplic, cStat, xMotivo, cUF, dhRecbto, chNFe;
    std::optional<ProtNFe> protNFe;
    std::vector<ProcEventoNFe> procEventoNFe;

    static RetConsSitNFe fromElement(const XmlElement& element);
    void parse(const XmlElement& element);
};

// The authorised note as distributed: the signed "NFe" and its "protNFe".
class NFeProc : public XmlObjectBuilder {
public:
    Texto versao;
    std::optional<NFe> nfe;  // required
    std::optional<ProtNFe> protNFe;  // required

    // Fails with FiskaroException when either part is missing.
    XmlElement build(const XmlElement* parent = nullptr) const override;
    // "Versão não informada.", "NFe não informada.", "ProtNFe não informada.", in that order.
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
