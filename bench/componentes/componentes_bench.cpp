// The crop editor's save and byte comparison, and a keystroke in a 300-entry menu, each beside
// its baseline in the same run: the same JPEG decoded reduced and written as PNG plainly, memcmp,
// and a bare loop finding every occurrence of the term in texts folded once.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/camera/crop_image_codec.h"
#include "shared/components/menu/menu_widgets.h"

namespace {

// Paints and encodes the photo at the first call; both save benchmarks then read the same bytes,
// and they ask for them before their timing starts.
const QByteArray& fotoJpeg()
{
    static const QByteArray bytes = [] {
        QImage img(4000, 3000, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor(0xFF1565C0));
        g.setColorAt(1, QColor(0xFFFFB300));
        // Covers the whole image, which matters because QImage does not initialise its pixels.
        p.fillRect(img.rect(), g);
        // Scatters 400 coloured blocks so the picture has edges to encode as well as a smooth
        // gradient. Block 10, for example, is at x = 3330, y = 770 with hue 10. Blocks that reach
        // past the border are clipped.
        for (int i = 0; i < 400; ++i)
            p.fillRect(QRect((i * 733) % 4000, (i * 377) % 3000, 120, 80), QColor::fromHsv((i * 37) % 360, 200, 220));
        // Ends the painting before the image is saved, so the painter no longer holds it.
        p.end();
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG", 90);
        return out;
    }();
    return bytes;
}

void BM_SalvarFoto4000x3000ComoPng600_Codec(benchmark::State& state)
{
    const QByteArray& jpeg = fotoJpeg();
    for (auto _ : state) {
        QByteArray png = CropImageCodec::comprimirImagemEmMemoria(jpeg);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_SalvarFoto4000x3000ComoPng600_Codec)->Unit(benchmark::kMillisecond);

// The same work done plainly: the JPEG decoded reduced to 600 x 450 and written as PNG at the
// same compression.
void BM_SalvarFoto4000x3000ComoPng600_ReferenciaDecodificarReduzidaEPng(benchmark::State& state)
{
    const QByteArray& jpeg = fotoJpeg();
    for (auto _ : state) {
        // QBuffer wants a non-const pointer, but it is opened for reading, so the shared photo is
        // not changed.
        QBuffer entrada(const_cast<QByteArray*>(&jpeg));
        entrada.open(QIODevice::ReadOnly);
        QImageReader reader(&entrada, "jpg");
        // Set before read(), which lets the JPEG decoder shrink while decoding instead of
        // producing 12 million pixels first. 600 * 3 / 4 = 450 keeps the 4:3 shape of the 4000 x
        // 3000 photo.
        reader.setScaledSize(QSize(CropImageCodec::kLadoMaximo, CropImageCodec::kLadoMaximo * 3 / 4));
        const QImage img = reader.read();
        QByteArray png;
        QBuffer saida(&png);
        saida.open(QIODevice::WriteOnly);
        QImageWriter writer(&saida, "png");
        writer.setCompression(CropImageCodec::kCompressaoPng);
        writer.write(img);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_SalvarFoto4000x3000ComoPng600_ReferenciaDecodificarReduzidaEPng)->Unit(benchmark::kMillisecond);

// Returns two equal arrays of 10,485,765 bytes in separate memory. The second is built from the
// raw pointer because copying a QByteArray would share its data, and a comparison could then stop
// at the equal pointers.
std::pair<QByteArray, QByteArray> dezMegas()
{
    QByteArray a(10 * 1024 * 1024 + 5, '\0');
    // i * 131 alone repeats every 256 bytes; adding i >> 9 shifts the pattern every 512. So byte 0
    // is 0 and byte 512 is 1.
    for (qsizetype i = 0; i < a.size(); ++i) a[i] = char(i * 131 + (i >> 9));
    return {a, QByteArray(a.constData(), a.size())};
}

void BM_ImagemAlterada10MB(benchmark::State& state)
{
    const auto [a, b] = dezMegas();
    // Equal contents are the longest case, since no early difference can end the comparison.
    for (auto _ : state) benchmark::DoNotOptimize(CropImageCodec::compararImagens(a, b));
}
BENCHMARK(BM_ImagemAlterada10MB)->Unit(benchmark::kMicrosecond);

void BM_Memcmp10MB(benchmark::State& state)
{
    const auto [a, b] = dezMegas();
    // Compares the same bytes as the codec benchmark and reduces the answer to equal or not.
    for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.constData(), b.constData(), size_t(a.size())) == 0);
}
BENCHMARK(BM_Memcmp10MB)->Unit(benchmark::kMicrosecond);

// Nearly all of these words carry accents, so the folding has something to do.
const QStringList kPalavras{QStringLiteral("Configurações"), QStringLiteral("Impressão"), QStringLiteral("Catálogo"),
                            QStringLiteral("Cardápio"),      QStringLiteral("Comandas"),  QStringLiteral("Integração"),
                            QStringLiteral("Balança"),       QStringLiteral("Relatório"), QStringLiteral("Operação")};

// Builds the same 300 entries at each call, so the three menu benchmarks search equal texts. Entry
// 0 is "Configurações de Cardápio 0" with the subtitles "Catálogo" and "Opções avançadas".
MenuGrupo menu300()
{
    MenuGrupo g;
    g.title = QStringLiteral("Configurações gerais");
    for (int i = 0; i < 300; ++i) {
        MenuItem m;
        m.title = kPalavras[i % kPalavras.size()] + QStringLiteral(" de ") + kPalavras[(i * 7 + 3) % kPalavras.size()] +
                  QStringLiteral(" %1").arg(i);
        m.subTitles = QStringList{kPalavras[(i + 2) % kPalavras.size()], QStringLiteral("Opções avançadas")};
        // Every third entry is enabled, 100 of the 300.
        m.habilitado = i % 3 == 0;
        g.items.push_back(std::move(m));
    }
    return g;
}

// What one typed character leads to, typing "config" and erasing it again.
const QStringList kTeclas{QStringLiteral("c"),     QStringLiteral("co"),    QStringLiteral("con"),
                          QStringLiteral("conf"),  QStringLiteral("confi"), QStringLiteral("config"),
                          QStringLiteral("confi"), QStringLiteral("conf"),  QStringLiteral("con"),
                          QStringLiteral("co"),    QStringLiteral("c"),     QStringLiteral("cá")};

// The filter over the entries and the highlight ranges of what stays shown, with the folded
// texts the cards made when they were built.
void BM_TeclaFiltraEDestacaMenu300(benchmark::State& state)
{
    const MenuGrupo g = menu300();
    std::vector<QString> titulos, subtitulos;
    for (const MenuItem& m : g.items) {
        titulos.push_back(dobrarTextoMenu(m.title));
        subtitulos.push_back(dobrarTextoMenu(m.subTitles->join(QStringLiteral("  •  "))));
        // One search per entry before the timing, so the cost of a first search stays out of it.
        m.searchAll(QStringLiteral("x"));
    }
    int tecla = 0;
    for (auto _ : state) {
        // Walks through the typed texts and starts again after the twelfth, so the average covers
        // short terms with many hits as well as longer ones with few.
        const QStringList termos{kTeclas[tecla++ % kTeclas.size()]};
        QStringList dobrados;
        for (const QString& t : termos) dobrados << dobrarTextoMenu(t);
        size_t destaques = 0;
        for (size_t i = 0; i < g.items.size(); ++i) {
            // The filter takes the text as typed, while the highlighter below takes folded texts.
            // Entries that do not match are hidden and need no highlights.
            if (!g.items[i].searchAll(termos.front())) continue;
            destaques += MenuText::matchesDobrado(titulos[i], dobrados).size();
            destaques += MenuText::matchesDobrado(subtitulos[i], dobrados).size();
        }
        benchmark::DoNotOptimize(destaques);
    }
}
BENCHMARK(BM_TeclaFiltraEDestacaMenu300)->Unit(benchmark::kMicrosecond);

void BM_LacoTextosDobrados300(benchmark::State& state)
{
    // The texts are joined and folded just as in the benchmark above, so both search the same
    // characters.
    const MenuGrupo g = menu300();
    std::vector<QString> titulos, subtitulos;
    for (const MenuItem& m : g.items) {
        titulos.push_back(dobrarTextoMenu(m.title));
        subtitulos.push_back(dobrarTextoMenu(m.subTitles->join(QStringLiteral("  •  "))));
    }
    int tecla = 0;
    for (auto _ : state) {
        // Every occurrence of the term in both texts of every entry.
        const QString termo = dobrarTextoMenu(kTeclas[tecla++ % kTeclas.size()]);
        size_t achados = 0;
        // Every entry is searched, with no filter before it. The next search starts after the end
        // of the last hit, so hits do not overlap: "c" is counted three times in "configuracoes de
        // cardapio 0". The term must not be empty, since an empty one would be found at the same
        // place forever; kTeclas holds none.
        for (size_t i = 0; i < titulos.size(); ++i)
            for (const QString* t : {&titulos[i], &subtitulos[i]})
                for (qsizetype at = t->indexOf(termo); at >= 0; at = t->indexOf(termo, at + termo.size())) ++achados;
        benchmark::DoNotOptimize(achados);
    }
}
BENCHMARK(BM_LacoTextosDobrados300)->Unit(benchmark::kMicrosecond);

// The whole keystroke on screen: filter, hide and show tiles, new highlights, layout and paint.
void BM_TeclaNoCartaoComLayout(benchmark::State& state)
{
    // The settings menu: the cards in a scrolled column of a 1280 x 720 window.
    QScrollArea janela;
    janela.resize(1280, 720);
    janela.setWidgetResizable(true);
    const MenuGrupo g = menu300();
    // Not deleted here: setWidget gives the card to the scroll area, which destroys it along with
    // itself.
    auto* cartao = new MenuGrupoWidget(g, {});
    janela.setWidget(cartao);
    janela.show();
    // Lets the first showing, layout and painting finish before the timing starts.
    QApplication::processEvents();
    int tecla = 0;
    for (auto _ : state) {
        const QString termo = kTeclas[tecla++ % kTeclas.size()];
        std::vector<bool> visiveis;
        visiveis.reserve(g.items.size());
        // One flag per entry in the order of g.items, which is the order the card was built from.
        for (const MenuItem& m : g.items) visiveis.push_back(m.searchAll(termo));
        cartao->setVisiveis(visiveis);
        cartao->setTermos({termo});
        // repaint() paints at once instead of queuing an update; processEvents then handles the
        // layout and paint events still waiting, so their cost stays in the pass that caused them.
        janela.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TeclaNoCartaoComLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, as the platform plugin is chosen there. With
    // offscreen the widgets are laid out and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Applied after the application exists and before a benchmark creates widgets, so the card is
    // measured with the app's styling.
    AppTheme::apply(CustomizacaoApp::padrao());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
