/*
 * Runs the operator's actions on the grid as coroutines: opening a sale, closing or reopening a
 * bill, locking a table and printing. Dialogs and pages are reached through ui(), and direct
 * storage reads and writes go through Background::run with copied arguments. Actions that open a
 * page wait for it to close and then call load(), since the cards may be out of date. Bill and
 * lock changes first pass validarComCloud(), then flip the flag in the store, and flip it back if
 * saving fails or the operator stops.
 */
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"

#include <algorithm>

namespace {

// Both sides of a search go through this, so " a12 " typed by the operator finds the card "A12".
QString normalizado(const QString& s) { return s.trimmed().toUpper(); }

std::optional<QString> idAtendimentoDe(const MesaComandaStore& e)
{
    const auto a = e.atendimento();
    return a ? a->base.id : std::nullopt;
}

}  // namespace

bool MesasComandasController::podeFinalizarAtendimentos() const
{
    if (!isComanda()) return false;
    const std::optional<OperadorDto> op = operador();
    return !op || op->funcao == EnumFuncaoOperador::admin || op->funcao == EnumFuncaoOperador::caixa;
}

IMesasComandasUi& MesasComandasController::ui() const
{
    // Each action that needs a dialog or page fails here until setUi() has been given a screen.
    if (!ui_) throw AppException(QStringLiteral("A tela de mesas e comandas não está aberta."));
    return *ui_;
}

void MesasComandasController::recarregarDepoisDeFalha()
{
    // A reload error is only logged, because the caller is about to rethrow the failure that led
    // here and that one must reach the screen.
    try {
        load();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e);
    }
}

// Gives its results through the two references, which are written after suspensions, so the caller
// must keep both targets alive until the task ends. `entrada` stays null when a tab has no card
// yet; `venda` is then a new sale built from the tab's registration.
QCoro::Task<void> MesasComandasController::localizarAtendimento(QString texto, std::shared_ptr<MesaComandaStore>& entrada,
                                                                std::shared_ptr<VendaStore>& venda)
{
    texto = normalizado(texto);
    const auto procurar = [this](const QString& t) -> std::shared_ptr<MesaComandaStore> {
        for (const auto& e : mesasComandas.items())
            if (normalizado(e->identificador()) == t) return e;
        return nullptr;
    };
    // The text is tried as typed before its numeric form, so a card really named "007" wins over
    // card 7. If there is none, "007" parses to 7 and the second search looks for "7"; "12A" is no
    // number and is simply searched again unchanged.
    entrada = procurar(texto);
    bool numero = false;
    const qint64 n = texto.toLongLong(&numero);
    if (numero) texto = QString::number(n);
    if (!entrada) entrada = procurar(texto);

    if (!entrada) {
        // In table mode each table is expected to have a card, so no match is an error. A tab may
        // exist only in its registration, which is looked up next by number, with 0 standing in
        // for text that is not a number.
        if (isMesa()) throw AppException(QStringLiteral("Mesa não encontrada."));
        auto comandas = d_.comandaConfigService;
        const qint64 numeroComanda = numero ? n : 0;
        std::optional<ComandaConfigDto> comanda;
        if (comandas) comanda = co_await Background::run([comandas, numeroComanda] { return comandas->getByNumero(numeroComanda); });
        if (!comanda) throw AppException(QStringLiteral("Comanda não encontrada."));
        venda = d_.vendaAtendimentoService->montarVendaComAtendimento(std::nullopt, comanda->base.id, QString::number(comanda->numero));
    } else {
        const auto mesa = entrada->mesa.peek();
        if (mesa && mesa->bloqueada()) throw AppException(QStringLiteral("Não é possível acessar uma mesa bloqueada."));
        const auto parte = entrada->venda.peek();
        // A table card without a sale is free: a new sale is built for that table. An entry with
        // neither sale nor table has nothing to open.
        if (!parte) {
            if (!mesa) throw AppException(QStringLiteral("Mesa não encontrada."));
            venda = d_.vendaAtendimentoService->montarVendaComAtendimento(mesa->base.id, std::nullopt, QString::number(mesa->numero()));
        } else {
            // The sale is read again by id because the card may hold older data. The lambda takes
            // its own copies of the service pointer and the id, so the background work does not
            // touch the controller or the card.
            auto service = d_.service;
            const QString idVenda = parte->idVenda;
            const std::optional<VendaDto> lida = co_await Background::run([service, idVenda] { return service->getVendaById(idVenda); });
            // The card outlived its sale (deleted or moved meanwhile): the reload shows what is left.
            if (!lida) throw AppException(QStringLiteral("Atendimento não encontrado."));
            venda = VendaStoreFactory::fromDto(lida);
            if (venda->tipoVenda.peek() != EnumTipoVenda::atendimento) throw AppException(QStringLiteral("Tipo de venda inválida."));
        }
    }
    // Comes last because it needs the sale found or built above, and runs for new and existing
    // sales alike. A failure here stops the caller before the sale screen opens.
    auto validando = d_.service->validarComCloud(entrada, venda->atendimento.peek(), venda);
    co_await std::move(validando);
}

