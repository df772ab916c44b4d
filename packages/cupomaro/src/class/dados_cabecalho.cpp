/*
 * Tells a 14-digit document from others by counting digits, so punctuation does not matter.
 */
#include "cupomaro/src/class/dados_cabecalho.h"

namespace cupomaro {

bool IDadosCabecalho::isPessoaJuridica() const
{
    int digitos = 0;
    for (QChar c : cpfCnpj())
        if (c.isDigit()) ++digitos;
    return digitos == 14;
}

}  // namespace cupomaro
