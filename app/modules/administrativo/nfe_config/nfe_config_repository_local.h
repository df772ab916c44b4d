#pragma once

#include "modules/administrativo/nfe_config/config_nfe_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<NfeConfigDto>;
extern template class EntityRepositoryLocal<NfeConfigDto>;
extern template class SingleTableRepositoryLocal<NfeConfigDto>;

// The config_nfe row. Every save and update refreshes the global state store's copy.
class INfeConfigRepositoryLocal : public SingleTableRepositoryLocal<NfeConfigDto> {
public:
    // Stores a certificate into the one settings row (a new row when there is none, switched
    // off) and gives back the row as stored.
    virtual NfeConfigDto adicionarCertificado(NfeConfigDto record) = 0;
    // Writes only the three contingency columns of the record's row.
    virtual void updateNfcContingenciaOffline(const NfeConfigDto& record) = 0;
    // The last number of a model becomes max(stored, numero).
    virtual void avancarUltimoNumero(bool nfce, int numero, Transaction& txn) = 0;
    // The last number of a model goes back to numero - 1, only while it still equals numero.
    virtual void recuarUltimoNumero(bool nfce, int numero, Transaction& txn) = 0;
};

class NfeConfigRepositoryLocal final : public INfeConfigRepositoryLocal {
public:
    NfeConfigRepositoryLocal();
    ~NfeConfigRepositoryLocal() override;
    const schema::Bound<NfeConfigDto>* boundTable() const override { return &NfeConfigSchema::table(); }
    ColumnValues toMap(const NfeConfigDto& record) const override;
    NfeConfigDto fromMap(const Row& row) const override;
    void validate(const NfeConfigDto& record, bool sincronizacao) const override;

    QString save(NfeConfigDto& record, bool sincronizacao = false);
    int update(NfeConfigDto& record, bool sincronizacao = false);
    QString saveInTransaction(NfeConfigDto& record, Transaction& txn, bool sincronizacao = false) override;
    int updateInTransaction(NfeConfigDto& record, Transaction& txn, bool sincronizacao = false) override;

    NfeConfigDto adicionarCertificado(NfeConfigDto record) override;
    void updateNfcContingenciaOffline(const NfeConfigDto& record) override;
    void avancarUltimoNumero(bool nfce, int numero, Transaction& txn) override;
    void recuarUltimoNumero(bool nfce, int numero, Transaction& txn) override;
};
