/*
 * Lays out and paints the DANFE in two steps. A block is a function that, given a width, breaks
 * its text, fixes its height and returns an element; the element later paints itself wherever the
 * page places it. Boxes, rows and stacks nest by calling their children's blocks with the width
 * left for them and adding up or comparing the heights. Measuring and painting share the fonts of
 * one theme, which caches their metrics for the output device. Blocks of text hold the theme by
 * reference, so it must outlive them until they are laid out; elements own what they paint.
 */
#include "shared/danfe/danfe_layout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include "shared/utils/assets_path.h"

namespace {

// Both families are registered on the first call, whichever is asked for, and the names are kept
// for the life of the process. Qt's font database needs the GUI application object to exist by
// then.
QString familiaCarregada(bool serifada)
{
    static const QString serif = [] {
        QString achada;
        // Regular and bold are both registered so that setBold finds a real bold face. A file that
        // fails to load gives an empty list, and the family name comes from the first one that
        // loads.
        for (const char* arquivo : {"fonts/LiberationSerif-Regular.ttf", "fonts/LiberationSerif-Bold.ttf"}) {
            const QStringList f =
                QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(AssetsPath::file(QString::fromLatin1(arquivo))));
            if (achada.isEmpty() && !f.isEmpty()) achada = f.first();
        }
        // With neither file loaded, the name is left for the system's installed fonts to match.
        return achada.isEmpty() ? QStringLiteral("Liberation Serif") : achada;
    }();
    static const QString sans = [] {
        QString achada;
        for (const char* arquivo : {"fonts/LiberationSans-Regular.ttf", "fonts/LiberationSans-Bold.ttf"}) {
            const QStringList f =
                QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(AssetsPath::file(QString::fromLatin1(arquivo))));
            if (achada.isEmpty() && !f.isEmpty()) achada = f.first();
        }
        return achada.isEmpty() ? QStringLiteral("Liberation Sans") : achada;
    }();
    return serifada ? serif : sans;
}

}  // namespace

// The metrics sit behind shared_ptr so that the references handed out by `metricas` stay valid
// when the hash grows and moves its entries.
struct DanfeTema::Cache {
    QHash<QString, std::shared_ptr<QFontMetricsF>> metricas;
};

// The device is borrowed, not owned. Metrics are created against it on demand, so it must live as
// long as the theme is used for layout.
DanfeTema::DanfeTema(bool serifada, double tamanhoPadrao, QPaintDevice* dispositivo)
    : familia_(familiaCarregada(serifada)), tamanho_(tamanhoPadrao), dispositivo_(dispositivo), cache_(std::make_unique<Cache>())
{
}

// Defined here because the unique_ptr can destroy Cache only where that type is complete.
DanfeTema::~DanfeTema() = default;

