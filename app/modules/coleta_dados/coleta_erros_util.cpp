/*
 * Builds the error events that need the features' own records: each function fills a DadosErro
 * with an event name, a message, a notify flag, an optional stack trace and JSON details, then
 * moves it into ColetaErros::enviar. Small helpers turn missing values into null and give sales
 * and payments one common shape. The production note event differs from the rest: it reports a
 * success, is filtered by company and status, and reads the machine through functions supplied by
 * its caller, which doSistema fills with the real ones.
 */
#include "modules/coleta_dados/coleta_erros_util.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <nlohmann/json.hpp>

#include "fiskaro/src/nfe/enum_modelo.h"
#include "modules/delivery/dtos/enum_delivery.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/produto/dtos/prod_complemento_dto.h"
#include "shared/sqflite/db_time.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/nota_fiscal/enum_situacao_nota_fiscal.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/analytics/coleta_detalhes.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/services/logger.h"

namespace ColetaErrosUtil {

namespace {

using Json = nlohmann::ordered_json;

// Null stands for a missing text only; an empty one is kept as an empty string.
Json textoOuNulo(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }

// `texto` is called only on a present value and must return a QString.
template <typename T, typename F>
Json textoOuNulo(const std::optional<T>& valor, F texto)
{
    return valor ? Json(texto(*valor).toStdString()) : Json(nullptr);
}

// An empty trace becomes nullopt, so the event carries no trace instead of a blank one.
std::optional<QString> pilha(const QString& stackTrace)
{
    if (stackTrace.isEmpty()) return std::nullopt;
    return stackTrace;
}

std::string tipoVenda(const VendaDto& v)
{
    return v.tipoVenda ? EnumTipoVendaHelper::descricao(*v.tipoVenda).toStdString() : std::string();
}

// The result is an array even without payments, so the key is present in every event that uses it.
// `valor` and `valorVenda` are separate fields of the payment and are both sent as stored.
Json formasPagamento(const VendaDto& v)
{
    Json lista = Json::array();
    for (const auto& p : v.pagamento.formasPagamento) {
        Json f = Json::object();
        f["idFormaPagamento"] = textoOuNulo(p.base.id);
        f["formaPagamento"] = textoOuNulo(p.formaPagamento, [](EnumFormaPagamento x) { return FormaPagamento::descricao(x); });
        f["valor"] = p.valor;
        f["valorVenda"] = p.valorVenda;
        lista.push_back(std::move(f));
    }
    return lista;
}

// Used for both versions of a sale in vendaComFormasPagamentoIndevidas. Sharing one builder gives
// them the same keys in the same order, so they can be compared line by line.
Json mapaVenda(const VendaDto& v)
{
    Json m = Json::object();
    m["idVenda"] = textoOuNulo(v.base.id);
    m["tipoVenda"] = tipoVenda(v);
    m["finalizada"] = v.dataHoraFinalizada.has_value();
    m["cliente"] = v.cliente ? v.cliente->nomeCliente.toStdString() : std::string("Não selecionado");
    m["idNotaFiscal"] = textoOuNulo(v.idNotaFiscal);
    // Reads as (delivery and fee present) ? value : 0, so a missing fee looks the same as a fee of
    // zero. validacaoVenda sends null for the missing one instead.
    m["taxaEntrega"] = v.delivery && v.delivery->taxaEntrega ? v.delivery->taxaEntrega->valor : 0.0;
    m["valorTotalBrutoItens"] = v.valorTotalBrutoItens;
    m["valorTotalLiquido"] = v.valorTotalLiquido;
    m["valorTotal"] = v.valorTotal;
    m["valorPago"] = v.valorPago;
    m["valorTroco"] = v.valorTroco;
    m["isIFood"] = v.isIFood();
    m["isCatalogoOnline"] = v.delivery && v.delivery->idCatalogoOnline.has_value();
    m["formasPagamento"] = formasPagamento(v);
    return m;
}

}  // namespace

void validacaoVenda(const QString& erro, const QString& stackTrace, const VendaDto& v)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Sincronização Venda");
    dados.erro = erro;
    dados.notificar = true;
    dados.stackTrace = pilha(stackTrace);
    // A reference into `dados`, so what is written to `d` lands in the event directly. It must not
    // be used once `dados` has been moved at the end.
    Json& d = dados.detalhe;
    d["idVenda"] = textoOuNulo(v.base.id);
    d["tipoVenda"] = tipoVenda(v);
    d["finalizada"] = v.dataHoraFinalizada.has_value();
    d["valorTotal"] = v.valorTotal;
    d["valorPago"] = v.valorPago;
    d["descontoPercentual"] = v.descontoPercentual;
    d["descontoReais"] = v.descontoReais;
    // Comparing an optional with a value is false when it is empty, so a sale without a kind is
    // reported as not being a delivery.
    d["isDelivery"] = v.tipoVenda == EnumTipoVenda::delivery;
    const std::optional<VendaDelivery>& e = v.delivery;
    // Flattens two levels of absence into one: `pag` is empty when there is no delivery or when
    // the delivery has no payment, and the lines below test only `pag`.
    const std::optional<VendaDeliveryPagamento> pag = e ? e->pagamento : std::nullopt;
    Json delivery = Json::object();  // "delvery": the key the service reads
    // The delivery block is written for every sale, whatever its kind. Its keys are always there,
    // holding null when there is no delivery data.
    delivery["status"] = e ? textoOuNulo(e->status, [](auto s) { return EnumDeliveryHelper::descricao(s); }) : Json(nullptr);
    delivery["tipoEntrega"] = e ? textoOuNulo(e->tipoEntrega, [](auto s) { return EnumDeliveryHelper::descricao(s); }) : Json(nullptr);
    delivery["momentoCobranca"] = pag ? textoOuNulo(pag->momentoCobranca, [](auto s) { return EnumDeliveryHelper::descricao(s); }) : Json(nullptr);
    delivery["formaPagamentoEntrega"] =
        pag ? textoOuNulo(pag->formaPagamentoEntrega, [](auto s) { return EnumDeliveryHelper::descricao(s); }) : Json(nullptr);
    delivery["troco"] = pag ? Json(pag->troco) : Json(nullptr);
    delivery["taxaEntrega"] = e && e->taxaEntrega ? Json(e->taxaEntrega->valor) : Json(nullptr);
    d["delvery"] = std::move(delivery);
    d["formasPagamento"] = formasPagamento(v);
    ColetaErros::enviar(std::move(dados));
}

