#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"

struct ProdutoDto;

// The product files label-printing scales import: fixed-width ASCII records, each ended by a line
// feed. Pure functions over the products; the writing of the file is `gravar`.
namespace ArquivoBalancaEtiquetadora {

// "ITENSMGV.TXT" (Toledo, UPX, Elgin), "CADTXT.TXT" (Filizola), "Produtos.TXT" (Urano). A Toledo
// model without a version fails.
QString obterNomeArquivo(EnumModeloBalancaEtiquetadora modelo, std::optional<int> toledoVersao);

// Accents and cedillas to their base letters, then every character above 127 dropped; control
// characters become spaces, so a line break typed into a description never splits a record.
QString limparDescricao(const QString& texto);

// One record without its line feed. A Toledo version other than 5 or 6 gives an empty record.
QByteArray exportarToledo(std::optional<int> versao, const ProdutoDto& produto);
QByteArray exportarFilizola(const ProdutoDto& produto);
QByteArray exportarUranoOuElgin(const ProdutoDto& produto);

// The products whose code or price is wider than its field in the model's layout (which would
// shift every later field the scale reads), as the refusal's text; empty when all fit.
QString naoCabem(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo);

// The whole file: each product's record and a line feed, in list order. UPX and Elgin always
// take the MGV6 layout.
QByteArray conteudo(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo,
                    std::optional<int> toledoVersao);

// Writes `bytes` as `nome` inside `pasta`: a new file beside it, flushed to disk and renamed over
// the old one, so the name holds the old file or the whole new one; a link standing at the name
// is replaced, never followed. Returns the full path.
QString gravar(const QString& pasta, const QString& nome, const QByteArray& bytes);

}  // namespace ArquivoBalancaEtiquetadora