QCoro::Task<void> MesasComandasController::buscarMesaComandaOuAtendimentoAvulso(QString texto)
{
    std::exception_ptr falha;
    try {
        IMesasComandasUi& tela = ui();
        // Heap slots shared with the lambda: localizarAtendimento() holds references into them
        // while it is suspended, and the results are read here once the progress dialog is done.
        auto entrada = std::make_shared<std::shared_ptr<MesaComandaStore>>();
        auto venda = std::make_shared<std::shared_ptr<VendaStore>>();
        auto carregando = tela.emProgresso(QStringLiteral("Carregando atendimento..."), [this, texto, entrada, venda]() -> QCoro::Task<void> {
            return localizarAtendimento(texto, *entrada, *venda);
        });
        co_await std::move(carregando);
        // Read only after the search has filled the slot. A tab opened from its registration has
        // no entry, so the status is empty, yet it is still passed on as known to be empty.
        const std::optional<EnumStatusMesaComanda> status = *entrada ? std::optional((*entrada)->status()) : std::nullopt;
        auto aberta = ui().abrirPdv(*venda, status, true);
        co_await std::move(aberta);
    } catch (...) {
        falha = std::current_exception();
    }
    // The reload comes before the rethrow, so the grid already shows the current cards when the
    // screen reports the error, for instance after a sale was deleted elsewhere.
    if (falha) {
        recarregarDepoisDeFalha();
        std::rethrow_exception(falha);
    }
    load();
}

QCoro::Task<void> MesasComandasController::fazerPedidoAvulso()
{
    auto pedindo = ui().pedirAtendimentoAvulso(mesasComandas.items());
    const QString identificador = co_await std::move(pedindo);
    // Leaving the dialog or typing only spaces ends the action here, with nothing created and no
    // reload.
    if (identificador.trimmed().isEmpty()) co_return;
    auto venda = std::make_shared<std::shared_ptr<VendaStore>>();
    // This lambda is itself a coroutine, and its captures live in the function object rather than
    // in the coroutine frame. emProgresso() must therefore keep `operacao` alive until the task it
    // returns has finished.
    auto criando = ui().emProgresso(QStringLiteral("Criando atendimento..."), [this, identificador, venda]() -> QCoro::Task<void> {
        auto atendimentos = d_.vendaAtendimentoService;
        const bool livre = co_await Background::run(
            [atendimentos, identificador] { return atendimentos->verificaIdentificadorDisponivelAtendimentoAvulso(identificador); });
        // Checked before the sale is built, so two walk-ins do not share an identifier. The
        // exception leaves through emProgresso(), and the side menu and sale screen are not
        // touched.
        if (!livre) throw AppException(QStringLiteral("Identificador \"%1\" já está sendo utilizado.").arg(identificador));
        *venda = atendimentos->montarVendaComAtendimento(std::nullopt, std::nullopt, identificador);
    });
    co_await std::move(criando);
    ui().fecharMenuLateral();
    auto aberta = ui().abrirPdv(*venda, std::nullopt, false);
    co_await std::move(aberta);
    load();
}

QCoro::Task<void> MesasComandasController::finalizarComandas()
{
    // Refuses attendants and also table mode, since podeFinalizarAtendimentos() requires tabs.
    if (!podeFinalizarAtendimentos()) throw AppException(QStringLiteral("Operação não permitida para o operador atendente."));
    auto aberta = ui().abrirFinalizarComandas();
    co_await std::move(aberta);
    load();
}

