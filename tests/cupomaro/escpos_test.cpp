// ESC/POS builder: command sets, text layout, pairs, rules, cut, logo and QR bands, paper text.
#include "cupomaro/src/comprovante.h"
#include "cupomaro/src/comprovante_logo.h"
#include "escpos_decoder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "aguardar.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace cupomaro;

namespace {

// Takes ints so that commands can be written as decimal codes; each value is narrowed to one byte,
// so it has to fit in one.
QByteArray escposBytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray rep(int n, char c) { return QByteArray(n, c); }

// The stream without the initialising command every builder starts with.
QByteArray corpo(const Comprovante& c)
{
    // Cuts by the length of the configured command, four bytes in mode 1 and two in the others
    // tested here. This holds only while the stream still begins with that command, so it must not
    // be used after clear() without initialize().
    return c.bytes().mid(c.impressoraConfig().comandoInicializar.size());
}

QByteArray escposPng(const QImage& image, const char* format = "PNG")
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// The picture is 50 x 30 on purpose: it is not square, yet the logo test finds dots at both (0, 0)
// and (95, 95), which shows it stretched to fill 96 x 96.
QByteArray escposLogoPreto()
{
    QImage image(50, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    return escposPng(image);
}

// Keeps the band tokens in stream order and drops the rest, so that EscPosDecoder::ponto can
// address them as one picture with y counted from the first band.
QList<EscPosToken> bandas(const QByteArray& stream)
{
    QList<EscPosToken> out;
    for (const EscPosToken& t : EscPosDecoder::decode(stream))
        if (t.kind == EscPosToken::Kind::Band)
            out.append(t);
    return out;
}

}  // namespace

// Compares the whole configuration for each mode, so a change meant for one printer that leaks
// into another fails here. The numbers 42 and -1 stand for modes that do not exist: they get the
// settings of mode 0 instead of an error.
TEST(ImpressoraConfigTest, ModesChangeOnlyTheirCommands)
{
    struct Caso {
        int modo;
        QByteArray init, corte, modoImagem;
        bool condensada, lfAposFaixa, envioRapido;
    };
    const QByteArray init = escposBytes({27, 64}), corte = escposBytes({27, 109}), modo = escposBytes({33});
    // Against mode 0, mode 2 changes only envioRapido, mode 3 only the cut command, and modes 4
    // and 6 only the line feed after a band. Mode 1 differs in every listed column.
    const Caso casos[] = {
        {0, init, corte, modo, false, true, true},
        {1, escposBytes({10, 27, 33, 1}), escposBytes({0}), escposBytes({51}), true, false, false},
        {2, init, corte, modo, false, true, false},
        {3, init, escposBytes({29, 86, 1}), modo, false, true, true},
        {4, init, corte, modo, false, false, true},
        {5, init, corte, modo, false, true, true},
        {6, init, corte, modo, false, false, true},
        {42, init, corte, modo, false, true, true},
        {-1, init, corte, modo, false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        const ImpressoraConfig config(c.modo);
        EXPECT_EQ(config.comandoInicializar, c.init);
        EXPECT_EQ(config.comandoAvancoLinha, escposBytes({10}));
        EXPECT_EQ(config.comandoCorte, c.corte);
        EXPECT_EQ(config.comandoImagem, escposBytes({27, 42}));
        EXPECT_EQ(config.modoImagem, c.modoImagem);
        EXPECT_EQ(config.fonteCondensada, c.condensada);
        EXPECT_EQ(config.avancoLinhaAposFaixa, c.lfAposFaixa);
        EXPECT_EQ(config.envioRapido, c.envioRapido);
    }
    // The last byte is a sum of flags: bold 8, double height 16 and double width 32 give 56. Mode
    // 1 adds 1 for its condensed font, even with no option set.
    EXPECT_EQ(ImpressoraConfig(0).comandoDeFonteAdaptativo(true, true, true), escposBytes({27, 33, 56}));
    EXPECT_EQ(ImpressoraConfig(1).comandoDeFonteAdaptativo(), escposBytes({27, 33, 1}));
}

// Checks exact bytes. A call to text() gives an optional font command, the padded lines each ended
// by a line feed, and then the font reset, which is sent even for empty text so that no style
// leaks into the next item.
TEST(ComprovanteTest, TextLayoutBytes)
{
    using A = ComprovanteAlignment;
    const QByteArray lf = escposBytes({10}), reset = escposBytes({27, 33, 0});
    struct Caso {
        const char* nome;
        int colunas, modo;
        QString texto;
        TextOptions options;
        QByteArray esperado;
    };
    // Odd padding is rounded up: 5 characters on 48 columns leave 43, so 22 spaces go in front.
    // Wrapping comes before alignment: of 49 letters the first 48 fill a line and the last one
    // gets 24 spaces. Double width halves the columns, also rounding up: 41 become 21, and "ABC"
    // on the right gets 18 spaces. An empty piece between line breaks is still padded when
    // right-aligned, giving 48 spaces. The font command in front is sent only when an option asks
    // for it, but the reset of mode 1 keeps the condensed bit.
    const Caso casos[] = {
        {"vazio", 48, 0, "", {}, lf + reset},
        {"48 cabe inteiro", 48, 0, QString(48, u'a'), {.alignment = A::center}, rep(48, 'a') + lf + reset},
        {"49 quebra, so o fim alinha", 48, 0, QString(49, u'a'), {.alignment = A::center},
         rep(48, 'a') + lf + rep(24, ' ') + "a" + lf + reset},
        {"centro 5 sobe", 48, 0, "ABCDE", {.alignment = A::center}, rep(22, ' ') + "ABCDE" + lf + reset},
        {"centro 6", 48, 0, "ABCDEF", {.alignment = A::center}, rep(21, ' ') + "ABCDEF" + lf + reset},
        {"direita", 48, 0, "FIM", {.alignment = A::right}, rep(45, ' ') + "FIM" + lf + reset},
        {"TOTAL largura dupla", 48, 0, "TOTAL", {.alignment = A::center, .dobroLargura = true},
         escposBytes({27, 33, 32}) + rep(10, ' ') + "TOTAL" + lf + reset},
        {"41 colunas em largura dupla sao 21", 41, 0, "ABC", {.alignment = A::right, .dobroLargura = true},
         escposBytes({27, 33, 32}) + rep(18, ' ') + "ABC" + lf + reset},
        {"negrito e altura", 48, 0, "X", {.bold = true, .dobroAltura = true}, escposBytes({27, 33, 24}) + "X" + lf + reset},
        {"modo1 negrito", 48, 1, "A", {.bold = true}, escposBytes({27, 33, 9}) + "A" + lf + escposBytes({27, 33, 1})},
        {"modo1 sem opcoes", 48, 1, "A", {}, "A" + lf + escposBytes({27, 33, 1})},
        {"pedacos", 48, 0, "A\n\nB", {.alignment = A::right},
         rep(47, ' ') + "A" + lf + rep(48, ' ') + lf + rep(47, ' ') + "B" + lf + reset},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new builder for each case, so that the expected bytes never depend on the case before.
        Comprovante comprovante(c.colunas, ImpressoraConfig(c.modo));
        comprovante.text(c.texto, c.options);
        EXPECT_EQ(corpo(comprovante), c.esperado) << EscPosDecoder::tokens(corpo(comprovante)).toStdString();
    }
}

TEST(ComprovanteTest, PaperTextIsPrintableAscii)
{
    const QByteArray lf = escposBytes({10}), reset = escposBytes({27, 33, 0});
    struct Caso {
        const char* nome;
        QString texto;
        QByteArray esperado;
    };
    // A replacement may be longer than its source: the euro sign becomes three letters and the
    // ellipsis three dots. A character with no replacement becomes one question mark, also when it
    // takes two UTF-16 units like the emoji. A tab turns into a space, while ESC and DEL become
    // question marks, so the "@" after ESC prints as a letter and does not reset the printer.
    const Caso casos[] = {
        {"acentos", QStringLiteral("Pão de açúcar ÁÉÍÓÚ"), "Pao de acucar AEIOU"},
        {"espaco inseparavel do dinheiro", QStringLiteral("R$\u00A050,00"), "R$ 50,00"},
        {"espaco estreito", QStringLiteral("R$\u202F50,00"), "R$ 50,00"},
        {"ordinais e grau", QStringLiteral("Nº 12, 1ª via, 30°C"), "No 12, 1a via, 30oC"},
        {"simbolos", QStringLiteral("€ 5 – “ok” ‘x’ — fim…"), "EUR 5 - \"ok\" 'x' - fim..."},
        {"fora do alcance", QStringLiteral("日本 \U0001F355!"), "?? ?!"},
        {"controles nunca viram comandos", QStringLiteral("A\tB\x1b@C\x7f"), "A B?@C?"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Comprovante comprovante;
        comprovante.text(c.texto);
        EXPECT_EQ(corpo(comprovante), c.esperado + lf + reset);
    }

    // Columns are counted after the transliteration: one character, one byte, one column.
    Comprovante acentos;
    acentos.text(QString(49, QChar(u'ç')));
    EXPECT_EQ(corpo(acentos), rep(48, 'c') + lf + "c" + lf + reset);
    // The nine characters become eleven after the ellipsis is spelled out, so on ten columns the
    // line breaks inside the dots: two stay and the third moves down.
    Comprovante reticencias(10);
    reticencias.text(QStringLiteral("abcdefgh…"));
    EXPECT_EQ(corpo(reticencias), QByteArray("abcdefgh..") + lf + "." + lf + reset);

    // Money formatted with a no-break space still lands on the last column.
    Comprovante par(32);
    // 5 characters on the left and 8 on the right leave 32 - 13 = 19 spaces.
    par.textLeftAndRight(QStringLiteral("Total"), QStringLiteral("R$\u00A050,00"));
    EXPECT_EQ(corpo(par), QByteArray("Total") + rep(19, ' ') + "R$ 50,00" + lf + reset);
}

// The right text has priority, since it holds the amount: the left one is cut or dropped to make
// room, and at least one space stays between them when both share a line.
TEST(ComprovanteTest, LeftAndRightPairs)
{
    const QByteArray lf = escposBytes({10}), reset = escposBytes({27, 33, 0});
    struct Caso {
        const char* nome;
        int colunas;
        QString esquerda, direita;
        LeftRightOptions options;
        QByteArray esperado;
    };
    // With "10,00" on 48 columns the left text keeps 48 - 5 - 1 = 42 characters. A right text of
    // 31 on 32 columns leaves room for the space alone, so "Item" vanishes. At 40 characters the
    // right text no longer fits at all and wraps as 32 + 8, again without the left one. In the
    // last case 24 is bold 8 plus height 16, and the 30 spaces show that the columns are not
    // halved.
    const Caso casos[] = {
        {"32 colunas", 32, "Sub Total R$", "12,50", {}, QByteArray("Sub Total R$") + rep(15, ' ') + "12,50" + lf + reset},
        {"direita longa sai sozinha", 32, "Item", QString(40, u'9'), {}, rep(32, '9') + lf + rep(8, '9') + lf + reset},
        {"esquerda cortada", 48, QString(50, u'x'), "10,00", {}, rep(42, 'x') + " 10,00" + lf + reset},
        {"direita de w-1", 32, "Item", QString(31, u'9'), {}, " " + rep(31, '9') + lf + reset},
        {"negrito e altura, nunca largura", 32, "A", "B", {.bold = true, .dobroAltura = true},
         escposBytes({27, 33, 24}) + "A" + rep(30, ' ') + "B" + lf + reset},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Comprovante comprovante(c.colunas);
        comprovante.textLeftAndRight(c.esquerda, c.direita, c.options);
        EXPECT_EQ(corpo(comprovante), c.esperado);
    }
}

TEST(ComprovanteTest, RulesLinesCutAndLifecycle)
{
    const QByteArray lf = escposBytes({10}), reset = escposBytes({27, 33, 0});
    Comprovante igual(42);
    igual.hr(QStringLiteral("="));
    EXPECT_EQ(corpo(igual), rep(42, '=') + lf + reset);
    Comprovante dois;
    // A rule is one character per column: "-=" gives 48 dashes, not the pair repeated.
    dois.hr(QStringLiteral("-="));
    EXPECT_EQ(corpo(dois), rep(48, '-') + lf + reset);
    Comprovante padrao;
    padrao.hr();
    // line() sends bare line feeds, with no font reset after them, unlike text() and hr().
    padrao.line(3);
    EXPECT_EQ(corpo(padrao), rep(48, '-') + lf + reset + rep(3, '\n'));

    Comprovante elgin(48, ImpressoraConfig(3));
    elgin.cut();
    // Five line feeds come before the cut command in every mode tested, moving the last printed
    // lines on before the cut.
    EXPECT_EQ(corpo(elgin), escposBytes({10, 10, 10, 10, 10, 29, 86, 1}));
    Comprovante modo1(48, ImpressoraConfig(1));
    EXPECT_EQ(modo1.bytes(), escposBytes({10, 27, 33, 1}));
    modo1.cut();
    EXPECT_EQ(corpo(modo1), escposBytes({10, 10, 10, 10, 10, 0}));

    Comprovante ciclo;
    EXPECT_EQ(ciclo.bytes(), escposBytes({27, 64}));
    ciclo.text(QStringLiteral("x"));
    // clear() removes the initialising command too, leaving an empty stream. Only the constructor
    // and initialize() write it, so a builder used again after clear() needs initialize() first.
    ciclo.clear();
    EXPECT_TRUE(ciclo.bytes().isEmpty());
    ciclo.initialize();
    EXPECT_EQ(ciclo.bytes(), escposBytes({27, 64}));
    ciclo.text(QStringLiteral("y"));
    const QByteArray escritos = ciclo.bytes();
    EXPECT_EQ(aguardar(ciclo.getBytes()), escritos);
    EXPECT_EQ(ciclo.bytes(), escritos);  // handing the bytes over keeps them
    // Zero columns fall back to the default of 48, so no later width calculation works with zero.
    EXPECT_EQ(Comprovante(0).numeroColunas(), 48);
}

// The code is flush with the right and top edges of its canvas, with no quiet zone drawn, and the
// 20 extra rows are blank paper under it. The test reads the dots back from the bands instead of
// comparing bytes, so it does not depend on how the payload is encoded.
TEST(ComprovanteTest, QrCodeIsBandedInMemoryAndRightAligned)
{
    const QString payload = QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D");
    struct Caso {
        int colunas, tamanho, largura, faixas;
    };
    // Canvas floor(mm * 5.8) wide and S + 20 high, banded by 24 rows.
    const Caso casos[] = {{48, 280, 464, 13}, {32, 200, 336, 10}, {42, 280, 336, 13}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.colunas);
        Comprovante comprovante(c.colunas);
        aguardar(comprovante.qrCode(payload, c.tamanho));
        const QList<EscPosToken> faixas = bandas(corpo(comprovante));
        ASSERT_EQ(faixas.size(), c.faixas);
        EXPECT_EQ(faixas.first().value, c.largura);
        EXPECT_EQ(faixas.first().modo, 33);
        EXPECT_TRUE(faixas.first().lfAposFaixa);
        // First column of the code: 464 - 280 = 184 in the first case.
        const int x0 = c.largura - c.tamanho;
        // Finder patterns in three corners; nothing left of the code or under it.
        EXPECT_TRUE(EscPosDecoder::ponto(faixas, x0, 0));
        EXPECT_TRUE(EscPosDecoder::ponto(faixas, c.largura - 1, 0));
        EXPECT_TRUE(EscPosDecoder::ponto(faixas, x0, c.tamanho - 1));
        // Samples the column just left of the code every 7 rows, and below it the first row under
        // the code every 5 dots.
        for (int y = 0; y < c.tamanho + 20; y += 7)
            EXPECT_FALSE(EscPosDecoder::ponto(faixas, x0 - 1, y));
        for (int x = 0; x < c.largura; x += 5)
            EXPECT_FALSE(EscPosDecoder::ponto(faixas, x, c.tamanho));
    }

    // Two builders, same payload: the same bytes, and no file shared between them on disk.
    Comprovante a, b2;
    aguardar(a.qrCode(payload));
    aguardar(b2.qrCode(payload));
    EXPECT_EQ(a.bytes(), b2.bytes());
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("temp/qr_tmp.png"))));

    Comprovante modo1(48, ImpressoraConfig(1));
    aguardar(modo1.qrCode(payload));
    const QList<EscPosToken> faixasModo1 = bandas(corpo(modo1));
    ASSERT_FALSE(faixasModo1.isEmpty());
    EXPECT_EQ(faixasModo1.first().modo, 51);
    EXPECT_FALSE(faixasModo1.first().lfAposFaixa);
}

