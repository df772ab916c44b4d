/*
 * Keeps a full purchase invoice in observable fields and gives it back as a DTO. The constructor
 * copies each DTO field in and toDto copies each one out, so the two lists must match for an
 * invoice to come through unchanged. The compressed XML travels as it is, under the name xml here
 * and xmlCompactado in the DTO.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_store.h"

NotaFiscalCompraStore::NotaFiscalCompraStore(const NotaFiscalCompraDto& d)
    : nomeFornecedor_(d.nomeFornecedor),
      cpfCnpjFornecedor_(d.cpfCnpjFornecedor),
      chaveAcesso_(d.chaveAcesso),
      serie_(d.serie),
      numero_(d.numero),
      dataHoraEmissao_(d.dataHoraEmissao),
      xml_(d.xmlCompactado),
      situacao_(d.situacao),
      valorTotal_(d.valorTotal),
      manifestacaoRealizada_(d.manifestacaoRealizada)
{
    // The base fields are no Observable and start out default-constructed, so they are filled here
    // rather than in the initialiser list.
    base.fromBaseDtoFields(d.base);
}

NotaFiscalCompraDto NotaFiscalCompraStore::toDto() const
{
    NotaFiscalCompraDto d;
    d.base = base.toBaseDtoFields();
    d.nomeFornecedor = nomeFornecedor_.peek();
    d.cpfCnpjFornecedor = cpfCnpjFornecedor_.peek();
    d.chaveAcesso = chaveAcesso_.peek();
    d.serie = serie_.peek();
    d.numero = numero_.peek();
    d.dataHoraEmissao = dataHoraEmissao_.peek();
    d.xmlCompactado = xml_.peek();
    d.situacao = situacao_.peek();
    d.valorTotal = valorTotal_.peek();
    d.manifestacaoRealizada = manifestacaoRealizada_.peek();
    return d;
}

namespace {
// Gives the enumerator's own name for toString. A value outside the listed cases gives an empty
// string.
QString membroSituacao(EnumSituacaoNotaFiscalCompra s)
{
    switch (s) {
    case EnumSituacaoNotaFiscalCompra::aguardandoXml: return QStringLiteral("aguardandoXml");
    case EnumSituacaoNotaFiscalCompra::entradaPendente: return QStringLiteral("entradaPendente");
    case EnumSituacaoNotaFiscalCompra::entradaRealizada: return QStringLiteral("entradaRealizada");
    }
    return {};
}
}  // namespace

QString NotaFiscalCompraStore::toString() const
{
    // The three-argument calls fill %1 to %3 and %6 to %8 at once, the single ones the marker
    // between or after them, so the order of calls matters. The XML shows only its size, such as
    // "2048 bytes", or "null" when absent; an empty one reads "0 bytes".
    return QStringLiteral("nomeFornecedor: %1,\ncpfCnpjFornecedor: %2,\nchaveAcesso: %3,\nserie: %4,\nnumero: %5,\n"
                          "dataHoraEmissao: %6,\nxml: %7,\nsituacao: %8,\nvalorTotal: %9,\nmanifestacaoRealizada: %10")
        .arg(nomeFornecedor_.peek(), cpfCnpjFornecedor_.peek(), chaveAcesso_.peek())
        .arg(serie_.peek())
        .arg(numero_.peek())
        .arg(dataHoraEmissao_.peek().toString(Qt::ISODateWithMs),
             xml_.peek() ? QStringLiteral("%1 bytes").arg(xml_.peek()->size()) : QStringLiteral("null"),
             QStringLiteral("EnumSituacaoNotaFiscalCompra.") + membroSituacao(situacao_.peek()))
        .arg(valorTotal_.peek())
        .arg(manifestacaoRealizada_.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}

std::shared_ptr<NotaFiscalCompraStore> NotaFiscalCompraFactory::fromDto(const NotaFiscalCompraDto& dto)
{
    return std::make_shared<NotaFiscalCompraStore>(dto);
}
