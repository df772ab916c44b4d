#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_plugin_response.h"

class SharePlugin;

// The digital-menu QR code of one table or tab.
struct QRCodeContent {
    QString subdominio;
    qint64 numero = 0;
    bool isMesa = true;
    // https://<subdomain>.<digital-menu host>/#/mesa/<n> (or comanda).
    QString montarUrl() const;
    // "mesa" or "comanda".
    QString tipo() const { return isMesa ? QStringLiteral("mesa") : QStringLiteral("comanda"); }
    // "Mesa_<n>.png" or "Comanda_<n>.png".
    QString nomeArquivo() const;
};

// The pictures of the digital-menu codes: level L, the smallest version that holds the address,
// black modules on white in 500 px, framed by 40 px of white (580 px), as PNG files in the
// temporary folder; several go out as one "QR Codes.zip".
namespace QRCodeMesasComandasUtils {

inline constexpr int kLadoCodigo = 500;
inline constexpr int kMargem = 40;
inline constexpr int kLadoImagem = kLadoCodigo + 2 * kMargem;

// The framed picture of `texto`; none when the encoder refuses it.
std::optional<QImage> renderizar(const QString& texto);
// Writes one picture and returns its path.
QString gerarQRCode(const QRCodeContent& conteudo);
// The pictures in the given order, made one after the other; more than one become the ZIP.
QStringList gerarArquivos(const std::vector<QRCodeContent>& conteudos);
// Makes the files and hands them to the share ("QR Codes"): what it answered, or none.
QCoro::Task<std::optional<SharePluginResponse>> gerarECompartilhar(std::vector<QRCodeContent> conteudos, SharePlugin& share);

}  // namespace QRCodeMesasComandasUtils
