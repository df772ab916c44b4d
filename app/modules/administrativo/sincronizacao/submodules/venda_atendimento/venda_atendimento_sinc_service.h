#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/sincronizacao/submodules/base/entidade_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_contract.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"

// The attendance row as the entity-service base reads and writes it: a child of its sale, so it
// is read by the attendance queries and written through the sale's child repository, whose table
// names the entity.
class VendaAtendimentoRepositorioSinc {
public:
    std::optional<VendaAtendimentoDto> getById(const QString& id, bool deleted = false) const
    {
        QueryOptions o;
        o.id = id;
        o.deleted = deleted;
        std::vector<VendaAtendimentoDto> lidos = leitura_.getFull(o);
        if (lidos.empty()) return std::nullopt;
        return std::move(lidos.front());
    }
    bool dataExists(const std::optional<QString>& id, Transaction* txn = nullptr) const { return filhos_.dataExists(id, txn); }
    QString saveInTransaction(VendaAtendimentoDto& r, Transaction& txn, bool sincronizacao = false)
    {
        return filhos_.saveInTransaction(r, txn, sincronizacao);
    }
    QString updateInTransaction(VendaAtendimentoDto& r, Transaction& txn, bool sincronizacao = false)
    {
        return filhos_.updateInTransaction(r, txn, sincronizacao);
    }
    QString getTableName() const { return filhos_.getTableName(); }

private:
    VendaAtendimentoRepository leitura_;
    VendaAtendimentoChildRepositoryLocal filhos_;
};

// Its bases are instantiated once, in entidades/entidades_bases_2.cpp, with the service's destructor.
extern template class BaseSincService<VendaAtendimentoDto, VendaAtendimentoContract>;
extern template class EntidadeSincService<VendaAtendimentoDto, VendaAtendimentoContract, VendaAtendimentoRepositorioSinc>;

// Attendances in the engine's list: a change of another device's attendance (a table closed
// there, its version) is written over this device's row.
class VendaAtendimentoSincService
    : public EntidadeSincService<VendaAtendimentoDto, VendaAtendimentoContract, VendaAtendimentoRepositorioSinc> {
public:
    explicit VendaAtendimentoSincService(std::shared_ptr<VendaAtendimentoRepositorioSinc> repository =
                                             std::make_shared<VendaAtendimentoRepositorioSinc>())
        : EntidadeSincService(QStringLiteral("vendaAtendimento"), QStringLiteral("venda_atendimento"),
                              QStringLiteral("venda com atendimento"), std::move(repository))
    {
    }
    ~VendaAtendimentoSincService() override;
};
