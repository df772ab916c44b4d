#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "schema_validation.h"
#include "shared/exceptions/shared_exceptions.h"
#include "modules/pdv/components/nota_fiscal_erros.h"
#include "test_pki.h"
#include "venda_nota_fiscal_support.h"

using namespace venda_nf;

namespace {

const QString kHomologacao = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// The compact text of one group of the first document, e.g. "pag" or the second "det".
QString grupo(const QString& xml, const QString& tag, int ordem = 0)
{
    qsizetype inicio = -1;
    for (int i = 0; i <= ordem; ++i) {
        inicio = xml.indexOf(QRegularExpression(QStringLiteral("<%1[ >]").arg(tag)), inicio + 1);
        if (inicio < 0) return {};
    }
    const QString fim = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype f = xml.indexOf(fim, inicio);
    return f < 0 ? QString() : xml.mid(inicio, f - inicio + fim.size());
}

qint64 centavos(const QString& texto) { return std::llround(texto.toDouble() * 100); }

QString valor(const QString& xml, const QString& tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Σ over the det lines of one tag, in cents.
qint64 soma(const QString& xml, const QString& tag)
{
    qint64 s = 0;
    for (int i = 0;; ++i) {
        const QString d = grupo(xml, QStringLiteral("det"), i);
        if (d.isEmpty()) return s;
        s += centavos(valor(d, tag));
    }
}

}  // namespace

class MontarNFeTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        produto(QStringLiteral("p1"));
        produto(QStringLiteral("p2"));
        codigoBarras(QStringLiteral("p2"), QStringLiteral("7891000315507"));
        codigoBarras(QStringLiteral("p1"), QStringLiteral("123"));
        ncm(QStringLiteral("21069090"), 10, 15, 5, 2);
    }

    // What each check of a case reads.
    struct Documento {
        QString xml;
        QString chave;
    };
    Documento montar(const VendaDto& v, EnumModelo modelo, bool offline = false, const std::optional<NotaFiscalDto>& ref = std::nullopt,
                     const std::optional<VendaClienteDto>& cliente = std::nullopt)
    {
        const NotaFiscalDto n = service->montarNotaFiscal(v, modelo, offline, cliente, ref);
        return {xml(n), n.chaveAcesso};
    }
};

// Sales of every kind give batches the layout's schema accepts, signed so that xmlsec1 verifies
// them, whose groups read as the rules say; the lines add up to the document value.
TEST_F(MontarNFeTest, DocumentosDeVendasValidosComSeusGrupos)
{
    struct Caso {
        const char* nome;
        EnumModelo modelo;
        std::function<VendaDto()> venda;
        std::vector<std::pair<QString, QString>> grupos;  // group tag (":n" for the n-th) and its text
        bool offline = false;
        std::optional<NotaFiscalDto> referenciada = std::nullopt;
    };

    auto balcao = [] {
        VendaItemDto a = item(QStringLiteral("p1"), 2, 10);
        a.descontoReais = 1;
        a.descontoReaisOperacao = 0.5;
        a.valorTotalOperacao = 18.5;
        VendaItemDto b = item(QStringLiteral("p2"), 1, 5);
        VendaItemComplementoItemDto bacon;
        bacon.descricao = QStringLiteral("Bacon");
        bacon.preco = 2;
        VendaItemComplementoItemDto semCebola;
        semCebola.descricao = QStringLiteral("Sem cebola");
        b.vendaItemComplementoItems = {bacon, semCebola};
        b.valorTotalComplementos = 2;
        b.valorTotalOperacao = 7;
        VendaDto v = venda({a, b});
        v.valorTotalLiquido = v.valorTotal = 25.5;
        v.cpfCnpjNotaFiscal = QStringLiteral("123.456.789-09");
        v.cliente = clienteCompleto({}, QStringLiteral("11444777000161"));
        v.pagamento.formasPagamento.clear();
        VendaFormaPagamentoDto cartao = pagamento(EnumFormaPagamento::cartaoCredito, 20);
        cartao.bandeiraCartao = EnumBandeiraCartao::mastercard;
        cartao.cnpjInstituicaoFinanceira = QStringLiteral("01.027.058/0001-91");
        VendaFormaPagamentoTransacaoDto t;
        t.codigoAutorizacao = QStringLiteral("AUT123");
        t.nsuTransacao = QStringLiteral("NSU9");
        t.modeloPos = posquin::EnumModeloPOS::stone;
        t.serialDispositivo = QStringLiteral("SERIAL42");
        cartao.transacao = t;
        VendaFormaPagamentoDto dinheiro = pagamento(EnumFormaPagamento::dinheiro, 10);
        dinheiro.valorVenda = 5.5;
        v.pagamento.formasPagamento = {cartao, dinheiro};
        v.valorTroco = 4.5;
        return v;
    };
    const std::vector<Caso> casos = {
        {"balcão NFC-e: documento digitado, desconto, complementos, cartão integrado e troco", EnumModelo::NFCe, balcao,
         {{QStringLiteral("dest"), QStringLiteral("<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>")},
          {QStringLiteral("xProd"), QStringLiteral("<xProd>") + kHomologacao + QStringLiteral("</xProd>")},
          {QStringLiteral("det:1"), QStringLiteral("")},
          {QStringLiteral("pag"), QStringLiteral("")}}},
    };

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const VendaDto v = c.venda();
        const Documento d = montar(v, c.modelo, c.offline, c.referenciada);
        const QStringList erros = test_support::validarXmlContraXsd(d.xml.toUtf8(), test_support::esquemaNfe(QStringLiteral("enviNFe_v4.00.xsd")));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
        QByteArray saida;
        EXPECT_EQ(nfe_test::xmlsecVerify(d.xml.toUtf8(), QString::fromStdString(test_support::sharedCa().certPem()), QStringLiteral("infNFe"), &saida), 0)
            << saida.toStdString();
        for (const auto& [tag, esperado] : c.grupos) {
            const qsizetype dois = tag.indexOf(QLatin1Char(':'));
            const QString g = dois < 0 ? grupo(d.xml, tag) : grupo(d.xml, tag.left(dois), tag.mid(dois + 1).toInt());
            EXPECT_EQ(g.toStdString(), esperado.toStdString()) << tag.toStdString();
        }
        const QString total = grupo(d.xml, QStringLiteral("ICMSTot"));
        EXPECT_EQ(soma(d.xml, QStringLiteral("vProd")) - soma(d.xml, QStringLiteral("vDesc")) + soma(d.xml, QStringLiteral("vFrete")) +
                      soma(d.xml, QStringLiteral("vOutro")),
                  centavos(valor(total, QStringLiteral("vNF"))));
    }
}
