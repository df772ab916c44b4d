// The fiscal document of a sale: building the NF-e/NFC-e from the sale record, wrapping it into
// the note record, issuing it and linking it to the sale.
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <QRandomGenerator>

#include "assinex/src/signature_helper.h"
#include "certano/src/certificate.h"
#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_cfop_dto.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"
#include "modules/administrativo/ncm_config/ncm_config_dto.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/uuid_generator.h"
#include "shared/utils/versao_aplicativo.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_cfop_dto.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "modules/administrativo/ncm_config/ncm_config_dto.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/utils/gtin_utils.h"
#include "utilvano/utils/uf.h"

using namespace fiskaro;
using utilvano::GTINUtils;
using utilvano::UF;

namespace {

// In homologation these texts replace real data: this one stands in for the description of the
// document's first line, and the next one for the customer's name in the recipient group. Both are
// picked by Contexto::homologacao.
const QString kHomologacaoItem = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kHomologacaoDest = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
constexpr qint64 kLimiteSemClienteCentavos = 1000000;  // R$ 10.000,00

bool vnfVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
QString vnfDigitos(const std::optional<QString>& t) { return StringExtension::extractNumbers(t.value_or(QString())); }
double r2(double v) { return DoubleExtension::toRound(v, 2); }
// Money is compared and summed as whole cents. Rounding to two decimals first and then using
// llround absorbs binary noise: 19.99 * 100 can come out a hair under 1999, which a plain cast
// would cut to 1998.
qint64 centavos(double v) { return std::llround(r2(v) * 100); }
// Turns zero and negative amounts into an absent value, so the optional money fields of a line
// (discount, freight, other) are left unset instead of being written as 0.00.
std::optional<double> seMaiorQueZero(double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; }

// The customer's document: the CPF, else the CNPJ.
std::optional<QString> documentoCliente(const std::optional<VendaClienteDto>& c)
{
    if (!c) return std::nullopt;
    // The value is returned as it is stored, punctuation included. Code that compares documents
    // has to extract the digits first, as montarNFe does.
    if (!vnfVazio(c->cpfCliente)) return c->cpfCliente;
    if (!vnfVazio(c->cnpjCliente)) return c->cnpjCliente;
    return std::nullopt;
}

// The money text with a plain blank: the fiscal field rule turns the no-break one into "-".
QString dinheiro(double v) { return DoubleExtension::money(v).replace(QChar(0x00A0), QLatin1Char(' ')); }

// A missing address counts as incomplete, so callers need no separate check before refusing a
// customer.
bool enderecoIncompleto(const std::optional<EnderecoDto>& e) { return !e || e->incompleto(); }

// A decimal as a plain number with a point and at least one decimal (4.5, 12.0).
QString numeroSimples(double v)
{
    QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // The shortest form drops the decimals of a whole number (12.0 gives "12"), so ".0" is put
    // back. A text in exponent form is left alone, because digits appended after the exponent
    // would change the number.
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

// Maps the sale's payment form to the tPag code. The integration flag matters just for PIX: 17
// when an active transaction backs it, 20 otherwise. A payment without a form, or with a form that
// has no case here, reaches the throw, and montarPag relies on that before it dereferences the
// form.
QString tPagFromFormaPagamento(std::optional<EnumFormaPagamento> forma, bool integrado)
{
    if (forma) switch (*forma) {
        case EnumFormaPagamento::dinheiro: return QStringLiteral("01");
        case EnumFormaPagamento::cartaoCredito: return QStringLiteral("03");
        case EnumFormaPagamento::cartaoDebito: return QStringLiteral("04");
        case EnumFormaPagamento::crediario: return QStringLiteral("05");
        case EnumFormaPagamento::valeAlimentacao: return QStringLiteral("10");
        case EnumFormaPagamento::valeRefeicao: return QStringLiteral("11");
        case EnumFormaPagamento::pix: return integrado ? QStringLiteral("17") : QStringLiteral("20");
        case EnumFormaPagamento::outros: return QStringLiteral("99");
        }
    throw AppException(QStringLiteral("Forma de pagamento não permitida na emissão da NFC-e"));
}

// Picks the PIS group class that fits the CST. The texts are compared by character order, so the
// size test is needed: "045" sorts between "04" and "09" and would otherwise be taken as a
// two-digit code. "06" gives PisNt. Codes outside the listed ones, an empty one included, stop the
// whole document.
std::shared_ptr<PisItem> grupoPis(const QString& cst)
{
    if (cst == u"01" || cst == u"02") return std::make_shared<PisAliq>(cst);
    if (cst == u"03") return std::make_shared<PisQtde>(cst);
    if (cst.size() == 2 && cst >= u"04" && cst <= u"09") return std::make_shared<PisNt>(cst);
    if (cst == u"99") return std::make_shared<PisOutr>(cst);
    throw AppException(QStringLiteral("CST PIS inválido: %1.").arg(cst));
}

// Accepts the same codes as grupoPis and has to stay in step with it. montarDet passes one code to
// both and calls grupoPis first, so a bad code shows up with the PIS message.
std::shared_ptr<CofinsItem> grupoCofins(const QString& cst)
{
    if (cst == u"01" || cst == u"02") return std::make_shared<CofinsAliq>(cst);
    if (cst == u"03") return std::make_shared<CofinsQtde>(cst);
    if (cst.size() == 2 && cst >= u"04" && cst <= u"09") return std::make_shared<CofinsNt>(cst);
    if (cst == u"99") return std::make_shared<CofinsOutr>(cst);
    throw AppException(QStringLiteral("CST COFINS inválido: %1.").arg(cst));
}

// Everything gathered once for one document.
struct Contexto {
    // The sale is kept by reference, so it must outlive the context. The remaining fields are
    // filled step by step in montarNFe and must be complete before montarDet, montarPag and
    // montarInfAdic read them.
    Contexto(const VendaDto& v, EnumModelo m, bool o, NfeConfigDto c) : venda(v), modelo(m), offline(o), config(std::move(c)) {}
    const VendaDto& venda;
    EnumModelo modelo;
    bool offline;
    NfeConfigDto config;
    QString crt;
    DadosEmpresaDto empresa;
    QString uf;
    std::optional<ConfiguracaoFiscalDto> fiscais;
    std::optional<NFeWebServiceConfigurationDto> webService;
    std::optional<VendaClienteDto> cliente;
    std::optional<NotaFiscalDto> referenciada;
    // When set, the document also covers instalment receipts. The flag switches three things
    // together: an extra line in montarDet, the payment value used in montarPag, and
    // valorDocumento.
    bool regraRecebimento = false;
    double valorDocumento = 0;
    QString cfopSubstituto;
    bool homologacao = false;
    std::optional<QString> merchantId;
    // This counter numbers the lines across products, receipts and service charges, and it also
    // tells descricaoLinha which line is the first. It goes up after a line is built; raising it
    // earlier would shift the numbering and lose the homologation text.
    int linhas = 0;  // det lines added so far

    // crt holds the numeric value of the configured tax regime as text, so it is compared with "4"
    // and not with an enum. A true result relaxes the NCM rule and keeps the normal CFOP type in
    // montarDet.
    bool mei() const { return crt == u"4"; }
    // True for an NF-e issued on top of a referenced note. It changes the operation's description,
    // adds the reference to the identification and replaces the CFOP of the ordinary lines. A
    // reference passed along with an NFC-e has no such effect.
    bool substituta() const { return modelo == EnumModelo::NFe && referenciada.has_value(); }
    // Only the document's first line says it was issued in homologation.
    QString descricaoLinha(const std::optional<QString>& propria) const
    {
        return homologacao && linhas == 0 ? kHomologacaoItem : propria.value_or(QString());
    }
};

// Builds a line for money that is not an ordinary sale of goods: a financial product or an
// instalment receipt. The tax groups and codes are fixed, so the product's own fiscal registration
// is not consulted. vProd is passed in and not computed from quantity and unit price, which keeps
// the rounding already made by the sale.
Det produtoFinanceiro(int nItem, const QString& cProd, const QString& xProd, double qtd, double vUn, double vProd, double vDesc = 0,
                      double vFrete = 0, double vOutros = 0)
{
    Prod::Args p;
    p.cProd = cProd;
    p.cEAN = QString();
    p.cEANTrib = QString();
    p.xProd = xProd;
    p.NCM = QStringLiteral("00000000");
    p.cBenef = QStringLiteral("RS052999");
    p.CFOP = QStringLiteral("5949");
    p.uCom = QStringLiteral("UN");
    p.uTrib = QStringLiteral("UN");
    p.qCom = qtd;
    p.qTrib = qtd;
    p.vUnCom = vUn;
    p.vUnTrib = vUn;
    p.vProd = vProd;
    p.vDesc = seMaiorQueZero(vDesc);
    p.vFrete = seMaiorQueZero(vFrete);
    p.vOutro = seMaiorQueZero(vOutros);
    Imposto imposto;
    imposto.vTotTrib = 0.0;
    imposto.ICMS = Icms(std::make_shared<IcmsSn900>(QStringLiteral("0"), QStringLiteral("900")));
    imposto.PIS = Pis(std::make_shared<PisOutr>(QStringLiteral("99")));
    imposto.COFINS = Cofins(std::make_shared<CofinsOutr>(QStringLiteral("99")));
    return Det(Det::Args{imposto, QString::number(nItem), Prod(p), std::nullopt});
}

}  // namespace

// ---- sources ----

VendaNotaFiscalDependencias& VendaService::fiscal() const
{
    // The gate for the methods that need the fiscal sources: without them the caller gets a
    // readable error in place of a null dereference.
    if (!fiscal_) throw AppException(QStringLiteral("Emissão de nota fiscal indisponível."));
    return *fiscal_;
}

namespace {

// The NCM rates of one document: the codes of its products read at once, any other code on demand.
class TabelaNcm {
public:
    explicit TabelaNcm(const VendaNotaFiscalDependencias& f) : f_(f) {}

