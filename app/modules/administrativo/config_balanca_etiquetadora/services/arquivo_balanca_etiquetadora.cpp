#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include "modules/produto/dtos/produto_dto.h"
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

// The sale price as money with two decimals, its digits alone: the amount in centavos.
QByteArray digitosPreco(double preco)
{
    QByteArray out;
    for (const QChar c : DoubleExtension::moneyWithoutSymbol(preco))
        if (c.isDigit()) out += char(c.unicode());
    return out;
}

// "12,50": two decimals, a comma, no thousands separator.
QByteArray precoComVirgula(double preco)
{
    QByteArray digitos = digitosPreco(preco);
    while (digitos.size() < 3) digitos.prepend('0');
    return digitos.left(digitos.size() - 2) + ',' + digitos.right(2);
}

QByteArray zeros(qint64 n, int largura) { return QByteArray::number(n).rightJustified(largura, '0'); }

QByteArray texto(const std::optional<QString>& descricao, int largura)
{
    return limparDescricao(descricao.value_or(QString())).toLatin1().leftJustified(largura, ' ', true);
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

QByteArray exportarToledo(std::optional<int> versao, const ProdutoDto& p)
{
    if (versao != 5 && versao != 6) return {};
    QByteArray r;
    r.reserve(160);
    r += "01";
    r += pesavel(p) ? '0' : '1';
    r += zeros(codigoDe(p), 6);
    r += digitosPreco(p.precoVenda).rightJustified(6, '0');
    r += "000";
    r += texto(p.descricao, 25);
    r += versao == 5 ? caudaMgv5() : caudaMgv6();
    return r;
}

QByteArray exportarFilizola(const ProdutoDto& p)
{
    QByteArray r;
    r.reserve(40);
    r += zeros(codigoDe(p), 6);
    r += pesavel(p) ? 'P' : 'U';
    r += texto(p.descricao, 22);
    r += digitosPreco(p.precoVenda).rightJustified(7, '0');
    r += "000";
    return r;
}

QByteArray exportarUranoOuElgin(const ProdutoDto& p)
{
    QByteArray r;
    r.reserve(44);
    r += zeros(codigoDe(p), 5);
    r += ' ';
    r += pesavel(p) ? '0' : '6';
    r += ' ';
    r += texto(p.descricao, 20);
    r += precoComVirgula(p.precoVenda).rightJustified(9, ' ', true);
    r += "    0D";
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
    for (const ProdutoDto& p : produtos) {
        switch (modelo) {
        case EnumModeloBalancaEtiquetadora::toledo: out += exportarToledo(toledoVersao, p); break;
        case EnumModeloBalancaEtiquetadora::upx:
        case EnumModeloBalancaEtiquetadora::elgin: out += exportarToledo(6, p); break;
        case EnumModeloBalancaEtiquetadora::filizola: out += exportarFilizola(p); break;
        case EnumModeloBalancaEtiquetadora::urano: out += exportarUranoOuElgin(p); break;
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
