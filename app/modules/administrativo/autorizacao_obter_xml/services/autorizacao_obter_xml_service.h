#pragma once

#include <memory>

#include "modules/administrativo/autorizacao_obter_xml/autorizacao_obter_xml_repository_local.h"
#include "shared/repositories/base_service.h"

// The authorisations' way to the centralised base ("autorizacaoObterXml").
class IAutorizacaoObterXmlSincService {
public:
    virtual ~IAutorizacaoObterXmlSincService() = default;
    virtual AutorizacaoObterXmlDto post(const AutorizacaoObterXmlDto& record) = 0;
    virtual AutorizacaoObterXmlDto put(const AutorizacaoObterXmlDto& record) = 0;
};

class IAutorizacaoObterXmlService {
public:
    virtual ~IAutorizacaoObterXmlService() = default;
    virtual std::vector<AutorizacaoObterXmlDto> getAll(Transaction* txn = nullptr) const = 0;
    // The edited list in two halves, for the settings' save: the remote calls before its
    // transaction opens, then the local writes inside it (keep `respostas` until it ends).
    // Removed entries go first; one added and removed in the same edit was never stored.
    using RemoteSave = BaseService<AutorizacaoObterXmlDto>::RemoteSave;
    virtual std::vector<RemoteSave> salvarListaRemoto(std::vector<AutorizacaoObterXmlDto> lista) = 0;
    virtual std::vector<AutorizacaoObterXmlDto> salvarListaInTransaction(std::vector<RemoteSave>& respostas, Transaction& txn) = 0;
};

// An entry is removed by saving it with its deletion time; the put carries it to the centralised
// base. The settings screen writes the edited list inside its own transaction (removed entries
// first, so a number removed and typed again is no duplicate).
class AutorizacaoObterXmlService final : public BaseService<AutorizacaoObterXmlDto>, public IAutorizacaoObterXmlService {
public:
    explicit AutorizacaoObterXmlService(
        std::shared_ptr<IAutorizacaoObterXmlRepositoryLocal> repository = std::make_shared<AutorizacaoObterXmlRepositoryLocal>(),
        std::shared_ptr<IAutorizacaoObterXmlSincService> sinc = nullptr);

    std::vector<AutorizacaoObterXmlDto> getAll(Transaction* txn = nullptr) const override { return BaseService::getAll(txn); }
    using RemoteSave = BaseService<AutorizacaoObterXmlDto>::RemoteSave;
    std::vector<RemoteSave> salvarListaRemoto(std::vector<AutorizacaoObterXmlDto> lista) override;
    std::vector<AutorizacaoObterXmlDto> salvarListaInTransaction(std::vector<RemoteSave>& respostas, Transaction& txn) override;

    AutorizacaoObterXmlDto onPostBaseCentralizada(const AutorizacaoObterXmlDto& record) override;
    AutorizacaoObterXmlDto onPutBaseCentralizada(const AutorizacaoObterXmlDto& record, Transaction* txn) override;

private:
    IAutorizacaoObterXmlSincService& sinc() const;
    std::shared_ptr<IAutorizacaoObterXmlSincService> sinc_;
};
