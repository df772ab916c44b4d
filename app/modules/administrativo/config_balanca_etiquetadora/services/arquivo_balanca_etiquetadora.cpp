#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include "modules/produto/dtos/produto_dto.h"
#include "utilvano/extensions/double_append.h"
#include "utilvano/extensions/double_extension.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ArquivoBalancaEtiquetadora {

namespace {

// Wider codes and prices than these shift the fields after them.
constexpr qint64 kCodigoMaxSeis = 999999;
constexpr qint64 kCodigoMaxCinco = 99999;
constexpr int kLarguraPrecoToledo = 6;
constexpr int kLarguraPrecoFilizola = 7;
constexpr int kLarguraPrecoUrano = 9;

bool pesavel(const ProdutoDto& p) { return p.prodUnidade->numeroCasasDecimais.value_or(0) != 0; }

qint64 codigoDe(const ProdutoDto& p) { return p.codigoProdutoBalancaEtiquetadora.value_or(0); }

// The sale price as money with two decimals, its digits alone: the amount in centavos. Written
// into `d`, reused from record to record.
void digitos(QByteArray& d, double preco)
{
    d.truncate(0);
    DoubleExtension::appendMoneyDigits(d, preco);
}

QByteArray digitosPreco(double preco)
{
    QByteArray d;
    digitos(d, preco);
    return d;
}

// "12,50": two decimals, a comma, no thousands separator.
void comVirgula(QByteArray& v, double preco)
{
    digitos(v, preco);
    while (v.size() < 3) v.prepend('0');
    v.insert(v.size() - 2, ',');
}

QByteArray precoComVirgula(double preco)
{
    QByteArray v;
    comVirgula(v, preco);
    return v;
}

// One record, built in a buffer on the stack and appended to the file's bytes whole: one append
// per record instead of one per byte. Wide enough for any field a product can produce.
class Registro {
public:
    void bytes(const char* s, qsizetype n)
    {
        std::memcpy(p_, s, size_t(n));
        p_ += n;
    }
    void bytes(const QByteArray& b) { bytes(b.constData(), b.size()); }
    void repetir(char c, qsizetype n)
    {
        if (n <= 0) return;
        std::memset(p_, c, size_t(n));
        p_ += n;
    }
    void ch(char c) { *p_++ = c; }
    qsizetype tamanho() const { return p_ - buf_; }
    void para(QByteArray& out) const { out.append(buf_, p_ - buf_); }

private:
    char buf_[1024];
    char* p_ = buf_;
};

// `campo` right-aligned in `largura`, `preenche` on its left; with `corta`, a wider one keeps its
// first `largura` characters (as QByteArray::rightJustified).
void alinharDireita(Registro& r, const QByteArray& campo, int largura, char preenche, bool corta = false)
{
    qsizetype n = campo.size();
    if (corta && n > largura) n = largura;
    r.repetir(preenche, largura - n);
    r.bytes(campo.constData(), n);
}

void zeros(Registro& r, qint64 n, int largura)
{
    char buf[24];
    const auto fim = std::to_chars(buf, buf + sizeof buf, n);
    const qsizetype tamanho = fim.ptr - buf;
    r.repetir('0', largura - tamanho);
    r.bytes(buf, tamanho);
}

const std::array<char, 256>& latin1Limpo();

// The description cleaned, padded with spaces or cut to `largura`. A text of Latin-1 characters,
// the usual case, is cleaned character by character straight into the record.
void texto(Registro& r, const std::optional<QString>& descricao, int largura)
{
    const qsizetype inicio = r.tamanho();
    if (descricao) {
        const QString& s = *descricao;
        const QChar* u = s.constData();
        bool latin1 = true;
        for (qsizetype i = 0; i < s.size() && latin1; ++i) latin1 = u[i].unicode() <= 0xFF;
        if (latin1) {
            const std::array<char, 256>& t = latin1Limpo();
            qsizetype escritos = 0;
            for (qsizetype i = 0; i < s.size() && escritos < largura; ++i)
                if (const char c = t[u[i].unicode()]) {
                    r.ch(c);
                    ++escritos;
                }
        } else {
            const QByteArray limpa = limparDescricao(s).toLatin1();
            r.bytes(limpa.constData(), std::min<qsizetype>(limpa.size(), largura));
        }
    }
    r.repetir(' ', largura - (r.tamanho() - inicio));
}

const QByteArray& caudaMgv5()
{
    static const QByteArray c = QByteArray(25, ' ') + QByteArray(17, '0') + '1' + QByteArray(4, '0') + QByteArray(24, ' ') +
                                QByteArray(24, '0') + QByteArray(12, ' ');
    return c;
}

const QByteArray& caudaMgv6()
{
    static const QByteArray c = QByteArray(25, ' ') + QByteArray(17, '0') + '1' + QByteArray(70, '0');
    return c;
}

bool cabe(const ProdutoDto& p, EnumModeloBalancaEtiquetadora modelo)
{
    const qint64 codigo = codigoDe(p);
    if (!p.codigoProdutoBalancaEtiquetadora || codigo <= 0) return false;
    if (!std::isfinite(p.precoVenda) || p.precoVenda < 0) return false;
    switch (modelo) {
    case EnumModeloBalancaEtiquetadora::filizola:
        return codigo <= kCodigoMaxSeis && digitosPreco(p.precoVenda).size() <= kLarguraPrecoFilizola;
    case EnumModeloBalancaEtiquetadora::urano:
        return codigo <= kCodigoMaxCinco && precoComVirgula(p.precoVenda).size() <= kLarguraPrecoUrano;
    default:
        return codigo <= kCodigoMaxSeis && digitosPreco(p.precoVenda).size() <= kLarguraPrecoToledo;
    }
}

}  // namespace