QFont DanfeTema::fonte(double tamanho, bool negrito) const
{
    QFont f(familia_);
    // Zero and negative sizes both fall back to the theme's default.
    f.setPointSizeF(tamanho > 0 ? tamanho : tamanho_);
    f.setBold(negrito);
    // Without kerning, the widths of separately measured words add up to the width of the joined
    // text, which the line breaker relies on. Unhinted glyphs keep advances from being rounded to
    // the pixel grid.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Const for the caller, yet it fills the cache on a miss. There is no lock, so a theme belongs to
// one thread at a time.
const QFontMetricsF& DanfeTema::metricas(const QFont& fonte) const
{
    const QString chave = fonte.key();
    auto it = cache_->metricas.constFind(chave);
    if (it == cache_->metricas.constEnd())
        it = cache_->metricas.insert(chave, std::make_shared<QFontMetricsF>(fonte, dispositivo_));
    return **it;
}

// Breaks greedily: words are added to `atual` while they fit, and `fechar` moves the finished line
// to `linhas_`. `maxLinhas` of 0 means no limit; once a limit is reached, `cheio` stops the loops
// and the remaining text is dropped. The end of a run is also a possible break, because words are
// not joined across runs.
DanfeParagrafo::DanfeParagrafo(const DanfeTema& tema, const std::vector<DanfeTrecho>& trechos, double largura,
                               DanfeAlinhamento alinhamento, int maxLinhas)
    : largura_(largura), alinhamento_(alinhamento)
{
    Linha atual;
    bool cheio = false;
    auto fechar = [&](const QFont& fonte) {
        if (cheio) return;
        // A line without text, as between two line breaks, still takes the height of the font in
        // force.
        if (atual.partes.empty()) {
            const QFontMetricsF& m = tema.metricas(fonte);
            atual.ascent = m.ascent();
            atual.altura = m.height();
        }
        // Blanks at the end of a line take no room.
        if (!atual.partes.empty()) {
            Parte& ultima = atual.partes.back();
            const qsizetype fim = ultima.texto.size();
            qsizetype n = fim;
            while (n > 0 && ultima.texto[n - 1] == QLatin1Char(' ')) --n;
            // The trimmed width is what centring and right alignment use. A last run of 20 pt
            // ending in a 3 pt blank shrinks to 17, and the line loses the same 3.
            if (n != fim) {
                const double antes = ultima.largura;
                ultima.texto.truncate(n);
                ultima.largura = tema.metricas(ultima.fonte).horizontalAdvance(ultima.texto);
                atual.largura -= antes - ultima.largura;
            }
        }
        linhas_.push_back(std::move(atual));
        // The moved-from line still holds its old width and heights, so it must be reset before
        // the next one starts.
        atual = Linha{};
        if (maxLinhas > 0 && static_cast<int>(linhas_.size()) >= maxLinhas) cheio = true;
    };
    // Text in the same font joins the previous part and is drawn in one call. Ascent and height
    // are each the largest on the line, so mixed sizes share one baseline.
    auto acrescentar = [&](const QString& pedaco, const QFont& fonte, double w, const QFontMetricsF& m) {
        if (!atual.partes.empty() && atual.partes.back().fonte == fonte) {
            atual.partes.back().texto += pedaco;
            atual.partes.back().largura += w;
        } else {
            atual.partes.push_back(Parte{pedaco, fonte, w});
        }
        atual.largura += w;
        atual.ascent = std::max(atual.ascent, m.ascent());
        atual.altura = std::max(atual.altura, m.height());
    };
    // Most cells are one short run on one line: measured once.
    if (trechos.size() == 1 && !trechos.front().texto.contains(QLatin1Char('\n'))) {
        const DanfeTrecho& t = trechos.front();
        const QFontMetricsF& m = tema.metricas(t.fonte);
        const double w = m.horizontalAdvance(t.texto);
        // The 0.01 slack absorbs rounding, so that text exactly as wide as its box doesn't wrap.
        if (w <= largura + 0.01) {
            linhas_.push_back(Linha{{Parte{t.texto, t.fonte, w}}, w, m.ascent(), m.height()});
            // Set here because this return skips the sum at the end of the constructor.
            altura_ = m.height();
            return;
        }
    }
    // With no runs at all, the theme's default font gives the height of the single empty line.
    QFont ultimaFonte = trechos.empty() ? tema.fonte() : trechos.front().fonte;
    for (const DanfeTrecho& t : trechos) {
        if (cheio) break;
        const QFontMetricsF& m = tema.metricas(t.fonte);
        ultimaFonte = t.fonte;
        const QString& s = t.texto;
        qsizetype i = 0;
        while (i < s.size() && !cheio) {
            if (s[i] == QLatin1Char('\n')) {
                fechar(t.fonte);
                ++i;
                continue;
            }
            // A word with the blanks after it.
            qsizetype j = i;
            while (j < s.size() && s[j] != QLatin1Char(' ') && s[j] != QLatin1Char('\n')) ++j;
            while (j < s.size() && s[j] == QLatin1Char(' ')) ++j;
            QString palavra = s.mid(i, j - i);
            i = j;
            double w = m.horizontalAdvance(palavra);
            // The fit is tested without the trailing blanks. At width 100 with 70 used, a word of
            // 28, or 31 with its blank, stays: 70 + 28 fits. The line then counts 101 until
            // `fechar` trims it to 98.
            const double semBrancos = m.horizontalAdvance(QString(palavra).remove(QLatin1Char(' ')));
            if (atual.largura + semBrancos <= largura + 0.01) {
                acrescentar(palavra, t.fonte, w, m);
                continue;
            }
            // Closing an empty line here would put a blank line above a word that is too wide.
            if (!atual.partes.empty()) fechar(t.fonte);
            if (cheio) break;
            // A word wider than the line is cut where it no longer fits.
            while (!cheio && semBrancos > largura && palavra.size() > 1) {
                // Starting at one character guarantees progress even when the width is smaller
                // than a single glyph. With 20 pt glyphs and a width of 50, "abcde" becomes "ab",
                // "cd" and "e".
                qsizetype n = 1;
                while (n < palavra.size() && m.horizontalAdvance(palavra.left(n + 1)) <= largura) ++n;
                const QString cabe = palavra.left(n);
                acrescentar(cabe, t.fonte, m.horizontalAdvance(cabe), m);
                fechar(t.fonte);
                palavra = palavra.mid(n);
                w = m.horizontalAdvance(palavra);
                if (m.horizontalAdvance(QString(palavra).remove(QLatin1Char(' '))) <= largura) break;
            }
            // The remainder leaves the line open, so the next word can follow it.
            if (!cheio && !palavra.isEmpty()) acrescentar(palavra, t.fonte, w, m);
        }
    }
    // Closes the line in progress, gives an empty paragraph its one line, and keeps the empty line
    // after a final break: "a\n" makes two lines.
    if (!cheio && (!atual.partes.empty() || linhas_.empty() ||
                   (!trechos.empty() && trechos.back().texto.endsWith(QLatin1Char('\n')))))
        fechar(ultimaFonte);
    for (const Linha& l : linhas_) altura_ += l.altura;
}

double DanfeParagrafo::larguraUsada() const
{
    double w = 0;
    for (const Linha& l : linhas_) w = std::max(w, l.largura);
    return w;
}

// `y` is the top of the first line, while drawText wants the baseline. The pen is not set here, so
// callers choose the text colour beforehand.
void DanfeParagrafo::pintar(QPainter& painter, double x, double y, double limiteInferior) const
{
    double topo = y;
    for (const Linha& l : linhas_) {
        const double base = topo + l.ascent;
        // Tops only grow, so the first baseline past the limit ends the painting. A line whose
        // descenders alone cross it is still drawn.
        if (base > limiteInferior + 0.01) break;
        double px = x;
        // Aligned within the width given at layout: a 40 pt line in 100 starts 30 in when centred
        // and 60 in when right-aligned.
        if (alinhamento_ == DanfeAlinhamento::centro) px += (largura_ - l.largura) / 2;
        else if (alinhamento_ == DanfeAlinhamento::direita) px += largura_ - l.largura;
        for (const Parte& p : l.partes) {
            if (!p.texto.isEmpty()) {
                painter.setFont(p.fonte);
                painter.drawText(QPointF(px, base), p.texto);
            }
            px += p.largura;
        }
        topo += l.altura;
    }
}

namespace DanfeVisual {

namespace {

// The stroke is centred on the rectangle's edge, 0.3 inside and 0.3 outside, so boxes that touch
// share one line. The pen and brush stay changed on the painter.
void moldura(QPainter& p, double x, double y, double w, double h)
{
    QPen pen(Qt::black, kLinha);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x, y, w, h));
}

}  // namespace

