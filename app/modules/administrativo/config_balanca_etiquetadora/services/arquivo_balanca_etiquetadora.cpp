#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

// `campo` right-aligned in `largura`, `preenche` on its left; with `corta`, a wider one keeps its
// first `largura` characters (as QByteArray::rightJustified).
void alinharDireita(QByteArray& out, const QByteArray& campo, int largura, char preenche, bool corta = false)
{
    qsizetype n = campo.size();
    if (corta && n > largura) n = largura;
    for (qsizetype i = n; i < largura; ++i) out += preenche;
    out.append(campo.constData(), n);
}

void zeros(QByteArray& out, qint64 n, int largura)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    const qsizetype tamanho = r.ptr - buf;
    for (qsizetype i = tamanho; i < largura; ++i) out += '0';
    out.append(buf, tamanho);
}

// The description cleaned, padded with spaces or cut to `largura`. Plain printable ASCII, the
// usual case, is copied as it is: cleaning leaves it unchanged.
void texto(QByteArray& out, const std::optional<QString>& descricao, int largura)
{
    const qsizetype inicio = out.size();
    if (descricao) {
        const QString& s = *descricao;
        const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
        bool simples = true;
        for (qsizetype i = 0; i < s.size() && simples; ++i) simples = u[i] >= 32 && u[i] < 127;
        if (simples) {
            const qsizetype n = std::min<qsizetype>(s.size(), largura);
            for (qsizetype i = 0; i < n; ++i) out += char(u[i]);
        } else {
            const QByteArray limpa = limparDescricao(s).toLatin1();
            out.append(limpa.constData(), std::min<qsizetype>(limpa.size(), largura));
        }
    }
    for (qsizetype i = out.size() - inicio; i < largura; ++i) out += ' ';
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

QString limparDescricao(const QString& entrada)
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

namespace {

// Each record is appended to `out`; `d` is scratch for the amount's digits.
void toledo(QByteArray& out, QByteArray& d, std::optional<int> versao, const ProdutoDto& p)
{
    if (versao != 5 && versao != 6) return;
    out += "01";
    out += pesavel(p) ? '0' : '1';
    zeros(out, codigoDe(p), 6);
    digitos(d, p.precoVenda);
    alinharDireita(out, d, 6, '0');
    out += "000";
    texto(out, p.descricao, 25);
    out += versao == 5 ? caudaMgv5() : caudaMgv6();
}

void filizola(QByteArray& out, QByteArray& d, const ProdutoDto& p)
{
    zeros(out, codigoDe(p), 6);
    out += pesavel(p) ? 'P' : 'U';
    texto(out, p.descricao, 22);
    digitos(d, p.precoVenda);
    alinharDireita(out, d, 7, '0');
    out += "000";
}

void uranoOuElgin(QByteArray& out, QByteArray& d, const ProdutoDto& p)
{
    zeros(out, codigoDe(p), 5);
    out += ' ';
    out += pesavel(p) ? '0' : '6';
    out += ' ';
    texto(out, p.descricao, 20);
    comVirgula(d, p.precoVenda);
    alinharDireita(out, d, 9, ' ', true);
    out += "    0D";
}

}  // namespace

QByteArray exportarToledo(std::optional<int> versao, const ProdutoDto& p)
{
    QByteArray r, d;
    r.reserve(160);
    toledo(r, d, versao, p);
    return r;
}

QByteArray exportarFilizola(const ProdutoDto& p)
{
    QByteArray r, d;
    r.reserve(40);
    filizola(r, d, p);
    return r;
}

QByteArray exportarUranoOuElgin(const ProdutoDto& p)
{
    QByteArray r, d;
    r.reserve(44);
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