QString obterNomeArquivo(EnumModeloBalancaEtiquetadora modelo, std::optional<int> toledoVersao)
{
    switch (modelo) {
    case EnumModeloBalancaEtiquetadora::toledo:
        if (!toledoVersao) throw AppException(QStringLiteral("A versão da balança Toledo não foi selecionada."));
        return QStringLiteral("ITENSMGV.TXT");
    case EnumModeloBalancaEtiquetadora::upx:
    case EnumModeloBalancaEtiquetadora::elgin: return QStringLiteral("ITENSMGV.TXT");
    case EnumModeloBalancaEtiquetadora::filizola: return QStringLiteral("CADTXT.TXT");
    case EnumModeloBalancaEtiquetadora::urano: return QStringLiteral("Produtos.TXT");
    }
    throw AppException(QStringLiteral("Modelo de balança etiquetadora desconhecido."));
}

namespace {

// The slow form: canonical decomposition, then the marks and everything above 127 dropped.
QString limparDecompondo(const QString& entrada)
{
    const QString decomposta = entrada.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposta.size());
    for (const QChar c : decomposta) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const char16_t u = c.unicode();
        if (u > 127) continue;
        out += (u < 32 || u == 127) ? QChar(u' ') : c;
    }
    return out;
}

// What the slow form makes of each character up to U+00FF alone (0: dropped). A text made only
// of those is cleaned character by character: none of them decomposes into more than one
// letter, and the marks their decompositions carry are dropped anyway.
const std::array<char, 256>& latin1Limpo()
{
    static const std::array<char, 256> tabela = [] {
        std::array<char, 256> t{};
        for (int u = 0; u < 256; ++u) {
            const QString r = limparDecompondo(QString(QChar(char16_t(u))));
            t[size_t(u)] = r.size() == 1 ? char(r.at(0).unicode()) : 0;
        }
        return t;
    }();
    return tabela;
}

}  // namespace

QString limparDescricao(const QString& entrada)
{
    const QChar* u = entrada.constData();
    for (qsizetype i = 0; i < entrada.size(); ++i)
        if (u[i].unicode() > 0xFF) return limparDecompondo(entrada);
    const std::array<char, 256>& t = latin1Limpo();
    QString out;
    out.reserve(entrada.size());
    for (qsizetype i = 0; i < entrada.size(); ++i)
        if (const char c = t[u[i].unicode()]) out += QLatin1Char(c);
    return out;
}

