/*
 * Runs one named command from a single argument string split on spaces, and answers with a line
 * that starts with "OK" or "ERRO". The post commands fill a record from the arguments plus fixed
 * values, send it through a service made for its type, and answer with the record's JSON. The read
 * commands fetch a record by the id given as the first argument and answer from what came back. A
 * test therefore posts first, then reads or logs in with the same id.
 */
#pragma once

// The terminal program's commands for the fiscal settings, the operators and the catalogue.

#include <optional>
#include <string>

#include <QFile>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "certano/src/certificate.h"
#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/canais_venda/canais_venda_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/config_fiscal/config_fiscal_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"
#include "modules/operador/repositories/operador_repository_local.h"
#include "modules/operador/services/operador_service.h"

namespace terminal_config {

// Read from the environment at each call, so a change shows at once; an unset variable gives an
// empty string.
inline QString dispositivo() { return qEnvironmentVariable("QUELVO_TERMINAL_DISPOSITIVO"); }

// The fixed creation time, in local time and with non-zero milliseconds, makes two runs with the
// same id build the same base fields.
inline BaseDtoFields baseNova(const QString& id)
{
    BaseDtoFields b;
    b.id = id;
    b.dataHoraCriado = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250));
    return b;
}

// None when `nome` is not one of these commands; else the answer line.
inline std::optional<std::string> comando(const std::string& nome, const QString& argumento)
{
    // Every space separates, so an argument can't contain one, and two in a row give an empty
    // entry. value(n) returns an empty string past the end, which keeps a short argument list from
    // indexing out of range.
    const QStringList a = argumento.split(QLatin1Char(' '));
    BaseSincService<NfeConfigDto, NfeConfigContract> nfe(QStringLiteral("NfeConfigs"), QStringLiteral("config_nfe"));
    BaseSincService<OperadorDto, OperadorContract> operadores(QStringLiteral("operadores"), QStringLiteral("operador"));
    BaseSincService<ConfiguracaoCatalogoDto, ConfigCatalogoContract> catalogos(QStringLiteral("ConfiguracoesCatalogo"),
                                                                              QStringLiteral("config_catalogo"));
    // Arguments are the id, the path of the certificate file and its password.
    if (nome == "postar-nfe-config") {
        QFile f(a.value(1));
        if (!f.open(QIODevice::ReadOnly)) return "ERRO arquivo";
        NfeConfigDto c;
        c.base = baseNova(a.value(0));
        CertificadoDigitalDto cert;
        cert.certificadoDigitalArquivo = f.readAll();
        cert.senha = a.value(2);
        cert.sujeito = Certificate::load(*cert.certificadoDigitalArquivo, *cert.senha).subject;
        c.certificadoDigital = cert;
        c.codigoRegimeTributario = EnumTipoCrtNotaFiscal::simplesNacional;
        // This device's own numbering and environment, which must stay here.
        c.serieNfce = 7;
        c.ultimoNumeroNfce = 321;
        c.ambiente = EnumAmbiente::homologacao;
        const std::string texto = NfeConfigContract(c, dispositivo()).toJson().dump();
        nfe.post(c);
        return "OK " + texto;
    }
    if (nome == "ler-nfe-config") {
        const std::optional<NfeConfigContract> lida = nfe.getById(a.value(0));
        const NfeConfigDto& c = *lida->record;
        // The certificate is opened again from the returned bytes and password, so the subject in
        // the answer doesn't come from the stored sujeito field.
        const Certificate cert = Certificate::load(*c.certificadoDigital->certificadoDigitalArquivo, *c.certificadoDigital->senha);
        // The ordered JSON keeps the keys in this order. bytesIguaisAoEnviado carries the byte
        // count, not a true or false, so the comparison with the sent file is left to the caller.
        nlohmann::ordered_json j{{"sujeito", cert.subject.toStdString()},
                                 {"bytesIguaisAoEnviado", c.certificadoDigital->certificadoDigitalArquivo->size()},
                                 {"serieNfce", *c.serieNfce},
                                 {"ultimoNumeroNfce", *c.ultimoNumeroNfce},
                                 {"homologacao", c.ambiente == EnumAmbiente::homologacao},
                                 {"contingencia", c.tipoEmissaoNfce == EnumTipoEmissaoNfce::contingencia}};
        return "OK " + j.dump();
    }
    if (nome == "postar-operador") {
        OperadorDto o;
        o.base = baseNova(a.value(0));
        o.nome = QStringLiteral("Operador de %1").arg(a.value(1));
        o.login = a.value(1);
        o.senha = a.value(2);
        // The first operator of a database is its administrator.
        o.funcao = EnumFuncaoOperador::admin;
        operadores.post(o);
        return "OK " + OperadorContract(o, dispositivo()).toJson().dump();
    }
    if (nome == "entrar-operador") {
        // The operator read from the base is stored here, then logs in with what was typed.
        const std::optional<OperadorContract> lido = operadores.getById(a.value(0));
        OperadorDto o = *lido->record;
        // Saved only when no local operator has this id, so logging in again doesn't store it
        // twice.
        if (!OperadorService().getById(o.base.id)) OperadorRepositoryLocal().save(o, true);
        const std::optional<OperadorDto> entrou = OperadorService().getByLoginAndSenha(a.value(1), a.value(2));
        if (!entrou) return "ERRO Login ou senha inválidos.";
        return "OK " + entrou->nome.value_or(QString()).toStdString();
    }
    if (nome == "postar-catalogo") {
        ConfiguracaoCatalogoDto c;
        c.base = baseNova(a.value(0));
        c.idDispositivoPolling = dispositivo();
        // Both days share the hours 08:05 to 22:40 but differ in offset, -3 and 2, so a mixed-up
        // offset becomes visible. The enum number in the id keeps the two rows apart.
        for (const auto& [dia, offset] : {std::pair{EnumDiaAtendimento::segundaFeira, -3}, std::pair{EnumDiaAtendimento::sabado, 2}}) {
            CatalogoHorarioAtendimentoDto h;
            h.base = baseNova(a.value(0) + QStringLiteral("-h%1").arg(static_cast<int>(dia)));
            h.idConfiguracaoCatalogo = a.value(0);
            h.diaDaSemana = dia;
            h.inicio = utilvano::TimeOfDayWithTimeZone(8, 5, offset);
            h.fim = utilvano::TimeOfDayWithTimeZone(22, 40, offset);
            c.horarios.push_back(h);
        }
        catalogos.post(c);
        return "OK " + ConfigCatalogoContract(c, dispositivo()).toJson().dump();
    }
    if (nome == "ler-catalogo") {
        const std::optional<ConfigCatalogoContract> lido = catalogos.getById(a.value(0));
        // Uses the device id that came with the record, not this terminal's own.
        return "OK " + ConfigCatalogoContract(*lido->record, lido->idDispositivo).toJson().dump();
    }
    // Tells the caller that the name is still unhandled, as distinct from a command that failed.
    return std::nullopt;
}

}  // namespace terminal_config
