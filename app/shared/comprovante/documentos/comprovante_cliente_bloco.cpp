/*
 * Writes the customer's lines to the receipt, skipping each blank one, and closes them with a rule
 * only if something was written, so an unknown customer leaves no stray rule.
 */
#include "shared/comprovante/documentos/comprovante_cliente_bloco.h"

#include "cupomaro/src/comprovante_interface.h"

void ComprovanteClienteBloco::build()
{
    bool escreveu = false;
    // The CPF takes precedence when it is set; the CNPJ is read only without one.
    const QString numero = cliente_.cpfCliente ? *cliente_.cpfCliente : cliente_.cnpjCliente.value_or(QString());
    if (!numero.trimmed().isEmpty()) {
        comprovante_.text((cliente_.isCpfOrCnpj() ? QStringLiteral("CPF: ") : QStringLiteral("CNPJ: ")) + numero);
        escreveu = true;
    }
    if (!cliente_.nomeCliente.trimmed().isEmpty()) {
        comprovante_.text(QStringLiteral("Cliente: ") + cliente_.nomeCliente);
        escreveu = true;
    }
    if (cliente_.endereco && cliente_.endereco->notIsEmpty()) {
        comprovante_.text(cliente_.endereco->enderecoCompleto());
        escreveu = true;
    }
    if (escreveu) comprovante_.hr();
}