// The error has to come before anything is appended, so that a caller who catches it can go on
// with the same receipt. 8000 characters are far beyond the largest QR code, which holds 2953
// bytes.
TEST(ComprovanteTest, FailingQrCodeKeepsTheStream)
{
    Comprovante comprovante;
    comprovante.text(QStringLiteral("antes"));
    const QByteArray antes = comprovante.bytes();
    try {
        // aguardar matters here: it passes the exception out of the coroutine, where a plain wait
        // would not return.
        aguardar(comprovante.qrCode(QString(8000, u'x')));
        FAIL() << "a payload beyond a QR code must fail";
    } catch (const ComprovanteException& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(comprovante.bytes(), antes);
}

TEST(ComprovanteTest, LogoWithCaption)
{
    const QString legenda = QStringLiteral("MERCADO BOA VISTA ATACADO");
    // The break falls at the character limit and not between words: 20 of the 25 characters stay,
    // which splits "ATACADO". The CNPJ line below stays whole although its 37 characters exceed
    // 20, and empty text gives one empty line, not an empty list.
    EXPECT_EQ(ComprovanteLogo::quebrarTexto(legenda, 20),
              QStringList({"MERCADO BOA VISTA AT", "ACADO"}));
    EXPECT_EQ(ComprovanteLogo::quebrarTexto(legenda, 30), QStringList({legenda}));
    const QString cnpj = QStringLiteral("CNPJ: 12.345.678/0001-90 IE 123456789");
    EXPECT_EQ(ComprovanteLogo::quebrarTexto(cnpj + "\nRUA A", 20), QStringList({cnpj, "RUA A"}));
    EXPECT_EQ(ComprovanteLogo::quebrarTexto(QString(), 20), QStringList({QString()}));

    struct Caso {
        int colunas;
        QString legenda;
        int linhas, largura;
    };
    // The total width is the 96-dot logo plus a caption area of fixed width, 289 at 32 columns and
    // 478 at 48, whatever the length of the text.
    const Caso casos[] = {
        {32, legenda, 2, 96 + 289},
        {48, legenda, 1, 96 + 478},
        {48, QString(150, u'A'), 5, 96 + 478},
        {48, QString(), 1, 96 + 478},  // no caption still lays out as one line
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.legenda.toStdString());
        const ComprovanteLogo logo(QImage::fromData(escposLogoPreto()), c.legenda, c.colunas, ImpressoraConfig());
        EXPECT_EQ(logo.linhas().size(), c.linhas);
        const QImage combinada = logo.imagemCombinada();
        EXPECT_EQ(combinada.width(), c.largura);
        EXPECT_EQ(combinada.height(), std::max(96, logo.imagemDaLegenda().height()));

        Comprovante comprovante(c.colunas);
        aguardar(comprovante.addImage(escposLogoPreto(), c.legenda));
        const QList<EscPosToken> faixas = bandas(corpo(comprovante));
        // The raster step adds a whole empty band when the height already divides by 24, hence the
        // + 1 with no rounding: 96 rows give 5 bands.
        ASSERT_EQ(faixas.size(), combinada.height() / 24 + 1);
        EXPECT_EQ(faixas.first().value, c.largura);
        EXPECT_TRUE(EscPosDecoder::ponto(faixas, 0, 0));
        EXPECT_TRUE(EscPosDecoder::ponto(faixas, 95, 95));
        // Dot 98 lies just right of the logo and has to stay clear, so the caption does not touch
        // the picture.
        EXPECT_FALSE(EscPosDecoder::ponto(faixas, 98, 0));
    }

    // Five lines: the caption picture is three lines high and holds the first three.
    const ComprovanteLogo cinco(QImage::fromData(escposLogoPreto()), QStringLiteral("A\nB\nC\nD\nE"), 48,
                                ImpressoraConfig());
    // A caption of one line gets a picture two lines high, so half of it is the height of a line.
    // Taking it from there keeps the test free of a fixed font size.
    const int l = ComprovanteLogo(QImage::fromData(escposLogoPreto()), QStringLiteral("A"), 48, ImpressoraConfig())
                      .imagemDaLegenda().height() / 2;
    EXPECT_EQ(cinco.imagemDaLegenda().height(), 3 * l);

    Comprovante invalido;
    invalido.text(QStringLiteral("x"));
    const QByteArray antes = invalido.bytes();
    // Data that does not decode is skipped without an exception, and the caption is dropped with
    // it: not one byte is added.
    aguardar(invalido.addImage(QByteArray("isto nao e imagem"), legenda));
    EXPECT_EQ(invalido.bytes(), antes);
}
