#pragma once

#include <memory>

#include "modules/produto/repositories/prod_foto_repository_local.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "shared/repositories/base_service.h"

// Product photos; saved inside the product's transaction by the registration form.
class ProdFotoService : public BaseService<ProdFotoDto> {
public:
    explicit ProdFotoService(std::shared_ptr<ProdFotoRepositoryLocal> repository,
                             std::shared_ptr<IProdFotoSincService> sinc = nullptr);
    std::vector<ProdFotoDto> getAllByIdProduto(const QString& idProduto) const { return fotos_->getAllByIdProduto(idProduto); }
    std::optional<ProdFotoDto> getFotoPrincipalByIdProduto(const QString& idProduto) const;

    ProdFotoDto onPostBaseCentralizada(const ProdFotoDto& record) override;
    ProdFotoDto onPutBaseCentralizada(const ProdFotoDto& record, Transaction* txn) override;

    // A picture is decoded only within this many pixels (a hostile file must not exhaust memory).
    static constexpr qint64 kMaxPixels = 40'000'000;
    // The decoded picture, null for one that is no image or is too large.
    static class QImage decodificar(const QByteArray& bytes);

private:
    IProdFotoSincService& sinc() const;
    std::shared_ptr<ProdFotoRepositoryLocal> fotos_;
    std::shared_ptr<IProdFotoSincService> sinc_;
};
