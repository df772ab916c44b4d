/*
 * Stores and deletes groups and units from their forms. Each save or delete turns the form's store
 * into a record, hands it to the service on a background worker and resumes when that is done;
 * then the list is told, `formChanged` is cleared and the page closes. An exception from the
 * service leaves the page open and the list untold. For groups, a second concern is the iFood
 * queue, fed after the service call from the record just written or deleted. Subgroup edits stay
 * in the group's store until `save()`.
 */
#include "modules/produto/controllers/catalogo_cadastro_controllers.h"

#include "shared/classes/background.h"

namespace {
bool grupoCadVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
}  // namespace

ProdGrupoCadastroController::ProdGrupoCadastroController(std::shared_ptr<ProdGrupoService> service,
                                                         std::shared_ptr<ProdGrupoController> lista,
                                                         std::shared_ptr<ProdutoRepositoryLocal> produtos, FilaIFood filaIFood)
    : service_(std::move(service)), lista_(std::move(lista)), produtos_(std::move(produtos)), filaIFood_(std::move(filaIFood))
{
    grupo = ProdGrupoStoreFactory::novo();
}

bool ProdGrupoCadastroController::deveSincronizarGrupoComIFood(const ProdGrupoDto& g) const
{
    // A record without creation time or id is never queued. The callers rely on this test when
    // they dereference `base.id` after a true answer.
    if (!g.base.dataHoraCriado || !g.base.id) return false;
    QueryOptions o;
    o.where = QStringLiteral("produto.id_prod_grupo = ? and produto.vendido_no_ifood = ? and produto.tipo_produto_composicao = ?");
    o.whereArgs = {*g.base.id, 1, 1};
    o.deleted = true;
    o.limit = 1;
    // One matching row settles it, hence the limit of 1. Without a products repository only the
    // iFood id below decides.
    if (produtos_ && !produtos_->getAll(o).empty()) return true;
    // A group that already carries an iFood id is still synchronised when no product matches.
    return !grupoCadVazio(g.idProdGrupoIFood);
}

bool ProdGrupoCadastroController::deveSincronizarSubgrupoComIFood(const ProdSubgrupoDto& s) const
{
    if (!s.base.dataHoraCriado || !s.base.id) return false;
    QueryOptions o;
    // Unlike the group's query, this one does not filter on `tipo_produto_composicao`, so products
    // of other types count for a subgroup.
    o.where = QStringLiteral("produto.id_prod_subgrupo = ? and produto.vendido_no_ifood = ?");
    o.whereArgs = {*s.base.id, 1};
    o.deleted = true;
    o.limit = 1;
    if (produtos_ && !produtos_->getAll(o).empty()) return true;
    return !grupoCadVazio(s.idSubgrupoIFood);
}

QCoro::Task<void> ProdGrupoCadastroController::save()
{
    auto g = grupo.peek();
    // Refused before any work starts, so a group without subgroups never reaches the service.
    if (g->subgrupos().empty()) throw AppException(QStringLiteral("Adicione pelo menos um subgrupo."));
    ProdGrupoDto registro = g->toDto();
    auto service = service_;
    auto salvar = [service, registro]() mutable { return service->saveOrUpdate(registro); };
    QCoro::Task<ProdGrupoDto> salvando = Background::run(salvar);
    ProdGrupoDto salvo = co_await std::move(salvando);
    if (filaIFood_) {
        const ProdGrupoDto copia = salvo;
        auto self = this;
        auto fila = filaIFood_;
        // Runs after the save has returned, so the tests see the record as stored. It goes through
        // the full subgroup list, before the deleted ones are dropped below, and so removed
        // subgroups can be queued too. No transaction is passed on.
        auto enfileirar = [self, copia, fila] {
            if (self->deveSincronizarGrupoComIFood(copia)) fila(QStringLiteral("prod_grupo"), *copia.base.id, nullptr);
            for (const ProdSubgrupoDto& s : copia.prodSubgrupos)
                if (self->deveSincronizarSubgrupoComIFood(s)) fila(QStringLiteral("prod_subgrupo"), *s.base.id, nullptr);
        };
        QCoro::Task<void> enfileirando = Background::run(enfileirar);
        co_await std::move(enfileirando);
    }
    // From here on, the form, the list and the page's result get the group without its deleted
    // subgroups.
    std::vector<ProdSubgrupoDto> vivos;
    for (const ProdSubgrupoDto& s : salvo.prodSubgrupos)
        if (!s.base.dataHoraDeletado) vivos.push_back(s);
    salvo.prodSubgrupos = SharedList<ProdSubgrupoDto>(vivos);
    grupo = ProdGrupoStoreFactory::fromDto(salvo);
    if (lista_) lista_->notifyOnDataChanged(salvo, false);
    formChanged = false;
    if (ui) ui->close(QVariant::fromValue(salvo));
}

