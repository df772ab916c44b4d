/*
 * Looks up product photos, forwards their saves to the synchronisation service and decodes image
 * bytes within a memory bound. Both save hooks go through one accessor, which throws when no
 * service was supplied.
 */
#include "modules/produto/services/prod_foto_service.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

ProdFotoService::ProdFotoService(std::shared_ptr<ProdFotoRepositoryLocal> repository, std::shared_ptr<IProdFotoSincService> sinc)
    : BaseService<ProdFotoDto>(repository), fotos_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::optional<ProdFotoDto> ProdFotoService::getFotoPrincipalByIdProduto(const QString& idProduto) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_produto = ? AND principal = 1");
    o.whereArgs = {idProduto};
    std::vector<ProdFotoDto> fotos = repository->getAll(o);
    if (fotos.empty()) return std::nullopt;
    return fotos.front();
}

IProdFotoSincService& ProdFotoService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de fotos com a base centralizada não está disponível. "
                                          "A foto não foi salva."));
    return *sinc_;
}

ProdFotoDto ProdFotoService::onPostBaseCentralizada(const ProdFotoDto& record) { return sinc().post(record); }
ProdFotoDto ProdFotoService::onPutBaseCentralizada(const ProdFotoDto& record, Transaction*) { return sinc().put(record); }

QImage ProdFotoService::decodificar(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt takes this limit in megabytes. Four bytes for each of 40,000,000 pixels give 152 after
    // the integer division, and the added one covers the remainder.
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    // The dimensions are checked before the pixels are decoded. The 64-bit product matters: 50,000
    // by 50,000 would overflow an int.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPixels) return {};
    return reader.read();
}
