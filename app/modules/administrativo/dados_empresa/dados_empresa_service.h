#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "shared/repositories/base_service.h"

// The company record as the rest of the system reads and writes it.
class IDadosEmpresaService {
public:
    virtual ~IDadosEmpresaService() = default;
    // With the full city.
    virtual std::optional<DadosEmpresaDto> getFirst() = 0;
    // The city carries only its id. Readers that only need the current record (most of the
    // system, and their test doubles) leave the two below alone.
    virtual std::optional<DadosEmpresaDto> getById(const QString& id)
    {
        auto atual = getFirst();
        return atual && atual->base.id == id ? atual : std::nullopt;
    }
    // Writes the record (to the centralised base first when it is active) and returns it as stored.
    virtual DadosEmpresaDto saveOrUpdate(DadosEmpresaDto)
    {
        throw AppException(QStringLiteral("Os dados da empresa não podem ser gravados por este serviço."));
    }
};

// The company contract of the synchronisation ("dadosempresas"): each call answers the record
// as the centralised base stored it, or fails.
class IDadosEmpresaSincService {
public:
    virtual ~IDadosEmpresaSincService() = default;
    virtual DadosEmpresaDto post(const DadosEmpresaDto& record) = 0;
    virtual DadosEmpresaDto put(const DadosEmpresaDto& record) = 0;
};

class DadosEmpresaService final : public BaseService<DadosEmpresaDto>, public IDadosEmpresaService {
public:
    // Without a synchronisation service every save while the centralised base is active is
    // refused: the record must never be written only here.
    explicit DadosEmpresaService(std::shared_ptr<IDadosEmpresaRepositoryLocal> repository =
                                     std::make_shared<DadosEmpresaRepositoryLocal>(),
                                 std::shared_ptr<IDadosEmpresaSincService> sinc = nullptr);

    std::optional<DadosEmpresaDto> getFirst() override { return BaseService::getFirst(); }
    std::optional<DadosEmpresaDto> getById(const QString& id) override { return BaseService::getById(id); }
    DadosEmpresaDto saveOrUpdate(DadosEmpresaDto record) override { return BaseService::saveOrUpdate(record); }

    DadosEmpresaDto onPostBaseCentralizada(const DadosEmpresaDto& record) override;
    DadosEmpresaDto onPutBaseCentralizada(const DadosEmpresaDto& record, Transaction* txn) override;

private:
    IDadosEmpresaSincService& sinc() const;

    std::shared_ptr<IDadosEmpresaRepositoryLocal> empresas_;
    std::shared_ptr<IDadosEmpresaSincService> sinc_;
};