DanfeBloco quadro(DanfeBloco filho, std::optional<double> height, std::optional<double> padding)
{
    return [filho = std::move(filho), height, padding](double largura) {
        const double pad = padding.value_or(kPadding);
        // Shared because std::function needs a copyable closure. At width 100 with the default
        // padding, the child is laid out at 96.
        auto interno = std::make_shared<DanfeElemento>(filho(largura - 2 * pad));
        const double h = height.value_or(interno->altura + 2 * pad);
        const bool fixa = height.has_value();
        return DanfeElemento{h, [interno, largura, h, pad, fixa](QPainter& p, double x, double y) {
                                 moldura(p, x, y, largura, h);
                                 // Spacers carry no paint function, and calling an empty
                                 // std::function throws.
                                 if (!interno->pintar) return;
                                 // A box of fixed height never grows: what passes its edge is cut.
                                 if (fixa) {
                                     // Saved and restored so the clip doesn't reach the elements
                                     // painted afterwards.
                                     p.save();
                                     p.setClipRect(QRectF(x, y, largura, h));
                                 }
                                 interno->pintar(p, x + pad, y + pad);
                                 if (fixa) p.restore();
                             }};
    };
}

DanfeBloco quadroComTituloEconteudo(const DanfeTema& tema, const QString& titulo, const QString& conteudo, double height,
                                    DanfeAlinhamento alignmentConteudo, bool fontWeightConteudo, std::optional<double> padding)
{
    return [&tema, titulo, conteudo, height, alignmentConteudo, fontWeightConteudo, padding](double largura) {
        const double pad = padding.value_or(kPadding);
        const double interna = largura - 2 * pad;
        auto t = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{titulo, tema.fonte(4)}}, interna);
        auto c = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{conteudo, tema.fonte(0, fontWeightConteudo)}},
                                                  interna, alignmentConteudo);
        // The height is the given one whatever the text needs. A title that wraps pushes the
        // content down, and lines past the bottom are left out.
        return DanfeElemento{height, [t, c, largura, height, pad](QPainter& p, double x, double y) {
                                 moldura(p, x, y, largura, height);
                                 p.setPen(Qt::black);
                                 // The inner edge of the bottom stroke: a box at 100 with height
                                 // 15 gives 114.7.
                                 const double fundo = y + height - kLinha / 2;
                                 t->pintar(p, x + pad, y + pad, fundo);
                                 c->pintar(p, x + pad, y + pad + t->altura(), fundo);
                             }};
    };
}

