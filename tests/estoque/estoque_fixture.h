/*
 * Builds the XML of a small supplier invoice from a struct whose members a test may change, and
 * turns what a callable throws into text. A test starts from the defaults, sets or resets the
 * members it cares about and then calls xml(), which reads them at that moment. falha() runs the
 * step under test and hands back the message, so a failure can be compared as a string.
 */
#pragma once

#include <QString>

#include "db_test.h"
#include "shared/exceptions/app_exception.h"

namespace estoque_teste {

inline const QString kChave = QStringLiteral("35260112345678000199550010000012341000012345");

// The parts of a small supplier NF-e that the tests change; absent texts leave the element out.
struct NfeXml {
    // Goes both into the infNFe Id and into the protocol's chNFe, so one change moves both. Set id
    // as well to make the two disagree.
    QString chave = kChave;
    std::optional<QString> xNome = QStringLiteral("Laticinios Serra Azul Ltda");
    std::optional<QString> xFant = QStringLiteral("Serra Azul");
    std::optional<QString> cnpj = QStringLiteral("12345678000199");
    std::optional<QString> cpf;
    std::optional<QString> serie = QStringLiteral("1");
    std::optional<QString> nNF = QStringLiteral("1234");
    std::optional<QString> dhEmi = QStringLiteral("2026-01-15T10:30:00-03:00");
    std::optional<QString> vNF = QStringLiteral("1500.50");
    QString tpNF = QStringLiteral("1");
    // The recipient; none by default.
    std::optional<QString> destCnpj;
    // Either document opens the dest block; with both set, both elements are written, CNPJ first.
    std::optional<QString> destCpf;
    // The infNFe Id; "NFe" and the key when absent.
    std::optional<QString> id;
    bool protNFe = true;
    // The items, each a complete <det> element.
    QString dets = QStringLiteral(
        "<det nItem=\"1\"><prod><cProd>LT-01</cProd><cEAN>7891000000017</cEAN><xProd>Leite integral</xProd>"
        "<NCM>04012010</NCM><CFOP>5102</CFOP><uCom>CX</uCom><qCom>12.0000</qCom><vUnCom>60.00</vUnCom>"
        "<vProd>720.00</vProd><cEANTrib>7891000000024</cEANTrib><uTrib>UN</uTrib><qTrib>144.0000</qTrib>"
        "<vUnTrib>5.00</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
        "<modBC>3</modBC><vBC>720.00</vBC><pICMS>18.00</pICMS><vICMS>129.60</vICMS></ICMS00></ICMS></imposto></det>");

    QString xml() const
    {
        // An unset value leaves the element out, while a set but empty text still writes the
        // element, with no content. Values go in unescaped, so a name with an ampersand must be
        // passed as its entity.
        auto el = [](const char* nome, const std::optional<QString>& v) {
            return v ? QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(nome), *v) : QString();
        };
        // The literal already ends in NFe, so the first three characters of id are dropped
        // whatever they are: NFe123 and XXX123 both come out as NFe123.
        QString s = QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe") +
                    (id ? id->mid(3) : chave) + QStringLiteral("\" versao=\"4.00\"><ide><cUF>35</cUF>") + el("serie", serie) + el("nNF", nNF) +
                    el("dhEmi", dhEmi) + el("tpNF", tpNF) + QStringLiteral("</ide><emit>") + el("CNPJ", cnpj) + el("CPF", cpf) +
                    el("xNome", xNome) + el("xFant", xFant) +
                    QStringLiteral("<enderEmit><xLgr>Rua das Flores</xLgr><nro>10</nro><xBairro>Centro</xBairro>"
                                   "<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit>"
                                   "<IE>111222333444</IE><CRT>3</CRT></emit>") +
                    (destCnpj || destCpf ? QStringLiteral("<dest>") + el("CNPJ", destCnpj) + el("CPF", destCpf) +
                                               QStringLiteral("<xNome>Empresa Teste</xNome><indIEDest>9</indIEDest></dest>")
                                         : QString()) +
                    dets + QStringLiteral("<total><ICMSTot>") + el("vNF", vNF) + QStringLiteral("</ICMSTot></total></infNFe></NFe>");
        if (protNFe)
            s += QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>") + chave +
                 QStringLiteral("</chNFe><cStat>100</cStat></infProt></protNFe>");
        return s + QStringLiteral("</nfeProc>");
    }
};

// An empty return means that nothing was thrown, or that the message itself was empty. An
// exception outside the two handled types passes through to the caller.
template <typename Fn>
QString falha(Fn&& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace estoque_teste
