#pragma once

#include <functional>
#include <memory>

#include <QVariantMap>

#include "modules/operador/dtos/operador_dto.h"
#include "shared/components/list/default_list.h"

class ISessaoOperador;
class IOperadorService;

// "Usuários": the active operators by name, the logged-in one marked.
class OperadorBuscaController : public IDefaultListController<OperadorDto> {
public:
    // Opens a route of the operator module ("./adicionar", "./atualizar") with its arguments.
    using Abrir = std::function<QCoro::Task<void>(const QString& rota, const QVariantMap& args)>;
    OperadorBuscaController(std::shared_ptr<IOperadorService> service, ISessaoOperador* app);

    Abrir abrir;

    QCoro::Task<std::vector<OperadorDto>> fetch() override;
    std::vector<OperadorDto> where(const std::vector<OperadorDto>& list, const QString& text) override;
    void sort(std::vector<OperadorDto>& list) override;
    QCoro::Task<void> onTap(const OperadorDto& record) override;
    QCoro::Task<void> addItem() override;

    static ListTile tile(const OperadorDto& record);
    const std::vector<OperadorDto>& operadores() const { return operadores_; }

private:
    // Read when a page opens, not from the list fetched earlier, which misses the first operator
    // saved since.
    bool existemOperadores() const;

    std::shared_ptr<IOperadorService> service_;
    ISessaoOperador* app_;
    std::vector<OperadorDto> operadores_;
};
