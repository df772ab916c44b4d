/*
 * Fills fiscal records with fixed sample data, so that tests get the same notes, events and
 * queries for the same arguments. For a note, `itens` builds the lines and their sums,
 * `identificacao` and `totais` fill the header and totals, `nota` attaches the signer and `lote`
 * wraps the result in a batch of one. Both NFC-e entry points go through `nfceDe`; the NF-e puts
 * the same pieces together itself. The cancellation, the void and the status query stand apart and
 * share just the company constants with the notes. Signers are stored in the records here, not
 * called.
 */
#include "amostras_fiscais.h"

#include <QTimeZone>

#include "fiskaro/src/assinatura/xml_signer.h"
#include "fiskaro/src/campo/to_nfe.h"

using namespace fiskaro;

namespace amostras {

namespace {

// The texts are plain ASCII, which `item` relies on when it reads them with `fromLatin1`.
struct Item {
    const char* codigo;
    const char* descricao;
    double quantidade;
    double unitario;
};

// In homologation the first item must say so; the second has a double blank that signing folds.
constexpr Item kItens[] = {
    {"1", "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", 2, 4.5},
    {"2", "CAFE TORRADO  500G", 1, 18.9},
    {"3", "PAO DE QUEIJO KG", 0.35, 39.9},
};

// A fixed moment in a named zone, so the lookup needs the time zone database; in January 2026 it
// gives 10:00 at -03:00. The contingency start uses the same moment.
QDateTime emissao() { return QDateTime(QDate(2026, 1, 5), QTime(10, 0), QTimeZone(QByteArrayLiteral("America/Sao_Paulo"))); }

Emit emitente()
{
    return Emit(Emit::Args{kCnpj, kRazaoSocial, QStringLiteral("LOJA TESTE"),
                           EnderEmit(EnderEmit::Args{QStringLiteral("RUA DAS FLORES"), QStringLiteral("100"), std::nullopt,
                                                     QStringLiteral("CENTRO"), QStringLiteral("3550308"),
                                                     QStringLiteral("SAO PAULO"), QStringLiteral("SP"),
                                                     QStringLiteral("01001000"), QStringLiteral("1133334444")}),
                           QStringLiteral("110042490114"), QStringLiteral("1")});
}

// Fills the header for either model. `semente` goes into the numeric code alone, so two notes of
// the same number can still have different access keys.
Ide identificacao(const QString& modelo, int numero, bool contingencia, int semente = 0)
{
    Ide::Args a;
    a.cUF = QStringLiteral("35");
    // The remainder is at most 89999998, so for non-negative input the code stays between 10000000
    // and 99999998, always eight digits. Number 1 with seed 0 gives 10000000 + 7919 = 10007919;
    // with seed 1 it gives 10112648.
    a.cNF = QStringLiteral("%1").arg(10000000 + (numero * 7919 + semente * 104729) % 89999999, 8, 10, QLatin1Char('0'));
    a.natOp = QStringLiteral("VENDA");
    a.mod = modelo;
    a.serie = QStringLiteral("1");
    a.nNF = QString::number(numero);
    a.dhEmi = emissao();
    a.tpImp = modelo == QStringLiteral("65") ? QStringLiteral("4") : QStringLiteral("1");
    a.tpEmis = contingencia ? QStringLiteral("9") : QStringLiteral("1");
    a.tpAmb = QStringLiteral("2");
    a.cMunFG = QStringLiteral("3550308");
    a.indPres = QStringLiteral("1");
    a.indIntermed = QStringLiteral("0");
    a.verProc = QStringLiteral("17.1.1");
    // The start of contingency and its reason go together with `tpEmis` 9; in a normal note both
    // stay absent.
    if (contingencia) {
        a.dhCont = emissao();
        a.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
    }
    return Ide(a);
}

Det item(int n, const Item& i)
{
    Prod::Args p;
    p.cProd = QString::fromLatin1(i.codigo);
    p.cEAN = QString();  // no GTIN: the record writes "SEM GTIN"
    p.xProd = QString::fromLatin1(i.descricao);
    p.NCM = QStringLiteral("21069090");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = i.quantidade;
    p.vUnCom = i.unitario;
    // The unrounded product is handed over: 0.35 x 39.9 is 13.965, and turning it into the text of
    // the record is left to `Prod`.
    p.vProd = i.quantidade * i.unitario;
    p.cEANTrib = QString();
    p.uTrib = QStringLiteral("UN");
    p.qTrib = i.quantidade;
    p.vUnTrib = i.unitario;
    Imposto imposto;
    imposto.vTotTrib = p.vProd * 0.1;
    imposto.ICMS = Icms(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("102")));
    imposto.PIS = Pis(std::make_shared<PisNt>(QStringLiteral("07")));
    imposto.COFINS = Cofins(std::make_shared<CofinsNt>(QStringLiteral("07")));
    return Det(Det::Args{imposto, QString::number(n), Prod(p), std::nullopt});
}

// Keeps the lines together with the sums taken from them, so that totals and payments are based on
// the same figures.
struct Venda {
    std::vector<Det> det;
    double total = 0;
    double tributos = 0;
};

Venda itens(int quantos)
{
    Venda v;
    for (int n = 1; n <= quantos; ++n) {
        const Item& i = kItens[(n - 1) % std::size(kItens)];
        v.det.push_back(item(n, i));
        // The sum reads back the text already written in the record, so the total equals the
        // printed lines: 9.00 + 18.90 + 13.96 = 41.86, where the raw products would add up to
        // 41.865.
        v.total += lerDecimalOuZero(v.det.back().prod->vProd);
        v.tributos += lerDecimalOuZero(v.det.back().prod->vProd) * 0.1;
    }
    return v;
}

// The note's value equals the value of the products because the sample lines carry no discount,
// freight or other charge.
Total totais(const Venda& v)
{
    ICMSTot::Args t;
    t.vProd = v.total;
    t.vNF = v.total;
    t.vTotTrib = v.tributos;
    return Total(ICMSTot(t));
}

EnviNFe lote(NFe nota, int numero)
{
    EnviNFe e;
    e.idLote = QString::number(numero);
    e.indSinc = QStringLiteral("1");
    e.nfe.push_back(std::move(nota));
    return e;
}

// Attaches what the notes of both models need. The shared pointer keeps the signer alive as long
// as the note that holds it.
NFe nota(InfNFe inf, std::shared_ptr<const XmlSigner> signer)
{
    inf.infRespTec = InfRespTec(std::nullopt, std::nullopt);
    NFe n;
    n.infNFe = std::move(inf);
    n.signer = std::move(signer);
    return n;
}

// Common path of the NFC-e samples. The mixed payment is made for the three-item sale; any other
// sale is paid with its exact total in cash.
EnviNFe nfceDe(std::shared_ptr<const XmlSigner> signer, const EnderecosNfce& enderecos, const Venda& venda, int numero,
               bool contingencia, bool comPagamentoMisto, int semente = 0)
{
    std::vector<DetPag> pagamentos;
    double troco = 0;
    if (comPagamentoMisto) {
        // 30.00 in cash and 20.00 by credit card for 41.86: 8.14 change.
        pagamentos.push_back(DetPag(DetPag::Args{QStringLiteral("0"), QStringLiteral("01"), std::nullopt, 30.0, std::nullopt}));
        pagamentos.push_back(DetPag(DetPag::Args{
            QStringLiteral("0"), QStringLiteral("03"), std::nullopt, 20.0,
            Card(QStringLiteral("2"), Card::Args{QStringLiteral("01027058000191"), QStringLiteral("01"),
                                                 QStringLiteral("123456"), std::nullopt, std::nullopt})}));
        // Both payments add up to 50.00, so the change is right for a sale of up to that amount;
        // the sample's 41.86 leaves 8.14.
        troco = 50.0 - venda.total;
    } else {
        pagamentos.push_back(DetPag(DetPag::Args{QStringLiteral("0"), QStringLiteral("01"), std::nullopt, venda.total, std::nullopt}));
    }
    InfNFe::Args a;
    a.ide = identificacao(QStringLiteral("65"), numero, contingencia, semente);
    a.emitente = emitente();
    // A consumer is identified by CPF alone: CNPJ, name and address stay absent.
    a.dest = Dest(Dest::Args{std::nullopt, QStringLiteral("12345678909"), QStringLiteral("9"), std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt});
    a.det = venda.det;
    a.total = totais(venda);
    a.transp = Transp(QStringLiteral("9"));
    // Zero change is passed as absent, not as 0.00, which is the case for the exact cash payment.
    a.pag = Pag(pagamentos, troco > 0 ? std::optional<double>(troco) : std::nullopt);
    a.infAdic = InfAdic(QStringLiteral("Obrigado pela preferencia"), {});
    // The signer is copied here and not moved, because the QR code block just below needs it too.
    NFe n = nota(InfNFe(std::move(a)), signer);
    n.infNFeSupl = InfNFeSupl(enderecos.urlQrCode, enderecos.urlChave, contingencia ? QStringLiteral("3") : QStringLiteral("2"),
                              kIdCsc, kCsc, signer);
    return lote(std::move(n), numero);
}

}  // namespace

