#include "shared/danfe/danfe_codigos.h"

#include <QPainter>
#include <QRectF>

#include <qrencode.h>

#include "shared/exceptions/app_exception.h"

namespace {

// Bar and space widths of the 107 symbols (0..102 values, 103..105 starts, 106 stop).
constexpr const char* kCode128Padroes[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int kStartC = 105;
constexpr int kStop = 106;

void anexar(std::vector<int>& larguras, int simbolo)
{
    for (const char* c = kCode128Padroes[simbolo]; *c; ++c) larguras.push_back(*c - '0');
}

}  // namespace

namespace DanfeCodigos {

std::vector<int> code128C(const QString& digitos)
{
    if (digitos.isEmpty() || digitos.size() % 2 != 0)
        throw AppException(QStringLiteral("O código de barras precisa de um número par de dígitos."));
    std::vector<int> larguras;
    larguras.reserve(static_cast<size_t>(digitos.size() / 2 + 3) * 6 + 1);
    anexar(larguras, kStartC);
    int soma = kStartC;
    for (qsizetype i = 0; i < digitos.size(); i += 2) {
        const int a = digitos[i].digitValue(), b = digitos[i + 1].digitValue();
        if (a < 0 || b < 0 || a > 9 || b > 9) throw AppException(QStringLiteral("O código de barras aceita apenas dígitos."));
        const int valor = a * 10 + b;
        soma += valor * static_cast<int>(i / 2 + 1);
        anexar(larguras, valor);
    }
    anexar(larguras, soma % 103);
    anexar(larguras, kStop);
    return larguras;
}

void pintarCode128C(QPainter& painter, const QRectF& area, const QString& digitos)
{
    const std::vector<int> larguras = code128C(digitos);
    int modulos = 0;
    for (int w : larguras) modulos += w;
    const double modulo = area.width() / modulos;
    double x = area.left();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (size_t i = 0; i < larguras.size(); ++i) {
        const double w = larguras[i] * modulo;
        if (i % 2 == 0) painter.drawRect(QRectF(x, area.top(), w, area.height()));
        x += w;
    }
    painter.restore();
}

void pintarQrCode(QPainter& painter, const QRectF& area, const QString& conteudo)
{
    const QByteArray dados = conteudo.toUtf8();
    QRcode* qr = QRcode_encodeData(static_cast<int>(dados.size()), reinterpret_cast<const unsigned char*>(dados.constData()), 0,
                                   QR_ECLEVEL_L);
    if (!qr) throw AppException(QStringLiteral("Não foi possível gerar o QR Code da nota."));
    const int n = qr->width;
    const double modulo = std::min(area.width(), area.height()) / n;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // One rectangle per horizontal run keeps the page small.
    for (int y = 0; y < n; ++y) {
        int x = 0;
        while (x < n) {
            if (!(qr->data[y * n + x] & 1)) {
                ++x;
                continue;
            }
            const int inicio = x;
            while (x < n && (qr->data[y * n + x] & 1)) ++x;
            painter.drawRect(QRectF(area.left() + inicio * modulo, area.top() + y * modulo, (x - inicio) * modulo, modulo));
        }
    }
    painter.restore();
    QRcode_free(qr);
}

}  // namespace DanfeCodigos
