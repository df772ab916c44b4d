/*
 * Holds one row of the invoice list as observable fields and converts it to and from its DTO. The
 * factory builds a row from a DTO, atualizarInstancia later copies fresh values into that same
 * object, and toDto takes a snapshot of the current ones. A new field has to be added to the
 * constructor, toDto, atualizarInstancia and the factory, or it gets lost on one of these ways.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_simple_store.h"

NotaFiscalCompraSimpleStore::NotaFiscalCompraSimpleStore(std::optional<BaseStoreFields> base_, QString nomeFornecedor_, double valorTotal_,
                                                         EnumSituacaoNotaFiscalCompra situacao_, int serie_, int numero_,
                                                         QDate dataEmissao_, QTime horaEmissao_)
    : base(std::move(base_)),
      nomeFornecedor(std::move(nomeFornecedor_)),
      valorTotal(valorTotal_),
      situacao(situacao_),
      serie(serie_),
      numero(numero_),
      dataEmissao(dataEmissao_),
      horaEmissao(horaEmissao_)
{
}

// A row without base fields and one whose base has no id both give an empty string.
QString NotaFiscalCompraSimpleStore::id() const
{
    const std::optional<BaseStoreFields>& b = base.peek();
    return b && b->id ? *b->id : QString();
}

QDateTime NotaFiscalCompraSimpleStore::dataHoraEmissao() const
{
    return NotaFiscalCompraSimpleDto::emissao(dataEmissao.peek(), horaEmissao.peek());
}

NotaFiscalCompraSimpleDto NotaFiscalCompraSimpleStore::toDto() const
{
    NotaFiscalCompraSimpleDto d;
    // With no base fields in the store, the DTO keeps its default base.
    if (base.peek()) d.base = base.peek()->toBaseDtoFields();
    d.nomeFornecedor = nomeFornecedor.peek();
    d.valorTotal = valorTotal.peek();
    d.situacao = situacao.peek();
    d.serie = serie.peek();
    d.numero = numero.peek();
    d.dataEmissao = dataEmissao.peek();
    d.horaEmissao = horaEmissao.peek();
    return d;
}

void NotaFiscalCompraSimpleStore::atualizarInstancia(const NotaFiscalCompraSimpleStore& o)
{
    // The lambda only borrows o, and all eight fields are assigned within one action so that the
    // row changes as a unit.
    action([&] {
        base = o.base.peek();
        nomeFornecedor = o.nomeFornecedor.peek();
        valorTotal = o.valorTotal.peek();
        situacao = o.situacao.peek();
        serie = o.serie.peek();
        numero = o.numero.peek();
        dataEmissao = o.dataEmissao.peek();
        horaEmissao = o.horaEmissao.peek();
    });
}

QString NotaFiscalCompraSimpleStore::toString() const
{
    // Each arg call fills the lowest-numbered markers still left, so the calls must follow the
    // order %1 to %7.
    return QStringLiteral("base: %1,\nnomeFornecedor: %2,\nvalorTotal: %3,\nsituacao: %4,\nserie: %5,\nnumero: %6,\ndataHoraEmissao: %7")
        .arg(id().isEmpty() ? QStringLiteral("null") : id(), nomeFornecedor.peek())
        .arg(valorTotal.peek())
        .arg(textoSituacaoNotaFiscalCompra(situacao.peek()))
        .arg(serie.peek())
        .arg(numero.peek())
        .arg(dataHoraEmissao().toString(Qt::ISODateWithMs));
}

std::shared_ptr<NotaFiscalCompraSimpleStore> NotaFiscalCompraSimpleStoreFactory::fromDto(const NotaFiscalCompraSimpleDto& d)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(d.base);
    return std::make_shared<NotaFiscalCompraSimpleStore>(std::move(base), d.nomeFornecedor, d.valorTotal, d.situacao, d.serie, d.numero,
                                                         d.dataEmissao, d.horaEmissao);
}
