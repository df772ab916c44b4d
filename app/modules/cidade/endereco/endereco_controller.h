#pragma once

#include <memory>

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include "modules/cidade/cidade_service.h"
#include "modules/cidade/endereco/endereco_store.h"
#include "shared/stores/observable.h"

// The fields an embedding screen requires; none unless given.
struct EnderecoObrigatorios {
    bool logradouro = false;
    bool numero = false;
    bool cep = false;
    bool bairro = false;
    bool cidade = false;
};

// The address block's state: the address being edited (owned by the embedding screen, which
// keeps it alive as long as this controller), which fields are required, and whether the CEP
// field takes input (not while a lookup runs).
class EnderecoController {
public:
    using Obrigatorios = EnderecoObrigatorios;
    EnderecoController(std::shared_ptr<ICidadeService> cidadeService, EnderecoStore& endereco,
                       Obrigatorios obrigatorios = {});

    EnderecoStore& endereco;
    Observable<bool> logradouroRequired;
    Observable<bool> numeroRequired;
    Observable<bool> cepRequired;
    Observable<bool> complementoRequired{false};
    Observable<bool> bairroRequired;
    Observable<bool> cidadeRequired;
    Observable<bool> enabledCep{true};

    void setEnabledCep(bool value);
    // Looks the code up (off the UI thread) and, when its city is in the city table, fills
    // CEP (as typed), street, complement, district and city; otherwise changes nothing. Errors
    // of the service reach the caller.
    QCoro::Task<void> procurarCEP(const QString& cep);
    QString toString() const;

private:
    std::optional<CidadeDto> cidadeDaResposta(const nlohmann::ordered_json& resposta) const;

    std::shared_ptr<ICidadeService> cidadeService_;
};
