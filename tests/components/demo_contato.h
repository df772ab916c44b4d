#pragma once

#include <memory>

#include "shared/components/list/record_list_controller.h"
#include "shared/classes/page_ui.h"
#include "shared/components/scaffolds/record_form_controller.h"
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
    // Stands for the centralised base's call of a new record (a test may make it slow).
    std::function<void()> aoEnviar;
    ContatoDto onPostBaseCentralizada(const ContatoDto& record) override
    {
        if (aoEnviar) aoEnviar();
        return record;
    }
};

class ContatoListController : public RecordListController<ContatoDto> {
public:
    ContatoListController(std::shared_ptr<ContatoService> service, std::shared_ptr<Router> router)
        : RecordListController(std::move(router), QStringLiteral("/contatos/form")), service_(std::move(service)) {}
    // A fetch that fails, for the error view.
    std::optional<QString> falhaFetch;

protected:
    Fetcher fetcher() const override;
    QStringList searchTexts(const ContatoDto& c) const override { return {c.nome, c.telefone}; }
    QString sortKey(const ContatoDto& c) const override { return c.nome; }

private:
    std::shared_ptr<ContatoService> service_;
};

class ContatoFormController : public RecordFormController<ContatoDto> {
public:
    ContatoFormController(std::shared_ptr<ContatoService> service, std::shared_ptr<ContatoListController> list,
                          std::optional<ContatoDto> dto)
        : service_(std::move(service)), list_(std::move(list)), dto(dto.value_or(ContatoDto{})) {}
    QCoro::Task<void> load() override;
    bool canDelete() const override { return dto.base.dataHoraCriado.has_value(); }
    // The page the controller closes after a save or a delete; set by the page.
    std::shared_ptr<IPageUi> ui;

protected:
    ContatoDto recordToSave() const override { return dto; }
    Storer storer() const override;
    Storer remover() const override;
    void saved(const ContatoDto& record) override;
    void deleted(const ContatoDto& record) override;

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
