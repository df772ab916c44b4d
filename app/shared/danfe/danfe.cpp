#include "shared/danfe/danfe.h"

#include <cmath>

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include "shared/danfe/danfe_componentes.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"

namespace {

constexpr double kA4Largura = 595.28;
constexpr double kA4Altura = 841.89;
constexpr double kA4Margem = 20;
// The NFC-e page: margins top, bottom, left, right.
constexpr double kNfceTopo = 30, kNfceBase = 30, kNfceLado = 25;
// Common viewers refuse taller pages (14,400 pt is 200 inches).
constexpr double kAlturaMaximaPagina = 14400;
constexpr double kNfceEntreBlocos = 15;

double somaAlturas(const DanfeElementos& e)
{
    double h = 0;
    for (const DanfeElemento& x : e) h += x.altura;
    return h;
}

void pintarEmPilha(QPainter& p, const DanfeElementos& e, double x, double y)
{
    for (const DanfeElemento& el : e) {
        if (el.pintar) el.pintar(p, x, y);
        y += el.altura;
    }
}

void definirPagina(QPdfWriter& writer, double largura, double altura)
{
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(largura, altura), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

// Page 1 holds header, the first rows and the footer at its bottom; later pages only rows. The
// section title and the table's header line stay with the first row.
std::vector<DanfeElementos> paginarA4(DanfeElementos corpo, double primeira, double demais)
{
    std::vector<DanfeElementos> paginas(1);
    double livre = primeira;
    size_t i = 0;
    const size_t juntos = std::min<size_t>(3, corpo.size());
    double inicio = 0;
    for (size_t k = 0; k < juntos; ++k) inicio += corpo[k].altura;
    if (inicio > livre && primeira < demais) {
        paginas.emplace_back();
        livre = demais;
    }
    for (; i < juntos; ++i) {
        livre -= corpo[i].altura;
        paginas.back().push_back(std::move(corpo[i]));
    }
    for (; i < corpo.size(); ++i) {
        if (corpo[i].altura > livre && !paginas.back().empty()) {
            paginas.emplace_back();
            livre = demais;
        }
        livre -= corpo[i].altura;
        paginas.back().push_back(std::move(corpo[i]));
    }
    return paginas;
}

void pdfA4(const Danfe& danfe, QPdfWriter& writer)
{
    definirPagina(writer, kA4Largura, kA4Altura);
    const double largura = kA4Largura - 2 * kA4Margem;
    const double altura = kA4Altura - 2 * kA4Margem;
    DanfeTema tema(true, 6, &writer);
    DanfeContexto contexto{danfe, tema, largura, 1, 1};
    // First pass: the pages, with a header of the same height as the final one.
    const double hCabecalho = somaAlturas(DanfeCabecalho(contexto).build());
    const DanfeElementos rodape = DanfeRodape(contexto).build();
    const double hRodape = somaAlturas(rodape);
    (void)DanfeTotais(contexto).build();
    (void)DanfeInformacoesDocumento(contexto).build();
    const std::vector<DanfeElementos> paginas = paginarA4(DanfeItens(contexto).build(), altura - hCabecalho - hRodape, altura);
    // Second pass: the header again with the final count, then paint.
    contexto.paginas = static_cast<int>(paginas.size());
    const DanfeElementos cabecalho = DanfeCabecalho(contexto).build();

    QPainter p;
    if (!p.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DANFE."));
    for (size_t n = 0; n < paginas.size(); ++n) {
        if (n > 0) writer.newPage();
        double y = kA4Margem;
        if (n == 0) {
            pintarEmPilha(p, cabecalho, kA4Margem, y);
            y += hCabecalho;
        }
        pintarEmPilha(p, paginas[n], kA4Margem, y);
        if (n == 0) pintarEmPilha(p, rodape, kA4Margem, kA4Margem + altura - hRodape);
    }
    p.end();
}

void pdfNfce(const Danfe& danfe, QPdfWriter& writer)
{
    const double largura = kA4Largura - 2 * kNfceLado;
    definirPagina(writer, kA4Largura, kAlturaMaximaPagina);
    DanfeTema tema(false, 18, &writer);
    DanfeContexto contexto{danfe, tema, largura, 1, 1};
    DanfeElementos todos;
    const DanfeElemento separador{kNfceEntreBlocos, {}};
    auto juntar = [&](DanfeElementos parte) {
        if (parte.empty()) return;
        if (!todos.empty()) todos.push_back(separador);
        for (DanfeElemento& e : parte) todos.push_back(std::move(e));
    };
    juntar(DanfeCabecalho(contexto).build());
    juntar(DanfeItens(contexto).build());
    juntar(DanfeTotais(contexto).build());
    juntar(DanfeInformacoesDocumento(contexto).build());
    juntar(DanfeRodape(contexto).build());

    // One page as tall as its content; past the viewers' limit, further pages of the same width,
    // cut between blocks.
    const double maximo = kAlturaMaximaPagina - kNfceTopo - kNfceBase;
    std::vector<DanfeElementos> paginas(1);
    std::vector<double> alturas(1, 0);
    for (DanfeElemento& e : todos) {
        if (alturas.back() + e.altura > maximo && !paginas.back().empty()) {
            paginas.emplace_back();
            alturas.push_back(0);
        }
        alturas.back() += e.altura;
        paginas.back().push_back(std::move(e));
    }
    auto alturaPagina = [&](size_t n) { return std::ceil(std::min(kAlturaMaximaPagina, alturas[n] + kNfceTopo + kNfceBase)); };
    definirPagina(writer, kA4Largura, alturaPagina(0));
    QPainter p;
    if (!p.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DANFE."));
    for (size_t n = 0; n < paginas.size(); ++n) {
        if (n > 0) {
            definirPagina(writer, kA4Largura, alturaPagina(n));
            writer.newPage();
        }
        pintarEmPilha(p, paginas[n], kNfceLado, kNfceTopo);
    }
    p.end();
}

}  // namespace

QString Danfe::nomeArquivo() const
{
    const QString chave = nfe.infNFe ? nfe.infNFe->chaveAcesso() : QString();
    bool digitos = chave.size() == 44;
    for (QChar c : chave) digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitos) throw AppException(QStringLiteral("Chave de acesso inválida para o DANFE."));
    return QStringLiteral("NFe") + chave + QStringLiteral("-via-consumidor.pdf");
}

QByteArray Danfe::pdf() const
{
    const QString mod = modelo(nfe);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Quelvo Vendas"));
        writer.setTitle(QStringLiteral("DANFE"));
        if (mod == QLatin1String("55")) pdfA4(*this, writer);
        else pdfNfce(*this, writer);
    }
    return bytes;
}

QCoro::Task<QString> Danfe::generate() const
{
    (void)modelo(nfe);
    const QString nome = nomeArquivo();
    const QByteArray bytes = pdf();
    const QString pasta = getCustomTemporaryDirectory();
    const QString caminho = checkedPathInside(pasta, nome);
    // Written beside its name and renamed, so no half-written file ever carries the name.
    QTemporaryFile temporario(QDir(pasta).filePath(QStringLiteral("danfe-XXXXXX.part")));
    if (!temporario.open() || temporario.write(bytes) != bytes.size() || !temporario.flush())
        throw AppException(QStringLiteral("Não foi possível gravar o DANFE."));
    temporario.close();
    // A link planted under the name is replaced, never followed.
    QFile::remove(caminho);
    if (!temporario.rename(caminho)) throw AppException(QStringLiteral("Não foi possível gravar o DANFE."));
    temporario.setAutoRemove(false);
    co_return caminho;
}
