/*
 * Builds one-page PDF documents from a header, a body supplied by the derived class and a footer,
 * and holds the blocks those documents share. `render` loads the fonts, stacks the blocks in a
 * column, measures it, sizes the page from the result and only then paints. Both public generators
 * go through `render`; `generate` also names and writes the file. Measuring must come before
 * painting, because the page height is unknown until then.
 */
#include "shared/reports/pdf/receipt/receipt.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "shared/exceptions/app_exception.h"
#include "shared/reports/report_column.h"
#include "shared/utils/assets_path.h"
#include "shared/utils/temp_directory.h"
#include "utilvano/extensions/string_extension.h"


namespace ReceiptPdf {
namespace {

// PDF points per millimetre: an inch is 72 points or 25.4 mm, so 210 mm is about 595.28 points.
constexpr double kPontosPorMm = 72.0 / 25.4;

// The family a font file registers under. The file is read every time; the same bytes are
// registered once, so repeated generations do not pile up copies in the font database.
QString familiaDaFonte(const QString& relativo)
{
    const QString caminho = AssetsPath::file(relativo);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível carregar a fonte \"%1\".").arg(relativo));
    const QByteArray dados = arquivo.readAll();
    // The key is the content, not the path: a replaced file under the same name is registered
    // anew, and equal files under two names share one registration.
    const QByteArray chave = QCryptographicHash::hash(dados, QCryptographicHash::Sha256);
    static QMutex mutex;
    static QHash<QByteArray, QString> registradas;
    // Held through both the lookup and the registration, so two threads generating at once cannot
    // register the same bytes twice.
    QMutexLocker trava(&mutex);
    if (auto it = registradas.constFind(chave); it != registradas.constEnd()) return *it;
    // Qt returns an id of -1 for data it cannot load, and that id has no families. The empty list
    // is thus the failure test, and nothing is remembered for such data.
    const QStringList familias = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(dados));
    if (familias.isEmpty()) throw AppException(QStringLiteral("Não foi possível carregar a fonte \"%1\".").arg(relativo));
    registradas.insert(chave, familias.first());
    return familias.first();
}

}  // namespace
}  // namespace ReceiptPdf

std::array<QString, 4> receiptFontesPadrao()
{
    return {QStringLiteral("fonts/LiberationSans-Regular.ttf"), QStringLiteral("fonts/LiberationSans-Bold.ttf"),
            QStringLiteral("fonts/LiberationSans-Italic.ttf"), QStringLiteral("fonts/LiberationSans-BoldItalic.ttf")};
}

Receipt::Receipt(DadosEmpresaDto empresa, Ambiente ambiente) : empresa_(std::move(empresa)), ambiente_(std::move(ambiente)) {}

Receipt::~Receipt() = default;

QString Receipt::carimbo(const QDateTime& quando)
{
    QString s = ReportFiles::pdfStamp(quando);
    // The first ten characters are the date and the hour, so the space falls between the hour and
    // the minutes.
    s.insert(10, QLatin1Char(' '));
    return s;
}

