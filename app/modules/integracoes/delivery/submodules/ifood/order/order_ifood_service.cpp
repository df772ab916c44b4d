/*
 * Turns iFood orders into delivery sales of the local system and sends the shop's answers back to
 * the iFood API. An order is fetched and parsed by get, converted by montarVenda and stored by
 * placed; autoAccept can then confirm it and print it, and updateOrderStatus moves the stored sale
 * forward as later events come in. montarVenda works on live stores, whose totals depend on the
 * items, fees, discounts and payments added so far, so its numbered steps must keep their order.
 * Orders that could not be converted can be kept as error rows, which a successful placed removes
 * in the same transaction as the sale. Cancellation disputes are answered through the dispute id
 * found in the stored events, not through the order id.
 */
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cidade/endereco/endereco_store.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/integracoes/delivery/submodules/ifood/api/ifood_utils.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/utils/uf.h"

using namespace ifood;

namespace {

// Doubles as the lookup key of the fee definition in montarVenda: changing the text makes the next
// order create a second definition instead of reusing the stored one.
const QString kTaxasAdicionais = QStringLiteral("Taxas adicionais iFood");

// Used after each sum or subtraction of money, so that binary residue does not build up and
// comparisons such as paid against total work on whole cents.
double r2(double x) { return DoubleExtension::toRound(x, 2); }

// Cut toward zero at `casas` decimals, reading the value by the decimal it stands for: 10.10
// (stored a hair below) stays 10.10 instead of becoming 10.09.
double cortar(double x, int casas)
{
    // The first rounding keeps at least six decimals more than the cut, enough to absorb binary
    // noise without lifting a real fraction: 1.0 / 3 becomes 0.33333333 and is then cut to 0.33,
    // while 0.019999999999 becomes 0.02 and stays 0.02.
    const double tolerante = DoubleExtension::toRound(x, std::max(casas + 6, 8));
    return DoubleExtension::truncateFractionalDigits(tolerante, casas);
}
double t2(double x) { return cortar(x, 2); }

QString money(double v) { return DoubleExtension::money(v).trimmed(); }
QString moneyOuNull(const std::optional<double>& v) { return v ? money(*v) : QStringLiteral("null"); }

// Absent, empty and whitespace-only texts all count as blank, so callers may dereference the
// optional once this returns false.
bool branco(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

QString aspas(const QString& t) { return QStringLiteral("\"") + t + QStringLiteral("\""); }

// ISO-8601 in local time; none for a blank text.
std::optional<QDateTime> lerData(const std::optional<QString>& t)
{
    if (branco(t)) return std::nullopt;
    // The form with milliseconds is tried first and the plain ISO form second. Text that fits
    // neither gives none rather than an error; lerDataEstrita is the variant that refuses it.
    QDateTime d = QDateTime::fromString(t->trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(t->trimmed(), Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d.toLocalTime();
}

// Same reading as lerData, but a missing or unreadable date stops the conversion. The message
// quotes what was received, cut to 60 characters so that a long value cannot swamp it.
QDateTime lerDataEstrita(const std::optional<QString>& t, const char* campo)
{
    const std::optional<QDateTime> d = lerData(t);
    if (!d)
        throw AppException(QStringLiteral("Data inválida no pedido do iFood: o campo \"%1\" deve ser uma data no formato ISO-8601 (recebido: %2).")
                               .arg(QString::fromLatin1(campo), t ? aspas(t->left(60)) : QStringLiteral("nada")));
    return *d;
}

// The result has its own base fields but no idVendaItem yet: the caller must set that once the
// sale item exists.
ComplementoItemPtr novoComplemento(std::optional<QString> descricao, std::optional<double> preco, std::optional<QString> idComplemento,
                                   double minimo, double maximo)
{
    VendaItemComplementoItemStore::Campos c;
    c.descricao = std::move(descricao);
    c.preco = preco;
    c.idComplemento = std::move(idComplemento);
    c.limiteMinimo = minimo;
    c.limiteMaximo = maximo;
    c.selecionado = true;
    c.base = std::make_shared<BaseStoreFields>();
    return std::make_shared<VendaItemComplementoItemStore>(std::move(c));
}

// The same add-on with an identity of its own, for one sale item.
ComplementoItemPtr copiaComplemento(const VendaItemComplementoItemStore& e, const QString& idVendaItem)
{
    // A new store is built instead of sharing the pointer, because
    // tratarDiferencasItensMultissabor later changes the price of one copy and must not alter the
    // others.
    ComplementoItemPtr n = novoComplemento(e.descricao.peek(), e.preco.peek(), e.idComplemento, e.limiteMinimo.peek(), e.limiteMaximo.peek());
    n->idVendaItem = idVendaItem;
    return n;
}

// Gives the statuses an order so updateOrderStatus can refuse to go backwards. Both "ready"
// statuses share rank 2, so neither replaces the other, and a missing status ranks below all the
// known ones, so any of them may follow it.
int rank(std::optional<EnumDeliveryPedidoStatus> s)
{
    if (!s) return -2;
    switch (*s) {
    case EnumDeliveryPedidoStatus::aguardandoConfirmacao: return -1;
    case EnumDeliveryPedidoStatus::aberto: return 0;
    case EnumDeliveryPedidoStatus::emPreparo: return 1;
    case EnumDeliveryPedidoStatus::prontoParaRetirar:
    case EnumDeliveryPedidoStatus::prontoParaEntregar: return 2;
    case EnumDeliveryPedidoStatus::saiuParaEntrega: return 3;
    case EnumDeliveryPedidoStatus::finalizado: return 4;
    }
    return -2;
}

}  // namespace

// api_ is built from d_ and not from the parameter, which has already been moved from; this needs
// d_ to be declared before api_ in the class.
OrderIFoodService::OrderIFoodService(Dependencias d) : d_(std::move(d)), api_(d_.configuracao)
{
    // Only the collaborators that order intake cannot do without are demanded here. The desk, the
    // receipt services and the application name provider may be absent and are tested where they
    // are used.
    if (!d_.produtos || !d_.complementos || !d_.composicoes || !d_.erros || !d_.cidades || !d_.clientes || !d_.taxas || !d_.eventos ||
        !d_.vendas || !d_.caixas)
        throw ArgumentError(QStringLiteral("dependencias"), QStringLiteral("Must not be null"));
}

QString OrderIFoodService::nomeAplicativo() const
{
    // Falls back to the default customisation both when no provider was given and when it answers
    // an empty name, so error messages always get one of the two sources.
    const QString n = d_.nomeAplicativo ? d_.nomeAplicativo() : QString();
    return n.isEmpty() ? CustomizacaoApp::padrao().appName : n;
}

// ---- intake ----

Order OrderIFoodService::get(const QString& orderId)
{
    ApiIFoodRequest r;
    r.path = QStringLiteral("/order/v1.0/orders/:id");
    r.pathVariables = {{QStringLiteral(":id"), orderId}};
    const QByteArray corpo = api_.execute(r);
    // Kept as received, also when it cannot be read.
    d_.eventos->createPlaced(orderId, corpo);
    return Order::fromJson(corpo);
}

// Converts and saves one order, returning the sale as saved. The conversion runs before the try
// block, so its errors reach the caller without being logged here, while errors of the save are
// logged and rethrown.
VendaDto OrderIFoodService::placed(const Order& order)
{
    VendaDto venda = montarVenda(order);
    const QString idPedido = order.id.value_or(QString());
    const bool ativa = BaseCentralizadaContext::ativada();
    // montarVenda puts the order's createdAt in statusDataHora, which is why the creation time can
    // be read back from the delivery here.
    const std::optional<QDateTime> criado = venda.delivery ? venda.delivery->statusDataHora : std::nullopt;
    try {
        // The callback runs with the transaction of the save, so removing the error row and
        // correcting the creation time succeed or fail together with the sale.
        VendaDto salva = d_.vendas->saveOrUpdateComTransacao(venda, [this, idPedido, ativa, criado, &venda](Transaction& txn) {
            // The error row goes with the sale: a failed save leaves it live.
            d_.erros->deleteByIdPedido(idPedido, &txn);
            // The sale is created when the order was (the centralised base keeps its own answer).
            if (!ativa && criado && venda.base.id) {
                try {
                    txn.db().execute(QStringLiteral("UPDATE venda SET data_hora_criado = ? WHERE id_venda = ?;"),
                                     {DbTime::toText(*criado), *venda.base.id});
                } catch (const SqliteException& e) {
                    SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("venda"), venda.base.id, Operacao::Update);
                }
            }
        });
        // Keeps the returned object in line with the row, whose creation time was just overwritten
        // by the UPDATE.
        if (!ativa && criado) salva.base.dataHoraCriado = criado;
        return salva;
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace(), true);
        throw;
    }
}

// Builds the whole sale without saving it. Text for the shop is gathered in observacao along the
// way and set on the sale at the end of step 13. The additional fee definition of step 12 is the
// exception: it is written to the database here, before the sale itself exists there.
VendaDto OrderIFoodService::montarVenda(const Order& order)
{
    const QString app = nomeAplicativo();
    const std::optional<DeliveryAddress> endereco = order.delivery ? order.delivery->deliveryAddress : std::nullopt;

    // 1. City of the address.
    std::optional<CidadeDto> cidade;
    if (endereco) {
        // The state is upper-cased before the search, and the first match is taken when several
        // cities fit.
        const std::optional<QString> uf = endereco->state ? std::optional<QString>(endereco->state->toUpper()) : std::nullopt;
        const std::vector<CidadeDto> cidades = d_.cidades->getByFilters(endereco->city, uf);
        if (!cidades.empty()) cidade = cidades.front();
    }
    // 2. Registered customer by document.
    const std::optional<QString> documento = order.customer ? order.customer->documentNumber : std::nullopt;
    const QString digitos = documento ? StringExtension::extractNumbers(*documento) : QString();
    // The formatted document is the search key for registered customers, while the bare digits
    // serve later to tell the two document kinds apart by length.
    const QString formatado = documento ? StringExtension::formatCpfCnpj(*documento) : QString();
    std::optional<ClienteDto> registrado;
    if (documento) registrado = d_.clientes->getByCpfCnpj(formatado);
    // 3. Address.
    std::optional<EnderecoDto> enderecoVenda;
    if (endereco) {
        EnderecoDto e;
        e.logradouro = endereco->streetName;
        e.numero = endereco->streetNumber;
        e.cep = endereco->postalCode;
        e.bairro = endereco->neighborhood;
        e.pontoReferencia = endereco->reference;
        e.complemento = endereco->complement;
        // The reference is kept in its own field and also appended to an existing complement:
        // "Apto 12" with reference "Portão azul" becomes "Apto 12 (Portão azul)". Without a
        // complement it stays in pontoReferencia alone.
        if (e.complemento && !branco(endereco->reference)) *e.complemento += QStringLiteral(" (") + *endereco->reference + QLatin1Char(')');
        if (cidade) {
            e.cidade = cidade;
        } else {
            // No registered city matched, so the sale carries the city name as sent, without an
            // id. The state is filled in only when its abbreviation is a known one.
            CidadeDto c;
            c.descricao = endereco->city;
            if (const auto uf = utilvano::UF::getBySigla(endereco->state ? std::optional<QString>(endereco->state->toUpper()) : std::nullopt))
                c.siglaEstado = uf->sigla();
            e.cidade = c;
        }
        enderecoVenda = e;
    }
    // 4. The sale's customer.
    std::shared_ptr<VendaClienteStore> cliente;
    if (registrado) {
        cliente = VendaClienteStoreFactory::fromClienteDto(*registrado, std::nullopt);
        // The order's address replaces the registered one for this sale, while the id of the
        // customer's selected address is passed through unchanged.
        if (enderecoVenda) {
            auto store = std::make_shared<EnderecoStore>();
            store->fromDto(enderecoVenda);
            cliente->setEndereco(store, cliente->idEnderecoSelecionado.peek());
        } else if (!cliente->endereco.peek()) {
            // Without an address in the order or in the register, an empty store is set so that
            // the customer of the sale still has an address object.
            cliente->setEndereco(std::make_shared<EnderecoStore>(), cliente->idEnderecoSelecionado.peek());
        }
    } else {
        VendaClienteDto c;
        c.nomeCliente = order.customer && order.customer->name ? *order.customer->name : QString();
        // A CPF has 11 digits and a CNPJ has 14. A document of any other length is not copied to
        // the sale.
        if (digitos.size() == 11) c.cpfCliente = formatado;
        if (digitos.size() == 14) c.cnpjCliente = formatado;
        c.endereco = enderecoVenda ? *enderecoVenda : EnderecoDto{};
        if (order.customer && order.customer->phone) {
            const Phone& p = *order.customer->phone;
            QString fone = p.number.value_or(QString());
            // The localizer is the code that goes with the phone number, so both are kept in the
            // one text field, the localizer in parentheses.
            if (!branco(p.localizer)) fone += QStringLiteral(" (") + *p.localizer + QLatin1Char(')');
            c.foneCliente = fone;
        }
        cliente = VendaClienteStoreFactory::fromDto(c);
    }
    // 5. Observation.
    QString observacao;
    if (!branco(order.extraInfo)) observacao += QStringLiteral("Informações adicionais sobre o pedido:\n\"%1\"\n\n").arg(*order.extraInfo);

    // 6. The sale and its delivery.
    const std::optional<QDateTime> criado = lerData(order.createdAt);
    const bool agendado = order.agendado();
    std::optional<QDateTime> inicioAgenda, fimAgenda;
    if (agendado && order.schedule) {
        inicioAgenda = lerData(order.schedule->deliveryDateTimeStart);
        fimAgenda = lerData(order.schedule->deliveryDateTimeEnd);
    }
    VendaDeliveryStore::Campos cd;
    cd.iFood = std::make_shared<VendaDeliveryIFoodStore>(agendado, false, order.displayId.value_or(QString()), false, fimAgenda, inicioAgenda,
                                                         order.id.value_or(QString()));
    // The order's creation time is used as the time of the first status; placed relies on this to
    // date the stored sale.
    auto delivery = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aguardandoConfirmacao, criado, std::move(cd));
    VendaStore::Campos cv;
    cv.base = BaseStoreFields();
    cv.tipoVenda = EnumTipoVenda::delivery;
    cv.dataHoraCriado = criado;
    cv.cliente = cliente;
    cv.delivery = delivery;
    VendaStore venda(false, 1, std::move(cv));
    // The items, the payments and the service fee refer to the sale by this id, so it is taken
    // before any of them is created.
    const QString idVenda = venda.base.peek().id.value_or(QString());

