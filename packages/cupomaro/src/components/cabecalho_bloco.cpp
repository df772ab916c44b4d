/*
 * Writes the top of a receipt in one of two forms, through whichever IComprovante it was given.
 * The fiscal form ends after the address; the other adds phone and notices. In both, the logo with
 * its caption takes the place of the name line, and the writing order is the printed order.
 */
#include "cupomaro/src/components/cabecalho_bloco.h"

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"

namespace cupomaro {

QCoro::Task<void> CabecalhoBloco::build()
{
    const TextOptions centro{.alignment = ComprovanteAlignment::center};
    // d refers into this object and is read again after each co_await, so the block and its
    // comprovante_ must outlive the task.
    const DadosCabecalho& d = o_.dados;
    const bool comLogo = !o_.logo.isEmpty() && o_.logoHabilitada;
    const QString legenda = d.isPessoaJuridica() ? d.razaoSocial() : d.nome();
    if (o_.fiscal) {
        if (comLogo) {
            QCoro::Task<void> imagem = comprovante_.addImage(o_.logo, legenda);
            co_await std::move(imagem);
        } else {
            comprovante_.text(d.razaoSocial(), centro);
        }
        comprovante_.text(QStringLiteral("CNPJ: ") + d.cpfCnpj(), centro);
        comprovante_.text(d.endereco(), centro);
        co_return;
    }
    if (comLogo) {
        QCoro::Task<void> imagem = comprovante_.addImage(o_.logo, legenda);
        co_await std::move(imagem);
    } else {
        comprovante_.text(legenda, centro);
    }
    // Only a 14-digit document is printed here; any other is left out of this form.
    if (d.isPessoaJuridica()) comprovante_.text(QStringLiteral("CNPJ: ") + d.cpfCnpj(), centro);
    comprovante_.text(d.endereco(), centro);
    comprovante_.text(d.fone(), centro);
    comprovante_.text(QStringLiteral("NÃO É DOCUMENTO FISCAL"), centro);
    if (o_.aguardandoEmissao) comprovante_.text(QStringLiteral("AGUARDE A EMISSÃO DO DOCUMENTO FISCAL"), centro);
}

}  // namespace cupomaro
