#pragma once

// Reading helpers shared by the contract tests of the catalogue, stock, customers and cash.

#include <functional>
#include <string>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "sinc_test_support.h"

namespace sinc_test {

template <typename C>
C lerContrato(const Json& j)
{
    C c;
    c.fromJson(j);
    return c;
}

// Where reading `j` with C stops: "chave <k>" for a broken row, the message for another error
// (a lookup's own), "ok" when it reads.
template <typename C>
std::string ondeFalha(const Json& j)
{
    try {
        C c;
        c.fromJson(j);
        return "ok";
    } catch (const sinc::SincContractException& e) {
        return "chave " + e.chave().toStdString();
    } catch (const AppException& e) {
        return e.message().toStdString();
    }
}

inline Json com(Json j, const std::function<void(Json&)>& muda)
{
    muda(j);
    return j;
}

// The JSON of contract C for `record` stamped with `dispositivo`, as text with two-space indent.
template <typename C>
std::string texto(const typename C::Record& record, const QString& dispositivo)
{
    return C(record, dispositivo).toJson().dump(2) + "\n";
}

}  // namespace sinc_test
