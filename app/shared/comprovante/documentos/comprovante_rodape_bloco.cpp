/*
 * Writes the closing lines of a receipt into the caller's IComprovante, and belongs last because
 * it ends by cutting the paper.
 */
#include "shared/comprovante/documentos/comprovante_rodape_bloco.h"

#include <QDateTime>

#include "cupomaro/src/comprovante_interface.h"

void ComprovanteRodapeBloco::build()
{
    const cupomaro::TextOptions centro{.alignment = cupomaro::ComprovanteAlignment::center};
    comprovante_.hr(QStringLiteral("="));
    comprovante_.text(QStringLiteral("NÃO É DOCUMENTO FISCAL"), centro);
    // This is the moment the footer is written, not the time of the sale or register operation.
    comprovante_.text(QStringLiteral("Data/Hora: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
    if (observacao_) {
        comprovante_.line();
        comprovante_.text(QStringLiteral("Obs.: ") + *observacao_, {.dobroAltura = fonteAumentada_});
    }
    if (teste_) comprovante_.text(QStringLiteral("TESTE DE IMPRESSÃO"), centro);
    comprovante_.cut();
}
