/*
 * Writes the company header at the top of a receipt, in a full and a short form. The full block
 * gathers the company's data into cupomaro's options, with missing fields as empty text, and
 * leaves the layout to that library. The short one writes either the logo or one centred line.
 * Both only add to the receipt they were given.
 */
#include "shared/comprovante/documentos/comprovante_cabecalho_bloco.h"

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "cupomaro/src/components/cabecalho_bloco.h"

QCoro::Task<void> ComprovanteCabecalhoBloco::build()
{
    cupomaro::CabecalhoBloco::Opcoes o;
    o.dados = cupomaro::DadosCabecalho(empresa_.razaoSocial.value_or(QString()), empresa_.nome.value_or(QString()),
                                       empresa_.cpfCnpj.value_or(QString()), empresa_.fone.value_or(QString()),
                                       empresa_.endereco.enderecoCompleto());
    o.logo = empresa_.logoEmpresa.value_or(QByteArray());
    o.fiscal = false;
    o.logoHabilitada = logoHabilitada_;
    o.aguardandoEmissao = aguardandoEmissao_;
    cupomaro::CabecalhoBloco bloco(comprovante_, std::move(o));
    QCoro::Task<void> escrevendo = bloco.build();
    co_await std::move(escrevendo);
}

QCoro::Task<void> ComprovanteCabecalhoSimplificadoNaoFiscalBloco::build()
{
    const QString legenda = empresa_.isPessoaJuridica() ? empresa_.razaoSocial.value_or(QString()) : empresa_.nome.value_or(QString());
    // The logo needs both the setting and image bytes; otherwise the name is written as text. The
    // same caption accompanies the image.
    if (logoHabilitada_ && empresa_.logoEmpresa && !empresa_.logoEmpresa->isEmpty()) {
        QCoro::Task<void> imagem = comprovante_.addImage(*empresa_.logoEmpresa, legenda);
        co_await std::move(imagem);
        co_return;
    }
    comprovante_.text(legenda, {.alignment = cupomaro::ComprovanteAlignment::center});
}