    // 7. Recommended start of a scheduled order.
    if (agendado && !branco(order.preparationStartDateTime)) {
        const QDateTime inicio = lerDataEstrita(order.preparationStartDateTime, "preparationStartDateTime");
        observacao += QStringLiteral("Horário recomendado para início do preparo do pedido: %1.\n\n")
                          .arg(inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }

    // 8. Items.
    if (order.items) {
        for (const Items& item : *order.items) {
            const QString nome = item.name.value_or(QString());
            // externalCode links an iFood product to a local one. Its first character is a prefix,
            // so the local id starts at the second: "X42" leads to product "42".
            if (!item.externalCode)
                throw AppException(QStringLiteral("Produto \"%1\" não sincronizado pelo aplicativo \"%2\".").arg(nome, app));
            if (!item.totalPrice)
                throw AppException(QStringLiteral("Produto \"%1\" deve ter o preço de venda maior que zero.\nPreço no IFood: null.").arg(nome));
            const std::optional<ProdutoDto> produto = d_.produtos->getById(item.externalCode->mid(1));
            if (!produto) throw AppException(QStringLiteral("Produto \"%1\" não encontrado.").arg(nome));
            // Products with several flavours are split into fractional items by their own method,
            // which does its own price checks; the unitPrice check further down therefore applies
            // to the other products alone.
            if (produto->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
                adicionarMultissabor(item, *produto, venda);
                continue;
            }
            std::vector<ComplementoItemPtr> complementos;
            if (item.options) {
                for (const Options& opcao : *item.options) {
                    std::optional<ProdComplementoItemDto> itemComplemento;
                    std::optional<ProdComplementoDto> grupo;
                    // Only codes beginning with C are looked up as registered add-ons, "C42" as
                    // item "42". Other options are still kept, with the name sent by iFood, no
                    // add-on id and limits of 0.
                    if (opcao.externalCode && opcao.externalCode->startsWith(QLatin1Char('C'))) {
                        itemComplemento = d_.complementos->itens().getById(opcao.externalCode->mid(1));
                        if (itemComplemento && itemComplemento->idComplemento) grupo = d_.complementos->getById(itemComplemento->idComplemento);
                    }
                    // A missing quantity counts as 0 here and the option then adds nothing, unlike
                    // in adicionarMultissabor, where a missing quantity counts as 1.
                    const qint64 qtd = opcao.quantity.value_or(0);
                    for (qint64 n = 1; n <= qtd; ++n) {
                        QString descricao = itemComplemento && itemComplemento->descricao ? *itemComplemento->descricao : opcao.name.value_or(QString());
                        // Each unit becomes an add-on of its own at the unit price, and repeats
                        // are numbered to keep the names distinct: three of "Bacon" give "Bacon",
                        // "Bacon (2)" and "Bacon (3)".
                        if (n >= 2) descricao += QStringLiteral(" (%1)").arg(n);
                        complementos.push_back(novoComplemento(descricao, opcao.unitPrice,
                                                               itemComplemento ? itemComplemento->idComplemento : std::nullopt,
                                                               grupo ? grupo->limiteMinimo : 0, grupo ? grupo->limiteMaximo : 0));
                    }
                }
            }
            // totalPrice only had to be present; the value that the sale uses is unitPrice, so
            // that one must also be above zero.
            if (!item.unitPrice || *item.unitPrice <= 0)
                throw AppException(QStringLiteral("Produto \"%1\" deve ter o preço de venda maior que zero.\nPreço no IFood: %2.")
                                       .arg(nome, moneyOuNull(item.unitPrice)));
            VendaItemPtr vendaItem = VendaItemStoreFactory::novo(*produto, static_cast<double>(item.quantity.value_or(0)), idVenda);
            const QString idItem = vendaItem->base.peek().id.value_or(QString());
            // The add-ons were created before their sale item, so its id is stamped on them now,
            // before they are attached.
            for (const ComplementoItemPtr& c : complementos) c->idVendaItem = idItem;
            vendaItem->setValorUnitario(*item.unitPrice);
            vendaItem->setComplementoItens(std::move(complementos));
            vendaItem->setObservacao(item.observations ? std::optional<QString>(item.observations->trimmed()) : std::nullopt);
            venda.adicionarItem(vendaItem);
        }
    }

    // 9. Empty payments.
    venda.setPagamento(std::make_shared<VendaPagamentoStore>());
    auto pagamentoEntrega = std::make_shared<VendaDeliveryPagamentoStore>(0);
    delivery->pagamento = pagamentoEntrega;

    // 10. Order type.
    const std::optional<EnumOrderTypeIFood> tipo = OrderTypeIFood::getById(order.orderType.value_or(QString()));
    // An unknown order type stops the conversion, since the delivery type could not be chosen and
    // the steps that follow depend on it.
    if (!tipo) throw AppException(QStringLiteral("Tipo de entrega não implementada: \"%1\".").arg(order.orderType.value_or(QString())));
    switch (*tipo) {
    case EnumOrderTypeIFood::DELIVERY:
        delivery->setTipoEntrega(EnumDeliveryTipoEntrega::entregaNoEndereco);
        if (order.delivery && !branco(order.delivery->observations))
            observacao += QStringLiteral("Observações na entrega: \"%1\".\n\n").arg(*order.delivery->observations);
        break;
    case EnumOrderTypeIFood::TAKEOUT:
        delivery->setTipoEntrega(EnumDeliveryTipoEntrega::retiradaNoLocal);
        if (order.takeout && order.takeout->mode == QStringLiteral("PICKUP_AREA"))
            observacao += QStringLiteral(
                "Cliente receberá o pedido em uma vaga especial no estabelecimento (estacionamento / drive-thru).\n\n");
        if (order.takeout && !branco(order.takeout->observations))
            observacao += QStringLiteral("Observações sobre a retirada: \"%1\".\n\n").arg(*order.takeout->observations);
        break;
    case EnumOrderTypeIFood::INDOOR:
        // Indoor orders are handled as pickup at the shop; the table, when there is one, survives
        // only as text in the observation.
        delivery->setTipoEntrega(EnumDeliveryTipoEntrega::retiradaNoLocal);
        if (order.indoor && order.indoor->mode == QStringLiteral("TABLE"))
            observacao += QStringLiteral("O pedido será entregue na mesa.\nIdentificação: %1.\n\n").arg(order.indoor->table.value_or(QString()));
        if (order.indoor && !branco(order.indoor->observations))
            observacao += QStringLiteral("Observações sobre a retirada: \"%1\".\n\n").arg(*order.indoor->observations);
        break;
    case EnumOrderTypeIFood::DINE_IN:
        delivery->setTipoEntrega(EnumDeliveryTipoEntrega::consumirNoLocal);
        if (order.indoor && !branco(order.indoor->observations))
            observacao += QStringLiteral("Observações sobre o pedido: \"%1\".\n\n").arg(*order.indoor->observations);
        break;
    }

    // 11. Delivery fee when the shop delivers.
    const bool entregaPropria = order.delivery && order.delivery->entregaPropria();
    const double taxaEntrega = order.total ? order.total->deliveryFee.value_or(0) : 0;
    // The fee enters the sale's total only when the shop itself delivers. When iFood delivers, the
    // fee is not the shop's money and step 13 takes it out of the online payments instead.
    if (entregaPropria && taxaEntrega > 0)
        delivery->setTaxaEntrega(VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntrega(QStringLiteral("Taxa de entrega"), taxaEntrega));

    // 12. Additional fees, as a deleted definition holding the last value.
    const double adicionais = order.total ? order.total->additionalFees.value_or(0) : 0;
    if (adicionais > 0) {
        // One definition, found by its fixed name, is reused for all orders. It is revived with
        // the current amount, saved, and deleted again, so that the sale can refer to a stored fee
        // that is not left active.
        std::optional<TaxaServicoDto> definicao = d_.taxas->getByDescription(kTaxasAdicionais, true);
        if (!definicao) {
            TaxaServicoDto t;
            t.nome = kTaxasAdicionais;
            t.tipo = EnumTipoTaxaServico::valor;
            definicao = t;
        }
        definicao->base.dataHoraDeletado.reset();
        definicao->valor = adicionais;
        // The centralised base first, outside the transaction.
        auto resposta = d_.taxas->saveRemote(*definicao);
        // Deletes the record as answered by the save, since that answer carries the identity the
        // centralised base knows.
        TaxaServicoDto excluida = d_.taxas->deleteRemote(resposta.record);
        {
            auto db = SQFLiteHelper::getDb();
            // Saving and deleting share one local transaction, so the definition is never
            // committed in its live state.
            Transaction txn(*db, Transaction::Kind::Immediate);
            d_.taxas->saveOrUpdateInTransaction(resposta, txn);
            // The stored identity, and the deletion time the centralised base answered (none: now).
            const std::optional<QDateTime> deletado = excluida.base.dataHoraDeletado;
            excluida.base = resposta.record.base;
            excluida.base.dataHoraDeletado = deletado;
            d_.taxas->deleteInTransaction(excluida, txn);
            txn.commit();
        }
        // The sale takes the fee from the saved record and not from the deleted one, with this
        // order's amount as its value.
        venda.setTaxasServico({VendaTaxaServicoStoreFactory::fromTaxaServicoDto(idVenda, resposta.record)});
    }

    // 13. Payments and discounts.
    const auto adicionarPagamento = [&](EnumFormaPagamento forma, double valor) {
        VendaFormaPagamentoStore::Campos c;
        c.base = std::make_shared<BaseStoreFields>();
        c.idVenda = idVenda;
        c.idDispositivo = BaseCentralizadaContext::idDispositivo();
        c.formaPagamento = forma;
        c.valor = valor;
        venda.pagamento.peek()->adicionarPagamento(std::make_shared<VendaFormaPagamentoStore>(std::move(c)));
    };
    if (order.payments && order.payments->methods && !order.payments->methods->empty()) {
        // resto is the part of the customer's online payment that belongs to iFood for the
        // delivery. It stays 0 for the shop's own delivery and for orders without delivery.
        double resto = 0;
        if (order.delivery && !entregaPropria) resto = taxaEntrega;
        // Whatever sponsors paid of the delivery fee was not paid by the customer, so it comes off
        // first: a fee of 8.00 with 3.00 sponsored leaves 5.00. The result never drops below 0,
        // even if the sponsors gave more than the fee.
        if (resto > 0) {
            observacao += QStringLiteral("Entrega intermediada pelo iFood (Plano Entrega): %1\n\n").arg(money(resto));
            if (order.benefits)
                for (const Benefits& b : *order.benefits)
                    if (b.target && b.target->trimmed().toUpper() == QStringLiteral("DELIVERY_FEE") && b.sponsorshipValues)
                        for (const SponsorshipValues& s : *b.sponsorshipValues)
                            if (s.value.value_or(0) > 0) resto = std::max(0.0, r2(resto - *s.value));
        }
        observacao += QStringLiteral("Pagamento: \n");
        for (const Methods& m : *order.payments->methods) {
            const QString codigo = m.method.value_or(QString());
            const std::optional<EnumPaymentMethodIFood> metodo = PaymentMethodIFood::fromName(codigo);
            // An unknown method stops the conversion instead of being skipped, because the paid
            // amount decides in step 14 whether anything is still to be charged.
            if (!metodo) throw AppException(QStringLiteral("Método de pagamento não implementado. Método: \"%1\".").arg(codigo));
            const EnumFormaPagamento forma = IFoodUtils::converteFormaPagamentoIFood(*metodo);
            const bool online = m.type == QStringLiteral("ONLINE");
            QStringList partes{FormaPagamento::descricao(forma), online ? QStringLiteral("Pago") : QStringLiteral("Não pago"),
                               QStringLiteral("Valor: ") + (m.value ? money(*m.value) : QString())};
            // At most one detail is shown per payment, tried in this order: change, card brand,
            // digital wallet.
            if (m.cash && m.cash->changeFor) partes << QStringLiteral("Troco para: ") + money(*m.cash->changeFor);
            else if (m.card && m.card->brand) partes << QStringLiteral("Bandeira: ") + *m.card->brand;
            else if (m.wallet && m.wallet->name) partes << QStringLiteral("Carteira digital: ") + *m.wallet->name;
            observacao += QStringLiteral("* ") + partes.join(QStringLiteral(" | ")) + QStringLiteral("\n\n");
            // Only online payments are recorded as received. The others appear in the observation
            // and in the delivery payment data, which leaves the sale open for charging on
            // delivery.
            if (online) {
                double valor = m.value.value_or(0);
                if (valor > 0 && resto > 0) {
                    // The usual case: the payment covers the whole fee. With resto 5.00, an online
                    // payment of 50.00 is recorded as 45.00 and nothing is left to take from later
                    // payments.
                    if (resto < valor) {
                        valor = r2(valor - resto);
                        resto = 0;
                    } else {
                        // The payment is too small to cover the fee, so it is kept at one cent and
                        // the remainder moves on. With resto 5.00, a payment of 2.00 becomes 0.01
                        // and leaves 3.01; a following one of 20.00 becomes 16.99. Together that
                        // is 17.00, which is 22.00 less the fee of 5.00.
                        resto = r2(resto - (valor - 0.01));
                        valor = 0.01;
                    }
                }
                adicionarPagamento(forma, valor);
            }
            // The delivery holds a single payment form, so with several methods the last cash, Pix
            // or card entry wins. Other forms leave it as it was.
            if (forma == EnumFormaPagamento::dinheiro) {
                pagamentoEntrega->setFormaPagamentoEntrega(EnumDeliveryFormaPagamentoEntrega::dinheiro);
                if (m.cash && m.cash->changeFor) pagamentoEntrega->setTroco(*m.cash->changeFor);
            } else if (forma == EnumFormaPagamento::pix) {
                pagamentoEntrega->setFormaPagamentoEntrega(EnumDeliveryFormaPagamentoEntrega::pix);
            } else if (FormaPagamento::isCartao(forma)) {
                pagamentoEntrega->setFormaPagamentoEntrega(EnumDeliveryFormaPagamentoEntrega::cartao);
                if (m.card && m.card->brand) pagamentoEntrega->setBandeiraCartao(*m.card->brand);
            }
        }
    }
    if (order.benefits) {
        observacao += QStringLiteral("Desconto:\n");
        // Starts from the full discount announced by iFood; the loop then takes out the parts that
        // the shop does not bear.
        venda.preco.setDescontoReaisTotal(order.total ? order.total->benefits.value_or(0) : 0);
        double pagoPorOutros = 0;
        // Reads the current discount on each call, so successive sponsors add up instead of
        // overwriting one another.
        const auto tirarDoDesconto = [&venda](double v) { venda.preco.setDescontoReaisTotal(venda.preco.descontoReaisTotal() - v); };
        for (const Benefits& b : *order.benefits) {
            const QString alvo = b.target.value_or(QString());
            if (alvo == QStringLiteral("CART"))
                observacao += QStringLiteral("* Desconto é aplicado sobre o subtotal do carrinho (somatório dos itens do pedido).\n");
            else if (alvo == QStringLiteral("DELIVERY_FEE"))
                observacao += QStringLiteral("* Desconto é aplicado sobre a taxa de entrega.\n");
            else if (alvo == QStringLiteral("ITEM"))
                observacao += QStringLiteral(
                    "* Desconto é aplicado sobre um item específico do carrinho. O campo targetId especifica sobre qual item o desconto foi "
                    "aplicado. Essa especificação é feita na configuração da campanha.\n");
            else if (alvo == QStringLiteral("PROGRESSIVE_DISCOUNT_ITEM"))
                observacao += QStringLiteral("* Desconto progressivo em itens iguais do pedido, formando um combo.\n");
            if (!b.sponsorshipValues) continue;
            for (const SponsorshipValues& s : *b.sponsorshipValues) {
                const double v = s.value.value_or(0);
                if (v <= 0) continue;
                const QString patrocinador = s.name.value_or(QString());
                // With delivery by iFood, the fee is not part of the sale, so a discount on it
                // must not lower the sale either. No payment is added for it, because it has
                // already reduced resto.
                if (alvo == QStringLiteral("DELIVERY_FEE") && order.delivery && !entregaPropria) {
                    tirarDoDesconto(v);
                } else if (patrocinador == QStringLiteral("IFOOD") || patrocinador == QStringLiteral("EXTERNAL")) {
                    // A discount paid by iFood or by an outside partner is money the shop will
                    // receive: it leaves the discount and returns as a payment. With 15.00 of
                    // benefits on the cart, 10.00 from IFOOD and 5.00 from MERCHANT, the sale
                    // keeps a discount of 5.00 and gets a payment of 10.00.
                    tirarDoDesconto(v);
                    pagoPorOutros = r2(pagoPorOutros + v);
                }
                const QString rotulo = patrocinador == QStringLiteral("IFOOD")      ? QStringLiteral("IFOOD")
                                       : patrocinador == QStringLiteral("MERCHANT") ? QStringLiteral("RESTAURANTE")
                                                                                    : QStringLiteral("PARCEIRO EXT");
                observacao += QStringLiteral("  - ") + rotulo + QStringLiteral(" | ") + money(v);
            }
        }
        // All sponsored amounts are joined into one payment of the "outros" form, added after the
        // loop so that it holds the full sum.
        if (pagoPorOutros > 0) adicionarPagamento(EnumFormaPagamento::outros, pagoPorOutros);
    }
    venda.observacao = observacao.isEmpty() ? std::nullopt : std::optional<QString>(observacao);

    // 14. Charging moment.
    const std::optional<FechamentoCaixaDto> caixa = d_.caixas->getCurrent(BaseCentralizadaContext::idDispositivo());
    const QDateTime criadoEstrito = lerDataEstrita(order.createdAt, "createdAt");
    // This comparison needs every item, fee, discount and payment in place. Both sides are rounded
    // to cents, so a residue far below a cent cannot make a fully paid order look unpaid.
    if (r2(venda.valorPago()) >= r2(venda.valorTotal())) {
        pagamentoEntrega->setMomentoCobranca(EnumDeliveryMomentoCobranca::cobrancaAntecipada);
        // A paid sale is finished at the order's creation time, unless the current cash register
        // was opened after that. An order made at 17:55 with a register opened at 18:00 is
        // finished now, so that its time falls after that opening.
        const bool caixaDepois = caixa && caixa->dataAbertura.isValid() && caixa->dataAbertura > criadoEstrito;
        venda.setDataHoraFinalizada(caixaDepois ? QDateTime::currentDateTime() : criadoEstrito);
    } else {
        pagamentoEntrega->setMomentoCobranca(EnumDeliveryMomentoCobranca::cobrancaNaEntrega);
        // Money is still owed, so the sale must not carry a finishing time.
        venda.setDataHoraFinalizada(std::nullopt);
    }

    // 15. Payment shares and this device.
    venda.calcularValorFormasPagamentoOperacao();
    venda.setIdDispositivo(BaseCentralizadaContext::idDispositivo());
    // The DTO has to be taken before dispose, since the store is not to be used afterwards.
    VendaDto dto = venda.toDto();
    venda.dispose();
    return dto;
}

// Turns one item with several flavours into sale items that share a composition, one per flavour
// unit. Each carries the price of the whole and a fraction of the quantity, so together they cost
// what the whole costs.
void OrderIFoodService::adicionarMultissabor(const Items& item, const ProdutoDto& produto, VendaStore& venda)
{
    const QString app = nomeAplicativo();
    const QString idVenda = venda.base.peek().id.value_or(QString());
    std::vector<ProdComposicaoItemDto> sabores;
    // Without multi-flavour data the list stays empty, and each option then has to pass as the
    // single extra add-on or is refused.
    if (produto.prodMultissabor && produto.base.id) sabores = d_.composicoes->getByProdutoComposicao(*produto.base.id);
    if (!item.options || item.options->empty())
        throw AppException(QStringLiteral("Nenhum sabor informado pedido para o produto \"%1\"").arg(produto.descricao.value_or(QString())));

    struct Sabor {
        std::shared_ptr<ProdutoDto> produto;
        double preco;
    };
    std::vector<Sabor> unidades;
    // Room for one add-on per item: the first option that is not a flavour takes it, and a second
    // one is refused.
    ComplementoItemPtr extra;
    for (const Options& opcao : *item.options) {
        const QString nome = opcao.name.value_or(QString());
        const QString naoSincronizado = QStringLiteral("\"%1\" não sincronizado pelo aplicativo \"%2\"").arg(nome, app);
        if (!opcao.externalCode) throw AppException(naoSincronizado);
        const QString id = opcao.externalCode->mid(1);
        const auto sabor = std::find_if(sabores.begin(), sabores.end(), [&id](const ProdComposicaoItemDto& s) { return s.base.id == id; });
        if (sabor == sabores.end() || !sabor->produtoItem) {
            if (extra) throw AppException(naoSincronizado);
            // An option that is no flavour must at least be a registered add-on item. The record
            // is checked for existence only; the name and price come from the order.
            if (!d_.complementos->itens().getById(id)) throw AppException(naoSincronizado);
            extra = novoComplemento(opcao.name, opcao.price, std::nullopt, 0, 0);
            continue;
        }
        // A missing price is treated like zero and refused, since a free flavour would distort the
        // price of the whole.
        if (opcao.price.value_or(0) == 0)
            throw AppException(QStringLiteral("Sabor \"%1\" deve ter o preço de venda maior que zero.\nPreço no IFood: %2.")
                                   .arg(nome, moneyOuNull(opcao.price)));
        const double preco = t2(opcao.unitPrice.value_or(0) + opcao.addition.value_or(0));
        const qint64 qtd = opcao.quantity.value_or(1);
        // A flavour ordered twice gives two units, each with its own price. Two units of 10.00 and
        // one of 15.00 make three parts and a whole of 35.00.
        for (qint64 q = 0; q < qtd; ++q) unidades.push_back({sabor->produtoItem, preco});
    }
    double soma = 0;
    for (const Sabor& s : unidades) soma += s.preco;
    soma = r2(soma);
    if (unidades.empty()) return;

    const qint64 composicoes = item.quantity.value_or(1);
    // Every ordered unit gets its own composition with quantity 1, so two identical pizzas become
    // two separate groups of items rather than one group with doubled quantities.
    for (qint64 u = 0; u < composicoes; ++u) {
        std::vector<VendaItemPtr> copias;
        for (const Sabor& s : unidades) {
            VendaItemPtr c = VendaItemStoreFactory::novo(*s.produto, 1, idVenda);
            // Each flavour item receives its own copy of the add-on, bound to that item's id. The
            // quantity split that follows is what makes the copies add up to one add-on.
            if (extra) c->setComplementoItens({copiaComplemento(*extra, c->base.peek().id.value_or(QString()))});
            copias.push_back(std::move(c));
        }
        VendaItemComposicaoStore::Campos cc;
        cc.casasDecimaisUnidade = produto.prodUnidade->numeroCasasDecimais.value_or(0);
        cc.descricao = produto.descricao;
        cc.descricaoUnidade = produto.prodUnidade->descricao;
        cc.idPontoImpressaoConfig = produto.pontoImpressao ? produto.pontoImpressao->base.id : std::nullopt;
        cc.idProduto = produto.base.id;
        cc.idVenda = idVenda;
        cc.qtd = 1;
        cc.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        cc.base = BaseStoreFields();
        cc.itens = copias;
        cc.observacao = item.observations;
        auto composicao = std::make_shared<VendaItemComposicaoStore>(std::move(cc));
        for (const VendaItemPtr& c : copias) {
            c->composicao = composicao;
            // Every part carries the full price and not that of its flavour. For flavours of 20.00
            // and 25.50 both parts cost 45.50, and with a quantity of 0.5 each they come to 22.75
            // apiece.
            c->setValorUnitario(soma);
        }
        // Must be read while the quantities are still 1: it is the price of the whole plus one
        // full add-on, the amount the parts have to reach after the split.
        const double alvo = r2(soma + copias.front()->valorComplementosTotal());
        tratarDiferencasItensMultissabor(copias, alvo);
        // Items join the sale only after the adjustment, so the sale receives their final
        // quantities and prices.
        for (const VendaItemPtr& c : copias) venda.adicionarItem(c);
    }
}

// Splits a quantity of 1 over the parts and then removes the cents that the split gains or loses,
// until their rounded net totals add up to alvo or the passes run out.
void OrderIFoodService::tratarDiferencasItensMultissabor(const std::vector<VendaItemPtr>& itens, double alvo)
{
    if (itens.empty()) return;
    const int n = static_cast<int>(itens.size());
    // Cut and not rounded, so the shares never exceed 1 in sum. Three parts get 0.33 each.
    const double parte = t2(1.0 / n);
    for (const VendaItemPtr& i : itens) {
        i->setQtd(parte);
        i->setCasasDecimaisUnidade();
    }
    // The first part takes what the cut left over: 1 - 0.99 gives 0.01, so three parts end as
    // 0.34, 0.33 and 0.33, again exactly 1.
    itens.front()->setQtd(r2(itens.front()->qtd.peek() + t2(1 - parte * n)));

    if (!itens.front()->complementoItens().empty()) {
        double todos = 0;
        for (const VendaItemPtr& i : itens) todos += i->valorComplementosTotal();
        double primeiro = 0;
        for (const ComplementoItemPtr& c : itens.front()->complementoItens()) primeiro += c->preco.peek().value_or(0);
        // The first part's add-on still has its full price, so d is how far the split add-ons miss
        // the price of one. It is positive when they charge too much.
        const double d = r2(todos - primeiro);
        const VendaItemPtr& ultimo = itens.back();
        // With more than 100 parts the cut share is 0.00, which must not be used as a divisor.
        if (!ultimo->complementoItens().empty() && ultimo->qtd.peek() != 0) {
            const ComplementoItemPtr& c = ultimo->complementoItens().back();
            // The gap is divided by the quantity because the price counts only in that proportion.
            // If the shares of a 2.50 add-on come to 2.51 and the last part has 0.33, its price
            // falls by 0.01 / 0.33 to 2.47.
            c->preco.setValue(r2(c->preco.peek().value_or(0) - d / ultimo->qtd.peek()));
        }
    }

    // Positive when the parts cost more than the target. Each part is rounded before it is added,
    // since the cents shown per item are what must match.
    const auto diferenca = [&itens, alvo] {
        double soma = 0;
        for (const VendaItemPtr& i : itens) soma += r2(i->valorTotalLiquido());
        return r2(r2(soma) - alvo);
    };
    double diff = diferenca();
    // One cent on a unit price moves a part of 0.33 by only a third of a cent, so a single pass
    // may change nothing; at least three are allowed. A positive difference of 4 or more allows as
    // many passes as its whole part.
    const int passes = std::max(3, static_cast<int>(std::trunc(diff)));
    for (int p = 0; p < passes && diff != 0; ++p) {
        for (const VendaItemPtr& i : itens) {
            // The direction is chosen again for each part, so a step that overshoots is taken back
            // by the next one.
            const double passo = diff > 0 ? 0.01 : -0.01;
            const int casas = i->qtd.peek() < 1 ? 2 : i->casasDecimaisUnidade.peek();
            // Cutting keeps the result on the cent grid in spite of binary noise. If both halves
            // of 45.55 round to 22.78, they sum to 45.56; lowering the first to 45.54 makes it
            // 22.77 and the sum 45.55.
            i->setValorUnitario(cortar(i->valorUnitario.peek() - passo, std::max(casas, 2)));
            diff = diferenca();
            // Stops at once on a match, because a further step on the next part could bring the
            // difference back.
            if (diff == 0) break;
        }
    }
}

// ---- error rows ----

void OrderIFoodService::saveOrderError(const Order& order, const QString& error)
{
    // The row is found again by the order id, so an order without one cannot be stored.
    if (!order.id) throw ArgumentError(QStringLiteral("id"), QStringLiteral("Must not be null"));
    IntegracoesPedidoErrorDto e;
    e.idPedido = *order.id;
    e.integrador = EnumIntegrador::iFood;
    // The row holds its own copy of the order, so later changes to the caller's object do not
    // reach it.
    e.itens = std::make_shared<Order>(order);
    e.error = error;
    d_.erros->save(e);
}

std::optional<IntegracoesPedidoErrorDto> OrderIFoodService::getOrderErrorByOrderId(const QString& orderId)
{
    return d_.erros->getByIdPedido(orderId, EnumIntegrador::iFood);
}

void OrderIFoodService::deleteOrderErrorByOrderId(const QString& orderId)
{
    // The lookup is limited to iFood rows but the deletion goes by order id alone, so nothing is
    // deleted unless an iFood row exists for that id.
    if (getOrderErrorByOrderId(orderId)) d_.erros->deleteByIdPedido(orderId);
}

void OrderIFoodService::updateOrderError(IntegracoesPedidoErrorDto& erro) { d_.erros->update(erro); }

// ---- actions ----

namespace {
void exigir(const std::optional<QString>& v, const char* nome)
{
    // Blank text is refused as well as a missing value, since these values go into the request
    // path or body, where an empty one would address nothing.
    if (branco(v)) throw ArgumentError(QString::fromLatin1(nome), QStringLiteral("Must not be null"));
}
}  // namespace

// Shared by confirm, readyToPickup and dispatch, which differ in the path alone. The response is
// dropped, so a caller learns of a failure only through an exception.
void OrderIFoodService::postSemCorpo(const QString& path, const std::optional<QString>& orderId)
{
    exigir(orderId, "orderId");
    ApiIFoodRequest r;
    r.method = ApiIFoodMethod::Post;
    r.path = path;
    r.pathVariables = {{QStringLiteral(":id"), *orderId}};
    api_.execute(r);
}

void OrderIFoodService::confirm(const std::optional<QString>& orderId) { postSemCorpo(QStringLiteral("/order/v1.0/orders/:id/confirm"), orderId); }
void OrderIFoodService::readyToPickup(const std::optional<QString>& orderId)
{
    postSemCorpo(QStringLiteral("/order/v1.0/orders/:id/readyToPickup"), orderId);
}
void OrderIFoodService::dispatch(const std::optional<QString>& orderId) { postSemCorpo(QStringLiteral("/order/v1.0/orders/:id/dispatch"), orderId); }

// Sends the same request as get but neither stores an event nor parses the body: returning
// normally is the whole answer.
void OrderIFoodService::checkOrderStillAlive(const std::optional<QString>& orderId)
{
    exigir(orderId, "orderId");
    ApiIFoodRequest r;
    r.path = QStringLiteral("/order/v1.0/orders/:id");
    r.pathVariables = {{QStringLiteral(":id"), *orderId}};
    api_.execute(r);
}

void OrderIFoodService::requestCancellation(const std::optional<QString>& orderId, const std::optional<QString>& cancellationCode,
                                            const QString& reason)
{
    exigir(orderId, "orderId");
    exigir(cancellationCode, "cancellationCode");
    ApiIFoodRequest r;
    r.method = ApiIFoodMethod::Post;
    r.path = QStringLiteral("/order/v1.0/orders/:id/requestCancellation");
    r.pathVariables = {{QStringLiteral(":id"), *orderId}};
    // Built as JSON rather than by joining text, so quotes and line breaks in a typed reason are
    // escaped.
    r.data = QByteArray::fromStdString(
        nlohmann::ordered_json{{"cancellationCode", cancellationCode->toStdString()}, {"reason", reason.toStdString()}}.dump());
    api_.execute(r);
}

// Answers the cancellation dispute of an order; acao is the last part of the path, accept or
// reject. Errors are logged and rethrown, including the one for an order that has no stored
// dispute.
void OrderIFoodService::enviarDisputa(const QString& orderId, const QString& acao, const QString& reason)
{
    try {
        // The API addresses disputes by their own id, which is known only from the stored
        // HANDSHAKE_DISPUTE event, so that event must have been saved before an answer can be
        // sent.
        const std::optional<EventIFoodDto> disputa =
            d_.eventos->getByOrderIdAndPollingEventType(orderId, PollingEventType::of(EnumPollingEventType::HANDSHAKE_DISPUTE));
        if (!disputa || branco(disputa->idDispute)) throw ApiIFoodOrderCancellationRequestNotFoundException();
        ApiIFoodRequest r;
        r.method = ApiIFoodMethod::Post;
        r.path = QStringLiteral("/order/v1.0/disputes/:disputeId/") + acao;
        r.pathVariables = {{QStringLiteral(":disputeId"), *disputa->idDispute}};
        r.data = QByteArray::fromStdString(nlohmann::ordered_json{{"reason", reason.toStdString()}}.dump());
        api_.execute(r);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
        throw;
    }
}

void OrderIFoodService::acceptDisputeCancellation(const QString& orderId, const std::optional<QString>& reason)
{
    // The default applies when no reason was given; an empty text counts as given and is sent as
    // it is.
    enviarDisputa(orderId, QStringLiteral("accept"), reason.value_or(QStringLiteral("OTHER_REASONS")));
}

void OrderIFoodService::rejectDisputeCancellation(const QString& orderId, const QString& reason)
{
    enviarDisputa(orderId, QStringLiteral("reject"), reason);
}

// Tells whether the stored dispute names reasons for accepting the cancellation. It looks only for
// the key, not at its content, and a missing dispute, missing metadata or an error all give false.
bool OrderIFoodService::checkHandshakeReasons(const QString& orderId)
{
    try {
        const std::optional<EventIFoodDto> disputa =
            d_.eventos->getByOrderIdAndPollingEventType(orderId, PollingEventType::of(EnumPollingEventType::HANDSHAKE_DISPUTE));
        if (!disputa || branco(disputa->idDispute)) {
            Logger::saveLogFile(QStringLiteral("iFood Dispute não encontrado. ifoodOrderId = ") + orderId);
            return false;
        }
        if (!disputa->metadata) return false;
        // The last argument turns off parse exceptions: malformed text gives a discarded value,
        // which is not an object, and the answer is false.
        const auto j = nlohmann::ordered_json::parse(disputa->metadata->constBegin(), disputa->metadata->constEnd(), nullptr, false);
        return j.is_object() && j.contains("acceptCancellationReasons");
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
        return false;
    }
}

// Applies a status event to the stored sale and then to the open-orders screen. Event types other
// than the four listed are refused before the database is read.
void OrderIFoodService::updateOrderStatus(const Order& order, const PollingEventType& tipo)
{
    std::optional<EnumDeliveryPedidoStatus> novo;
    switch (tipo.tipo) {
    case EnumPollingEventType::CONFIRMED: novo = EnumDeliveryPedidoStatus::aberto; break;
    case EnumPollingEventType::READY_TO_PICKUP: novo = EnumDeliveryPedidoStatus::prontoParaRetirar; break;
    case EnumPollingEventType::READY_TO_DELIVER: novo = EnumDeliveryPedidoStatus::prontoParaEntregar; break;
    case EnumPollingEventType::DISPATCHED: novo = EnumDeliveryPedidoStatus::saiuParaEntrega; break;
    default:
        throw MetodoNaoImplementadoException(
            QStringLiteral("Método não implementado para atualização do pedido. Método Evento: \"%1\".").arg(tipo.fullCodeText()));
    }
    std::optional<VendaDto> venda = d_.vendas->getByIdIFood(order.id.value_or(QString()));
    if (!venda) throw AppException(QStringLiteral("Pedido nº ") + order.displayId.value_or(QString()) + QStringLiteral(" não encontrado."));
    // A sale without delivery data gets an empty block, whose missing status ranks lowest, so the
    // new status is accepted.
    if (!venda->delivery) venda->delivery = VendaDelivery{};
    // Late or repeated events end here without a write. A CONFIRMED event (rank 0) for a sale
    // already out for delivery (rank 3) changes nothing, and a second DISPATCHED is ignored too.
    if (rank(novo) <= rank(venda->delivery->status)) return;
    const QDateTime agora = QDateTime::currentDateTime();
    venda->delivery->status = novo;
    venda->delivery->statusDataHora = agora;
    // Only the status columns (and the centralised base's patch): the rest of the sale is as stored.
    d_.vendas->updateStatusPedidoDelivery(*venda);
    const VendaDto& salva = *venda;
    std::shared_ptr<IDeliveryPedidosAbertos> desk;
    try {
        // The status is already stored at this point, so a desk that is absent or cannot be
        // obtained merely means there is no screen to refresh.
        desk = d_.desk ? d_.desk() : nullptr;
    } catch (const std::exception&) {
        desk = nullptr;
    }
    if (!desk) return;
    for (const std::shared_ptr<VendaStore>& p : desk->pedidos()) {
        if (!p || p->base.peek().id != salva.base.id) continue;
        if (const auto& d = p->delivery.peek()) {
            // Both values are set inside one action, with the same time that was stored, so the
            // screen's copy matches the database.
            action([&] {
                d->setStatus(novo);
                d->setStatusDataHora(agora);
            });
        }
    }
}

// Compares this device with the one configured to poll iFood. If the configuration cannot be read
// the answer is false, so a device does not take itself for the polling one by mistake.
bool OrderIFoodService::isDispositivoIFood()
{
    try {
        return api_.getAuthConfig().idDispositivoPolling == BaseCentralizadaContext::idDispositivo();
    } catch (const std::exception&) {
        return false;
    }
}

// ---- automatic acceptance ----

QCoro::Task<void> OrderIFoodService::autoAccept(VendaDto venda)
{
    // Confirms a new order with iFood, stores the new status and then prints it. The sale is taken
    // by value because it must outlive the suspensions below; the service itself must also stay
    // alive until the task ends.
    const ConfiguracaoIFoodDto config = api_.getAuthConfig();
    if (!config.aceitarPedidoAutomaticamente) co_return;
    // Scheduled orders are left for someone to accept by hand, even when automatic acceptance is
    // on.
    if (!venda.delivery || !venda.delivery->iFood || venda.delivery->iFood->agendado) co_return;
    const QString id = venda.delivery->iFood->id;
    auto confirmar = [this, id] { confirm(id); };
    QCoro::Task<void> confirmacao = Background::run(confirmar);
    // iFood is told first. If the confirmation throws, the coroutine ends here and the stored sale
    // keeps its former status.
    co_await std::move(confirmacao);

    venda.delivery->status = EnumDeliveryPedidoStatus::aberto;
    venda.delivery->statusDataHora = QDateTime::currentDateTime();
    auto vendas = d_.vendas;
    // Works on its own copies, so the background run shares no sale object with this coroutine;
    // the copy that comes back, with whatever the update changed in it, replaces the local one.
    auto gravar = [vendas, venda]() mutable {
        vendas->updateStatusPedidoDelivery(venda);
        return venda;
    };
    QCoro::Task<VendaDto> gravacao = Background::run(gravar);
    venda = co_await std::move(gravacao);

    try {
        // From here on the order is already accepted. Printing is an extra, so a missing service
        // ends quietly and an error is logged without reaching the caller.
        if (!d_.comprovantes || !d_.configComprovantes) co_return;
        // Either an enabled printer or a configured print point is enough; with neither there is
        // nowhere to print.
        if (!d_.comprovantes->temImpressoraHabilitada() && !d_.comprovantes->temPontoImpressaoConfigurado()) co_return;
        const ConfigComprovantesDto cfg = d_.configComprovantes->getConfig();
        if (!cfg.habilitadoPedidoAtendimento) co_return;
        const VendaStorePtr store = VendaStoreFactory::fromDto(venda);
        const VendaDto pedido = store->toDto();
        // The store was needed only to produce the DTO, so it is released before the wait for the
        // printer.
        store->dispose();
        QCoro::Task<void> impressao = d_.comprovantes->imprimirPedidoAtendimento(pedido, cfg.habilitadoLogoEmpresa, true);
        co_await std::move(impressao);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}
