/*
 * Lays out a receipt as a tree of blocks that are first measured for a width and then painted at a
 * position. medir() passes the available width down and stores the resulting size in each block;
 * pintar() relies on those stored sizes, so a block must be measured before it is painted. Fontes
 * goes through both passes and caches font and metrics per style, so text is drawn with the font
 * it was measured with. The concrete blocks are private to this unit and are created through the
 * functions at its end.
 */
#include "shared/reports/pdf/receipt/receipt_layout.h"

#include <algorithm>
#include <map>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

namespace ReceiptPdf {

namespace {

// The line is centred in the divider's height: (9 - 0.75) / 2 leaves 4.125 above it and the same
// below.
constexpr double kDivisorAltura = 9;
constexpr double kDivisorEspessura = 0.75;

// Gives 0 for regular, 1 for bold, 2 for italic and 3 for both. It also indexes the four families
// given to Fontes, which must come in this order.
int indiceFace(const Estilo& e) { return (e.negrito ? 1 : 0) + (e.italico ? 2 : 0); }

class Texto final : public Bloco {
public:
    Texto(QString t, Estilo e, Alinhamento a) : texto_(std::move(t)), estilo_(e), alinhamento_(a) {}

    double larguraNatural(const Fontes& f) const override
    {
        // A negative value means not measured yet. The width is computed once and kept, so a block
        // has to be used with the same Fontes throughout.
        if (natural_ < 0) natural_ = larguraTexto(f, texto_, estilo_);
        return natural_;
    }

    void medir(const Fontes& f, double largura) override
    {
        const QFontMetricsF& fm = f.metricas(estilo_);
        const double natural = larguraNatural(f);
        // Text that fits exactly is not wrapped. Unwrapped text reports its own width, which lets
        // the parent align it; wrapped text takes the whole width offered.
        quebra_ = natural > largura;
        largura_ = quebra_ ? largura : natural;
        if (quebra_) {
            // The huge height leaves the rectangle bounded by width alone, so the result is the
            // full height of the wrapped text.
            altura_ = fm.boundingRect(QRectF(0, 0, largura, 1e9), Qt::TextWordWrap, texto_).height();
        } else {
            // Explicit line breaks count even without wrapping: "a\nb\nc" has two breaks, so its
            // height is one font height plus two line spacings.
            const int linhas = int(texto_.count(QLatin1Char('\n'))) + 1;
            altura_ = fm.height() + (linhas - 1) * fm.lineSpacing();
        }
    }

    void pintar(QPainter& p, const Fontes& f, double x, double y) const override
    {
        // Empty text paints nothing but was still measured one line high, so it keeps its place in
        // a column or row.
        if (texto_.isEmpty()) return;
        int flags = Qt::AlignTop;
        switch (alinhamento_) {
        case Alinhamento::esquerda: flags |= Qt::AlignLeft; break;
        case Alinhamento::centro: flags |= Qt::AlignHCenter; break;
        case Alinhamento::direita: flags |= Qt::AlignRight; break;
        }
        // Painting must wrap exactly when measuring did, or the lines would not match the height
        // reserved for them.
        if (quebra_) flags |= Qt::TextWordWrap;
        p.setFont(f.fonte(estilo_));
        p.drawText(QRectF(x, y, largura_, altura_ + 1), flags, texto_);
    }

private:
    QString texto_;
    Estilo estilo_;
    Alinhamento alinhamento_;
    mutable double natural_ = -1;
    bool quebra_ = false;
};

// Turns the unused width into a left offset: with 10 free, left gives 0, centre 5 and right 10.
double deslocamento(Alinhamento a, double livre)
{
    switch (a) {
    case Alinhamento::esquerda: return 0;
    case Alinhamento::centro: return livre / 2;
    case Alinhamento::direita: return livre;
    }
    return 0;
}

class Coluna final : public Bloco {
public:
    Coluna(Blocos filhos, Alinhamento a, bool cheia) : filhos_(std::move(filhos)), alinhamento_(a), cheia_(cheia) {}

    double larguraNatural(const Fontes& f) const override
    {
        double w = 0;
        for (const auto& b : filhos_) w = std::max(w, b->larguraNatural(f));
        return w;
    }

    void medir(const Fontes& f, double largura) override
    {
        double w = 0;
        altura_ = 0;
        for (const auto& b : filhos_) {
            b->medir(f, largura);
            w = std::max(w, b->largura());
            altura_ += b->altura();
        }
        // Each child is offered the full width, then the column shrinks to its widest child unless
        // it is cheia_. A divider takes all the width offered, so a column containing one becomes
        // full width anyway.
        largura_ = cheia_ ? largura : std::min(largura, w);
    }

