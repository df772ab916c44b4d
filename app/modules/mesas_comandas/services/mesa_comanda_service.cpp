/*
 * Reads the cards, closes and reopens attendances, and brings shared sales up to date with the
 * centralised base. In the coroutines, database and network work goes through `Background::run`,
 * while questions and store changes happen between the awaits. Closing and reopening reach the
 * terminal service first, then the sale, and the attendance flag last. The cloud check compares
 * versions; on a stale answer the fresh records are stored locally, then copied into the open
 * stores.
 */
#include "modules/mesas_comandas/services/mesa_comanda_service.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_pos_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"

namespace {

template <typename T>
nlohmann::ordered_json ouNulo(const std::optional<T>& v)
{
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QString>) return v->toStdString();
    else return *v;
}

}  // namespace

MesaComandaService::MesaComandaService(Dependencias dependencias) : d_(std::move(dependencias))
{
    if (!d_.terminais) d_.terminais = [] { return OrdemPagamentoConfigPosRepositoryLocal::getAll(); };
}

// Read at each call, so a changed setting takes effect at the next query. There is no default
// mode: a missing source, a missing configuration and a disabled one all throw.
bool MesaComandaService::modoMesas() const
{
    const std::optional<ConfigMesasComandasDto> config = d_.configMesasComandas ? d_.configMesasComandas() : std::nullopt;
    if (!config) throw AppException(QStringLiteral("Não foi encontrada nenhuma configuração."));
    if (!config->habilitado) throw AppException(QStringLiteral("Configuração de mesas e comandas não está habilitada."));
    return config->tipoAtendimento == EnumTipoAtendimentoConfig::mesas;
}

std::vector<MesaComandaDto> MesaComandaService::consultar(const QStringList& idsAtendimento)
{
    if (modoMesas()) return d_.repository->getVendasAtendimentosMesasSimples(idsAtendimento);
    return d_.repository->getVendasAtendimentosComandasSimples(idsAtendimento);
}

std::vector<MesaComandaDto> MesaComandaService::load() { return consultar({}); }

