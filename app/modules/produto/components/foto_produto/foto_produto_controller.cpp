/*
 * Loads a product's photo in the background and publishes it through observables. Every request,
 * by id or with bytes, takes a new number from pedido_; a finished read is applied only if its
 * number is still the current one and the controller still exists. Both outcomes end in aplicar,
 * which sets the photo and ends loading together.
 */
#include "modules/produto/components/foto_produto/foto_produto_controller.h"

#include "modules/produto/services/prod_foto_service.h"
#include "shared/classes/background.h"
#include "shared/services/logger.h"

FotoProdutoController::FotoProdutoController(Servico servico)
    : servico_(std::move(servico)), vivo_(std::make_shared<bool>(true))
{
}

FotoProdutoController::~FotoProdutoController() { *vivo_ = false; }

// A missing or failing lookup gives null, which setIdProduto treats like a missing id: no photo
// and no read.
std::shared_ptr<ProdFotoService> FotoProdutoController::servico() const
{
    if (!servico_) return nullptr;
    try {
        return servico_();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, QString(), true);
    }
    return nullptr;
}

void FotoProdutoController::setIdProduto(const std::optional<QString>& id)
{
    // Taken before anything else, so reads already under way are outdated even when this request
    // ends early for lack of an id or service.
    const std::uint64_t pedido = ++pedido_;
    idProduto = id;
    loading = true;
    std::shared_ptr<ProdFotoService> s = id ? servico() : nullptr;
    if (!s) {
        aplicar(std::nullopt);
        return;
    }
    detach(carregarFotoAsync(this, vivo_, pedido, std::move(s), *id));
}

void FotoProdutoController::setFoto(const std::optional<QByteArray>& bytes)
{
    // Bytes handed in win over a read still on its way.
    ++pedido_;
    aplicar(bytes);
}

void FotoProdutoController::aplicar(const std::optional<QByteArray>& bytes)
{
    action([&] {
        foto = bytes;
        loading = false;
    });
}

// Static, with the controller as a bare pointer, because the controller may be destroyed during
// the read; self must not be touched before vivo has been checked.
QCoro::Task<void> FotoProdutoController::carregarFotoAsync(FotoProdutoController* self, std::weak_ptr<bool> vivo,
                                                          std::uint64_t pedido, std::shared_ptr<ProdFotoService> servico,
                                                          QString id)
{
    std::optional<QByteArray> bytes;
    bool falhou = false;
    try {
        // The lambda owns copies of the service pointer and the id, so the background work does
        // not depend on the controller.
        auto ler = [servico, id] { return servico->getFotoPrincipalByIdProduto(id); };
        QCoro::Task<std::optional<ProdFotoDto>> lendo = Background::run(ler);
        const std::optional<ProdFotoDto> lida = co_await std::move(lendo);
        if (lida) bytes = lida->foto;
    } catch (const std::exception& e) {
        falhou = true;
        Logger::saveLogFile(e);
    }
    const auto v = vivo.lock();
    // The order matters: pedido_ is read through self only once vivo shows that the controller
    // exists. If product A is request 1 and B is request 2, a late answer for A finds pedido_ at 2
    // and is dropped, leaving loading to request 2.
    if (!v || !*v || self->pedido_ != pedido) co_return;
    // A failed read ends on the placeholder, not on an endless shimmer.
    self->aplicar(falhou ? std::nullopt : bytes);
}
