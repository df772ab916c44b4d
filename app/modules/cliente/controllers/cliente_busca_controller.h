#pragma once

#include <memory>
#include <vector>

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/cliente/services/cliente_service.h"
#include "shared/components/list/default_list.h"

class Router;

// The customer register and picker: short records of every customer, sorted and searched in
// memory. The search keys of a customer are built once and kept while its record is the same.
class ClienteBuscaController : public IDefaultListController<ClienteSimplesDto> {
public:
    ClienteBuscaController(std::shared_ptr<ClienteService> service, std::shared_ptr<Router> router);

    QCoro::Task<std::vector<ClienteSimplesDto>> fetch() override;
    std::vector<ClienteSimplesDto> where(const std::vector<ClienteSimplesDto>& list, const QString& text) override;
    void sort(std::vector<ClienteSimplesDto>& list) override;
    QCoro::Task<void> onTap(const ClienteSimplesDto& record) override;
    QCoro::Task<void> addItem() override;
    // The full record of a listed customer, none once it was deleted.
    QCoro::Task<std::optional<ClienteDto>> buscarClienteCompleto(const ClienteSimplesDto& record);

    // Lower case without accents.
    static QString dobrado(const QString& text);
    static void ordenar(std::vector<ClienteSimplesDto>& list);

private:
    struct Chaves {
        QString id;       // the record's texts, to see a change
        QString nome;
        QString cpf;
        QString cnpj;
        QString fone;
        QString nomeDobrado;
        QString cpfDigitos;
        QString cnpjDigitos;
        QString foneMinusculo;
    };
    const Chaves& chaves(size_t posicao, const ClienteSimplesDto& c);

    std::shared_ptr<ClienteService> service_;
    std::shared_ptr<Router> router_;
    // By position in the searched list: a keystroke compares each record's texts by their shared
    // data, with no hashing and no copies, and rebuilds only what changed.
    std::vector<Chaves> chaves_;
};