    // The rows of those codes; keyed as the single lookup matches them (the exception, or blank).
    void carregar(const QStringList& codigos)
    {
        // Without the bulk source nothing is marked as read, so linha falls back to one lookup per
        // code.
        if (!f_.ncms || codigos.isEmpty()) return;
        for (NcmConfigDto& r : f_.ncms(codigos)) {
            // The key takes its own copies of the code and exception before the row is moved into
            // the map. Building it from the row after the move would read emptied strings.
            const auto chave = std::make_pair(r.codigoNcm, r.excecao);
            linhas_.emplace(chave, std::move(r));  // the first row of a key, as the single lookup takes
        }
        // Codes that returned no row are marked too. linha can then answer that a rate is absent
        // without asking the database again for each line.
        for (const QString& c : codigos) lidos_.insert(c);
    }

    std::optional<NcmConfigDto> linha(const QString& codigo, const std::optional<QString>& excecao)
    {
        // An absent exception is looked up under a blank one, which is how carregar keys the rows
        // without an exception.
        const auto chave = std::make_pair(codigo, excecao.value_or(QString()));
        if (const auto it = linhas_.find(chave); it != linhas_.end()) return it->second;
        // For a code read in bulk, a missing pair is final: there is no second query and no
        // fallback from a specific exception to the blank one. Otherwise one single lookup is made
        // and its outcome, found or not, is remembered for the following lines.
        if (lidos_.count(codigo) || ausentes_.count(chave) || !f_.ncm) return std::nullopt;
        std::optional<NcmConfigDto> r = f_.ncm(codigo, excecao);
        if (r) linhas_.emplace(chave, *r);
        else ausentes_.insert(chave);
        return r;
    }

private:
    // Held by reference: the dependencies must outlive the table, which lives for one montarDet
    // call.
    const VendaNotaFiscalDependencias& f_;
    std::map<std::pair<QString, QString>, NcmConfigDto> linhas_;
    std::set<QString> lidos_;                       // codes read whole
    std::set<std::pair<QString, QString>> ausentes_;  // single lookups that found nothing
};

// Estimates the taxes contained in a value. The federal rate depends on whether the goods are
// national or imported; the state and municipal rates are added to it as percentages. With 12, 18
// and 0 on 49.90 the result is 30% of it, 14.97. A missing NCM, origin or rate row gives no value
// instead of an error, so the sale can still be issued.
std::optional<double> calcularValorTotaisTributos(const VendaNotaFiscalDependencias& f, TabelaNcm& tabela, const std::optional<QString>& ncm,
                                                  const QString& excecao, const OrigemMercadoriaDto* origem, double valor)
{
    if (vnfVazio(ncm) || !origem || (!f.ncm && !f.ncms)) return std::nullopt;
    const std::optional<NcmConfigDto> linha =
        tabela.linha(*ncm, excecao.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(excecao));
    if (!linha) return std::nullopt;
    const double federal = origem->isNacional() ? linha->valorTributosNacionalFederal : linha->valorTributosImportadosFederal;
    return r2((federal + linha->valorTributosEstadual + linha->valorTributosMunicipal) / 100 * valor);
}

// Builds the lines in a fixed order: products, then the receipt line, then the service charges. It
// advances c.linhas as it goes, so it must run once per context. The totals of the document are
// later summed from what is returned here.
std::vector<Det> montarDet(Contexto& c, const VendaNotaFiscalDependencias& f)
{
    std::vector<Det> det;
    // The items come grouped from the sale and cancelled ones are dropped here, before numbering,
    // so they leave no gaps in nItem.
    const QList<VendaItemDto> itens = [&] {
        QList<VendaItemDto> l;
        for (const VendaItemDto& i : c.venda.itensAgrupados())
            if (!i.cancelado) l.push_back(i);
        return l;
    }();

    // One read for every product of the sale.
    std::map<QString, ProdutoDto> produtos;
    {
        QStringList ids;
        // Repeated products are asked for once. An item without a product id adds nothing to the
        // list, and the loop below looks it up under an empty text.
        for (const VendaItemDto& i : itens)
            if (i.idProduto && !ids.contains(*i.idProduto)) ids << *i.idProduto;
        if (!ids.isEmpty() && f.produtos)
            for (ProdutoDto& p : f.produtos(ids))
                if (p.base.id) produtos.emplace(*p.base.id, std::move(p));
    }
    TabelaNcm tabelaNcm(f);
    {
        // Collects the distinct NCM codes of the products so that their rates come in one read.
        // The service charges further down use a code that may not be among them; that one is
        // fetched on demand.
        QStringList codigos;
        for (const auto& [id, p] : produtos)
            if (!vnfVazio(p.ncm) && !codigos.contains(*p.ncm)) codigos << *p.ncm;
        tabelaNcm.carregar(codigos);
    }

    for (const VendaItemDto& item : itens) {
        const auto it = produtos.find(item.idProduto.value_or(QString()));
        // A product that cannot be read stops the document. Skipping the item would leave the
        // lines short of the sale's value.
        if (it == produtos.end())
            throw AppException(QStringLiteral("Nenhum produto encontrado com o id %1.").arg(item.idProduto.value_or(QString())));
        const ProdutoDto& produto = it->second;
        const int nItem = c.linhas + 1;
        // The item has two sources of discount, its own and the one from the operation, but the
        // line has one field for them. They are added before rounding so that a single rounding
        // applies.
        const double vDescItem = r2(item.descontoReais + item.descontoReaisOperacao.value_or(0));
        const double vFreteItem = item.taxaEntregaReaisOperacao.value_or(0);
        // Complements go to vOutro and stay out of vProd. The text built for infAdProd below
        // merely describes them and adds no value.
        const double vOutroItem = r2(item.valorTotalComplementos.value_or(0));

        // Financial products leave the ordinary path here and so skip the NCM, CEST and CSOSN
        // checks. Under regime "4" they are treated like other products. The counter must be
        // raised before the continue, or the next line would repeat this number.
        if (produto.produtoFinanceiro && !c.mei()) {
            det.push_back(produtoFinanceiro(nItem, QStringLiteral("CFOP5949_") + QString::number(produto.codigoProduto.value_or(0)),
                                            c.descricaoLinha(item.descricao), item.qtd, item.valorUnitario, item.valorTotalBruto, vDescItem,
                                            r2(vFreteItem), vOutroItem));
            ++c.linhas;
            continue;
        }

        // The product's own tax situation wins over the company's default. When neither exists the
        // code stays empty, and the CSOSN chain below refuses it with an exception.
        const SituacaoTributariaIcmsDto* icms = produto.sitTribIcms ? produto.sitTribIcms : (c.fiscais ? c.fiscais->sitTribIcms : nullptr);
        const SituacaoTributariaPisCofinsDto* pisCofins =
            produto.sitTribPisCofins ? produto.sitTribPisCofins : (c.fiscais ? c.fiscais->sitTribPisCofins : nullptr);
        const QString csosn = icms ? icms->codigo : QString();
        const QString descricaoProduto = produto.descricao.value_or(QString());

        // A missing NCM is refused only when issuing online under a regime other than "4". Under
        // "4" the field is filled with eight zeros further down, and an offline sale is not
        // stopped here.
        if (vnfVazio(produto.ncm) && !c.offline && !c.mei()) throw NoNcmException(descricaoProduto);
        // CSOSN 500 is the case that demands a CEST. The regime makes no difference to this check,
        // unlike the one above, but an offline sale passes it.
        if (vnfVazio(produto.cest) && csosn == u"500" && !c.offline) throw NoCestException(descricaoProduto);

        // Own production is tested before tax substitution, so a product that has both gets the
        // own-production CFOP. Under regime "4" neither is looked at and the normal type stays.
        EnumTipoCfop tipo = EnumTipoCfop::VendaCompraNormal;
        if (!c.mei()) {
            if (produto.producaoPropria) tipo = EnumTipoCfop::VendaCompraProducaoPropriaNormal;
            else if (icms && icms->substituicao) tipo = EnumTipoCfop::VendaCompraSubstituicao;
        }
        const int cfop = ConfiguracaoFiscalCfopDto::getByTipo(tipo).codigo;

        // The first valid barcode in the product's list is used for both the commercial and the
        // taxable unit. An invalid one is passed over, and with no valid code both fields get an
        // empty text.
        std::optional<QString> gtin;
        for (const ProdCodBarrasDto& b : produto.codigosBarras)
            if (GTINUtils::isValid(b.codigoBarra)) {
                gtin = b.codigoBarra;
                break;
            }

        // The estimate is made on valorTotalOperacao, while vProd below carries the gross value.
        // The two bases differ on purpose of the field, so changing one should not drag the other
        // along.
        const std::optional<double> vTotTrib =
            calcularValorTotaisTributos(f, tabelaNcm, produto.ncm, produto.exTipi.value_or(QString()), produto.origemMercadoria, item.valorTotalOperacao);

        Prod::Args p;
        p.cProd = produto.codigoProduto ? std::optional<QString>(QString::number(*produto.codigoProduto)) : std::nullopt;
        p.cEAN = gtin.value_or(QString());
        p.cEANTrib = gtin.value_or(QString());
        p.xProd = c.descricaoLinha(item.descricao);
        p.NCM = vnfVazio(produto.ncm) && c.mei() ? QStringLiteral("00000000") : produto.ncm.value_or(QString()).trimmed();
        p.CEST = vnfVazio(produto.cest) ? std::nullopt : produto.cest;
        p.EXTIPI = produto.exTipi;
        // On a substitute NF-e the CFOP chosen by the product's type gives way to the one chosen
        // by the company's state.
        p.CFOP = c.substituta() ? c.cfopSubstituto : QString::number(cfop);
        p.uCom = item.unidade;
        p.uTrib = item.unidade;
        p.qCom = item.qtd;
        p.qTrib = item.qtd;
        p.vUnCom = item.valorUnitario;
        p.vUnTrib = item.valorUnitario;
        // Gross value: discount, freight and complements travel in their own fields. Netting them
        // here would count them twice once montarNFe sums the fields separately.
        p.vProd = item.valorTotalBruto;
        p.vFrete = seMaiorQueZero(vFreteItem);
        p.vDesc = seMaiorQueZero(vDescItem);
        p.vOutro = seMaiorQueZero(vOutroItem);

        const std::optional<QString> orig =
            produto.origemMercadoria ? std::optional<QString>(QString::number(produto.origemMercadoria->codigo)) : std::nullopt;
        Imposto imposto;
        imposto.vTotTrib = vTotTrib;
        // The CSOSN decides the group class, since each class writes a different set of fields.
        // These four codes share one group that needs no values besides the origin and the code.
        if (csosn == u"102" || csosn == u"103" || csosn == u"300" || csosn == u"400") {
            imposto.ICMS = Icms(std::make_shared<IcmsSn102>(orig, csosn));
        } else if (csosn == u"500") {
            // No discount comes off this base, and nothing is rounded before it is written.
            const double base = item.valorTotalBruto + item.taxaEntregaReaisOperacao.value_or(0) + vOutroItem;
            IcmsSn500::Args a;
            a.CSOSN = csosn;
            a.orig = orig;
            a.pRedBCEfet = produto.pRedBcEfetIcms;
            a.pICMSEfet = produto.pAliqEfetIcms;
            // With a gross value of 100, delivery of 5 and no complements the base is 105. A
            // reduction of 10% leaves 94.50, and an effective rate of 18% on that gives 17.01.
            a.vBCEfet = base - base * produto.pRedBcEfetIcms / 100;
            a.vICMSEfet = *a.vBCEfet * produto.pAliqEfetIcms / 100;
            imposto.ICMS = Icms(std::make_shared<IcmsSn500>(a));
        } else if (csosn == u"900") {
            imposto.ICMS = Icms(std::make_shared<IcmsSn900>(orig, csosn));
        } else {
            throw AppException(QStringLiteral("CSOSN inválida: %1.").arg(csosn));
        }
        // One registered code serves both contributions. An empty code, meaning no situation on
        // the product or in the configuration, is refused by grupoPis.
        const QString cst = pisCofins ? pisCofins->codigo : QString();
        imposto.PIS = Pis(grupoPis(cst));
        imposto.COFINS = Cofins(grupoCofins(cst));

        std::optional<QString> infAdProd;
        if (!item.vendaItemComplementoItems.isEmpty()) {
            QStringList partes;
            for (const VendaItemComplementoItemDto& a : item.vendaItemComplementoItems) {
                QString t = QStringLiteral("+ ") + a.descricao.value_or(QString());
                // The complement's price is per unit sold, so it is multiplied by the item's
                // quantity: a complement of 3.00 on two units shows 6.00. Free complements appear
                // by name alone.
                if (a.preco > 0) t += QStringLiteral(" (") + dinheiro(a.preco * item.qtd) + QStringLiteral(")");
                partes << t;
            }
            infAdProd = partes.join(QLatin1Char(' '));
        }
        det.push_back(Det(Det::Args{imposto, QString::number(nItem), Prod(p), infAdProd}));
        ++c.linhas;
    }

    // Instalment receipts become one line of quantity 1 worth the whole amount received. It
    // continues the numbering, and in a sale without items it is the first line and takes the
    // homologation text.
    if (c.regraRecebimento) {
        const double v = c.venda.valorTotalLiquidoRecebimentos;
        det.push_back(produtoFinanceiro(c.linhas + 1, QStringLiteral("CFOP5949"), c.descricaoLinha(QStringLiteral("Pagamento de crediário")), 1,
                                        v, v));
        ++c.linhas;
    }

    for (const VendaTaxaServicoDto& taxa : c.venda.taxasServico) {
        // Charges that were deleted or not selected stay out of the document and use up no line
        // number.
        if (taxa.base.isDeleted() || !taxa.selecionada) continue;
        const int cfop102 = ConfiguracaoFiscalCfopDto::getByCodigo(5102).codigo;
        // The zeroed NCM is looked up in the rate table like a real one. With several charges the
        // table is consulted once and the answer, even an absence, is reused.
        const std::optional<double> trib = calcularValorTotaisTributos(f, tabelaNcm, QStringLiteral("00000000"), QString(),
                                                                       OrigemMercadoriaDto::getByCodigo(0), taxa.valorTotal);
        const int nItem = c.linhas + 1;
        Prod::Args p;
        // A charge has no product code, so its line number serves as one.
        p.cProd = QString::number(nItem);
        p.cEAN = QString();
        p.cEANTrib = QString();
        p.xProd = c.descricaoLinha(taxa.nome);
        p.NCM = QStringLiteral("00000000");
        p.uCom = QStringLiteral("UN");
        p.uTrib = QStringLiteral("UN");
        p.qCom = 1;
        p.qTrib = 1;
        p.vUnCom = taxa.valorTotal;
        p.vUnTrib = taxa.valorTotal;
        p.vProd = taxa.valorTotal;
        Imposto imposto;
        // Ordinary lines leave the estimate unset when no rate is found; a service charge writes
        // zero instead.
        imposto.vTotTrib = trib.value_or(0);
        // A tip is written with the fixed CFOP 5949 and group 900, even on a substitute NF-e.
        // Other charges are treated as a sale under 5102, or under the substitute CFOP when the
        // document replaces another.
        if (taxa.gorjeta) {
            imposto.ICMS = Icms(std::make_shared<IcmsSn900>(QStringLiteral("0"), QStringLiteral("900")));
            p.CFOP = QStringLiteral("5949");
        } else {
            imposto.ICMS = Icms(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("102")));
            p.CFOP = c.substituta() ? c.cfopSubstituto : QString::number(cfop102);
        }
        imposto.PIS = Pis(std::make_shared<PisOutr>(QStringLiteral("99")));
        imposto.COFINS = Cofins(std::make_shared<CofinsOutr>(QStringLiteral("99")));
        det.push_back(Det(Det::Args{imposto, QString::number(nItem), Prod(p), std::nullopt}));
        ++c.linhas;
    }
    return det;
}

// Builds the payment group in one of two ways: from the payments recorded in the sale, or, when
// there are none, from what a delivery customer announced, with cash as the default.
Pag montarPag(const Contexto& c)
{
    const VendaDto& v = c.venda;
    // This state departs from the general treatment in several places below: static PIX is
    // declared as "99" with a text, integrated PIX gets no card group, and the recipient's CNPJ
    // and the terminal id are left out.
    const bool ce = c.uf.toUpper() == u"CE";
    const QList<VendaFormaPagamentoDto>& lista = v.pagamento.formasPagamento;
    if (lista.isEmpty()) {
        // A delivery paid on delivery: the form the customer announced.
        std::optional<VendaDeliveryPagamento> pe = v.delivery ? v.delivery->pagamento : std::nullopt;
        EnumFormaPagamento forma = EnumFormaPagamento::dinheiro;
        if (pe && pe->formaPagamentoEntrega) {
            switch (*pe->formaPagamentoEntrega) {
            case EnumDeliveryFormaPagamentoEntrega::cartao: forma = EnumFormaPagamento::cartaoCredito; break;
            case EnumDeliveryFormaPagamentoEntrega::dinheiro: forma = EnumFormaPagamento::dinheiro; break;
            case EnumDeliveryFormaPagamentoEntrega::pix: forma = EnumFormaPagamento::pix; break;
            }
        }
        // Despite its name, this is used as the amount the customer will hand over. With 100.00
        // announced for a total of 82.50, vPag becomes 100.00 and the change 17.50. Zero means no
        // change is needed and the total itself is paid.
        const double troco = pe ? pe->troco : 0;
        const QString tPag = tPagFromFormaPagamento(forma, false);
        DetPag::Args a;
        a.indPag = QStringLiteral("0");
        a.tPag = tPag;
        if (tPag == u"99") a.xPag = FormaPagamento::descricao(forma);
        a.vPag = troco > 0 ? troco : v.valorTotal;
        // Nothing has been charged yet, so the card group is written as not integrated and without
        // brand or authorization.
        if (forma == EnumFormaPagamento::cartaoCredito) a.card = Card(QStringLiteral("2"), Card::Args{});
        return Pag({DetPag(a)}, troco > 0 ? std::optional<double>(r2(troco - v.valorTotal)) : std::nullopt);
    }

    const QString cnpjEmpresa = vnfDigitos(c.empresa.cpfCnpj);
    std::vector<DetPag> detPag;
    for (const VendaFormaPagamentoDto& p : lista) {
        // Outside the receipt rule, payments that were deleted or put nothing towards the sale are
        // skipped. The rule needs valorVenda ignored, since a payment may serve the receipts
        // alone.
        if (!c.regraRecebimento && (p.valorVenda <= 0 || p.base.isDeleted())) continue;
        const bool integrado = p.transacaoAtiva();
        DetPag::Args a;
        a.tPag = tPagFromFormaPagamento(p.formaPagamento, integrado);
        // The dereference depends on the line above: tPagFromFormaPagamento has already thrown if
        // the payment has no form.
        const EnumFormaPagamento forma = *p.formaPagamento;
        if (a.tPag == u"99") a.xPag = FormaPagamento::descricao(forma);
        // This test follows the xPag assignment above because the text here is specific to static
        // PIX, not the general description of the form.
        if (ce && a.tPag == u"20") {
            a.tPag = QStringLiteral("99");
            a.xPag = QStringLiteral("PIX estático");
        }
        // Mirrors valorDocumento: under the receipt rule the full payment counts, otherwise just
        // the part that belongs to the sale. Changing one without the other would leave payments
        // and document value apart.
        a.vPag = c.regraRecebimento ? p.valor : p.valorVenda;
        a.indPag = FormaPagamento::isFlutuante(forma) ? QStringLiteral("1") : QStringLiteral("0");
        // Card payments get this group whether integrated or not. PIX gets it when an active
        // transaction backs it, except in the state singled out above.
        if (FormaPagamento::isCartao(forma) || (!ce && forma == EnumFormaPagamento::pix && integrado)) {
            Card::Args k;
            const QString cnpj = vnfDigitos(p.cnpjInstituicaoFinanceira);
            if (!cnpj.isEmpty()) k.CNPJ = cnpj;
            if (FormaPagamento::isCartao(forma) && p.bandeiraCartao)
                k.tBand = QStringLiteral("%1").arg(static_cast<int>(*p.bandeiraCartao), 2, 10, QLatin1Char('0'));
            // The authorization code is preferred, and the transaction's NSU takes its place when
            // that code is blank.
            if (p.transacao)
                k.cAut = p.transacao->codigoAutorizacao.trimmed().isEmpty() ? p.transacao->nsuTransacao : p.transacao->codigoAutorizacao;
            // The field takes a CNPJ, so an issuer registered with an 11-digit CPF leaves it
            // unset.
            if (!ce && cnpjEmpresa.size() == 14) k.CNPJReceb = cnpjEmpresa;
            if (!ce && p.transacao) k.idTermPag = p.transacao->serialDispositivo;
            a.card = Card(integrado ? QStringLiteral("1") : QStringLiteral("2"), k);
        }
        detPag.push_back(DetPag(a));
    }
    return Pag(std::move(detPag), v.valorTroco > 0 ? std::optional<double>(v.valorTroco) : std::nullopt);
}

// Assembles the free text and the observation fields. The presence of a recipient and the tax sum
// arrive as parameters because montarNFe works them out while building the rest of the document.
InfAdic montarInfAdic(const Contexto& c, bool temDest, double somaTributos)
{
    QStringList partes;
    const VendaDto& v = c.venda;
    if (c.modelo == EnumModelo::NFCe) {
        partes << QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL.")
               << QStringLiteral("NÃO GERA DIREITO A CRÉDITO FISCAL DE IPI.");
        // The delivery address is written as text just when the NFC-e carries no recipient, since
        // there is then no address group to hold it.
        if (!temDest && v.tipoVenda == EnumTipoVenda::delivery && v.delivery &&
            v.delivery->tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco && c.cliente && c.cliente->endereco)
            partes << QStringLiteral("# ") + c.cliente->endereco->enderecoCompleto().toUpper() + QStringLiteral(".");
    } else {
        if (c.referenciada)
            partes << QStringLiteral("Nota fiscal ref. N° %1 série %2 emitida em %3.")
                          .arg(c.referenciada->numero)
                          .arg(c.referenciada->serie)
                          .arg(c.referenciada->dataHoraEmissao ? c.referenciada->dataHoraEmissao->toString(QStringLiteral("dd/MM/yy"))
                                                               : QString());
        // The second test protects the division. Taxes of 14.97 on a net total of 49.90 give 30,
        // which numeroSimples writes as 30.0.
        if (somaTributos > 0 && v.valorTotalLiquido != 0) {
            const double pct = DoubleExtension::evenRound(somaTributos * 100 / v.valorTotalLiquido);
            partes << QStringLiteral("Valor Aproximado dos Tributos ") + dinheiro(somaTributos) + QStringLiteral(" (") +
                          numeroSimples(pct) + QStringLiteral("%).");
        }
    }
    // The configured text comes last and is added for both models.
    if (!vnfVazio(c.config.informacoesAdicionais)) partes << *c.config.informacoesAdicionais;

    std::vector<ObsCont> obs;
    if (c.uf.toUpper() == u"RS" && !v.pagamento.formasPagamento.isEmpty()) {
        for (const VendaFormaPagamentoDto& p : v.pagamento.formasPagamento) {
            // Comparing the optional directly also skips payments without a form, since an empty
            // optional differs from PIX.
            if (p.formaPagamento != EnumFormaPagamento::pix) continue;
            auto par = [&](const QString& campo, const QString& texto) {
                ObsCont o;
                o.xCampo = campo;
                o.xTexto = texto;
                obs.push_back(o);
            };
            // The transaction is dereferenced on the strength of transacaoAtiva(), so that method
            // must return true only when a transaction exists. With a transaction number the
            // payment adds two entries, tPix "0" and idPix; otherwise it adds tPix "1" alone.
            if (p.transacaoAtiva() && !p.transacao->nsuTransacao.isEmpty()) {
                par(QStringLiteral("tPix"), QStringLiteral("0"));
                par(QStringLiteral("idPix"), p.transacao->nsuTransacao);
            } else {
                par(QStringLiteral("tPix"), QStringLiteral("1"));
            }
        }
        // The layout takes at most ten of these entries. Since an identified PIX uses two, five of
        // them fill the list and later payments are dropped.
        if (obs.size() > 10) obs.resize(10);
    }
    const QString infCpl = partes.join(QLatin1Char(' '));
    return InfAdic(infCpl.isEmpty() ? std::nullopt : std::optional<QString>(infCpl), std::move(obs));
}

}  // namespace

