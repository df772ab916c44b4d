#pragma once

#include <functional>

#include <QStringList>

#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/integracoes_pedido_error_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<IntegracoesPedidoErrorDto>;
extern template class EntityRepositoryLocal<IntegracoesPedidoErrorDto>;
extern template class SingleTableRepositoryLocal<IntegracoesPedidoErrorDto>;

class IIntegracoesPedidoErrorRepositoryLocal : public SingleTableRepositoryLocal<IntegracoesPedidoErrorDto> {
public:
    // Soft-deletes every live row of the order id; the number of rows.
    virtual int deleteByIdPedido(const QString& idPedido, Transaction* txn = nullptr) = 0;
    // The first live row of the order and origin, or none.
    virtual std::optional<IntegracoesPedidoErrorDto> getByIdPedido(const QString& idPedido, EnumIntegrador integrador) const = 0;
    // Live rows of the origins; an empty list counts every origin.
    int contar(const std::vector<EnumIntegrador>& integradores = {}) const
    {
        QString sql = QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error WHERE data_hora_deletado IS NULL");
        QVariantList args;
        if (!integradores.empty()) {
            QStringList marcas;
            for (EnumIntegrador i : integradores) {
                marcas << QStringLiteral("?");
                args << static_cast<int>(i);
            }
            sql += QStringLiteral(" AND integrador IN (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return SQFLiteHelper::getDb()->scalar(sql, args).toInt();
    }
};

// The import error log. A row's JSON is read back into the origin's order (the marketplace's
// order for iFood); one the reader refuses keeps its row readable, with no order.
class IntegracoesPedidoErrorRepositoryLocal final : public IIntegracoesPedidoErrorRepositoryLocal {
public:
    ~IntegracoesPedidoErrorRepositoryLocal() override;
    using LeitorPedido = std::function<std::shared_ptr<const IIntegracoesPedido>(EnumIntegrador, const QByteArray&)>;
    // Without a reader every origin's JSON is read as the marketplace's order when it is iFood's.
    explicit IntegracoesPedidoErrorRepositoryLocal(LeitorPedido leitor = {});

    QString getTableName() const override { return QStringLiteral("integracoes_pedido_error"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const IntegracoesPedidoErrorDto& record) const override;
    IntegracoesPedidoErrorDto fromMap(const Row& row) const override;
    void validate(const IntegracoesPedidoErrorDto& record, bool sincronizacao) const override;

    int deleteByIdPedido(const QString& idPedido, Transaction* txn = nullptr) override;
    std::optional<IntegracoesPedidoErrorDto> getByIdPedido(const QString& idPedido, EnumIntegrador integrador) const override;

private:
    LeitorPedido leitor_;
};