// The contingency sample takes number 2 and the online one number 1, so their access keys differ;
// the NF-e sample uses number 3.
EnviNFe nfce(std::shared_ptr<const XmlSigner> signer, const EnderecosNfce& enderecos, bool contingencia)
{
    return nfceDe(std::move(signer), enderecos, itens(3), contingencia ? 2 : 1, contingencia, true);
}

EnviNFe nfceDeItens(std::shared_ptr<const XmlSigner> signer, const EnderecosNfce& enderecos, int quantos, int numero, int semente)
{
    return nfceDe(std::move(signer), enderecos, itens(quantos), numero, false, false, semente);
}

// Unlike the NFC-e it has a recipient with CNPJ, name and address, and no supplementary block, so
// there is no QR code address. It is paid exactly in cash.
EnviNFe nfe(std::shared_ptr<const XmlSigner> signer)
{
    const Venda venda = itens(3);
    InfNFe::Args a;
    a.ide = identificacao(QStringLiteral("55"), 3, false);
    a.emitente = emitente();
    a.dest = Dest(Dest::Args{
        QStringLiteral("11444777000161"), std::nullopt, QStringLiteral("9"),
        QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
        EnderDest(EnderDest::Args{QStringLiteral("AVENIDA PAULISTA"), QStringLiteral("1000"), QStringLiteral("SALA 1"),
                                  QStringLiteral("BELA VISTA"), QStringLiteral("3550308"), QStringLiteral("SAO PAULO"),
                                  QStringLiteral("SP"), QStringLiteral("01310100"), QStringLiteral("1130304040")}),
        std::nullopt, QStringLiteral("compras@cliente.com.br")});
    a.det = venda.det;
    a.total = totais(venda);
    a.transp = Transp(QStringLiteral("9"));
    a.pag = Pag({DetPag(DetPag::Args{QStringLiteral("0"), QStringLiteral("01"), std::nullopt, venda.total, std::nullopt})});
    return lote(nota(InfNFe(std::move(a)), std::move(signer)), 3);
}