// Turns a sale into an unsent NFe. The order matters: configuration and company fill the context,
// the identification fixes the number, customer refusals come before the lines are built, totals
// are summed from finished lines, and the access key must exist before the PR hash. Nothing is
// stored here. Failures surface as exceptions, several of them typed so the caller can tell which
// data to correct.
NFe VendaService::montarNFe(const VendaDto& venda, EnumModelo modelo, bool offline, const MontarNFeOpcoes& opcoes)
{
    VendaNotaFiscalDependencias& f = fiscal();
    // The exceptions get their own copy of the sale, so they stay usable after the caller's object
    // is gone. The copy is made at the throw and costs nothing otherwise.
    const auto vendaPtr = [&venda] { return std::make_shared<const VendaDto>(venda); };

    // The configuration in force is asked first, and the stored one is the fallback when that
    // source is unset or has no answer.
    std::optional<NfeConfigDto> config = f.nfeConfig ? f.nfeConfig() : std::nullopt;
    if (!config && f.nfeConfigGravada) config = f.nfeConfigGravada();
    if (!config) throw AppException(QStringLiteral("As configurações da nota fiscal não foram cadastradas."));

    std::optional<DadosEmpresaDto> empresa = f.dadosEmpresa ? f.dadosEmpresa() : std::nullopt;
    if (!empresa) throw ExcDadosEmpresaInvalido(QStringLiteral("Os dados da empresa não foram cadastrados."));
    if (empresa->endereco.incompleto()) throw ExcDadosEmpresaInvalido(QStringLiteral("O endereço não foi preenchido nos dados da empresa."));
    // The city is dereferenced because the check above refuses an incomplete address; incompleto()
    // has to keep covering a missing city.
    const CidadeDto cidade = *empresa->endereco.cidade;
    const QString uf = cidade.siglaEstado.value_or(QString());

    // Offline contingency is the NFC-e's alone: an NF-e with tpEmis 9 is refused by the authority.
    const bool contingencia = modelo == EnumModelo::NFCe && (offline || config->emContingencia());
    if (!NfeConfigHelper::UfPodeEmitirOffline(uf) && contingencia)
        throw AppException(QStringLiteral("Emissão de NFC-e em contingência offline não permitida para a UF do emitente."));

    // The context gets the caller's offline flag, not the contingency result. When contingency
    // comes from the configuration alone, a missing NCM or CEST is therefore still refused.
    Contexto c(venda, modelo, offline, *config);
    c.crt = QString::number(NfeConfigEnums::value(config->codigoRegimeTributario));
    c.empresa = *empresa;
    c.uf = uf;
    c.fiscais = f.configFiscal ? f.configFiscal() : std::nullopt;
    // An unset environment counts as production, so the homologation texts appear only when that
    // environment was chosen explicitly.
    const EnumAmbiente ambiente = config->ambiente.value_or(EnumAmbiente::producao);
    c.homologacao = ambiente != EnumAmbiente::producao;
    c.webService = f.webService ? f.webService(ambiente, modelo) : std::nullopt;
    // A customer given in the options replaces the sale's own for the whole document, including
    // the refusals and the delivery address text.
    c.cliente = opcoes.cliente ? opcoes.cliente : venda.cliente;
    c.referenciada = opcoes.notaFiscalReferenciada;
    static const QStringList kUfsCfop5949{QStringLiteral("AP"), QStringLiteral("DF"), QStringLiteral("MG"), QStringLiteral("MT")};
    c.cfopSubstituto = kUfsCfop5949.contains(uf.toUpper()) ? QStringLiteral("5949") : QStringLiteral("5929");

    Ide ide;
    // A reused identification keeps the number, code and date of a note that already exists, so
    // its access key can stay the same. No number is drawn in that case.
    if (opcoes.ideReutilizado) {
        ide = *opcoes.ideReutilizado;
    } else {
        const quint32 sorteio = f.codigoNumerico ? f.codigoNumerico() : QRandomGenerator::system()->bounded(99999999u);
        // The code has a fixed width of eight digits, padded with zeros: 42 becomes "00000042".
        const QString cNF = QStringLiteral("%1").arg(sorteio, 8, 10, QLatin1Char('0'));
        const int serie = (modelo == EnumModelo::NFe ? config->serieNfe : config->serieNfce).value_or(0);
        const int ultimoConfig = (modelo == EnumModelo::NFe ? config->ultimoNumeroNfe : config->ultimoNumeroNfce).value_or(0);
        const int ultimoTabela = f.notas ? f.notas->getUltimoNumeroBySerieModelo(serie, modelo) : 0;
        // The stored notes and the configuration may each be ahead of the other, so the higher
        // number wins. With 120 in the table and 150 in the configuration the search starts from
        // 150, and without a note service the result is 151.
        const int ultimo = std::max(ultimoTabela, ultimoConfig);
        const int numero = f.notas ? f.notas->proximoNumeroLivre(serie, modelo, ultimo) : ultimo + 1;
        const QString verProc = f.versaoAplicativo ? f.versaoAplicativo() : QString();
        // The clock is read once, so that the emission time and an offline contingency start carry
        // the same instant.
        const QDateTime agora = f.agora ? f.agora() : QDateTime::currentDateTime();

        Ide::Args a;
        const std::optional<UF> estado = UF::getBySigla(uf);
        a.cUF = estado ? std::optional<QString>(QString::number(estado->codigo())) : std::nullopt;
        a.cNF = cNF;
        a.natOp = c.substituta() ? QStringLiteral("Lançamento efetuado em decorrência de emissão de NFC-e") : QStringLiteral("Venda");
        a.mod = Modelo::codigo(modelo);
        a.serie = QString::number(serie);
        a.nNF = QString::number(numero);
        a.dhEmi = agora;
        a.cMunFG = cidade.codigoCidade ? std::optional<QString>(QString::number(*cidade.codigoCidade)) : std::nullopt;
        a.tpImp = modelo == EnumModelo::NFe ? QStringLiteral("1") : QStringLiteral("4");
        a.tpEmis = contingencia ? QStringLiteral("9") : QString::number(NfeConfigEnums::value(EnumTipoEmissaoNfce::normal));
        a.tpAmb = QString::number(NfeConfigEnums::value(ambiente));
        a.indPres = venda.isEntregaEndereco() ? (modelo == EnumModelo::NFCe ? QStringLiteral("4") : QStringLiteral("9")) : QStringLiteral("1");
        if (venda.isIFood() && f.merchantIdIFood) c.merchantId = f.merchantIdIFood();
        // Depends on the merchant id fetched just above. The same condition guards InfIntermed
        // further down, so the indicator and the intermediary group appear together.
        a.indIntermed = venda.isIFood() && !vnfVazio(c.merchantId) ? QStringLiteral("1") : QStringLiteral("0");
        a.verProc = verProc;
        if (contingencia) {
            // A contingency note always says since when and why (without them it is refused).
            a.dhCont = !offline && config->dataHoraEntradaEmContingencia ? *config->dataHoraEntradaEmContingencia : agora;
            const QString justificativa = config->justificativaContingenciaNfce.value_or(QString()).trimmed();
            // The justification has a minimum of 15 characters. A shorter one, such as "sem
            // internet" with 12, is replaced by the default text of a fresh configuration object.
            a.xJust = justificativa.size() >= 15 ? justificativa : NfeConfigDto().justificativaContingenciaNfce;
        }
        if (c.substituta()) a.NFrefs.push_back(NFref(std::make_shared<RefNfe>(c.referenciada->chaveAcesso)));
        ide = Ide(a);
    }
    // The certificate is demanded before the document is assembled, because the signer created at
    // the end cannot exist without it.
    if (!f.certificado) throw AppException(QStringLiteral("Não foi possível buscar informações do certificado digital."));
    const std::optional<Certificate> certificado = f.certificado();
    if (!certificado) throw AppException(QStringLiteral("Não foi possível buscar informações do certificado digital."));
    // With a reused identification the branch that normally fetches the merchant id was skipped,
    // so it is read here for the intermediary group.
    if (opcoes.ideReutilizado && venda.isIFood() && f.merchantIdIFood) c.merchantId = f.merchantIdIFood();

    // Must be settled before valorDocumento, montarDet and montarPag, which all depend on it. It
    // needs receipts above zero in a sale of the negotiation type, and it does not apply to an
    // NF-e.
    c.regraRecebimento = uf == u"RS" && venda.valorTotalLiquidoRecebimentos > 0 && venda.tipoVenda == EnumTipoVenda::negociacao &&
                         modelo != EnumModelo::NFe;
    c.valorDocumento = c.regraRecebimento ? venda.valorTotal : venda.valorTotalLiquido;
    // The receipt rule supplies a line of its own, so a sale without items is acceptable there.
    // Otherwise there must be an item that is not cancelled or a service charge.
    if (!c.regraRecebimento && venda.itensNaoCancelados().isEmpty() && venda.taxasServico.isEmpty())
        throw AppException(QStringLiteral("A ") + QStringLiteral("Negociação").toLower() + QStringLiteral(" não possui itens vendidos."));

    Emit emitente;
    try {
        const EnderecoDto& e = empresa->endereco;
        EnderEmit::Args ee;
        ee.xLgr = e.logradouro;
        ee.nro = e.numero;
        ee.xCpl = vnfVazio(e.complemento) ? std::nullopt : e.complemento;
        ee.xBairro = e.bairro;
        ee.cMun = QString::number(*cidade.codigoCidade);
        ee.xMun = cidade.descricao;
        ee.UF = cidade.siglaEstado;
        ee.CEP = e.cep.value_or(QString()).remove(QLatin1Char('-'));
        ee.fone = vnfVazio(empresa->fone) ? std::nullopt : empresa->fone;
        emitente = Emit(Emit::Args{empresa->cpfCnpj, empresa->razaoSocial, empresa->nome, EnderEmit(ee),
                                   extractNumbersAndLetters(empresa->inscricaoEstadual.value_or(QString())), c.crt});
    } catch (const AppException& e) {
        throw ExcDadosEmpresaInvalido(e.message());
    } catch (const std::exception& e) {
        throw ExcDadosEmpresaInvalido(QString::fromUtf8(e.what()));
    }

    // The customer, in this order of refusals.
    const bool acimaLimite = centavos(c.valorDocumento) > kLimiteSemClienteCentavos;
    const bool clienteIncompleto = !c.cliente || (vnfVazio(c.cliente->cpfCliente) && vnfVazio(c.cliente->cnpjCliente)) ||
                                   enderecoIncompleto(c.cliente->endereco);
    if (clienteIncompleto && acimaLimite) throw ClienteIncompletoNotaFiscalAcima10kException(vendaPtr());
    if (modelo == EnumModelo::NFe && (!c.cliente || enderecoIncompleto(c.cliente->endereco)))
        throw ClienteSemEnderecoException(vendaPtr());
    const std::optional<QString> docCliente = documentoCliente(c.cliente);
    // Compared by digits, since one side may be stored with punctuation and the other without. A
    // company cannot be the recipient of its own sale note.
    if (docCliente && StringExtension::extractNumbers(*docCliente) == vnfDigitos(empresa->cpfCnpj))
        throw DestinatarioMesmoDoEmitenteNotaFiscalException(vendaPtr());

    std::optional<Dest> dest;
    // On an NFC-e the document typed for this sale takes precedence over the registered customer.
    // The recipient then carries just the document, without name or address.
    if (modelo == EnumModelo::NFCe && !vnfVazio(venda.cpfCnpjNotaFiscal)) {
        const QString digitos = vnfDigitos(venda.cpfCnpjNotaFiscal);
        Dest::Args d;
        if (digitos.size() == 14) d.CNPJ = venda.cpfCnpjNotaFiscal;
        else d.CPF = venda.cpfCnpjNotaFiscal;
        d.indIEDest = QStringLiteral("9");
        dest = Dest(d);
    } else if (docCliente) {
        const VendaClienteDto& k = *c.cliente;
        try {
            Dest::Args d;
            d.CNPJ = vnfVazio(k.cnpjCliente) ? std::nullopt : k.cnpjCliente;
            d.CPF = vnfVazio(k.cpfCliente) ? std::nullopt : k.cpfCliente;
            // One document: the CPF when both are held.
            if (d.CPF) d.CNPJ.reset();
            d.xNome = c.homologacao ? kHomologacaoDest : k.nomeCliente;
            // The address is sent when the document calls for it: an NF-e, a delivery to an
            // address, or a value above the limit. A counter NFC-e leaves it out even if the
            // customer has one registered.
            if (k.endereco && (modelo == EnumModelo::NFe || venda.isEntregaEndereco() || acimaLimite)) {
                const EnderecoDto& e = *k.endereco;
                EnderDest::Args ed;
                ed.xLgr = e.logradouro;
                ed.nro = e.numero;
                ed.xCpl = vnfVazio(e.complemento) ? std::nullopt : e.complemento;
                ed.xBairro = e.bairro;
                if (e.cidade) {
                    ed.cMun = e.cidade->codigoCidade ? std::optional<QString>(QString::number(*e.cidade->codigoCidade)) : std::nullopt;
                    ed.xMun = e.cidade->descricao;
                    ed.UF = e.cidade->siglaEstado;
                }
                ed.CEP = e.cep ? std::optional<QString>(QString(*e.cep).remove(QLatin1Char('-'))) : std::nullopt;
                ed.fone = k.foneCliente;
                d.enderDest = EnderDest(ed);
            }
            // The state registration and its indicator move together: "1" comes with the number,
            // "9" without it. On an NFC-e the registration is left out even when the customer has
            // one.
            const bool comIe = modelo == EnumModelo::NFe && !vnfVazio(k.inscricaoEstadualCliente);
            d.indIEDest = comIe ? QStringLiteral("1") : QStringLiteral("9");
            if (comIe) d.IE = extractNumbersAndLetters(*k.inscricaoEstadualCliente);
            d.email = k.emailCliente;
            dest = Dest(d);
        } catch (const CampoObrigatorioException& e) {
            // Only the exact type is translated into a customer error. A derived exception passes
            // on unchanged, and the bare throw preserves its real type.
            if (typeid(e) != typeid(CampoObrigatorioException)) throw;
            throw ClienteCampoObrigatorioNotaFiscalException(vendaPtr(), e.message());
        }
    }

    std::vector<Det> det = montarDet(c, f);
    Pag pag = montarPag(c);

    qint64 vProd = 0, vFrete = 0, vDesc = 0, vOutro = 0, vTotTrib = 0;
    // Totals are read back from the values written in the lines and added in whole cents, so they
    // match the document as written. Three lines of 33.33 add up to 9999 cents, 99.99, with no
    // floating-point drift.
    for (const Det& d : det) {
        vProd += centavos(lerDecimalOuZero(d.prod->vProd));
        vFrete += centavos(lerDecimalOuZero(d.prod->vFrete));
        vDesc += centavos(lerDecimalOuZero(d.prod->vDesc));
        vOutro += centavos(lerDecimalOuZero(d.prod->vOutro));
        if (d.imposto && d.imposto->vTotTrib) vTotTrib += centavos(*d.imposto->vTotTrib);
    }
    ICMSTot::Args t;
    t.vProd = vProd / 100.0;
    t.vFrete = vFrete / 100.0;
    t.vDesc = vDesc / 100.0;
    t.vOutro = vOutro / 100.0;
    // The document's value comes from the sale and not from the sums above, so the sale's figures
    // must agree with its lines. The authority checks this total against products, discount,
    // freight and other charges.
    t.vNF = c.valorDocumento;
    t.vTotTrib = vTotTrib / 100.0;

    std::optional<Transporta> transporta;
    // For a delivery to an address the company is entered as its own carrier, and the freight mode
    // chosen below follows the same condition.
    if (venda.isEntregaEndereco()) {
        const EnderecoDto& e = empresa->endereco;
        transporta = Transporta(empresa->cpfCnpj, empresa->razaoSocial, extractNumbersAndLetters(empresa->inscricaoEstadual.value_or(QString())),
                                e.logradouro.value_or(QString()) + QStringLiteral(", ") + e.numero.value_or(QString()) + QStringLiteral(", ") +
                                    e.complemento.value_or(QString()),
                                cidade.descricao, cidade.siglaEstado);
    }

    std::optional<InfIntermed> intermed;
    if (venda.isIFood() && !vnfVazio(c.merchantId)) intermed = InfIntermed(*c.merchantId);

    std::vector<AutXML> autXML;
    if (f.autorizacoesXml) {
        const QString docNota = vnfDigitos(venda.cpfCnpjNotaFiscal);
        const QString docComprador = vnfDigitos(docCliente);
        for (const QString& documento : f.autorizacoesXml()) {
            const QString digitos = StringExtension::extractNumbers(documento);
            // The buyer already has access to the note, so a document that equals the one typed or
            // the customer's is skipped. A blank entry is skipped as well when either of those is
            // absent, since both sides are then empty.
            if (digitos == docNota || digitos == docComprador) continue;
            AutXML::Args a;
            if (digitos.size() == 11) a.CPF = digitos;
            else a.CNPJ = digitos;
            autXML.push_back(AutXML(a));
        }
    }

    // Recorded before the recipient is moved into the arguments, because montarInfAdic needs to
    // know afterwards whether there was one.
    const bool temDest = dest.has_value();
    InfNFe::Args a;
    a.autXML = std::move(autXML);
    a.dest = std::move(dest);
    a.det = std::move(det);
    a.emitente = std::move(emitente);
    a.ide = std::move(ide);
    a.infAdic = montarInfAdic(c, temDest, vTotTrib / 100.0);
    a.infIntermed = std::move(intermed);
    a.pag = std::move(pag);
    a.total = Total(ICMSTot(t));
    a.transp = Transp(venda.isEntregaEndereco() ? QStringLiteral("3") : QStringLiteral("9"), std::move(transporta));
    InfNFe inf(std::move(a));

    std::optional<QString> idCsrt, hashCsrt;
    // The hash includes the access key, so it can be computed only after InfNFe is built. The
    // first non-empty code for this state and environment is used; with none, the technical group
    // goes without id and hash.
    if (uf.toUpper() == u"PR" && f.csrt)
        for (const CSRT& k : f.csrt())
            if (k.ambiente == ambiente && k.uf.toUpper() == u"PR" && !k.csrt.isEmpty()) {
                idCsrt = k.idCsrt;
                hashCsrt = InfRespTec::hashCSRTDe(k.csrt, inf.chaveAcesso());
                break;
            }
    inf.infRespTec = InfRespTec(hashCsrt, idCsrt);

    // The signer is shared between the note and the NFC-e supplement, so both work with the same
    // certificate and the same signed element.
    auto signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), *certificado, true);
    NFe nfe;
    nfe.infNFe = std::move(inf);
    if (modelo == EnumModelo::NFCe) {
        const std::optional<QString> urlQr = c.webService ? c.webService->enderecoQrcode : std::nullopt;
        const std::optional<QString> urlChave = c.webService ? c.webService->enderecoDanfe : std::nullopt;
        nfe.infNFeSupl = InfNFeSupl(urlQr, urlChave, NfeConfigEnums::value(config->versaoQrCode.value_or(EnumVersaoQrCode::versao2)),
                                    config->idCsc ? QString::number(*config->idCsc) : QString(), config->csc.value_or(QString()), signer);
    }
    nfe.signer = signer;
    return nfe;
}