    void pintar(QPainter& p, const Fontes& f, double x, double y) const override
    {
        for (const auto& b : filhos_) {
            b->pintar(p, f, x + deslocamento(alinhamento_, largura_ - b->largura()), y);
            y += b->altura();
        }
    }

private:
    Blocos filhos_;
    Alinhamento alinhamento_;
    bool cheia_;
};

class Linha final : public Bloco {
public:
    Linha(std::vector<Celula> c, double espaco) : celulas_(std::move(c)), espaco_(espaco) {}

    double larguraNatural(const Fontes& f) const override
    {
        double w = espaco_ * std::max<double>(0, double(celulas_.size()) - 1);
        // A fixed width overrides the content; the minimum applies only without one. Expanding
        // cells count here with their content's width too, since the remaining space is not known
        // yet.
        for (const auto& c : celulas_) w += c.larguraFixa > 0 ? c.larguraFixa : std::max(c.larguraMinima, c.bloco->larguraNatural(f));
        return w;
    }

    void medir(const Fontes& f, double largura) override
    {
        // First settles the non-expanding cells and the gaps, then shares the rest equally among
        // the expanding ones. In a width of 200 with a gap of 15 and one cell of 60, a single
        // expanding cell gets 125.
        double fixa = espaco_ * std::max<double>(0, double(celulas_.size()) - 1);
        int expansiveis = 0;
        larguras_.assign(celulas_.size(), 0);
        for (std::size_t i = 0; i < celulas_.size(); ++i) {
            const Celula& c = celulas_[i];
            if (c.expande) {
                ++expansiveis;
                continue;
            }
            larguras_[i] = c.larguraFixa > 0 ? c.larguraFixa : std::max(c.larguraMinima, c.bloco->larguraNatural(f));
            fixa += larguras_[i];
        }
        // The inner limit keeps the share at zero when the settled cells already exceed the width;
        // the outer one avoids dividing by zero when no cell expands.
        const double resto = std::max(0.0, largura - fixa) / std::max(1, expansiveis);
        altura_ = 0;
        for (std::size_t i = 0; i < celulas_.size(); ++i) {
            if (celulas_[i].expande) larguras_[i] = resto;
            celulas_[i].bloco->medir(f, larguras_[i]);
            altura_ = std::max(altura_, celulas_[i].bloco->altura());
        }
        largura_ = largura;
    }

    void pintar(QPainter& p, const Fontes& f, double x, double y) const override
    {
        for (std::size_t i = 0; i < celulas_.size(); ++i) {
            const Celula& c = celulas_[i];
            const Bloco& b = *c.bloco;
            // Without an explicit alignment, an expanding cell aligns left and any other aligns
            // right.
            const Alinhamento a = c.alinhamento.value_or(c.expande ? Alinhamento::esquerda : Alinhamento::direita);
            const double dx = deslocamento(a, larguras_[i] - b.largura());
            // Cells are centred vertically: one 10 high in a row 30 high starts 10 below the top.
            b.pintar(p, f, x + dx, y + (altura_ - b.altura()) / 2);
            x += larguras_[i] + espaco_;
        }
    }

private:
    std::vector<Celula> celulas_;
    double espaco_;
    std::vector<double> larguras_;
};

class Margem final : public Bloco {
public:
    Margem(BlocoPtr filho, double e, double t, double d, double b) : filho_(std::move(filho)), e_(e), t_(t), d_(d), b_(b) {}

    double larguraNatural(const Fontes& f) const override { return filho_->larguraNatural(f) + e_ + d_; }

    void medir(const Fontes& f, double largura) override
    {
        // Side margins wider than the space offered leave the child a width of zero, not a
        // negative one.
        filho_->medir(f, std::max(0.0, largura - e_ - d_));
        largura_ = filho_->largura() + e_ + d_;
        altura_ = filho_->altura() + t_ + b_;
    }

    void pintar(QPainter& p, const Fontes& f, double x, double y) const override { filho_->pintar(p, f, x + e_, y + t_); }

private:
    BlocoPtr filho_;
    double e_, t_, d_, b_;
};

class Espaco final : public Bloco {
public:
    // The height is settled at construction, which is why medir() has nothing to do.
    explicit Espaco(double a) { altura_ = a; }
    double larguraNatural(const Fontes&) const override { return 0; }
    void medir(const Fontes&, double) override {}
    void pintar(QPainter&, const Fontes&, double, double) const override {}
};

class Divisor final : public Bloco {
public:
    // A natural width of zero keeps the divider from widening its parent, although it fills
    // whatever width it is then given.
    double larguraNatural(const Fontes&) const override { return 0; }
    void medir(const Fontes&, double largura) override
    {
        largura_ = largura;
        altura_ = kDivisorAltura;
    }
    void pintar(QPainter& p, const Fontes&, double x, double y) const override
    {
        p.fillRect(QRectF(x, y + (kDivisorAltura - kDivisorEspessura) / 2, largura_, kDivisorEspessura), Qt::black);
    }
};

class Envolver final : public Bloco {
public:
    Envolver(Blocos pecas, double espaco) : pecas_(std::move(pecas)), espaco_(espaco) {}

