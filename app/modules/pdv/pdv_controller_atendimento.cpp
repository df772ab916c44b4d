// The operations of a table, tab or walk-in attendance on the sale screen: renaming a walk-in,
// the attendance number, moving items, closing and reopening the bill, closing several tabs.
#include "modules/pdv/pdv_controller.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"

void PdvController::setAtendimento(PdvAtendimentoServicos servicos)
{
    // A fresh object replaces the old one instead of being written over. An operation that copied
    // `atendimento_` before a dialog therefore finishes with the services it started with. The
    // pointer is never null, because the member starts as an empty set, so the code below tests
    // only the functions inside it.
    atendimento_ = std::make_shared<PdvAtendimentoServicos>(std::move(servicos));
}

bool PdvController::podeEditarIdentificador() const
{
    const auto& a = venda()->atendimento();
    // The kind of sale is tested before the pointer, and the pointer before `avulso()`, so a sale
    // without an attendance gives false. A walk-in still gives false while no rename dialog is
    // bound.
    return isAtendimento() && a && a->avulso() && atendimento_->atendimentoAvulso;
}

bool PdvController::temTransferenciaProdutos() const { return bool(atendimento_->transferirProdutos); }
bool PdvController::temFechamentoConta() const { return bool(atendimento_->updateEmFechamento); }
bool PdvController::temFinalizarAtendimentos() const { return bool(atendimento_->abrirFinalizarAtendimentos); }

QCoro::Task<void> PdvController::editarIdentificadorComanda(QString tituloAtual)
{
    // The services, the attendance and the `vivo_` flag are held in locals because the dialog
    // suspends this coroutine. The controller may be gone when it resumes, and the flag can still
    // be read then.
    auto servicos = atendimento_;
    const VendaStorePtr v = venda.peek();
    const auto atendimento = v->atendimento.peek();
    if (!atendimento || !servicos->atendimentoAvulso) co_return;
    auto vivo = vivo_;
    auto dialogo = servicos->atendimentoAvulso(atendimento->identificador.peek());
    const QString novo = co_await std::move(dialogo);
    // An empty or spaces-only answer counts as a cancel and leaves the identifier alone.
    if (!*vivo || novo.trimmed().isEmpty()) co_return;
    // Returns normally when the name may be used and throws otherwise. It stays in a named local
    // because a coroutine lambda reads its captures from the closure, which has to outlive the
    // suspended task.
    std::function<QCoro::Task<void>()> verificar = [servicos, novo, tituloAtual]() -> QCoro::Task<void> {
        if (novo == tituloAtual) co_return;
        // A changed name is refused when no check is bound, rather than accepted unverified. An
        // unchanged title has already returned above and needs no check.
        if (!servicos->identificadorDisponivel) throw AppException(QStringLiteral("Não foi possível verificar o identificador."));
        auto consulta = servicos->identificadorDisponivel;
        auto lendo = Background::run([consulta, novo] { return consulta(novo); });
        if (!co_await std::move(lendo))
            throw AppException(QStringLiteral("Identificador \"") + novo + QStringLiteral("\" já está sendo utilizado."));
    };
    // The progress display is optional, the check is not: without a cash UI the same function is
    // awaited directly. Either way the identifier is assigned only after it, so a taken name
    // leaves the old one in place.
    if (caixaUi_) {
        auto progresso = caixaUi_->emProgresso(QStringLiteral("Editando atendimento..."), verificar);
        co_await std::move(progresso);
    } else {
        auto t = verificar();
        co_await std::move(t);
    }
    // Stored with the attendance's next save.
    if (*vivo) atendimento->identificador = novo;
}

