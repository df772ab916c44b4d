#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArrayView>

#include "modules/administrativo/ncm_config/ncm_config_dto.h"

class IFonteNcmRegistro;

// Loads one state's IBPTax table ("assets/load_data/ibptax/TabelaIBPTax<UF><versão>.csv",
// Windows-1252, ";"-separated, a header line) into ncm_config, replacing what was there.
class NcmConfigDataLoader {
public:
    // `appConfig` records the table's source; without it a load fails before reading anything.
    explicit NcmConfigDataLoader(std::shared_ptr<IFonteNcmRegistro> appConfig);

    // The version of the tables this build ships, part of their file names.
    static QString versaoTabela();
    // The asset of a state, relative to the assets folder.
    static QString assetPath(const QString& uf);

    struct Leitura {
        std::vector<NcmConfigDto> registros;
        QString fonte;  // field 12 of the first accepted line
    };

    // All or nothing, in one transaction: every row of ncm_config is replaced by the state's and
    // the source is saved. When the file has no usable line nothing changes. Returns the number
    // of rows written. Raises (and changes nothing) for an absent UF, a missing file, a rate
    // that is not a number, or a failed write.
    int updateIbptaxFromCsvFile(const std::optional<QString>& uf);

    // Start-up: loads the state's table when ncm_config has no live row. Never raises: a failure
    // goes to the error log and start-up goes on. True when rows were loaded.
    bool carregarNcmSeVazio(const std::optional<QString>& uf);

    static Leitura openCsvFile(const QString& uf);
    // Bytes read one character per byte; "\r" removed; lines split at "\n" only. A line is
    // taken when its code has exactly 8 characters and the four rates and the source are not
    // empty; a taken rate that is not a number raises.
    static Leitura readNcmsConfigFromFile(QByteArrayView content, const QString& uf);

private:
    std::shared_ptr<IFonteNcmRegistro> appConfig_;
};
