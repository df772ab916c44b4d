/*
 * Runs the delivery part of a sale: its status, fee, payment and iFood data, and the elapsed-time
 * text that counts from statusDataHora. Control goes through status: a change to it wakes a
 * reaction built in the constructor, which starts the clock or, on finalizado, stops it. An iFood
 * cancellation stops it too. While the clock runs, a shared ticker rewrites timeDisplay. The
 * factories build the nested parts and hand them over through Campos, with null for a part the DTO
 * lacks; toDto goes the opposite way.
 */
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "modules/pdv/submodules/venda/stores/texto_store.h"
#include "utilvano/extensions/date_time_extension.h"

namespace {
// Writes the enum's number, so renumbering the enumerators changes the text. A missing value is
// written as null, which keeps it apart from an enumerator worth 0.
template <typename E>
void enumIntDelivery(TextoStore& t, const char* n, const std::optional<E>& v)
{
    t.nome(n);
    if (v) t.value(static_cast<int>(*v));
    else t.null();
}
}  // namespace

std::optional<EnumDeliveryMomentoCobranca> VendaDeliveryPagamentoStore::setMomentoCobranca(
    std::optional<EnumDeliveryMomentoCobranca> v)
{
    action([&] { momentoCobranca.setValue(v); });
    return v;
}
std::optional<EnumDeliveryFormaPagamentoEntrega> VendaDeliveryPagamentoStore::setFormaPagamentoEntrega(
    std::optional<EnumDeliveryFormaPagamentoEntrega> v)
{
    action([&] { formaPagamentoEntrega.setValue(v); });
    return v;
}
double VendaDeliveryPagamentoStore::setTroco(double v)
{
    action([&] { troco.setValue(v); });
    return v;
}
std::optional<QString> VendaDeliveryPagamentoStore::setBandeiraCartao(std::optional<QString> v)
{
    action([&] { bandeiraCartao.setValue(v); });
    return v;
}
void VendaDeliveryPagamentoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    enumIntDelivery(t, "momentoCobranca", momentoCobranca());
    enumIntDelivery(t, "formaPagamentoEntrega", formaPagamentoEntrega());
    t.add("troco", troco()).add("bandeiraCartao", bandeiraCartao());
    t.end();
}

void VendaDeliveryTaxaEntregaStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("nome", nome()).add("valor", valor());
    t.end();
}

std::optional<QString> VendaDeliveryIFoodStore::setMotivoCancelamento(std::optional<QString> v)
{
    action([&] { motivoCancelamento.setValue(v); });
    return v;
}
void VendaDeliveryIFoodStore::setConsumidorSolicitouCancelamento()
{
    action([&] { consumidorSolicitouCancelamento.setValue(false); });
}
// Filled by position, so the values must keep the order in which VendaDeliveryIFood declares its
// members; two neighbours of the same type swapped would still compile.
VendaDeliveryIFood VendaDeliveryIFoodStore::toDto() const
{
    return VendaDeliveryIFood{id.peek(),
                              codigo.peek(),
                              motivoCancelamento.peek(),
                              consumidorSolicitouCancelamento.peek(),
                              canceladoPeloIFood.peek(),
                              agendado.peek(),
                              dataHoraInicioAgendamento.peek(),
                              dataHoraFinalAgendamento.peek()};
}
void VendaDeliveryIFoodStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("id", id()).add("codigo", codigo()).add("motivoCancelamento", motivoCancelamento());
    t.add("consumidorSolicitouCancelamento", consumidorSolicitouCancelamento()).add("canceladoPeloIFood", canceladoPeloIFood());
    t.add("agendado", agendado()).add("dataHoraInicioAgendamento", dataHoraInicioAgendamento());
    t.add("dataHoraFinalAgendamento", dataHoraFinalAgendamento());
    t.add("agendamentoDisplay", agendamentoDisplay()).add("agendamentoDisplayCompleto", agendamentoDisplayCompleto());
    t.end();
}

VendaDeliveryStore::VendaDeliveryStore(std::optional<EnumDeliveryPedidoStatus> s, std::optional<QDateTime> sdh)
    : VendaDeliveryStore(s, std::move(sdh), Campos{})
{
}