// Rebuilds the document of an existing note from the sale linked to it, keeping the given
// identification. The sale must still carry the note's id, and its current data is what goes into
// the lines.
NFe VendaService::montarNFeDaNota(const QString& idNotaFiscal, const Ide& ide)
{
    const std::optional<EnumModelo> modelo = Modelo::getByModelo(ide.mod);
    if (!modelo) throw AppException(QStringLiteral("Modelo de nota fiscal desconhecido: %1.").arg(ide.mod.value_or(QString())));
    QueryOptions o;
    o.where = QStringLiteral("venda.id_nota_fiscal = ?");
    o.whereArgs << idNotaFiscal;
    // An empty id runs no query and ends in the same error as an unknown one.
    const std::vector<VendaDto> vendas = idNotaFiscal.isEmpty() ? std::vector<VendaDto>{} : repo_->getFull(o);
    if (vendas.empty()) throw AppException(QStringLiteral("Nenhuma venda encontrada para a nota fiscal."));
    MontarNFeOpcoes opcoes;
    opcoes.ideReutilizado = std::make_shared<const Ide>(ide);
    // A contingency note stays one: its key already says so.
    return montarNFe(vendas.front(), *modelo, ide.tpEmis == QStringLiteral("9"), opcoes);
}

// ---- the note record ----

