#pragma once

#include <memory>

#include "modules/companheiros/vinculacao_companheiro.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_service.h"
#include "shared/utils/uuid_generator.h"

// The linked devices of one companion app: the linking call, and the cloud hooks that make the
// row stored here the one the cloud accepted. Records never change once saved; there is no edit.
template <typename Dto, typename ISinc, AppCompanheiro App>
class VinculacaoCompanheiroService : public BaseService<Dto> {
public:
    VinculacaoCompanheiroService(std::shared_ptr<EntityRepositoryLocal<Dto>> repository, std::shared_ptr<ISinc> sinc,
                                 std::function<ContextoVinculacao()> contexto, VinculacaoCompanheiro::Post post = {})
        : BaseService<Dto>(std::move(repository)), sinc_(std::move(sinc)), contexto_(std::move(contexto)),
          post_(std::move(post))
    {
    }

    // A new record, not saved, carrying only the binding id the linking service answered.
    Dto vincular(const QString& codigo)
    {
        const QString id = VinculacaoCompanheiro::vincular(App, codigo, contexto_ ? contexto_() : ContextoVinculacao{}, post_);
        Dto d = novo();
        d.idVinculacao = id;
        return d;
    }

    // A fresh time-based id, no times, empty texts.
    static Dto novo()
    {
        Dto d;
        d.base.id = UuidGenerator::v1();
        return d;
    }

    Dto onPostBaseCentralizada(const Dto& record) override { return sinc().post(record); }
    Dto onPutBaseCentralizada(const Dto& record, Transaction*) override { return sinc().put(record); }
    // The soft-deleted record travels as a put; the linking service is not called.
    std::optional<Dto> onDeleteBaseCentralizada(const Dto& record) override { return sinc().put(record); }

private:
    ISinc& sinc() const
    {
        if (!sinc_) throw AppException(QStringLiteral("Sincronização com o cloud não está disponível."));
        return *sinc_;
    }

    std::shared_ptr<ISinc> sinc_;
    std::function<ContextoVinculacao()> contexto_;
    VinculacaoCompanheiro::Post post_;
};
