#pragma once

// The situation of a fiscal note as stored in "nota_fiscal"."situacao".
enum class EnumSituacaoNotaFiscal : int {
    naoEnviada = 0,
    autorizada = 1,
    denegada = 2,
    cancelada = 3,
    loteEmProcessamento = 4,
    indefinida = 9,
};
