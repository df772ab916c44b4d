#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/components/list/default_list.h"
#include "shared/components/list/record_list_controller.h"

class Router;

namespace catalogo_busca {
// Lower case, accents removed.
QString dobrar(const QString& text);
// The non-blank words of a search text, folded.
QStringList palavras(const QString& text);
// Plain code-point order, a missing text first.
bool antes(const std::optional<QString>& a, const std::optional<QString>& b);
}  // namespace catalogo_busca

// The group list: a word matches a group by part of its name or a subgroup by its whole name.
// Names are folded once per record, not on every keystroke.
class ProdGrupoController : public RecordListController<ProdGrupoDto> {
public:
    ProdGrupoController(std::shared_ptr<ProdGrupoService> service, std::shared_ptr<Router> router)
        : RecordListController(std::move(router), QStringLiteral("/prod_grupo/atualizar"), QStringLiteral("/prod_grupo/adicionar")),
          service_(std::move(service)) {}
    std::vector<ProdGrupoDto> where(const std::vector<ProdGrupoDto>& list, const QString& text) override;
    void sort(std::vector<ProdGrupoDto>& list) override;
    std::shared_ptr<ProdGrupoService> service() const { return service_; }

protected:
    Fetcher fetcher() const override;
    QStringList searchTexts(const ProdGrupoDto& g) const override { return {g.descricao.value_or(QString())}; }
    QString sortKey(const ProdGrupoDto& g) const override { return g.descricao.value_or(QString()); }

private:
    struct Dobrado {
        QString descricao;
        QStringList subgrupos;
        // What it was folded from: the name, and the subgroup list itself (a changed group comes
        // back from its save as a new record with a list of its own).
        std::optional<QString> origem;
        SharedList<ProdSubgrupoDto> listaOrigem;
    };
    const Dobrado& dobrado(const ProdGrupoDto& g);
    std::shared_ptr<ProdGrupoService> service_;
    QHash<QString, Dobrado> cache_;
};

// The unit list: every word in the name or the number of decimals.
class ProdUnidadeController : public RecordListController<ProdUnidadeDto> {
public:
    ProdUnidadeController(std::shared_ptr<ProdUnidadeService> service, std::shared_ptr<Router> router)
        : RecordListController(std::move(router), QStringLiteral("/prod_unidade/atualizar"), QStringLiteral("/prod_unidade/adicionar")),
          service_(std::move(service)) {}
    // By name as the other catalogue lists, a unit without one first.
    void sort(std::vector<ProdUnidadeDto>& list) override;

protected:
    Fetcher fetcher() const override;
    QStringList searchTexts(const ProdUnidadeDto& u) const override;
    QString sortKey(const ProdUnidadeDto& u) const override { return u.descricao.value_or(QString()); }

private:
    std::shared_ptr<ProdUnidadeService> service_;
};

// The subgroups of one group, always a lookup; new subgroups are stored with their group.
class ProdSubgrupoController : public IDefaultListController<ProdSubgrupoDto> {
public:
    ProdSubgrupoController(std::shared_ptr<IProdGrupoService> service, ProdGrupoDto grupo)
        : grupo(std::move(grupo)), service_(std::move(service)) {}
    QCoro::Task<std::vector<ProdSubgrupoDto>> fetch() override;
    std::vector<ProdSubgrupoDto> where(const std::vector<ProdSubgrupoDto>& list, const QString& text) override;
    void sort(std::vector<ProdSubgrupoDto>& list) override;
    QCoro::Task<void> onTap(const ProdSubgrupoDto&) override { co_return; }
    QCoro::Task<void> addItem() override { co_return; }
    // Appends the subgroup to `grupo` and stores the whole group; `grupo` stays as it was when
    // that fails. Runs on the caller's thread.
    ProdSubgrupoDto saveOrUpdate(const ProdSubgrupoDto& subgrupo);
    // "Já existe um subgrupo com esta descrição." for a name the group already has.
    void validaDescricao(const QString& descricao) const;
    bool podeAdicionar() const { return std::dynamic_pointer_cast<ProdGrupoService>(service_) != nullptr; }

    ProdGrupoDto grupo;

private:
    std::shared_ptr<IProdGrupoService> service_;
};

// The product list: one product whose barcode is the whole text, else every word in the name.
class ProdutoBuscaController : public RecordListController<ProdutoDto> {
public:
    ProdutoBuscaController(std::shared_ptr<ProdutoService> service, std::shared_ptr<Router> router)
        : RecordListController(std::move(router), QStringLiteral("/produto/atualizar"), QStringLiteral("/produto/adicionar"),
                               QStringLiteral("produto")),
          service_(std::move(service)) {}
    std::vector<ProdutoDto> where(const std::vector<ProdutoDto>& list, const QString& text) override;
    // By the folded name (case and accents ignored).
    void sort(std::vector<ProdutoDto>& list) override;
    // A second list over the same service, for a lookup opened while this one lists; it hears
    // of no saves.
    std::shared_ptr<ProdutoBuscaController> clone() const
    {
        return std::make_shared<ProdutoBuscaController>(service_, router());
    }

protected:
    // Sorts on the worker: folding thousands of names is no work for the UI thread.
    Fetcher fetcher() const override;
    bool fetcherSorts() const override { return true; }
    QStringList searchTexts(const ProdutoDto& p) const override { return {p.descricao.value_or(QString())}; }
    QString sortKey(const ProdutoDto& p) const override { return p.descricao.value_or(QString()); }

private:
    std::shared_ptr<ProdutoService> service_;
};