VendaDeliveryStore::VendaDeliveryStore(std::optional<EnumDeliveryPedidoStatus> s, std::optional<QDateTime> sdh, Campos c)
    : tipoEntrega(c.tipoEntrega), pagamento(std::move(c.pagamento)), status(s), statusDataHora(std::move(sdh)),
      taxaEntrega(std::move(c.taxaEntrega)), iFood(std::move(c.iFood)), idCatalogoOnline(std::move(c.idCatalogoOnline)),
      codigoCatalogoOnline(std::move(c.codigoCatalogoOnline))
{
    // The first text is the plain elapsed time; "Agora" comes with the timer.
    if (statusDataHora.peek())
        timeDisplay.setValue(DateTimeExtension::elapsedTimeDisplay(*statusDataHora.peek(), VendaTimers::now()));
    // Watches status. A change to finalizado stops the clock; a change to another value, or to
    // none, makes sure it runs. From emPreparo to saiuParaEntrega a running clock is left alone,
    // as playTimer returns at once; from finalizado back to aberto it starts anew.
    reacaoStatus_ = std::make_unique<Reaction<std::optional<EnumDeliveryPedidoStatus>>>(
        [this] { return status(); },
        [this](const std::optional<EnumDeliveryPedidoStatus>& novo) {
            if (novo == EnumDeliveryPedidoStatus::finalizado) pararTimer();
            else playTimer();
        });
    // Set up for the iFood part given at construction; one put into the field later is not watched
    // by this reaction.
    if (auto ifood = iFood.peek()) {
        // A weak pointer, so the reaction does not keep the part alive; once it is gone, lock()
        // gives null and the condition reads as not cancelled.
        std::weak_ptr<VendaDeliveryIFoodStore> fraco = ifood;
        reacaoCancelamento_ = std::make_unique<Reaction<bool>>(
            [fraco] {
                auto f = fraco.lock();
                return f && f->canceladoPeloIFood();
            },
            [this](const bool& cancelado) {
                // Acts in one direction: a cancellation taken back does not start the clock again.
                if (cancelado) pararTimer();
            });
    }
}

VendaDeliveryStore::~VendaDeliveryStore()
{
    // Both reactions go before the timer. They capture this, and the status one could otherwise
    // start a new timer after the old one was cancelled.
    reacaoStatus_.reset();
    reacaoCancelamento_.reset();
    pararTimer();
}

QString VendaDeliveryStore::textoDecorrido() const
{
    // Worked out afresh from the start time and the present time rather than by counting ticks, so
    // a late or missed tick does not make the text drift.
    return VendaDeliveryTextos::tempoDecorrido(statusDataHora.peek(), VendaTimers::now());
}

// Can be called repeatedly: with no timer it does nothing. The null it leaves in timer_ is what
// lets playTimer start again, and timeDisplay keeps its last text.
void VendaDeliveryStore::pararTimer()
{
    if (timer_) timer_->cancel();
    timer_.reset();
}

// Leaves statusDataHora as it is; to count from a new moment the caller also has to use
// setStatusDataHora.
std::optional<EnumDeliveryPedidoStatus> VendaDeliveryStore::setStatus(std::optional<EnumDeliveryPedidoStatus> v)
{
    action([&] { status.setValue(v); });
    return v;
}
std::optional<QDateTime> VendaDeliveryStore::setStatusDataHora(std::optional<QDateTime> v)
{
    action([&] { statusDataHora.setValue(v); });
    return v;
}
std::shared_ptr<VendaDeliveryTaxaEntregaStore> VendaDeliveryStore::setTaxaEntrega(std::shared_ptr<VendaDeliveryTaxaEntregaStore> v)
{
    action([&] { taxaEntrega.setValue(v); });
    return v;
}
std::optional<EnumDeliveryTipoEntrega> VendaDeliveryStore::setTipoEntrega(std::optional<EnumDeliveryTipoEntrega> v)
{
    action([&] { tipoEntrega.setValue(v); });
    return v;
}

// Returns early if the clock already runs, so the reaction and outside callers may both ask for it
// without adding a second callback. The text is set once right away so that it does not have to
// wait for the first tick.
void VendaDeliveryStore::playTimer()
{
    if (timer_) return;
    action([&] { timeDisplay.setValue(textoDecorrido()); });
    // One shared ticker for every clock on the desk.
    timer_ = VendaTimers::startCompartilhado(1000, [this] { timeDisplay.setValue(textoDecorrido()); });
}

void VendaDeliveryStore::stopTimer()
{
    action([&] { pararTimer(); });
}

// emitirNFCeDelivery and timeDisplay are not carried over, so a store rebuilt from this DTO starts
// with the flag false.
VendaDelivery VendaDeliveryStore::toDto() const
{
    VendaDelivery dto;
    dto.tipoEntrega = tipoEntrega.peek();
    if (const auto& p = pagamento.peek()) dto.pagamento = p->toDto();
    dto.status = status.peek();
    dto.statusDataHora = statusDataHora.peek();
    if (const auto& t = taxaEntrega.peek()) dto.taxaEntrega = t->toDto();
    if (const auto& f = iFood.peek()) dto.iFood = f->toDto();
    dto.idCatalogoOnline = idCatalogoOnline;
    dto.codigoCatalogoOnline = codigoCatalogoOnline;
    return dto;
}

