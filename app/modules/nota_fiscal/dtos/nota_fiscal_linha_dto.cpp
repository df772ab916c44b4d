/*
 * Converts between a full note and the small row of a list, splitting the issue time into date and
 * time one way and joining them again the other.
 */
#include "modules/nota_fiscal/dtos/nota_fiscal_linha_dto.h"

#include "utilvano/utils/local_time.h"

NotaFiscalLinhaDto NotaFiscalLinhaDto::daNota(const NotaFiscalDto& n)
{
    NotaFiscalLinhaDto l;
    l.modelo = n.modelo;
    l.serie = n.serie;
    l.numero = n.numero;
    // Otherwise dataEmissao stays invalid, which dataHoraEmissao reads as no issue time.
    if (n.dataHoraEmissao && n.dataHoraEmissao->isValid()) {
        l.dataEmissao = n.dataHoraEmissao->date();
        l.horaEmissao = n.dataHoraEmissao->time();
    }
    l.valorTotal = n.valorTotal;
    l.situacao = n.situacao;
    return l;
}

std::optional<QDateTime> NotaFiscalLinhaDto::dataHoraEmissao() const
{
    if (!dataEmissao.isValid()) return std::nullopt;
    return LocalTime::at(dataEmissao, horaEmissao);
}

NotaFiscalDto NotaFiscalLinhaDto::nota() const
{
    // What a row does not carry, such as id, access key and XML, keeps its default here, so this
    // record cannot stand in for the stored one.
    NotaFiscalDto n;
    n.modelo = modelo;
    n.serie = serie;
    n.numero = numero;
    n.dataHoraEmissao = dataHoraEmissao();
    n.valorTotal = valorTotal;
    n.situacao = situacao;
    return n;
}
