/*
 * Turns tables and tabs into shareable QR pictures: the address is encoded, painted into an image,
 * saved as PNG in the temporary folder and handed to the share. gerarECompartilhar drives the
 * chain and reaches the share only after the file work given to Background::run has ended. A code
 * that cannot be made throws out of the loop, so a batch is shared whole or not at all.
 */
#include "modules/administrativo/config_mesas_comandas/utils/qr_code_mesas_comandas_utils.h"

#include <memory>

#include <QBuffer>
#include <QPainter>
#include <qrencode.h>

#include "shared/api/service_urls.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"
#include "shared/utils/temp_directory.h"
#include "shared/utils/zip_utils.h"

QString QRCodeContent::montarUrl() const
{
    return QStringLiteral("https://") + subdominio + QLatin1Char('.') + ServiceUrls::menuDigitalHost() + QStringLiteral("/#/") + tipo() +
           QLatin1Char('/') + QString::number(numero);
}

QString QRCodeContent::nomeArquivo() const
{
    return (isMesa ? QStringLiteral("Mesa_") : QStringLiteral("Comanda_")) + QString::number(numero) + QStringLiteral(".png");
}

namespace QRCodeMesasComandasUtils {

std::optional<QImage> renderizar(const QString& texto)
{
    const QByteArray dados = texto.toUtf8();
    // Version 0 leaves the symbol size to the library, which returns null when the text cannot be
    // encoded. The result is a C allocation, so the pointer carries QRcode_free as its deleter and
    // every return path releases it.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> codigo(QRcode_encodeString8bit(dados.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!codigo || codigo->width <= 0) return std::nullopt;
    const int largura = codigo->width;
    QImage imagem(kLadoImagem, kLadoImagem, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Without a pen drawRect fills just the given pixels; an outline would spill into the
    // neighbouring modules.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Whole-pixel module edges, so the code fills its 500 px exactly without seams.
    const auto borda = [largura](int i) { return kMargem + i * kLadoCodigo / largura; };
    for (int y = 0; y < largura; ++y) {
        for (int x = 0; x < largura; ++x) {
            // The encoder stores one byte per module, row by row; only the lowest bit says black,
            // the others describe the module's role.
            if (!(codigo->data[y * largura + x] & 1)) continue;
            // Both corners of this QRect are inclusive, hence the -1. With 29 modules, borda gives
            // 40, 57 and 74 for the first edges and 540 for the last: module 0 covers pixels 40 to
            // 56 and module 1 starts at 57.
            p.drawRect(QRect(QPoint(borda(x), borda(y)), QPoint(borda(x + 1) - 1, borda(y + 1) - 1)));
        }
    }
    p.end();
    return imagem;
}

QString gerarQRCode(const QRCodeContent& conteudo)
{
    const std::optional<QImage> imagem = renderizar(conteudo.montarUrl());
    if (!imagem)
        throw AppException(QStringLiteral("QR Code inválido ao gerar para a %1 %2.").arg(conteudo.tipo()).arg(conteudo.numero));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!imagem->save(&buffer, "PNG") || png.isEmpty()) throw AppException(QStringLiteral("Não foi possível gerar o QR Code."));
    const QString caminho = checkedPathInside(getCustomTemporaryDirectory(), conteudo.nomeArquivo());
    writeNewFile(caminho, png);
    return caminho;
}

// An empty list gives an empty list, one code gives its PNG path, and three codes give a single
// ZIP path.
QStringList gerarArquivos(const std::vector<QRCodeContent>& conteudos)
{
    QStringList arquivos;
    for (const QRCodeContent& c : conteudos) arquivos << gerarQRCode(c);
    if (arquivos.size() > 1) return {ZipUtils::create(QStringLiteral("QR Codes"), arquivos)};
    return arquivos;
}

// The codes are taken by value and copied into the work, so the caller's list may go away; `share`
// is a reference used after the suspension and must outlive the task.
QCoro::Task<std::optional<SharePluginResponse>> gerarECompartilhar(std::vector<QRCodeContent> conteudos, SharePlugin& share)
{
    auto gerar = [conteudos] { return gerarArquivos(conteudos); };
    QCoro::Task<QStringList> gerando = Background::run(gerar);
    const QStringList arquivos = co_await std::move(gerando);
    // One file or the ZIP already made: the share has nothing left to pack.
    QCoro::Task<std::optional<SharePluginResponse>> compartilhando = share.awaitShareFiles(arquivos, QStringLiteral("QR Codes"));
    co_return co_await std::move(compartilhando);
}

}  // namespace QRCodeMesasComandasUtils
