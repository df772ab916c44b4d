#include "cupomaro/src/comprovante.h"

#include "cupomaro/src/comprovante_logo.h"
#include "cupomaro/src/comprovante_qr_code.h"
#include "cupomaro/src/texto_papel.h"

#include <QImage>

#include <QCoro/QCoroTask>

namespace cupomaro {

namespace {

// Qt 6.4 grows a QByteArray by moving its data on many appends, which made long receipts
// quadratic; the capacity is doubled here instead.
void garantir(QByteArray& destino, qsizetype mais)
{
    const qsizetype preciso = destino.size() + mais;
    if (preciso > destino.capacity())
        destino.reserve(std::max<qsizetype>(preciso, 2 * destino.capacity() + 256));
}

void acrescentar(QByteArray& destino, QByteArrayView dados)
{
    garantir(destino, dados.size());
    destino.append(dados.data(), dados.size());
}

void acrescentar(QByteArray& destino, qsizetype vezes, char c)
{
    if (vezes <= 0)
        return;
    garantir(destino, vezes);
    destino.append(vezes, c);
}

}  // namespace

Comprovante::Comprovante(int numeroColunas, const IImpressoraConfig& config)
    : m_numeroColunas(numeroColunas > 0 ? numeroColunas : 48), m_config(config)
{
    initialize();
}

void Comprovante::initialize()
{
    acrescentar(m_bytes, m_config.comandoInicializar);
}

void Comprovante::clear()
{
    m_bytes.clear();
}

void Comprovante::text(const QString& texto, const TextOptions& options)
{
    if (options.bold || options.dobroAltura || options.dobroLargura)
        acrescentar(m_bytes, 
            m_config.comandoDeFonteAdaptativo(options.bold, options.dobroAltura, options.dobroLargura));
    const int largura = options.dobroLargura ? (m_numeroColunas + 1) / 2 : m_numeroColunas;
    // ASCII only, so one byte is one column.
    const QByteArray todo = textoParaPapel(texto).toLatin1();
    for (QByteArrayView resto : todo.split('\n')) {
        while (resto.size() > largura) {
            acrescentar(m_bytes, resto.first(largura));
            acrescentar(m_bytes, m_config.comandoAvancoLinha);
            resto = resto.sliced(largura);
        }
        const auto livre = int(largura - resto.size());
        if (options.alignment == ComprovanteAlignment::center)
            acrescentar(m_bytes, (livre + 1) / 2, ' ');
        else if (options.alignment == ComprovanteAlignment::right)
            acrescentar(m_bytes, livre, ' ');
        acrescentar(m_bytes, resto);
        acrescentar(m_bytes, m_config.comandoAvancoLinha);
    }
    acrescentar(m_bytes, m_config.comandoDeFonteAdaptativo());
}

void Comprovante::textLeftAndRight(const QString& esquerdaOriginal, const QString& direitaOriginal,
                                   const LeftRightOptions& options)
{
    QString esquerda = textoParaPapel(esquerdaOriginal);
    const QString direita = textoParaPapel(direitaOriginal);
    const int w = m_numeroColunas;
    const auto r = int(direita.size());
    if (esquerda.size() + r >= w - 1)
        esquerda = (w - 1 < r) ? QString() : esquerda.left(w - r - 1);
    if (esquerda.size() + r < w)
        esquerda.append(QString(w - r - esquerda.size(), u' '));
    text(esquerda + direita, {.bold = options.bold, .dobroAltura = options.dobroAltura});
}

void Comprovante::line(int n)
{
    for (int i = 0; i < n; ++i)
        acrescentar(m_bytes, m_config.comandoAvancoLinha);
}

void Comprovante::hr(const QString& caractere)
{
    const QString limpo = textoParaPapel(caractere.left(1));
    const QChar c = limpo.isEmpty() || limpo.at(0) == u'\n' ? QChar(u'-') : limpo.at(0);
    text(QString(m_numeroColunas, c));
}

void Comprovante::cut()
{
    line(5);
    acrescentar(m_bytes, m_config.comandoCorte);
}

QCoro::Task<void> Comprovante::qrCode(const QString& conteudo, int sizeQrCode)
{
    // Built aside and appended whole, so a failure leaves the stream as it was.
    const QByteArray faixas = ComprovanteQrCode(conteudo, sizeQrCode, m_numeroColunas, m_config).bytes();
    acrescentar(m_bytes, faixas);
    co_return;
}

QCoro::Task<void> Comprovante::addImage(const QByteArray& imagem, const QString& legenda)
{
    const QImage logo = QImage::fromData(imagem);
    if (logo.isNull())
        co_return;
    const QByteArray faixas = ComprovanteLogo(logo, legenda, m_numeroColunas, m_config).bytes();
    acrescentar(m_bytes, faixas);
}

QCoro::Task<QByteArray> Comprovante::getBytes()
{
    // A copy: this QCoro's return_value moves from any non-const lvalue it is given.
    co_return QByteArray(m_bytes);
}

}  // namespace cupomaro
