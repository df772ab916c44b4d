/*
 * Keeps an ordered list of table and tab cards in step with stored data. load() fetches the
 * settings and cards and swaps the whole list, while three listeners registered by the constructor
 * patch it when a sale, table or attendance is saved. A saved sale refreshes, empties or removes
 * its card, or gets a new one inserted in order. The listeners capture the controller, so
 * dispose() has to let go of them before it dies.
 */
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"

#include "modules/administrativo/config_mesas_comandas/stores/config_mesas_comandas_store.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"

MesasComandasController::MesasComandasController(Dependencias dependencias) : d_(std::move(dependencias))
{
    if (d_.mesasSalvas) d_.mesasSalvas->listenSaved([this](const MesaConfigDto& m) { aoSalvarMesa(m); });
    if (d_.vendasSalvas) d_.vendasSalvas->listenSaved([this](const VendaDto& v) { aoSalvarVenda(v); });
    if (d_.atendimentosSalvos) d_.atendimentosSalvos->listenSaved([this](const VendaAtendimentoDto& a) { aoSalvarAtendimento(a); });
}

MesasComandasController::~MesasComandasController() { dispose(); }

bool MesasComandasController::isMesa() const
{
    const auto& c = config_();
    return c && c->isMesa();
}

bool MesasComandasController::isComanda() const
{
    const auto& c = config_();
    return c && c->isComanda();
}

QString MesasComandasController::mesasOuComandasText() const
{
    // Without settings isMesa() and isComanda() are both false, so before the first load this
    // gives "Comandas".
    return isMesa() ? QStringLiteral("Mesas") : QStringLiteral("Comandas");
}

bool MesasComandasController::setLoading(bool value)
{
    action([&] { loading = value; });
    return value;
}

void MesasComandasController::load()
{
    try {
        const std::optional<ConfigMesasComandasDto> config = d_.configMesasComandas ? d_.configMesasComandas() : std::nullopt;
        if (!config) throw AppException(QStringLiteral("Configuração de mesas e comandas não encontrada."));
        // Zeroed first because getQtdPedidosComErro() leaves the count alone when there is no
        // counter or it throws.
        action([&] { qtdPedidosComErro = 0; });
        getQtdPedidosComErro();
        action([&] { config_ = ConfigMesasComandasStoreFactory::fromDto(*config); });
        std::vector<std::shared_ptr<MesaComandaStore>> novas;
        // Each new card is built before the list is touched, so a failing service call leaves the
        // old cards in place; config_ and the error count have already changed by then.
        for (const MesaComandaDto& dto : d_.service->load()) novas.push_back(MesaComandaStoreFactory::fromDto(dto));
        action([&] {
            for (const auto& antiga : mesasComandas.items()) antiga->dispose();
            mesasComandas.set(std::move(novas));
        });
    } catch (...) {
        setLoading(false);
        throw;
    }
    setLoading(false);
}

void MesasComandasController::getQtdPedidosComErro()
{
    if (!d_.contarPedidosComErro) return;
    try {
        const int n = d_.contarPedidosComErro();
        action([&] { qtdPedidosComErro = n; });
    } catch (const std::exception& e) {
        Logger::saveLogFile(e);
    }
}

void MesasComandasController::aoSalvarVenda(const VendaDto& venda)
{
    if (!venda.atendimento) return;
    const VendaAtendimentoDto& atendimento = *venda.atendimento;
    const QString idAtendimento = atendimento.base.id.value_or(QString());
    const std::optional<MesaComandaDto> fresco = d_.service->getById(idAtendimento);
    const QString idVenda = venda.base.id.value_or(QString());

    const auto& lista = mesasComandas.items();
    std::optional<std::size_t> indice;
    for (std::size_t i = 0; i < lista.size() && !indice; ++i) {
        const MesaComandaStore& e = *lista[i];
        // A free card matches only by table and an occupied one only by sale id, so a sale for
        // table 5 cannot take over a card of table 5 that holds another sale.
        if (!e.atendimento()) {
            const auto& m = e.mesa.peek();
            // Ids are optionals and two empty ones compare equal, so idMesa must be set first;
            // otherwise a tab's sale could land on a table without an id.
            if (m && atendimento.idMesa && m->base.id == atendimento.idMesa) indice = i;
        } else if (e.venda.peek() && e.venda.peek()->idVenda == idVenda) {
            indice = i;
        }
    }

    if (indice) {
        // A copy of the pointer, since removeAt() drops the list's own and the entry is still
        // needed for dispose().
        const std::shared_ptr<MesaComandaStore> entrada = lista[*indice];
        const bool encerrada = venda.dataHoraFinalizada || venda.base.dataHoraDeletado;
        if (!encerrada) {
            if (!fresco) return;  // nothing fresher to take over
            const auto outro = MesaComandaStoreFactory::fromDto(*fresco);
            // The data goes into the existing entry, so pointers to the card stay valid; the
            // temporary store is only a carrier and is disposed at once.
            entrada->atualizarTodosDados(*outro);
            outro->dispose();
        } else if (!entrada->mesa.peek()) {
            action([&] { mesasComandas.removeAt(*indice); });
            entrada->dispose();
        } else {
            // A table's card outlives its sale and becomes free again, while an entry without a
            // table has no reason to stay and is removed above.
            action([&] { entrada->venda = nullptr; });
        }
        return;
    }
    if (fresco) {
        inserirNoLugar(MesaComandaStoreFactory::fromDto(*fresco));
        return;
    }
    throw AppException(QStringLiteral("Atendimento não encontrado.\nAtendimento: ") + idAtendimento);
}

// Relies on the list already being sorted by compararMesaComanda(). With cards 1, 3 and 5, a new 4
// passes 1 and 3 and goes in at index 2, before 5; a 6 passes them all and is appended.
void MesasComandasController::inserirNoLugar(std::shared_ptr<MesaComandaStore> nova)
{
    const auto& lista = mesasComandas.items();
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const int c = lista[i]->compararMesaComanda(*nova);
        if (c == 0) {
            // Another sale already holds this place.
            nova->dispose();
            return;
        }
        if (c > 0) {
            action([&] { mesasComandas.modify([&](auto& v) { v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), nova); }); });
            return;
        }
    }
    action([&] { mesasComandas.add(std::move(nova)); });
}

void MesasComandasController::aoSalvarMesa(const MesaConfigDto& mesa)
{
    for (const auto& e : mesasComandas.items()) {
        const auto& m = e->mesa.peek();
        if (m && m->base.id == mesa.base.id) {
            e->setMesa(MesaConfigStoreFactory::fromDto(mesa));
            return;
        }
    }
}

void MesasComandasController::aoSalvarAtendimento(const VendaAtendimentoDto& atendimento)
{
    for (const auto& e : mesasComandas.items()) {
        const auto a = e->atendimento();
        if (a && a->base.id == atendimento.base.id) {
            action([&] { a->setEmFechamento(atendimento.emFechamento); });
            return;
        }
    }
}

void MesasComandasController::dispose()
{
    // The destructor calls this too, so a second call must do nothing.
    if (disposed_) return;
    disposed_ = true;
    for (const auto& e : mesasComandas.items()) e->dispose();
    action([&] { mesasComandas.set({}); });
    if (d_.mesasSalvas) d_.mesasSalvas->disposeListenSaved();
    if (d_.vendasSalvas) d_.vendasSalvas->disposeListenSaved();
    if (d_.atendimentosSalvos) d_.atendimentosSalvos->disposeListenSaved();
}