QCoro::Task<void> ProdGrupoCadastroController::deleteRecord()
{
    ProdGrupoDto registro = grupo.peek()->toDto();
    auto service = service_;
    auto self = this;
    auto fila = filaIFood_;
    // Delete and queueing share one worker job, in this order: when the delete throws, nothing is
    // queued. The job returns its own copy of the record, which the list then receives as deleted.
    auto excluir = [service, registro, self, fila]() mutable {
        service->deleteRecord(registro);
        if (fila) {
            if (self->deveSincronizarGrupoComIFood(registro)) fila(QStringLiteral("prod_grupo"), *registro.base.id, nullptr);
            for (const ProdSubgrupoDto& s : registro.prodSubgrupos)
                if (self->deveSincronizarSubgrupoComIFood(s)) fila(QStringLiteral("prod_subgrupo"), *s.base.id, nullptr);
        }
        return registro;
    };
    QCoro::Task<ProdGrupoDto> excluindo = Background::run(excluir);
    const ProdGrupoDto excluido = co_await std::move(excluindo);
    if (lista_) lista_->notifyOnDataChanged(excluido, true);
    formChanged = false;
    if (ui) ui->close();
}

void ProdGrupoCadastroController::adicionarSubgrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo)
{
    // The group's id is set before the pointer is moved into the list. In a group not yet stored
    // the id may be none.
    subgrupo->idProdGrupo = grupo.peek()->base.id;
    grupo.peek()->subgruposOriginal.add(std::move(subgrupo));
}

QCoro::Task<void> ProdGrupoCadastroController::removerSubgrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo)
{
    auto produtos = produtos_;
    const std::optional<QString> id = subgrupo->base.id;
    // A subgroup without an id counts as unused and costs no query.
    auto emUso = [produtos, id] { return produtos && id && produtos->existsProdutoAtivo(id); };
    QCoro::Task<bool> lendo = Background::run(emUso);
    const bool usado = co_await std::move(lendo);
    if (usado) throw AppException(QStringLiteral("Não é permitido deletar um subgrupo em que há produtos vinculados."));
    auto g = grupo.peek();
    // The subgroup is not taken out of the list but stamped with a deletion time, so that the next
    // `save()` still carries it to the service.
    g->subgruposOriginal.modify([&](auto& lista) {
        for (const auto& s : lista)
            if (s->base.id == id) s->setDataHoraDeletado(QDateTime::currentDateTime());
    });
    formChanged = true;
}

std::optional<QString> ProdGrupoCadastroController::erroDescricaoSubgrupo(const QString& descricao,
                                                                          const std::optional<QString>& original) const
{
    if (descricao.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    const QString u = descricao.trimmed().toUpper();
    const QString o = original.value_or(QString()).trimmed().toUpper();
    // Keeping one's own name is no duplicate: with "Bebidas" as original, " bebidas " becomes
    // "BEBIDAS" on both sides and passes. This must come before the loop, because the subgroup
    // being edited is in the list itself.
    if (u == o && original) return std::nullopt;
    for (const auto& s : grupo.peek()->subgrupos())
        if (s->descricao.peek().value_or(QString()).trimmed().toUpper() == u)
            return QStringLiteral("Já existe um subgrupo com esta descrição.");
    return std::nullopt;
}

// Applies the comparison of `erroDescricaoSubgrupo` but throws instead of returning the message.
// It has no check for blank text, and a missing description passes.
void ProdGrupoCadastroController::validaDescricaoSubgrupo(const std::optional<QString>& descricao,
                                                          const std::optional<QString>& original) const
{
    if (!descricao) return;
    const QString u = descricao->trimmed().toUpper();
    if (original && original->trimmed().toUpper() == u) return;
    for (const auto& s : grupo.peek()->subgrupos())
        if (s->descricao.peek().value_or(QString()).trimmed().toUpper() == u)
            throw AppException(QStringLiteral("Já existe um subgrupo com esta descrição."));
}

QCoro::Task<void> ProdUnidadeCadastroController::save()
{
    ProdUnidadeDto registro = unidade.peek()->toDto();
    auto service = service_;
    auto salvar = [service, registro]() mutable { return service->saveOrUpdate(registro); };
    QCoro::Task<ProdUnidadeDto> salvando = Background::run(salvar);
    const ProdUnidadeDto salva = co_await std::move(salvando);
    // The form now holds the stored version, whose creation time is what `canDelete()` looks at.
    unidade = ProdUnidadeStoreFactory::fromDto(salva);
    if (lista_) lista_->notifyOnDataChanged(salva, false);
    formChanged = false;
    if (ui) ui->close(QVariant::fromValue(salva));
}

QCoro::Task<void> ProdUnidadeCadastroController::deleteRecord()
{
    ProdUnidadeDto registro = unidade.peek()->toDto();
    auto service = service_;
    // The worker returns the record it deleted, so the list is told with that same record.
    auto excluir = [service, registro]() mutable {
        service->deleteRecord(registro);
        return registro;
    };
    QCoro::Task<ProdUnidadeDto> excluindo = Background::run(excluir);
    const ProdUnidadeDto excluida = co_await std::move(excluindo);
    if (lista_) lista_->notifyOnDataChanged(excluida, true);
    formChanged = false;
    if (ui) ui->close();
}
