/*
 * Defines the state shared by the two printable lists: rows, loading flag and error text, with the
 * permission to print computed from these three. The template keeps the state and the services,
 * while each derived class adds the load and print calls for its own row type. A view can
 * therefore treat both lists alike.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/paf/dtos/registro_paf_nfce_dtos.h"
#include "shared/stores/observable.h"

class IComprovanteService;
class IConfigComprovantesService;
class IRegistroPAFNFCeService;
class IUsoMenuFiscal;

// A list the fiscal menu shows and prints: loading from the start, the rows or the failure's
// text, and printing only while a load ended with at least one row.
template <typename Linha>
class ListaPAFNFCeController {
public:
    ListaPAFNFCeController(std::shared_ptr<IRegistroPAFNFCeService> service, std::shared_ptr<IComprovanteService> comprovantes,
                           std::shared_ptr<IConfigComprovantesService> configComprovantes, std::shared_ptr<IUsoMenuFiscal> uso)
        : service_(std::move(service)), comprovantes_(std::move(comprovantes)), configComprovantes_(std::move(configComprovantes)),
          uso_(std::move(uso))
    {
    }
    Observable<std::vector<Linha>> linhas;
    Observable<bool> loading{true};
    Observable<std::optional<QString>> error;
    // Declared after the three observables it reads, so they are constructed first. A blank error
    // doesn't count as a failure: 2 rows with an error of spaces can be printed, but 2 rows kept
    // from before a real failure can't.
    Computed<bool> podeImprimir{[this] {
        if (loading.value()) return false;
        const auto& e = error.value();
        if (e && !e->trimmed().isEmpty()) return false;
        return !linhas.value().empty();
    }};

    void setLoading(bool v) { loading = v; }
    void setError(std::optional<QString> v) { error = std::move(v); }

protected:
    std::shared_ptr<IRegistroPAFNFCeService> service_;
    std::shared_ptr<IComprovanteService> comprovantes_;
    std::shared_ptr<IConfigComprovantesService> configComprovantes_;
    // May be null, in which case loading skips the usage call; the other services are used without
    // a null check.
    std::shared_ptr<IUsoMenuFiscal> uso_;
};

class MesasAbertasPAFNFCeController : public ListaPAFNFCeController<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> {
public:
    using ListaPAFNFCeController::ListaPAFNFCeController;
    // A second name for the base's linhas, not a copy: a change through either is seen through
    // both.
    Observable<std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto>>& mesasAbertas = linhas;
    QCoro::Task<void> load();
    QCoro::Task<void> imprimir();
    QString toString() const;
};

class TransferenciaEntreMesasPAFNFCeController : public ListaPAFNFCeController<RegistroTransferenciasEntreMesasPAFNFCeDto> {
public:
    using ListaPAFNFCeController::ListaPAFNFCeController;
    Observable<std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto>>& transferenciaEntreMesas = linhas;
    QCoro::Task<void> load();
    QCoro::Task<void> imprimir();
    QString toString() const;
};