QCoro::Task<std::shared_ptr<VendaAtendimentoStore>> MesasComandasController::fecharConta(std::shared_ptr<MesaComandaStore> entrada)
{
    const auto atendimento = entrada->atendimento();
    if (!atendimento) throw AppException(QStringLiteral("Atendimento não encontrado."));
    auto validando = d_.service->validarComCloud(entrada, atendimento);
    co_await std::move(validando);
    // Set before toDto() below, so the record handed to the service is taken from the store in its
    // new state. Each way out without a saved record has to undo it.
    action([&] { atendimento->setEmFechamento(true); });
    try {
        IMesasComandasUi* tela = &ui();
        PerguntasFechamento perguntas;
        perguntas.confirmarFechamento = [tela]() {
            return tela->confirmar(QStringLiteral("Fechar conta"),
                                   QStringLiteral("Enquanto o atendimento estiver fechado, nenhum item poderá ser inserido."),
                                   QStringLiteral("Fechar conta"));
        };
        perguntas.escolherTerminal = [tela](const std::vector<OrdemPagamentoConfigPosDto>& terminais) { return tela->escolherTerminal(terminais); };
        const std::optional<QString> idAtendimento = atendimento->base.id;
        // Cards are looked up by attendance id when the order arrives instead of using `entrada`,
        // because a reload during the wait may have replaced the entry with a new object.
        perguntas.onOrdemPagamentoCompleted = [this, idAtendimento](const VendaOrdemPagamentoDto& ordem) -> QCoro::Task<void> {
            for (const auto& e : mesasComandas.items())
                if (idAtendimentoDe(*e) == idAtendimento) action([&] { e->ordemPagamento = VendaOrdemPagamentoStoreFactory::fromDto(ordem); });
            co_return;
        };
        auto gravando = d_.service->updateEmFechamento(atendimento->toDto(), std::move(perguntas));
        const std::optional<VendaAtendimentoDto> gravado = co_await std::move(gravando);
        if (gravado) co_return VendaAtendimentoStoreFactory::fromDto(*gravado);
    } catch (...) {
        action([&] { atendimento->setEmFechamento(false); });
        throw;
    }
    // No record means the operator stopped: the flag goes back and the caller receives the same
    // store it started with. After a save it receives a new store built from the stored record.
    action([&] { atendimento->setEmFechamento(false); });
    co_return atendimento;
}

// Mirror of fecharConta(): the flag goes to false before saving and back to true on failure or
// refusal.
QCoro::Task<std::shared_ptr<VendaAtendimentoStore>> MesasComandasController::reabrirConta(std::shared_ptr<MesaComandaStore> entrada)
{
    const auto atendimento = entrada->atendimento();
    if (!atendimento) throw AppException(QStringLiteral("Atendimento não encontrado."));
    auto validando = d_.service->validarComCloud(entrada, atendimento);
    co_await std::move(validando);
    action([&] { atendimento->setEmFechamento(false); });
    try {
        IMesasComandasUi* tela = &ui();
        PerguntasFechamento perguntas;
        // Up to two questions, and both must be accepted. With one paid and one pending order the
        // second question is asked; with only paid orders the first answer decides. Refusing
        // either returns false.
        perguntas.confirmarReabertura = [tela](const VendaDto& venda) -> QCoro::Task<bool> {
            auto reabrir = tela->confirmar(QStringLiteral("Reabrir conta"), QStringLiteral("A conta está em fechamento. Deseja reabrir a conta?"),
                                           QStringLiteral("Reabrir conta"));
            if (!co_await std::move(reabrir)) co_return false;
            const bool pendente = std::any_of(venda.ordensPagamento.begin(), venda.ordensPagamento.end(),
                                              [](const VendaOrdemPagamentoDto& o) { return o.status == EnumStatusOrdemPagamento::pendente; });
            if (!pendente) co_return true;
            auto excluir = tela->confirmar(QStringLiteral("Excluir ordem de pagamento"),
                                           QStringLiteral("O atendimento possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento?"),
                                           QStringLiteral("Excluir"));
            co_return co_await std::move(excluir);
        };
        auto gravando = d_.service->updateEmFechamento(atendimento->toDto(), std::move(perguntas));
        const std::optional<VendaAtendimentoDto> gravado = co_await std::move(gravando);
        if (gravado) {
            const std::optional<QString> id = atendimento->base.id;
            // The payment order is cleared from the cards only once the reopening is stored, so a
            // refusal or failure leaves it showing.
            for (const auto& e : mesasComandas.items())
                if (idAtendimentoDe(*e) == id) action([&] { e->ordemPagamento = nullptr; });
            co_return VendaAtendimentoStoreFactory::fromDto(*gravado);
        }
    } catch (...) {
        action([&] { atendimento->setEmFechamento(true); });
        throw;
    }
    action([&] { atendimento->setEmFechamento(true); });
    co_return atendimento;
}

