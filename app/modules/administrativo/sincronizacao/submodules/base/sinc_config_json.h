#pragma once

// Reading and writing shared by the contracts of the fiscal documents, the company and the
// settings. Only the contracts' sources include this header.

#include <initializer_list>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "utilvano/utils/time_of_day.h"

namespace sinc {

// The object of a contract without a record: every key null but "idDispositivo", which carries
// `idDispositivo` when it is among `chaves`.
Json nulos(std::initializer_list<const char*> chaves, const std::optional<QString>& idDispositivo);

// "id", "dataHoraCriado", "dataHoraUltimaAlteracao", "dataHoraDeletado", "idDispositivo".
void blocoTabela(Escritor& out, const BaseDtoFields& b, const std::optional<QString>& idDispositivo);
// "id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao", "idDispositivo".
void blocoApp(Escritor& out, const BaseDtoFields& b, const std::optional<QString>& idDispositivo);
// "id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao" (the device id elsewhere).
void baseComAlteracao(Escritor& out, const BaseDtoFields& b);

// XML bytes travel as their UTF-8 text; absent or null is none.
std::optional<QByteArray> xml(const Leitor& in, const char* chave);
// Bytes that are not UTF-8 fail the write, naming the contract and the key only.
void xml(Escritor& out, const char* contrato, const char* chave, const std::optional<QByteArray>& bytes);

// A protocol number as the text of its decimal digits; `textoNullENenhum` reads the text "null"
// as none. Other text that is not digits within 64 bits is an error.
std::optional<qint64> protocolo(const Leitor& in, const char* chave, bool textoNullENenhum);
void protocolo(Escritor& out, const char* chave, std::optional<qint64> valor);

// The integer codes of the catalogue's forms of payment, in order, duplicates kept; an unknown
// code fails with "Forma de pagamento inválida.". Absent or null is empty.
std::vector<EnumCatalogoFormaPagamento> formasPagamento(const Leitor& in, const char* chave);
void formasPagamento(Escritor& out, const char* chave, const std::vector<EnumCatalogoFormaPagamento>& formas);

// `valor` of the key when it lies within [minimo, maximo], else an error at the key.
double naFaixa(const Leitor& in, const char* chave, double valor, double minimo, double maximo);

// "HH:mm±hh:00"; absent or null reads as the empty text, which does not parse.
utilvano::TimeOfDayWithTimeZone horario(const Leitor& in, const char* chave);

}  // namespace sinc
