/*
 * Draws a receipt as a picture instead of printer bytes. Each call adds one or more horizontal
 * strips to m_strips, and getBytes stacks them in that order and encodes the result as PNG on a
 * worker thread. Text is measured in pixels with a proportional font, so lines break by width, not
 * by column count. The font size chosen by text stays in m_fonteGrande and also serves later
 * textLeftAndRight calls.
 */
#include "cupomaro/src/comprovante_imagem.h"

#include "cupomaro/src/comprovante_fonte.h"
#include "cupomaro/src/comprovante_logo.h"
#include "cupomaro/src/comprovante_qr_code.h"
#include "cupomaro/src/texto_papel.h"

#include <QBuffer>
#include <QFuture>
#include <QPainter>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <cmath>
#include <cstring>
#include <exception>
#include <thread>

namespace cupomaro {

ComprovanteImagem::ComprovanteImagem(int numeroColunas, const IImpressoraConfig& config)
    : m_numeroColunas(numeroColunas > 0 ? numeroColunas : 48), m_config(config)
{
    initialize();
}

int ComprovanteImagem::alturaLinha(bool fonteGrande)
{
    return (fonteGrande ? FonteComprovante::grande() : FonteComprovante::pequena()).alturaLinha();
}

qreal ComprovanteImagem::larguraTexto(const QString& texto, bool fonteGrande)
{
    return (fonteGrande ? FonteComprovante::grande() : FonteComprovante::pequena()).largura(texto);
}

const FonteComprovante& ComprovanteImagem::fonte() const
{
    return m_fonteGrande ? FonteComprovante::grande() : FonteComprovante::pequena();
}

void ComprovanteImagem::initialize()
{
    // Unlike the byte writer, there is no start command to add: this drops every strip drawn so
    // far, as clear does.
    m_strips = {};
}

void ComprovanteImagem::clear()
{
    m_strips.clear();
}

QImage ComprovanteImagem::faixaBranca(int altura) const
{
    // A zero or negative height gives a null image, which adds no height when the strips are
    // stacked.
    QImage faixa(kLarguraFaixa, std::max(altura, 0), QImage::Format_RGB32);
    faixa.fill(Qt::white);
    return faixa;
}

bool ComprovanteImagem::cabeNaLinha(const QString& texto, bool dobroLargura) const
{
    return fonte().largura(texto) <= (dobroLargura ? kAreaPrintavel / 2 : kAreaPrintavel);
}

qsizetype ComprovanteImagem::numeroDeCaracteresPrintaveis(const QString& texto) const
{
    const FonteComprovante& f = fonte();
    qreal soma = 0;
    qsizetype n = 0;
    for (QChar c : texto) {
        soma += f.avanco(c);
        // Only characters that fit whole are counted: with 500 pixels available and 30 per
        // character, 16 fit (480) and the 17th would reach 510.
        if (soma > kAreaPrintavel)
            break;
        ++n;
    }
    // At least one character, so the wrap always moves on.
    return std::max<qsizetype>(n, 1);
}

QImage ComprovanteImagem::criarImagemDeTexto(const QString& texto, qreal x) const
{
    const FonteComprovante& f = fonte();
    QImage faixa = faixaBranca(f.alturaLinha());
    if (!texto.isEmpty()) {
        QPainter painter(&faixa);
        painter.setFont(f.font());
        painter.setPen(Qt::black);
        // drawText takes the baseline, not the top, so y is the ascent. Empty text skips the
        // drawing but still returns a full-height blank strip.
        painter.drawText(QPointF(x, f.ascendente()), texto);
    }
    return faixa;
}

void ComprovanteImagem::alinhamentoDoTexto(const QString& textoInicial, ComprovanteAlignment alignment,
                                           bool dobroLargura)
{
    const qreal limite = dobroLargura ? kAreaPrintavel / 2 : kAreaPrintavel;
    QString texto = textoInicial;
    // The cut point is always taken against the whole printable width.
    while (fonte().largura(texto) > limite) {
        const qsizetype n = numeroDeCaracteresPrintaveis(texto);
        // Pieces cut off by the wrap start at the left margin; only the remainder is aligned. Each
        // turn removes at least one character, so the loop ends.
        m_strips.append(criarImagemDeTexto(texto.left(n), kMargem));
        texto = texto.mid(n);
    }
    const qreal largura = fonte().largura(texto);
    qreal x = kMargem;
    if (alignment == ComprovanteAlignment::center)
        x = kLarguraFaixa / 2 - std::floor(largura / 2 + 0.5);
    else if (alignment == ComprovanteAlignment::right)
        x = kLarguraFaixa - kMargem - largura;
    m_strips.append(criarImagemDeTexto(texto, x));
}

void ComprovanteImagem::text(const QString& textoOriginal, const TextOptions& options)
{
    QString texto = textoOriginal;
    // These characters are swapped before drawing, so "A (2) | B" appears as "A [2] - B".
    texto.replace(u'(', u'[').replace(u')', u']').replace(u'|', u'-');
    // Set on every call, so plain text also brings the small font back.
    m_fonteGrande = options.dobroAltura || options.dobroLargura;
    // Splitting keeps empty pieces, so blank lines in the text become blank strips.
    for (const QString& pedaco : texto.split(u'\n'))
        alinhamentoDoTexto(textoParaPapel(pedaco), options.alignment, options.dobroLargura);
}

void ComprovanteImagem::textLeftAndRight(const QString& esquerdaOriginal, const QString& direitaOriginal,
                                         const LeftRightOptions& options)
{
    QString esquerda = textoParaPapel(esquerdaOriginal);
    const QString direita = textoParaPapel(direitaOriginal);
    const int w = m_numeroColunas;
    const auto r = int(direita.size());
    // Shortens by columns first: with 48 columns and 10 characters on the right, the left keeps
    // 37. The empty case is separate because left() returns the whole string for a negative count,
    // as a right side of 48 would give.
    if (esquerda.size() + r >= w - 1)
        esquerda = (w - 1 < r) ? QString() : esquerda.left(w - r - 1);

    // Fitting the columns does not mean fitting the pixels, as character widths vary. When the
    // pair is too wide, each side gets its own strip or strips, the right one below.
    if (!cabeNaLinha(esquerda + u' ' + direita, false)) {
        text(esquerda, {.bold = options.bold, .dobroAltura = options.dobroAltura});
        text(direita, {.alignment = ComprovanteAlignment::right, .bold = options.bold,
                       .dobroAltura = options.dobroAltura});
        return;
    }
    // The font stays as the last text left it.
    const FonteComprovante& f = fonte();
    QImage faixa = faixaBranca(f.alturaLinha());
    QPainter painter(&faixa);
    painter.setFont(f.font());
    painter.setPen(Qt::black);
    painter.drawText(QPointF(kMargem, f.ascendente()), esquerda);
    painter.drawText(QPointF(kLarguraFaixa - kMargem - f.largura(direita), f.ascendente()), direita);
    // Painting must end before the strip is handed to the list.
    painter.end();
    m_strips.append(faixa);
}

void ComprovanteImagem::line(int n)
{
    // The small font's height is used whatever the current font, and n lines make a single strip.
    m_strips.append(faixaBranca(n * alturaLinha(false)));
}

void ComprovanteImagem::hr(const QString& caractere)
{
    const int num = caractere.startsWith(u'=') ? 2 : 1;
    QImage faixa = faixaBranca(8 * num);
    for (int i = 0; i < num; ++i) {
        // Writing QRgb values straight into the row relies on faixaBranca returning Format_RGB32.
        // An equals sign gives two rules, at rows 0 and 8; any other character gives one.
        auto* linha = reinterpret_cast<QRgb*>(faixa.scanLine(8 * i));
        // Both ends are included, so kMargem must be at least 1 for the last pixel to stay inside
        // the row.
        for (int x = kMargem; x <= kLarguraFaixa - kMargem; ++x)
            linha[x] = 0xFF000000u;
    }
    m_strips.append(faixa);
}

void ComprovanteImagem::cut()
{
    // There is nothing to cut in a picture, so only the blank space is kept.
    line(5);
}

QCoro::Task<void> ComprovanteImagem::qrCode(const QString& conteudo, int sizeQrCode)
{
    const QImage qr = ComprovanteQrCode::renderizar(conteudo, sizeQrCode);
    if (qr.isNull())
        co_return;
    QImage faixa = faixaBranca(kAlturaFaixaQrCode);
    QPainter painter(&faixa);
    // Centring uses the requested size, not the width of qr. Whatever falls outside the
    // fixed-height strip is clipped.
    painter.drawImage((kLarguraFaixa - sizeQrCode) / 2, 0, qr);
    painter.end();
    m_strips.append(faixa);
}

QCoro::Task<void> ComprovanteImagem::addImage(const QByteArray& imagem, const QString& legendaOriginal)
{
    const QString legenda = textoParaPapel(legendaOriginal);
    QImage logo = QImage::fromData(imagem);
    if (logo.isNull())
        co_return;
    // The logo is forced into a square, so a picture of other proportions is stretched.
    logo = logo.scaled(ComprovanteLogo::kLadoLogo, ComprovanteLogo::kLadoLogo, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);

    QStringList linhas = ComprovanteLogo::quebrarTexto(legenda, 20);
    // Never zero: the offset below divides by it.
    const auto n = int(linhas.size());
    if (linhas.size() > 3)
        linhas.resize(3);

    const FonteComprovante& pequena = FonteComprovante::pequena();
    const int l = pequena.alturaLinha();
    const int mm = ComprovanteLogo::larguraPapelMm(m_numeroColunas);
    QImage legendaImagem(int(std::floor(mm * 4.99)), l * int(linhas.size()), QImage::Format_RGB32);
    legendaImagem.fill(Qt::white);
    {
        QPainter painter(&legendaImagem);
        painter.setFont(pequena.font());
        painter.setPen(Qt::black);
        for (int i = 0; i < linhas.size(); ++i)
            painter.drawText(QPointF(4, i * l + pequena.ascendente()), linhas.at(i));
    }

    QImage combinada(logo.width() + legendaImagem.width(),
                     std::max(logo.height(), legendaImagem.height()) + 20, QImage::Format_RGB32);
    combinada.fill(Qt::white);
    {
        QPainter painter(&combinada);
        painter.drawImage(0, 0, logo);
        painter.drawImage(logo.width() + 14, 40 / n, legendaImagem);
    }
    m_strips.append(combinada);
}

QImage ComprovanteImagem::comporImagem(const QList<QImage>& strips, int margemSuperior)
{
    // Heights are added up first so the picture is allocated once: a margin of 28 with strips of
    // 28 and 140 makes 196 rows.
    int altura = margemSuperior;
    for (const QImage& s : strips)
        altura += s.height();
    QImage imagem(kLarguraFaixa, altura, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    int y = margemSuperior;
    for (const QImage& original : strips) {
        // The row copy below needs four bytes per pixel on both sides, so strips in another format
        // are converted. Narrower strips leave white to their right.
        const QImage s = original.format() == QImage::Format_RGB32
            ? original : original.convertToFormat(QImage::Format_RGB32);
        // A strip wider than the paper is cut at its right edge.
        const size_t bytes = size_t(std::min(s.width(), int(kLarguraFaixa))) * sizeof(QRgb);
        for (int row = 0; row < s.height(); ++row)
            std::memcpy(imagem.scanLine(y + row), s.constScanLine(row), bytes);
        y += s.height();
    }
    return imagem;
}

QCoro::Task<QByteArray> ComprovanteImagem::getBytes()
{
    QPromise<QByteArray> promise;
    QFuture<QByteArray> futuro = promise.future();
    // The future is taken and the promise started before the promise moves into the thread. The
    // margin is also computed here, on the calling thread, so the worker does not touch the shared
    // font.
    promise.start();
    // The worker gets its own copies; the strips here stay free for the UI thread.
    std::thread([promise = std::move(promise), strips = m_strips, margem = alturaLinha(false)]() mutable {
        try {
            const QImage imagem = comporImagem(strips, margem);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!imagem.save(&buffer, "PNG"))
                throw ComprovanteException(QStringLiteral("Não foi possível gerar a imagem do comprovante."));
            promise.addResult(png);
        } catch (...) {
            // An exception leaving a thread function would end the program. Stored in the promise,
            // it is thrown again where the future is awaited.
            promise.setException(std::current_exception());
        }
        // Runs on success and on failure alike; without it the waiting coroutine might not be
        // resumed.
        promise.finish();
    }).detach();
    co_return co_await futuro;
}

}  // namespace cupomaro
