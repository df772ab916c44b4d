/*
 * Assembles and reads back the main group of a fiscal document and derives its access key. The
 * constructor takes over the parts, then computes the check digit from the identification and the
 * issuer and stores it in ide. From then on chaveAcesso joins the freshly computed digits to that
 * stored one, and build uses the result for "Id". The small templates handle optional and repeated
 * children for build and parse alike.
 */
#include "fiskaro/src/nfe/inf_nfe.h"

#include "fiskaro/src/nfe/chave_acesso_nfe.h"

namespace fiskaro {

namespace {

template <class T>
std::optional<T> parseInfChild(const XmlElement& element, const QString& tag)
{
    // A missing child gives an absent record, so parsing again into the same object also clears
    // what the new element lacks.
    const XmlElement* child = element.child(tag);
    if (!child) return std::nullopt;
    return parseRecord<T>(*child);
}

template <class T>
std::vector<T> parseInfList(const XmlElement& element, const QString& tag)
{
    const std::vector<const XmlElement*> filhos = element.childrenNamed(tag);
    std::vector<T> out;
    out.reserve(filhos.size());
    for (const XmlElement* child : filhos) out.push_back(parseRecord<T>(*child));
    return out;
}

template <class T>
void appendInfChild(XmlElement& e, const std::optional<T>& record)
{
    if (record) e.append(record->build(&e));
}

}  // namespace

InfNFe::InfNFe(Args args)
    : versao(QStringLiteral("4.00")), ide(std::move(args.ide)), emitente(std::move(args.emitente)), dest(std::move(args.dest)),
      autXML(std::move(args.autXML)), det(std::move(args.det)), total(std::move(args.total)),
      transp(std::move(args.transp)), pag(std::move(args.pag)), infIntermed(std::move(args.infIntermed)),
      infAdic(std::move(args.infAdic))
{
    // Runs after the initialisers because chaveSemDigito reads ide and emitente. The arrow is
    // valid here since Args::ide is not optional, so ide always holds a value.
    ide->cDV = QString::number(calculaDigitoVerificador(chaveSemDigito()));
}

QString InfNFe::chaveSemDigito() const
{
    PartesChaveAcesso p;
    if (ide) p = {ide->cUF, ide->dhEmi, {}, ide->mod, ide->serie, ide->nNF, ide->tpEmis, ide->cNF};
    // The CNPJ belongs to the issuer, not to ide. It must be set after the assignment above, which
    // replaces the whole of p.
    if (emitente) p.cnpj = emitente->CNPJ;
    return chaveAcessoSemDigitoVerificador(p);
}

QString InfNFe::chaveAcesso() const
{
    // cDV is read, not recomputed: whoever changes a key field after construction must refresh it
    // too. With cDV "7" the key is the 43 digits followed by 7.
    return chaveSemDigito() + (ide && ide->cDV ? *ide->cDV : QStringLiteral("0"));
}

XmlElement InfNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infNFe"));
    e.setAttribute(QStringLiteral("versao"), versao);
    e.setAttribute(QStringLiteral("Id"), id());
    // The order of these calls is the order of the elements in the XML, and the NF-e layout
    // prescribes that sequence.
    appendInfChild(e, ide);
    appendInfChild(e, emitente);
    appendInfChild(e, dest);
    for (const AutXML& a : autXML) e.append(a.build(&e));
    for (const Det& d : det) e.append(d.build(&e));
    appendInfChild(e, total);
    appendInfChild(e, transp);
    appendInfChild(e, cobr);
    appendInfChild(e, pag);
    appendInfChild(e, infIntermed);
    appendInfChild(e, infAdic);
    appendInfChild(e, infRespTec);
    return e;
}

void InfNFe::parse(const XmlElement& element)
{
    versao = element.attribute(QStringLiteral("versao"));
    ide = parseInfChild<Ide>(element, QStringLiteral("ide"));
    emitente = parseInfChild<Emit>(element, QStringLiteral("emit"));
    dest = parseInfChild<Dest>(element, QStringLiteral("dest"));
    autXML = parseInfList<AutXML>(element, QStringLiteral("autXML"));
    det = parseInfList<Det>(element, QStringLiteral("det"));
    total = parseInfChild<Total>(element, QStringLiteral("total"));
    transp = parseInfChild<Transp>(element, QStringLiteral("transp"));
    cobr = parseInfChild<Cobr>(element, QStringLiteral("cobr"));
    pag = parseInfChild<Pag>(element, QStringLiteral("pag"));
    infIntermed = parseInfChild<InfIntermed>(element, QStringLiteral("infIntermed"));
    infAdic = parseInfChild<InfAdic>(element, QStringLiteral("infAdic"));
    infRespTec = parseInfChild<InfRespTec>(element, QStringLiteral("infRespTec"));
}

}  // namespace fiskaro
