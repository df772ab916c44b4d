/*
 * Holds the stock count that the editor's pages work on, derives the lists and totals they show,
 * and passes loading, saving and deleting to the service on a worker. `load` puts a copy of a
 * stored count in `balanco`; adding or removing items changes that copy and sets
 * `alteracoesPendentes`; `salvarOuFinalizar` sends it off and keeps the answer in `balancoSalvo`.
 * The derived values read the stores by call, while the other methods use `peek()`. Several tasks
 * touch this object again after waiting, so the caller has to keep the controller alive until they
 * end.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"

#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/stores/grupo_selecionar_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/exceptions/app_exception.h"
#include "shared/classes/background.h"
#include "utilvano/extensions/double_extension.h"

BalancoEstoqueCadastroController::BalancoEstoqueCadastroController(std::shared_ptr<IBalancoEstoqueService> service)
    : balanco(BalancoEstoqueStoreFactory::novo()),
      loading([this] { return loading_(); }),
      itensAdicionados([this] {
          // Items marked deleted stay in the store's own list and are only left out here, so code
          // that shows or sums items reads this value and not `balanco()->itens`.
          std::vector<Item> r;
          for (const Item& i : balanco()->itens.items())
              if (!i->isDeleted()) r.push_back(i);
          return r;
      }),
      gruposSelecionados([this] {
          std::vector<std::shared_ptr<GrupoBalancoEstoqueStore>> r;
          for (const auto& g : balanco()->grupos.items())
              if (g->selecionado()) r.push_back(g);
          return r;
      }),
      gruposDisplay([this] { return balanco()->gruposDisplay(); }),
      itensAgrupados([this] { return balanco()->itensAgrupados(); }),
      balancoAguardandoFinalizacao([this] { return balanco()->status() != EnumStatusBalancoEstoque::finalizado; }),
      quantidadeTotal([this] {
          // Rounds before adding, so the total agrees with the quantities as rounded: at 2
          // decimals, 1.004 + 1.004 gives 1.00 + 1.00 = 2.00, not 2.01. An item without a product
          // is rounded to a whole number.
          double total = 0;
          for (const Item& i : itensAdicionados()) {
              const auto& p = i->produto();
              total += DoubleExtension::toRound(i->qtdEstoque(), p ? p->numeroCasasDecimaisEstoque() : 0);
          }
          return total;
      }),
      service_(std::move(service))
{
}

BalancoEstoqueCadastroController::~BalancoEstoqueCadastroController() = default;

QStringList BalancoEstoqueCadastroController::idsGrupos() const
{
    // Takes the groups whether ticked or not, unlike `gruposSelecionados`; after `carregarGrupos`
    // the two agree, because it stores ticked groups only.
    QStringList ids;
    for (const auto& g : balanco.peek()->grupos.items()) ids << g->id.peek();
    return ids;
}

QStringList BalancoEstoqueCadastroController::idsProdutosContados() const
{
    QStringList ids;
    for (const Item& i : balanco.peek()->itens.items()) {
        // A removed item no longer counts for its product, which can then turn up as uncounted
        // again. A product added twice gives its id twice.
        if (i->isDeleted()) continue;
        const QString id = i->idProduto();
        if (!id.isEmpty()) ids << id;
    }
    return ids;
}

QCoro::Task<void> BalancoEstoqueCadastroController::load(std::shared_ptr<BalancoEstoqueStore> store)
{
    // The error is kept aside so that `loading_` and `alteracoesPendentes` are reset on both paths
    // before it reaches the caller.
    loading_ = true;
    std::exception_ptr erro;
    try {
        // Edits go to the clone, so leaving without saving does not change the caller's store.
        // Without a store, the new count made by the constructor stays.
        if (store) balanco = store->clone();
        // The worker's lambda holds its own share of the service and does not touch `this`.
        auto service = service_;
        auto carregar = [service] { service->carregarProdutos(); };
        QCoro::Task<void> carregando = Background::run(carregar);
        co_await std::move(carregando);
    } catch (...) {
        erro = std::current_exception();
    }
    loading_ = false;
    alteracoesPendentes = false;
    if (erro) std::rethrow_exception(erro);
}

void BalancoEstoqueCadastroController::adicionarProduto(const std::shared_ptr<ProdutoStore>& produto, double qtdEstoque)
{
    const auto& b = balanco.peek();
    // The product is cloned and its present stock copied into the item. The item starts without a
    // creation time, which is how `removerProduto` and `salvarOuFinalizar` recognise one that was
    // not saved yet.
    auto item = std::make_shared<BalancoEstoqueItemStore>(BaseStoreFields(), produto->qtdEstoque.peek(), b->base.id.value_or(QString()),
                                                          produto->clone(), qtdEstoque);
    b->itens.add(std::move(item));
    alteracoesPendentes = true;
    // Called after the item is in the list, and only if a list has set the hook.
    if (rolarParaFim) rolarParaFim();
}

void BalancoEstoqueCadastroController::removerProduto(const BalancoEstoqueItemStore& item)
{
    const auto& b = balanco.peek();
    const auto& itens = b->itens.items();
    for (size_t k = 0; k < itens.size(); ++k) {
        if (itens[k]->base.id != item.base.id) continue;
        // The creation time decides: an item without one exists only here and can be dropped, a
        // saved one must stay in the list to carry its deletion mark. `removeAt` shifts the list
        // being walked, so the loop has to end right after it.
        if (!itens[k]->base.dataHoraCriado) b->itens.removeAt(k);
        else itens[k]->delete_();
        break;
    }
    alteracoesPendentes = true;
}

QCoro::Task<BalancoEstoqueDto> BalancoEstoqueCadastroController::salvarOuFinalizar(bool finalizar)
{
    // The pointer is held across the wait, so the status and creation times go back to the count
    // that was sent, even if `balanco` has been given another meanwhile.
    const std::shared_ptr<BalancoEstoqueStore> b = balanco.peek();
    const EnumStatusBalancoEstoque anterior = b->status.peek();
    try {
        // Set before `toDto()` so that the record sent carries the new status. Views that follow
        // the status react at once, before the save has succeeded, and again if the catch below
        // restores it.
        b->status = finalizar ? EnumStatusBalancoEstoque::finalizado : EnumStatusBalancoEstoque::pendente;
        alteracoesPendentes = false;
        const BalancoEstoqueDto enviado = b->toDto();
        auto service = service_;
        auto salvar = [service, enviado] { return service->saveOrUpdate(enviado); };
        QCoro::Task<BalancoEstoqueDto> salvando = Background::run(salvar);
        BalancoEstoqueDto salvo = co_await std::move(salvando);
        balancoSalvo = BalancoEstoqueStoreFactory::fromDto(salvo);
        // A later save of this opening updates these rows instead of inserting them again.
        if (!b->base.dataHoraCriado) b->base.dataHoraCriado = salvo.base.dataHoraCriado;
        // Rows are paired by id, not by position. It also changes what `removerProduto` does: an
        // item added and saved in this opening is from now on marked deleted instead of dropped.
        for (const Item& i : b->itens.items()) {
            if (i->base.dataHoraCriado) continue;
            for (const BalancoEstoqueItemDto& s : salvo.itens)
                if (s.base.id == i->base.id) i->base.dataHoraCriado = s.base.dataHoraCriado;
        }
        co_return salvo;
    } catch (...) {
        b->status = anterior;
        throw;
    }
}

QCoro::Task<BalancoEstoqueDto> BalancoEstoqueCadastroController::excluir()
{
    // The worker gets a copy of the record, so it does not read the store while the screen may
    // still change it.
    BalancoEstoqueDto dto = balanco.peek()->toDto();
    auto service = service_;
    auto apagar = [service, dto] { service->deleteRecord(dto); };
    QCoro::Task<void> apagando = Background::run(apagar);
    co_await std::move(apagando);
    // `deleteRecord` returns nothing, so a record without a deletion time gets the present time
    // here; the editor's caller can then tell a deleted count from a saved one.
    if (!dto.base.dataHoraDeletado) dto.base.dataHoraDeletado = QDateTime::currentDateTime();
    co_return dto;
}

bool BalancoEstoqueCadastroController::existeProdutosSemContagem() const
{
    if (balanco.peek()->status.peek() == EnumStatusBalancoEstoque::finalizado) return false;
    return service_->existeProdutosNaoAdicionados(idsGrupos(), idsProdutosContados());
}

std::vector<ProdutoDto> BalancoEstoqueCadastroController::getSuggestions(const QString& texto) const { return service_->getProdutosByText(texto); }

QString BalancoEstoqueCadastroController::toString() const
{
    // The first `arg` fills %1 to %3 together; each later one fills the lowest number left, so the
    // calls must keep the order of the placeholders.
    return QStringLiteral("balanco: %1,\nloading: %2,\nexisteProdutosSemContagem: %3,\nquantidadeTotal: %4,\nitensAdicionados: %5,\n"
                          "gruposSelecionados: %6,\ngruposDisplay: %7,\nitensAgrupados: %8,\nbalancoAguardandoFinalizacao: %9")
        .arg(balanco.peek()->base.id.value_or(QString()), loading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             existeProdutosSemContagem() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(quantidadeTotal.peek())
        .arg(itensAdicionados.peek().size())
        .arg(gruposSelecionados.peek().size())
        .arg(gruposDisplay.peek())
        .arg(itensAgrupados.peek().size())
        .arg(balancoAguardandoFinalizacao.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}

const QString BalancoEstoqueCadastroController::kTextoGrupos =
    QStringLiteral("O sistema notificará caso informe um produto que não esteja em um dos grupos selecionados.\n"
                   "Além disso, exibirá os produtos que possuem estoque e não foram contados.");

QCoro::Task<void> BalancoEstoqueCadastroController::carregarGrupos(Abrir abrir)
{
    if (!abrir) co_return;
    GrupoSelecionarDto dto;
    dto.titulo = QStringLiteral("Grupos");
    dto.descricao = kTextoGrupos;
    // Only ticked groups are handed over as preselected. With none, the checklist starts without a
    // choice.
    for (const auto& g : balanco.peek()->grupos.items())
        if (g->selecionado.peek()) dto.selecionados.push_back(std::make_shared<GrupoSelecionarStore>(g->toProdGrupoDto(), true, true));
    // Refuses a choice with no group ticked, because an empty list has another meaning here: no
    // restriction by group.
    GrupoSelecionarOnSave onSave = [](GrupoSelecionarLista linhas) -> QCoro::Task<std::optional<bool>> {
        for (const auto& l : linhas)
            if (l->selecionado.peek()) co_return std::nullopt;
        throw AppException(QStringLiteral("Selecione ao menos um grupo."));
    };
    // Every listed group ticked is the same as no choice: the count then follows new groups too.
    GrupoSelecionarOnValidate onValidate = [](GrupoSelecionarLista escolhidos,
                                              GrupoSelecionarLista todos) -> QCoro::Task<std::optional<GrupoSelecionarLista>> {
        bool todosMarcados = !todos.empty();
        for (const auto& l : todos) todosMarcados = todosMarcados && l->selecionado.peek();
        if (todosMarcados) co_return GrupoSelecionarLista{};
        co_return escolhidos;
    };
    QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(dto)},
                     {QStringLiteral("onSave"), QVariant::fromValue(onSave)},
                     {QStringLiteral("onValidate"), QVariant::fromValue(onValidate)}};
    // `abrir` is taken by value and so lives in this coroutine until the checklist closes, which a
    // lambda that is itself a coroutine needs for its captures.
    QCoro::Task<QVariant> aberta = abrir(QStringLiteral("./selecionar"), args);
    const QVariant r = co_await std::move(aberta);
    // The type tells a confirmed choice from a checklist that was just closed. An empty list of
    // the right type goes on and clears the groups; anything else leaves them as they were.
    if (r.metaType() != QMetaType::fromType<GrupoSelecionarLista>()) co_return;
    // Only the ticked ones: a preselected group the user unticked leaves the count.
    std::vector<std::shared_ptr<GrupoBalancoEstoqueStore>> novos;
    for (const auto& l : r.value<GrupoSelecionarLista>())
        if (l->selecionado.peek())
            novos.push_back(std::make_shared<GrupoBalancoEstoqueStore>(l->grupo.base.id.value_or(QString()),
                                                                       l->grupo.descricao.value_or(QString()), true));
    // `balanco` is read again after the wait, so the groups go to the count being edited now.
    balanco.peek()->grupos.set(std::move(novos));
    alteracoesPendentes = true;
}
