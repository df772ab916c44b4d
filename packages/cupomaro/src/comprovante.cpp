/*
 * Builds a receipt as a stream of ESC/POS bytes, appended to m_bytes in call order. Text is first
 * brought down to printable ASCII, one byte per column, so that wrapping and padding can be worked
 * out by counting characters. text and textLeftAndRight both end in escreverLinhas and then
 * restore the normal font, so a style does not leak into the next call. QR codes and logos arrive
 * as ready-made bytes from their own classes.
 */
#include "cupomaro/src/comprovante.h"

#include "cupomaro/src/comprovante_logo.h"
#include "cupomaro/src/comprovante_qr_code.h"
#include "cupomaro/src/texto_papel.h"

#include <QImage>
#include <QVarLengthArray>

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
    // Inside a constructor this runs Comprovante's own initialize, even when a derived class
    // overrides it. m_bytes and m_config are already built by then.
    initialize();
}

void Comprovante::initialize()
{
    // Appends the command without emptying the stream. clear removes even the first command, so a
    // new job on the same object needs clear and then initialize.
    acrescentar(m_bytes, m_config.comandoInicializar);
}

void Comprovante::clear()
{
    m_bytes.clear();
}

namespace {

bool asciiDePapel(QStringView t)
{
    for (QChar c : t) {
        const char16_t u = c.unicode();
        // A tab or another control character also fails the test, which sends the text through
        // textoParaPapel.
        if ((u < 0x20 && u != u'\n') || u > 0x7E)
            return false;
    }
    return true;
}

// Printable ASCII only: one byte per character.
void acrescentarAscii(QByteArray& destino, QStringView t)
{
    if (t.isEmpty())
        return;
    // Room is made before resize so that the growth follows the doubling rule of garantir.
    garantir(destino, t.size());
    const qsizetype inicio = destino.size();
    destino.resize(inicio + t.size());
    char* o = destino.data() + inicio;
    for (QChar c : t)
        *o++ = char(c.unicode());
}

void acrescentarFonte(QByteArray& destino, char bits)
{
    // ESC ! selects the print mode; its single argument byte carries all the font bits, so each
    // command replaces the previous style.
    const char comando[3] = {'\x1b', '\x21', bits};
    acrescentar(destino, QByteArrayView(comando, 3));
}

}  // namespace

// The text goes straight into the stream: a line costs no conversion or split of its own.
void Comprovante::escreverLinhas(QStringView todo, int largura, ComprovanteAlignment alignment)
{
    // largura must be at least 1, or the inner loop would never shorten resto. Empty text still
    // gives one blank line, and a final newline gives an extra one.
    const QByteArrayView avanco(m_config.comandoAvancoLinha);
    qsizetype inicio = 0;
    while (true) {
        qsizetype fim = todo.indexOf(u'\n', inicio);
        if (fim < 0)
            fim = todo.size();
        QStringView resto = todo.sliced(inicio, fim - inicio);
        // Wrapping is by character, not by word: 100 characters at width 48 give lines of 48, 48
        // and 4. Exactly 48 stay on one line, with no blank line after it.
        while (resto.size() > largura) {
            acrescentarAscii(m_bytes, resto.first(largura));
            acrescentar(m_bytes, avanco);
            resto = resto.sliced(largura);
        }
        // Only the last piece has room to align. Five characters centred in 48 leave 43 free and
        // get 22 spaces before them; nothing is padded after the text.
        const auto livre = int(largura - resto.size());
        if (alignment == ComprovanteAlignment::center)
            acrescentar(m_bytes, (livre + 1) / 2, ' ');
        else if (alignment == ComprovanteAlignment::right)
            acrescentar(m_bytes, livre, ' ');
        acrescentarAscii(m_bytes, resto);
        acrescentar(m_bytes, avanco);
        if (fim == todo.size())
            break;
        inicio = fim + 1;
    }
}

void Comprovante::text(const QString& texto, const TextOptions& options)
{
    if (options.bold || options.dobroAltura || options.dobroLargura)
        acrescentarFonte(m_bytes, m_config.bitsDeFonte(options.bold, options.dobroAltura, options.dobroLargura));
    // Double-width characters take two columns, so 48 columns hold 24. Rounding up keeps a
    // one-column paper at width 1, which escreverLinhas needs.
    const int largura = options.dobroLargura ? (m_numeroColunas + 1) / 2 : m_numeroColunas;
    if (asciiDePapel(texto))
        escreverLinhas(texto, largura, options.alignment);
    else
        escreverLinhas(textoParaPapel(texto), largura, options.alignment);
    acrescentarFonte(m_bytes, m_config.bitsDeFonte());
}

void Comprovante::textLeftAndRight(const QString& esquerdaOriginal, const QString& direitaOriginal,
                                   const LeftRightOptions& options)
{
    // Both sides are ASCII already nearly always: then neither is copied.
    const QString esquerda = asciiDePapel(esquerdaOriginal) ? esquerdaOriginal : textoParaPapel(esquerdaOriginal);
    const QString direita = asciiDePapel(direitaOriginal) ? direitaOriginal : textoParaPapel(direitaOriginal);
    const int w = m_numeroColunas;
    const auto r = int(direita.size());
    qsizetype e = esquerda.size();
    // The left side gives way to the right. With 48 columns, 40 characters on the left and 10 on
    // the right, the left is cut to 37, leaving one space between them. A right side of 48 or more
    // drops the left altogether and wraps in escreverLinhas.
    if (e + r >= w - 1)
        e = (w - 1 < r) ? 0 : std::min<qsizetype>(e, std::max(0, w - r - 1));
    const qsizetype espacos = e + r < w ? w - r - e : 0;
    QVarLengthArray<char16_t, 256> linha;
    linha.reserve(e + espacos + r);
    linha.append(reinterpret_cast<const char16_t*>(esquerda.constData()), e);
    for (qsizetype i = 0; i < espacos; ++i)
        linha.append(u' ');
    linha.append(reinterpret_cast<const char16_t*>(direita.constData()), r);
    if (options.bold || options.dobroAltura)
        acrescentarFonte(m_bytes, m_config.bitsDeFonte(options.bold, options.dobroAltura, false));
    escreverLinhas(QStringView(linha.constData(), linha.size()), m_numeroColunas, ComprovanteAlignment::left);
    acrescentarFonte(m_bytes, m_config.bitsDeFonte());
}

void Comprovante::line(int n)
{
    for (int i = 0; i < n; ++i)
        acrescentar(m_bytes, m_config.comandoAvancoLinha);
}

void Comprovante::hr(const QString& caractere)
{
    const QString limpo = textoParaPapel(caractere.left(1));
    // An empty or newline character falls back to a dash, so the rule always fills one line.
    const QChar c = limpo.isEmpty() || limpo.at(0) == u'\n' ? QChar(u'-') : limpo.at(0);
    // A transliteration may give several characters ("..."): only the first one is repeated.
    acrescentar(m_bytes, m_numeroColunas, char(c.unicode()));
    acrescentar(m_bytes, m_config.comandoAvancoLinha);
    acrescentarFonte(m_bytes, m_config.bitsDeFonte());
}

void Comprovante::cut()
{
    // The feed leaves blank paper between the last text and the cut.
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
    // A picture that cannot be decoded adds nothing, not even its caption.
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
