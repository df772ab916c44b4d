#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QtGlobal>

class QFont;
class QFontMetricsF;
class QPainter;
class QPaintDevice;

// The small box model of the one-page receipts: every block is measured within a width first,
// then painted at its place; the page is sized from the measured column.
namespace ReceiptPdf {

namespace Tamanho {
constexpr double padrao = 18;
constexpr double linha = 17;
constexpr double secundario = 14;
constexpr double subtitulo = 10;
}  // namespace Tamanho

struct Estilo {
    double tamanho = Tamanho::padrao;
    bool negrito = false;
    bool italico = false;
};

// The four faces of one generation (regular, bold, italic, bold italic) measured on the writer.
class Fontes {
public:
    Fontes(const std::array<QString, 4>& familias, QPaintDevice* device);
    ~Fontes();
    Fontes(const Fontes&) = delete;
    Fontes& operator=(const Fontes&) = delete;

    QFont fonte(const Estilo& e) const;
    const QFontMetricsF& metricas(const Estilo& e) const;

private:
    struct Cache;
    std::array<QString, 4> familias_;
    QPaintDevice* device_;
    std::unique_ptr<Cache> cache_;
};

class Bloco {
public:
    virtual ~Bloco() = default;
    // The width the block takes when nothing wraps.
    virtual double larguraNatural(const Fontes& f) const = 0;
    // Fixes width and height within `largura`.
    virtual void medir(const Fontes& f, double largura) = 0;
    virtual void pintar(QPainter& p, const Fontes& f, double x, double y) const = 0;
    double largura() const { return largura_; }
    double altura() const { return altura_; }

protected:
    double largura_ = 0;
    double altura_ = 0;
};

using BlocoPtr = std::unique_ptr<Bloco>;
using Blocos = std::vector<BlocoPtr>;

enum class Alinhamento { esquerda, centro, direita };

// One cell of a row: a cell that expands takes the width the others leave; another is as wide
// as its content, at least `larguraMinima`, or exactly `larguraFixa` when that is set. Its
// content stands at the left of an expanding cell and at the right of another, unless told.
struct Celula {
    BlocoPtr bloco;
    bool expande = false;
    double larguraMinima = 0;
    double larguraFixa = 0;
    std::optional<Alinhamento> alinhamento = std::nullopt;
};

// Text in one style; line breaks start new lines and a text wider than its room wraps.
BlocoPtr texto(QString texto, Estilo estilo = {}, Alinhamento alinhamento = Alinhamento::esquerda);
// Children one under the other, each placed by `alinhamento`; a full column takes the whole width.
BlocoPtr coluna(Blocos filhos, Alinhamento alinhamento = Alinhamento::esquerda, bool cheia = true);
// Cells side by side, `espaco` apart, vertically centred; the row takes the whole width.
BlocoPtr linha(std::vector<Celula> celulas, double espaco);
BlocoPtr margem(BlocoPtr filho, double esquerda, double topo, double direita, double baixo);
BlocoPtr espaco(double altura);
BlocoPtr divisor();
// Pieces on one centred line when they fit, else one under the other, centred.
BlocoPtr envolver(Blocos pecas, double espaco = 6);

// Width of `texto` in `estilo`, widest line.
double larguraTexto(const Fontes& f, const QString& texto, const Estilo& estilo);

template <typename... T>
Blocos blocos(T&&... b)
{
    Blocos out;
    out.reserve(sizeof...(T));
    (out.push_back(std::forward<T>(b)), ...);
    return out;
}

}  // namespace ReceiptPdf
