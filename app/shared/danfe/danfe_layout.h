#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QFont>
#include <QString>

class QFontMetricsF;
class QPaintDevice;
class QPainter;

// The fonts of one document and their metrics on the writer that paints them, so that what is
// measured while laying out is what gets painted.
class DanfeTema {
public:
    // `serifada`: Liberation Serif (for the Type 1 Times of the A4 form), else Liberation Sans
    // (for Helvetica).
    DanfeTema(bool serifada, double tamanhoPadrao, QPaintDevice* dispositivo);
    ~DanfeTema();
    DanfeTema(const DanfeTema&) = delete;
    DanfeTema& operator=(const DanfeTema&) = delete;

    double tamanhoPadrao() const { return tamanho_; }
    // 0 means the default size.
    QFont fonte(double tamanho = 0, bool negrito = false) const;
    const QFontMetricsF& metricas(const QFont& fonte) const;

private:
    struct Cache;
    QString familia_;
    double tamanho_;
    QPaintDevice* dispositivo_;
    std::unique_ptr<Cache> cache_;
};

enum class DanfeAlinhamento { esquerda, centro, direita };

// One run of text in one font.
struct DanfeTrecho {
    QString texto;
    QFont fonte;
};

// Text broken into lines that fit a width; line breaks of the text are kept. Paints line by line
// and leaves out the lines whose baseline would fall below a limit.
class DanfeParagrafo {
public:
    DanfeParagrafo() = default;
    DanfeParagrafo(const DanfeTema& tema, const std::vector<DanfeTrecho>& trechos, double largura,
                   DanfeAlinhamento alinhamento = DanfeAlinhamento::esquerda, int maxLinhas = 0);
    double altura() const { return altura_; }
    // The widest line.
    double larguraUsada() const;
    int linhas() const { return static_cast<int>(linhas_.size()); }
    void pintar(QPainter& painter, double x, double y,
                double limiteInferior = std::numeric_limits<double>::infinity()) const;

private:
    struct Parte {
        QString texto;
        QFont fonte;
        double largura = 0;
    };
    struct Linha {
        std::vector<Parte> partes;
        double largura = 0;
        double ascent = 0;
        double altura = 0;
    };
    std::vector<Linha> linhas_;
    double largura_ = 0;
    double altura_ = 0;
    DanfeAlinhamento alinhamento_ = DanfeAlinhamento::esquerda;
};

// A laid-out piece of a page: its height and how it paints itself with its top-left corner at
// (x, y).
struct DanfeElemento {
    double altura = 0;
    std::function<void(QPainter&, double x, double y)> pintar;
};
using DanfeElementos = std::vector<DanfeElemento>;

// A piece still to be laid out at a given width.
using DanfeBloco = std::function<DanfeElemento(double largura)>;

struct DanfeRetangulo {
    double x, y, largura, altura;
};

// Drawing primitives: framed boxes, titled boxes, section titles, rows that share a width by
// weights, and stacks.
namespace DanfeVisual {
inline constexpr double kLinha = 0.6;
inline constexpr double kPadding = 2;
// A frame of 0.6 pt around the child, `padding` inside it; the child held at `height` when given.
DanfeBloco quadro(DanfeBloco filho, std::optional<double> height = std::nullopt, std::optional<double> padding = std::nullopt);
// The title in 4 pt over the content in the default size; text below the box's bottom edge is cut.
DanfeBloco quadroComTituloEconteudo(const DanfeTema& tema, const QString& titulo, const QString& conteudo, double height = 15,
                                    DanfeAlinhamento alignmentConteudo = DanfeAlinhamento::esquerda,
                                    bool fontWeightConteudo = false, std::optional<double> padding = std::nullopt);
DanfeBloco tituloSeparador(const DanfeTema& tema, const QString& texto);
DanfeBloco texto(const DanfeTema& tema, std::vector<DanfeTrecho> trechos, DanfeAlinhamento alinhamento = DanfeAlinhamento::esquerda,
                 int maxLinhas = 0);
DanfeBloco espaco(double altura);
// Children side by side, widths in proportion to the weights; as tall as the tallest.
DanfeBloco linha(std::vector<std::pair<int, DanfeBloco>> filhos);
// Children stacked.
DanfeBloco coluna(std::vector<DanfeBloco> filhos);
// A fixed element (a drawing) of the given height.
DanfeBloco desenho(double altura, std::function<void(QPainter&, const DanfeRetangulo&)> pintar);
}  // namespace DanfeVisual

// The item table: a cell is a text, a weight, an alignment (centre when absent) and a size.
struct DanfeColuna {
    QString valor;
    int flex = 1;
    std::optional<DanfeAlinhamento> alinhamento;
    std::optional<double> tamanho;
};
using DanfeLinha = std::vector<DanfeColuna>;
struct DanfeTabela {
    DanfeLinha cabecalho;
    std::vector<DanfeLinha> corpo;
    // One element for the header line, then one per body line: rows grow with their text and
    // are never split.
    DanfeElementos build(const DanfeTema& tema, double largura) const;
};