NotaFiscalDto VendaService::montarNotaFiscal(const VendaDto& venda, EnumModelo modelo, bool offline,
                                             const std::optional<VendaClienteDto>& cliente,
                                             const std::optional<NotaFiscalDto>& notaFiscalReferenciada)
{
    // The steps below wrap the document into a batch of one, sign it and copy its key data into a
    // fresh record. The record is not stored here; emitirNotaFiscal hands it to the note service.
    VendaNotaFiscalDependencias& f = fiscal();
    const std::optional<NfeConfigDto> config = f.nfeConfigGravada ? f.nfeConfigGravada() : std::nullopt;
    if (!config) throw AppException(QStringLiteral("As configurações da nota fiscal não foram cadastradas."));
    MontarNFeOpcoes o;
    o.cliente = cliente;
    o.notaFiscalReferenciada = notaFiscalReferenciada;
    NFe nfe = montarNFe(venda, modelo, offline, o);
    const EnumAmbiente ambiente = config->ambiente.value_or(EnumAmbiente::producao);
    const std::optional<NFeWebServiceConfigurationDto> ws = f.webService ? f.webService(ambiente, modelo) : std::nullopt;

    EnviNFe envi;
    envi.versao = QStringLiteral("4.00");
    envi.idLote = nfe.infNFe->ide->nNF;
    envi.indSinc = ws && ws->transmissaoSincrona ? QStringLiteral("1") : QStringLiteral("0");
    // The note is moved into the batch, so from here on it is read through the batch. The
    // references taken below stay valid as long as the batch's list is not changed.
    envi.nfe.push_back(std::move(nfe));
    const InfNFe& inf = *envi.nfe.front().infNFe;
    const Ide& ide = *inf.ide;
    // Building the batch signs the document (and computes the NFC-e's QR code).
    const QByteArray xml = toXmlBytes(envi.build());

    NotaFiscalDto n;
    n.base.id = UuidGenerator::v1();
    // Model, series, number and date are taken from the built document and not from the
    // parameters, so the record matches the XML stored with it.
    n.modelo = Modelo::getByModelo(ide.mod).value_or(modelo);
    n.ambienteProducao = ambiente == EnumAmbiente::producao;
    n.chaveAcesso = inf.chaveAcesso();
    n.serie = ide.serie.value_or(QStringLiteral("0")).toInt();
    n.numero = ide.nNF.value_or(QStringLiteral("0")).toInt();
    const QDateTime emissao = QDateTime::fromString(ide.dhEmi.value_or(QString()), Qt::ISODate);
    n.dataHoraEmissao = emissao.isValid() ? emissao.toLocalTime() : (f.agora ? f.agora() : QDateTime::currentDateTime());
    n.valorTotal = inf.total && inf.total->ICMSTot ? lerDecimalOuZero(inf.total->ICMSTot->vNF) : 0;
    n.cnf = ide.cNF.value_or(QString());
    n.autorizacao.xmlEnviado = xml;
    n.cMsg = QString();
    n.xMsg = QString();
    n.situacao = EnumSituacaoNotaFiscal::naoEnviada;
    // Applies the contingency rule of montarNFe again, so the record of an NF-e is not marked
    // offline even if the caller asked for it.
    n.offline = modelo == EnumModelo::NFCe && (offline || config->emContingencia());
    n.pendente = false;
    n.arquivada = false;
    n.idDispositivo = f.idDispositivo ? f.idDispositivo() : QString();
    if (notaFiscalReferenciada) n.idNotaFiscalReferenciada = notaFiscalReferenciada->base.id;
    return n;
}

