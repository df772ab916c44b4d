/*
 * Gives the interface's virtual destructor one out-of-line definition for all builders.
 */
#include "cupomaro/src/comprovante_interface.h"

namespace cupomaro {

IComprovante::~IComprovante() = default;

}  // namespace cupomaro