DanfeBloco tituloSeparador(const DanfeTema& tema, const QString& texto)
{
    return [&tema, texto](double largura) {
        auto t = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{texto, tema.fonte(0, true)}}, largura);
        constexpr double acima = 3;
        // 3 pt above the text and 1 below, so a 10 pt line takes 14.
        return DanfeElemento{t->altura() + acima + 1, [t](QPainter& p, double x, double y) {
                                 p.setPen(Qt::black);
                                 t->pintar(p, x, y + acima);
                             }};
    };
}

DanfeBloco texto(const DanfeTema& tema, std::vector<DanfeTrecho> trechos, DanfeAlinhamento alinhamento, int maxLinhas)
{
    return [&tema, trechos = std::move(trechos), alinhamento, maxLinhas](double largura) {
        auto t = std::make_shared<DanfeParagrafo>(tema, trechos, largura, alinhamento, maxLinhas);
        return DanfeElemento{t->altura(), [t](QPainter& p, double x, double y) {
                                 p.setPen(Qt::black);
                                 t->pintar(p, x, y);
                             }};
    };
}

DanfeBloco espaco(double altura)
{
    return [altura](double) { return DanfeElemento{altura, {}}; };
}

// The width is multiplied before dividing, in floating point: weights 1 and 3 over 100 give 25 and
// 75. Children share the top edge and keep their own heights, so a shorter frame isn't stretched
// to the row.
DanfeBloco linha(std::vector<std::pair<int, DanfeBloco>> filhos)
{
    return [filhos = std::move(filhos)](double largura) {
        int soma = 0;
        for (const auto& f : filhos) soma += f.first;
        auto partes = std::make_shared<std::vector<std::pair<double, DanfeElemento>>>();
        double h = 0, x = 0;
        for (const auto& f : filhos) {
            const double w = soma > 0 ? largura * f.first / soma : 0;
            DanfeElemento e = f.second(w);
            h = std::max(h, e.altura);
            partes->emplace_back(x, std::move(e));
            x += w;
        }
        return DanfeElemento{h, [partes](QPainter& p, double x0, double y0) {
                                 for (const auto& [dx, e] : *partes)
                                     if (e.pintar) e.pintar(p, x0 + dx, y0);
                             }};
    };
}