// The issuing service's cancellation of a note: plain, or by the substitute note's key.
fiskaro::EnvEvento cancelamento(const QString& chave, bool substituicao, std::shared_ptr<const fiskaro::XmlSigner> signer)
{
    DetEvento::Args d;
    d.nProt = kProt;
    d.xJust = QStringLiteral("Cancelamento por erro na digitação do pedido");
    QString desc = QStringLiteral("Cancelamento");
    if (substituicao) {
        // The description and the event type chosen below depend on the same flag and must change
        // together: the plain text goes with 110111, the longer one with 110112.
        desc += QStringLiteral(" por substituicao");
        d.cOrgaoAutor = QStringLiteral("35");
        d.tpAutor = QStringLiteral("1");
        d.verAplic = QStringLiteral("1.00");
        // The note number takes positions 25 to 33 of a key, after state (2), year and month (4),
        // CNPJ (14), model (2) and series (3). The replacement works on a copy, so `chave` still
        // names the cancelled note.
        d.chNFeRef = QString(chave).replace(25, 9, QStringLiteral("000000011"));
    }
    const QString tp = substituicao ? QStringLiteral("110112") : QStringLiteral("110111");
    InfEvento::Args a;
    a.CNPJ = kCnpj;
    a.cOrgao = QStringLiteral("3550308");
    a.chNFe = chave;
    a.detEvento = DetEvento(desc, d);
    // A plain offset of -3 hours in seconds, which needs no time zone database.
    a.dhEvento = QDateTime(QDate(2026, 1, 15), QTime(11, 30), QTimeZone(-3 * 3600));
    // Repeats the type and key set in the fields around it, so it has to be built from the same
    // two variables. With a 44-digit key it is 2 + 6 + 44 + 2 = 54 characters long.
    a.Id = "ID" + tp + chave + "01";
    a.tpAmb = QStringLiteral("2");
    a.tpEvento = tp;
    EnvEvento lote;
    lote.idLote = QStringLiteral("000000000000001");
    lote.evento.push_back(Evento(Evento::Args{QStringLiteral("1.00"), InfEvento(a), std::move(signer)}));
    return lote;
}

fiskaro::InutNFe inutilizacao(std::shared_ptr<const fiskaro::XmlSigner> signer)
{
    InfInut::Args a;
    a.tpAmb = QStringLiteral("2");
    a.cUF = QStringLiteral("35");
    a.ano = QStringLiteral("26");
    a.CNPJ = kCnpj;
    a.mod = QStringLiteral("65");
    a.serie = QStringLiteral("1");
    // Both ends count, so 20 to 22 voids three numbers.
    a.nNFIni = QStringLiteral("20");
    a.nNFFin = QStringLiteral("22");
    a.xJust = QStringLiteral("Numeração pulada por falha no sistema");
    InutNFe pedido;
    pedido.versao = QStringLiteral("4.00");
    pedido.infInut = InfInut(a);
    pedido.signer = std::move(signer);
    return pedido;
}

// The query carries no signer, unlike the event and the void.
fiskaro::ConsSitNFe consultaSituacao(const QString& chave)
{
    fiskaro::ConsSitNFe sit;
    sit.tpAmb = QStringLiteral("2");
    sit.chNFe = chave;
    return sit;
}

}  // namespace amostras