QCoro::Task<void> PdvController::numeroAtendimentoOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        validarCaixaAberto();
        exigirCaixaOuAdmin();
        auto servico = caixa_->configComprovantes;
        if (!caixaUi_ || !servico) co_return;
        auto lendo = Background::run([servico] { return servico->getConfig(); });
        ConfigComprovantesDto atual = co_await std::move(lendo);
        // The dialog edits a copy: a cancel leaves the settings as they were.
        auto copia = std::make_shared<ConfigComprovantesDto>(atual.clone());
        // The callback saves a snapshot, so the worker never reads the record the dialog is
        // editing. `r` is assigned only after the save returns, so a failed save leaves the edited
        // values in the dialog's copy.
        auto dialogo = caixaUi_->numeroAtendimento(*copia, [servico](ConfigComprovantesDto& r) -> QCoro::Task<void> {
            const ConfigComprovantesDto registro = r;
            auto salvando = Background::run([servico, registro] { return servico->saveOrUpdate(registro); });
            r = co_await std::move(salvando);
        });
        co_await std::move(dialogo);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::transferirProdutosOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        validarAlteracaoVenda();
        const VendaStorePtr v = venda.peek();
        // A sale without a creation time has not been stored yet.
        if (!v->base.peek().dataHoraCriado) throw AppException(QStringLiteral("Para transferir produtos, o atendimento deve estar salvo."));
        auto servicos = atendimento_;
        if (!servicos->transferirProdutos) co_return;
        auto vivo = vivo_;
        // C++ does not allow `co_await` inside a catch block, so the refusal is carried out in
        // this flag and the supervisor is asked after the try.
        bool semPermissao = false;
        try {
            if (servicos->verificaOperadorPodeTransferir) servicos->verificaOperadorPodeTransferir();
        } catch (const OperadorNaoPodeTransferirItensNoAtendimentoException&) {
            semPermissao = true;
        } catch (...) {
            // Any other failure of the check ends the operation quietly.
            co_return;
        }
        if (semPermissao) {
            if (!ui_) co_return;
            auto pedido = ui_->solicitarPermissaoAdmin(
                QStringLiteral("Permissão concedida para transferir produtos da venda Nº ") + v->codigoVendaDisplay(),
                QStringLiteral("Usuário sem permissão para realizar a transferência de produtos entre mesas."),
                EnumTipoAutenticacao::transferenciaDeItensNoAtendimento);
            if (!co_await std::move(pedido)) co_return;
        }
        if (!*vivo) co_return;
        auto dialogo = servicos->transferirProdutos(v->toDto());
        const bool movidos = co_await std::move(dialogo);
        if (!*vivo || !movidos) co_return;
        // The dialog worked from a DTO, so the open store still shows the items as they were
        // before the move. The sale is read again by its id; without the service or an id, the
        // screen keeps the store it has.
        auto vendas = caixa_->venda;
        const std::optional<QString> id = v->base.peek().id;
        if (!vendas || !id) co_return;
        auto lendo = Background::run([vendas, id] { return vendas->getById(*id); });
        const std::optional<VendaDto> lida = co_await std::move(lendo);
        if (!*vivo) co_return;
        if (!lida) {
            // Every item went away with the attendance: nothing is left to discard.
            auto saindo = sairCaixaOptionMenu(false);
            const bool sair = co_await std::move(saindo);
            // The destination follows where the sale was opened from: a sale flagged
            // `finalizacaoAtendimentos` returns to the closing of tabs, another one to the tables.
            if (*vivo && sair && caixaUi_) caixaUi_->voltarPara(v->finalizacaoAtendimentos ? PdvDestino::finalizarComandas : PdvDestino::mesasComandas);
            co_return;
        }
        venda = VendaStoreFactory::fromDto(*lida);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::fecharContaOptionMenu()
{
    // Without the tables' side the key does nothing.
    if (!atendimento_->updateEmFechamento) co_return;
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        const VendaStorePtr v = venda.peek();
        // Read before the flag is flipped, so the flip itself cannot count as an unsaved change.
        const bool alterada = v->alterada();
        const std::shared_ptr<VendaAtendimentoStore> atendimento = v->atendimento.peek();
        // Flipped first; every way out without a stored record puts it back.
        struct Desfazer {
            std::shared_ptr<VendaAtendimentoStore> a;
            bool original = false;
            bool manter = false;
            // Runs on a throw, on an early `co_return` and when the coroutine is destroyed. For
            // example, an open bill has `original` false and is flipped to true; if the operator
            // declines, nothing is stored, `manter` stays false and the flag returns to false.
            ~Desfazer()
            {
                if (a && !manter) a->setEmFechamento(original);
            }
        } desfazer{atendimento, atendimento && atendimento->emFechamento.peek()};
        if (atendimento) atendimento->setEmFechamento(!desfazer.original);
        if (!isAtendimento() || !atendimento) throw AppException(QStringLiteral("Apenas atendimentos podem ser fechados."));
        if (alterada) throw AppException(QStringLiteral("Não é possível fechar a conta de um atendimento alterado."));
        auto servicos = atendimento_;
        if (!caixaUi_) co_return;
        auto vivo = vivo_;
        IPdvCaixaUi* ui = caixaUi_;
        // True when at least one payment order is pending. It is worked out once, before any
        // question, and decides whether reopening asks a second time.
        bool pendente = false;
        if (const auto& ordens = v->ordensPagamento.peek())
            for (const auto& o : ordens->items()) pendente = pendente || o->pendente();
        // The service receives the questions as callbacks and calls the ones it needs while
        // saving.
        RespostasFechamentoConta respostas;
        respostas.confirmarFechamento = [ui]() -> QCoro::Task<bool> {
            auto pergunta = ui->confirmar(QStringLiteral("Fechar conta"),
                                          QStringLiteral("Enquanto o atendimento estiver fechado, nenhum item poderá ser inserido."),
                                          QStringLiteral("Fechar conta"));
            co_return co_await std::move(pergunta);
        };
        respostas.confirmarReabertura = [ui, pendente]() -> QCoro::Task<bool> {
            auto pergunta = ui->confirmar(QStringLiteral("Reabrir conta"), QStringLiteral("A conta está em fechamento. Deseja reabrir a conta?"),
                                          QStringLiteral("Reabrir conta"));
            // Both answers must be yes when an order is pending; declining either one gives false.
            if (!co_await std::move(pergunta)) co_return false;
            if (!pendente) co_return true;
            auto ordem = ui->confirmar(QStringLiteral("Excluir ordem de pagamento"),
                                       QStringLiteral("O atendimento possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento?"),
                                       QStringLiteral("Excluir"));
            co_return co_await std::move(ordem);
        };
        respostas.escolherTerminal = [ui](std::vector<std::shared_ptr<IDispositivoPOSVinculado>> terminais)
            -> QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> {
            auto escolha = ui->escolherTerminalOrdemPagamento(std::move(terminais));
            co_return co_await std::move(escolha);
        };
        // Shared with the progress task so the result outlives it. It stays empty when the service
        // stores nothing.
        auto guardado = std::make_shared<std::optional<VendaAtendimentoDto>>();
        // Taken after the flip, so the record sent to the service is the attendance in its new
        // state.
        const VendaAtendimentoDto registro = atendimento->toDto();
        auto progresso = caixaUi_->emProgresso(QStringLiteral("Salvando..."), [servicos, registro, respostas, guardado]() -> QCoro::Task<void> {
            auto gravando = servicos->updateEmFechamento(registro, respostas);
            *guardado = co_await std::move(gravando);
        });
        co_await std::move(progresso);
        if (!*vivo || !*guardado) co_return;
        // Set only once a stored record came back, and before leaving the screen, so the guard
        // keeps the new flag.
        desfazer.manter = true;
        if (caixaUi_) caixaUi_->voltarPara(PdvDestino::mesasComandas);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::finalizarAtendimentosOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        const auto& config = configMesasComandas.peek();
        // A missing settings row is refused in the same way as a disabled one.
        if (!config || !config->habilitado)
            throw AppException(QStringLiteral("Para acessar esse módulo, é necessário habilitar a configuração de mesas e comandas."));
        if (atendimento_->abrirFinalizarAtendimentos) atendimento_->abrirFinalizarAtendimentos();
        // Nothing here is awaited, so this statement is what makes the lambda a coroutine that
        // yields a task.
        co_return;
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::taxasServicoOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        if (!caixaUi_) co_return;
        // The page receives the open store itself, not a DTO as the transfer dialog does.
        auto pagina = caixaUi_->abrirTaxasServico(venda.peek());
        co_await std::move(pagina);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::menuFiscal()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        // The UI is the only condition tested here; the role check of the entries above is not
        // made.
        if (!caixaUi_) co_return;
        auto pagina = caixaUi_->abrirMenuFiscal();
        co_await std::move(pagina);
    });
    co_await std::move(t);
}