// None when the attendance is no longer open, because the query leaves out finished and deleted
// sales, or when it belongs to the other mode.
std::optional<MesaComandaDto> MesaComandaService::getById(const QString& idAtendimento)
{
    std::vector<MesaComandaDto> rows = consultar({idAtendimento});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<MesaComandaDto> MesaComandaService::getByIds(const QStringList& idsAtendimento)
{
    // To the repository an empty list means no filter, so passing it on would answer a refresh of
    // no cards with the whole grid.
    if (idsAtendimento.isEmpty()) {
        modoMesas();  // the settings are still checked first
        return {};
    }
    return consultar(idsAtendimento);
}

std::optional<VendaDto> MesaComandaService::getVendaById(const QString& idVenda) { return d_.vendaRepository->getById(idVenda); }

MesaConfigDto MesaComandaService::atualizarMesa(const MesaConfigDto& mesa)
{
    MesaConfigDto record = mesa;
    return d_.mesaConfigService->saveOrUpdate(record);
}

// Expects an order that was already sent; it is added to this function's own copy of the sale.
VendaDto MesaComandaService::salvarComOrdem(VendaDto venda, const VendaOrdemPagamentoDto& ordem)
{
    venda.ordensPagamento.push_back(ordem);
    try {
        return d_.vendaService->saveOrUpdate(venda);
    } catch (const std::exception& falha) {
        // The terminal already shows the order: take it back, or nothing here would ever know it.
        Logger::saveLogFile(falha);
        // Has its own try block so that a failed cancellation is logged without replacing the
        // save's exception: once the inner handler has ended, `throw` rethrows the outer one.
        try {
            d_.ordemPagamentoApi->cancelarOrdemPagamento(ordem.idOrdemPagamento);
        } catch (const std::exception& cancelamento) {
            Logger::saveLogFile(cancelamento);
        }
        throw;
    }
}

// `record.emFechamento` is the state wanted, not the one stored. An empty result means that the
// change was given up before anything was sent or written; otherwise the attendance comes back as
// stored.
QCoro::Task<std::optional<VendaAtendimentoDto>> MesaComandaService::updateEmFechamento(VendaAtendimentoDto record,
                                                                                         PerguntasFechamento perguntas)
{
    const QString idVenda = record.idVenda.value_or(QString());
    auto servicoVenda = d_.vendaService;
    std::optional<VendaDto> salva;

    if (record.emFechamento) {
        // A confirmation that is not supplied counts as a yes, here and in the reopening. The
        // terminal choice is different: with terminals registered and no way to choose, the
        // closing is given up.
        const bool confirmado = perguntas.confirmarFechamento ? co_await perguntas.confirmarFechamento() : true;
        if (!confirmado) co_return std::nullopt;
        const std::optional<VendaDto> venda = co_await Background::run([servicoVenda, idVenda] { return servicoVenda->getById(idVenda); });
        auto listar = d_.terminais;
        const std::vector<OrdemPagamentoConfigPosDto> terminais = co_await Background::run([listar] { return listar(); });
        if (!terminais.empty()) {
            if (!perguntas.escolherTerminal) co_return std::nullopt;
            const std::optional<OrdemPagamentoConfigPosDto> pos = co_await perguntas.escolherTerminal(terminais);
            if (!pos) co_return std::nullopt;
            // Ignoring closes the attendance without an order, unlike an empty choice, which gives
            // up the closing. An idPos of 0 or an id such as "ignorar" in any letter case selects
            // it, and so does a sale not found in the database.
            const bool ignorar = pos->idPos == 0 || pos->id.toUpper() == QStringLiteral("IGNORAR") || !venda;
            if (!ignorar) {
                auto api = d_.ordemPagamentoApi;
                if (!api) throw AppException(QStringLiteral("O envio de ordens de pagamento ainda não está disponível."));
                const OrdemPagamentoConfigPosDto terminal = *pos;
                const VendaDto vendaAtual = *venda;
                const int numero = co_await Background::run([api, vendaAtual, terminal] { return api->enviarOrdemPagamento(vendaAtual, terminal); });
                // The service has no lookup by sale: should the save below never happen, this line
                // is how the order on the terminal is found and withdrawn.
                Logger::saveLogFile(QStringLiteral("Ordem de pagamento %1 enviada ao POS \"%2\" (venda %3).")
                                        .arg(numero)
                                        .arg(terminal.nome, venda->base.id.value_or(QString())),
                                    QString(), true);
                const VendaOrdemPagamentoDto ordem =
                    VendaOrdemPagamentoDto::novo({}, numero, venda->base.id, EnumStatusOrdemPagamento::pendente, terminal.nome);
                // The lambda holds `this`, so the service must live until the save has ended. When
                // the callback after it runs, the order is stored but the attendance flag is not
                // yet.
                salva = co_await Background::run([this, vendaAtual, ordem] { return salvarComOrdem(vendaAtual, ordem); });
                if (perguntas.onOrdemPagamentoCompleted) co_await perguntas.onOrdemPagamentoCompleted(ordem);
            }
        }
    } else {
        std::optional<VendaDto> venda = co_await Background::run([servicoVenda, idVenda] { return servicoVenda->getById(idVenda); });
        if (venda) {
            const bool confirmado = perguntas.confirmarReabertura ? co_await perguntas.confirmarReabertura(*venda) : true;
            if (!confirmado) co_return std::nullopt;
            auto api = d_.ordemPagamentoApi;
            // One cancellation and one save per pending order: those done before a failure stay done.
            for (std::size_t i = 0; i < venda->ordensPagamento.size(); ++i) {
                // Goes by index because `venda` is replaced by the saved sale after each round, so
                // that the next save starts from the new version; the saved sale must keep its
                // orders in the same sequence. With pending, cancelled, pending, orders 0 and 2
                // are cancelled and the sale is saved twice.
                if (venda->ordensPagamento[i].status != EnumStatusOrdemPagamento::pendente) continue;
                VendaDto atual = *venda;
                salva = co_await Background::run([api, servicoVenda, atual, i]() mutable {
                    VendaOrdemPagamentoDto& ordem = atual.ordensPagamento[i];
                    // The service is asked first: if it fails, the stored sale still has the order
                    // as pending and a new attempt meets it again.
                    api->cancelarOrdemPagamento(ordem.idOrdemPagamento);
                    ordem.status = EnumStatusOrdemPagamento::cancelada;
                    ordem.base.dataHoraDeletado = QDateTime::currentDateTime();
                    return servicoVenda->saveOrUpdate(atual);
                });
                venda = salva;
            }
        }
    }

    // The sale save raised the attendance's version: store the flag over that one.
    if (salva && salva->atendimento) record.versao = salva->atendimento->versao;
    // Comes last, so a failure above leaves the stored flag as it was. If the record came with
    // version 4 and the sale save raised the attendance to 5, it goes out with 5; without a sale
    // save it keeps its own version.
    auto atendimentos = d_.vendaAtendimentoService;
    const VendaAtendimentoDto gravado = co_await Background::run([atendimentos, record] { return atendimentos->updateEmFechamento(record); });
    co_return gravado;
}

// False means just that the base answered with LockedException, the sign of a stale version. Other
// failures pass to the caller, so a lost connection is not taken for stale data. With the
// centralised base off, the answer is true without a request.
bool MesaComandaService::validarVersoesCloud(const std::optional<VendaAtendimentoDto>& atendimento, const std::optional<MesaConfigDto>& mesa,
                                             const std::optional<VendaDto>& venda)
{
    if (!BaseCentralizadaContext::ativada()) return true;
    // All seven keys are sent in each request. A free table at version 3 gives its id and the 3,
    // and null for the other five.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["idMesa"] = mesa ? ouNulo(mesa->base.id) : nullptr;
    corpo["idComanda"] = atendimento ? ouNulo(atendimento->idComanda) : nullptr;
    corpo["versaoMesa"] = mesa ? nlohmann::ordered_json(mesa->versao) : nullptr;
    corpo["idVenda"] = venda ? ouNulo(venda->base.id) : nullptr;
    corpo["versaoVenda"] = venda ? nlohmann::ordered_json(venda->versao) : nullptr;
    corpo["idVendaAtendimento"] = atendimento ? ouNulo(atendimento->base.id) : nullptr;
    corpo["versaoVendaAtendimento"] = atendimento ? nlohmann::ordered_json(atendimento->versao) : nullptr;
    try {
        BaseCentralizadaApi().post(QStringLiteral("helpers/validar/versoes/mesa-venda-atendimento"), corpo);
    } catch (const LockedException&) {
        return false;
    }
    return true;
}

IVendaSincConsulta& MesaComandaService::vendaSinc() const
{
    if (!d_.vendaSinc) throw AppException(QStringLiteral("A sincronização dos atendimentos com a base centralizada não está disponível."));
    return *d_.vendaSinc;
}

IMesaConfigSincConsulta& MesaComandaService::mesaConfigSinc() const
{
    if (!d_.mesaConfigSinc)
        throw AppException(QStringLiteral("A sincronização dos atendimentos com a base centralizada não está disponível."));
    return *d_.mesaConfigSinc;
}

// Preparation comes before the first write, so a sale refused there leaves the local one
// untouched. A sale opened on another device may be new here, hence the choice between update and
// insert.
void MesaComandaService::guardarVendaAberta(VendaDto& venda)
{
    vendaSinc().antesDeSalvar(venda);
    if (venda.base.id && d_.vendaRepository->dataExists(venda.base.id)) d_.vendaRepository->update(venda, true);
    else d_.vendaRepository->save(venda, true);
}

// The sale is looked for by its own id, then by the tab if no table is given, then by the table;
// the first one found is kept. What is not found comes back as it was given.
VersoesAtualizadas MesaComandaService::buscarVersoesAtualizadasCloud(const std::optional<VendaAtendimentoDto>& atendimento,
                                                                     const std::optional<MesaConfigDto>& mesa,
                                                                     const std::optional<VendaDto>& venda)
{
    std::optional<VendaDto> buscada;
    std::optional<MesaConfigDto> mesaBuscada;
    // A sale without a creation date or an id is not asked for by id; the lookups below can then
    // find one that another device opened on the same tab or table.
    if (venda && venda->base.dataHoraCriado && venda->base.id) {
        VendaDto v = vendaSinc().getById(*venda->base.id);
        vendaSinc().antesDeSalvar(v);
        d_.vendaRepository->update(v, true);
        buscada = std::move(v);
    }
    if (!buscada && !mesa && atendimento && atendimento->idComanda) {
        if (std::optional<VendaDto> v = vendaSinc().getByIdComanda(*atendimento->idComanda)) {
            guardarVendaAberta(*v);
            buscada = std::move(v);
        }
    }
    if (mesa && mesa->base.id) {
        MesaConfigDto m = mesaConfigSinc().getById(*mesa->base.id);
        d_.mesaConfigRepository->update(m, true);
        mesaBuscada = std::move(m);
        if (!buscada) {
            if (std::optional<VendaDto> v = vendaSinc().getByIdMesa(*mesa->base.id)) {
                guardarVendaAberta(*v);
                buscada = std::move(v);
            }
        }
    }
    if (buscada) {
        // The stored child rows, as every later read sees them.
        if (std::optional<VendaDto> relida = d_.vendaRepository->getById(buscada->base.id, true)) buscada = std::move(relida);
    }

    VersoesAtualizadas out;
    out.atendimento = buscada && buscada->atendimento ? buscada->atendimento : atendimento;
    out.mesa = mesaBuscada ? mesaBuscada : mesa;
    out.venda = buscada ? buscada : venda;
    return out;
}

// Any of the three may be null. On stale versions the given stores are overwritten with the fresh
// records, and a return without an exception lets the caller go on with them.
QCoro::Task<void> MesaComandaService::validarComCloud(std::shared_ptr<MesaComandaStore> entrada, std::shared_ptr<VendaAtendimentoStore> atendimento,
                                                      std::shared_ptr<VendaStore> venda)
{
    std::optional<VendaAtendimentoDto> a;
    std::optional<MesaConfigDto> m;
    std::optional<VendaDto> v;
    // Copies the stores into plain records, which the background lambdas capture by value instead
    // of reading the stores themselves. It runs again before the download, as the stores may have
    // changed during the first await; the resets clear the earlier copy.
    const auto registros = [&] {
        m.reset();
        if (entrada && entrada->mesa.peek()) m = entrada->mesa.peek()->toDto();
        a.reset();
        if (atendimento) a = atendimento->toDto();
        v.reset();
        if (venda) v = venda->toDto();
    };
    registros();
    const bool atual = co_await Background::run([this, a, m, v] { return validarVersoesCloud(a, m, v); });
    if (atual) co_return;

    // Kept before the table is replaced: just a change from unblocked to blocked throws, while a
    // table that was already blocked passes.
    const bool bloqueadaAntes = entrada && entrada->mesa.peek() && entrada->mesa.peek()->bloqueada();
    registros();
    const VersoesAtualizadas novos = co_await Background::run([this, a, m, v] { return buscarVersoesAtualizadasCloud(a, m, v); });

    // The card gets the table before the exception, so it holds the new blocking; the attendance
    // and sale stores are then left as they were.
    if (entrada && novos.mesa) {
        entrada->setMesa(MesaConfigStoreFactory::fromDto(*novos.mesa));
        if (!bloqueadaAntes && novos.mesa->bloqueada) throw AppException(QStringLiteral("A mesa foi bloqueada por outro dispositivo."));
    }
    if (atendimento && novos.atendimento) {
        atendimento->copyWith(*VendaAtendimentoStoreFactory::fromDto(*novos.atendimento));
        if (entrada) entrada->setAtendimento(atendimento);
    }
    // The stores are updated before the two checks, so they already hold the finished or deleted
    // state when the exception arrives. With both dates set, the finished message wins.
    if (venda && novos.venda) {
        const VendaStorePtr nova = VendaStoreFactory::fromDto(novos.venda);
        venda->copyWith(*nova);
        if (entrada) action([&] { entrada->venda = VendaAtendimentoSimpleStoreFactory::fromVenda(*venda); });
        if (venda->dataHoraFinalizada.peek()) throw AppException(QStringLiteral("A venda foi finalizada por outro dispositivo."));
        if (venda->base.peek().dataHoraDeletado) throw AppException(QStringLiteral("A venda foi excluída por outro dispositivo."));
    }
}