void vendaComFormasPagamentoIndevidas(const QString& mensagem, const QString& stackTrace, const VendaDto& aSalvar,
                                      const VendaDto& salva)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Venda");
    dados.erro = mensagem;
    dados.notificar = false;
    dados.stackTrace = pilha(stackTrace);
    dados.detalhe["vendaASalvar"] = mapaVenda(aSalvar);
    dados.detalhe["vendaSalva"] = mapaVenda(salva);
    ColetaErros::enviar(std::move(dados));
}

// Only stores the functions; the machine name and the addresses are read when the event is built,
// so they are current at that moment. The company source comes from the caller.
AmbienteNotaProducao AmbienteNotaProducao::doSistema(std::function<std::optional<Empresa>()> empresa)
{
    AmbienteNotaProducao a;
    a.empresa = std::move(empresa);
    a.nomeMaquina = [] { return DeviceInfoPluginBase::instance().device(); };
    a.enderecosRede = [] {
        QStringList r;
        // Lists every address of every interface, loopback included; the choice among them is made
        // by notaFiscalAutorizadaProducao.
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& e : i.addressEntries()) r << e.ip().toString();
        return r;
    };
    return a;
}

void notaFiscalAutorizadaProducao(const NotaFiscalDto& nota, const AmbienteNotaProducao& ambiente)
{
    // An unset function counts as no company. The checks come before anything touches the machine,
    // so a note that is not reported costs no device or network query.
    const std::optional<AmbienteNotaProducao::Empresa> empresa = ambiente.empresa ? ambiente.empresa() : std::nullopt;
    if (!empresa || !empresa->deveMostrarDialogProducao) return;
    // `situacao` is optional, and an empty one differs from autorizada, so a note without status
    // stops here too.
    if (nota.situacao != EnumSituacaoNotaFiscal::autorizada) return;

    const QString modelo = fiskaro::Modelo::descricao(nota.modelo);
    Json d = Json::object();
    d["razaoSocial"] = textoOuNulo(empresa->razaoSocial);
    d["nomeEmpresa"] = textoOuNulo(empresa->nome);
    d["cpf/cnpj"] = textoOuNulo(empresa->cpfCnpj);
    d["emailEmpresa"] = textoOuNulo(empresa->email);
    d["modelo"] = modelo.toStdString();
    d["serie"] = nota.serie;
    d["numero"] = nota.numero;
    d["chaveAcesso"] = nota.chaveAcesso.toStdString();
    d["valorTotal"] = nota.valorTotal;
    d["ambiente"] = nota.ambienteProducao ? "produção" : "homologação";
    d["dataEmissao"] = nota.dataHoraEmissao ? Json(nota.dataHoraEmissao->toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
    d["situação"] = nota.situacao ? SituacaoNotaFiscal::descricao(*nota.situacao).toStdString() : std::string("Não informado");
    try {
        // An unset function gives an empty name and the event still goes; only a throwing one
        // cancels it.
        d["nomeMaquina"] = (ambiente.nomeMaquina ? ambiente.nomeMaquina() : QString()).toStdString();
    } catch (...) {
        return;  // without the machine the event is not sent
    }
    // This text remains when no address source is set or when the list holds nothing but loopback
    // addresses.
    QString ip = QStringLiteral("Não disponível");
    try {
        const QStringList enderecos = ambiente.enderecosRede ? ambiente.enderecosRede() : QStringList();
        // Takes the first address that is neither the IPv4 nor the IPv6 loopback, so the order in
        // which the system lists the interfaces decides the result.
        for (const QString& e : enderecos)
            if (e != QStringLiteral("127.0.0.1") && e != QStringLiteral("::1")) {
                ip = e;
                break;
            }
    } catch (const std::exception& e) {
        // A failed listing is logged and drops the event, whereas an empty listing still sends it
        // with the fallback text.
        Logger::saveLogFile(e, Logger::currentStackTrace());
        return;
    }
    d["ipMaquina"] = ip.toStdString();

    DadosErro dados;
    dados.evento = QStringLiteral("Nota Fiscal Autorizada em Produção");
    // The numbers are turned into text to use the arg overload that fills all the places in one
    // pass. Series 1 and number 250 give "1/250" after the model.
    dados.erro = QStringLiteral("Nota fiscal %1 %2/%3 autorizada em ambiente de produção")
                     .arg(modelo, QString::number(nota.serie), QString::number(nota.numero));
    dados.notificar = true;
    // Not a trace: the details, one entry per line, without indentation.
    dados.stackTrace = QString::fromStdString(ColetaDetalhes::comPadrao(d).dump(0));
    // Moved only after the dump above has read it; swapping the two would leave the text without
    // the note's data.
    dados.detalhe = std::move(d);
    ColetaErros::enviar(std::move(dados));
}

namespace {

// A missing time is null; a present one takes the text form of DbTime.
Json hora(const std::optional<QDateTime>& t) { return t ? Json(DbTime::toText(*t).toStdString()) : Json(nullptr); }

}  // namespace

void validaComplemento(const ProdComplementoDto& c, const QString& erro, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Sincronização Complemento");
    dados.notificar = true;
    dados.erro = erro;
    dados.stackTrace = pilha(stackTrace);
    Json d = Json::object();
    d["idComplemento"] = textoOuNulo(c.base.id);
    d["nome"] = textoOuNulo(c.nome);
    // Null for a complement that is not deleted, which tells whether the failure concerns a live
    // record.
    d["dataHoraDeletado"] = hora(c.base.dataHoraDeletado);
    d["limiteMinimo"] = c.limiteMinimo;
    d["limiteMaximo"] = c.limiteMaximo;
    Json itens = Json::array();
    // The items go in the order of the DTO, with no filter; without items the array is empty.
    for (const ProdComplementoItemDto& i : c.itens) {
        Json item = Json::object();
        item["id"] = textoOuNulo(i.base.id);
        item["descricao"] = textoOuNulo(i.descricao);
        item["preco"] = i.preco;
        itens.push_back(std::move(item));
    }
    d["itens"] = std::move(itens);
    dados.detalhe = std::move(d);
    ColetaErros::enviar(std::move(dados));
}

void consultaDfe(const QString& erro, const QString& log, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Consulta DFe");
    dados.detalhe["log"] = log.toStdString();
    dados.erro = erro;
    dados.notificar = false;
    dados.stackTrace = pilha(stackTrace);
    ColetaErros::enviar(std::move(dados));
}

// The caller passes no trace, so it is taken here and includes this function. The message is fixed
// and the status goes in the details, which keeps the same text for different codes.
void manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Manifestação DFe");
    dados.detalhe["chaveAcesso"] = chaveAcesso.toStdString();
    dados.detalhe["tipoManifestacao"] = descricaoTipoManifestacao(tipo).toStdString();
    dados.detalhe["cStat"] = cStat.toStdString();
    dados.erro = QStringLiteral("cStat não tratado em Manifestação DFe");
    dados.notificar = false;
    dados.stackTrace = pilha(Logger::currentStackTrace());
    ColetaErros::enviar(std::move(dados));
}

// Two registers meet in one event: the plain keys describe `novo`, the ones ending in CaixaAberto
// describe `aberto`. The exception is valorTotal, which comes from `aberto`.
void fechamentoCaixa(const FechamentoCaixaDto& aberto, const FechamentoCaixaDto& novo, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Fechamento de Caixa");
    dados.erro = QStringLiteral("Já existe um caixa aberto para este dispositivo.");
    dados.notificar = false;
    Json d = Json::object();
    d["idFechamentoCaixa"] = textoOuNulo(novo.base.id);
    d["dataAbertura"] = hora(novo.dataAbertura);
    d["dataFechamento"] = hora(novo.dataFechamento);
    d["valorTotal"] = aberto.valorTotal();  // what the register already open holds
    d["idCaixaAberto"] = textoOuNulo(aberto.base.id);
    d["dataAberturaCaixaAberto"] = hora(aberto.dataAbertura);
    dados.detalhe = std::move(d);
    dados.stackTrace = pilha(stackTrace);
    ColetaErros::enviar(std::move(dados));
}

}  // namespace ColetaErrosUtil