void VendaService::validarEmissaoNotaFiscal(const NotaFiscalDto& nota) { fiscal().notas->validarEmissao(nota); }
NotaFiscalDto VendaService::transmitirNotaFiscal(const NotaFiscalDto& nota) { return fiscal().notas->emitir(nota); }
NotaFiscalDto VendaService::consultarLoteNFe(const NotaFiscalDto& nota) { return fiscal().notas->consultarLoteNFe(nota); }

// ---- issuing ----

namespace {

// Wraps the original exception and keeps it as the cause, so the caller sees one type for a failed
// issue. Code that passes std::current_exception() must do so inside a handler.
[[noreturn]] void lancarEmissao(std::exception_ptr causa) { throw ExcEmissaoNotaFiscal(std::move(causa), true); }

// The rejection's text with the description of the line it names.
QString comDescricaoDoItem(const ExcRejeicao& r, const NotaFiscalDto& nota)
{
    QString xProd;
    // The position counts from zero and is negative when the message names no line. It is used
    // directly as an index, after a check against the number of lines.
    const int posicao = NotaFiscalService::getPosicaoItem(r.message());
    if (posicao >= 0) {
        try {
            const std::optional<EnviNFe> envi = nota.autorizacao.getEnviNFe();
            if (envi && !envi->nfe.empty() && envi->nfe.front().infNFe) {
                const auto& det = envi->nfe.front().infNFe->det;
                if (posicao < static_cast<int>(det.size()) && det[static_cast<size_t>(posicao)].prod)
                    xProd = det[static_cast<size_t>(posicao)].prod->xProd.value_or(QString());
            }
        } catch (const std::exception&) {
            // A stored batch that does not read back names no line.
        }
    }
    return r.message() + QLatin1Char(' ') + xProd;
}

}  // namespace

