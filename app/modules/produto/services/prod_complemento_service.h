#pragma once

#include <memory>
#include <optional>

#include <QMetaType>
#include <QStringList>

#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "shared/repositories/base_service.h"

// The add-on groups of a subgroup, as the sale screen and the multi-flavour lines read them.
class IProdComplementoService {
public:
    virtual ~IProdComplementoService() = default;
    // Live groups with their live items.
    virtual std::vector<ProdComplementoDto> getByIdSubgrupo(const QString& idSubgrupo) const = 0;
};

// Add-on groups with their items, written through to the centralised base ("Complementos")
// while it is active; without that synchronisation service the write is refused then.
class ProdComplementoService : public BaseService<ProdComplementoDto>, public IProdComplementoService {
public:
    explicit ProdComplementoService(std::shared_ptr<ProdComplementoRepositoryLocal> repository,
                                    std::shared_ptr<IComplementoSincService> sinc = nullptr);

    std::vector<ProdComplementoDto> getByIdSubgrupo(const QString& idSubgrupo) const override;
    void removerTodosIdIFood(const std::optional<QStringList>& idsComplementos = std::nullopt);

    ProdComplementoDto onPostBaseCentralizada(const ProdComplementoDto& record) override;
    ProdComplementoDto onPutBaseCentralizada(const ProdComplementoDto& record, Transaction* txn) override;
    std::optional<ProdComplementoDto> onDeleteBaseCentralizada(const ProdComplementoDto& record) override;

    std::shared_ptr<ProdComplementoRepositoryLocal> complementos() const { return complementos_; }

private:
    IComplementoSincService& sinc() const;
    std::shared_ptr<ProdComplementoRepositoryLocal> complementos_;
    std::shared_ptr<IComplementoSincService> sinc_;
};

// One add-on item saved alone (the sale screen adds it while selling), sent to the centralised
// base first ("ComplementosItens") while it is active.
class ProdComplementoItemService : public IService {
public:
    explicit ProdComplementoItemService(std::shared_ptr<ProdComplementoItemRepositoryLocal> repository,
                                        std::shared_ptr<IComplementoItemSincService> sinc = nullptr);

    // `enviar`: send to the centralised base first. It is sent as well whenever the base is
    // active: an item must never be stored only here then.
    QString save(ProdComplementoItemDto& record, bool enviar);
    ProdComplementoItemDto onSincToCloud(const ProdComplementoItemDto& record);
    // Sorted by record id, positions from that order; the server's answers are stored here.
    void updatePatch(std::vector<Operations> operations);
    void onPatchBaseCentralizada(const JsonPatchDocument& document);

    std::shared_ptr<ProdComplementoItemRepositoryLocal> repository() const { return itens_; }

private:
    IComplementoItemSincService& sinc() const;
    std::shared_ptr<ProdComplementoItemRepositoryLocal> itens_;
    std::shared_ptr<IComplementoItemSincService> sinc_;
};
