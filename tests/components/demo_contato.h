#pragma once

#include <memory>

#include "shared/components/list/default_list.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/module/module.h"
#include "shared/repositories/base_service.h"
#include "shared/repositories/single_table_repository_local.h"

// A small registration of contacts used to drive the list and form frames end to end.

struct ContatoDto {
    BaseDtoFields base;
    QString nome;
    QString telefone;
};
Q_DECLARE_METATYPE(ContatoDto)

class ContatoRepositoryLocal : public SingleTableRepositoryLocal<ContatoDto> {
public:
    QString getTableName() const override { return QStringLiteral("contato"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ContatoDto& r) const override;
    ContatoDto fromMap(const Row& row) const override;
};

class ContatoService : public BaseService<ContatoDto> {
public:
    ContatoService() : BaseService(std::make_shared<ContatoRepositoryLocal>()) {}
};

class ContatoListController : public IDefaultListController<ContatoDto> {
public:
    explicit ContatoListController(std::shared_ptr<ContatoService> service) : service_(std::move(service)) {}
    QCoro::Task<std::vector<ContatoDto>> fetch() override;
    std::vector<ContatoDto> where(const std::vector<ContatoDto>& list, const QString& text) override;
    void sort(std::vector<ContatoDto>& list) override;
    QCoro::Task<void> onTap(const ContatoDto& record) override;
    QCoro::Task<void> addItem() override;
    // A fetch that fails, for the error view.
    std::optional<QString> falhaFetch;

private:
    std::shared_ptr<ContatoService> service_;
};

class ContatoFormController : public IFormController {
public:
    ContatoFormController(std::shared_ptr<ContatoService> service, std::shared_ptr<ContatoListController> list,
                          std::optional<ContatoDto> dto)
        : service_(std::move(service)), list_(std::move(list)), dto(dto.value_or(ContatoDto{})) {}
    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return dto.base.dataHoraCriado.has_value(); }

private:
    std::shared_ptr<ContatoService> service_;
    std::shared_ptr<ContatoListController> list_;

public:
    ContatoDto dto;
};

class ContatoFormPage : public ScaffoldForm {
public:
    explicit ContatoFormPage(std::shared_ptr<ContatoFormController> controller);
};

class ContatoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

private:
    Injector* injector_ = nullptr;
};

// The test table, created through the real creation path.
void registerContatoTable();