// Issues the note of a sale and links the two. It first decides what happens to a note the sale
// already has, then builds or reuses one, validates it, and lets the note service send it while
// the callbacks write the link. On failure the caller's sale is adjusted to what was stored, so a
// retry finds the right note.
NotaFiscalDto VendaService::emitirNotaFiscal(VendaDto& venda, const EmitirNotaFiscalOpcoes& opcoes)
{
    VendaNotaFiscalDependencias& f = fiscal();
    NotaFiscalService& notas = *f.notas;
    const auto vendaPtr = [&venda] { return std::make_shared<const VendaDto>(venda); };

    std::optional<NotaFiscalDto> nota;
    std::optional<QString> idSubstituida;
    if (venda.idNotaFiscal && !venda.idNotaFiscal->isEmpty()) {
        const QString id = *venda.idNotaFiscal;
        // An offline issue does not try to resolve the earlier note: a new one is built and
        // recorded as its substitute once it is issued.
        if (opcoes.emitirNotaOffline) {
            idSubstituida = id;
        } else {
            const std::optional<NotaFiscalDto> pendente = notas.getById(id);
            if (!pendente) {
                idSubstituida = id;
            } else if (opcoes.tentarNovamente) {
                // A retry sends the stored note again with its number and key, so no new number is
                // used.
                nota = pendente;
            } else {
                if (pendente->situacao != EnumSituacaoNotaFiscal::indefinida)
                    throw AppException(QStringLiteral("Erro ao tratar nota pendente.\nNota fiscal pendente da venda em situação diferente de indefinida."));
                // A note of undefined outcome has to be resolved before another is built for the
                // same sale. If this call throws, the method ends with the old link still in
                // place.
                notas.tratarNotaFiscalIndefinida(*pendente);
                idSubstituida = id;
            }
        }
    }
    // From here the link is owned by the branches below: each outcome sets it to the new note or
    // leaves it empty.
    venda.idNotaFiscal.reset();

    if (!nota) {
        std::optional<QString> documento;
        using Doc = const std::optional<QString>*;
        // The first entry that holds a value decides the model: the chosen customer, then the
        // document typed for the note, then the sale's own customer, with the CPF ahead of the
        // CNPJ.
        for (Doc d : std::initializer_list<Doc>{opcoes.cliente ? &opcoes.cliente->cpfCliente : nullptr,
                                                opcoes.cliente ? &opcoes.cliente->cnpjCliente : nullptr, &venda.cpfCnpjNotaFiscal,
                                                venda.cliente ? &venda.cliente->cpfCliente : nullptr,
                                                venda.cliente ? &venda.cliente->cnpjCliente : nullptr})
            if (d && d->has_value()) {
                documento = *d;
                break;
            }
        const std::optional<NfeConfigDto> config = f.nfeConfig ? f.nfeConfig() : std::nullopt;
        const EnumModelo modelo = NotaFiscalDto::getModeloByRegra(documento, config ? &*config : nullptr);
        nota = montarNotaFiscal(venda, modelo, opcoes.emitirNotaOffline, opcoes.cliente);
    }

    try {
        // Runs before the note is stored or sent, and before the sale is linked to it, so a
        // refusal here leaves nothing to undo in the database.
        validarEmissaoNotaFiscal(*nota);
    } catch (...) {
        lancarEmissao(std::current_exception());
    }

    // A new note is linked to its sale in the same short transaction that first stores it.
    VendaDto vinculada = venda;
    bool linkada = false;
    bool desvinculada = false;
    INotaFiscalService::Vinculo vinculo;
    // The note service calls this inside its own transaction. The write works on a copy, so a
    // failed write leaves vinculada as it was, and a rollback clears the flag so that it follows
    // the database. The locals are captured by reference and must outlive the transaction.
    vinculo.vincular = [this, &vinculada, &linkada](const NotaFiscalDto& n, Transaction& txn) {
        VendaDto v = vinculada;
        v.idNotaFiscal = n.base.id;
        escreverIdNotaFiscal(v, txn);
        txn.onRollback([&linkada] { linkada = false; });
        vinculada = std::move(v);
        linkada = true;
    };
    // The counterpart that removes the link. desvinculada stays set so the general handler below
    // does not put the note's id back into the sale.
    vinculo.desvincular = [this, &vinculada, &linkada, &desvinculada](const NotaFiscalDto&, Transaction& txn) {
        VendaDto v = vinculada;
        v.idNotaFiscal.reset();
        escreverIdNotaFiscal(v, txn);
        vinculada = std::move(v);
        linkada = false;
        desvinculada = true;
    };

    NotaFiscalDto emitida;
    try {
        emitida = notas.emitir(*nota, vinculo);
    } catch (const ExcRejeicao& r) {
        // The link writes may have raised the stored version, so the caller's sale takes over that
        // version even though the link itself is dropped. The service session attached to the sale
        // needs the same treatment.
        venda.versao = vinculada.versao;
        if (venda.atendimento && vinculada.atendimento) venda.atendimento->versao = vinculada.atendimento->versao;
        venda.idNotaFiscal.reset();
        if (r.codigo() == u"209") throw ExcDadosEmpresaInvalido(r.message());
        // These codes concern the recipient of an NF-e and become typed exceptions carrying the
        // sale, so the caller can point to the customer's data. Exceptions thrown in this handler
        // do not enter the catch-all that follows it.
        if (nota->modelo == EnumModelo::NFe) {
            if (r.codigo() == u"719") throw NFeSemAIdentificacaoDoDestinatarioException(vendaPtr());
            if (r.codigo() == u"726") throw NFeSemEnderecoDoDestinatarioException(vendaPtr());
            if (r.codigo() == u"210") throw NFeIEDestinatarioInvalidaException(vendaPtr());
            if (r.codigo() == u"233") throw NFeIEDestinatarioNaoCadastradaException(vendaPtr());
        }
        // The remaining rejections keep their code and element, but the message gains the
        // description of the line it mentions.
        lancarEmissao(std::make_exception_ptr(ExcRejeicao(comDescricaoDoItem(r, *nota), r.cStat(), r.elemento())));
    } catch (...) {
        // The note stays stored (undefined and pending): a retry sends that one again. One the
        // authority did not know is gone, and so is the sale's link.
        if (linkada || desvinculada) venda = vinculada;
        if (!desvinculada) venda.idNotaFiscal = nota->base.id;
        lancarEmissao(std::current_exception());
    }

    // The replaced note is tied to its successor only after the new one was issued; a failure
    // above leaves it without a substitute.
    if (idSubstituida && emitida.base.id) notas.vincularNotaSubstituta(*idSubstituida, *emitida.base.id);
    // When the callback already wrote this link, the caller's sale just takes the stored state,
    // which avoids a second write and version change. Otherwise the link is written now in a
    // transaction of its own.
    if (linkada && vinculada.idNotaFiscal == emitida.base.id) {
        venda = vinculada;
    } else {
        venda.idNotaFiscal = emitida.base.id;
        updateIdNotaFiscal(venda);
    }
    return emitida;
}