namespace {

// Each record is appended to `out`; `d` is scratch for the amount's digits.
void toledo(QByteArray& out, QByteArray& d, std::optional<int> versao, const ProdutoDto& p)
{
    if (versao != 5 && versao != 6) return;
    Registro r;
    r.bytes("01", 2);
    r.ch(pesavel(p) ? '0' : '1');
    zeros(r, codigoDe(p), 6);
    digitos(d, p.precoVenda);
    alinharDireita(r, d, 6, '0');
    r.bytes("000", 3);
    texto(r, p.descricao, 25);
    r.bytes(versao == 5 ? caudaMgv5() : caudaMgv6());
    r.para(out);
}

void filizola(QByteArray& out, QByteArray& d, const ProdutoDto& p)
{
    Registro r;
    zeros(r, codigoDe(p), 6);
    r.ch(pesavel(p) ? 'P' : 'U');
    texto(r, p.descricao, 22);
    digitos(d, p.precoVenda);
    alinharDireita(r, d, 7, '0');
    r.bytes("000", 3);
    r.para(out);
}

void uranoOuElgin(QByteArray& out, QByteArray& d, const ProdutoDto& p)
{
    Registro r;
    zeros(r, codigoDe(p), 5);
    r.ch(' ');
    r.ch(pesavel(p) ? '0' : '6');
    r.ch(' ');
    texto(r, p.descricao, 20);
    comVirgula(d, p.precoVenda);
    alinharDireita(r, d, 9, ' ', true);
    r.bytes("    0D", 6);
    r.para(out);
}

}  // namespace

QByteArray exportarToledo(std::optional<int> versao, const ProdutoDto& p)
{
    QByteArray r, d;
    toledo(r, d, versao, p);
    return r;
}

QByteArray exportarFilizola(const ProdutoDto& p)
{
    QByteArray r, d;
    filizola(r, d, p);
    return r;
}

QByteArray exportarUranoOuElgin(const ProdutoDto& p)
{
    QByteArray r, d;
    uranoOuElgin(r, d, p);
    return r;
}

QString naoCabem(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo)
{
    QStringList linhas;
    for (const ProdutoDto& p : produtos) {
        if (cabe(p, modelo)) continue;
        const QString codigo = p.codigoProdutoBalancaEtiquetadora ? QString::number(*p.codigoProdutoBalancaEtiquetadora)
                                                                  : QStringLiteral("não informado");
        linhas << QStringLiteral("- %1: código %2, preço R$ %3")
                      .arg(p.descricao.value_or(QString()), codigo, DoubleExtension::moneyWithoutSymbol(p.precoVenda));
    }
    if (linhas.isEmpty()) return {};
    return QStringLiteral("Os produtos a seguir não cabem no arquivo da balança:\n") + linhas.join(QLatin1Char('\n'));
}

QByteArray conteudo(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo, std::optional<int> toledoVersao)
{
    QByteArray out;
    out.reserve(qsizetype(produtos.size()) * 160);
    QByteArray d;
    d.reserve(32);
    for (const ProdutoDto& p : produtos) {
        switch (modelo) {
        case EnumModeloBalancaEtiquetadora::toledo: toledo(out, d, toledoVersao, p); break;
        case EnumModeloBalancaEtiquetadora::upx:
        case EnumModeloBalancaEtiquetadora::elgin: toledo(out, d, 6, p); break;
        case EnumModeloBalancaEtiquetadora::filizola: filizola(out, d, p); break;
        case EnumModeloBalancaEtiquetadora::urano: uranoOuElgin(out, d, p); break;
        }
        out += '\n';
    }
    return out;
}

QString gravar(const QString& pasta, const QString& nome, const QByteArray& bytes)
{
    const QString destino = checkedPathInside(pasta, nome);
    const auto falha = [&](const QString& motivo) {
        return AppException(QStringLiteral("Não foi possível gravar o arquivo da balança \"%1\": %2").arg(destino, motivo));
    };
    // Created exclusively, owner-only, in the same folder, so the rename below is atomic.
    QTemporaryFile novo(QDir(pasta).filePath(nome + QStringLiteral(".XXXXXX")));
    if (!novo.open()) throw falha(novo.errorString());
    if (novo.write(bytes) != bytes.size() || !novo.flush()) throw falha(novo.errorString());
#ifndef _WIN32
    if (::fsync(novo.handle()) != 0) throw falha(QStringLiteral("falha ao gravar no disco"));
#endif
    novo.close();
    // A rename replaces a link standing at the name instead of writing through it.
    std::error_code erro;
    std::filesystem::rename(std::filesystem::path(novo.fileName().toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), erro);
    if (erro) throw falha(QStringLiteral("não foi possível substituir o arquivo anterior"));
    novo.setAutoRemove(false);
    return destino;
}

}  // namespace ArquivoBalancaEtiquetadora