QByteArray Receipt::render(const QDateTime& agora) const
{
    using namespace ReceiptPdf;
    std::array<QString, 4> familias;
    // The slots keep their order of regular, bold, italic and bold-italic. A missing font throws
    // here, before the body is built.
    for (std::size_t i = 0; i < familias.size(); ++i) familias[i] = familiaDaFonte(ambiente_.fontes[i]);

    Blocos conteudo;
    conteudo.push_back(ReceiptHeader(empresa_).build());
    // The temporary list returned by `body()` lives until the loop ends, so its blocks can be
    // moved out instead of copied.
    for (BlocoPtr& b : body()) conteudo.push_back(std::move(b));
    conteudo.push_back(ReceiptFooter(observacaoRodape(), agora).build());
    BlocoPtr pagina = coluna(std::move(conteudo), Alinhamento::centro);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so block sizes, margins and page
        // height share one unit.
        writer.setResolution(72);
        // Laid out first against the writer's metrics; the page is then made as tall as that.
        Fontes fontes(familias, &writer);
        // The page width less both margins: 595.28 - 64 = 531.28 points for the content.
        const double largura = kLarguraPagina - 2 * kMargemPagina;
        pagina->medir(fontes, largura);
        // The height is read after `medir`. Content 400 points tall gives a page of 464 points,
        // which is about 163.7 mm in the page size below.
        const double altura = pagina->altura() + 2 * kMargemPagina;
        // ExactMatch keeps Qt from replacing this size with a standard one that is nearly equal,
        // which would change the height just computed.
        const QPageLayout layout(QPageSize(QSizeF(210, altura / kPontosPorMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait,
                                 QMarginsF(kMargemPagina, kMargemPagina, kMargemPagina, kMargemPagina), QPageLayout::Point);
        // The layout has to be set before the painter begins, because beginning opens the first
        // page with the layout in force.
        writer.setPageLayout(layout);
        QPainter painter;
        if (!painter.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF."));
        painter.setPen(Qt::black);
        // The origin is 0, 0 because the layout's margins already shift the painting area; adding
        // the margin here would count it twice.
        pagina->pintar(painter, fontes, 0, 0);
        // Ending the painter finishes the PDF in the buffer. The painter and the writer are both
        // gone before the bytes are returned.
        painter.end();
    }
    return bytes;
}

QByteArray Receipt::generateBytes() { return render(ambiente_.agora ? ambiente_.agora() : QDateTime::currentDateTime()); }

QString Receipt::generate()
{
    // The clock is read once, so the footer and the file name show the same moment.
    const QDateTime agora = ambiente_.agora ? ambiente_.agora() : QDateTime::currentDateTime();
    // All bytes are ready before the folder or the file is touched, so an error in a font or in
    // the body writes nothing.
    const QByteArray bytes = render(agora);
    const QString pasta = ambiente_.pasta.isEmpty() ? getCustomTemporaryDirectory() : ambiente_.pasta;
    const QString caminho = checkedPathInside(pasta, fileName(agora));
    ReportFiles::write(caminho, bytes);
    return caminho;
}

ReceiptPdf::BlocoPtr ReceiptPdf::linhaRotulo(QString rotulo, QString valor, Estilo estilo, double lados, double vertical)
{
    std::vector<Celula> celulas;
    celulas.push_back({texto(std::move(rotulo), estilo), true});
    celulas.push_back({texto(std::move(valor), estilo, Alinhamento::direita)});
    return margem(linha(std::move(celulas), 10), lados, vertical, lados, vertical);
}

// --- building blocks ---------------------------------------------------------------------

QString ReceiptHeader::documentos() const
{
    const QString cnpj = empresa_.cpfCnpj ? QStringLiteral("CNPJ: ") + empresa_.cpfCnpj->toUpper() : QString();
    const QString ie = empresa_.inscricaoEstadual ? QStringLiteral("IE: ") + empresa_.inscricaoEstadual->toUpper() : QString();
    // The space is added even when a number is missing: with neither, the result is a single
    // space, not an empty string.
    return cnpj + QLatin1Char(' ') + ie;
}

// Each piece brings its own separators, so an absent piece takes them with it. Street "Rua A",
// number "10" and phone "99" give "RUA A,  10,  99", with two spaces after each comma. The city's
// name and the phone keep their own case; the other pieces are upper-cased.
QString ReceiptHeader::endereco() const
{
    const EnderecoDto& e = empresa_.endereco;
    QString t;
    if (e.logradouro) t += e.logradouro->toUpper() + QStringLiteral(", ");
    if (e.numero) t += QLatin1Char(' ') + e.numero->toUpper() + QStringLiteral(", ");
    if (e.complemento) t += e.complemento->toUpper();
    if (e.bairro) t += QLatin1Char(' ') + e.bairro->toUpper() + QStringLiteral(", ");
    if (e.cidade && e.cidade->descricao) t += *e.cidade->descricao + QLatin1Char('-');
    if (e.cidade && e.cidade->siglaEstado) t += e.cidade->siglaEstado->toUpper() + QLatin1Char(' ');
    if (e.cep) t += e.cep->toUpper() + QStringLiteral(", ");
    t += QLatin1Char(' ') + empresa_.fone.value_or(QString());
    return t;
}

ReceiptPdf::BlocoPtr ReceiptHeader::build() const
{
    using namespace ReceiptPdf;
    // A legal person prints its legal name and the line of document numbers; a natural person
    // prints the plain name and no such line. A missing name becomes empty text.
    const bool pj = empresa_.isPessoaJuridica();
    const Estilo e17{Tamanho::linha};
    Blocos linhas;
    linhas.push_back(texto((pj ? empresa_.razaoSocial : empresa_.nome).value_or(QString()), e17, Alinhamento::centro));
    Blocos pecas;
    if (pj) pecas.push_back(texto(documentos(), e17, Alinhamento::centro));
    pecas.push_back(texto(endereco(), e17, Alinhamento::centro));
    linhas.push_back(envolver(std::move(pecas)));
    linhas.push_back(texto(QStringLiteral("NÃO É UM DOCUMENTO FISCAL"), {}, Alinhamento::centro));
    linhas.push_back(divisor());
    return coluna(std::move(linhas), Alinhamento::centro);
}

// The time is printed on the 24-hour clock, unlike the 12-hour one in `carimbo`. A missing note
// still adds its empty text block after the gap.
ReceiptPdf::BlocoPtr ReceiptFooter::build() const
{
    using namespace ReceiptPdf;
    return coluna(blocos(divisor(), texto(QStringLiteral("NÃO É UM DOCUMENTO FISCAL"), {}, Alinhamento::centro),
                         texto(QStringLiteral("Data/Hora: ") + quando_.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), {}, Alinhamento::centro),
                         espaco(14), texto(observacao_.value_or(QString()), {}, Alinhamento::centro)),
                  Alinhamento::centro);
}

ReceiptPdf::BlocoPtr ReceiptTitle::build() const
{
    using namespace ReceiptPdf;
    return coluna(blocos(texto(titulo_, {}, Alinhamento::centro), divisor()), Alinhamento::centro);
}

ReceiptPdf::BlocoPtr ReceiptClienteBloco::build() const
{
    using namespace ReceiptPdf;
    Blocos linhas;
    // A missing value and a blank one are treated alike, so no label is printed without its value.
    const auto preenchido = [](const std::optional<QString>& t) { return t && notIsNullOrWhiteSpace(*t); };
    if (preenchido(cliente_.cpfCliente)) linhas.push_back(texto(QStringLiteral("CPF: ") + *cliente_.cpfCliente));
    if (notIsNullOrWhiteSpace(cliente_.nomeCliente)) linhas.push_back(texto(QStringLiteral("Cliente: ") + cliente_.nomeCliente));
    if (mostrarEndereco_ && cliente_.endereco) {
        QString completo = cliente_.endereco->enderecoCompleto();
        // Its empty last lines (no reference, no city) would only leave a gap.
        while (completo.endsWith(QLatin1Char('\n'))) completo.chop(1);
        // An address made only of line breaks is empty by now and is left out with its label.
        if (notIsNullOrWhiteSpace(completo)) linhas.push_back(texto(QStringLiteral("Endereço: ") + completo));
    }
    if (preenchido(cliente_.foneCliente)) linhas.push_back(texto(QStringLiteral("Fone: ") + *cliente_.foneCliente));
    // With nothing filled in, an empty column is still returned inside its margins, so callers get
    // a block in every case.
    return margem(coluna(std::move(linhas), Alinhamento::esquerda), 8, 3, 8, 3);
}
