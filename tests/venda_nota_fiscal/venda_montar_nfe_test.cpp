/*
 * Builds fiscal documents from sales without sending them and checks the signed XML, the refusals,
 * the contingency variant and the numbering. In the main test each table entry makes a sale,
 * `montar` turns it into a document, and small text helpers cut out groups and values to compare
 * with expected fragments. The cases change shared state, namely the company, the service's
 * dependencies, the settings and the product rows, so each loop resets that state before it builds
 * the next sale. A new case that touches anything else must extend the reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "certano/src/certificate.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "nfe_support.h"
#include "nota_fiscal_support.h"
#include "schema_validation.h"
#include "shared/exceptions/shared_exceptions.h"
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
        // The character after the name must be a space or ">", so that "det" does not match
        // "detPag". Each round searches from one past the last hit, so `ordem` 1 yields the second
        // group. A group that is missing gives an empty string, which callers use as the end of
        // the list.
        inicio = xml.indexOf(QRegularExpression(QStringLiteral("<%1[ >]").arg(tag)), inicio + 1);
        if (inicio < 0) return {};
    }
    const QString fim = QStringLiteral("</") + tag + QLatin1Char('>');
    // The first closing tag after the start ends the group, so this suits tags that do not nest
    // inside themselves.
    const qsizetype f = xml.indexOf(fim, inicio);
    return f < 0 ? QString() : xml.mid(inicio, f - inicio + fim.size());
}

// A copy of the sources, put back before each case.
struct VendaDependenciasCopia {
    VendaNotaFiscalDependencias d;
};

// Sums are compared as whole cents, free of binary fractions: 1.15 × 100 comes out just under 115
// and is rounded to it. Empty text converts to zero, so an absent tag adds nothing to a sum.
qint64 centavos(const QString& texto) { return std::llround(texto.toDouble() * 100); }

QString valor(const QString& xml, const QString& tag)
{
    // Matches the first element of that name which has neither attributes nor child elements.
    // Anything else gives an empty string.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Σ over the det lines of one tag, in cents.
qint64 soma(const QString& xml, const QString& tag)
{
    qint64 s = 0;
    // There is no upper bound because the first index without a det group ends the sum.
    for (int i = 0;; ++i) {
        const QString d = grupo(xml, QStringLiteral("det"), i);
        if (d.isEmpty()) return s;
        s += centavos(valor(d, tag));
    }
}

}  // namespace

// Holds two products and a tax entry shared by the document tests, and reduces the built note to
// the two things the checks need.
class MontarNFeTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        produto(QStringLiteral("p1"));
        produto(QStringLiteral("p2"));
        // This code has a correct GTIN check digit and is expected in cEAN. The "123" given to p1
        // is no GTIN, and its line is expected to read "SEM GTIN".
        codigoBarras(QStringLiteral("p2"), QStringLiteral("7891000315507"));
        codigoBarras(QStringLiteral("p1"), QStringLiteral("123"));
        // These rates make the approximate tax 17% in the cases below: a line of 10.00 gives 1.70
        // and one of 20.00 gives 3.40.
        ncm(QStringLiteral("21069090"), 10, 15, 5, 2);
    }

    // What each check of a case reads.
    struct Documento {
        QString xml;
        // Kept beside the XML because the CSRT hash is computed over the access key.
        QString chave;
    };
    Documento montar(const VendaDto& v, EnumModelo modelo, bool offline = false, const std::optional<NotaFiscalDto>& ref = std::nullopt,
                     const std::optional<VendaClienteDto>& cliente = std::nullopt)
    {
        // The service takes the customer before the referenced note, the reverse of this helper's
        // order. With no customer passed, the buyer comes from the sale itself.
        const NotaFiscalDto n = service->montarNotaFiscal(v, modelo, offline, cliente, ref);
        return {xml(n), n.chaveAcesso};
    }
};

// Sales of every kind give batches the layout's schema accepts, signed so that xmlsec1 verifies
// them, whose groups read as the rules say; the lines add up to the document value.
TEST_F(MontarNFeTest, DocumentosDeVendasValidosComSeusGrupos)
{
    // The last three members have defaults, so most entries stop after the group list and stand
    // for an online note without a reference.
    struct Caso {
        const char* nome;
        EnumModelo modelo;
        std::function<VendaDto()> venda;
        // Group tag (":n" for the n-th of that tag) and a fragment its text holds.
        std::vector<std::pair<QString, QString>> grupos;
        std::function<void(const Documento&)> extra = {};
        bool offline = false;
        std::optional<NotaFiscalDto> referenciada = std::nullopt;
    };

    // Line one is 2 × 10 − 1 − 0.50 = 18.50 and line two is 5 + 2 of extras = 7, which gives the
    // sale's 25.50. The amounts are set by hand on both lines and the sale, so a change to one
    // must be carried into the others.
    auto balcao = [] {
        VendaItemDto a = item(QStringLiteral("p1"), 2, 10);
        a.descontoReais = 1;
        // The line's own discount of 1 and this 0.50 have to appear together as a vDesc of 1.50.
        // The approximate tax is taken after them: 17% of 18.50 is 3.145, written as 3.15.
        a.descontoReaisOperacao = 0.5;
        a.valorTotalOperacao = 18.5;
        VendaItemDto b = item(QStringLiteral("p2"), 1, 5);
        VendaItemComplementoItemDto bacon;
        bacon.descricao = QStringLiteral("Bacon");
        bacon.preco = 2;
        VendaItemComplementoItemDto semCebola;
        // It has no price, so the item text is expected to name it without an amount, unlike
        // "Bacon (R$ 2,00)".
        semCebola.descricao = QStringLiteral("Sem cebola");
        b.vendaItemComplementoItems = {bacon, semCebola};
        b.valorTotalComplementos = 2;
        b.valorTotalOperacao = 7;
        VendaDto v = venda({a, b});
        v.valorTotalLiquido = v.valorTotal = 25.5;
        // The document typed for the note has to win over the selected customer's CNPJ. The
        // expected dest group holds this CPF without punctuation and nothing of the customer.
        v.cpfCnpjNotaFiscal = QStringLiteral("123.456.789-09");
        v.cliente = clienteCompleto({}, QStringLiteral("11444777000161"));
        v.pagamento.formasPagamento.clear();
        VendaFormaPagamentoDto cartao = pagamento(EnumFormaPagamento::cartaoCredito, 20);
        cartao.bandeiraCartao = EnumBandeiraCartao::mastercard;
        cartao.cnpjInstituicaoFinanceira = QStringLiteral("01.027.058/0001-91");
        // The transaction is what the card group is filled from: it is marked as integrated, with
        // the authorisation code in cAut and the device's serial in idTermPag.
        VendaFormaPagamentoTransacaoDto t;
        t.codigoAutorizacao = QStringLiteral("AUT123");
        t.nsuTransacao = QStringLiteral("NSU9");
        t.modeloPos = posquin::EnumModeloPOS::stone;
        t.serialDispositivo = QStringLiteral("SERIAL42");
        cartao.transacao = t;
        VendaFormaPagamentoDto dinheiro = pagamento(EnumFormaPagamento::dinheiro, 10);
        // The customer hands over 10 for the remaining 5.50. The note lists 5.50 as paid and 4.50
        // as change, and 20 + 5.50 covers the sale.
        dinheiro.valorVenda = 5.5;
        v.pagamento.formasPagamento = {cartao, dinheiro};
        v.valorTroco = 4.5;
        return v;
    };
    auto nfePj = [this] {
        NfeConfigDto cfg = config();
        cfg.informacoesAdicionais = QStringLiteral("Obrigado pela preferencia");
        salvarConfig(cfg);
        // The first row is the buyer's own CNPJ, which must not be repeated as a download
        // authorisation. The second is masked and must come out as bare digits, so exactly one
        // autXML is expected.
        db().execute(QStringLiteral("INSERT INTO autorizacao_obter_xml (id_autorizacao_obter_xml, cpf_cnpj) VALUES ('a1', '11444777000161'), "
                                    "('a2', '987.654.321-00')"));
        VendaDto v = venda({item(QStringLiteral("p1"), 2, 10)});
        v.cliente = clienteCompleto({}, QStringLiteral("11444777000161"));
        v.cliente->inscricaoEstadualCliente = QStringLiteral("123.456.789.110");
        v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::pix, 20)};
        return v;
    };
    auto entrega = [] {
        VendaItemDto a = item(QStringLiteral("p1"), 1, 37.3);
        a.taxaEntregaReaisOperacao = 5;
        a.valorTotalOperacao = 42.3;
        VendaDto v = venda({a}, EnumTipoVenda::delivery);
        v.valorTotalLiquido = v.valorTotal = 42.3;
        // The sale has no payment yet, so the payment group has to come from the delivery data set
        // below.
        v.pagamento.formasPagamento.clear();
        v.cliente = clienteCompleto(QStringLiteral("12345678909"));
        VendaDelivery d;
        d.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
        VendaDeliveryPagamento p;
        p.formaPagamentoEntrega = EnumDeliveryFormaPagamentoEntrega::dinheiro;
        // Here `troco` is the sum the customer will pay with, not the change: 50.00 − 42.30 gives
        // the expected vTroco of 7.70.
        p.troco = 50;
        d.pagamento = p;
        v.delivery = d;
        return v;
    };
    auto taxas = [this] {
        // The fee lines use this code, so it needs its own rates. At 10% the service fee of 8.50
        // carries 0.85 of approximate tax.
        ncm(QStringLiteral("00000000"), 10, 10, 0, 0);
        VendaDto v = venda({item(QStringLiteral("p1"), 1, 85)});
        VendaTaxaServicoDto servico;
        servico.nome = QStringLiteral("Taxa de serviço");
        servico.tipo = EnumTipoTaxaServico::percentual;
        servico.valor = 10;
        // 10% of the 85.00 product. With the tip of 5.00 the sale comes to 85 + 8.50 + 5 = 98.50.
        servico.valorTotal = 8.5;
        servico.selecionada = true;
        VendaTaxaServicoDto gorjeta;
        gorjeta.nome = QStringLiteral("Gorjeta");
        gorjeta.valorTotal = 5;
        gorjeta.gorjeta = true;
        gorjeta.selecionada = true;
        // A copy that was not selected. It must produce no line, which the case confirms by
        // finding no fourth det group.
        VendaTaxaServicoDto naoEscolhida = servico;
        naoEscolhida.selecionada = false;
        v.taxasServico = {servico, gorjeta, naoEscolhida};
        v.valorTotalLiquido = v.valorTotal = 98.5;
        v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::dinheiro, 98.5)};
        return v;
    };
    // Both products have CSOSN 500 and differ in origin. The resold p1 is expected with CFOP 5405
    // and the self-made p2 with 5101. For p2, 100.00 reduced by 10% leaves a base of 90.00, and
    // 18% of that is 16.20.
    auto substituicaoTributaria = [this] {
        alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_icms"), QStringLiteral("500"));
        alterarProduto(QStringLiteral("p1"), QStringLiteral("cest"), QStringLiteral("0300100"));
        alterarProduto(QStringLiteral("p2"), QStringLiteral("cst_icms"), QStringLiteral("500"));
        alterarProduto(QStringLiteral("p2"), QStringLiteral("cest"), QStringLiteral("1700700"));
        alterarProduto(QStringLiteral("p2"), QStringLiteral("producao_propria"), 1);
        alterarProduto(QStringLiteral("p2"), QStringLiteral("p_red_bc_efet_icms"), 10);
        alterarProduto(QStringLiteral("p2"), QStringLiteral("p_aliq_efet_icms"), 18);
        return venda({item(QStringLiteral("p1"), 1, 10), item(QStringLiteral("p2"), 1, 100)});
    };
    auto parana = [this] {
        empresa = empresaPadrao(QStringLiteral("PR"));
        // One token per environment, so the right one has to be picked: the company issues in
        // homologation and the document must name id 01.
        fiscal->csrt = [] {
            return std::vector<CSRT>{{QStringLiteral("01"), QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), QStringLiteral("PR"),
                                      EnumAmbiente::homologacao},
                                     {QStringLiteral("02"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), QStringLiteral("PR"),
                                      EnumAmbiente::producao}};
        };
        return venda({item(QStringLiteral("p1"), 1, 10)});
    };
    auto crediarioRs = [this] {
        empresa = empresaPadrao(QStringLiteral("RS"));
        VendaDto v = venda({item(QStringLiteral("p1"), 1, 10)});
        // The customer also pays 30 of earlier credit, which becomes a second line on the note: 10
        // + 30 = 40.
        v.valorTotalLiquidoRecebimentos = 30;
        v.valorTotal = 40;
        VendaFormaPagamentoDto pix = pagamento(EnumFormaPagamento::pix, 40);
        // The part that belongs to this sale is 10, but the payment group must show the full
        // 40.00, since the note includes the credit line.
        pix.valorVenda = 10;
        VendaFormaPagamentoDto so = pagamento(EnumFormaPagamento::dinheiro, 0);
        // A payment of zero is still expected in the group, as 0.00.
        so.valorVenda = 0;
        v.pagamento.formasPagamento = {pix, so};
        return v;
    };
    auto ifood = [this] {
        // The marketplace's merchant id comes from the dependencies, not from the sale, and is
        // expected as idCadIntTran.
        fiscal->merchantIdIFood = [] { return std::optional<QString>(QStringLiteral("MERCHANT-1")); };
        VendaDto v = venda({item(QStringLiteral("p1"), 1, 10)}, EnumTipoVenda::delivery);
        VendaDelivery d;
        d.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        VendaDeliveryIFood i;
        i.id = QStringLiteral("ifood-1");
        d.iFood = i;
        v.delivery = d;
        v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::outros, 10)};
        return v;
    };
    auto financeiro = [this] {
        // The qualified name picks the helper of `VendaDbTest` itself, whatever the classes below
        // it declare under the same name.
        VendaDbTest::produto(QStringLiteral("p3"));
        alterarProduto(QStringLiteral("p3"), QStringLiteral("produto_financeiro"), 1);
        // The financial product is sold first but is expected as the second line of the note,
        // after the ordinary product.
        return venda({item(QStringLiteral("p3"), 1, 50), item(QStringLiteral("p1"), 1, 10)});
    };
    auto mei = [this] {
        NfeConfigDto cfg = config();
        cfg.codigoRegimeTributario = EnumTipoCrtNotaFiscal::MEI;
        salvarConfig(cfg);
        alterarProduto(QStringLiteral("p1"), QStringLiteral("ncm"), QVariant());
        // Own production would otherwise lead to CFOP 5101, as in the tax substitution case. Under
        // MEI the expected code is 5102, and the missing NCM becomes eight zeros instead of a
        // refusal.
        alterarProduto(QStringLiteral("p1"), QStringLiteral("producao_propria"), 1);
        return venda({item(QStringLiteral("p1"), 1, 10)});
    };
    // Made before the table because the expected fragments copy its access key. Its number and
    // date reappear in the additional text as "N- 7" and "05-01-26".
    NotaFiscalDto referenciada = nota_test::nfce(7);
    referenciada.base.id = QStringLiteral("nfce-7");
    referenciada.dataHoraEmissao = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    auto substituta = [] {
        VendaDto v = venda({item(QStringLiteral("p1"), 1, 10)});
        // An NF-e needs a buyer with an address, so this sale has a complete customer where the
        // NFC-e cases can go without.
        v.cliente = clienteCompleto(QStringLiteral("12345678909"));
        return v;
    };

    // The sales are given as functions, not values, so that their changes to products and settings
    // happen after the loop's reset. Fragments are matched as literal text, which also fixes the
    // order of the elements and their decimal places.
    const std::vector<Caso> casos = {
        {"balcão NFC-e: documento digitado, desconto, complementos, cartão integrado e troco", EnumModelo::NFCe, balcao,
         {{QStringLiteral("dest"), QStringLiteral("<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>")},
          {QStringLiteral("ide"), QStringLiteral("<mod>65</mod><serie>1</serie><nNF>1</nNF>")},
          {QStringLiteral("ide"), QStringLiteral("<tpImp>4</tpImp><tpEmis>1</tpEmis>")},
          {QStringLiteral("ide"), QStringLiteral("<tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indIntermed>0</indIntermed>"
                                                 "<procEmi>0</procEmi><verProc>17.1.1</verProc></ide>")},
          {QStringLiteral("emit"), QStringLiteral("<CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><xFant>Loja Teste</xFant>")},
          {QStringLiteral("emit"), QStringLiteral("<CEP>01001000</CEP><cPais>1058</cPais><xPais>Brasil</xPais><fone>1133334444</fone></enderEmit>"
                                                  "<IE>110042490114</IE><CRT>1</CRT>")},
          {QStringLiteral("det:0"), QStringLiteral("<cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>") + kHomologacao + QStringLiteral("</xProd>")},
          {QStringLiteral("det:0"), QStringLiteral("<vProd>20.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
                                                   "<vUnTrib>10.00</vUnTrib><vDesc>1.50</vDesc><indTot>1</indTot>")},
          {QStringLiteral("det:0"), QStringLiteral("<imposto><vTotTrib>3.15</vTotTrib><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
                                                   "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto>")},
          {QStringLiteral("det:1"), QStringLiteral("<cEAN>7891000315507</cEAN><xProd>Produto p2</xProd>")},
          {QStringLiteral("det:1"), QStringLiteral("<vOutro>2.00</vOutro>")},
          {QStringLiteral("det:1"), QStringLiteral("<vTotTrib>1.19</vTotTrib>")},
          {QStringLiteral("det:1"), QStringLiteral("<infAdProd>+ Bacon (R$ 2,00) + Sem cebola</infAdProd>")},
          {QStringLiteral("pag"), QStringLiteral("<pag><detPag><indPag>0</indPag><tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>1</tpIntegra>"
                                                 "<CNPJ>01027058000191</CNPJ><tBand>02</tBand><cAut>AUT123</cAut><CNPJReceb>11222333000181</CNPJReceb>"
                                                 "<idTermPag>SERIAL42</idTermPag></card></detPag><detPag><indPag>0</indPag><tPag>01</tPag>"
                                                 "<vPag>5.50</vPag></detPag><vTroco>4.50</vTroco></pag>")},
          {QStringLiteral("ICMSTot"), QStringLiteral("<vProd>25.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>1.50</vDesc>")},
          {QStringLiteral("ICMSTot"), QStringLiteral("<vOutro>2.00</vOutro><vNF>25.50</vNF><vTotTrib>4.34</vTotTrib></ICMSTot>")},
          {QStringLiteral("transp"), QStringLiteral("<transp><modFrete>9</modFrete></transp>")},
          {QStringLiteral("infAdic"), QStringLiteral("<infCpl>DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL. NAO GERA DIREITO A CREDITO "
                                                     "FISCAL DE IPI.</infCpl>")},
          {QStringLiteral("infNFeSupl"), QStringLiteral("<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>")},
          {QStringLiteral("infRespTec"), QStringLiteral("<infRespTec><CNPJ>")}}},
        {"NF-e de pessoa jurídica: destinatário com IE e endereço, tributos, texto das configurações, autorização de download",
         EnumModelo::NFe, nfePj,
         {{QStringLiteral("ide"), QStringLiteral("<natOp>Venda</natOp><mod>55</mod>")},
          {QStringLiteral("ide"), QStringLiteral("<tpImp>1</tpImp>")},
          {QStringLiteral("dest"), QStringLiteral("<dest><CNPJ>11444777000161</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
                                                  "FISCAL</xNome><enderDest><xLgr>Avenida Paulista</xLgr><nro>1000</nro><xBairro>Bela Vista</xBairro>"
                                                  "<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01310100</CEP><cPais>1058</cPais>"
                                                  "<xPais>Brasil</xPais><fone>11987654321</fone></enderDest><indIEDest>1</indIEDest>"
                                                  "<IE>123456789110</IE><email>maria@cliente.com.br</email></dest>")},
          {QStringLiteral("autXML"), QStringLiteral("<autXML><CPF>98765432100</CPF></autXML>")},
          {QStringLiteral("pag"), QStringLiteral("<pag><detPag><indPag>0</indPag><tPag>20</tPag><vPag>20.00</vPag></detPag></pag>")},
          {QStringLiteral("ICMSTot"), QStringLiteral("<vTotTrib>3.40</vTotTrib>")},
          {QStringLiteral("infAdic"), QStringLiteral("<infCpl>Valor Aproximado dos Tributos R$ 3,40 (17.0%). Obrigado pela preferencia</infCpl>")}},
         [](const Documento& d) {
             // The supplement with the consultation address belongs to the NFC-e, so an NF-e must
             // be without it.
             EXPECT_FALSE(d.xml.contains(QStringLiteral("<infNFeSupl>")));
             EXPECT_EQ(d.xml.count(QStringLiteral("<autXML>")), 1);
         }},
        {"entrega no endereço paga na entrega em dinheiro com troco", EnumModelo::NFCe, entrega,
         {{QStringLiteral("ide"), QStringLiteral("<indPres>4</indPres>")},
          {QStringLiteral("dest"), QStringLiteral("<enderDest><xLgr>Avenida Paulista</xLgr>")},
          {QStringLiteral("det:0"), QStringLiteral("<vFrete>5.00</vFrete>")},
          {QStringLiteral("pag"), QStringLiteral("<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>7.70</vTroco></pag>")},
          {QStringLiteral("transp"), QStringLiteral("<transp><modFrete>3</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE "
                                                    "LTDA</xNome><IE>110042490114</IE><xEnder>Rua das Flores, 100,</xEnder><xMun>Sao Paulo</xMun>"
                                                    "<UF>SP</UF></transporta></transp>")},
          {QStringLiteral("ICMSTot"), QStringLiteral("<vFrete>5.00</vFrete>")}}},
        {"taxa de serviço e gorjeta", EnumModelo::NFCe, taxas,
         {{QStringLiteral("det:1"), QStringLiteral("<det nItem=\"2\"><prod><cProd>2</cProd><cEAN>SEM GTIN</cEAN><xProd>Taxa de servico</xProd>"
                                                   "<NCM>00000000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>8.50</vUnCom>"
                                                   "<vProd>8.50</vProd>")},
          {QStringLiteral("det:1"), QStringLiteral("<vTotTrib>0.85</vTotTrib><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
                                                   "<PIS><PISOutr><CST>99</CST>")},
          {QStringLiteral("det:2"), QStringLiteral("<xProd>Gorjeta</xProd><NCM>00000000</NCM><CFOP>5949</CFOP>")},
          {QStringLiteral("det:2"), QStringLiteral("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>")}},
         [](const Documento& d) { EXPECT_TRUE(grupo(d.xml, QStringLiteral("det"), 3).isEmpty()); }},
        {"substituição tributária: revenda 5405, produção própria 5101 com a base efetiva", EnumModelo::NFCe, substituicaoTributaria,
         {{QStringLiteral("det:0"), QStringLiteral("<NCM>21069090</NCM><CEST>0300100</CEST><CFOP>5405</CFOP>")},
          {QStringLiteral("det:0"), QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>")},
          {QStringLiteral("det:1"), QStringLiteral("<CEST>1700700</CEST><CFOP>5101</CFOP>")},
          {QStringLiteral("det:1"), QStringLiteral("<vBCEfet>90.00</vBCEfet>")},
          {QStringLiteral("det:1"), QStringLiteral("<vICMSEfet>16.20</vICMSEfet></ICMSSN500>")}}},
        {"Paraná em homologação: CSRT 01", EnumModelo::NFCe, parana,
         {{QStringLiteral("ide"), QStringLiteral("<cUF>41</cUF>")}, {QStringLiteral("infRespTec"), QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>")}},
         [](const Documento& d) {
             // The hash covers the access key, which differs from note to note, so the expected
             // value is computed from this document and not written out.
             EXPECT_EQ(valor(d.xml, QStringLiteral("hashCSRT")),
                       fiskaro::InfRespTec::hashCSRTDe(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), d.chave));
         }},
        {"Rio Grande do Sul: crediário recebido na venda", EnumModelo::NFCe, crediarioRs,
         {{QStringLiteral("det:1"), QStringLiteral("<cProd>CFOP5949</cProd><cEAN>SEM GTIN</cEAN><xProd>Pagamento de crediario</xProd><NCM>00000000</NCM>"
                                                   "<cBenef>RS052999</cBenef><CFOP>5949</CFOP>")},
          {QStringLiteral("det:1"), QStringLiteral("<vProd>30.00</vProd>")},
          {QStringLiteral("pag"), QStringLiteral("<tPag>20</tPag><vPag>40.00</vPag></detPag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>0.00</vPag>")},
          {QStringLiteral("ICMSTot"), QStringLiteral("<vNF>40.00</vNF>")},
          {QStringLiteral("infAdic"), QStringLiteral("<obsCont xCampo=\"tPix\"><xTexto>1</xTexto></obsCont>")}}},
        {"iFood: intermediador", EnumModelo::NFCe, ifood,
         {{QStringLiteral("ide"), QStringLiteral("<indIntermed>1</indIntermed>")},
          {QStringLiteral("infIntermed"), QStringLiteral("<idCadIntTran>MERCHANT-1</idCadIntTran></infIntermed>")},
          {QStringLiteral("pag"), QStringLiteral("<tPag>99</tPag><xPag>Outros</xPag>")}}},
        {"produto financeiro", EnumModelo::NFCe, financeiro,
         {{QStringLiteral("det:0"), QStringLiteral("<xProd>") + kHomologacao + QStringLiteral("</xProd><NCM>21069090</NCM><CFOP>5102</CFOP>")},
          {QStringLiteral("det:1"), QStringLiteral("<cProd>CFOP5949-3</cProd><cEAN>SEM GTIN</cEAN><xProd>Produto p3</xProd><NCM>00000000</NCM>"
                                                   "<cBenef>RS052999</cBenef><CFOP>5949</CFOP>")},
          {QStringLiteral("det:1"), QStringLiteral("<vTotTrib>0.00</vTotTrib><ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>")}}},
        {"MEI: sem NCM e produção própria como venda normal", EnumModelo::NFCe, mei,
         {{QStringLiteral("emit"), QStringLiteral("<CRT>4</CRT>")}, {QStringLiteral("det:0"), QStringLiteral("<NCM>00000000</NCM><CFOP>5102</CFOP>")}}},
        {"NF-e substituta de uma NFC-e", EnumModelo::NFe, substituta,
         {{QStringLiteral("ide"), QStringLiteral("<natOp>Lancamento efetuado em decorrencia de emissao de NFC-e</natOp>")},
          {QStringLiteral("ide"), QStringLiteral("<NFref><refNFe>") + referenciada.chaveAcesso + QStringLiteral("</refNFe></NFref></ide>")},
          {QStringLiteral("det:0"), QStringLiteral("<CFOP>5929</CFOP>")},
          {QStringLiteral("infAdic"), QStringLiteral("<infCpl>Nota fiscal ref. N- 7 serie 1 emitida em 05-01-26. Valor Aproximado dos Tributos R$ 1,70 (17.0%).</infCpl>")}},
         {}, false, referenciada},
    };

    // Both copies are taken before any sale function has run, while the dependencies and settings
    // are still those of SetUp.
    const VendaNotaFiscalDependencias original = *fiscal;
    const NfeConfigDto configOriginal = config();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each sale starts from the same company, settings and products.
        empresa = empresaPadrao();
        *fiscal = original;
        // Without this the MEI regime and the additional text of one case would carry over into
        // the next.
        salvarConfig(configOriginal);
        // The reset covers the download authorisations too, or the later NF-e case would list the
        // buyer authorised in the earlier one.
        db().execute(QStringLiteral("DELETE FROM autorizacao_obter_xml"));
        // Just p1 and p2 are restored; p3 is created and changed within its own case. A case that
        // alters another product column has to add it to this statement.
        for (const char* id : {"p1", "p2"})
            db().execute(QStringLiteral("UPDATE produto SET ncm = '21069090', cst_icms = '102', cst_pis_cofins = '07', cest = NULL, "
                                        "producao_propria = 0, p_red_bc_efet_icms = 0, p_aliq_efet_icms = 0 WHERE id_produto = ?"),
                         {QString::fromLatin1(id)});
        const VendaDto v = c.venda();
        const Documento d = montar(v, c.modelo, c.offline, c.referenciada);
        const QStringList erros = test_support::validarXmlContraXsd(d.xml.toUtf8(), test_support::esquemaNfe(QStringLiteral("enviNFe_v4.00.xsd")));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
        QByteArray saida;
        // The verifier's output is collected so that a failing signature shows its reason.
        EXPECT_EQ(nfe_test::xmlsecVerify(d.xml.toUtf8(), QString::fromStdString(test_support::sharedCa().certPem()), QStringLiteral("infNFe"), &saida), 0)
            << saida.toStdString();
        for (const auto& [tag, esperado] : c.grupos) {
            // A tag such as "det:1" is split at the colon into the name "det" and the index 1. A
            // tag without a colon means the first group of that name.
            const qsizetype dois = tag.indexOf(QLatin1Char(':'));
            const QString g = dois < 0 ? grupo(d.xml, tag) : grupo(d.xml, tag.left(dois), tag.mid(dois + 1).toInt());
            EXPECT_TRUE(g.contains(esperado)) << tag.toStdString() << ": " << g.toStdString() << "\n  falta: " << esperado.toStdString();
        }
        if (c.extra) c.extra(d);
        const QString total = grupo(d.xml, QStringLiteral("ICMSTot"));
        // The lines must add up to vNF to the cent. For the counter sale this is 2500 − 150 + 0 +
        // 200 = 2550.
        EXPECT_EQ(soma(d.xml, QStringLiteral("vProd")) - soma(d.xml, QStringLiteral("vDesc")) + soma(d.xml, QStringLiteral("vFrete")) +
                      soma(d.xml, QStringLiteral("vOutro")),
                  centavos(valor(total, QStringLiteral("vNF"))));
    }
}

namespace {

// The constructor is left implicit so that table entries and return statements can be written as
// braced lists. Omitted arguments mean a refusal that concerns neither the customer nor the
// company.
struct Recusa {
    Recusa(QString m, std::optional<std::pair<bool, bool>> c = std::nullopt, bool e = false)
        : mensagem(std::move(m)), cliente(c), empresa(e) {}
    QString mensagem;
    std::optional<std::pair<bool, bool>> cliente;  // edit / choose flags of a customer refusal
    bool empresa = false;                          // ExcDadosEmpresaInvalido
};

// The two specific kinds are caught ahead of the general one so that their flags are kept. A sale
// that is accepted returns the text "(aceita)", which makes the message comparison fail visibly.
Recusa recusa(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ClienteVendaNotaFiscalException& e) {
        return {e.message(), std::pair(e.podeEditarCliente(), e.podeEscolherOutroCliente())};
    } catch (const ExcDadosEmpresaInvalido& e) {
        return {e.message(), std::nullopt, true};
    } catch (const AppException& e) {
        return {e.message()};
    }
    return {QStringLiteral("(aceita)")};
}

}  // namespace

// Each refusal with its text and kind; nothing is stored and no number is taken.
TEST_F(MontarNFeTest, RecusasComSeusTextos)
{
    const VendaDependenciasCopia original{*fiscal};
    struct Caso {
        const char* nome;
        std::function<void(VendaDto&, EnumModelo&, bool&)> preparar;
        Recusa esperada;
    };
    // Two parts of one message: the limit is in the first line, and the case that expects it
    // stands one cent above, at 10,000.01.
    const QString incompleto = QStringLiteral("Cliente incompleto para vendas acima de R$ 10.000,00.\n"
                                              "Por favor verifique o nome, CPF/CNPJ e o endereço do cliente selecionado.");
    const std::vector<Caso> casos = {
        {"sem configurações", [this](VendaDto&, EnumModelo&, bool&) { fiscal->nfeConfig = {}; fiscal->nfeConfigGravada = {}; },
         {QStringLiteral("As configurações da nota fiscal não foram cadastradas.")}},
        {"sem empresa", [this](VendaDto&, EnumModelo&, bool&) { fiscal->dadosEmpresa = [] { return std::optional<DadosEmpresaDto>(); }; },
         {QStringLiteral("Os dados da empresa não foram cadastrados."), std::nullopt, true}},
        {"endereço da empresa", [this](VendaDto&, EnumModelo&, bool&) { empresa.endereco.bairro = QString(); },
         {QStringLiteral("O endereço não foi preenchido nos dados da empresa."), std::nullopt, true}},
        {"CE offline", [this](VendaDto&, EnumModelo&, bool& offline) { empresa = empresaPadrao(QStringLiteral("CE")), offline = true; },
         {QStringLiteral("Emissão de NFC-e em contingência offline não permitida para a UF do emitente.")}},
        {"sem certificado", [this](VendaDto&, EnumModelo&, bool&) { fiscal->certificado = [] { return std::optional<Certificate>(); }; },
         {QStringLiteral("Não foi possível buscar informações do certificado digital.")}},
        {"sem itens", [](VendaDto& v, EnumModelo&, bool&) { v.vendaItens.front().cancelado = true; },
         {QStringLiteral("A negociação não possui itens vendidos.")}},
        {"produto inexistente", [](VendaDto& v, EnumModelo&, bool&) { v.vendaItens.front().idProduto = QStringLiteral("px"); },
         {QStringLiteral("Nenhum produto encontrado com o id px.")}},
        {"sem NCM", [this](VendaDto&, EnumModelo&, bool&) { alterarProduto(QStringLiteral("p1"), QStringLiteral("ncm"), QVariant()); },
         {QStringLiteral("NCM não informado para o produto \"Produto p1\"")}},
        // A product on the defaults while no defaults are stored.
        {"sem CSOSN", [this](VendaDto&, EnumModelo&, bool&) {
             // The loop does not restore this table. Later cases still work because the reset
             // writes explicit tax codes on the product, so it does not depend on the defaults.
             db().execute(QStringLiteral("DELETE FROM config_fiscal"));
             alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_icms"), QVariant());
         },
         {QStringLiteral("CSOSN inválida: .")}},
        {"sem CST PIS", [this](VendaDto&, EnumModelo&, bool&) {
             db().execute(QStringLiteral("DELETE FROM config_fiscal"));
             alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_pis_cofins"), QVariant());
         },
         {QStringLiteral("CST PIS inválido: .")}},
        {"forma de pagamento fora da tabela",
         [](VendaDto& v, EnumModelo&, bool&) { v.pagamento.formasPagamento.front().formaPagamento = std::nullopt; },
         {QStringLiteral("Forma de pagamento não permitida na emissão da NFC-e")}},
        {"acima de 10 mil sem cliente", [](VendaDto& v, EnumModelo&, bool&) { v.valorTotalLiquido = v.valorTotal = 10000.01; },
         {incompleto, std::pair(true, false)}},
        {"NF-e sem endereço", [](VendaDto& v, EnumModelo& m, bool&) {
             // For an NF-e the address is required, so the case changes the model as well as the
             // customer.
             m = EnumModelo::NFe;
             v.cliente = clienteCompleto(QStringLiteral("12345678909"));
             v.cliente->endereco.reset();
         },
         {QStringLiteral("Cliente não tem um endereço cadastrado. Por favor, cadastre um endereço para realizar a emissão da NF-e."),
          std::pair(true, false)}},
        {"destinatário é o emitente", [](VendaDto& v, EnumModelo&, bool&) { v.cliente = clienteCompleto({}, QStringLiteral("11222333000181")); },
         {QStringLiteral("Destinatário da nota fiscal não pode ser o mesmo do emitente.\nPor favor selecione outro cliente"), std::pair(false, true)}},
        {"campo do destinatário", [](VendaDto& v, EnumModelo& m, bool&) {
             m = EnumModelo::NFe;
             v.cliente = clienteCompleto(QStringLiteral("12345678909"));
             // A single blank rather than an empty text, so the check has to treat whitespace as
             // missing.
             v.cliente->endereco->numero = QStringLiteral(" ");
         },
         {QStringLiteral("Campo obrigatório não informado.\nCampo: Número do endereço do destinatário"), std::pair(true, true)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        *fiscal = original.d;
        empresa = empresaPadrao();
        // These three columns are the ones the cases clear on p1. A case that changes another
        // column has to restore it here too.
        alterarProduto(QStringLiteral("p1"), QStringLiteral("ncm"), QStringLiteral("21069090"));
        alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_icms"), QStringLiteral("102"));
        alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_pis_cofins"), QStringLiteral("07"));
        VendaDto v = venda({item(QStringLiteral("p1"), 1, 10)});
        EnumModelo modelo = EnumModelo::NFCe;
        bool offline = false;
        // Runs last, after the reset and on a valid sale, so the one thing it changes is the
        // reason for the refusal.
        c.preparar(v, modelo, offline);
        const Recusa r = recusa([&] { service->montarNotaFiscal(v, modelo, offline, std::nullopt); });
        EXPECT_EQ(r.mensagem.toStdString(), c.esperada.mensagem.toStdString());
        // Compares presence as well as flags: a customer refusal where none was expected fails,
        // and so does the reverse.
        EXPECT_EQ(r.cliente, c.esperada.cliente);
        EXPECT_EQ(r.empresa, c.esperada.empresa);
    }
    // Checked once after the loop, since a row stored by any of the cases would still be there.
    EXPECT_EQ(contar(QStringLiteral("nota_fiscal")), 0);
}

// Offline the NCM and CEST checks are skipped: the sale refused online goes out in contingency.
TEST_F(MontarNFeTest, OfflineSemNcmNemCest)
{
    alterarProduto(QStringLiteral("p1"), QStringLiteral("ncm"), QVariant());
    // CSOSN 500 calls for a CEST, which p2 lacks. Together with p1's missing NCM the sale breaks
    // both rules.
    alterarProduto(QStringLiteral("p2"), QStringLiteral("cst_icms"), QStringLiteral("500"));
    const VendaDto v = venda({item(QStringLiteral("p1"), 1, 10), item(QStringLiteral("p2"), 1, 5)});
    // Online the check stops at the first problem, so the text names p1's NCM and not p2's CEST.
    EXPECT_EQ(recusa([&] { service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt); }).mensagem,
              QStringLiteral("NCM não informado para o produto \"Produto p1\""));
    const Documento d = montar(v, EnumModelo::NFCe, true);
    EXPECT_EQ(valor(d.xml, QStringLiteral("tpEmis")), QStringLiteral("9"));
    // Contingency notes state when it began and why, so dhCont must be present and xJust must hold
    // the fixed reason.
    EXPECT_FALSE(grupo(d.xml, QStringLiteral("dhCont")).isEmpty());
    EXPECT_EQ(valor(d.xml, QStringLiteral("xJust")), QStringLiteral("Problemas tecnicos ao transmitir NFC-e"));
    EXPECT_FALSE(grupo(d.xml, QStringLiteral("det"), 1).contains(QStringLiteral("<CEST>")));
}

// The number follows the higher of the table and the settings; cNF is eight digits from the draw.
TEST_F(MontarNFeTest, NumeroECodigoNumerico)
{
    NfeConfigDto cfg = config();
    cfg.ultimoNumeroNfce = 120;
    salvarConfig(cfg);
    const VendaDto v = venda({item(QStringLiteral("p1"), 1, 10)});
    // A fixed draw makes the result predictable: 4711 is padded on the left to "00004711".
    fiscal->codigoNumerico = [] { return 4711u; };
    NotaFiscalDto n = service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt);
    // No note is stored yet, so the settings decide: 120 + 1.
    EXPECT_EQ(n.numero, 121);
    EXPECT_EQ(n.cnf, QStringLiteral("00004711"));
    // The numeric code starts at offset 35 of the 44-digit key, after state (2), year and month
    // (4), CNPJ (14), model (2), series (3), number (9) and emission type (1).
    EXPECT_EQ(n.chaveAcesso.mid(35, 8), QStringLiteral("00004711"));

    // Now the table is ahead of the settings, which are written as 120 again, and the next number
    // is 130 + 1 = 131.
    notas->saveOrUpdateNotaFiscal(nota_test::nfce(130));
    cfg = config();
    cfg.ultimoNumeroNfce = 120;
    salvarConfig(cfg);
    EXPECT_EQ(service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt).numero, 131);

    // The system's generator: always eight digits, never 99,999,999.
    fiscal->codigoNumerico = {};
    // Collects the distinct codes of twenty builds of the same sale.
    std::set<QString> vistos;
    for (int i = 0; i < 20; ++i) {
        const QString cnf = service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt).cnf;
        EXPECT_EQ(cnf.size(), 8);
        EXPECT_NE(cnf, QStringLiteral("99999999"));
        vistos.insert(cnf);
    }
    // Leaves room for a few repeats, at most four in twenty, and still fails if the generator
    // returns a constant or a short cycle.
    EXPECT_GT(vistos.size(), 15u);
}