QCoro::Task<std::shared_ptr<MesaConfigStore>> MesasComandasController::salvarBloqueio(std::shared_ptr<MesaComandaStore> entrada, bool bloqueada)
{
    // Declared outside the try so that the handler can reach it. The missing-table error is thrown
    // inside, which is why the handler tests the pointer before restoring the flag.
    const auto mesa = entrada->mesa.peek();
    try {
        if (!mesa) throw AppException(QStringLiteral("Mesa não encontrada."));
        action([&] { mesa->setBloqueada(bloqueada); });
        auto service = d_.service;
        // A plain copy taken after the flag changed: the background thread saves this record and
        // never reads the store the screen is using.
        const MesaConfigDto registro = mesa->toDto();
        const MesaConfigDto salva = co_await Background::run([service, registro] { return service->atualizarMesa(registro); });
        co_return MesaConfigStoreFactory::fromDto(salva);
    } catch (...) {
        if (mesa) action([&] { mesa->setBloqueada(!bloqueada); });
        throw;
    }
}

QCoro::Task<std::shared_ptr<MesaConfigStore>> MesasComandasController::bloquearMesa(std::shared_ptr<MesaComandaStore> entrada)
{
    auto validando = d_.service->validarComCloud(entrada);
    co_await std::move(validando);
    if (isComanda()) throw AppException(QStringLiteral("Não é possível bloquear uma comanda."));
    const auto mesa = entrada->mesa.peek();
    const std::optional<QString> idMesa = mesa ? mesa->base.id : std::nullopt;
    // Looks through the whole grid, not just `entrada`, as the table may be in use on another
    // card. It runs after the cloud check, with no suspension between it and the flag change, so
    // the answer is still current when the table is locked.
    for (const auto& e : mesasComandas.items()) {
        const auto a = e->atendimento();
        if (a && idMesa && a->idMesa == idMesa) throw AppException(QStringLiteral("Não é possível bloquear uma mesa aberta."));
    }
    auto salvando = salvarBloqueio(entrada, true);
    co_return co_await std::move(salvando);
}

// Needs neither the mode check nor the open-table check of bloquearMesa(); an entry without a
// table is refused in salvarBloqueio().
QCoro::Task<std::shared_ptr<MesaConfigStore>> MesasComandasController::desbloquearMesa(std::shared_ptr<MesaComandaStore> entrada)
{
    auto validando = d_.service->validarComCloud(entrada);
    co_await std::move(validando);
    auto salvando = salvarBloqueio(entrada, false);
    co_return co_await std::move(salvando);
}

QCoro::Task<void> MesasComandasController::imprimir(VendaDto venda, bool logo)
{
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block, and the failure dialog has to be awaited.
    std::exception_ptr falha;
    try {
        auto imprimindo = d_.comprovantes->imprimirConferencia(venda, std::nullopt, logo);
        co_await std::move(imprimindo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return;
    // A printing failure ends in this dialog and does not reach the caller. Trying again calls
    // imprimir() with its own copies of the sale and the logo choice, so another failure opens the
    // dialog again.
    auto dialogo = ui().falhaImpressao(falha, [this, venda, logo]() { return imprimir(venda, logo); });
    co_await std::move(dialogo);
}

QCoro::Task<void> MesasComandasController::imprimirConferencia(std::shared_ptr<VendaAtendimentoStore> atendimento)
{
    auto service = d_.service;
    const QString idVenda = atendimento && atendimento->idVenda ? *atendimento->idVenda : QString();
    // The stored sale is printed, not the store on the screen, so the slip shows what was last
    // saved.
    const std::optional<VendaDto> venda = co_await Background::run([service, idVenda] { return service->getVendaById(idVenda); });
    if (!venda) throw AppException(QStringLiteral("Venda não encontrada."));
    auto configs = d_.configComprovantes;
    bool logo = false;
    if (configs) logo = co_await Background::run([configs] { return configs->getConfig().habilitadoLogoEmpresa; });
    if (venda->tipoVenda != EnumTipoVenda::atendimento) throw AppException(QStringLiteral("Tipo de venda inválida."));
    // Cancelled items do not count. A sale whose two items are both cancelled is refused, but with
    // one service fee it still prints.
    const bool temItem = !venda->itensNaoCancelados().isEmpty();
    if (!temItem && venda->taxasServico.empty()) throw AppException(QStringLiteral("Não é possível imprimir um atendimento sem itens ou taxas."));
    // Has to come before imprimir(), which uses the pointer without testing it.
    if (!d_.comprovantes) throw AppException(QStringLiteral("Impressora não configurada."));
    auto imprimindo = imprimir(*venda, logo);
    co_await std::move(imprimindo);
}