void VendaDeliveryStore::appendText(std::string& out) const
{
    TextoStore t(out);
    enumIntDelivery(t, "tipoEntrega", tipoEntrega());
    t.nome("pagamento");
    if (const auto& p = pagamento()) p->appendText(out);
    else t.null();
    enumIntDelivery(t, "status", status());
    t.add("statusDataHora", statusDataHora());
    t.nome("taxaEntrega");
    if (const auto& tx = taxaEntrega()) tx->appendText(out);
    else t.null();
    t.nome("iFood");
    if (const auto& f = iFood()) f->appendText(out);
    else t.null();
    t.add("emitirNFCeDelivery", emitirNFCeDelivery());
    // The elapsed time is left out: it moves every second and is no edit of the sale.
    t.add("statusAguardandoConfirmacao", statusAguardandoConfirmacao()).add("statusEmAberto", statusEmAberto());
    t.add("statusEmPreparo", statusEmPreparo()).add("statusEmProntoParaRetirar", statusEmProntoParaRetirar());
    t.add("statusEmProntoParaEntregar", statusEmProntoParaEntregar()).add("statusEmSaiuParaEntrega", statusEmSaiuParaEntrega());
    t.add("statusEmFinalizado", statusEmFinalizado());
    t.end();
}

std::shared_ptr<VendaDeliveryStore> VendaDeliveryStoreFactory::fromDto(const std::optional<VendaDelivery>& dto)
{
    if (!dto) return nullptr;
    // Designated initializers must keep the order in which Campos declares its members. A missing
    // part comes back null from its factory and is stored as null.
    return std::make_shared<VendaDeliveryStore>(
        dto->status, dto->statusDataHora,
        VendaDeliveryStore::Campos{
            .tipoEntrega = dto->tipoEntrega,
            .pagamento = VendaDeliveryPagamentoStoreFactory::fromDto(dto->pagamento),
            .taxaEntrega = VendaDeliveryTaxaEntregaStoreFactory::fromDto(dto->taxaEntrega),
            .iFood = VendaDeliveryIFoodStoreFactory::fromDto(dto->iFood),
            .idCatalogoOnline = dto->idCatalogoOnline,
            .codigoCatalogoOnline = dto->codigoCatalogoOnline,
        });
}

std::shared_ptr<VendaDeliveryPagamentoStore> VendaDeliveryPagamentoStoreFactory::fromDto(
    const std::optional<VendaDeliveryPagamento>& dto)
{
    if (!dto) return nullptr;
    // troco leads here, while toDto lists it third: the constructor and the DTO order these values
    // differently.
    return std::make_shared<VendaDeliveryPagamentoStore>(dto->troco, dto->momentoCobranca, dto->formaPagamentoEntrega,
                                                         dto->bandeiraCartao);
}

std::shared_ptr<VendaDeliveryTaxaEntregaStore> VendaDeliveryTaxaEntregaStoreFactory::fromDto(
    const std::optional<VendaDeliveryTaxaEntrega>& dto)
{
    if (!dto) return nullptr;
    return std::make_shared<VendaDeliveryTaxaEntregaStore>(dto->nome, dto->valor);
}

std::shared_ptr<VendaDeliveryTaxaEntregaStore> VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntrega(const QString& nome,
                                                                                                   double valor)
{
    return std::make_shared<VendaDeliveryTaxaEntregaStore>(nome, valor);
}

std::shared_ptr<VendaDeliveryTaxaEntregaStore> VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntregaDto(const TaxaDeliveryDto& taxa)
{
    return fromTaxaEntrega(taxa.nome, taxa.valor);
}

std::shared_ptr<VendaDeliveryIFoodStore> VendaDeliveryIFoodStoreFactory::fromDto(const std::optional<VendaDeliveryIFood>& dto)
{
    if (!dto) return nullptr;
    // The constructor takes the end of the schedule before its start, unlike the DTO. Both have
    // the same type, as do the three flags, so a swap would compile unnoticed.
    return std::make_shared<VendaDeliveryIFoodStore>(dto->agendado, dto->canceladoPeloIFood, dto->codigo,
                                                     dto->consumidorSolicitouCancelamento, dto->dataHoraFinalAgendamento,
                                                     dto->dataHoraInicioAgendamento, dto->id, dto->motivoCancelamento);
}
