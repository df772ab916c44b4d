/*
 * Fetches the orders that come after a stored pointer, turns each into a sale and stores it. An
 * order without a table or tab enters as a delivery; one with it has its items added to an open
 * attendance, or to a new one. The pointer follows once an order is stored, recognised as a repeat
 * or handed to the error log, while a failure that escapes the loop leaves it behind so the order
 * comes again. Sales are built from observable stores on the UI thread and handed back as plain
 * data. Rows of digital-menu orders get ids derived from the order, which is how a repeated one is
 * recognised.
 */
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"

#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_repository_local.h"
#include <cmath>
#include <future>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QSet>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/catalogo_online/utils/validator_subdominio.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cidade/endereco/endereco_store.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/api/api_exception.h"
#include "shared/api/catalogo_online_api.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/utils/uf.h"

using JsonNovosPedidos = nlohmann::ordered_json;
using namespace pedido_catalogo;

namespace pedido_catalogo_importacao {

// Encodes the text as one path segment, so that a slash inside it cannot split the address: "a/b"
// becomes "a%2Fb".
QString segmentoPedido(const QString& t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); }
// Absent, empty and whitespace-only texts count as the same thing.
bool textoBranco(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// Text without an offset is read as local time. Text that does not parse gives none, and the
// caller picks the fallback: a delivery takes the current time, an error row is stamped when
// saved.
std::optional<QDateTime> dataDoPedido(const QString& texto)
{
    const QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// An absent code compares unequal to any number, so a missing method, a missing code and an
// unlisted code all end as cash. Code 0 is card and 2 is PIX.
EnumDeliveryFormaPagamentoEntrega formaPagamento(const std::optional<pedido_catalogo::FormaPagamentoPedido>& f)
{
    if (f && f->codigo == 0) return EnumDeliveryFormaPagamentoEntrega::cartao;
    if (f && f->codigo == 2) return EnumDeliveryFormaPagamentoEntrega::pix;
    return EnumDeliveryFormaPagamentoEntrega::dinheiro;
}

// Pick-up is the fallback: a missing delivery form or code gives it, and 0 alone means delivery to
// the address.
EnumDeliveryTipoEntrega tipoEntrega(const std::optional<FormaEntrega>& f)
{
    return f && f->codigo == 0 ? EnumDeliveryTipoEntrega::entregaNoEndereco : EnumDeliveryTipoEntrega::retiradaNoLocal;
}

// Builds one chosen add-on for a sale item. Id, name and limits of the group come from the
// enclosing sub-item; without a group the texts stay absent and both limits are 0. The add-on
// points at its item by id, so whoever changes the item's id must change it here too, as the
// attendance import does.
ComplementoItemPtr complemento(const ComplementoItens& item, const std::optional<Complemento>& grupo, const QString& idVendaItem)
{
    VendaItemComplementoItemStore::Campos c;
    c.descricao = item.nome;
    c.preco = item.valor;
    c.idComplemento = grupo ? grupo->id : std::nullopt;
    c.descricaoComplemento = grupo ? grupo->nome : std::nullopt;
    c.limiteMinimo = grupo ? grupo->quantidadeMinima : 0;
    c.limiteMaximo = grupo ? grupo->quantidadeMaxima : 0;
    c.selecionado = true;
    c.base = std::make_shared<BaseStoreFields>();
    auto s = std::make_shared<VendaItemComplementoItemStore>(std::move(c));
    s->idVendaItem = idVendaItem;
    return s;
}

// Flattens the groups into one list, keeping their order. Each call makes new stores, so two
// flavours built from the same order item do not share add-ons, whose prices are later changed in
// place.
std::vector<ComplementoItemPtr> subItens(const std::optional<std::vector<SubItens>>& lista, const QString& idVendaItem)
{
    std::vector<ComplementoItemPtr> out;
    if (!lista) return out;
    for (const SubItens& s : *lista)
        if (s.itens)
            for (const ComplementoItens& i : *s.itens) out.push_back(complemento(i, s.complemento, idVendaItem));
    return out;
}

// The sale is built with the observable stores, whose computed values are read on the UI
// thread only; a worker hands that step over and waits, bounded so a UI thread that is itself
// waiting (closing) fails the order instead of hanging both.
VendaDto naInterface(std::function<VendaDto()> f)
{
    // Already on the UI thread the step runs directly: queued, it could not start while this same
    // thread waits for it.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return f();
    struct Estado {
        QSemaphore pronto;
        std::optional<VendaDto> valor;
        std::exception_ptr erro;
    };
    // Shared by both sides because the queued step may still run after the wait has timed out;
    // locals of this function would be gone by then. The callers' steps copy the order for the
    // same reason.
    auto estado = std::make_shared<Estado>();
    QMetaObject::invokeMethod(
        app,
        [estado, f = std::move(f)] {
            // An exception must not escape into the event loop, so it is stored and raised again
            // on the waiting thread.
            try {
                estado->valor = f();
            } catch (...) {
                estado->erro = std::current_exception();
            }
            // Released after the value or the error is set, on both outcomes, so the waiting side
            // reads a finished state.
            estado->pronto.release();
        },
        Qt::QueuedConnection);
    // The limit is in milliseconds: 30 seconds. The timeout is an ordinary failure of this order,
    // which the converters turn into an error row.
    if (!estado->pronto.tryAcquire(1, 30000)) throw AppException(QStringLiteral("A montagem do pedido não terminou a tempo."));
    // Rethrowing the original exception keeps its type, so the callers can still tell a
    // LockedException from other failures.
    if (estado->erro) std::rethrow_exception(estado->erro);
    return std::move(*estado->valor);
}

}  // namespace pedido_catalogo_importacao
using namespace pedido_catalogo_importacao;

PedidoCatalogoOnlineMenuDigitalService::PedidoCatalogoOnlineMenuDigitalService(Dependencias d) : d_(std::move(d)) {}

namespace {

// Walks arrays and object values recursively and stops at the first string over the limit. Length
// is counted in UTF-16 units, not bytes, so "ã" counts 1 although it takes 2 bytes in the text.
bool textoLongo(const nlohmann::json& j, size_t limite)
{
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>()).size() > static_cast<qsizetype>(limite);
    if (j.is_array() || j.is_object())
        for (const auto& x : j)
            if (textoLongo(x, limite)) return true;
    return false;
}

// Why an order is too large to take in, or none.
std::optional<QString> excedeLimites(const QByteArray& texto, const ImportarPedidoCatalogoDto& pedido)
{
    // Both limits are inclusive: a string of 10,000 passes and one of 10,001 does not.
    constexpr size_t kMaximoCaracteres = 10000;
    constexpr size_t kMaximoComposicoes = 100;
    // A text no longer than the limit in bytes holds no longer string: read it again only then.
    if (static_cast<size_t>(texto.size()) > kMaximoCaracteres &&
        textoLongo(nlohmann::json::parse(texto.toStdString(), nullptr, false), kMaximoCaracteres))
        return QStringLiteral("O pedido tem um texto com mais de 10.000 caracteres.");
    // The count runs over the whole order, not per item: three items with 40 entries each make 120
    // and the order is refused. An item without compositions adds 0.
    size_t composicoes = 0;
    if (pedido.itens)
        for (const Itens& i : *pedido.itens) composicoes += i.composicoes ? i.composicoes->size() : 0;
    if (composicoes > kMaximoComposicoes) return QStringLiteral("O pedido tem mais de 100 composições.");
    return std::nullopt;
}

// The pointer's write after an order runs while the next order is taken in, so its round trip
// to the base overlaps that order's own. Each write starts only once its order is stored, and
// one at a time, so the pointer never passes an order not stored nor goes back; a stop between
// them only brings stored orders again, which the duplicate checks pass by.
class PonteiroEmVoo {
public:
    explicit PonteiroEmVoo(std::shared_ptr<IConfiguracaoCatalogoService> configuracao) : configuracao_(std::move(configuracao)) {}
    PonteiroEmVoo(const PonteiroEmVoo&) = delete;
    PonteiroEmVoo& operator=(const PonteiroEmVoo&) = delete;
    // A fetch that ends by a failure still stores the pointer of the orders before it.
    ~PonteiroEmVoo()
    {
        // A destructor must not let an exception out, least of all while another one is unwinding
        // the fetch, so a failed write is logged here instead of passed on.
        try {
            concluir();
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    }
    void enviar(qint64 id)
    {
        // Waits for the previous write first. If that one failed, its exception leaves from here
        // and the new id is not sent.
        concluir();
        // Without the base the write is one local column: nothing to overlap.
        if (!BaseCentralizadaContext::ativada()) {
            configuracao_->salvarUltimoIdPedidoImportado(id);
            return;
        }
        // The async policy forces the write onto another thread; a deferred one would run at get()
        // and overlap nothing. The task holds its own copies of the service pointer and the id, so
        // it does not depend on this object.
        voo_ = std::async(std::launch::async, [configuracao = configuracao_, id] { configuracao->salvarUltimoIdPedidoImportado(id); });
    }
    // Waits for the write in flight; its failure is passed on.
    void concluir()
    {
        // get() also empties the future, so a second call does nothing. That lets the destructor
        // follow an explicit call at the end of the fetch.
        if (voo_.valid()) voo_.get();
    }

private:
    std::shared_ptr<IConfiguracaoCatalogoService> configuracao_;
    std::future<void> voo_;
};

}  // namespace

// Returns the sales obtained by this fetch; an order kept as an error row adds none. When an
// exception escapes, the list is lost to the caller, but orders stored before it remain stored.
std::vector<VendaDto> PedidoCatalogoOnlineMenuDigitalService::obterNovosPedidos()
{
    const std::optional<ConfiguracaoCatalogoDto> config = d_.configuracao->getFirst();
    if (!config) throw AppException(QStringLiteral("Catálogo Online não configurado."));
    const QString sub = ValidatorSubdominio::paraEndereco(config->subdominio.value_or(QString()));
    // The service is asked for what follows the last id passed. With sub "loja" and pointer 41 the
    // path is "integracoes/novosPedidos/loja/ultimoPedidoImportado/41".
    const JsonNovosPedidos resposta = CatalogoOnlineApi().getAll(QStringLiteral("integracoes/novosPedidos/") + segmentoPedido(sub) +
                                                     QStringLiteral("/ultimoPedidoImportado/") +
                                                     QString::number(config->ultimoIdPedidoImportado));
    if (!resposta.is_array()) throw AppException(QStringLiteral("Resposta inválida do Catálogo Online."));
    // Bounds first: nothing of an oversized answer is taken in, the pointer stays.
    if (resposta.size() > static_cast<size_t>(kMaximoPedidos))
        throw AppException(QStringLiteral("A resposta do Catálogo Online tem mais de %1 pedidos.").arg(kMaximoPedidos));
    // Sizes are summed in UTF-8 bytes before any order text is parsed. The limit is on the sum, so
    // many medium orders can exceed it together.
    qint64 bytes = 0;
    for (const JsonNovosPedidos& e : resposta)
        if (e.is_object() && e.contains("Pedido") && e["Pedido"].is_string()) bytes += static_cast<qint64>(e["Pedido"].get_ref<const std::string&>().size());
    if (bytes > kMaximoBytes) throw AppException(QStringLiteral("A resposta do Catálogo Online passa de 5 MB."));

    std::vector<VendaDto> importados;
    // Set before the delivery is converted, so the sound also plays for a delivery that ended as
    // an error row. Digital-menu orders alone do not set it.
    bool algumDelivery = false;
    // The pointer only moves forward: an older order sent again must not make the next fetch
    // ask for everything after it once more.
    qint64 ponteiro = config->ultimoIdPedidoImportado;
    PonteiroEmVoo emVoo(d_.configuracao);
    // With the pointer at 40 and orders 42, 41 and 45, the ids sent are 42 and 45; 41 is passed
    // over. The local copy changes after the send, so an id whose send failed is not counted as
    // reached.
    const auto avancar = [&](qint64 id) {
        if (id <= ponteiro) return;
        emVoo.enviar(id);
        ponteiro = id;
    };
    for (const JsonNovosPedidos& e : resposta) {
        // An entry that carries no order is skipped and does not move the pointer, as it gives no
        // id to move it to.
        if (!e.is_object() || !e.contains("Pedido") || e["Pedido"].is_null()) continue;
        // The order may arrive as JSON text inside a string or as a nested object; both are
        // brought to text, so one reader serves them. The ordered JSON type keeps the keys in the
        // order received when it is dumped again.
        const QByteArray texto = e["Pedido"].is_string() ? QByteArray::fromStdString(e["Pedido"].get<std::string>())
                                                         : QByteArray::fromStdString(e["Pedido"].dump());
        std::optional<ImportarPedidoCatalogoDto> pedido;
        try {
            pedido = ImportarPedidoCatalogoDto::fromJsonText(texto);
        } catch (const std::exception& erro) {
            // One unreadable order must not block the later ones: with a readable "Id" it is
            // kept as it came and passed; without one the fetch stops here.
            const std::optional<qint64> id = ImportarPedidoCatalogoDto::lerId(texto);
            // Without an id there is nothing to move the pointer to. Leaving the loop keeps it at
            // the last order handled, whose write is finished as emVoo is destroyed.
            if (!id) throw;
            Logger::saveLogFile(erro, Logger::currentStackTrace());
            // Nothing but the id could be read, so the row has no creation time and goes under the
            // online catalogue, whichever kind of order it was.
            registrarErro(std::make_shared<PedidoCatalogoIlegivel>(texto), QString::number(*id), std::nullopt,
                          EnumIntegrador::catalogoOnline, QString::fromUtf8(erro.what()));
            avancar(*id);
            continue;
        }
        // Bounded orders: an oversized one is kept as an error row, nothing of it taken in.
        if (const std::optional<QString> excesso = excedeLimites(texto, *pedido)) {
            // This order was readable, so its row keeps the parsed order, its date and the
            // integrator it belongs to.
            registrarErro(std::make_shared<ImportarPedidoCatalogoDto>(*pedido), QString::number(pedido->id), dataDoPedido(pedido->dataHoraCriadoTz),
                          pedido->mesaComanda ? EnumIntegrador::menuDigital : EnumIntegrador::catalogoOnline, *excesso);
            avancar(pedido->id);
            continue;
        }
        std::optional<VendaDto> venda;
        // The presence of the table or tab block alone decides the path; its contents are checked
        // later, where a missing number becomes an error of that order.
        if (!pedido->mesaComanda) {
            algumDelivery = true;
            venda = convertePedidoParaDelivery(*pedido);
        } else {
            venda = convertePedidoParaMesasComandas(*pedido);
        }
        if (venda) importados.push_back(*venda);
        // Reached alike by a stored sale, a repeated order and a failed one already handed to the
        // error log. A LockedException has left the loop before this point, so the pointer stays
        // before that order.
        avancar(pedido->id);
    }
    // The last order's pointer stored before the fetch ends; its failure ends it as before.
    emVoo.concluir();
    // Runs even when no order came in, but not when the fetch ended by an exception.
    if (d_.atualizarDeliveriesAguardando) d_.atualizarDeliveriesAguardando();
    if (config->avisoSonoro && algumDelivery && d_.aviso) d_.aviso->play(config->avisoSonoroContinuo, EnumIntegrador::catalogoOnline);
    return importados;
}

// Keeps an order that could not be taken in, with the reason as text. A failure to save the row is
// logged rather than thrown, so recording one bad order does not stop the orders after it.
void PedidoCatalogoOnlineMenuDigitalService::registrarErro(const std::shared_ptr<const IIntegracoesPedido>& pedido, const QString& idPedido,
                                                           const std::optional<QDateTime>& criado, EnumIntegrador integrador,
                                                           const QString& erro)
{
    try {
        IntegracoesPedidoErrorDto row;
        row.base.dataHoraCriado = criado;
        row.idPedido = idPedido.isEmpty() ? QStringLiteral("Não especificado") : idPedido;
        row.integrador = integrador;
        row.itens = pedido;
        row.error = erro;
        // Without a creation time the repository stamps it now.
        d_.erros->save(row);
    } catch (const std::exception& e) {
        // A live row of the same order (the log's own guard) is only logged.
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

// Builds the sale on the UI thread, then registers it with its follow-up writes in one
// transaction. Returns none for a duplicate, and for a failure when tentarNovamente is false,
// which also writes an error row. With tentarNovamente the failure goes to the caller and no new
// row is written.
std::optional<VendaDto> PedidoCatalogoOnlineMenuDigitalService::convertePedidoParaDelivery(const ImportarPedidoCatalogoDto& pedido,
                                                                                         bool tentarNovamente)
{
    const QString idPedido = QString::number(pedido.id);
    try {
        VendaDto venda = naInterface([this, pedido] { return transformarDelivery(pedido); });
        auto erros = d_.erros;
        // Read once, so the update inside the transaction and the correction of the returned copy
        // follow the same answer even if the setting changes meanwhile.
        const bool ativa = BaseCentralizadaContext::ativada();
        const std::optional<QDateTime> criado = dataDoPedido(pedido.dataHoraCriadoTz);
        std::optional<VendaDto> salva =
            d_.entrada->registrar(EnumIntegrador::catalogoOnline, idPedido, venda, [erros, idPedido, ativa, criado](Transaction& txn) {
                // The order's error rows go with the sale: a failed save leaves them live.
                if (erros) erros->deleteByIdPedido(idPedido, &txn);
                // The sale is created when the order was (the centralised base keeps its own
                // answer): the sale row inserted last, in this very write transaction (found by
                // the largest rowid without a scan), and only when it is this order's.
                if (!ativa && criado) {
                    try {
                        txn.db().execute(QStringLiteral("UPDATE venda SET data_hora_criado = ? WHERE rowid = (SELECT MAX(rowid) FROM venda) "
                                                        "AND delivery_catalogo_online_id = ?;"),
                                         {DbTime::toText(*criado), idPedido});
                    } catch (const SqliteException& e) {
                        SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("venda"), std::nullopt, Operacao::Update);
                    }
                }
            });
        // No sale back means the order was already registered: it is logged, gets no error row,
        // and the fetch moves on. Otherwise the creation time, written straight to the table, is
        // repeated in the returned copy so that the two agree.
        if (!salva)
            Logger::saveLogFile(QStringLiteral("Pedido do Catálogo Online duplicado: %1").arg(idPedido), QString(), true);
        else if (!ativa && criado)
            salva->base.dataHoraCriado = criado;
        return salva;
    } catch (const LockedException&) {
        // Caught ahead of the general handler: there a lock would become an error row and the
        // pointer would pass an order that just needs to be tried again.
        throw;
    } catch (const std::exception& e) {
        if (tentarNovamente) throw;
        Logger::saveLogFile(e, Logger::currentStackTrace());
        registrarErro(std::make_shared<ImportarPedidoCatalogoDto>(pedido), idPedido, dataDoPedido(pedido.dataHoraCriadoTz),
                      EnumIntegrador::catalogoOnline, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Gives the attendance import the same error rules as a delivery. The messages it throws, such as
// an unknown table or a disabled module, become the text of the error row, or reach the caller
// when tentarNovamente is set.
std::optional<VendaDto> PedidoCatalogoOnlineMenuDigitalService::convertePedidoParaMesasComandas(const ImportarPedidoCatalogoDto& pedido,
                                                                                              bool tentarNovamente)
{
    try {
        return importarMesaComanda(pedido, tentarNovamente);
    } catch (const LockedException&) {
        // Another device holds the attendance: the fetch ends here and brings the order again.
        throw;
    } catch (const std::exception& e) {
        if (tentarNovamente) throw;
        Logger::saveLogFile(e, Logger::currentStackTrace());
        registrarErro(std::make_shared<ImportarPedidoCatalogoDto>(pedido), QString::number(pedido.id), dataDoPedido(pedido.dataHoraCriadoTz),
                      EnumIntegrador::menuDigital, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// The same company, order and line give the same id on every attempt. For order 57 the line
// "item/0" gives the key "57/item/0", and an empty line gives "57", used for the sale itself. The
// line labels are part of stored ids: change them and orders already taken in are no longer
// recognised.
QString PedidoCatalogoOnlineMenuDigitalService::idDerivado(const QString& cpfCnpj, qint64 idPedido, const QString& linha)
{
    const QString externo = linha.isEmpty() ? QString::number(idPedido) : QString::number(idPedido) + QLatin1Char('/') + linha;
    return EntradaPedidoDelivery::idVendaDerivado(EnumIntegrador::menuDigital, cpfCnpj, externo);
}

namespace {

// A deleted row does not count as present, even with the same id.
bool temItem(const VendaDto& venda, const QString& idItem)
{
    for (const VendaItemDto& i : venda.vendaItens)
        if (i.base.id == idItem && !i.base.dataHoraDeletado) return true;
    return false;
}

// The sale with only the items (and their compositions) of one digital-menu order.
VendaDto soDoPedido(VendaDto venda, const QString& idPedido)
{
    // First pass: the live items of this order, noting which compositions they refer to. The
    // second pass keeps just those compositions. From an attendance holding orders 57 and 60,
    // asking for 57 leaves nothing of 60.
    QList<VendaItemDto> itens;
    QSet<QString> composicoes;
    for (const VendaItemDto& i : venda.vendaItens)
        if (i.idPedidoMenuDigital == idPedido && !i.base.dataHoraDeletado) {
            itens.append(i);
            if (i.idVendaItemComposicao) composicoes.insert(*i.idVendaItemComposicao);
        }
    QList<VendaItemComposicaoDto> suas;
    for (const VendaItemComposicaoDto& c : venda.composicoes)
        if (c.base.id && composicoes.contains(*c.base.id)) suas.append(c);
    venda.vendaItens = std::move(itens);
    venda.composicoes = std::move(suas);
    return venda;
}

// A base with the id given and its other fields at their defaults.
BaseStoreFields comId(const QString& id)
{
    BaseStoreFields::Campos c;
    c.id = id;
    return BaseStoreFields(std::move(c));
}

}  // namespace

// Adds the order to the open attendance of its table or tab, or opens one. The checks that can
// refuse it come before the build and the save, so a refusal leaves the attendance as it was. The
// kitchen print comes last, once the sale is stored.
std::optional<VendaDto> PedidoCatalogoOnlineMenuDigitalService::importarMesaComanda(const ImportarPedidoCatalogoDto& pedido, bool tentarNovamente)
{
    const QString idPedido = QString::number(pedido.id);
    // Without a configuration source the result is none, which is refused below as a disabled
    // module.
    const std::optional<ConfigMesasComandasDto> config = d_.configMesasComandas ? d_.configMesasComandas() : std::nullopt;
    if (!d_.mesas || !d_.comandas || !d_.atendimentos || !d_.vendasLocais || !d_.vendas)
        throw AppException(QStringLiteral("A importação de pedidos para mesas e comandas não está disponível."));
    if (!pedido.mesaComanda) throw AppException(QStringLiteral("Número da mesa ou comanda não informado no pedido."));
    const pedido_catalogo::MesaComanda& mc = *pedido.mesaComanda;
    if (!mc.numero) throw AppException(QStringLiteral("Número da mesa ou comanda não informado no pedido."));
    if (!config || !config->habilitado) throw AppException(QStringLiteral("Módulo de mesas e comandas desabilitado."));
    // An order that does not say whether it is for a table or a tab leaves this empty. That
    // differs from any configured kind, so it is refused with the general wording instead of being
    // guessed.
    std::optional<EnumTipoAtendimentoConfig> tipo;
    if (mc.isMesa) tipo = *mc.isMesa ? EnumTipoAtendimentoConfig::mesas : EnumTipoAtendimentoConfig::comandas;
    if (tipo != config->tipoAtendimento)
        throw AppException(QStringLiteral("Módulo de ") +
                           (tipo ? EnumTipoAtendimentoConfigUtil::descricao(*tipo).toLower() : QStringLiteral("mesas e comandas")) +
                           QStringLiteral(" desabilitado."));
    std::optional<QString> idMesa, idComanda;
    // At most one of the two ids is filled. The configured kind picks the lookup, and it equals
    // the order's kind by now.
    if (config->tipoAtendimento == EnumTipoAtendimentoConfig::mesas) {
        const std::optional<MesaConfigDto> mesa = d_.mesas->getByNumero(*mc.numero);
        if (!mesa) throw AppException(QStringLiteral("Mesa não encontrada."));
        if (mesa->bloqueada) throw AppException(QStringLiteral("Mesa bloqueada."));
        idMesa = mesa->base.id;
    } else {
        const std::optional<ComandaConfigDto> comanda = d_.comandas->getByNumero(*mc.numero);
        if (!comanda) throw AppException(QStringLiteral("Comanda não encontrada."));
        idComanda = comanda->base.id;
    }
    const QString cnpj = d_.cpfCnpjEmpresa ? d_.cpfCnpjEmpresa() : QString();
    // The first item stands for the whole order: its items are stored in one write, so finding
    // this one means the others went in with it.
    const QString primeiroItem = idDerivado(cnpj, pedido.id, QStringLiteral("item/0"));
    if (d_.vendasLocais->existsPedidoMenuDigitalImportado(idPedido)) {
        // Its own rows, written before a stop kept the pointer from passing it: taken in already.
        const bool nossos = SQFLiteHelper::getDb()
                                ->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM venda_item WHERE id_venda_item = ? AND "
                                                        "id_pedido_menu_digital = ? AND data_hora_deletado IS NULL)"),
                                         {primeiroItem, idPedido})
                                .toInt() == 1;
        // A repeated fetch passes quietly over its own rows. A retry, or rows that do not carry
        // the derived id, ends in the message below instead.
        if (nossos && !tentarNovamente) {
            Logger::saveLogFile(QStringLiteral("Pedido do Menu Digital já importado: %1").arg(idPedido), QString(), true);
            return std::nullopt;
        }
        throw AppException(QStringLiteral("Este pedido já foi importado para um atendimento."));
    }
    const QString numero = QString::number(*mc.numero);
    std::optional<VendaDto> aberta = d_.vendasLocais->getAtendimentoEmAbertoByIdentificador(numero);
    // The attendance takes the items only over its current version; a newer copy that holds
    // them already means this order went in before a stop.
    if (aberta && BaseCentralizadaContext::ativada() && d_.versaoMaisNova) {
        if (std::optional<VendaDto> nova = d_.versaoMaisNova(*aberta)) {
            // The check by derived id works across devices, since the id depends on the company
            // and the order and not on who imported it.
            if (temItem(*nova, primeiroItem)) {
                // Its own write never happened here, nor the kitchen order that follows it.
                if (d_.erros) d_.erros->deleteByIdPedido(idPedido);
                imprimirPedido(soDoPedido(*nova, idPedido));
                return nova;
            }
            // A newer copy already finished or deleted cannot take items, so the order opens a new
            // attendance. Otherwise the newer copy replaces the local one as the base for the
            // additions.
            aberta = nova->dataHoraFinalizada || nova->base.dataHoraDeletado ? std::nullopt : nova;
        }
    }
    // Tested after the newer copy has been adopted, so the closing state is that of the current
    // version and not of an outdated local one.
    if (aberta && aberta->atendimento && aberta->atendimento->emFechamento)
        throw AppException(QStringLiteral("Não é possível adicionar itens em um atendimento em fechamento.\n") +
                           (mc.isMesa.value_or(false) ? QStringLiteral("Mesa") : QStringLiteral("Comanda")) + QLatin1Char(' ') + numero);

    // Built on the stores (UI thread): the order's sale, its rows given the derived ids and moved
    // to the target sale, the open one or a new attendance.
    struct Montagem {
        VendaDto pedido;
    };
    // The build returns the target sale, and this holder carries out the second result, the
    // order's own sale for the kitchen. It is shared so that a build finishing after the timeout
    // still has somewhere to write.
    auto montagem = std::make_shared<Montagem>();
    auto atendimentos = d_.atendimentos;
    VendaDto alvo = naInterface([this, pedido, aberta, idMesa, idComanda, numero, cnpj, atendimentos, montagem] {
        const std::shared_ptr<VendaStore> ordem = transformar(pedido, EnumTipoVenda::atendimento);
        VendaStorePtr destino;
        if (aberta) {
            destino = VendaStoreFactory::fromDto(*aberta);
        } else {
            // A new attendance gets derived ids as well, one for the sale and one for its
            // attendance part, so another attempt at the same order produces the same ids instead
            // of fresh ones.
            destino = atendimentos->montarVendaComAtendimento(idMesa, idComanda, numero);
            destino->recriarIds(comId(idDerivado(cnpj, pedido.id, QString())));
            if (const auto& a = destino->atendimento.peek()) a->base = comId(idDerivado(cnpj, pedido.id, QStringLiteral("atendimento")));
        }
        // Read after the ids were replaced; taken earlier, it would tie the items to an id the new
        // sale no longer has.
        const QString idDestino = destino->base.peek().id.value_or(QString());
        int n = 0;
        for (const VendaItemPtr& item : ordem->listaItens()) {
            // Numbered by position in the order. In order 57 the second item is "57/item/1" and
            // its first add-on "57/item/1/complemento/0". A retry gives the same ids as long as
            // the items come out in the same sequence.
            const QString linha = QStringLiteral("item/%1").arg(n++);
            const QString idItem = idDerivado(cnpj, pedido.id, linha);
            item->base.setValue(comId(idItem));
            item->idVenda = idDestino;
            const std::vector<ComplementoItemPtr> entradas = item->complementoItens();
            int k = 0;
            for (const ComplementoItemPtr& c : entradas) {
                c->base.setValue(std::make_shared<BaseStoreFields>(comId(idDerivado(cnpj, pedido.id, linha + QStringLiteral("/complemento/%1").arg(k++)))));
                // The add-on still held the id its item had when built, which was replaced just
                // above.
                c->idVendaItem = idItem;
            }
        }
        // Compositions are numbered in a series of their own, "composicao/0" onwards, and moved to
        // the target sale like the items.
        int m = 0;
        for (const ComposicaoPtr& c : ordem->composicoes()) {
            c->base = comId(idDerivado(cnpj, pedido.id, QStringLiteral("composicao/%1").arg(m++)));
            c->idVenda = idDestino;
        }
        // Taken once the ids are final, so the kitchen copy names the same rows that are stored,
        // and from the order's sale, so older items of the attendance are not in it.
        montagem->pedido = ordem->toDto();
        for (const VendaItemPtr& item : ordem->listaItens()) destino->adicionarItem(item);
        return destino->toDto();
    });
    // The saved sale carries this device's id, whichever device opened the attendance.
    alvo.idDispositivo = BaseCentralizadaContext::idDispositivo();

    auto erros = d_.erros;
    // One write: the attendance's sale with its old and new items, and the order's error rows gone.
    const VendaDto salva = d_.vendas->saveOrUpdateComTransacao(alvo, [erros, idPedido](Transaction& txn) {
        if (erros) erros->deleteByIdPedido(idPedido, &txn);
    });

    // Only the new items go to the kitchen.
    VendaDto cozinha = montagem->pedido;
    // The kitchen copy was made before the save and from a separate sale, so what identifies the
    // attendance on paper is taken from the stored one.
    cozinha.base.id = salva.base.id;
    cozinha.atendimento = salva.atendimento;
    cozinha.codigoVenda = salva.codigoVenda;
    cozinha.codigoDispositivo = salva.codigoDispositivo;
    cozinha.observacao = salva.observacao;
    // A failed save has thrown before this line, so nothing is printed for an order that was not
    // stored.
    imprimirPedido(std::move(cozinha));
    return salva;
}

// Printing is a best effort: missing services or a disabled setting end it silently, and failures
// are logged. The sale is already stored by now, and an exception from here would make the caller
// record an error for an order that went in.
void PedidoCatalogoOnlineMenuDigitalService::imprimirPedido(VendaDto pedido) const
{
    auto comprovantes = d_.comprovantes;
    if (!comprovantes || !d_.configComprovantes) return;
    try {
        const ConfigComprovantesDto cfg = d_.configComprovantes->getConfig();
        if (!cfg.habilitadoPedidoAtendimento) return;
        const bool logo = cfg.habilitadoLogoEmpresa;
        // Started on the UI thread and not awaited: a printer that fails is only logged.
        auto iniciar = [comprovantes, pedido, logo] {
            // Needed besides the outer handler: a queued job runs later from the event loop, when
            // the outer try has already been left.
            try {
                comprovantes->imprimirPedidoAtendimento(pedido, logo, true).then(
                    [] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        };
        QCoreApplication* app = QCoreApplication::instance();
        // Unlike the build of the sale, the worker does not wait here, so a slow printer does not
        // hold up the fetch.
        if (!app || QThread::currentThread() == app->thread()) iniciar();
        else QMetaObject::invokeMethod(app, iniciar, Qt::QueuedConnection);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

// Converts to plain data while still on the UI thread, so no store leaves it.
VendaDto PedidoCatalogoOnlineMenuDigitalService::transformarDelivery(const ImportarPedidoCatalogoDto& pedido) const
{
    return transformar(pedido, EnumTipoVenda::delivery)->toDto();
}

// Builds the sale in memory and saves nothing; run it on the UI thread, as it reads the stores.
// Both kinds of order share it: customer and address first, then the delivery part, the sale, its
// payment and last its items. The sale must exist before the payment and the items, which refer to
// its id.
std::shared_ptr<VendaStore> PedidoCatalogoOnlineMenuDigitalService::transformar(const ImportarPedidoCatalogoDto& pedido, EnumTipoVenda tipoVenda) const
{
    const bool ehDelivery = tipoVenda == EnumTipoVenda::delivery;
    const std::optional<Cliente>& cli = pedido.cliente;
    const std::optional<QString> documento = cli ? cli->cpfCnpj : std::nullopt;
    QString digitos;
    for (QChar c : documento.value_or(QString()))
        if (c.isDigit()) digitos += c;
    // The number of digits decides the kind of document, so punctuation does not matter:
    // "000.000.000-00" has 11 digits and is a CPF. Any other length is stored as a CNPJ.
    const bool cpf = digitos.size() == 11;
    std::optional<ClienteDto> registrado;
    if (documento && d_.clientes) registrado = d_.clientes->getByCpfCnpj(documento);

    // The address of the order, its city looked up here.
    EnderecoDto endereco;
    if (cli) {
        std::optional<CidadeDto> cidade;
        // Upper-cased once for both uses below, the search by name and the abbreviation of the
        // fallback city.
        const std::optional<QString> uf = cli->uf ? std::optional<QString>(cli->uf->toUpper()) : std::nullopt;
        if (d_.cidades) {
            // The city code wins when present; the name with its state is used only without one.
            if (cli->codigoCidade) cidade = d_.cidades->getByCodigoCidade(static_cast<int>(*cli->codigoCidade));
            else cidade = d_.cidades->getByDescription(cli->cidade.value_or(QString()), uf);
        }
        if (!cidade) {
            // A city that is not found is made up from the order's own data, so the address keeps
            // its city. The state is filled only when its abbreviation is recognised.
            CidadeDto c;
            c.descricao = cli->cidade.value_or(QString());
            if (cli->codigoCidade) c.codigoCidade = static_cast<int>(*cli->codigoCidade);
            if (const auto estado = utilvano::UF::getBySigla(uf)) c.siglaEstado = estado->sigla();
            cidade = c;
        }
        endereco.logradouro = cli->logradouro;
        endereco.numero = cli->numero;
        endereco.complemento = cli->complemento;
        endereco.bairro = cli->bairro;
        endereco.cep = cli->cep;
        endereco.pontoReferencia = cli->pontoReferencia;
        endereco.cidade = cidade;
    }
    const EnumDeliveryTipoEntrega tipo = tipoEntrega(pedido.formaEntrega);
    // A pick-up order carries no address into the sale, even if the customer block had one.
    const bool noEndereco = tipo == EnumDeliveryTipoEntrega::entregaNoEndereco;

    std::shared_ptr<VendaClienteStore> cliente;
    if (registrado) {
        cliente = VendaClienteStoreFactory::fromClienteDto(*registrado, std::nullopt);
        // The customer's registered data is used, but the delivery goes where this order says, so
        // its address is set on the sale's customer.
        if (noEndereco) {
            auto store = std::make_shared<EnderecoStore>();
            store->fromDto(endereco);
            cliente->setEndereco(store, cliente->idEnderecoSelecionado.peek());
        }
    } else if (cli) {
        VendaClienteDto c;
        // An unregistered customer is copied from the order, with a fixed text for a blank name.
        // An order without a customer block leaves the sale without a customer.
        c.nomeCliente = textoBranco(cli->nome) ? QStringLiteral("Cliente não informado") : *cli->nome;
        c.foneCliente = cli->telefone;
        if (cpf && !textoBranco(documento)) c.cpfCliente = documento;
        if (!cpf && !textoBranco(documento)) c.cnpjCliente = documento;
        if (noEndereco) c.endereco = endereco;
        cliente = VendaClienteStoreFactory::fromDto(c);
    }

    const std::optional<QDateTime> criado = dataDoPedido(pedido.dataHoraCriadoTz);
    // Only a delivery sale has a delivery part, and only it can come paid.
    std::shared_ptr<VendaDeliveryStore> delivery;
    const bool antecipada = ehDelivery && pedido.cobrancaAntecipada.value_or(false);
    const EnumDeliveryFormaPagamentoEntrega forma = formaPagamento(pedido.formaPagamento);
    if (ehDelivery) {
        VendaDeliveryStore::Campos cd;
        cd.tipoEntrega = tipo;
        cd.idCatalogoOnline = QString::number(pedido.id);
        cd.codigoCatalogoOnline = pedido.codigo;
        cd.pagamento = std::make_shared<VendaDeliveryPagamentoStore>(
            pedido.troco, antecipada ? EnumDeliveryMomentoCobranca::cobrancaAntecipada : EnumDeliveryMomentoCobranca::cobrancaNaEntrega, forma);
        // The fee is optional, but one sent without a name is refused instead of stored nameless.
        if (pedido.taxaDelivery) {
            if (!pedido.taxaDelivery->nome) throw AppException(QStringLiteral("Taxa de entrega do pedido sem nome."));
            cd.taxaEntrega = std::make_shared<VendaDeliveryTaxaEntregaStore>(pedido.taxaDelivery->nome, pedido.taxaDelivery->valor);
        }
        // Starts awaiting confirmation even when already paid online. An unreadable order date
        // falls back to the current time.
        delivery = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aguardandoConfirmacao,
                                                        criado.value_or(QDateTime::currentDateTime()), std::move(cd));
    }
    VendaStore::Campos cv;
    cv.base = BaseStoreFields();
    cv.tipoVenda = tipoVenda;
    cv.cliente = cliente;
    cv.delivery = delivery;
    cv.observacao = pedido.observacao;
    cv.idDispositivo = BaseCentralizadaContext::idDispositivo();
    auto vendaPtr = std::make_shared<VendaStore>(false, 1, std::move(cv));
    VendaStore& venda = *vendaPtr;
    const QString idVenda = venda.base.peek().id.value_or(QString());

    // A customer who paid online: one payment of the total, and the sale is finished.
    if (antecipada) {
        // A missing method would have been read as cash above, so a prepaid order without one is
        // stopped here instead of being booked as a cash payment.
        if (!pedido.formaPagamento) throw AppException(QStringLiteral("Forma de pagamento não informada."));
        VendaFormaPagamentoStore::Campos p;
        p.base = std::make_shared<BaseStoreFields>();
        p.idVenda = idVenda;
        p.idDispositivo = BaseCentralizadaContext::idDispositivo();
        p.formaPagamento = EnumDeliveryHelper::toEnumFormaPagamento(forma);
        // The amount is the order's total as sent. The items are not in the sale yet, so it could
        // not be summed from them at this point.
        p.valor = pedido.total;
        p.valorVenda = pedido.total;
        if (const auto& t = pedido.formaPagamento->transacao) {
            p.nomeInstituicaoFinanceira = t->nomeInstituicaoFinanceira;
            p.cnpjInstituicaoFinanceira = t->cnpjInstituicaoFinanceira;
            if (forma == EnumDeliveryFormaPagamentoEntrega::cartao) {
                bool ok = false;
                // A missing or non-numeric brand clears ok and 99 is used; "01" reads as 1.
                const int marca = t->cartaoTBand.value_or(QString()).toInt(&ok);
                p.bandeiraCartao = EnumBandeiraCartaoHelper::getByValue(ok ? marca : 99);
            }
            // What the customer's online payment left: its authorisation and NSU (or PIX id).
            auto transacao = std::make_shared<VendaFormaPagamentoTransacaoStore>();
            transacao->codigoAutorizacao = t->cartaoCodigoAutorizacao.value_or(QString());
            // The card's NSU comes first and the PIX id fills the same field when there is none;
            // with neither it is empty.
            transacao->nsuTransacao = t->cartaoNsu ? *t->cartaoNsu : t->pixEndToEndId.value_or(QString());
            transacao->parcela = 0;
            // Tied to the payment through the id of its base, created above for this purpose.
            transacao->idVendaFormaPagamento = p.base->id.value_or(QString());
            transacao->dataHoraTransacao = criado;
            p.transacao = std::move(transacao);
        }
        venda.setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{std::make_shared<VendaFormaPagamentoStore>(std::move(p))}));
        // The finishing time is that of the import, while the creation time of the order is kept
        // apart.
        venda.setDataHoraFinalizada(QDateTime::currentDateTime());
    } else {
        // An unpaid sale still gets a payment part, an empty one, and stays open.
        venda.setPagamento(std::make_shared<VendaPagamentoStore>());
    }

    if (pedido.itens) {
        for (const Itens& item : *pedido.itens) {
            // An item without a product or product id cannot be looked up and is left out; the
            // rest of the order goes on.
            if (!item.produto || !item.produto->id) continue;
            const std::optional<ProdutoDto> produto = d_.produtos->getById(*item.produto->id, true);
            if (!produto) continue;  // not in this catalogue: left out
            // This is the type the order was placed with; the helper checks that the product still
            // has it today. Types other than 1 and 2 are skipped below.
            if (item.produto->tipoProdutoComposicao == 2) {
                adicionarMultissabor(item, *produto, venda);
                continue;
            }
            if (item.produto->tipoProdutoComposicao != 1) continue;
            VendaItemPtr vendaItem = VendaItemStoreFactory::novo(*produto, item.quantidade, idVenda);
            const QString idItem = vendaItem->base.peek().id.value_or(QString());
            // The customer's price replaces the one the product has now, so a price changed after
            // the order does not alter the sale.
            vendaItem->setValorUnitario(item.produto->preco);
            vendaItem->setComplementoItens(subItens(item.subItens, idItem));
            vendaItem->setObservacao(item.observacao);
            venda.adicionarItem(vendaItem);
        }
    }
    // A digital-menu order's items carry it: that is how an order already taken in is told.
    if (pedido.mesaComanda)
        for (const VendaItemPtr& i : venda.listaItens()) {
            // Set after the items are in the sale, so flavours added by the multi-flavour path
            // carry it too.
            i->idPedidoMenuDigital = QString::number(pedido.id);
            i->codigoPedidoMenuDigital = pedido.codigo;
        }
    return vendaPtr;
}

// Adds one composition per whole unit, each with its own copy of every flavour: 2 pizzas of 3
// flavours become 2 compositions and 6 sale items. An item without flavours, or a product that is
// no longer multi-flavour, throws and fails the whole order.
void PedidoCatalogoOnlineMenuDigitalService::adicionarMultissabor(const Itens& item, const ProdutoDto& produto, VendaStore& venda) const
{
    const QString nome = produto.descricao.value_or(QString());
    const QString semSabor = QStringLiteral("Nenhum sabor informado para o produto \"%1\".").arg(nome);
    if (!item.composicoes || item.composicoes->empty()) throw AppException(semSabor);
    if (produto.tipoProdutoComposicao != EnumTipoProdutoComposicao::multissabor)
        throw AppException(QStringLiteral("O produto \"%1\" não é mais do tipo multissabor.").arg(nome));
    struct Sabor {
        ProdutoDto produto;
        double qtd, preco;
    };
    // Product data comes from the local catalogue, quantity and price from the order. A flavour no
    // longer found is dropped; the item fails only when none is left.
    std::vector<Sabor> sabores;
    for (const Composicao& c : *item.composicoes)
        if (std::optional<ProdutoDto> p = c.idProduto ? d_.produtos->getById(*c.idProduto, true) : std::nullopt)
            sabores.push_back({std::move(*p), c.quantidade, c.preco});
    if (sabores.empty()) throw AppException(semSabor);
    const QString idVenda = venda.base.peek().id.value_or(QString());
    // One composition per whole unit ordered; half a pizza is none.
    const qint64 unidades = item.quantidade < 1 ? 0 : static_cast<qint64>(std::floor(item.quantidade));
    for (qint64 u = 0; u < unidades; ++u) {
        // New stores for each unit, since the price correction below changes them in place.
        std::vector<VendaItemPtr> copias;
        for (const Sabor& s : sabores) {
            VendaItemPtr c = VendaItemStoreFactory::novo(s.produto, s.qtd, idVenda);
            c->setValorUnitario(s.preco);
            c->setComplementoItens(subItens(item.subItens, c->base.peek().id.value_or(QString())));
            copias.push_back(std::move(c));
        }
        VendaItemComposicaoStore::Campos cc;
        cc.base = BaseStoreFields();
        cc.idProduto = produto.base.id;
        cc.idVenda = idVenda;
        cc.descricao = produto.descricao;
        cc.descricaoUnidade = produto.prodUnidade->descricao;
        cc.casasDecimaisUnidade = produto.prodUnidade->numeroCasasDecimais.value_or(0);
        cc.idPontoImpressaoConfig = produto.pontoImpressao ? produto.pontoImpressao->base.id : std::nullopt;
        cc.itens = copias;
        cc.observacao = item.observacao;
        cc.qtd = 1;
        cc.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        auto composicao = std::make_shared<VendaItemComposicaoStore>(std::move(cc));
        // The list is passed by value, so the sorting inside does not change the order of the
        // flavours here, while the price changes do arrive, as the pointers are shared. Done
        // before the items enter the sale, so they go in with their final prices.
        calcularComposicao(item, copias);
        for (const VendaItemPtr& c : copias) {
            c->composicao = composicao;
            venda.adicionarItem(c);
        }
    }
}

// The flavours of one composition made to add up to the price the customer saw.
void PedidoCatalogoOnlineMenuDigitalService::calcularComposicao(const Itens& item, std::vector<std::shared_ptr<VendaItemStore>> sabores)
{
    if (sabores.empty()) return;
    const auto r2 = [](double v) { return DoubleExtension::toRound(v, 2); };
    double soma = 0;
    for (const VendaItemPtr& s : sabores) soma += s->valorUnitario.peek();
    // Prices 40.00, 50.00 and 61.00 have the mean 50.33 and the distances 10.33, 0.33 and 10.67,
    // so the order becomes 50.00, 40.00, 61.00. The flavour nearest the mean is corrected first.
    const double media = r2(soma / static_cast<double>(sabores.size()));
    // Stable, so flavours at the same distance keep the order the customer's item listed them in.
    std::stable_sort(sabores.begin(), sabores.end(), [media](const VendaItemPtr& a, const VendaItemPtr& b) {
        return std::abs(a->valorUnitario.peek() - media) < std::abs(b->valorUnitario.peek() - media);
    });
    // Every flavour carries the add-ons; they are charged about once for the composition.
    if (!sabores.front()->complementoItens().empty()) {
        double todos = 0;
        for (const VendaItemPtr& s : sabores) todos += s->valorComplementosTotal();
        double primeiro = 0;
        for (const ComplementoItemPtr& c : sabores.front()->complementoItens()) primeiro += c->preco.peek().value_or(0);
        const double excesso = r2(todos - primeiro);
        const VendaItemPtr& ultimo = sabores.back();
        if (!ultimo->complementoItens().empty() && ultimo->qtd.peek() != 0) {
            const ComplementoItemPtr& c = ultimo->complementoItens().back();
            // Dividing by the quantity turns the excess of the line into a unit price. The
            // rounding may leave a small remainder for the passes below.
            c->preco.setValue(r2(c->preco.peek().value_or(0) - excesso / ultimo->qtd.peek()));
        }
    }
    // How far the flavours are above the item's total; positive means too expensive. Rounding the
    // result again removes binary residue, which is what makes the comparisons with 0 below work.
    const auto diferenca = [&] {
        double total = 0;
        for (const VendaItemPtr& s : sabores) total += r2(s->valorTotalLiquido());
        return r2(r2(total) - item.total);
    };
    double diff = diferenca();
    // Fixed from the first difference, so the loop ends even if 0 is not reached: 7.45 allows 7
    // passes and 0.02 allows 3.
    const int passes = std::max(3, static_cast<int>(std::trunc(diff)));
    for (int p = 0; p < passes && diff != 0; ++p) {
        for (const VendaItemPtr& s : sabores) {
            // Zero or fewer decimals count as 2. With 2 the step is 1/100 and with 3 it is
            // 10/1000, so 0.01 either way; the 1e-9 keeps a product that falls just short of a
            // whole number from being cut down by trunc.
            const int casas = s->casasDecimaisUnidade.peek() <= 0 ? 2 : s->casasDecimaisUnidade.peek();
            const double escala = std::pow(10.0, casas);
            const double passo = std::trunc(0.01 * escala + 1e-9) / escala;
            // One step per flavour and the difference measured again at once, so the direction can
            // turn if a step overshoots. If each step moves the total by 0.01, a difference of
            // 0.02 is gone after the second flavour.
            s->setValorUnitario(s->valorUnitario.peek() + (diff > 0 ? -passo : passo));
            diff = diferenca();
            if (diff == 0) break;
        }
    }
}

// Uses none of this service's dependencies; the cancellation can also be made without it, through
// the class below.
void PedidoCatalogoOnlineMenuDigitalService::cancelarPedido(const QString& idCatalogoOnline)
{
    CancelamentoPedidoCatalogoOnline().cancelarPedido(idCatalogoOnline);
}

void CancelamentoPedidoCatalogoOnline::cancelarPedido(const QString& idCatalogoOnline)
{
    // An empty id would leave the path without an order, so no request is made.
    if (idCatalogoOnline.isEmpty()) return;
    // Stored encrypted: read through its repository.
    const QString token = ContaDigitalConfigLeitura::token();
    // Only the key and the account token travel; an empty token is still sent.
    CatalogoOnlineApi().deleteRequest(QStringLiteral("pedidos/") + segmentoPedido(idCatalogoOnline), nullptr,
                                      HttpHeaders{{QStringLiteral("contaDigitalToken"), token}});
}