// ---- the sale's link ----

void VendaService::escreverIdNotaFiscal(VendaDto& venda, Transaction& txn)
{
    // The version is raised before the write so that it is stored along with the link. The caller
    // owns the transaction and must commit it.
    VendaRepositoryLocal::incrementarVersao(&venda);
    repo_->updateIdNotaFiscal(venda, txn);
    if (venda.atendimento && venda.isAtendimento()) repo_->atendimentos().updateVersao(*venda.atendimento, txn);
}

void VendaService::updateIdNotaFiscal(VendaDto& venda)
{
    // The work is done on a copy that is assigned after the commit. If the write fails, the
    // caller's sale keeps its old version and matches the database.
    VendaDto v = venda;
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    escreverIdNotaFiscal(v, txn);
    txn.commit();
    venda = std::move(v);
}

// ---- the installation's sources ----

std::vector<CSRT> VendaNotaFiscalFontes::csrtInstalacao()
{
    // Gives one entry per environment that has a code set, so the list may be empty, and montarNFe
    // then sends no hash. The state is fixed to the one montarNFe looks for.
    std::vector<CSRT> lista;
    const struct {
        const char* chave;
        const char* id;
        EnumAmbiente ambiente;
    } entradas[] = {{"csrtHomologacao", "01", EnumAmbiente::homologacao}, {"csrtProducao", "02", EnumAmbiente::producao}};
    for (const auto& e : entradas) {
        // Empty until the maker's code is set for this installation.
        const QString codigo = InstalacaoSettings::value(QString::fromLatin1(e.chave), [] { return QString(); }).trimmed();
        if (codigo.isEmpty()) continue;
        lista.push_back(CSRT{QString::fromLatin1(e.id), codigo, QStringLiteral("PR"), e.ambiente});
    }
    return lista;
}

// Wires the fiscal sources to the local database. The lambdas hold shared pointers, so the
// repositories and services live as long as the dependencies that use them. The clock and the
// numeric code are not assigned here.
std::shared_ptr<VendaNotaFiscalDependencias> VendaNotaFiscalFontes::locais(std::function<std::optional<NfeConfigDto>()> nfeConfigEmVigor,
                                                                          std::function<std::optional<Certificate>()> certificado,
                                                                          std::shared_ptr<NotaFiscalService> notas)
{
    auto d = std::make_shared<VendaNotaFiscalDependencias>();
    auto configs = std::make_shared<NfeConfigRepositoryLocal>();
    d->nfeConfigGravada = [configs] { return configs->getFirst(); };
    // The stored configuration doubles as the one in force when the caller supplies none, so it
    // has to be assigned first.
    d->nfeConfig = nfeConfigEmVigor ? std::move(nfeConfigEmVigor) : d->nfeConfigGravada;
    d->certificado = std::move(certificado);
    auto empresas = std::make_shared<DadosEmpresaService>();
    d->dadosEmpresa = [empresas] { return empresas->getFirst(); };
    d->configFiscal = [] { return ConfiguracaoFiscalRepositoryLocal().getFirst(); };
    auto linhas = std::make_shared<NFeWebServiceConfigurationService>(std::make_shared<NFeWebServiceConfigurationRepositoryLocal>(), empresas);
    d->webService = [linhas](EnumAmbiente a, EnumModelo m) { return linhas->getWebServiceNFe(a, m); };
    // One placeholder is written per id and the values are bound in the same order, so ids never
    // become part of the SQL text. montarDet skips the call for an empty list.
    d->produtos = [](const QStringList& ids) {
        QueryOptions o;
        QStringList marcas;
        for (const QString& id : ids) {
            marcas << QStringLiteral("?");
            o.whereArgs << id;
        }
        o.where = QStringLiteral("produto.id_produto IN (%1)").arg(marcas.join(QLatin1Char(',')));
        return ProdutoRepositoryLocal().getFull(o);
    };
    auto ncm = std::make_shared<NcmConfigRepositoryLocal>();
    d->ncm = [ncm](const QString& codigo, const std::optional<QString>& excecao) { return ncm->getByNcm(codigo, excecao); };
    // Returns the rows of the codes whatever their exception, which is what lets TabelaNcm treat a
    // code as read whole.
    d->ncms = [ncm](const QStringList& codigos) {
        QueryOptions o;
        QStringList marcas;
        for (const QString& c : codigos) {
            marcas << QStringLiteral("?");
            o.whereArgs << c;
        }
        o.where = QStringLiteral("codigo_ncm IN (%1)").arg(marcas.join(QLatin1Char(',')));
        return ncm->getFull(o);
    };
    d->merchantIdIFood = []() -> std::optional<QString> {
        const QVariant v = SQFLiteHelper::getDb()->scalar(
            QStringLiteral("SELECT merchant_id FROM config_ifood WHERE data_hora_deletado IS NULL LIMIT 1"));
        // Without an active configuration row there is no merchant id, and the note is issued
        // without the intermediary group.
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    };
    d->autorizacoesXml = [] {
        std::vector<QString> docs;
        for (const AutorizacaoObterXmlDto& a : AutorizacaoObterXmlService().getAll()) docs.push_back(a.cpfCnpj);
        return docs;
    };
    d->csrt = &csrtInstalacao;
    d->versaoAplicativo = &::versaoAplicativo;
    d->idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
    // A service passed in is shared with the caller; otherwise the dependencies create their own.
    d->notas = notas ? std::move(notas) : std::make_shared<NotaFiscalService>();
    return d;
}
