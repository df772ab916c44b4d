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
#include "nota_fiscal_support.h"
#include "certano/src/certificate.h"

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

// A copy of the sources, put back before each case.
struct VendaDependenciasCopia {
    VendaNotaFiscalDependencias d;
};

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

namespace {

struct Recusa {
    Recusa(QString m, std::optional<std::pair<bool, bool>> c = std::nullopt, bool e = false)
        : mensagem(std::move(m)), cliente(c), empresa(e) {}
    QString mensagem;
    std::optional<std::pair<bool, bool>> cliente;  // edit / choose flags of a customer refusal
    bool empresa = false;                          // ExcDadosEmpresaInvalido
};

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
        {"CSOSN fora da tabela", [this](VendaDto&, EnumModelo&, bool&) { alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_icms"), QStringLiteral("201")); },
         {QStringLiteral("CSOSN inválida: 201.")}},
        {"CST PIS fora da tabela",
         [this](VendaDto&, EnumModelo&, bool&) { alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_pis_cofins"), QStringLiteral("49")); },
         {QStringLiteral("CST PIS inválido: 49.")}},
        {"forma de pagamento fora da tabela",
         [](VendaDto& v, EnumModelo&, bool&) { v.pagamento.formasPagamento.front().formaPagamento = std::nullopt; },
         {QStringLiteral("Forma de pagamento não permitida na emissão da NFC-e")}},
        {"acima de 10 mil sem cliente", [](VendaDto& v, EnumModelo&, bool&) { v.valorTotalLiquido = v.valorTotal = 10000.01; },
         {incompleto, std::pair(true, false)}},
        {"NF-e sem endereço", [](VendaDto& v, EnumModelo& m, bool&) {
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
             v.cliente->endereco->numero = QStringLiteral(" ");
         },
         {QStringLiteral("Campo obrigatório não informado.\nCampo: Número do endereço do destinatário"), std::pair(true, true)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        *fiscal = original.d;
        empresa = empresaPadrao();
        alterarProduto(QStringLiteral("p1"), QStringLiteral("ncm"), QStringLiteral("21069090"));
        alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_icms"), QStringLiteral("102"));
        alterarProduto(QStringLiteral("p1"), QStringLiteral("cst_pis_cofins"), QStringLiteral("07"));
        VendaDto v = venda({item(QStringLiteral("p1"), 1, 10)});
        EnumModelo modelo = EnumModelo::NFCe;
        bool offline = false;
        c.preparar(v, modelo, offline);
        const Recusa r = recusa([&] { service->montarNotaFiscal(v, modelo, offline, std::nullopt); });
        EXPECT_EQ(r.mensagem.toStdString(), c.esperada.mensagem.toStdString());
        EXPECT_EQ(r.cliente, c.esperada.cliente);
        EXPECT_EQ(r.empresa, c.esperada.empresa);
    }
    EXPECT_EQ(contar(QStringLiteral("nota_fiscal")), 0);
}

// Offline the NCM and CEST checks are skipped: the sale refused online goes out in contingency.
TEST_F(MontarNFeTest, OfflineSemNcmNemCest)
{
    alterarProduto(QStringLiteral("p1"), QStringLiteral("ncm"), QVariant());
    alterarProduto(QStringLiteral("p2"), QStringLiteral("cst_icms"), QStringLiteral("500"));
    const VendaDto v = venda({item(QStringLiteral("p1"), 1, 10), item(QStringLiteral("p2"), 1, 5)});
    EXPECT_EQ(recusa([&] { service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt); }).mensagem,
              QStringLiteral("NCM não informado para o produto \"Produto p1\""));
    const Documento d = montar(v, EnumModelo::NFCe, true);
    EXPECT_EQ(valor(d.xml, QStringLiteral("tpEmis")), QStringLiteral("9"));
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
    fiscal->codigoNumerico = [] { return 4711u; };
    NotaFiscalDto n = service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt);
    EXPECT_EQ(n.numero, 121);
    EXPECT_EQ(n.cnf, QStringLiteral("00004711"));
    EXPECT_EQ(n.chaveAcesso.mid(35, 8), QStringLiteral("00004711"));

    notas->saveOrUpdateNotaFiscal(nota_test::nfce(130));
    cfg = config();
    cfg.ultimoNumeroNfce = 120;
    salvarConfig(cfg);
    EXPECT_EQ(service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt).numero, 131);

    // The system's generator: always eight digits, never 99,999,999.
    fiscal->codigoNumerico = {};
    std::set<QString> vistos;
    for (int i = 0; i < 20; ++i) {
        const QString cnf = service->montarNotaFiscal(v, EnumModelo::NFCe, false, std::nullopt).cnf;
        EXPECT_EQ(cnf.size(), 8);
        EXPECT_NE(cnf, QStringLiteral("99999999"));
        vistos.insert(cnf);
    }
    EXPECT_GT(vistos.size(), 15u);
}