DanfeBloco coluna(std::vector<DanfeBloco> filhos)
{
    return [filhos = std::move(filhos)](double largura) {
        auto partes = std::make_shared<std::vector<std::pair<double, DanfeElemento>>>();
        double h = 0;
        for (const auto& f : filhos) {
            DanfeElemento e = f(largura);
            // The offset is the height before this child is added: heights 10 and 20 land at 0 and
            // 10, for a total of 30.
            partes->emplace_back(h, e);
            h += e.altura;
        }
        return DanfeElemento{h, [partes](QPainter& p, double x0, double y0) {
                                 for (const auto& [dy, e] : *partes)
                                     if (e.pintar) e.pintar(p, x0, y0 + dy);
                             }};
    };
}

// The width is known only at layout, so the element keeps it and hands the drawing its full
// rectangle. Nothing clips the drawing to it.
DanfeBloco desenho(double altura, std::function<void(QPainter&, const DanfeRetangulo&)> pintar)
{
    return [altura, pintar = std::move(pintar)](double largura) {
        return DanfeElemento{altura, [pintar, largura, altura](QPainter& p, double x, double y) {
                                 pintar(p, DanfeRetangulo{x, y, largura, altura});
                             }};
    };
}

}  // namespace DanfeVisual

// Column widths come from the header's weights alone, so body rows line up with it and their own
// `flex` is not read. The elements hold their laid-out cells and don't refer back to the table.
DanfeElementos DanfeTabela::build(const DanfeTema& tema, double largura) const
{
    int soma = 0;
    for (const DanfeColuna& c : cabecalho) soma += c.flex;
    std::vector<double> larguras;
    for (const DanfeColuna& c : cabecalho) larguras.push_back(soma > 0 ? largura * c.flex / soma : 0);
    constexpr double pad = DanfeVisual::kPadding;

    auto montar = [&](const DanfeLinha& linha, bool eCabecalho) {
        struct Celula {
            DanfeParagrafo texto;
            double largura;
        };
        auto celulas = std::make_shared<std::vector<Celula>>();
        celulas->reserve(linha.size());
        double h = 0;
        // Cells beyond the header's columns are skipped; a shorter row simply ends early, with no
        // frames to its right.
        for (size_t i = 0; i < linha.size() && i < larguras.size(); ++i) {
            const DanfeColuna& c = linha[i];
            // Header cells are 4 pt and centred whatever they specify; a body cell without a size
            // passes 0, the theme's default.
            const double tamanho = eCabecalho ? 4 : c.tamanho.value_or(0);
            const DanfeAlinhamento a = eCabecalho ? DanfeAlinhamento::centro : c.alinhamento.value_or(DanfeAlinhamento::centro);
            celulas->push_back(
                Celula{DanfeParagrafo(tema, {{c.valor, tema.fonte(tamanho)}}, larguras[i] - 2 * pad, a), larguras[i]});
            h = std::max(h, celulas->back().texto.altura() + 2 * pad);
        }
        return DanfeElemento{h, [celulas, h](QPainter& p, double x, double y) {
                                 QPen pen(Qt::black, DanfeVisual::kLinha);
                                 p.setBrush(Qt::NoBrush);
                                 double cx = x;
                                 for (const Celula& c : *celulas) {
                                     p.setPen(pen);
                                     p.drawRect(QRectF(cx, y, c.largura, h));
                                     // The tallest cell sets the row height, and the others are
                                     // centred in it: in a 14 pt row, a 5 pt text starts 4.5 down.
                                     c.texto.pintar(p, cx + pad, y + (h - c.texto.altura()) / 2);
                                     cx += c.largura;
                                 }
                             }};
    };
    DanfeElementos out;
    out.reserve(corpo.size() + 1);
    // The header line is element 0, present even when the body is empty.
    out.push_back(montar(cabecalho, true));
    for (const DanfeLinha& l : corpo) out.push_back(montar(l, false));
    return out;
}