    double larguraNatural(const Fontes& f) const override
    {
        double w = espaco_ * std::max<double>(0, double(pecas_.size()) - 1);
        for (const auto& b : pecas_) w += b->larguraNatural(f);
        return w;
    }

    void medir(const Fontes& f, double largura) override
    {
        // All or nothing: the pieces share one line if they fit with their gaps, otherwise each
        // gets its own. Pieces of 40 and 50 with a gap of 10 fit in 100, but in 99 they are
        // stacked, and the gap is then not used.
        umaLinha_ = larguraNatural(f) <= largura;
        largura_ = altura_ = 0;
        for (const auto& b : pecas_) {
            b->medir(f, largura);
            if (umaLinha_) {
                largura_ += b->largura();
                altura_ = std::max(altura_, b->altura());
            } else {
                largura_ = std::max(largura_, b->largura());
                altura_ += b->altura();
            }
        }
        if (umaLinha_) largura_ += espaco_ * std::max<double>(0, double(pecas_.size()) - 1);
    }

    void pintar(QPainter& p, const Fontes& f, double x, double y) const override
    {
        for (const auto& b : pecas_) {
            if (umaLinha_) {
                b->pintar(p, f, x, y + (altura_ - b->altura()) / 2);
                x += b->largura() + espaco_;
            } else {
                b->pintar(p, f, x + (largura_ - b->largura()) / 2, y);
                y += b->altura();
            }
        }
    }

private:
    Blocos pecas_;
    double espaco_;
    bool umaLinha_ = true;
};

}  // namespace

// Maps face and size to a font and its metrics. Inserting into a std::map does not move existing
// entries, so references returned by metricas() stay valid as more styles are added.
struct Fontes::Cache {
    std::map<std::pair<int, int>, std::pair<QFont, std::unique_ptr<QFontMetricsF>>> porEstilo;
};

Fontes::Fontes(const std::array<QString, 4>& familias, QPaintDevice* device)
    : familias_(familias), device_(device), cache_(std::make_unique<Cache>())
{
}

// Defined here, where Cache is a complete type, as destroying it through its smart pointer
// requires.
Fontes::~Fontes() = default;

QFont Fontes::fonte(const Estilo& e) const
{
    // Called for its effect: it creates the entry if needed, so the find below always succeeds.
    metricas(e);
    return cache_->porEstilo.find({indiceFace(e), int(e.tamanho * 100)})->second.first;
}

const QFontMetricsF& Fontes::metricas(const Estilo& e) const
{
    // The size is keyed in hundredths as an integer, 8.5 becoming 850, so lookups do not compare
    // floating-point values.
    const std::pair<int, int> chave{indiceFace(e), int(e.tamanho * 100)};
    auto it = cache_->porEstilo.find(chave);
    if (it == cache_->porEstilo.end()) {
        QFont font(familias_[std::size_t(chave.first)]);
        font.setPointSizeF(e.tamanho);
        font.setBold(e.negrito);
        font.setItalic(e.italico);
        font.setKerning(false);
        // The metrics are created after all font settings and for the target device, so that
        // measured widths match what is painted there.
        auto fm = std::make_unique<QFontMetricsF>(font, device_);
        it = cache_->porEstilo.emplace(chave, std::make_pair(font, std::move(fm))).first;
    }
    return *it->second.second;
}

double larguraTexto(const Fontes& f, const QString& texto, const Estilo& estilo)
{
    const QFontMetricsF& fm = f.metricas(estilo);
    if (!texto.contains(QLatin1Char('\n'))) return fm.horizontalAdvance(texto);
    double w = 0;
    // With line breaks the width is that of the longest line, not the sum of all lines.
    for (const QString& l : texto.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(l));
    return w;
}

// These functions hand ownership to the caller; blocks passed in as children are moved and then
// belong to their parent.
BlocoPtr texto(QString t, Estilo e, Alinhamento a) { return std::make_unique<Texto>(std::move(t), e, a); }
BlocoPtr coluna(Blocos filhos, Alinhamento a, bool cheia) { return std::make_unique<Coluna>(std::move(filhos), a, cheia); }
BlocoPtr linha(std::vector<Celula> celulas, double espaco) { return std::make_unique<Linha>(std::move(celulas), espaco); }
BlocoPtr margem(BlocoPtr filho, double e, double t, double d, double b)
{
    return std::make_unique<Margem>(std::move(filho), e, t, d, b);
}
BlocoPtr espaco(double altura) { return std::make_unique<Espaco>(altura); }
BlocoPtr divisor() { return std::make_unique<Divisor>(); }
BlocoPtr envolver(Blocos pecas, double espaco) { return std::make_unique<Envolver>(std::move(pecas), espaco); }

}  // namespace ReceiptPdf
