#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ProdFotoService;

// The picture of one product: its main photo read from the database by id, or bytes handed in.
// Only the answer to the latest request is applied, so a slow read for a product shown earlier
// never replaces the picture of the one shown now.
class FotoProdutoController {
public:
    // Looked up at every request; none (or a failing lookup) shows the placeholder.
    using Servico = std::function<std::shared_ptr<ProdFotoService>()>;
    explicit FotoProdutoController(Servico servico = {});
    ~FotoProdutoController();
    FotoProdutoController(const FotoProdutoController&) = delete;
    FotoProdutoController& operator=(const FotoProdutoController&) = delete;

    Observable<std::optional<QString>> idProduto;
    Observable<std::optional<QByteArray>> foto;
    Observable<bool> loading{false};

    // Returns at once; the photo arrives later.
    void setIdProduto(const std::optional<QString>& id);
    void setFoto(const std::optional<QByteArray>& bytes);

private:
    static QCoro::Task<void> carregarFotoAsync(FotoProdutoController* self, std::weak_ptr<bool> vivo, std::uint64_t pedido,
                                               std::shared_ptr<ProdFotoService> servico, QString id);
    std::shared_ptr<ProdFotoService> servico() const;
    void aplicar(const std::optional<QByteArray>& bytes);
    Servico servico_;
    std::uint64_t pedido_ = 0;
    std::shared_ptr<bool> vivo_;
};
